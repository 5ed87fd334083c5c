// Sizes read from a header are checked against the bytes present before anything of that size is
// allocated. Found by fuzzing: an 86-byte archive whose one entry claims 2.86 GB made the reader
// ask for a buffer of that size.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "archive/media_archive.h"

namespace {
// The largest nothrow array allocation while watching; the reader allocates its buffers this way.
std::atomic<bool> watching{false};
std::atomic<std::size_t> largest{0};
}  // namespace

// Every array form is replaced, each going to malloc and free, so that what one form allocates its
// partner releases: the reader's buffers are freed through unique_ptr<T[]>, with the plain delete[].
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (watching) {
        std::size_t seen = largest;
        while (size > seen && !largest.compare_exchange_weak(seen, size)) {
        }
    }
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size) {
    void* p = operator new[](size, std::nothrow);
    if (!p) throw std::bad_alloc();
    return p;
}
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace vm {
namespace {

void put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
    v.push_back(static_cast<std::uint8_t>(x));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}

// Marker, main header, one file header "tile.jpg" and 26 bytes of packed data: 86 bytes in all.
std::vector<std::uint8_t> archiveClaiming(std::uint32_t packedSize, std::uint32_t unpackedSize, std::uint8_t method,
                                          std::uint16_t flags) {
    std::vector<std::uint8_t> a = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};  // marker
    put16(a, 0);                                                               // main header: CRC (not verified)
    a.push_back(0x73);                                                         // type
    put16(a, 0x0008);                                                          // flags: solid
    put16(a, 13);                                                              // header size
    put16(a, 0);                                                               // reserved
    put32(a, 0);                                                               // reserved
    put16(a, 0);                                                               // file header: CRC
    a.push_back(0x74);                                                         // type
    put16(a, flags);                                                           // flags
    put16(a, 32 + 8);                                                          // header size
    put32(a, packedSize);                                                      // packed size
    put32(a, unpackedSize);                                                    // unpacked size
    a.push_back(0);                                                            // host OS
    put32(a, 0x12345678);                                                      // file CRC
    put32(a, 0);                                                               // file time
    a.push_back(20);                                                           // unpack version
    a.push_back(method);                                                       // method
    put16(a, 8);                                                               // name size
    put32(a, 0x20);                                                            // attributes
    for (char c : {'t', 'i', 'l', 'e', '.', 'j', 'p', 'g'}) a.push_back(static_cast<std::uint8_t>(c));
    while (a.size() < 86) a.push_back(0x5A);  // packed data: what is left of the 86 bytes
    return a;
}

TEST(HeaderSizes, ClaimsBeyondTheBytesPresentAllocateNothingOfTheirSize) {
    struct Case {
        const char* name;
        std::uint32_t packedSize, unpackedSize;
        std::uint8_t method;
        std::uint16_t flags;
    };
    const Case cases[] = {
        // The fuzzer's find: packed data said to run far past the archive's end.
        {"compressed, 2.86 GB from 1.4 MB said packed", 1'400'000, 2'860'000'000u, 0x33, 0x0000},
        {"the same with the long-block flag", 1'400'000, 2'860'000'000u, 0x33, 0x8000},
        {"stored, 4 GB said packed and unpacked", 0xFFFFFFFFu, 0xFFFFFFF0u, 0x30, 0x8000},
        // Packed data present, but no 26 bytes decode to this many.
        {"compressed, more than 26 bytes can give", 26, 26 * 8 * 260 * 2, 0x33, 0x8000},
    };
    constexpr std::size_t kBound = 4u << 20;  // the window and small buffers, no more
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> archive = archiveClaiming(c.packedSize, c.unpackedSize, c.method, c.flags);
        ASSERT_EQ(archive.size(), 86u);
        largest = 0;
        watching = true;
        MediaBlob blob{archive.data(), static_cast<std::uint32_t>(archive.size()), 0};
        std::uint8_t* data = nullptr;
        std::uint32_t size = 0;
        const bool found = MediaArchive::extractFile("tile.jpg", blob, nullptr, data, size);
        int statuses = 0;
        const int all = MediaArchive::extractAll(
            blob, nullptr, [&](const MediaEntryInfo&, MediaEntryStatus status, std::span<const std::uint8_t>) {
                EXPECT_NE(status, MediaEntryStatus::Ok);
                ++statuses;
                return true;
            });
        watching = false;
        EXPECT_FALSE(found);
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(size, 0u);
        EXPECT_NE(all, MediaArchive::kOk);
        EXPECT_EQ(statuses, 1);
        EXPECT_LT(largest.load(), kBound);
    }
}

}  // namespace
}  // namespace vm
