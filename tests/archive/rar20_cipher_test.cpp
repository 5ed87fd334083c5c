#include "archive/rar20_cipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vm {
namespace {

std::vector<std::uint8_t> pattern(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return v;
}

// Encryption then decryption with fresh ciphers on the same password restores the data, for
// passwords of odd and even length, one that fills a block exactly and the longest accepted one;
// and the cipher text must differ from the plain text.
TEST(Rar20Cipher, RoundTripsAcrossPasswordsAndChainedBlocks) {
    struct Case {
        const char* name;
        std::string password;
    };
    const Case cases[] = {
        {"one char", "x"},
        {"two chars", "ab"},
        {"nine chars", "Secret123"},
        {"exactly one block", "0123456789abcdef"},
        {"longest accepted", std::string(255, 'p')},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> plain = pattern(16 * 40);
        std::vector<std::uint8_t> buf = plain;
        Rar20Cipher enc;
        enc.setPassword(c.password);
        EXPECT_EQ(enc.encrypt(buf), buf.size()) << c.name;
        EXPECT_NE(buf, plain) << c.name;
        Rar20Cipher dec;
        dec.setPassword(c.password);
        EXPECT_EQ(dec.decrypt(buf), buf.size()) << c.name;
        EXPECT_EQ(buf, plain) << c.name;
    }
}

// Known answer: this cipher text was accepted, and checked against its CRC, by an independent
// archive reader, so it pins the start table, the key schedule and the round order together.
TEST(Rar20Cipher, DecryptsKnownAnswer) {
    const std::array<std::uint8_t, 48> cipherText = {
        0xB6, 0x7C, 0x29, 0xF3, 0x64, 0xA9, 0x4D, 0x7D, 0x48, 0x49, 0x7E, 0xD5, 0x81, 0x63, 0xA8, 0x6C,
        0x53, 0xE5, 0x9A, 0x01, 0x59, 0x56, 0x3F, 0xBF, 0xD2, 0xCB, 0x57, 0x39, 0x4E, 0x3B, 0xDF, 0x91,
        0x1B, 0x87, 0x8C, 0x41, 0x39, 0x0C, 0x46, 0xC6, 0xD4, 0xDF, 0xD4, 0x04, 0x22, 0x52, 0x9C, 0x5F};
    std::array<std::uint8_t, 48> buf = cipherText;
    Rar20Cipher c;
    c.setPassword("Secret123");
    c.decrypt(buf);
    const std::string expected = "Encrypted hello from a stored entry!!";
    EXPECT_EQ(std::string(buf.begin(), buf.begin() + 37), expected);
    EXPECT_TRUE(std::all_of(buf.begin() + 37, buf.end(), [](std::uint8_t b) { return b == 0; }));

    Rar20Cipher e;  // and the other direction reproduces the cipher text
    e.setPassword("Secret123");
    e.encrypt(buf);
    EXPECT_EQ(buf, cipherText);
}

TEST(Rar20Cipher, WrongPasswordDoesNotDecrypt) {
    std::vector<std::uint8_t> buf = pattern(64);
    Rar20Cipher enc;
    enc.setPassword("right");
    enc.encrypt(buf);
    Rar20Cipher dec;
    dec.setPassword("wrong");
    dec.decrypt(buf);
    EXPECT_NE(buf, pattern(64));
}

// Keys chain from block to block: the same plain block encrypts differently the second time.
TEST(Rar20Cipher, KeysChainAcrossBlocks) {
    std::vector<std::uint8_t> buf(32, 0x5A);
    Rar20Cipher enc;
    enc.setPassword("pw");
    enc.encrypt(buf);
    EXPECT_FALSE(std::equal(buf.begin(), buf.begin() + 16, buf.begin() + 16));
}

// Whole-block calls leave a partial tail alone; decryptTail writes only the bytes it is given.
TEST(Rar20Cipher, PartialTailStaysInsideItsBuffer) {
    std::array<std::uint8_t, 16 + 5 + 3> buf{};
    buf.fill(0xEE);
    const std::span<std::uint8_t> data(buf.data(), 21);  // 3 guard bytes follow
    Rar20Cipher c;
    c.setPassword("pw");
    EXPECT_EQ(c.decrypt(data), 16u);
    EXPECT_EQ(buf[16], 0xEE);
    c.decryptTail(data.subspan(16));
    EXPECT_EQ(buf[21], 0xEE);
    EXPECT_EQ(buf[22], 0xEE);
    EXPECT_EQ(buf[23], 0xEE);
}

}  // namespace
}  // namespace vm
