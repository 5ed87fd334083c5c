// parseAudioCodes against plain one-code-at-a-time reading: HuffmanTable::decode over a bit
// position into the packed bytes, zeros past their end. For every length set and stream below,
// every channel count, starting channel, start bit and limit, the parse must read the reference's
// symbols, stop where its contract says, leave the reader where the reference is after those
// codes, and write nothing past the slack. Its group tables are checked entry by entry as well:
// a group shorter than it could be reads correctly, only slower.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "archive/audio_code_groups.h"
#include "archive/audio_code_parse.h"
#include "rarpack/huffman_builder.h"

namespace vm {
namespace {

using Lengths = std::vector<std::uint8_t>;  // 257 code lengths of one channel

struct Code {
    std::uint32_t symbol;
    std::uint64_t end;  // bit position after the code
};

// Codes from bit `start` on, channel by channel, until symbol 256 (included), `max` codes or the
// end of the data.
std::vector<Code> referenceCodes(const std::vector<std::uint8_t>& data, const std::array<HuffmanTable, 4>& md,
                                 unsigned channels, unsigned first, std::uint64_t start, std::size_t max) {
    const auto bit = [&](std::uint64_t i) -> std::uint32_t {
        return i / 8 < data.size() ? (data[i / 8] >> (7 - i % 8)) & 1 : 0;
    };
    std::vector<Code> codes;
    std::uint64_t pos = start;
    for (unsigned c = first; codes.size() < max && pos < data.size() * 8; c = (c + 1) % channels) {
        std::uint32_t window = 0;
        for (unsigned i = 0; i < 16; ++i) window = window << 1 | bit(pos + i);
        const HuffmanTable::Result r = md[c].decode(window);
        pos += r.length;
        codes.push_back({r.symbol, pos});
        if (r.symbol == 256) break;
    }
    return codes;
}

// Huffman lengths (at most 15 bits) for symbol frequencies that fall off with the distance of the
// delta from 0, over `scale`, as coded deltas of smooth samples do; symbol 256 is rare.
Lengths skewed(double scale) {
    std::array<std::uint32_t, 257> freq{};
    for (unsigned s = 0; s < 256; ++s) {
        const unsigned d = std::min(s, 256 - s);
        freq[s] = 1 + static_cast<std::uint32_t>(1e6 * std::exp(-static_cast<double>(d) / scale));
    }
    freq[256] = 1;
    Lengths l(257);
    rarpack::buildCodeLengths(freq, rarpack::kMaxCodeLength, l);
    return l;
}

// Lengths up to 15 bits: frequencies halving from symbol to symbol.
Lengths deep() {
    std::array<std::uint32_t, 257> freq{};
    for (unsigned s = 0; s < 257; ++s) freq[s] = 1u << (s < 30 ? 30 - s : 0);
    Lengths l(257);
    rarpack::buildCodeLengths(freq, rarpack::kMaxCodeLength, l);
    return l;
}

Lengths randomLengths(std::mt19937& rng) {
    Lengths l(257);
    for (auto& x : l) x = static_cast<std::uint8_t>(rng() % 16);
    return l;
}

// Canonical codes in the decoder's order; meaningful only for sets that are not over-full.
std::vector<std::uint32_t> canonical(const Lengths& len) {
    std::uint32_t count[16] = {}, next[16] = {};
    for (std::uint8_t l : len) ++count[l];
    count[0] = 0;
    for (unsigned i = 1; i < 16; ++i) next[i] = (next[i - 1] + count[i - 1]) << 1;
    std::vector<std::uint32_t> codes(len.size());
    for (std::size_t s = 0; s < len.size(); ++s)
        if (len[s]) codes[s] = next[len[s]]++;
    return codes;
}

class BitWriter {
public:
    void put(std::uint32_t value, unsigned bits) {
        for (unsigned i = bits; i-- > 0;) {
            if (fill_ % 8 == 0) bytes.push_back(0);
            bytes.back() |= static_cast<std::uint8_t>(((value >> i) & 1) << (7 - fill_ % 8));
            ++fill_;
        }
    }
    std::vector<std::uint8_t> bytes;

private:
    std::uint64_t fill_ = 0;
};

// `count` coded symbols, each drawn with a probability of 2^-length, channel i % channels from
// channel first on; symbol 256 at code index switchAt when that is below count.
std::vector<std::uint8_t> codedStream(const std::array<Lengths, 4>& lengths, unsigned channels, unsigned first,
                                      std::size_t count, std::size_t switchAt, std::mt19937& rng) {
    std::array<std::vector<std::uint32_t>, 4> codes;
    std::array<std::discrete_distribution<unsigned>, 4> pick;
    for (unsigned c = 0; c < channels; ++c) {
        codes[c] = canonical(lengths[c]);
        std::vector<double> p(256);
        for (unsigned s = 0; s < 256; ++s) p[s] = lengths[c][s] ? std::ldexp(1.0, -lengths[c][s]) : 0;
        pick[c] = std::discrete_distribution<unsigned>(p.begin(), p.end());
    }
    BitWriter w;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned c = (first + i) % channels;
        const unsigned s = i == switchAt ? 256 : pick[c](rng);
        w.put(codes[c][s], lengths[c][s]);
    }
    return w.bytes;
}

struct LengthCase {
    std::string name;
    std::array<Lengths, 4> lengths;  // per channel
    bool codable;                    // not over-full: streams can be coded with it
};

std::vector<LengthCase> lengthCases() {
    std::mt19937 rng(20261213);
    const Lengths organLow = skewed(40), organHigh = skewed(0.4), light = skewed(1.5);
    Lengths incomplete = skewed(3);
    for (unsigned s = 1; s < 256; s += 3) incomplete[s] = 0;
    Lengths oneCode(257, 0);
    oneCode[7] = 1;
    return {
        {"light-map-like", {light, skewed(2), skewed(1), light}, true},
        {"organ-like", {organLow, organHigh, organLow, organHigh}, true},
        {"up to 15 bits", {deep(), skewed(8), deep(), skewed(0.3)}, true},
        {"flat 9 bits", {Lengths(257, 9), light, Lengths(257, 9), light}, true},
        {"incomplete", {incomplete, oneCode, incomplete, light}, true},
        {"over-full", {Lengths(257, 2), light, Lengths(257, 1), skewed(5)}, false},
        {"all absent", {Lengths(257, 0), light, Lengths(257, 0), light}, false},
        {"random", {randomLengths(rng), randomLengths(rng), randomLengths(rng), randomLengths(rng)}, false},
    };
}

TEST(AudioCodeParse, ReadsWhatOneCodeAtATimeReads) {
    constexpr std::size_t kGuard = 64;
    constexpr std::uint8_t kPattern = 0xA5;
    const std::size_t limits[] = {0, 1, 2, 3, 5, 6, 7, 29, 30, 31, 32, 61, 1000, 100000};
    const std::size_t switchPositions[] = {0, 1, 2, 3, 4, 9, 40, 300, SIZE_MAX};
    std::mt19937 rng(7);
    AudioCodeTables tables;  // rebuilt for every case, as at table switches
    std::size_t runs = 0;

    for (const LengthCase& lc : lengthCases()) {
        std::array<HuffmanTable, 4> md;
        for (unsigned c = 0; c < 4; ++c) md[c].build(lc.lengths[c]);
        for (unsigned channels = 1; channels <= 4; ++channels) {
            tables.build(md, channels);
            for (unsigned first = 0; first < channels; ++first) {
                // Streams: coded ones with a table switch at each position (and none), long and short;
                // random bytes; and the data ending right after a few codes.
                std::vector<std::vector<std::uint8_t>> streams;
                if (lc.codable) {
                    for (std::size_t at : switchPositions)
                        streams.push_back(codedStream(lc.lengths, channels, first, 2000, at, rng));
                    streams.push_back(codedStream(lc.lengths, channels, first, 3, SIZE_MAX, rng));
                }
                for (std::size_t size : {0, 5, 9, 15, 16, 17, 24, 700}) {
                    std::vector<std::uint8_t> bytes(size);
                    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
                    streams.push_back(bytes);
                }
                for (const auto& data : streams) {
                    for (unsigned start : {0u, 5u}) {
                        const std::vector<Code> ref = referenceCodes(data, md, channels, first, start, 1000000);
                        for (std::size_t limit : limits) {
                            BitReader in(data);
                            in.refill();
                            in.skip(start);
                            std::vector<std::uint8_t> out(limit + kAudioCodeSlack + kGuard, kPattern);
                            AudioCodeRun r;
                            switch (channels) {
                                case 1: r = parseAudioCodes<1>(in, tables, first, limit, out.data()); break;
                                case 2: r = parseAudioCodes<2>(in, tables, first, limit, out.data()); break;
                                case 3: r = parseAudioCodes<3>(in, tables, first, limit, out.data()); break;
                                default: r = parseAudioCodes<4>(in, tables, first, limit, out.data()); break;
                            }
                            ++runs;
                            const std::string where = lc.name + ", " + std::to_string(channels) + " ch from " +
                                                      std::to_string(first) + ", " + std::to_string(data.size()) +
                                                      " bytes from bit " + std::to_string(start) + ", limit " +
                                                      std::to_string(limit);
                            // The codes read, and symbol 256 as the one after them when the run stopped on it.
                            const std::size_t read = r.count + (r.tableSwitch ? 1 : 0);
                            ASSERT_LE(r.count, limit) << where;
                            ASSERT_LE(read, ref.size()) << where;
                            for (std::size_t i = 0; i < r.count; ++i)
                                ASSERT_EQ(out[i], ref[i].symbol) << where << ", code " << i;
                            if (r.tableSwitch) {
                                ASSERT_EQ(ref[r.count].symbol, 256u) << where;
                            }
                            ASSERT_EQ(in.consumedBits(), read ? ref[read - 1].end : start) << where;
                            // An early stop only where the reader cannot refill quickly.
                            if (!r.tableSwitch && r.count < limit) {
                                BitReader rest = in;
                                ASSERT_FALSE(rest.refillFast()) << where << ", stopped after " << r.count;
                            }
                            ASSERT_TRUE(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(limit + kAudioCodeSlack),
                                                    out.end(), [](std::uint8_t b) { return b == kPattern; }))
                                << where;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(runs, 10000u);
}

// Every entry holds the codes its slot's bits resolve, the same whatever bits follow, and stops
// only where a group must: kMaxCodes codes, symbol 256 or a code the bits do not resolve.
TEST(AudioCodeParse, GroupsHoldEveryCodeTheirBitsResolve) {
    constexpr unsigned kBits = AudioCodeGroups::kBits;
    const auto groups = std::make_unique<AudioCodeGroups>();
    for (const LengthCase& lc : lengthCases()) {
        std::array<HuffmanTable, 4> md;
        for (unsigned c = 0; c < 4; ++c) md[c].build(lc.lengths[c]);
        for (unsigned channels = 1; channels <= 4; ++channels) {
            groups->build(md, channels);
            for (unsigned first = 0; first < channels; ++first) {
                for (std::uint32_t slot = 0; slot < 1u << kBits; ++slot) {
                    const std::uint64_t e = groups->table(first)[slot];
                    const std::string where = lc.name + ", " + std::to_string(channels) + " ch from " +
                                              std::to_string(first) + ", slot " + std::to_string(slot);
                    // The next code at bit `used` of the slot, with zeros or ones after its bits.
                    const auto code = [&](unsigned c, unsigned used, bool ones) {
                        const std::uint32_t bits = slot << (32 - kBits) | (ones ? ~0u >> kBits : 0);
                        return md[c].decode(bits << used >> 16);
                    };
                    unsigned used = 0, c = first;
                    for (unsigned i = 0; i < AudioCodeGroups::count(e); ++i) {
                        const HuffmanTable::Result r = code(c, used, false), r1 = code(c, used, true);
                        ASSERT_EQ(r.symbol, r1.symbol) << where;
                        ASSERT_EQ(r.length, r1.length) << where;
                        ASSERT_EQ(r.symbol, AudioCodeGroups::symbols(e) >> 8 * i & 0xFF) << where;
                        used += r.length;
                        ASSERT_LE(used, kBits) << where;
                        c = (c + 1) % channels;
                    }
                    ASSERT_EQ(AudioCodeGroups::length(e), used) << where;
                    if (AudioCodeGroups::count(e) > 0) {
                        ASSERT_EQ((e & AudioCodeGroups::kNextMask) >> kBits, c) << where;
                    }
                    if (AudioCodeGroups::count(e) < AudioCodeGroups::kMaxCodes) {
                        const HuffmanTable::Result r = code(c, used, false);
                        ASSERT_TRUE(r.symbol > 255 || used + r.length > kBits) << where;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace vm
