#include "platform/os/bitmap_file.h"

#include <optional>

namespace vm::os {
namespace {

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::int32_t le32s(std::span<const std::uint8_t> b, std::size_t at) { return static_cast<std::int32_t>(le32(b, at)); }

std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kCoreHeaderBytes = 12;  // the old OS/2 header: palette entries of 3 bytes
constexpr std::size_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

// What the info header says about the bytes after it.
struct DibLayout {
    std::size_t headerBytes = 0;
    std::size_t paletteBytes = 0;  // palette, or the colour masks that follow a 40-byte header
    std::int64_t width = 0, height = 0;
    unsigned bits = 0;
    bool fixedRows = true;  // false for run-length and embedded codings, whose size the header cannot tell
};

// The info header at the start of dib; nullopt when it is cut short or implausible.
std::optional<DibLayout> readLayout(std::span<const std::uint8_t> dib) {
    if (dib.size() < 4) return std::nullopt;
    DibLayout d;
    d.headerBytes = le32(dib, 0);
    if (d.headerBytes > dib.size()) return std::nullopt;
    if (d.headerBytes == kCoreHeaderBytes) {
        d.width = le16(dib, 4);
        d.height = le16(dib, 6);
        d.bits = le16(dib, 10);
        if (d.bits <= 8) d.paletteBytes = (std::size_t{1} << d.bits) * 3;
    } else if (d.headerBytes >= kInfoHeaderBytes && d.headerBytes <= 124) {
        d.width = le32s(dib, 4);
        d.height = le32s(dib, 8);
        d.bits = le16(dib, 14);
        const std::uint32_t compression = le32(dib, 16);
        const std::uint32_t used = le32(dib, 32);
        if (d.bits > 32) return std::nullopt;
        const std::size_t colours = used != 0 ? used : (d.bits <= 8 ? std::size_t{1} << d.bits : 0);
        if (colours > 256 && d.bits <= 8) return std::nullopt;
        d.paletteBytes = colours * 4;
        if (compression == kBitFields && d.headerBytes == kInfoHeaderBytes) d.paletteBytes += 12;
        d.fixedRows = compression == kRgb || compression == kBitFields || compression == kAlphaBitFields;
    } else {
        return std::nullopt;
    }
    if (d.headerBytes + d.paletteBytes > dib.size()) return std::nullopt;
    return d;
}

// The picture's size against the limits and, for rows of fixed size, against the pixel bytes present.
// Decoders make the picture before they read its rows, so a forged width would otherwise cost gigabytes
// for a file of a few bytes.
bool plausibleSize(const DibLayout& d, std::size_t pixelBytes) {
    const std::int64_t height = d.height < 0 ? -d.height : d.height;  // negative: rows top to bottom
    if (d.width < 0 || d.width > kMaxBitmapSide || height > kMaxBitmapSide || d.width * height > kMaxBitmapPixels)
        return false;
    if (!d.fixedRows) return true;
    const std::int64_t rowBytes = (d.width * d.bits + 31) / 32 * 4;
    return rowBytes * height <= static_cast<std::int64_t>(pixelBytes);
}

}  // namespace

std::vector<std::uint8_t> bitmapFileFromResource(std::span<const std::uint8_t> resource) {
    if (resource.size() >= 2 && resource[0] == 'B' && resource[1] == 'M') {
        if (resource.size() < kFileHeaderBytes) return {};
        const std::uint32_t offset = le32(resource, 10);
        const auto layout = readLayout(resource.subspan(kFileHeaderBytes));
        if (!layout || offset > resource.size() || !plausibleSize(*layout, resource.size() - offset)) return {};
        return {resource.begin(), resource.end()};
    }
    const auto layout = readLayout(resource);
    if (!layout) return {};
    const std::size_t pixelStart = layout->headerBytes + layout->paletteBytes;
    if (!plausibleSize(*layout, resource.size() - pixelStart)) return {};
    std::vector<std::uint8_t> file;
    file.reserve(kFileHeaderBytes + resource.size());
    file.push_back('B');
    file.push_back('M');
    put32(file, static_cast<std::uint32_t>(kFileHeaderBytes + resource.size()));
    put32(file, 0);  // reserved
    put32(file, static_cast<std::uint32_t>(kFileHeaderBytes + pixelStart));
    file.insert(file.end(), resource.begin(), resource.end());
    return file;
}

}  // namespace vm::os
