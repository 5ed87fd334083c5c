// The same bytes come out, whichever way an entry is asked for and whatever the decoder's inner
// workings: every entry of the real archives against digests taken when they were first read,
// the packer's round trips against its inputs, and the embedded archives through the resident
// image against a request that decodes and against the one-pass walk.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/media_archive.h"
#include "archive/resource/media_resource.h"
#include "rarpack/archive_writer.h"

namespace vm {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint64_t fnv1a(const Bytes& b) {
    std::uint64_t h = 0xcbf29ce484222325u;
    for (std::uint8_t x : b) h = (h ^ x) * 0x100000001b3u;
    return h;
}

std::optional<Bytes> extract(const MediaBlob& from, const std::string& name, bool resident) {
    MediaBlob blob = from;
    blob.resident = resident;
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    if (!MediaArchive::extractFile(name.c_str(), blob, nullptr, data, size)) return std::nullopt;
    MediaFile own(data);
    return Bytes(data, data + size);
}

// Every entry by name: as a request that decodes, as one on resident bytes (answered from the
// image), and from the one-pass walk. All three must agree; returns the walk's entries.
std::map<std::string, Bytes> everyWay(const MediaBlob& blob) {
    std::map<std::string, Bytes> walked;
    MediaBlob b = blob;
    const int rc = MediaArchive::extractAll(
        b, nullptr, [&](const MediaEntryInfo& info, MediaEntryStatus status, std::span<const std::uint8_t> bytes) {
            EXPECT_EQ(status, MediaEntryStatus::Ok) << info.name;
            walked.emplace(info.name, Bytes(bytes.begin(), bytes.end()));
            return true;
        });
    EXPECT_NE(rc, MediaArchive::kEntriesFailed);  // a real archive may end on bytes no block claims
    for (const auto& [name, bytes] : walked) {
        EXPECT_EQ(extract(blob, name, false), bytes) << name << ", decoded";
        EXPECT_EQ(extract(blob, name, true), bytes) << name << ", from the image";
    }
    return walked;
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

Bytes readFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Kept for the life of the process: resident blobs must not move.
const Bytes& keep(Bytes b) {
    static std::vector<std::unique_ptr<Bytes>> kept;
    kept.push_back(std::make_unique<Bytes>(std::move(b)));
    return *kept.back();
}

TEST(SameBytes, RealArchivesMatchTheirDigests) {
    const std::filesystem::path dir = std::filesystem::path(VM_FIXTURES_DIR) / "rar";
    if (!std::filesystem::exists(dir / "test_v2.rar"))
        GTEST_SKIP() << "fixtures under " << dir.string() << " are missing; this test needs the shared folder";
    struct Case {
        const char* archive;
        const char* entry;
        std::size_t size;
        std::uint64_t digest;  // FNV-1a, 64 bits
    };
    const Case cases[] = {
        {"rar2-unix-owner.rar", "file.txt", 4, 0xdd1276790c25c367u},
        {"rar202-comment-nopsw.rar", "file1.txt", 7, 0x291cb8007fdf36d1u},
        {"rar202-comment-nopsw.rar", "file2.txt", 7, 0x20878d007b086920u},
        {"test_v2.rar", "p0.bin", 16384, 0x7b1f215f0522933cu},
        {"test_v2.rar", "p1.bin", 16384, 0x7b1f215f0522933cu},
        {"test_v2.rar", "p2.bin", 16384, 0x7b1f215f0522933cu},
        {"test_v2.rar", "p3.bin", 16384, 0x7b1f215f0522933cu},
        {"test_v2.rar", "p4.bin", 16384, 0x7b1f215f0522933cu},
        {"test_v2.rar", "p5.bin", 16384, 0x7b1f215f0522933cu},
        {"test_v2.rar", "pMM.bin", 16384, 0x7b1f215f0522933cu},
    };
    std::map<std::string, std::map<std::string, Bytes>> archives;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.archive) + " " + c.entry);
        if (!archives.count(c.archive)) {
            const Bytes& a = keep(readFile(dir / c.archive));
            archives[c.archive] = everyWay({a.data(), static_cast<std::uint32_t>(a.size()), 0});
        }
        std::optional<Bytes> got;
        for (const auto& [name, bytes] : archives[c.archive])
            if (upper(name) == upper(c.entry)) got = bytes;
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->size(), c.size);
        EXPECT_EQ(fnv1a(*got), c.digest);
    }
}

