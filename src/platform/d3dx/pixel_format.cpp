/*
 * Converts pixels between packed 32-bit ARGB values and five 32- and 16-bit surface formats, in
 * both directions. convertPixels writes a run of ARGB values into a byte buffer in the chosen
 * format and narrows each 8-bit channel with rounding. pixelToArgb reads one pixel back and widens
 * its channels to 8 bits. bytesPerPixel gives the size of each stored pixel. Stores and loads are
 * done byte by byte in little-endian order, so the output does not depend on host byte order. Any
 * other format gives 0 bytes, writes nothing and reads as a zero pixel.
 */
#include "platform/d3dx/pixel_format.h"

#include <bit>
#include <cstring>

namespace vm::d3dx {

namespace {

// 8-bit channel to n bits with rounding, and back with bit replication so that 0 and max survive.
constexpr std::uint32_t narrow(std::uint32_t v, std::uint32_t maxOut) noexcept { return (v * maxOut + 127) / 255; }
// Rounded scaling back to 8 bits, so 0 maps to 0 and the maximum maps to 255. Example: a 5-bit
// value of 16 gives (4080 + 15) / 31 = 132, and 31 gives 255. narrow above turns 128 into 16 the
// same way: (3968 + 127) / 255 = 16.
constexpr std::uint32_t widen(std::uint32_t v, std::uint32_t maxIn) noexcept { return (v * 255 + maxIn / 2) / maxIn; }

// Writes the low byte first, whatever the host order.
void put16(std::uint8_t* out, std::uint32_t v) noexcept {
    out[0] = static_cast<std::uint8_t>(v);
    out[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* out, std::uint32_t v) noexcept {
    // On little-endian hosts the copy already gives the byte order that the loop below writes on
    // other hosts, so both paths produce identical buffers.
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &v, 4);  // one store, where four byte stores would not be merged
    } else {
        for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

}  // namespace

// Unknown formats return 0. Callers that multiply by this get empty sizes rather than a wrong
// stride.
std::size_t bytesPerPixel(PixelFormat f) noexcept {
    switch (f) {
        case PixelFormat::A8R8G8B8:
        case PixelFormat::X8R8G8B8: return 4;
        case PixelFormat::R5G6B5:
        case PixelFormat::X1R5G5B5:
        case PixelFormat::A1R5G5B5: return 2;
        default: return 0;
    }
}

// `out` must hold count * bytesPerPixel(f) bytes. For an unknown format nothing is written.
void convertPixels(const std::uint32_t* argb, std::size_t count, PixelFormat f, std::uint8_t* out) noexcept {
    // One loop per format: the choice is made once per level, not once per pixel.
    auto each = [&](std::size_t bpp, auto store) {
        for (std::size_t i = 0; i < count; ++i) store(argb[i], out + i * bpp);
    };
    // Packs 8-bit R, G and B into a 16-bit word. Blue takes bits 0 to 4, green starts at bit 5
    // with maxG levels (63 for six bits, 31 for five), and red is shifted by shiftR (11 or 10).
    auto rgb = [](std::uint32_t p, std::uint32_t shiftR, std::uint32_t maxG) {
        const std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        return (narrow(r, 31) << shiftR) | (narrow(g, maxG) << 5) | narrow(b, 31);
    };
    switch (f) {
        case PixelFormat::A8R8G8B8: each(4, [](std::uint32_t p, std::uint8_t* o) { put32(o, p); }); break;
        // The X format sets alpha to 255 on store, so the unused byte never holds the caller's
        // alpha.
        case PixelFormat::X8R8G8B8: each(4, [](std::uint32_t p, std::uint8_t* o) { put32(o, p | 0xFF000000u); }); break;
        case PixelFormat::R5G6B5: each(2, [&](std::uint32_t p, std::uint8_t* o) { put16(o, rgb(p, 11, 63)); }); break;
        case PixelFormat::X1R5G5B5:
            // Bit 15 is the unused X bit and is always stored set.
            each(2, [&](std::uint32_t p, std::uint8_t* o) { put16(o, 0x8000u | rgb(p, 10, 31)); });
            break;
        case PixelFormat::A1R5G5B5:
            each(2, [&](std::uint32_t p, std::uint8_t* o) {
                // One-bit alpha: source alpha of 128 or more sets bit 15, so 127 gives transparent
                // and 128 gives opaque.
                put16(o, ((p >> 24) >= 128 ? 0x8000u : 0u) | rgb(p, 10, 31));
            });
            break;
        default: break;
    }
}

std::uint32_t pixelToArgb(const std::uint8_t* in, PixelFormat f) noexcept {
    // Both bytes are read for every format. They are used only by the 16-bit cases.
    const std::uint32_t w16 = static_cast<std::uint32_t>(in[0] | (in[1] << 8));
    auto argb = [](std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
        return (a << 24) | (r << 16) | (g << 8) | b;
    };
    switch (f) {
        case PixelFormat::A8R8G8B8:
        case PixelFormat::X8R8G8B8: {
            std::uint32_t v = 0;
            // Assembles the four bytes with in[3] as the top byte, matching the little-endian
            // order that put32 writes.
            for (int i = 3; i >= 0; --i) v = (v << 8) | in[i];
            return f == PixelFormat::X8R8G8B8 ? (v | 0xFF000000u) : v;
        }
        case PixelFormat::R5G6B5:
            // R5G6B5 has no alpha, so it reads back as opaque.
            return argb(255, widen(w16 >> 11, 31), widen((w16 >> 5) & 63, 63), widen(w16 & 31, 31));
        case PixelFormat::X1R5G5B5:
        case PixelFormat::A1R5G5B5: {
            // X1R5G5B5 always reads back as opaque. A1R5G5B5 is opaque only when bit 15 is set.
            const std::uint32_t a = (f == PixelFormat::X1R5G5B5 || (w16 & 0x8000u)) ? 255 : 0;
            return argb(a, widen((w16 >> 10) & 31, 31), widen((w16 >> 5) & 31, 31), widen(w16 & 31, 31));
        }
        default: return 0;
    }
}

}  // namespace vm::d3dx
