// The frozen copy of runAudio and its period end; see audio_run_old.h.
#include "audio_run_old.h"

#include <algorithm>
#include <cstring>

#include <immintrin.h>

namespace vm::bench::old_audio {
namespace {

using Record = const std::int16_t*;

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

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i at(Record p) noexcept {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The two 128-bit halves of v added.
[[gnu::target("avx2"), gnu::always_inline]] inline __m128i fold(__m256i v) noexcept {
    return _mm_add_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

// The eleven sums, each over both halves of the period at once, reduced to lanes as above.
[[gnu::target("avx2")]] void errorTotalsAvx2(Record h, Record cd, Record c, __m128i& low, __m128i& high) noexcept {
    // Samples 0..15 and 16..31: E = (coded as a signed byte) * 8, and the five terms.
    __m256i e[2], t[5][2];
#pragma GCC unroll 2
    for (int q = 0; q < 2; ++q) {
        const __m256i l1 = at(h + 16 * q - 1), l2 = at(h + 16 * q - 2), l3 = at(h + 16 * q - 3),
                      l4 = at(h + 16 * q - 4);
        e[q] = _mm256_srai_epi16(_mm256_slli_epi16(at(c + 16 * q), 8), 5);
        t[0][q] = l1;
        t[1][q] = _mm256_sub_epi16(l1, l2);
        t[2][q] = _mm256_sub_epi16(l2, l3);
        t[3][q] = _mm256_sub_epi16(l3, l4);
        t[4][q] = at(cd + 16 * q);
    }
    __m128i halves[16];
    halves[0] = fold(_mm256_add_epi16(_mm256_abs_epi16(e[0]), _mm256_abs_epi16(e[1])));
#pragma GCC unroll 5
    for (int k = 0; k < 5; ++k) {
        halves[2 * k + 1] = fold(_mm256_add_epi16(_mm256_abs_epi16(_mm256_sub_epi16(e[0], t[k][0])),
                                                  _mm256_abs_epi16(_mm256_sub_epi16(e[1], t[k][1]))));
        halves[2 * k + 2] = fold(_mm256_add_epi16(_mm256_abs_epi16(_mm256_add_epi16(e[0], t[k][0])),
                                                  _mm256_abs_epi16(_mm256_add_epi16(e[1], t[k][1]))));
    }
#pragma GCC unroll 5
    for (int i = 11; i < 16; ++i) halves[i] = _mm_setzero_si128();
    low = totals8(halves);
    high = totals8(halves + 8);
}

[[gnu::target("avx2")]] unsigned winnerAvx2(Record h, Record cd, Record c) noexcept {
    __m128i low, high;
    errorTotalsAvx2(h, cd, c, low, high);
    // Lanes 3..7 of high hold no sum: make them lose.
    high = _mm_or_si128(high, _mm_setr_epi16(0, 0, 0, -1, -1, -1, -1, -1));
    const auto lo = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_minpos_epu16(low)));
    const auto hi = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_minpos_epu16(high)));
    // value in bits 0..15, index in bits 16..18; on equal values the lower vector wins
    return (hi & 0xFFFF) < (lo & 0xFFFF) ? 8 + (hi >> 16) : lo >> 16;
}

}  // namespace

void Predictor::endPeriod() noexcept {
    const unsigned index =
        winnerAvx2(record_.data() + kHistory, record_.data() + kChannelDeltas, record_.data() + kCoded);
    if (index != 0) {
        // Odd winners mean the term works against the error: lower its weight; even: raise it.
        std::int32_t& k = k_[(index - 1) / 2];
        if (index % 2 == 1 && k >= -16) --k;
        if (index % 2 == 0 && k < 16) ++k;
    }
    // The period's last four deltas are the history of the next one.
    std::copy_n(record_.begin() + kHistory + kPeriod - 4, 4, record_.begin());
    fill_ = 0;
}

// The run works on the predictors' period records directly.
struct AudioRunAccess {
    static constexpr unsigned kPeriod = Predictor::kPeriod;
    static constexpr std::ptrdiff_t kToChannelDelta = Predictor::kChannelDeltas - Predictor::kHistory;
    static constexpr std::ptrdiff_t kToCoded = Predictor::kCoded - Predictor::kHistory;

