/*
 * Encodes random pixels with EncodePng and then decodes the result with zlib alone. The decoder
 * checks the signature, walks the chunks verifying each CRC, joins and inflates the IDAT data, and
 * compares the unfiltered rows back to the input. Input pixels are 0xAARRGGBB. Without keepAlpha
 * the alpha byte is dropped, so the expected pixel gets 0xFF alpha.
 */
#include "platform/d3dx/png_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vm::d3dx {
namespace {

// PNG stores lengths, CRCs and the image size big-endian.
std::uint32_t read32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// Walks the chunks (checking each CRC) and inflates the IDAT data: the filtered rows.
std::vector<std::uint8_t> readRows(const std::vector<std::uint8_t>& png, std::vector<std::string>& types) {
    const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(png.size() > 8 && std::equal(signature, signature + 8, png.begin()));
    std::vector<std::uint8_t> idat;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, hence 12 bytes beyond
    // the data. A chunk whose length runs past the end stops the walk.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = read32(png, at);
        if (at + 12 + length > png.size()) break;
        types.emplace_back(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           png.begin() + static_cast<std::ptrdiff_t>(at + 8));
        // The CRC covers the type and the data, so it starts at at + 4 and spans length + 4 bytes.
        EXPECT_EQ(read32(png, at + 8 + length), crc32(0L, png.data() + at + 4, length + 4)) << types.back();
        if (types.back() == "IDAT")
            idat.insert(idat.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                        png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        at += 12 + length;
    }
    // A fixed 4 MiB output buffer; the largest case needs 200 × (1 + 1200) = 240200 bytes.
    std::vector<std::uint8_t> rows(1 << 22);
    uLongf size = static_cast<uLongf>(rows.size());
    EXPECT_EQ(uncompress(rows.data(), &size, idat.data(), static_cast<uLong>(idat.size())), Z_OK);
    rows.resize(size);
    return rows;
}

TEST(PngWriter, RowsRoundTripThroughZlib) {
    struct Case {
        std::string name;
        std::uint32_t width, height;
        bool keepAlpha;
    };
    // Noise does not compress: 300 x 200 RGBA deflates to more than the encoder's 64 KiB output step.
    const Case cases[] = {{"one pixel", 1, 1, false},
                          {"odd RGB", 7, 3, false},
                          {"RGBA", 5, 4, true},
                          {"larger than one output step", 300, 200, true}};
    std::mt19937 noise(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint32_t> pixels(std::size_t{c.width} * c.height);
        for (std::uint32_t& p : pixels) p = static_cast<std::uint32_t>(noise());
        const std::vector<std::uint8_t> png = EncodePng(pixels, c.width, c.height, c.keepAlpha);
        std::vector<std::string> types;
        const std::vector<std::uint8_t> rows = readRows(png, types);
        EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
        // Signature 8 + length 4 + type 4 puts width at 16, height at 20 and the colour type at
        // 25; 33 bytes is the signature plus the 25-byte IHDR chunk.
        ASSERT_GE(png.size(), 33u);
        EXPECT_EQ(read32(png, 16), c.width);
        EXPECT_EQ(read32(png, 20), c.height);
        EXPECT_EQ(png[25], c.keepAlpha ? 6 : 2);  // colour type: RGBA or RGB

        // Each row starts with one filter byte: 7 RGB pixels give 1 + 21 = 22 bytes, 66 for 3
        // rows.
        const std::size_t channels = c.keepAlpha ? 4 : 3, stride = 1 + c.width * channels;
        ASSERT_EQ(rows.size(), stride * c.height);
        for (std::uint32_t y = 0; y < c.height; ++y) {
            // Filter 0 means the row bytes are the raw pixel channels.
            EXPECT_EQ(rows[y * stride], 0) << "filter of row " << y;
            for (std::uint32_t x = 0; x < c.width; ++x) {
                const std::uint8_t* q = &rows[y * stride + 1 + x * channels];
                std::uint32_t argb = 0xFF000000u | std::uint32_t{q[0]} << 16 | std::uint32_t{q[1]} << 8 | q[2];
                if (c.keepAlpha) argb = (argb & 0xFFFFFFu) | std::uint32_t{q[3]} << 24;
                const std::uint32_t want = pixels[std::size_t{y} * c.width + x] | (c.keepAlpha ? 0 : 0xFF000000u);
                ASSERT_EQ(argb, want) << x << ", " << y;
            }
        }
    }
}

TEST(PngWriter, RefusesSizesThatDoNotMatchThePixels) {
    const std::vector<std::uint32_t> four(4);
    // The result is empty for zero width and whenever width × height differs from the pixel count
    // (3 and 6 against 4).
    EXPECT_TRUE(EncodePng(four, 0, 4).empty());
    EXPECT_TRUE(EncodePng(four, 3, 1).empty());
    EXPECT_TRUE(EncodePng(four, 2, 3).empty());
    EXPECT_FALSE(EncodePng(four, 2, 2).empty());
}

}  // namespace
}  // namespace vm::d3dx
