#include "archive/audio_code_parse.h"

#include <bit>
#include <cstring>

namespace vm {

void AudioCodeTables::build(const std::array<HuffmanTable, 4>& md, unsigned channels) noexcept {
    md_ = &md;
    groups_.build(md, channels);
}

struct AudioCodeParser {
    using Groups = AudioCodeGroups;

    // A refill leaves at least 56 bits: five groups of at most 10 bits, and 16 bits before the last,
    // enough for a group or for one code by the Huffman table, which reads a 16-bit window.
    static constexpr unsigned kGroupsPerRefill = 5;
    static_assert(56 - (kGroupsPerRefill - 1) * Groups::kBits >= 16);
    // While this many codes remain, a refill's groups cannot pass the limit.
    static constexpr std::size_t kBulk = std::size_t{kGroupsPerRefill} * Groups::kMaxCodes;
    // A group stores 8 bytes from its first code on, and has at least one code.
    static_assert(8 - 1 <= kAudioCodeSlack);

    // One code by the Huffman table, from a reader with at least 16 bits buffered. Out of line, and
    // the reader by value, so the hot loop's reader never has its address taken and stays in
    // registers.
    [[gnu::noinline]] static BitReader single(BitReader in, const HuffmanTable& table, std::uint32_t& symbol) noexcept {
        const HuffmanTable::Result r = table.decode(in.peek16());
        in.skip(r.length);
        symbol = r.symbol;
        return in;
    }

    // All of a group's codes: 8 bytes stored, the count of them kept.
    template <unsigned C>
    [[gnu::always_inline]] static inline void group(BitReader& in, std::uint64_t e, const std::uint64_t* base,
                                                    const std::uint64_t*& table, std::uint8_t* out,
                                                    std::size_t& n) noexcept {
        in.skipEntry(static_cast<std::uint32_t>(e));
        std::uint64_t bytes = Groups::symbols(e);
        if constexpr (std::endian::native == std::endian::big) bytes = __builtin_bswap64(bytes);
        std::memcpy(out + n, &bytes, 8);
        n += Groups::count(e);
        if constexpr (C > 1) table = base + (e & Groups::kNextMask);
    }

    // One code by its channel's Huffman table; false for symbol 256.
    template <unsigned C>
    [[gnu::always_inline]] static inline bool one(BitReader& in, const AudioCodeTables& t, const std::uint64_t* base,
                                                  const std::uint64_t*& table, std::uint8_t* out,
                                                  std::size_t& n) noexcept {
        const auto c = static_cast<unsigned>(table - base) >> Groups::kBits;
        std::uint32_t symbol;
        in = single(in, (*t.md_)[c], symbol);
        if (symbol == 256) return false;
        out[n++] = static_cast<std::uint8_t>(symbol);
        if constexpr (C > 1) table = base + (std::size_t{(c + 1) % C} << Groups::kBits);
        return true;
    }

    static AudioCodeRun stop(BitReader& reader, const BitReader& in, std::size_t n, bool tableSwitch) noexcept {
        reader = in;
        return {n, tableSwitch};
    }

    template <unsigned C>
    static AudioCodeRun run(BitReader& reader, const AudioCodeTables& t, unsigned first, std::size_t limit,
                            std::uint8_t* out) noexcept {
        BitReader in = reader;  // a local the compiler keeps in registers across the byte stores
        const std::uint64_t* const base = t.groups_.table(0);
        const std::uint64_t* table = t.groups_.table(first);
        std::size_t n = 0;
        while (limit - n >= kBulk) {
            if (!in.refillFast()) return stop(reader, in, n, false);
            unsigned k = 0;
#pragma GCC unroll 8
            for (; k < kGroupsPerRefill; ++k) {
                const std::uint64_t e = table[in.bits() >> (64 - Groups::kBits)];
                if (Groups::length(e) == 0) [[unlikely]]
                    break;
                group<C>(in, e, base, table, out, n);
            }
            if (k < kGroupsPerRefill && !one<C>(in, t, base, table, out, n)) [[unlikely]] {
                return stop(reader, in, n, true);
            }
        }
        // The last codes: a group only when all of its codes are wanted.
        while (n < limit) {
            if (!in.refillFast()) return stop(reader, in, n, false);
            const std::uint64_t e = table[in.bits() >> (64 - Groups::kBits)];
            if (Groups::length(e) != 0 && Groups::count(e) <= limit - n) {
                group<C>(in, e, base, table, out, n);
            } else if (!one<C>(in, t, base, table, out, n)) {
                return stop(reader, in, n, true);
            }
        }
        return stop(reader, in, n, false);
    }
};

template <unsigned C>
AudioCodeRun parseAudioCodes(BitReader& in, const AudioCodeTables& tables, unsigned first, std::size_t limit,
                             std::uint8_t* out) noexcept {
    return AudioCodeParser::run<C>(in, tables, first, limit, out);
}

#define VM_AUDIO_CODES(C)                                                                               \
    template AudioCodeRun parseAudioCodes<C>(BitReader&, const AudioCodeTables&, unsigned, std::size_t, \
                                             std::uint8_t*) noexcept;
VM_AUDIO_CODES(1)
VM_AUDIO_CODES(2)
VM_AUDIO_CODES(3)
VM_AUDIO_CODES(4)
#undef VM_AUDIO_CODES

}  // namespace vm
