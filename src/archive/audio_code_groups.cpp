#include "archive/audio_code_groups.h"

#include <algorithm>

namespace vm {
namespace {

constexpr unsigned kBits = AudioCodeGroups::kBits;
constexpr std::uint32_t kSlots = 1u << kBits;

// One channel's single codes by slot: symbol << 6 | length, with a length of 63 where the code is
// longer than kBits or its symbol is not a byte, neither of which a group holds. A code of length
// L <= kBits covers 2^(kBits - L) slots from a multiple of that count on, and the lengths rise with
// the window (see HuffmanTable's quick table), so the rule is asked once per code.
void singleCodes(const HuffmanTable& table, std::array<std::uint16_t, kSlots>& codes) noexcept {
  std::uint32_t slot = 0;
  while (slot < kSlots) {
    const HuffmanTable::Result r = table.decode(slot << (16 - kBits));
    if (r.length > kBits) break;
    const std::uint32_t end = std::min(slot + (1u << (kBits - r.length)), kSlots);
    std::fill(codes.begin() + slot, codes.begin() + end,
              static_cast<std::uint16_t>(r.symbol << 6 | (r.symbol > 255 ? 63 : r.length)));
    slot = end;
  }
  std::fill(codes.begin() + slot, codes.end(), std::uint16_t{63});
}

}  // namespace

void AudioCodeGroups::build(const std::array<HuffmanTable, 4>& md, unsigned channels) noexcept {
  channels = std::clamp(channels, 1u, 4u);
  std::array<std::array<std::uint16_t, kSlots>, 4> single;
  for (unsigned c = 0; c < channels; ++c) singleCodes(md[c], single[c]);

  // The code after the first ones is looked up with their bits shifted out and zeros shifted in:
  // its answer holds for every value of the unknown bits when its length fits the known ones.
  for (unsigned first = 0; first < channels; ++first) {
    std::uint64_t* out = entries_.data() + (first << kBits);
    for (std::uint32_t slot = 0; slot < kSlots; ++slot) {
      std::uint64_t symbols = 0;
      unsigned used = 0, n = 0, c = first;
      for (; n < kMaxCodes; ++n) {
        const std::uint32_t code = single[c][(slot << used) & (kSlots - 1)];
        if (used + (code & 63) > kBits) break;
        symbols |= std::uint64_t{code >> 6} << (8 * n);
        used += code & 63;
        c = c + 1 == channels ? 0 : c + 1;
      }
      out[slot] = symbols << 16 | std::uint64_t{c} << kBits | n << 6 | used;
    }
  }
}

}  // namespace vm
