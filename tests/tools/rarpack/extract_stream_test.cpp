// rarpack e's receiver of entries, fed directly as the decoder feeds it: entries in many pieces,
// empty, failed and directory entries, all in archive order.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "pack_support.h"
#include "rarpack/extract_stream.h"

namespace vm::rarpack::test {
namespace {

// One entry fed to the stream. Names use backslashes as they do in the archive, and `status` is
// what is passed to `end`.
struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    MediaEntryStatus status;
    bool directory;
};

// Directory cases get 0x00E0 in `flags`. `unpackedSize` is simply the byte count.
MediaEntryInfo infoFor(const Case& c) {
    MediaEntryInfo info;
    info.name = c.name;
    info.flags = c.directory ? 0x00E0 : 0;
    info.unpackedSize = static_cast<uint32_t>(c.bytes.size());
    return info;
}

TEST(ExtractStream, EntriesOfAnySizeLandWholeAndFailedOnesNever) {
    // The first entry is eight full 256 KiB pieces plus a 12345-byte tail, so its last write is
    // short.
    constexpr size_t kPieces = 256 * 1024;
    const auto dir = freshDirectory("extract_stream");
    const auto out = dir / "out";
    std::filesystem::create_directories(out);
    {
        std::ofstream keep(out / "bad.bin", std::ios::binary);
        keep << "keep me";
    }
    const Case cases[] = {
        {"first_of_many_pieces.bin", randomBytes(8 * kPieces + 12345, 1), MediaEntryStatus::Ok, false},
        {"empty.bin", {}, MediaEntryStatus::Ok, false},
        {"Folder", {}, MediaEntryStatus::Ok, true},
        {"Folder\\one_piece_exactly.bin", randomBytes(kPieces, 2), MediaEntryStatus::Ok, false},
        {"bad.bin", randomBytes(3 * kPieces, 3), MediaEntryStatus::CrcMismatch, false},
        {"after_failure.bin", randomBytes(1000, 4), MediaEntryStatus::Ok, false},
    };
    {
        TreeWriter tree;
        std::string error;
        ASSERT_EQ(tree.open(out.string(), error), 0) << error;
        ExtractStream stream(tree);
        for (const Case& c : cases) {
            const MediaEntryInfo info = infoFor(c);
            ASSERT_TRUE(stream.begin(info));
            // Empty and directory entries get no `write` call at all, only `begin` then `end`.
            for (size_t at = 0; at < c.bytes.size(); at += kPieces)
                stream.write(std::span(c.bytes).subspan(at, std::min(kPieces, c.bytes.size() - at)));
            ASSERT_TRUE(stream.end(info, c.status));
        }
        // The total counts all six entries, including the directory and the failed one.
        EXPECT_EQ(stream.total(), std::size(cases));
        EXPECT_EQ(stream.failed(), 1u);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.name;
        std::replace(path.begin(), path.end(), '\\', '/');
        if (c.directory) {
            EXPECT_TRUE(std::filesystem::is_directory(out / path));
        } else if (c.status == MediaEntryStatus::Ok) {
            EXPECT_EQ(readWholeFile(out / path), c.bytes);
        }
    }
    // With `bad.bin` kept, the top level then holds exactly five names:
    // `first_of_many_pieces.bin`, `empty.bin`, `Folder`, `bad.bin` and `after_failure.bin`.
    // `one_piece_exactly.bin` sits inside `Folder`.
    EXPECT_EQ(readWholeFile(out / "bad.bin"), bytesOf("keep me"));
    // Nothing else: no temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), {}), 5);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vm::rarpack::test
