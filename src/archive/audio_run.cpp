#include "archive/audio_run.h"

#include <algorithm>

namespace vm {
namespace {

// Deltas are worked out in the top 11 bits of 64-bit words: y * 2^53 with y as in audio_run.h.
// An arithmetic shift right by 56 then gives (int8)(y >> 3) at once, sign-extended, and the
// multiply by the next K5 * 2^53 drops every bit above the 11 that matter. Bits below 53 may hold
// junk J as long as 0 <= J < 2^53: added to a multiple of 2^53 it carries into nothing, and it
// stays below the 1/8 of 2^56 that would move the shift's result.
constexpr unsigned kTop = 53;

// -8 * coded in the top bits, plus 2^52: with it the junk below the dot product in the history
// multiply (less than 2^51 in magnitude there) is never negative.
constexpr std::array<std::uint64_t, 256> kCodedTerms = [] {
    std::array<std::uint64_t, 256> t{};
    for (unsigned c = 0; c < 256; ++c) t[c] = (std::uint64_t{1} << (kTop - 1)) - (std::uint64_t{c} << (kTop + 3));
    return t;
}();

// Keeps the compiler from adding the parts of r to the channel delta's product one at a time,
// which would put a second add on the chain.
[[gnu::always_inline]] inline void offChain(std::uint64_t& r) noexcept { asm("" : "+r"(r)); }

// What the lanes' packed weights and K5 (see AudioRunAccess::Lane) gain when a period won by the
// error sum of index i changes its weight: K1..K4 enter the packed weights as
// a1 = K1 + K2, a2 = K3 - K2, a3 = K4 - K3, a4 = -K4, times 32.
struct WeightSteps {
    std::array<std::uint64_t, 11> weights, k5;
    std::array<std::uint64_t, 11> merged;  // a1 + K5 times 2^53, for one channel
};
constexpr WeightSteps kWeightSteps = [] {
    constexpr std::uint64_t x = std::uint64_t{1} << 16;
    constexpr std::uint64_t terms[4] = {x * x * x, x * x * x - x * x, x * x - x, x - 1};
    WeightSteps t{};
    for (unsigned slot = 0; slot < 5; ++slot) {
        const std::uint64_t w = slot < 4 ? terms[slot] << 5 : 0;
        const std::uint64_t k = slot < 4 ? 0 : std::uint64_t{1} << kTop;
        const std::uint64_t m = slot == 2 || slot == 3 ? 0 : std::uint64_t{1} << kTop;
        t.weights[2 * slot + 1] = 0 - w;
        t.k5[2 * slot + 1] = 0 - k;
        t.merged[2 * slot + 1] = 0 - m;
        t.weights[2 * slot + 2] = w;
        t.k5[2 * slot + 2] = k;
        t.merged[2 * slot + 2] = m;
    }
    return t;
}();

}  // namespace

// The run works on the predictors' period records directly.
struct AudioRunAccess {
    static constexpr unsigned kPeriod = AudioPredictor::kPeriod;
    static constexpr std::ptrdiff_t kToChannelDelta = AudioPredictor::kChannelDeltas - AudioPredictor::kHistory;
    static constexpr std::ptrdiff_t kToCoded = AudioPredictor::kCoded - AudioPredictor::kHistory;

    // One channel. Its delta is (int8)(x >> 3) with
    //   x = a1*l1 + a2*l2 + a3*l3 + a4*l4 + k5*channelDelta - 8*coded
    // over its last deltas l1..l4: K1*D1 + K2*D2 + K3*D3 + K4*D4 regrouped by delta.
    struct Lane {
        // The four products in one multiply: with x = 2^16, history = l1 + l2 x + l3 x^2 + l4 x^3 and
        // weights = a4 + a3 x + a2 x^2 + a1 x^3 (both modulo 2^64), the x^3 coefficient of their
        // product is a1*l1 + ... + a4*l4. It fits 16 signed bits (|a| <= 34, |l| <= 128), the lower
        // coefficients sum to less than 2^46 in magnitude and higher ones fall off the top. weights
        // is kept times 32, which puts that coefficient at bit 53 (kTop).
        std::uint64_t history, weights;
        std::uint64_t k5;    // K5 * 2^53
        std::int16_t* next;  // record slot of the next delta; next[-4..-1] are l4..l1
    };

