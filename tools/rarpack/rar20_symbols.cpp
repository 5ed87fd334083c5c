/*
 * Splits a length or distance into a slot symbol, an extra-bit count and the remainder above the
 * slot's base, by finding the last base not greater than the value in the format's tables.
 */
#include "rarpack/rar20_symbols.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "archive/rar20_tables.h"

namespace vm::rarpack {
namespace {

template <size_t N>
Slot slotOf(const std::array<uint32_t, N>& base, const std::array<uint8_t, N>& bits, uint32_t value) {
    // upper_bound finds the first base above the value and the slot is the one before it; with
    // bases {0, 4, 8}, the value 5 gives slot 1 with extra 1. The value must be at least base[0].
    const auto it = std::upper_bound(std::begin(base), std::end(base), value);
    const auto i = static_cast<size_t>(std::distance(std::begin(base), it)) - 1;
    return {static_cast<uint8_t>(i), bits[i], value - base[i]};
}

}  // namespace

Slot lengthSlot(uint32_t value) { return slotOf(rar20::kLengthBase, rar20::kLengthBits, value); }
Slot distanceSlot(uint32_t value) { return slotOf(rar20::kDistanceBase, rar20::kDistanceBits, value); }
Slot shortDistanceSlot(uint32_t value) { return slotOf(rar20::kShortDistanceBase, rar20::kShortDistanceBits, value); }

}  // namespace vm::rarpack
