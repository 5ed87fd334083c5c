/*
 * Walks the chain of blocks in an archive image and collects each file header into a Listing,
 * checking every size against the span before reading through it. Fields are little-endian. Each
 * block starts with a 7-byte head of checksum, type, flags and size. The next block follows the
 * header, plus any packed data that the header announces.
 */
#include "rarpack/archive_listing.h"

#include <cstring>

namespace vm::rarpack {
namespace {

constexpr uint8_t kMarker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
constexpr size_t kMainHeaderSize = 13, kFileHeaderSize = 32, kBlockHeadSize = 7;

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t* p) { return get16(p) | (uint32_t{get16(p + 2)} << 16); }

}  // namespace

int listArchive(std::span<const uint8_t> a, Listing& out, std::string& error) {
    out = Listing{};
    // Both the marker and a full main header must be present before any field is read.
    if (a.size() < sizeof kMarker + kMainHeaderSize || std::memcmp(a.data(), kMarker, sizeof kMarker) != 0) {
        error = "not a RAR archive";
        return -1;
    }
    size_t pos = sizeof kMarker;
    const uint16_t mainSize = get16(a.data() + pos + 5);
    // 0x73 is the main-header type that the writer emits. The header's size must cover at least
    // the 13 bytes read and fit in what remains.
    if (a[pos + 2] != 0x73 || mainSize < kMainHeaderSize || mainSize > a.size() - pos) {
        error = "damaged main header";
        return -1;
    }
    out.solidArchive = (get16(a.data() + pos + 3) & 0x0008) != 0;
    pos += mainSize;

    // A trailing fragment shorter than a block head ends the walk with success.
    while (a.size() - pos >= kBlockHeadSize) {
        const uint8_t* h = a.data() + pos;
        const uint8_t type = h[2];
        const uint16_t flags = get16(h + 3);
        const uint16_t size = get16(h + 5);
        // 0x7B is the writer's end-block type; listing stops there and ignores any bytes that
        // follow.
        if (type == 0x7B) return 0;
        if (size < kBlockHeadSize || size > a.size() - pos) {
            error = "damaged block header at offset " + std::to_string(pos);
            return -1;
        }
        // next is 64-bit, so the header size plus a 32-bit data size cannot wrap before the bounds
        // check below.
        uint64_t next = pos + size;
        // File header, 0x74: fixed fields at offsets 7 to 31, then the name.
        if (type == 0x74) {
            if (size < kFileHeaderSize) {
                error = "damaged file header at offset " + std::to_string(pos);
                return -1;
            }
            ListedEntry e;
            e.flags = flags;
            e.packedSize = get32(h + 7);
            e.unpackedSize = get32(h + 11);
            e.hostOs = h[15];
            e.crc = get32(h + 16);
            e.dosTime = get32(h + 20);
            e.unpackVersion = h[24];
            e.method = h[25];
            const uint16_t nameSize = get16(h + 26);
            e.attributes = get32(h + 28);
            if (nameSize > size - kFileHeaderSize) {
                error = "damaged file header at offset " + std::to_string(pos);
                return -1;
            }
            e.name.assign(reinterpret_cast<const char*>(h + kFileHeaderSize), nameSize);
            next += e.packedSize;
            out.entries.push_back(std::move(e));
        } else if (flags & 0x8000) {
            if (size < kBlockHeadSize + 4) {
                error = "damaged block header at offset " + std::to_string(pos);
                return -1;
            }
            next += get32(h + 7);
        }
        if (next > a.size()) {
            error = "archive cut short at offset " + std::to_string(pos);
            return -1;
        }
        pos = static_cast<size_t>(next);
    }
    // Archives without an end block are accepted, as the reader does.
    return 0;
}

}  // namespace vm::rarpack