    static std::uint64_t packed(std::int32_t c0, std::int32_t c1, std::int32_t c2, std::int32_t c3) noexcept {
        const auto u = [](std::int32_t v) { return static_cast<std::uint64_t>(std::int64_t{v}); };
        return u(c0) + (u(c1) << 16) + (u(c2) << 32) + (u(c3) << 48);
    }
    static std::uint64_t top(std::int32_t v) noexcept { return static_cast<std::uint64_t>(std::int64_t{v}) << kTop; }
    static std::int16_t* periodStart(AudioPredictor& p) noexcept { return p.record_.data() + AudioPredictor::kHistory; }
    static std::uint32_t fill(const Lane& s, AudioPredictor& p) noexcept {
        return static_cast<std::uint32_t>(s.next - periodStart(p));
    }

    static void setWeights(Lane& s, const std::array<std::int32_t, 5>& k) noexcept {
        s.weights = packed(-k[3], k[3] - k[2], k[2] - k[1], k[0] + k[1]) << 5;
        s.k5 = top(k[4]);
    }

    static Lane open(AudioPredictor& p) noexcept {
        std::int16_t* next = periodStart(p) + p.fill_;
        Lane s{packed(next[-1], next[-2], next[-3], next[-4]), 0, 0, next};
        setWeights(s, p.k_);
        return s;
    }

    // Ends the lane's full period: the weights adapt and the record starts over. Returns what
    // a1 + K5 gained, times 2^53.
    [[gnu::always_inline]] static inline std::uint64_t adapt(Lane& s, AudioPredictor& p) noexcept {
        const std::array<std::int32_t, 5> k = p.k_;
        const std::uint32_t changes = AudioPredictor::changes(k);
        const unsigned index = p.periodWinner();
        // The lane's weights step straight from the winner: the channel's next byte waits for them.
        const std::uint64_t take = 0 - std::uint64_t{(changes >> index) & 1};
        s.weights += kWeightSteps.weights[index] & take;
        s.k5 += kWeightSteps.k5[index] & take;
        p.k_ = AudioPredictor::adapted(k, index, changes);
        std::copy_n(p.record_.begin() + AudioPredictor::kHistory + kPeriod - 4, 4, p.record_.begin());
        s.next = periodStart(p);
        return kWeightSteps.merged[index] & take;
    }

    // Leaves the lane's state in p; a full period ends there.
    static void close(const Lane& s, AudioPredictor& p) noexcept {
        p.fill_ = fill(s, p);
        if (p.fill_ == kPeriod) p.endPeriod();
    }

    // Records one sample.
    [[gnu::always_inline]] static inline void put(Lane& s, std::int64_t delta, std::uint32_t coded,
                                                  std::int64_t channelDelta) noexcept {
        s.next[0] = static_cast<std::int16_t>(delta);
        s.next[kToChannelDelta] = static_cast<std::int16_t>(channelDelta);
        s.next[kToCoded] = static_cast<std::int16_t>(coded);
        ++s.next;
    }

    // The delta of one sample; cd is the channel delta, sign-extended, and becomes this delta.
    [[gnu::always_inline]] static inline std::int64_t delta(Lane& s, std::uint32_t coded, std::int64_t& cd) noexcept {
        // The channel's own deltas are at least two bytes old, off the channel-delta chain.
        std::uint64_t r = s.history * s.weights + kCodedTerms[coded];
        offChain(r);
        const std::int64_t d = static_cast<std::int64_t>(static_cast<std::uint64_t>(cd) * s.k5 + r) >> (kTop + 3);
        s.history = (s.history << 16) + static_cast<std::uint64_t>(d);
        put(s, d, coded, cd);
        cd = d;
        return d;
    }

    // One byte of a C-channel block; the channel's previous byte is at out[-C].
    template <unsigned C>
    [[gnu::always_inline]] static inline void byte(Lane& s, std::uint32_t coded, std::int64_t& cd,
                                                   std::uint8_t* out) noexcept {
        const std::int64_t d = delta(s, coded, cd);
        out[0] = static_cast<std::uint8_t>(out[-static_cast<std::ptrdiff_t>(C)] + d);
    }

