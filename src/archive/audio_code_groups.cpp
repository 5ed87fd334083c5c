#include "archive/audio_code_groups.h"

#include <algorithm>
#include <bit>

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

// Where a group's codes end, in bits from its start: a byte per code, the first code's lowest.
// Bytes past the count hold kNone, beyond any end even with a code's length added.
constexpr std::uint64_t kOnes = 0x0101'0101'0101;
constexpr std::uint64_t kNone = 0x70 * kOnes;
constexpr std::uint64_t kHigh = 0x80 * kOnes;
constexpr unsigned kMaxCodes = AudioCodeGroups::kMaxCodes;
static_assert(kMaxCodes <= 6, "six bytes of symbols, of code ends");

// One channel's scratch while its groups are built.
struct Channel {
    std::array<std::uint16_t, kSlots> single;
    std::array<std::uint64_t, kSlots> ends;  // of the group in the same slot
};

// The group of a slot on one channel: its first code, then the group of the next channel at the
// bits after that code, cut to the codes that end within kBits. The tail's slot is the bits after
// the first code with zeros shifted in, as for the single codes, so it has more trailing zero bits
// than the slot: built by falling count of trailing zeros, each group takes one step.
struct Groups {
    const std::uint16_t* single;
    std::uint64_t* entries;
    std::uint64_t* ends;
    const std::uint64_t* tailEntries;  // the next channel's
    const std::uint64_t* tailEnds;
    const std::uint8_t* channelAfter;  // [n]: the channel n codes after this one's

    void operator()(std::uint32_t slot) const noexcept {
        const std::uint32_t code = single[slot];
        const unsigned length = code & 63;
        if (length > kBits) {
            entries[slot] = 0;
            ends[slot] = kNone;
            return;
        }
        const std::uint32_t rest = (slot << length) & (kSlots - 1);
        const std::uint64_t tail = tailEntries[rest];
        const std::uint64_t tailEnd = tailEnds[rest] + length * kOnes;
        // A byte's high bit stays set where a tail code ends past kBits; the sentinel keeps at most
        // kMaxCodes - 1 tail codes. The lowest set bit is bit 8k + 7 for k tail codes kept.
        const std::uint64_t over = (((tailEnd | kHigh) - (kBits + 1) * kOnes) & kHigh) | std::uint64_t{0x80}
                                                                                             << 8 * (kMaxCodes - 1);
        const unsigned at = static_cast<unsigned>(std::countr_zero(over)) & ~7u;
        const std::uint64_t keep = (std::uint64_t{0x100} << at) - 1;  // bytes of the k + 1 codes
        const std::uint64_t symbols = ((tail >> 8 & ~std::uint64_t{0xFF}) | code >> 6) & keep;
        const std::uint64_t end = ((tailEnd << 8 | length) & keep) | (kNone & ~keep);
        const unsigned n = at / 8 + 1;
        ends[slot] = end;
        entries[slot] = symbols << 16 | std::uint64_t{channelAfter[n]} << kBits | n << 6 | (end >> at & 0xFF);
    }
};

}  // namespace

void AudioCodeGroups::build(const std::array<HuffmanTable, 4>& md, unsigned channels) noexcept {
    channels = std::clamp(channels, 1u, 4u);
    std::array<std::uint8_t, 4 + kMaxCodes> after;
    for (unsigned i = 0; i < after.size(); ++i) after[i] = static_cast<std::uint8_t>(i % channels);
    std::array<Channel, 4> ch;  // 40 KiB of stack
    std::array<Groups, 4> groups;
    for (unsigned c = 0; c < channels; ++c) {
        singleCodes(md[c], ch[c].single);
        const unsigned next = after[c + 1];
        Groups& g = groups[c];
        g.single = ch[c].single.data();
        g.entries = entries_.data() + (c << kBits);
        g.ends = ch[c].ends.data();
        g.tailEntries = entries_.data() + (next << kBits);
        g.tailEnds = ch[next].ends.data();
        g.channelAfter = after.data() + c;
        g.entries[0] = 0;
        g.ends[0] = kNone;
    }
    // Slot 0's tail is slot 0 of the next channel. From empty groups on, each round makes every
    // slot-0 group right for one more code.
    for (unsigned round = 0; round < kMaxCodes; ++round)
        for (unsigned c = 0; c < channels; ++c) groups[c](0);
    for (unsigned zeros = kBits; zeros-- > 0;) {
        for (unsigned c = 0; c < channels; ++c) {
            const Groups g = groups[c];
            for (std::uint32_t slot = 1u << zeros; slot < kSlots; slot += 2u << zeros) g(slot);
        }
    }
}

}  // namespace vm
