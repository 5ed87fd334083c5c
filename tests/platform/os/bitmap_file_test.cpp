/*
 * Tests for bitmapFileFromResource, which accepts either a bare bitmap resource (an info or core
 * header, palette and pixels) or a complete BM file. For a resource, it returns the bytes with a
 * 14-byte file header in front whose pixel offset skips the header, masks and palette. For a
 * complete file, it returns the input unchanged. An input whose headers, palette or rows do not
 * fit the bytes present yields an empty result. dib and bmpFile build the inputs, and pixelOffset
 * reads the offset back.
 */
#include "platform/os/bitmap_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vm::os {
namespace {

// An info header of headerSize bytes (40 or more) or a 12-byte core header, then extra bytes of payload.
// Other header sizes get only their size field: they hold none of the others.
std::vector<std::uint8_t> dib(std::uint32_t headerSize, std::uint16_t bits, std::uint32_t compression,
                              std::uint32_t coloursUsed, std::size_t payload, std::int32_t width = 0,
                              std::int32_t height = 0) {
    // Zero-filled, so any field not written is 0, and the payload bytes follow the header.
    std::vector<std::uint8_t> b(headerSize + payload, 0);
    auto put = [&](std::size_t at, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put(0, headerSize, 4);
    // A core header has 16-bit width and height at bytes 4 and 6, and the bit count at 10. An info
    // header has 32-bit width and height at 4 and 8, the bit count at 14, compression at 16 and
    // colours used at 32.
    if (headerSize == 12) {
        put(4, static_cast<std::uint32_t>(width), 2);
        put(6, static_cast<std::uint32_t>(height), 2);
        put(10, bits, 2);
    } else if (headerSize >= 40) {
        put(4, static_cast<std::uint32_t>(width), 4);
        put(8, static_cast<std::uint32_t>(height), 4);
        put(14, bits, 2);
        put(16, compression, 4);
        put(32, coloursUsed, 4);
    }
    return b;
}

// A complete file: file header, then the resource bytes, the pixels right after the header.
std::vector<std::uint8_t> bmpFile(const std::vector<std::uint8_t>& resource, std::uint32_t pixelOffset) {
    std::vector<std::uint8_t> file = {'B', 'M'};
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // The recorded file size is the 14 header bytes plus the resource.
    put32(static_cast<std::uint32_t>(resource.size() + 14));
    put32(0);
    put32(pixelOffset);
    file.insert(file.end(), resource.begin(), resource.end());
    return file;
}

std::uint32_t pixelOffset(const std::vector<std::uint8_t>& file) {
    // Little-endian 32-bit value at bytes 10 to 13 of the file header.
    return file[10] | (file[11] << 8) | (file[12] << 16) | (static_cast<std::uint32_t>(file[13]) << 24);
}

TEST(BitmapFileFromResource, RebuildsTheFileHeader) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> input;
        std::int64_t offset;  // -1: rejected
    };
    // Each offset is 14 plus the header plus whatever lies between the header and the pixels. For
    // 8 bits that is 256 four-byte colours (1024) or only the colours used (16 × 4 = 64).
    // Compression 3 after a 40-byte header adds three 4-byte masks (12), and a core header adds
    // 256 three-byte colours (768). Cases without a width and height have no rows to check.
    const Case cases[] = {
        {"24-bit, no palette", dib(40, 24, 0, 0, 155 * 115 * 3), 54},
        {"8-bit, full palette", dib(40, 8, 0, 0, 1024 + 64), 54 + 1024},
        {"8-bit, 16 colours used", dib(40, 8, 0, 16, 64 + 64), 54 + 64},
        {"16-bit with colour masks", dib(40, 16, 3, 0, 12 + 32), 54 + 12},
        {"v5 header, masks inside it", dib(124, 32, 3, 0, 64), 14 + 124},
        {"old core header, 3-byte palette", dib(12, 8, 0, 0, 768 + 16), 14 + 12 + 768},
        {"palette runs past the end", dib(40, 8, 0, 0, 100), -1},
        {"header size past the end", {200, 0, 0, 0, 1, 2, 3}, -1},
        {"three bytes", {1, 2, 3}, -1},
        {"unknown header size", dib(20, 8, 0, 0, 8), -1},
        {"more than 256 palette colours for 8 bits", dib(40, 8, 0, 257, 2000), -1},
        {"absurd colour count", dib(40, 24, 0, 0xFFFFFFFF, 16), -1},
        {"64 bits per pixel", dib(40, 64, 0, 0, 16), -1},
        // Rows are padded to 4 bytes: 155 pixels of 24 bits take 468 bytes.
        {"155 x 115, every row present", dib(40, 24, 0, 0, 468 * 115, 155, 115), 54},
        {"top-down rows", dib(40, 24, 0, 0, 468 * 115, 155, -115), 54},
        {"last row cut short", dib(40, 24, 0, 0, 468 * 115 - 1, 155, 115), -1},
        {"masked 16-bit rows", dib(40, 16, 3, 0, 12 + 4 * 3, 2, 3), 54 + 12},
        {"core header rows", dib(12, 24, 0, 0, 8 * 2, 2, 2), 14 + 12},
        {"core header rows cut short", dib(12, 24, 0, 0, 8 * 2 - 1, 2, 2), -1},
        // fuzz_bitmap_resource: a width of 9,240,987 in the 53 KB preview picture made SDL's decoder ask for
        // 3 GB before reading a row.
        {"width far beyond the bytes present", dib(40, 24, 0, 0, 53820, 0x008D019B, 115), -1},
        {"negative width", dib(40, 24, 0, 0, 64, -4, 4), -1},
        {"run-length rows need not all be present", dib(40, 8, 1, 0, 1024 + 16, 64, 64), 54 + 1024},
        {"run-length picture beyond the largest side", dib(40, 8, 1, 0, 1024 + 16, 8193, 1), -1},
        {"run-length picture beyond the largest pixel count", dib(40, 8, 1, 0, 1024 + 16, 8192, 4096), -1},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> file = bitmapFileFromResource(c.input);
        if (c.offset < 0) {
            EXPECT_TRUE(file.empty()) << c.name;
            continue;
        }
        // An accepted resource appears unchanged after the 14 new bytes.
        ASSERT_EQ(file.size(), c.input.size() + 14) << c.name;
        EXPECT_EQ(file[0], 'B') << c.name;
        EXPECT_EQ(file[1], 'M') << c.name;
        EXPECT_EQ(pixelOffset(file), static_cast<std::uint32_t>(c.offset)) << c.name;
        EXPECT_TRUE(std::equal(c.input.begin(), c.input.end(), file.begin() + 14)) << c.name;
    }
}

TEST(BitmapFileFromResource, CompleteFileIsKeptWhenItsHeaderFitsItsBytes) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> input;
        bool kept;
    };
    // The file is 14 + 40 + 16 = 70 bytes, so an offset of 71 points past it. A 2 × 3 picture
    // needs 3 rows of 8 bytes (24), but only 16 follow offset 54.
    const Case cases[] = {
        {"2 x 2, 24 bits", bmpFile(dib(40, 24, 0, 0, 16, 2, 2), 54), true},
        {"pixel offset past the end", bmpFile(dib(40, 24, 0, 0, 16, 2, 2), 71), false},
        {"rows beyond the bytes after the offset", bmpFile(dib(40, 24, 0, 0, 16, 2, 3), 54), false},
        {"file header alone", {'B', 'M', 1, 2, 3}, false},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> file = bitmapFileFromResource(c.input);
        if (c.kept) {
            // A valid file comes back byte for byte, without its header being rebuilt.
            EXPECT_EQ(file, c.input) << c.name;
        } else {
            EXPECT_TRUE(file.empty()) << c.name;
        }
    }
}

}  // namespace
}  // namespace vm::os