    // One channel within a stretch of constant weights. Its delta is (int8)(x >> 3) with
    //   x = a1*l1 + a2*l2 + a3*l3 + a4*l4 + k5*channelDelta - 8*coded
    // over its last deltas l1..l4: K1*D1 + K2*D2 + K3*D3 + K4*D4 regrouped by delta.
    struct Lane {
        std::int32_t a1, a2, a3, a4, k5;
        // The same four products in one multiply: with x = 2^16, history = l1 + l2 x + l3 x^2 + l4 x^3
        // and weights = a4 + a3 x + a2 x^2 + a1 x^3 (both modulo 2^64), the x^3 coefficient of their
        // product is a1*l1 + ... + a4*l4. It fits 16 signed bits (|a| <= 34, |l| <= 128), and the lower
        // coefficients sum to less than 2^46 in magnitude, so adding 2^47 and shifting right by 48
        // yields it exactly. Higher coefficients fall off the top.
        std::uint64_t history, weights;
        std::int32_t last;   // last byte, reduced modulo 256 only when stored back
        std::int16_t* next;  // record slot of the next delta; next[-4..-1] are l4..l1
    };

    static std::uint64_t packed(std::int32_t c0, std::int32_t c1, std::int32_t c2, std::int32_t c3) noexcept {
        const auto u = [](std::int32_t v) { return static_cast<std::uint64_t>(std::int64_t{v}); };
        return u(c0) + (u(c1) << 16) + (u(c2) << 32) + (u(c3) << 48);
    }

    static Lane open(Predictor& p) noexcept {
        const auto& k = p.k_;
        std::int16_t* next = p.record_.data() + Predictor::kHistory + p.fill_;
        const std::int32_t a1 = k[0] + k[1], a2 = k[2] - k[1], a3 = k[3] - k[2], a4 = -k[3];
        return {a1,          a2,  a3, a4, k[4], packed(next[-1], next[-2], next[-3], next[-4]), packed(a4, a3, a2, a1),
                p.lastByte_, next};
    }

    static void close(const Lane& lane, Predictor& p) noexcept {
        p.fill_ = static_cast<std::uint32_t>(lane.next - (p.record_.data() + Predictor::kHistory));
        p.lastByte_ = lane.last & 0xFF;
    }

    // Records one sample and returns its byte.
    [[gnu::always_inline]] static inline std::uint8_t put(Lane& s, std::int32_t delta, std::uint32_t coded,
                                                          std::int32_t channelDelta) noexcept {
        s.next[0] = static_cast<std::int16_t>(delta);
        s.next[kToChannelDelta] = static_cast<std::int16_t>(channelDelta);
        s.next[kToCoded] = static_cast<std::int16_t>(coded);
        ++s.next;
        s.last += delta;
        return static_cast<std::uint8_t>(s.last);
    }

    // One byte of a multi-channel stretch.
    [[gnu::always_inline]] static inline std::uint8_t byte(Lane& s, std::uint32_t coded, std::int32_t& cd) noexcept {
        // The channel's own deltas are at least two bytes old, off the channel-delta chain.
        const auto dot = static_cast<std::int32_t>(
            static_cast<std::int64_t>(s.history * s.weights + (std::uint64_t{1} << 47)) >> 48);
        const std::int32_t r = dot - 8 * static_cast<std::int32_t>(coded);
        // One sign extension serves the history, the record and the channel delta.
        const std::int64_t delta = static_cast<std::int8_t>((s.k5 * cd + r) >> 3);
        s.history = (s.history << 16) + static_cast<std::uint64_t>(delta);
        const std::uint8_t out = put(s, static_cast<std::int32_t>(delta), coded, cd);
        cd = static_cast<std::int32_t>(delta);
        return out;
    }

    // n bytes of a C-channel block (C >= 2) from channel first on, during which no channel needs
    // weights adapted after the stretch began (a channel may end its period, and record its 32nd
    // sample, but not start the next).
    template <unsigned C>
    static void stretch(const std::uint8_t* codes, std::array<Predictor, 4>& p, std::int32_t& channelDelta,
                        unsigned first, std::size_t n, std::uint8_t* out) noexcept {
        std::int32_t cd = channelDelta;  // a local the compiler keeps in registers across the stores
        std::array<Lane, C> lanes;       // lanes[j]: channel (first + j) % C
#pragma GCC unroll 4
        for (unsigned j = 0; j < C; ++j) lanes[j] = open(p[(first + j) % C]);
        // Whole frames, then the bytes left of a last one.
        std::size_t i = 0;
        const std::size_t frames = n - n % C;
        for (; i < frames; i += C) {
#pragma GCC unroll 4
            for (unsigned j = 0; j < C; ++j) out[i + j] = byte(lanes[j], codes[i + j], cd);
        }
#pragma GCC unroll 4
        for (unsigned j = 0; j < C; ++j) {
            if (i + j == n) break;
            out[i + j] = byte(lanes[j], codes[i + j], cd);
        }
#pragma GCC unroll 4
        for (unsigned j = 0; j < C; ++j) close(lanes[j], p[(first + j) % C]);
        channelDelta = cd;
    }