// Inputs of every kind the packer meets: text, a tone in the multimedia mode, noise, empty files.
TEST(SameBytes, PackerRoundTripsGiveBackTheirInputs) {
    std::vector<rarpack::ArchiveEntry> entries;
    Bytes text, tone, noise;
    for (int i = 0; i < 20000; ++i) text.push_back(static_cast<std::uint8_t>("candle light on stone "[i % 22]));
    for (int i = 0; i < 30000; ++i)
        tone.push_back(static_cast<std::uint8_t>(128 + 90 * std::sin(i * 0.03) + 20 * std::sin(i * 0.17)));
    std::uint32_t x = 1;
    for (int i = 0; i < 20000; ++i) noise.push_back(static_cast<std::uint8_t>((x = x * 1664525u + 1013904223u) >> 24));
    entries.push_back({"text.txt", text});
    entries.push_back({"empty.bin", {}});
    entries.push_back({"Sound\\tone.raw", tone});
    entries.push_back({"noise.bin", noise});
    entries.push_back({"text_again.txt", text});
    for (const bool solid : {false, true}) {
        for (const unsigned level : {0u, 1u, 3u}) {
            SCOPED_TRACE("solid " + std::to_string(solid) + ", level " + std::to_string(level));
            rarpack::ArchiveOptions o;
            o.level = level;
            o.solid = solid;
            o.multimedia = rarpack::Multimedia::Auto;
            Bytes packed;
            std::string error;
            ASSERT_EQ(rarpack::writeArchive(entries, o, packed, error), 0) << error;
            const Bytes& a = keep(std::move(packed));
            const auto walked = everyWay({a.data(), static_cast<std::uint32_t>(a.size()), 0});
            ASSERT_EQ(walked.size(), entries.size());
            for (const auto& e : entries) EXPECT_EQ(walked.at(e.name), e.data) << e.name;
        }
    }
}

// Damaged, cut short or with a name twice: a request on resident bytes (the image holds what it
// can, and decodes past that) answers each name as a request that decodes does.
TEST(SameBytes, ResidentAnswersMatchDecodingOnDamagedArchives) {
    std::vector<rarpack::ArchiveEntry> entries;
    for (int e = 0; e < 6; ++e) {
        Bytes b;
        for (int i = 0; i < 3000 + 500 * e; ++i) b.push_back(static_cast<std::uint8_t>((i * (e + 3)) % 251));
        entries.push_back({"entry" + std::to_string(e % 5) + ".bin", b});  // the last repeats a name
    }
    rarpack::ArchiveOptions o;
    o.solid = true;
    Bytes packed;
    std::string error;
    ASSERT_EQ(rarpack::writeArchive(entries, o, packed, error), 0) << error;
    struct Case {
        const char* name;
        std::size_t at;  // byte flipped, or the length kept when cut
        bool cut;
    };
    const Case cases[] = {{"intact", 0, false},
                          {"a byte flipped in the middle", packed.size() / 2, false},
                          {"a byte flipped near the end", packed.size() - 40, false},
                          {"cut in the middle", packed.size() / 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes damaged = packed;
        if (c.cut)
            damaged.resize(c.at);
        else if (c.at > 0)
            damaged[c.at] ^= 0x10;
        const Bytes& a = keep(std::move(damaged));
        const MediaBlob blob{a.data(), static_cast<std::uint32_t>(a.size()), 0};
        for (int e = 0; e < 6; ++e) {
            const std::string name = "ENTRY" + std::to_string(e) + ".BIN";
            EXPECT_EQ(extract(blob, name, true), extract(blob, name, false)) << name;
        }
    }
}

// The embedded archives: the image's answers are those of a request that decodes.
TEST(SameBytes, EmbeddedArchivesAnswerAlikeEveryWay) {
    for (const int id : {452, 453, 469}) {
        SCOPED_TRACE(id);
        const MediaBlob blob = loadMediaBlob(id);
        ASSERT_NE(blob.data, nullptr);
        EXPECT_TRUE(blob.resident);
        EXPECT_FALSE(everyWay(blob).empty());
        EXPECT_FALSE(extract(blob, "no_such_file.bin", true).has_value());
    }
}

}  // namespace
}  // namespace vm
