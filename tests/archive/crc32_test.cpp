#include "archive/crc32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

namespace vm {
namespace {

std::span<const std::uint8_t> bytesOf(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Bit-at-a-time reference, independent of the table and of zlib.
std::uint32_t referenceCrc(std::span<const std::uint8_t> bytes) {
    std::uint32_t reg = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) {
        reg ^= b;
        for (int k = 0; k < 8; ++k) reg = (reg & 1u) ? (reg >> 1) ^ 0xEDB88320u : reg >> 1;
    }
    return ~reg;
}

TEST(Crc32, KnownValues) {
    struct Case {
        const char* name;
        std::string_view input;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"empty", "", 0x00000000u},
        {"check string", "123456789", 0xCBF43926u},
        {"one byte", "a", 0xE8B7BE43u},
        {"pangram", "The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const Case& c : cases) EXPECT_EQ(crc32(bytesOf(c.input)), c.expected) << c.name;
}

// The cipher's key schedule reads the table: every entry is the register after one byte.
TEST(Crc32, TableHoldsTheRegisterAfterEachByte) {
    for (std::uint32_t b = 0; b < 256; ++b) {
        std::uint32_t reg = b;
        for (int k = 0; k < 8; ++k) reg = (reg & 1u) ? (reg >> 1) ^ 0xEDB88320u : reg >> 1;
        ASSERT_EQ(crc32Table()[b], reg) << b;
    }
}

// A checksum continued across split points equals the one-shot value and the reference, at every
// length up to a few hundred bytes.
TEST(Crc32, ContinuedChecksumsMatchTheReference) {
    std::mt19937 rng(5);
    std::vector<std::uint8_t> data(300);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    for (std::size_t n = 0; n <= data.size(); ++n) {
        const std::span<const std::uint8_t> all(data.data(), n);
        const std::uint32_t want = referenceCrc(all);
        ASSERT_EQ(crc32(all), want) << n;
        const std::size_t cut = n / 3;
        ASSERT_EQ(crc32(crc32(all.first(cut)), all.subspan(cut)), want) << n;
    }
}

}  // namespace
}  // namespace vm
