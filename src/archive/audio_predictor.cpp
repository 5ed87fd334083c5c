#include "archive/audio_predictor.h"

#include <algorithm>
#include <cstring>

#include <immintrin.h>

namespace vm {
namespace {

// Sixteen samples per vector. 16-bit lanes are exact: a term is at most |E| + |T| <= 1024 + 255,
// and a whole period's sum, at most 32 * 1279 = 40928, still fits 16 unsigned bits, so lanes may
// be added in any order, wrapping modulo 2^16 on the way.
using Lanes = std::int16_t __attribute__((vector_size(32)));
using Sums = std::uint16_t __attribute__((vector_size(32)));

// Vectors pass by reference: these helpers are compiled for two instruction sets, and 32-byte
// vectors by value would have a different calling convention in each.
[[gnu::always_inline]] inline void load(Lanes& v, const std::int16_t* p) noexcept { std::memcpy(&v, p, sizeof v); }

[[gnu::always_inline]] inline void addAbs(Sums& acc, const Lanes& x) noexcept {
    const Lanes sign = x >> 15;
    acc += __builtin_bit_cast(Sums, static_cast<Lanes>((x ^ sign) - sign));
}

// Lane totals of eight vectors, total i in lane i: pairs of vectors are interleaved and added
// until each lane holds one vector's total.
[[gnu::always_inline]] inline __m128i totals8(const __m128i* v) noexcept {
    __m128i s[4];
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        s[i] = _mm_add_epi16(_mm_unpacklo_epi16(v[2 * i], v[2 * i + 1]), _mm_unpackhi_epi16(v[2 * i], v[2 * i + 1]));
    const __m128i t0 = _mm_add_epi16(_mm_unpacklo_epi32(s[0], s[1]), _mm_unpackhi_epi32(s[0], s[1]));
    const __m128i t1 = _mm_add_epi16(_mm_unpacklo_epi32(s[2], s[3]), _mm_unpackhi_epi32(s[2], s[3]));
    return _mm_add_epi16(_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1));
}

// The eleven sums of a period record (see AudioPredictor's layout) into out[0..10].
[[gnu::always_inline]] inline void errorSums(const std::int16_t* history, const std::int16_t* channelDeltas,
                                             const std::int16_t* coded, __m128i& low, __m128i& high) noexcept {
    Sums acc[11] = {};
#pragma GCC unroll 2
    for (unsigned q = 0; q < 32; q += 16) {
        const std::int16_t* h = history + q;
        Lanes l1, l2, l3, l4, cd, c;
        load(l1, h - 1);
        load(l2, h - 2);
        load(l3, h - 3);
        load(l4, h - 4);
        load(cd, channelDeltas + q);
        load(c, coded + q);
        const Lanes terms[5] = {l1, l1 - l2, l2 - l3, l3 - l4, cd};
        // The coded symbol as a signed byte, times 8: move it to the top byte, shift back arithmetically.
        const Lanes e = (c << 8) >> 5;
        addAbs(acc[0], e);
#pragma GCC unroll 5
        for (unsigned t = 0; t < 5; ++t) {
            addAbs(acc[2 * t + 1], e - terms[t]);
            addAbs(acc[2 * t + 2], e + terms[t]);
        }
    }
    __m128i halves[16];
#pragma GCC unroll 11
    for (unsigned i = 0; i < 11; ++i) {
        __m128i lo, hi;
        std::memcpy(&lo, &acc[i], 16);
        std::memcpy(&hi, reinterpret_cast<const char*>(&acc[i]) + 16, 16);
        halves[i] = _mm_add_epi16(lo, hi);
    }
    for (unsigned i = 11; i < 16; ++i) halves[i] = _mm_setzero_si128();
    low = totals8(halves);       // sums 0..7
    high = totals8(halves + 8);  // sums 8..10, then zeros
}

using Record = const std::int16_t*;

void errorSumsBaseline(Record h, Record cd, Record c, std::uint16_t* out) noexcept {
    __m128i low, high;
    errorSums(h, cd, c, low, high);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), high);
}

// Index of the smallest sum, the lowest index winning ties, as the format breaks them: keys
// sum << 4 | index order exactly so.
unsigned smallestOf(const std::uint16_t* sums) noexcept {
    std::uint32_t best = std::uint32_t{sums[0]} << 4;
    for (unsigned i = 1; i < 11; ++i) best = std::min(best, std::uint32_t{sums[i]} << 4 | i);
    return best & 0xF;
}

unsigned winnerBaseline(Record h, Record cd, Record c) noexcept {
    alignas(16) std::uint16_t sums[16];
    errorSumsBaseline(h, cd, c, sums);
    return smallestOf(sums);
}

// With AVX2: 256-bit vectors, and the smallest sum found by PHMINPOSUW, which also yields the
// lowest index among equal minima.
[[gnu::target("avx2"), gnu::always_inline]] inline void errorTotalsAvx2(Record h, Record cd, Record c, __m128i& low,
                                                                        __m128i& high) noexcept;

