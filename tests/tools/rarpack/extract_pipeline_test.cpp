// rarpack e's writer thread, fed directly as the decoder feeds it: entries larger than all of its
// chunks together, pieces that straddle chunks, empty and failed entries, all in archive order.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "pack_support.h"
#include "rarpack/extract_pipeline.h"

namespace vm::rarpack::test {
namespace {

struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    MediaEntryStatus status;
    bool directory;
};

MediaEntryInfo infoFor(const Case& c)
{
    MediaEntryInfo info;
    info.name = c.name;
    info.flags = c.directory ? 0x00E0 : 0;
    info.unpackedSize = static_cast<uint32_t>(c.bytes.size());
    return info;
}

TEST(ExtractPipeline, EntriesOfAnySizeLandWholeAndFailedOnesNever)
{
    constexpr size_t kBuffered = ExtractPipeline::kChunkSize * ExtractPipeline::kChunks;
    const auto dir = freshDirectory("pipeline");
    const auto out = dir / "out";
    std::filesystem::create_directories(out);
    {
        std::ofstream keep(out / "bad.bin", std::ios::binary);
        keep << "keep me";
    }
    const Case cases[] = {
        // More than every chunk holds at once: chunks must come back from the writer.
        {"first_larger_than_all_chunks.bin", randomBytes(kBuffered + 12345, 1), MediaEntryStatus::Ok, false},
        {"empty.bin", {}, MediaEntryStatus::Ok, false},
        {"Folder", {}, MediaEntryStatus::Ok, true},
        {"Folder\\one_chunk_exactly.bin", randomBytes(ExtractPipeline::kChunkSize, 2), MediaEntryStatus::Ok, false},
        {"bad.bin", randomBytes(3 * ExtractPipeline::kChunkSize, 3), MediaEntryStatus::CrcMismatch, false},
        {"after_failure.bin", randomBytes(1000, 4), MediaEntryStatus::Ok, false},
    };
    {
        TreeWriter tree;
        std::string error;
        ASSERT_EQ(tree.open(out.string(), error), 0) << error;
        ExtractPipeline pipeline(tree);
        ASSERT_TRUE(pipeline.ready());
        for (const Case& c : cases) {
            const MediaEntryInfo info = infoFor(c);
            ASSERT_TRUE(pipeline.begin(info));
            // An odd piece size, so pieces straddle chunk boundaries.
            constexpr size_t kPiece = 100003;
            for (size_t at = 0; at < c.bytes.size(); at += kPiece)
                pipeline.write(std::span(c.bytes).subspan(at, std::min(kPiece, c.bytes.size() - at)));
            ASSERT_TRUE(pipeline.end(info, c.status));
        }
        pipeline.finish();
        EXPECT_EQ(pipeline.total(), std::size(cases));
        EXPECT_EQ(pipeline.failed(), 1u);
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
    EXPECT_EQ(readWholeFile(out / "bad.bin"), bytesOf("keep me"));
    // Nothing else: no temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), {}), 5);
    std::filesystem::remove_all(dir);
}

// Each entry, however small, takes a chunk of its own: many more tiny entries than chunks must
// still all arrive, with the writer woken in batches.
TEST(ExtractPipeline, ManyMoreTinyEntriesThanChunks)
{
    const auto dir = freshDirectory("pipeline_tiny");
    const auto out = dir / "out";
    constexpr size_t kEntries = 3 * ExtractPipeline::kChunks + 1;
    {
        TreeWriter tree;
        std::string error;
        ASSERT_EQ(tree.open(out.string(), error), 0) << error;
        ExtractPipeline pipeline(tree);
        ASSERT_TRUE(pipeline.ready());
        for (size_t i = 0; i < kEntries; ++i) {
            MediaEntryInfo info;
            info.name = "f" + std::to_string(i);
            const std::vector<uint8_t> bytes = bytesOf(info.name);
            ASSERT_TRUE(pipeline.begin(info));
            pipeline.write(bytes);
            ASSERT_TRUE(pipeline.end(info, MediaEntryStatus::Ok));
        }
        pipeline.finish();
        EXPECT_EQ(pipeline.failed(), 0u);
    }
    for (size_t i = 0; i < kEntries; ++i)
        EXPECT_EQ(readWholeFile(out / ("f" + std::to_string(i))), bytesOf("f" + std::to_string(i))) << i;
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace vm::rarpack::test
