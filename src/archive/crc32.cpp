/*
 * Provides the zip-family CRC-32: crc32Table() hands out a 256-entry reflected table built at
 * compile time, and crc32() continues a finished checksum by calling zlib on the bytes in pieces.
 */
#include "archive/crc32.h"

#include <zlib.h>

#include <algorithm>

namespace vm {
namespace {

constexpr std::array<std::uint32_t, 256> makeTable() {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t b = 0; b < 256; ++b) {
        std::uint32_t r = b;
        // 0u - (r & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is xored in without a branch.
        for (int k = 0; k < 8; ++k) r = (r >> 1) ^ (0xEDB88320u & (0u - (r & 1)));
        t[b] = r;
    }
    return t;
}

constexpr std::array<std::uint32_t, 256> kTable = makeTable();

}  // namespace

const std::array<std::uint32_t, 256>& crc32Table() noexcept { return kTable; }

std::uint32_t crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) noexcept {
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    uLong c = crc;
    while (n > 0) {  // zlib counts in uInt
        // Each piece is at most 2^30 bytes so its length fits zlib's uInt.
        const auto piece = static_cast<uInt>(std::min<std::size_t>(n, 1u << 30));
        c = ::crc32(c, p, piece);
        p += piece;
        n -= piece;
    }
    return static_cast<std::uint32_t>(c);
}

}  // namespace vm
