/*
 * Builds the fuzz seeds of three media targets from the generated media files. Image seeds are
 * whole pictures behind a one-byte selector, written through SeedFolder::addFramed. Bitmap seeds
 * are four copied resources plus one badge, decoded once and written again by encodeDib in four
 * DIB layouts. Vorbis seeds are the first quarter second of the opening music, decoded and encoded
 * again as stereo and as mono. A file that cannot be read, decoded or opened ends the program with
 * status 1 instead of leaving its seeds out.
 */
#include "media_seeds.h"

#include <cstdio>
#include <cstdlib>

#include "organ/ogg_writer.h"
#include "platform/audio/vorbis_memory_stream.h"
#include "platform/d3dx/image.h"
#include "platform/os/bitmap_file.h"

namespace vm::fuzzseeds {
namespace {

// Little-endian: the low byte goes first and only the low 16 bits of v are kept, so 0x1234 is
// written as 34 12.
void put16(Bytes& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Low half first, so the header size 40 comes out as 28 00 00 00.
void put32(Bytes& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Each layout fixes the bit depth and the header: Grey8 8 bits with a palette, Rgb555 16 bits,
// Masked32 32 bits with three masks, Core24 24 bits with the 12-byte core header.
enum class DibLayout { Grey8, Rgb555, Masked32, Core24 };

// A bottom-up DIB without file header: info (40 bytes) or core (12 bytes) header, palette or masks,
// rows padded to 4 bytes.
Bytes encodeDib(const d3dx::Image& image, DibLayout layout) {
    const unsigned bits = layout == DibLayout::Grey8      ? 8
                          : layout == DibLayout::Rgb555   ? 16
                          : layout == DibLayout::Masked32 ? 32
                                                          : 24;
    Bytes out;
    if (layout == DibLayout::Core24) {
        // The core header's width and height are 16 bits, so put16 keeps only the low 16 bits of
        // larger sizes.
        put32(out, 12);
        put16(out, image.width);
        put16(out, image.height);
        put16(out, 1);
        put16(out, bits);
    } else {
        // 4 + 4 + 4 + 2 + 2 + 4 bytes here, plus the five zero words below, make the 40 bytes the
        // size field claims.
        put32(out, 40);
        put32(out, image.width);
        put32(out, image.height);
        put16(out, 1);
        put16(out, bits);
        // With compression 3, the three masks written below must follow the header.
        put32(out, layout == DibLayout::Masked32 ? 3 : 0);  // BI_BITFIELDS or BI_RGB
        for (int i = 0; i < 5; ++i) put32(out, 0);          // image size, resolution, colours used, important
    }
    if (layout == DibLayout::Grey8) {
        // Entry i is i * 0x010101, so blue, green and red are all i and the fourth byte is 0;
        // entry 0x80 is 0x808080.
        for (unsigned i = 0; i < 256; ++i) put32(out, i * 0x010101u);
    } else if (layout == DibLayout::Masked32) {
        // The masks for red, green and blue, in that order, match the 0x00RRGGBB words written for
        // each pixel.
        put32(out, 0x00FF0000u);
        put32(out, 0x0000FF00u);
        put32(out, 0x000000FFu);
    }
    // Bytes per row rounded up to a multiple of 4: width 5 at 24 bits is 15, and (15 + 3) & ~3
    // gives 16; width 3 at 16 bits is 6, rounded up to 8.
    const std::size_t rowBytes = (image.width * bits / 8 + 3) & ~std::size_t{3};
    // y runs from height - 1 down to 0, so the bottom row is written first, as a positive height
    // requires; the y-- > 0 test keeps the unsigned count from wrapping, and height 0 writes no
    // rows.
    for (std::uint32_t y = image.height; y-- > 0;) {
        const std::size_t rowStart = out.size();
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint32_t p = image.at(x, y);
            const unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            switch (layout) {
                case DibLayout::Grey8:
                    // The weights sum to 256, so the shift keeps the grey from 0 to 255: white
                    // gives 255 * 256 >> 8 = 255.
                    out.push_back(static_cast<std::uint8_t>((r * 77 + g * 150 + b * 29) >> 8));
                    break;
                // Five bits each with red at bit 10 and the top bit clear: r 255, g 0, b 8 gives
                // 31 << 10 | 1 = 0x7C01.
                case DibLayout::Rgb555: put16(out, (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)); break;
                // The top byte is cleared, so only the masked 24 bits carry colour.
                case DibLayout::Masked32: put32(out, p & 0x00FFFFFFu); break;
                case DibLayout::Core24:
                    out.push_back(static_cast<std::uint8_t>(b));
                    out.push_back(static_cast<std::uint8_t>(g));
                    out.push_back(static_cast<std::uint8_t>(r));
                    break;
            }
        }
        // The pixels never fill more than rowBytes, so the resize only appends the zero padding.
        out.resize(rowStart + rowBytes, 0);
    }
    return out;
}

}  // namespace

void makeImageSeeds(const std::filesystem::path& generated, const SeedFolder& image) {
    struct Seed {
        std::uint8_t selector;
        const char* path;
    };
    const Seed seeds[] = {
        {0, "media/glyphs/digit_0.jpg"},    {1, "media/glyphs/digit_dot.jpg"}, {0, "church/iron.jpg"},
        {1, "church/altar_wall_light.jpg"}, {0, "media/pictures/clear.tga"},   {2, "church/flame2.tga"},
        {0, "media/pictures/logo.bmp"},     {3, "media/pictures/logo.bmp"},    {4, "media/pictures/dialog_badge.dib"},
    };
    for (const Seed& s : seeds) {
        const std::filesystem::path path = generated / s.path;
        // A one-element array gives addFramed the selector as a one-byte span.
        const std::uint8_t selector[] = {s.selector};
        image.addFramed(std::to_string(s.selector) + "_" + path.filename().string(), selector, readWhole(path));
    }
}

void makeBitmapSeeds(const std::filesystem::path& generated, const SeedFolder& bitmap) {
    for (const char* name : {"preview.dib", "dialog_picture.dib", "dialog_badge.dib", "logo.bmp"}) {
        bitmap.addFile(generated / "media/pictures" / name);
    }
    // The badge is read as a resource and turned into a bitmap file by os::bitmapFileFromResource,
    // because that file is what decodeImage is given.
    const Bytes badge = readWhole(generated / "media/pictures/dialog_badge.dib");
    const Bytes file = os::bitmapFileFromResource(badge);
    d3dx::Image picture;
    if (d3dx::decodeImage(file.data(), file.size(), picture) != d3dx::kOk) {
        std::fprintf(stderr, "make_seeds: dialog_badge.dib does not decode\n");
        std::exit(1);
    }
    // The same decoded picture in each layout, named after it.
    bitmap.add("badge_grey8.dib", encodeDib(picture, DibLayout::Grey8));
    bitmap.add("badge_rgb555.dib", encodeDib(picture, DibLayout::Rgb555));
    bitmap.add("badge_masked32.dib", encodeDib(picture, DibLayout::Masked32));
    bitmap.add("badge_core24.dib", encodeDib(picture, DibLayout::Core24));
}

void makeVorbisSeeds(const std::filesystem::path& generated, const SeedFolder& vorbis) {
    const Bytes music = readWhole(generated / "music_opening.ogg");
    int error = 0;
    auto stream = audio::VorbisMemoryStream::open(music, &error);
    if (!stream) {
        std::fprintf(stderr, "make_seeds: music_opening.ogg does not open (%d)\n", error);
        std::exit(1);
    }
    organ::Stereo clip;
    // A quarter of a second in frames: at 44100 Hz that is 11025 frames.
    clip.resize(static_cast<std::size_t>(stream->rate() / 4));
    long got = 0;
    // read may return fewer frames than asked, so it is called until the clip is full; a result of
    // 0 or less stops the loop and leaves the remaining frames as resize made them.
    while (got < static_cast<long>(clip.frames())) {
        // Two samples per frame, so the write position in samples is 2 * got.
        const long n = stream->read(clip.samples.data() + 2 * got, static_cast<long>(clip.frames()) - got);
        if (n <= 0) break;
        got += n;
    }
    // Both seeds encode the same clip at the stream's rate; they differ in the float argument (0.1
    // and -0.1) and in the channel count (2, then 1).
    vorbis.add("opening_stereo.ogg", organ::encodeOggVorbis(clip, 0.1f, 2, static_cast<int>(stream->rate())));
    vorbis.add("opening_mono.ogg", organ::encodeOggVorbis(clip, -0.1f, 1, static_cast<int>(stream->rate())));
}

}  // namespace vm::fuzzseeds
