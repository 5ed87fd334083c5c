#pragma once
// Lookup tables that read several multimedia codes at once, one table per starting channel.
//
// In a C-channel block consecutive codes belong to consecutive channels, so the codes that the next
// kBits input bits hold depend on the channel of the first. The entry of channel c at slot v (the
// next kBits bits, first bit most significant) is the group of codes those bits resolve, read with
// the tables of channels c, c + 1, ... (mod C): as many as fit in kBits, at most kMaxCodes,
// stopping before symbol 256 and before a code the bits do not resolve. An entry without codes
// sends the caller to HuffmanTable::decode for one code; that stays the one statement of the
// format's rule, and every entry is derived from it.
//
// Entry layout (64 bits):
//   bits 0..5    total length of the codes, 0 when there are none
//   bits 6..8    count of codes, 0..kMaxCodes
//   bits 10..11  channel of the next code: (entry & kNextMask) is its table's offset from table(0)
//   bits 16..63  the symbols, 8 bits each, the first in bits 16..23
// The length sits where a 64-bit shift reads its count and the fields above it are multiples of
// 64, so BitReader::skipEntry consumes the codes with the entry as it is. Entries of 8 bytes over
// 10 bits: four channels' tables take 32 KiB and stay in a 48 KiB first-level cache. Building
// takes one short step per entry, about 4 to 18 microseconds for 1 to 4 channels.

#include <array>
#include <cstdint>

#include "archive/huffman_table.h"

namespace vm {

class AudioCodeGroups {
public:
    static constexpr unsigned kBits = 10;
    static constexpr unsigned kMaxCodes = 6;
    static constexpr std::uint64_t kNextMask = std::uint64_t{3} << kBits;

    // md[0..channels) are the channels' tables; channels is 1..4.
    void build(const std::array<HuffmanTable, 4>& md, unsigned channels) noexcept;

    // The table of the groups whose first code belongs to channel c (< 4), indexed by the next kBits
    // input bits.
    const std::uint64_t* table(unsigned c) const noexcept { return entries_.data() + (c << kBits); }

    static constexpr unsigned length(std::uint64_t entry) noexcept { return entry & 63; }
    static constexpr unsigned count(std::uint64_t entry) noexcept { return (entry >> 6) & 7; }
    // The symbols as bytes in memory order, on a little-endian machine.
    static constexpr std::uint64_t symbols(std::uint64_t entry) noexcept { return entry >> 16; }

private:
    alignas(64) std::array<std::uint64_t, std::size_t{4} << kBits> entries_{};
};

}  // namespace vm