[[gnu::target("avx2")]] void errorSumsAvx2(Record h, Record cd, Record c, std::uint16_t* out) noexcept {
    __m128i low, high;
    errorTotalsAvx2(h, cd, c, low, high);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), high);
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i at(Record p) noexcept {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The two 128-bit halves of v added.
[[gnu::target("avx2"), gnu::always_inline]] inline __m128i fold(__m256i v) noexcept {
    return _mm_add_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

// Two vectors' lanes interleaved, at 16, 32 or 64 bits, and added: within each 128-bit half,
// the sums of half the lanes of a and of b come to alternate. Three steps leave one lane per
// vector of eight.
template <int kBits>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i pairUp(__m256i a, __m256i b) noexcept {
    if constexpr (kBits == 16) return _mm256_add_epi16(_mm256_unpacklo_epi16(a, b), _mm256_unpackhi_epi16(a, b));
    if constexpr (kBits == 32) return _mm256_add_epi16(_mm256_unpacklo_epi32(a, b), _mm256_unpackhi_epi32(a, b));
    return _mm256_add_epi16(_mm256_unpacklo_epi64(a, b), _mm256_unpackhi_epi64(a, b));
}

// |e - t| and |e + t| over both halves of the period.
[[gnu::target("avx2"), gnu::always_inline]] inline void termSums(const __m256i* e, __m256i t0, __m256i t1,
                                                                 __m256i& minus, __m256i& plus) noexcept {
    minus =
        _mm256_add_epi16(_mm256_abs_epi16(_mm256_sub_epi16(e[0], t0)), _mm256_abs_epi16(_mm256_sub_epi16(e[1], t1)));
    plus = _mm256_add_epi16(_mm256_abs_epi16(_mm256_add_epi16(e[0], t0)), _mm256_abs_epi16(_mm256_add_epi16(e[1], t1)));
}

// The eleven sums, each over both halves of the period at once, reduced within 128-bit halves
// and folded last: sums 0..7 in the lanes of low, 8..10 in lanes 0..2 of high, whose lanes 3..7
// repeat sums of lanes before them. Sums are paired up as soon as they are there, which keeps
// the vectors in flight within the registers.
[[gnu::target("avx2"), gnu::always_inline]] inline void errorTotalsAvx2(Record h, Record cd, Record c, __m128i& low,
                                                                        __m128i& high) noexcept {
    // Samples 0..15 and 16..31: E = (coded as a signed byte) * 8, and the terms, D1 = l1 first.
    const __m256i e[2] = {_mm256_srai_epi16(_mm256_slli_epi16(at(c), 8), 5),
                          _mm256_srai_epi16(_mm256_slli_epi16(at(c + 16), 8), 5)};
    const __m256i l1[2] = {at(h - 1), at(h + 15)}, l2[2] = {at(h - 2), at(h + 14)};
    __m256i s[11];
    s[0] = _mm256_add_epi16(_mm256_abs_epi16(e[0]), _mm256_abs_epi16(e[1]));
    termSums(e, l1[0], l1[1], s[1], s[2]);
    termSums(e, _mm256_sub_epi16(l1[0], l2[0]), _mm256_sub_epi16(l1[1], l2[1]), s[3], s[4]);
    const __m256i low01 = pairUp<32>(pairUp<16>(s[0], s[1]), pairUp<16>(s[2], s[3]));
    const __m256i l3[2] = {at(h - 3), at(h + 13)};
    termSums(e, _mm256_sub_epi16(l2[0], l3[0]), _mm256_sub_epi16(l2[1], l3[1]), s[5], s[6]);
    const __m256i l4[2] = {at(h - 4), at(h + 12)};
    termSums(e, _mm256_sub_epi16(l3[0], l4[0]), _mm256_sub_epi16(l3[1], l4[1]), s[7], s[8]);
    low = fold(pairUp<64>(low01, pairUp<32>(pairUp<16>(s[4], s[5]), pairUp<16>(s[6], s[7]))));
    termSums(e, at(cd), at(cd + 16), s[9], s[10]);
    const __m256i rest = pairUp<32>(pairUp<16>(s[8], s[9]), pairUp<16>(s[10], s[10]));
    high = fold(_mm256_add_epi16(rest, _mm256_shuffle_epi32(rest, 0x4E)));
}

[[gnu::target("avx2")]] unsigned winnerAvx2(Record h, Record cd, Record c) noexcept {
    __m128i low, high;
    errorTotalsAvx2(h, cd, c, low, high);
    // Lanes 3..7 of high repeat lanes before them, which win ties.
    const auto lo = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_minpos_epu16(low)));
    const auto hi = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_minpos_epu16(high)));
    // value in bits 0..15, index in bits 16..18; on equal values the lower vector wins
    return (hi & 0xFFFF) < (lo & 0xFFFF) ? 8 + (hi >> 16) : lo >> 16;
}

struct Kernels {
    void (*sums)(Record, Record, Record, std::uint16_t*) noexcept;
    unsigned (*winner)(Record, Record, Record) noexcept;
};

Kernels pickKernels() noexcept {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return {errorSumsAvx2, winnerAvx2};
    return {errorSumsBaseline, winnerBaseline};
}

Kernels kKernels = pickKernels();

}  // namespace

void AudioPredictor::usePortableKernels(bool portable) noexcept {
    kKernels = portable ? Kernels{errorSumsBaseline, winnerBaseline} : pickKernels();
}

std::array<std::uint32_t, 11> AudioPredictor::periodErrorSums() const noexcept {
    alignas(16) std::uint16_t totals[16];
    kKernels.sums(record_.data() + kHistory, record_.data() + kChannelDeltas, record_.data() + kCoded, totals);
    std::array<std::uint32_t, 11> sums{};
    std::copy_n(totals, 11, sums.begin());
    return sums;
}

unsigned AudioPredictor::periodWinner() const noexcept {
    return kKernels.winner(record_.data() + kHistory, record_.data() + kChannelDeltas, record_.data() + kCoded);
}

void AudioPredictor::endPeriod() noexcept {
    k_ = adapted(k_, periodWinner(), changes(k_));
    // The period's last four deltas are the history of the next one.
    std::copy_n(record_.begin() + kHistory + kPeriod - 4, 4, record_.begin());
    fill_ = 0;
}

}  // namespace vm
