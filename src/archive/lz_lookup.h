#pragma once
// Lookups over an LZ table set that read a match's length code, or its distance code, together
// with the extra bits that follow it, whenever both fit in the next kBits input bits. A match
// then costs two dependent lookups instead of two lookups and two reads of extra bits. Entries
// are derived from HuffmanTable::decode, which stays the one statement of the format's rule;
// codes the lookups do not answer go back to it.
//
// Literal/length entry (32 bits):
//   bits 0..5    bits to consume: the code, and its extra bits when resolved; 0 = longer code
//   bits 6..14   symbol 0..297
//   bit  15      resolved: a length symbol (270..297) whose extra bits were read too
//   bits 16..24  resolved: the length, before the bonus for far distances
// Distance entry (32 bits):
//   bits 0..5    bits to consume, as above; 0 = longer code
//   bit  6       resolved: the extra bits were read too
//   bits 7..12   distance slot 0..47
//   bits 13..31  resolved: the distance
// Both keep the length in the bits a 64-bit shift reads its count from and only multiples of 64
// above, so BitReader::skipEntry consumes an entry as it is, and a literal's entry stays below
// kFirstNonLiteral.

#include <array>
#include <cstdint>

#include "archive/huffman_table.h"

namespace vm {

class LzLookup {
public:
    static constexpr unsigned kBits = 10;
    static constexpr std::uint32_t kFirstNonLiteral = 256u << 6;
    static constexpr std::uint32_t kResolvedLength = 1u << 15;
    static constexpr std::uint32_t kResolvedDistance = 1u << 6;

    void build(const HuffmanTable& ld, const HuffmanTable& dd) noexcept;

    // The next code's entries, from a bit reader's whole buffer (next bit in bit 63); codes longer
    // than kBits are decoded by the tables themselves (an entry without resolved fields).
    std::uint32_t literal(std::uint64_t bits, const HuffmanTable& ld) const noexcept {
        const std::uint32_t e = lengths_[bits >> (64 - kBits)];
        return e & 63 ? e : ld.decodeEntry(bits);
    }
    std::uint32_t distance(std::uint64_t bits, const HuffmanTable& dd) const noexcept {
        const std::uint32_t e = distances_[bits >> (64 - kBits)];
        if (e & 63) return e;
        const std::uint32_t slow = dd.decodeEntry(bits);  // symbol << 6 | length
        return (slow & 63) | (slow >> 6) << 7;
    }

    static constexpr std::uint32_t symbol(std::uint32_t literalEntry) noexcept { return (literalEntry >> 6) & 0x1FF; }
    static constexpr std::uint32_t length(std::uint32_t literalEntry) noexcept { return literalEntry >> 16; }
    static constexpr std::uint32_t slot(std::uint32_t distanceEntry) noexcept { return (distanceEntry >> 7) & 63; }
    static constexpr std::uint32_t distanceOf(std::uint32_t distanceEntry) noexcept { return distanceEntry >> 13; }

private:
    std::array<std::uint32_t, 1u << kBits> lengths_{};
    std::array<std::uint32_t, 1u << kBits> distances_{};
};

}  // namespace vm
