#include "archive/lz_lookup.h"

#include "archive/rar20_tables.h"

namespace vm {
namespace {

// The extra bits after a code of codeLength bits in slot v of kBits bits, when they fit.
bool extra(std::uint32_t v, unsigned codeLength, unsigned extraBits, std::uint32_t& value) noexcept {
    if (codeLength + extraBits > LzLookup::kBits) return false;
    value = (v >> (LzLookup::kBits - codeLength - extraBits)) & ((1u << extraBits) - 1);
    return true;
}

}  // namespace

void LzLookup::build(const HuffmanTable& ld, const HuffmanTable& dd) noexcept {
    // A slot answers for every window it starts (see HuffmanTable's quick table): the code's length
    // found for its lowest window holds for all of them when it is at most kBits.
    constexpr unsigned kRest = 16 - kBits;
    for (std::uint32_t v = 0; v < lengths_.size(); ++v) {
        const HuffmanTable::Result r = ld.decode(v << kRest);
        std::uint32_t e = 0;
        if (r.length <= kBits) {
            e = std::uint32_t{r.symbol} << 6 | r.length;
            std::uint32_t x = 0;
            if (r.symbol >= 270) {
                const std::uint32_t n = r.symbol - 270;
                if (extra(v, r.length, rar20::kLengthBits[n], x))
                    e = (rar20::kLengthBase[n] + 3 + x) << 16 | kResolvedLength | std::uint32_t{r.symbol} << 6 |
                        (r.length + rar20::kLengthBits[n]);
            }
        }
        lengths_[v] = e;
    }
    for (std::uint32_t v = 0; v < distances_.size(); ++v) {
        const HuffmanTable::Result r = dd.decode(v << kRest);
        std::uint32_t e = 0;
        if (r.length <= kBits) {
            const std::uint32_t slot = r.symbol;
            e = slot << 7 | r.length;
            std::uint32_t x = 0;
            if (extra(v, r.length, rar20::kDistanceBits[slot], x))
                e = (rar20::kDistanceBase[slot] + 1 + x) << 13 | slot << 7 | kResolvedDistance |
                    (r.length + rar20::kDistanceBits[slot]);
        }
        distances_[v] = e;
    }
}

}  // namespace vm