    // n bytes of a C-channel block (C >= 2) from channel 0 on, with each channel's last byte in
    // out[-C..-1]. Whole frames run in stretches that end where some channel's period ends; that
    // channel adapts before its next byte, its lane kept in registers throughout.
    template <unsigned C>
    static void frames(const std::uint8_t* codes, std::size_t n, std::array<AudioPredictor, 4>& p,
                       std::int32_t& channelDelta, std::uint8_t* out) noexcept {
        std::int64_t cd = channelDelta;  // a local the compiler keeps in registers across the stores
        std::array<Lane, C> lanes;       // lanes[j]: channel j
#pragma GCC unroll 4
        for (unsigned j = 0; j < C; ++j) lanes[j] = open(p[j]);
        std::size_t i = 0;
        const std::size_t whole = n - n % C;
        while (i < whole) {
            std::size_t end = whole;
#pragma GCC unroll 4
            for (unsigned j = 0; j < C; ++j) end = std::min(end, i + std::size_t{kPeriod - fill(lanes[j], p[j])} * C);
            for (; i < end; i += C) {
#pragma GCC unroll 4
                for (unsigned j = 0; j < C; ++j) byte<C>(lanes[j], codes[i + j], cd, out + i + j);
            }
#pragma GCC unroll 4
            for (unsigned j = 0; j < C; ++j)
                if (fill(lanes[j], p[j]) == kPeriod) adapt(lanes[j], p[j]);
        }
#pragma GCC unroll 4
        for (unsigned j = 0; j < C; ++j) {
            if (i + j == n) break;
            byte<C>(lanes[j], codes[i + j], cd, out + i + j);
        }
#pragma GCC unroll 4
        for (unsigned j = 0; j < C; ++j) {
            close(lanes[j], p[j]);
            // The last C bytes are each channel's last; they reach back before out when n < C.
            p[(n + j) % C].lastByte_ = out[static_cast<std::ptrdiff_t>(n) - (C - j)];
        }
        channelDelta = static_cast<std::int32_t>(cd);
    }

    // n bytes of one channel. After the first byte the channel delta is the channel's own last
    // delta l1, so the weights of both merge and l1..l4 stay in registers.
    static void frames1(const std::uint8_t* codes, std::size_t n, AudioPredictor& p, std::int32_t& channelDelta,
                        std::uint8_t* out) noexcept {
        if (n == 0) return;
        Lane s = open(p);
        std::uint64_t a = s.k5 + top(p.k_[0] + p.k_[1]);  // a1 + K5, times 2^53
        std::int32_t last = p.lastByte_;
        // The delta of another channel (before a switch to one channel) may still be in force.
        std::int64_t l1 = channelDelta;
        last += static_cast<std::int32_t>(delta(s, codes[0], l1));
        out[0] = static_cast<std::uint8_t>(last);
        // The three older deltas' products in one multiply with the lane's weights: with
        // older = l2 x + l3 x^2 + l4 x^3, the x^3 coefficient of the product is a2*l2 + a3*l3 + a4*l4
        // (a1 meets only powers from x^4 on, which fall off), within 16 signed bits, over lower
        // coefficients below 2^46 in magnitude. It needs no l1, so it is under way while l1's byte is
        // decoded, and only a*l1 is left on the chain from byte to byte.
        std::uint64_t older = s.history - static_cast<std::uint64_t>(l1);
        std::size_t i = 1;
        while (true) {
            if (fill(s, p) == kPeriod) a += adapt(s, p);
            if (i == n) break;
            const std::size_t end = std::min(n, i + (kPeriod - fill(s, p)));
            for (; i < end; ++i) {
                const std::uint32_t coded = codes[i];
                std::uint64_t r = older * s.weights + kCodedTerms[coded];
                offChain(r);
                const std::int64_t d = static_cast<std::int64_t>(static_cast<std::uint64_t>(l1) * a + r) >> (kTop + 3);
                put(s, d, coded, l1);
                last += static_cast<std::int32_t>(d);
                out[i] = static_cast<std::uint8_t>(last);
                older = (older + static_cast<std::uint64_t>(l1)) << 16;
                l1 = d;
            }
        }
        p.fill_ = fill(s, p);
        p.lastByte_ = last & 0xFF;
        channelDelta = static_cast<std::int32_t>(l1);
    }
};

template <unsigned C>
void runAudio(const std::uint8_t* codes, std::size_t n, std::array<AudioPredictor, 4>& predictors,
              std::int32_t& channelDelta, unsigned first, std::uint8_t* out) noexcept {
    if constexpr (C == 1) {
        AudioRunAccess::frames1(codes, n, predictors[0], channelDelta, out);
    } else {
        // One byte at a time up to a frame's start at least C bytes in: the frames take each
        // channel's last byte from the output.
        const std::size_t head = std::min<std::size_t>(n, C + (C - first) % C);
        for (std::size_t i = 0; i < head; ++i) out[i] = predictors[(first + i) % C].decode(codes[i], channelDelta);
        if (head < n) AudioRunAccess::frames<C>(codes + head, n - head, predictors, channelDelta, out + head);
    }
}

#define VM_AUDIO_RUN(C)                                                                                        \
    template void runAudio<C>(const std::uint8_t*, std::size_t, std::array<AudioPredictor, 4>&, std::int32_t&, \
                              unsigned, std::uint8_t*) noexcept;
VM_AUDIO_RUN(1)
VM_AUDIO_RUN(2)
VM_AUDIO_RUN(3)
VM_AUDIO_RUN(4)
#undef VM_AUDIO_RUN

}  // namespace vm
