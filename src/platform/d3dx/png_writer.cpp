#include "platform/d3dx/png_writer.h"

#include <zlib.h>

#include <array>

namespace vm::d3dx {
namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// Length, type, data, CRC over type and data.
void chunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::vector<std::uint8_t>& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    put32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::vector<std::uint8_t> EncodePng(std::span<const std::uint32_t> pixels, std::uint32_t width, std::uint32_t height,
                                    bool keepAlpha) {
    if (width == 0 || height == 0 || pixels.size() != std::size_t{width} * height) return {};
    const std::size_t channels = keepAlpha ? 4 : 3;

    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    put32(header, width);
    put32(header, height);
    header.insert(header.end(), {8, static_cast<std::uint8_t>(keepAlpha ? 6 : 2), 0, 0, 0});
    chunk(out, "IHDR", header);

    // The IDAT chunk is deflated straight into the file, a row at a time, so that neither the filtered
    // rows nor the compressed stream exist as a second whole-picture copy (at 1024 x 768 those were
    // 4.7 MB on top of the snapshot's own peak).
    const std::size_t lengthAt = out.size();
    put32(out, 0);  // the length, known at the end
    out.insert(out.end(), {'I', 'D', 'A', 'T'});
    z_stream z{};
    // The fastest level: a headless run's snapshot is written once and read by tests and people, and
    // at the default level its deflate took a quarter of a one-frame run's CPU.
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) return {};
    std::vector<std::uint8_t> row(1 + std::size_t{width} * channels);  // filter byte 0: none
    std::array<std::uint8_t, 64 * 1024> packed;
    bool ok = true;
    for (std::uint32_t y = 0; y < height && ok; ++y) {
        std::uint8_t* p = row.data() + 1;
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t argb = pixels[std::size_t{y} * width + x];
            *p++ = static_cast<std::uint8_t>(argb >> 16);
            *p++ = static_cast<std::uint8_t>(argb >> 8);
            *p++ = static_cast<std::uint8_t>(argb);
            if (keepAlpha) *p++ = static_cast<std::uint8_t>(argb >> 24);
        }
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(row.size());
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        int rc = Z_OK;
        do {
            z.next_out = packed.data();
            z.avail_out = static_cast<uInt>(packed.size());
            rc = deflate(&z, flush);
            out.insert(out.end(), packed.data(), packed.data() + (packed.size() - z.avail_out));
        } while (rc == Z_OK && (z.avail_in > 0 || z.avail_out == 0));
        ok = rc == (flush == Z_FINISH ? Z_STREAM_END : Z_OK);
    }
    deflateEnd(&z);
    if (!ok) return {};
    const std::size_t dataSize = out.size() - lengthAt - 8;
    for (int i = 0; i < 4; ++i) out[lengthAt + i] = static_cast<std::uint8_t>(dataSize >> (24 - 8 * i));
    const uLong crc = crc32(0L, out.data() + lengthAt + 4, static_cast<uInt>(dataSize + 4));
    put32(out, static_cast<std::uint32_t>(crc));
    chunk(out, "IEND", {});
    return out;
}

}  // namespace vm::d3dx