    // The same for one channel. After its first byte the channel delta is the channel's own last
    // delta l1, so the weights of both merge and l1..l4 stay in registers.
    static void stretch1(const std::uint8_t* codes, Predictor& p, std::int32_t& channelDelta, std::size_t n,
                         std::uint8_t* out) noexcept {
        Lane s = open(p);
        std::int32_t cd = channelDelta;
        std::int32_t l1 = s.next[-1], l2 = s.next[-2], l3 = s.next[-3], l4 = s.next[-4];
        std::size_t i = 0;
        if (cd != l1 && n > 0) {
            // The delta of another channel (before a switch to one channel) may still be in force.
            const std::uint32_t coded = codes[0];
            const std::int32_t delta = static_cast<std::int8_t>(
                (s.a1 * l1 + s.a2 * l2 + s.a3 * l3 + s.a4 * l4 + s.k5 * cd - 8 * static_cast<std::int32_t>(coded)) >>
                3);
            out[i++] = put(s, delta, coded, cd);
            l4 = l3;
            l3 = l2;
            l2 = l1;
            l1 = cd = delta;
        }
        const std::int32_t a = s.a1 + s.k5;
        // The three older deltas' products in one multiply, as in the lanes above: with
        // older = l2 x + l3 x^2 + l4 x^3 and olderWeights = a4 + a3 x + a2 x^2, the x^3 coefficient
        // of their product is a2*l2 + a3*l3 + a4*l4, within 16 signed bits, over lower coefficients
        // below 2^46 in magnitude. It needs no l1, so it is under way while l1's byte is decoded, and
        // only a*l1 is left on the chain from byte to byte.
        std::uint64_t older = packed(0, l2, l3, l4);
        const std::uint64_t olderWeights = packed(s.a4, s.a3, s.a2, 0);
        for (; i < n; ++i) {
            const std::uint32_t coded = codes[i];
            const auto dot = static_cast<std::int32_t>(
                static_cast<std::int64_t>(older * olderWeights + (std::uint64_t{1} << 47)) >> 48);
            const std::int32_t r = dot - 8 * static_cast<std::int32_t>(coded);
            const std::int32_t delta = static_cast<std::int8_t>((a * l1 + r) >> 3);
            out[i] = put(s, delta, coded, l1);
            older = (older + static_cast<std::uint64_t>(std::int64_t{l1})) << 16;
            l1 = delta;
        }
        close(s, p);
        channelDelta = n > 0 ? l1 : cd;
    }

    static std::uint32_t fill(const Predictor& p) noexcept { return p.fill_; }
    static void endPeriod(Predictor& p) noexcept { p.endPeriod(); }
};

template <unsigned C>
void runAudio(const std::uint8_t* codes, std::size_t n, std::array<Predictor, 4>& predictors,
              std::int32_t& channelDelta, unsigned first, std::uint8_t* out) noexcept {
    using A = AudioRunAccess;
    std::size_t done = 0;
    while (done < n) {
        // Up to the first byte that needs new weights: channel (first + j) % C ends its period with
        // its sample at offset j + (31 - fill) * C, and predicts with the adapted weights C bytes
        // later. Channels whose periods end meanwhile adapt together after the stretch.
        std::size_t len = n - done;
        for (unsigned j = 0; j < C; ++j) {
            const std::uint32_t fill = A::fill(predictors[(first + j) % C]);
            len = std::min(len, j + std::size_t{A::kPeriod - fill} * C);
        }
        if constexpr (C == 1) {
            A::stretch1(codes + done, predictors[0], channelDelta, len, out + done);
        } else {
            A::stretch<C>(codes + done, predictors, channelDelta, first, len, out + done);
        }
        done += len;
        for (unsigned c = 0; c < C; ++c)
            if (A::fill(predictors[c]) == A::kPeriod) A::endPeriod(predictors[c]);
        first = static_cast<unsigned>((first + len) % C);
    }
}

template void runAudio<1>(const std::uint8_t*, std::size_t, std::array<Predictor, 4>&, std::int32_t&, unsigned,
                          std::uint8_t*) noexcept;
template void runAudio<2>(const std::uint8_t*, std::size_t, std::array<Predictor, 4>&, std::int32_t&, unsigned,
                          std::uint8_t*) noexcept;
template void runAudio<3>(const std::uint8_t*, std::size_t, std::array<Predictor, 4>&, std::int32_t&, unsigned,
                          std::uint8_t*) noexcept;
template void runAudio<4>(const std::uint8_t*, std::size_t, std::array<Predictor, 4>&, std::int32_t&, unsigned,
                          std::uint8_t*) noexcept;

}  // namespace vm::bench::old_audio
