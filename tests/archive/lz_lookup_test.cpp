// Every LzLookup entry against the format's rule read one piece at a time: the code by
// HuffmanTable::decode, then its extra bits. Over length sets that are complete, incomplete,
// over-full, empty and random, and for every 16-bit window.
#include "archive/lz_lookup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "archive/rar20_tables.h"

namespace vm {
namespace {

struct Lengths {
    std::string name;
    std::vector<std::uint8_t> ld, dd;  // 298 and 48 code lengths
};

std::vector<Lengths> lengthSets() {
    std::vector<Lengths> sets;
    // Flat: every literal/length code 9 bits, every distance code 6.
    sets.push_back({"flat", std::vector<std::uint8_t>(298, 9), std::vector<std::uint8_t>(48, 6)});
    // Short length and distance codes, so most matches resolve within the lookup.
    Lengths skewed{"skewed", std::vector<std::uint8_t>(298, 12), std::vector<std::uint8_t>(48, 10)};
    for (int s = 270; s < 286; ++s) skewed.ld[s] = 5;  // lengths with 0..2 extra bits
    for (int s = 0; s < 12; ++s) skewed.dd[s] = 4;
    sets.push_back(skewed);
    sets.push_back({"empty", std::vector<std::uint8_t>(298, 0), std::vector<std::uint8_t>(48, 0)});
    sets.push_back({"over-full", std::vector<std::uint8_t>(298, 2), std::vector<std::uint8_t>(48, 1)});
    std::uint32_t x = 12345;
    for (int k = 0; k < 20; ++k) {
        Lengths r{"random " + std::to_string(k), std::vector<std::uint8_t>(298), std::vector<std::uint8_t>(48)};
        for (auto& l : r.ld) l = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 27);
        for (auto& l : r.dd) l = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 27);
        sets.push_back(r);
    }
    return sets;
}

TEST(LzLookup, EveryEntryReadsWhatTheCodeAndItsExtraBitsSay) {
    for (const Lengths& set : lengthSets()) {
        SCOPED_TRACE(set.name);
        HuffmanTable ld, dd;
        ld.build(set.ld);
        dd.build(set.dd);
        LzLookup lookup;
        lookup.build(ld, dd);
        for (std::uint32_t window = 0; window < 0x10000; ++window) {
            const std::uint64_t bits = std::uint64_t{window} << 48;
            const auto take = [&](unsigned from, unsigned n) {
                return n == 0 ? 0u : (window >> (16 - from - n)) & ((1u << n) - 1);
            };

            const HuffmanTable::Result code = ld.decode(window);
            const std::uint32_t e = lookup.literal(bits, ld);
            ASSERT_EQ(LzLookup::symbol(e), code.symbol) << window;
            if (e & LzLookup::kResolvedLength) {
                const unsigned n = code.symbol - 270;
                ASSERT_EQ(e & 63, code.length + rar20::kLengthBits[n]) << window;
                ASSERT_EQ(LzLookup::length(e), rar20::kLengthBase[n] + 3 + take(code.length, rar20::kLengthBits[n]))
                    << window;
            } else {
                ASSERT_EQ(e & 63, code.length) << window;
            }

            const HuffmanTable::Result slot = dd.decode(window);
            const std::uint32_t d = lookup.distance(bits, dd);
            ASSERT_EQ(LzLookup::slot(d), slot.symbol) << window;
            if (d & LzLookup::kResolvedDistance) {
                ASSERT_EQ(d & 63, slot.length + rar20::kDistanceBits[slot.symbol]) << window;
                ASSERT_EQ(LzLookup::distanceOf(d),
                          rar20::kDistanceBase[slot.symbol] + 1 + take(slot.length, rar20::kDistanceBits[slot.symbol]))
                    << window;
            } else {
                ASSERT_EQ(d & 63, slot.length) << window;
            }
        }
    }
}

}  // namespace
}  // namespace vm
