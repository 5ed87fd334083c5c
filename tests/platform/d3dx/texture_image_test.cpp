/*
 * Tests for turning an image file into texture levels. prepareTextureImage decodes a TGA made by
 * makeTga, can scale it to a requested size and format, applies a colour key and builds the mip
 * chain, returning each level's size, pitch and bytes. Lower-level pieces are tested on their own:
 * convertPixels and pixelToArgb for exact bit layouts, halveImage against the per-channel rule in
 * plainHalvedPixel, and scaleImage for shrinking and growing. Failures must return distinct codes
 * and leave no levels.
 */
#include "platform/d3dx/texture_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "image_builders.h"
#include "platform/d3dx/image_ops.h"

namespace vm::d3dx {
namespace {

using testing::Bytes;

// A w × h 32-bit top-down TGA whose pixel (x, y) is given by f.
template <typename F>
Bytes makeTga(unsigned w, unsigned h, F f) {
    // Writes the header, then the pixels row by row from y = 0, each as one 32-bit word from f(x,
    // y).
    Bytes b = testing::tgaHeader(2, w, h, 32, 0x28);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) testing::put32(b, f(x, y));
    return b;
}

TEST(TextureImage, SizesLevelsAndFormats) {
    const Bytes tga = makeTga(5, 3, [](unsigned, unsigned) { return 0x80FF8040u; });
    struct Case {
        std::string name;
        TextureRequest request;
        PixelFormat format;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> levels;
        std::size_t bytesPerPixel;
    };
    // Each level halves both sides, rounding down but never below 1: 5 × 3 gives 2 × 1 and then 1
    // × 1, and 8 × 4 takes four levels to reach 1 × 1. A side left at 0 keeps the file's size, so
    // a requested width of 16 yields 16 × 3.
    const std::vector<Case> cases = {
        {"file's own size, format, full chain", {}, PixelFormat::A8R8G8B8, {{5, 3}, {2, 1}, {1, 1}}, 4},
        {"one level", {0, 0, 1}, PixelFormat::A8R8G8B8, {{5, 3}}, 4},
        {"more levels than exist are cut", {0, 0, 9}, PixelFormat::A8R8G8B8, {{5, 3}, {2, 1}, {1, 1}}, 4},
        {"requested size scales",
         {8, 4, 0, PixelFormat::R5G6B5},
         PixelFormat::R5G6B5,
         {{8, 4}, {4, 2}, {2, 1}, {1, 1}},
         2},
        {"only width requested", {16, 0, 1, PixelFormat::X8R8G8B8}, PixelFormat::X8R8G8B8, {{16, 3}}, 4},
        {"fallback 16-bit", {128, 128, 1, PixelFormat::A1R5G5B5}, PixelFormat::A1R5G5B5, {{128, 128}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextureImage tex;
        ASSERT_EQ(prepareTextureImage(tga.data(), tga.size(), c.request, tex), kOk);
        EXPECT_EQ(tex.format, c.format);
        EXPECT_EQ(tex.source.width, 5u);
        EXPECT_EQ(tex.source.height, 3u);
        EXPECT_EQ(tex.source.fileFormat, ImageFileFormat::Tga);
        ASSERT_EQ(tex.levels.size(), c.levels.size());
        for (std::size_t i = 0; i < c.levels.size(); ++i) {
            EXPECT_EQ(tex.levels[i].width, c.levels[i].first) << "level " << i;
            EXPECT_EQ(tex.levels[i].height, c.levels[i].second) << "level " << i;
            // Rows are packed with no padding: pitch is width times bytes per pixel, for example 5
            // × 4 = 20 at the top level.
            EXPECT_EQ(tex.levels[i].pitch, c.levels[i].first * c.bytesPerPixel);
            EXPECT_EQ(tex.levels[i].bytes.size(), tex.levels[i].pitch * c.levels[i].second);
        }
        // A uniform picture stays uniform through scaling and every level.
        const std::uint32_t first = pixelToArgb(tex.levels.back().bytes.data(), tex.format);
        EXPECT_EQ(first, pixelToArgb(tex.levels.front().bytes.data(), tex.format));
    }
}

TEST(TextureImage, ConvertsPixelsExactly) {
    struct Case {
        PixelFormat format;
        std::uint32_t argb;
        std::uint32_t stored;  // little-endian word as written
        std::uint32_t readBack;
    };
    // Narrow formats keep each channel's top bits and widen on reading by repeating them. For
    // example, 0xFF8040 in R5G6B5 stores 31, 32 and 8, that is 0xFC08, and reads back as 0xFF,
    // 0x82 and 0x42. One-bit alpha is set from 0x80 and clear at 0x7F. An unused top bit or byte
    // is written as all ones and read as opaque.
    const Case cases[] = {
        {PixelFormat::A8R8G8B8, 0x80FF8040u, 0x80FF8040u, 0x80FF8040u},
        {PixelFormat::X8R8G8B8, 0x00123456u, 0xFF123456u, 0xFF123456u},
        {PixelFormat::R5G6B5, 0x80FF8040u, 0xFC08u, 0xFFFF8242u},
        {PixelFormat::A1R5G5B5, 0x80FF8040u, 0xFE08u, 0xFFFF8442u},
        {PixelFormat::A1R5G5B5, 0x7F00FF00u, 0x03E0u, 0x0000FF00u},
        {PixelFormat::X1R5G5B5, 0x000000FFu, 0x801Fu, 0xFF0000FFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        std::uint8_t out[4] = {};
        convertPixels(&c.argb, 1, c.format, out);
        // Reassembles the little-endian output bytes into one word of four or two bytes, for
        // comparison with stored.
        const std::uint32_t word =
            bytesPerPixel(c.format) == 4
                ? (std::uint32_t{out[3]} << 24 | std::uint32_t{out[2]} << 16 | std::uint32_t{out[1]} << 8 | out[0])
                : (std::uint32_t{out[1]} << 8 | out[0]);
        EXPECT_EQ(word, c.stored);
        EXPECT_EQ(pixelToArgb(out, c.format), c.readBack);
    }
}

TEST(TextureImage, MipLevelsAreBoxFiltered) {
    // 4 × 2: left 2 × 2 block alternating 0 and 200 (mean 100), right block all 40, with alpha 255/0.
    const Bytes tga = makeTga(4, 2, [](unsigned x, unsigned y) -> std::uint32_t {
        if (x >= 2) return 0x00282828u;
        return ((x + y) % 2) ? 0xFFC8C8C8u : 0xFF000000u;
    });
    TextureImage tex;
    ASSERT_EQ(prepareTextureImage(tga.data(), tga.size(), {}, tex), kOk);
    // There are three levels: 4 × 2, 2 × 1 and 1 × 1. At 1 × 1 the single row is counted twice, so
    // alpha is (2 × 255 + 2 × 0 + 2) / 4 = 128 and colour is (2 × 100 + 2 × 40 + 2) / 4 = 70.
    ASSERT_EQ(tex.levels.size(), 3u);
    // At level 1 (2 × 1), the left block gives (0 + 200 + 0 + 200 + 2) / 4 = 100 with alpha 255.
    // The right block is uniform and stays 0x00282828.
    EXPECT_EQ(pixelToArgb(tex.levels[1].bytes.data(), tex.format), 0xFF646464u);
    EXPECT_EQ(pixelToArgb(tex.levels[1].bytes.data() + 4, tex.format), 0x00282828u);
    // 1 × 1: mean of (255, 100) and (0, 40) per channel, rounded.
    EXPECT_EQ(pixelToArgb(tex.levels[2].bytes.data(), tex.format), 0x80464646u);
}

// The plain rule that halveImage computes two channels at a time: per channel, (sum of the 2 x 2
// block + 2) / 4, with a side of 1 repeating its only row or column and an odd side dropping its last.
std::uint32_t plainHalvedPixel(const Image& src, std::uint32_t x, std::uint32_t y) {
    // dx and dy drop to 0 for a side of 1. For a 1 × 5 source, output row y averages rows 2y and
    // 2y + 1, each counted twice, and row 4 is never read.
    const std::uint32_t dx = src.width > 1 ? 1 : 0, dy = src.height > 1 ? 1 : 0;
    const std::uint32_t sx = x * (1 + dx), sy = y * (1 + dy);
    const std::uint32_t block[4] = {src.at(sx, sy), src.at(sx + dx, sy), src.at(sx, sy + dy), src.at(sx + dx, sy + dy)};
    std::uint32_t v = 0;
    for (int c = 0; c < 4; ++c) {
        // Starting the sum at 2 rounds to nearest: four channels of 255 give 1022 / 4 = 255, and 1
        // + 0 + 0 + 0 gives 3 / 4 = 0.
        std::uint32_t sum = 2;
        for (std::uint32_t p : block) sum += (p >> (8 * c)) & 0xFF;
        v |= (sum / 4) << (8 * c);
    }
    return v;
}

TEST(TextureImage, HalvingMatchesThePerChannelMeanOnEveryShape) {
    // Shapes with a side of 1 in either direction, odd sides, and a larger uneven image.
    const std::pair<std::uint32_t, std::uint32_t> shapes[] = {{1, 1}, {1, 5}, {5, 1}, {2, 2}, {7, 3}, {64, 33}};
    std::uint32_t seed = 1;
    for (const auto& [w, h] : shapes) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        Image src;
        ASSERT_TRUE(allocateImage(src, w, h));
        // Channels near 0 and 255 as well as in between, so sums reach 1022 and every rounding occurs.
        for (std::uint32_t& p : src.pixels) {
            // Linear congruential step. The seed carries over between shapes, so each shape gets
            // new pixels.
            seed = seed * 1664525u + 1013904223u;
            // The low bit of each byte of seed, times 0xFF, picks 0 or 255 per channel, and the
            // XOR with four further bits shifts it by up to 15.
            p = (seed & 0x01010101u) * 0xFF ^ (seed >> 4 & 0x0F0F0F0Fu);
        }
        Image half;
        ASSERT_TRUE(halveImage(src, half));
        // The halved size rounds each side down, with 1 as the least: 7 × 3 gives 3 × 1.
        ASSERT_EQ(half.width, std::max(1u, w / 2));
        ASSERT_EQ(half.height, std::max(1u, h / 2));
        for (std::uint32_t y = 0; y < half.height; ++y)
            for (std::uint32_t x = 0; x < half.width; ++x)
                ASSERT_EQ(half.at(x, y), plainHalvedPixel(src, x, y)) << x << ", " << y;

        // A run of pixels converts as each pixel does alone.
        for (PixelFormat f : {PixelFormat::A8R8G8B8, PixelFormat::X8R8G8B8, PixelFormat::R5G6B5, PixelFormat::X1R5G5B5,
                              PixelFormat::A1R5G5B5}) {
            const std::size_t bpp = bytesPerPixel(f);
            std::vector<std::uint8_t> run(src.pixels.size() * bpp), one(bpp);
            // The whole image is converted in one call, then each pixel alone, and the bytes at
            // that pixel's offset must match.
            convertPixels(src.pixels.data(), src.pixels.size(), f, run.data());
            for (std::size_t i = 0; i < src.pixels.size(); ++i) {
                convertPixels(&src.pixels[i], 1, f, one.data());
                ASSERT_TRUE(std::equal(one.begin(), one.end(), run.begin() + static_cast<std::ptrdiff_t>(i * bpp)))
                    << static_cast<int>(f) << " pixel " << i;
            }
        }
    }
}

TEST(TextureImage, ScalingAveragesWhenShrinkingAndInterpolatesWhenGrowing) {
    Image stripes;
    ASSERT_TRUE(allocateImage(stripes, 8, 1));
    // Alternating black and white, one pixel each, so each of the two output pixels covers four of
    // them.
    for (unsigned x = 0; x < 8; ++x) stripes.pixels[x] = (x % 2) ? 0xFFFFFFFFu : 0xFF000000u;
    Image small;
    ASSERT_TRUE(scaleImage(stripes, 2, 1, small));
    // Shrinking by 4 must blend the stripes to a grey, not pick every fourth pixel (black or white);
    // the tent's weights and the clamped edge leave it some way off 128.
    for (std::uint32_t p : small.pixels) EXPECT_NEAR(static_cast<int>(p & 0xFF), 128, 40);

    Image ramp;
    ASSERT_TRUE(allocateImage(ramp, 2, 1));
    ramp.pixels = {0xFF000000u, 0xFF0000FFu};
    Image wide;
    // Each output x maps to source (x + 0.5) × 2 / 4 − 0.5, which gives the four positions listed
    // below.
    ASSERT_TRUE(scaleImage(ramp, 4, 1, wide));
    // Bilinear at source x = -0.25, 0.25, 0.75, 1.25 with clamped edges: 0, 64, 191, 255.
    const int want[] = {0, 64, 191, 255};
    // Only blue varies, so the low byte carries the ramp. 0.25 × 255 rounds to 64 and 0.75 × 255
    // rounds to 191.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(static_cast<int>(wide.pixels[i] & 0xFF), want[i], 1) << i;
}

TEST(TextureImage, FailuresHaveDistinctCodes) {
    // At 300 pixels wide, the file is over the limit of 256 used in two of the requests below.
    const Bytes tga = makeTga(300, 2, [](unsigned, unsigned) { return 0xFFFFFFFFu; });
    struct Case {
        std::string name;
        Bytes file;
        TextureRequest request;
        Result expected;
    };
    // Five junk bytes are not a readable image. The 300-pixel file breaks a limit of 256 in the
    // request's last field. Format 50 is not one of the known formats.
    const std::vector<Case> cases = {
        {"corrupt image", Bytes{1, 2, 3, 4, 5}, {}, kErrInvalidData},
        {"larger than the device allows", tga, {0, 0, 0, PixelFormat::Unknown, 0, 256}, kErrInvalidCall},
        {"unsupported format", tga, {0, 0, 0, static_cast<PixelFormat>(50)}, kErrInvalidArg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextureImage tex;
        EXPECT_EQ(prepareTextureImage(c.file.data(), c.file.size(), c.request, tex), c.expected);
        // A failed call leaves no levels behind.
        EXPECT_TRUE(tex.levels.empty());
    }
    // The retry of the texture table: the device's maximum, 16-bit, succeeds.
    TextureImage tex;
    EXPECT_EQ(prepareTextureImage(tga.data(), tga.size(), {256, 256, 0, PixelFormat::R5G6B5, 0, 256}, tex), kOk);
}

TEST(TextureImage, ColorKeyClearsMatchingPixelsBeforeFiltering) {
    // Pixel 0 is opaque green and pixel 1 is exactly the key.
    const Bytes tga = makeTga(2, 1, [](unsigned x, unsigned) { return x ? 0xFFFF00FFu : 0xFF00FF00u; });
    TextureImage tex;
    TextureRequest request;
    request.mipLevels = 1;
    request.colorKey = 0xFFFF00FFu;
    ASSERT_EQ(prepareTextureImage(tga.data(), tga.size(), request, tex), kOk);
    EXPECT_EQ(pixelToArgb(tex.levels[0].bytes.data(), tex.format), 0xFF00FF00u);
    // The keyed pixel becomes 0, that is transparent black, while the other pixel keeps its
    // colour.
    EXPECT_EQ(pixelToArgb(tex.levels[0].bytes.data() + 4, tex.format), 0x00000000u);
}

}  // namespace
}  // namespace vm::d3dx
