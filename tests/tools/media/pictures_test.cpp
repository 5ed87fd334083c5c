// The loading-screen pictures, glyph images, bitmaps and icon embedded in the program decode to
// what their readers expect.

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <csetjmp>
#include <string>

#include "media_support.h"
#include "platform/d3dx/image.h"
#include "platform/os/bitmap_file.h"
#include "platform/os/resources.h"

namespace vm::media_test {
namespace {

// Builds a little-endian 16-bit value from the bytes at `at` and `at + 1`. The tests check the
// buffer size before calling (at least 18, 54 or 62 bytes), so the offsets they pass fall inside
// it.
uint32_t le16(std::span<const uint8_t> b, size_t at) { return b[at] | static_cast<uint32_t>(b[at + 1]) << 8; }
// Joins two 16-bit halves, the low half first. For example, bytes 10 00 20 00 give 0x00200010.
uint32_t le32(std::span<const uint8_t> b, size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

// The default `ok = false` is what the error path returns. On success, `gray` holds exactly width
// × height bytes, one per pixel.
struct Decoded {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<uint8_t> gray;  // luminance, row by row
};

// `mgr` is the first member, so the `cinfo->err` pointer that libjpeg hands back can be cast to
// the whole struct to reach `jump`.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg's `error_exit` must not return. Jumping back to the `setjmp` in `decodeJpeg` turns any
// decode error into a failed result instead of an exit.
void onJpegError(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }

Decoded decodeJpeg(const std::vector<uint8_t>& bytes) {
    Decoded d;
    jpeg_decompress_struct cinfo{};
    JpegError err{};
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = onJpegError;
    // `setjmp` returns 0 when it is first armed and non-zero after `onJpegError` jumps back. In
    // that case the decompressor is released and a failed `Decoded` is returned.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return Decoded{};
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Asks libjpeg to convert colour input to a single luminance channel. Each scanline is then
    // exactly `width` bytes, matching the layout of `gray`.
    cinfo.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&cinfo);
    d.width = static_cast<int>(cinfo.output_width);
    d.height = static_cast<int>(cinfo.output_height);
    d.gray.resize(static_cast<size_t>(d.width) * d.height);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Points libjpeg at the row for the current scanline; `jpeg_read_scanlines` then advances
        // `output_scanline`. For example, width 64 at scanline 3 writes from offset 192.
        JSAMPROW row = d.gray.data() + static_cast<size_t>(cinfo.output_scanline) * d.width;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    d.ok = true;
    return d;
}

TEST(MediaPictures, LoadingPictureIsAJpegOfTheScreenShape) {
    const os::ResourceBytes r = os::findResource("CustomData", 476);
    const Decoded d = decodeJpeg(std::vector<uint8_t>(r.begin(), r.end()));
    ASSERT_TRUE(d.ok);
    // A 4:3 shape. For example, 640 × 480 gives 1920 on both sides.
    EXPECT_EQ(d.width * 3, d.height * 4);
}

TEST(MediaPictures, CornerImagesAreTheStatedTgas) {
    struct Case {
        int id;
        uint32_t width, height;
        bool transparentWhite;  // the single texel is white with alpha 0
    };
    const Case cases[] = {{479, 256, 128, false}, {480, 1, 1, true}, {481, 1, 1, true}, {482, 1, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const os::ResourceBytes r = os::findResource("CustomData", c.id);
        ASSERT_GE(r.size(), 18u);
        EXPECT_EQ(r[2], 2) << "uncompressed true colour";
        EXPECT_EQ(le16(r, 12), c.width);
        EXPECT_EQ(le16(r, 14), c.height);
        EXPECT_EQ(r[16], 32);
        EXPECT_EQ(r[17] & 0x0F, 8) << "8 alpha bits";
        // Only the 18-byte header and 4 bytes per pixel: no ID field, colour map or footer. For
        // 256 × 128 that is 18 + 131072 = 131090 bytes.
        ASSERT_EQ(r.size(), 18u + c.width * c.height * 4);
        if (c.transparentWhite) {
            // TGA stores pixels as blue, green, red, alpha, so the first texel must be 255 255 255
            // 0.
            EXPECT_EQ(r[18], 255);
            EXPECT_EQ(r[19], 255);
            EXPECT_EQ(r[20], 255);
            EXPECT_EQ(r[21], 0);
        }
    }
    // The mark shows something and leaves the rest of its corner see-through.
    const os::ResourceBytes mark = os::findResource("CustomData", 479);
    size_t opaque = 0, clear = 0;
    // Starting at offset 21 and stepping by 4 visits only the alpha byte of each pixel. Alpha
    // above 128 counts as opaque; everything else counts as clear.
    for (size_t i = 18 + 3; i < mark.size(); i += 4) (mark[i] > 128 ? opaque : clear) += 1;
    EXPECT_GT(opaque, 500u);
    EXPECT_GT(clear, opaque);
}

// Drawn first as a darkening pass and then additively: the background must be black so neither
// pass touches the screen outside the strokes, and the strokes bright.
TEST(MediaPictures, GlyphsAreBrightStrokesOnBlack) {
    const char* names[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "ddot", "dot", "A", "M", "P"};
    for (const char* n : names) {
        const std::string entry = std::string("Digits\\digit_") + n + ".JPG";
        SCOPED_TRACE(entry);
        const auto bytes = extract(452, entry.c_str(), nullptr);
        ASSERT_TRUE(bytes.has_value());
        const Decoded d = decodeJpeg(*bytes);
        ASSERT_TRUE(d.ok);
        int bright = 0;
        for (uint8_t v : d.gray) bright += v > 200;
        EXPECT_GT(bright, 20);
        // Row-major indices of the four corners. For example, in a 32 × 48 image they are 0, 31,
        // 1504 and 1535.
        for (int corner : {0, d.width - 1, (d.height - 1) * d.width, d.height * d.width - 1})
            EXPECT_LT(d.gray[static_cast<size_t>(corner)], 12);
    }
}

TEST(MediaPictures, BitmapsAndIconHaveTheirSizes) {
    struct Case {
        const char* type;
        int id;
        int width, height;
    };
    const Case cases[] = {{"BITMAP", 432, 155, 115}, {"BITMAP", 434, 215, 141}, {"BITMAP", 437, 49, 46}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const os::ResourceBytes r = os::findResource(c.type, c.id);
        // The result is read as a BMP file: a 14-byte file header and a 40-byte info header (54
        // bytes), with width at 18, height at 22 and bits per pixel at 28.
        const std::vector<uint8_t> file = os::bitmapFileFromResource(r);
        ASSERT_GE(file.size(), 54u);
        const std::span<const uint8_t> f(file);
        EXPECT_EQ(le32(f, 18), static_cast<uint32_t>(c.width));
        EXPECT_EQ(le32(f, 22), static_cast<uint32_t>(c.height));
        EXPECT_EQ(le16(f, 28), 24u);
        // Each 24-bit row is padded up to a multiple of 4 bytes. For example, width 49 needs 147
        // bytes, and (147 + 3) & ~3 gives 148.
        EXPECT_EQ(file.size(), 54u + ((static_cast<size_t>(c.width) * 3 + 3) & ~size_t{3}) * c.height);
    }
    const os::ResourceBytes icon = os::findResource("ICON", 224);
    // An icon directory is a 6-byte header plus one 16-byte entry (22 bytes), followed by at least
    // a 40-byte bitmap header. In the entry, bytes 6 and 7 are the size, 14 is the byte count and
    // 18 is the image offset.
    ASSERT_GE(icon.size(), 22u + 40u);
    EXPECT_EQ(le16(icon, 0), 0u);
    EXPECT_EQ(le16(icon, 2), 1u) << "icon";
    EXPECT_EQ(le16(icon, 4), 1u) << "one image";
    EXPECT_EQ(icon[6], 32);
    EXPECT_EQ(icon[7], 32);
    EXPECT_EQ(le32(icon, 14) + le32(icon, 18), icon.size()) << "image bytes end with the file";
}

}  // namespace
}  // namespace vm::media_test

namespace vm::media_test {
namespace {

// The saver's own decoder reads every picture the right way up: the mark's candle stands on the
// bottom of its image with the flame above it, so a file written upside down is caught.
TEST(MediaPictures, SaversDecoderReadsTheMarkUpright) {
    const os::ResourceBytes r = os::findResource("CustomData", 479);
    d3dx::Image image;
    ASSERT_TRUE(d3dx::succeeded(d3dx::decodeImage(r.data(), r.size(), image)));
    ASSERT_EQ(image.width, 256u);
    ASSERT_EQ(image.height, 128u);
    EXPECT_EQ(image.format, d3dx::PixelFormat::A8R8G8B8);
    // In A8R8G8B8, alpha is the top byte of each pixel.
    auto alpha = [&](uint32_t x, uint32_t y) { return image.at(x, y) >> 24; };
    // Rows 94 and 34 swap places under a vertical flip. A decoder that reversed the row order
    // would find the candle at row 34 and fail both checks.
    EXPECT_GT(alpha(192, 94), 200u) << "candle near the bottom";
    EXPECT_EQ(alpha(192, 128 - 94), 0u) << "open arch above it";
    EXPECT_EQ(alpha(0, 0), 0u);
}

}  // namespace
}  // namespace vm::media_test
