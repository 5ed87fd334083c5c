#include "archive/audio_run.h"

#include <algorithm>

namespace vm {
namespace {

// Deltas are worked out in the top 11 bits of 64-bit words: y * 2^53 with y as in audio_run.h.
// An arithmetic shift right by 56 then gives (int8)(y >> 3) at once, sign-extended, and the
// multiply by the next K5 * 2^53 drops every bit above the 11 that matter. Bits below 53 may hold
// junk J as long as 0 <= J < 2^53 - 2^50: added to a multiple of 2^53 it carries into nothing, and
// it stays below the 1/8 of 2^56 that would move the shift's result.
constexpr unsigned kTop = 53;

// -8 * coded in the top bits, plus 2^52: with it the junk below the dot product in the history
// multiply (less than 2^51 in magnitude there) is never negative.
constexpr std::array<std::uint64_t, 256> kCodedTerms = [] {
  std::array<std::uint64_t, 256> t{};
  for (unsigned c = 0; c < 256; ++c)
    t[c] = (std::uint64_t{1} << (kTop - 1)) - (std::uint64_t{c} << (kTop + 3));
  return t;
}();

// Keeps the compiler from adding the parts of r to the channel delta's product one at a time,
// which would put a second add on the chain.
[[gnu::always_inline]] inline void offChain(std::uint64_t& r) noexcept { asm("" : "+r"(r)); }

}  // namespace

// The run works on the predictors' period records directly.
struct AudioRunAccess {
  static constexpr unsigned kPeriod = AudioPredictor::kPeriod;
  static constexpr std::ptrdiff_t kToChannelDelta =
      AudioPredictor::kChannelDeltas - AudioPredictor::kHistory;
  static constexpr std::ptrdiff_t kToCoded = AudioPredictor::kCoded - AudioPredictor::kHistory;

  // One channel within a stretch of constant weights. Its delta is (int8)(x >> 3) with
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

  static std::uint64_t packed(std::int32_t c0, std::int32_t c1, std::int32_t c2,
                              std::int32_t c3) noexcept {
    const auto u = [](std::int32_t v) { return static_cast<std::uint64_t>(std::int64_t{v}); };
    return u(c0) + (u(c1) << 16) + (u(c2) << 32) + (u(c3) << 48);
  }
  static std::uint64_t top(std::int32_t v) noexcept {
    return static_cast<std::uint64_t>(std::int64_t{v}) << kTop;
  }

  static Lane open(AudioPredictor& p) noexcept {
    const auto& k = p.k_;
    std::int16_t* next = p.record_.data() + AudioPredictor::kHistory + p.fill_;
    const std::int32_t a1 = k[0] + k[1], a2 = k[2] - k[1], a3 = k[3] - k[2], a4 = -k[3];
    return {packed(next[-1], next[-2], next[-3], next[-4]), packed(a4, a3, a2, a1) << 5, top(k[4]),
            next};
  }

  static void close(const Lane& lane, AudioPredictor& p) noexcept {
    p.fill_ = static_cast<std::uint32_t>(lane.next - (p.record_.data() + AudioPredictor::kHistory));
  }

  // Records one sample.
  [[gnu::always_inline]] static inline void put(Lane& s, std::int64_t delta, std::uint32_t coded,
                                                std::int64_t channelDelta) noexcept {
    s.next[0] = static_cast<std::int16_t>(delta);
    s.next[kToChannelDelta] = static_cast<std::int16_t>(channelDelta);
    s.next[kToCoded] = static_cast<std::int16_t>(coded);
    ++s.next;
  }

  // One byte of a multi-channel stretch; cd is the channel delta, sign-extended, and becomes this
  // byte's delta. The channel's previous byte is at out[-C].
  template <unsigned C>
  [[gnu::always_inline]] static inline void byte(Lane& s, std::uint32_t coded, std::int64_t& cd,
                                                 std::uint8_t* out) noexcept {
    // The channel's own deltas are at least two bytes old, off the channel-delta chain.
    std::uint64_t r = s.history * s.weights + kCodedTerms[coded];
    offChain(r);
    const std::int64_t delta =
        static_cast<std::int64_t>(static_cast<std::uint64_t>(cd) * s.k5 + r) >> (kTop + 3);
    s.history = (s.history << 16) + static_cast<std::uint64_t>(delta);
    put(s, delta, coded, cd);
    out[0] = static_cast<std::uint8_t>(out[-static_cast<std::ptrdiff_t>(C)] + delta);
    cd = delta;
  }

  // n bytes of a C-channel block (C >= 2) from channel first on, during which no channel needs
  // weights adapted after the stretch began (a channel may end its period, and record its 32nd
  // sample, but not start the next). out[-C..-1] hold the channels' last bytes.
  template <unsigned C>
  static void stretch(const std::uint8_t* codes, std::array<AudioPredictor, 4>& p,
                      std::int64_t& channelDelta, unsigned first, std::size_t n,
                      std::uint8_t* out) noexcept {
    std::int64_t cd = channelDelta;  // a local the compiler keeps in registers across the stores
    std::array<Lane, C> lanes;       // lanes[j]: channel (first + j) % C
#pragma GCC unroll 4
    for (unsigned j = 0; j < C; ++j) lanes[j] = open(p[(first + j) % C]);
    // Whole frames, then the bytes left of a last one.
    std::size_t i = 0;
    const std::size_t frames = n - n % C;
    for (; i < frames; i += C) {
#pragma GCC unroll 4
      for (unsigned j = 0; j < C; ++j) byte<C>(lanes[j], codes[i + j], cd, out + i + j);
    }
#pragma GCC unroll 4
    for (unsigned j = 0; j < C; ++j) {
      if (i + j == n) break;
      byte<C>(lanes[j], codes[i + j], cd, out + i + j);
    }
#pragma GCC unroll 4
    for (unsigned j = 0; j < C; ++j) close(lanes[j], p[(first + j) % C]);
    channelDelta = cd;
  }

  // The same for one channel. After its first byte the channel delta is the channel's own last
  // delta l1, so the weights of both merge and l1..l4 stay in registers.
  static void stretch1(const std::uint8_t* codes, AudioPredictor& p, std::int64_t& channelDelta,
                       std::size_t n, std::uint8_t* out) noexcept {
    if (n == 0) return;
    Lane s = open(p);
    std::int32_t last = p.lastByte_;
    std::int64_t cd = channelDelta;
    // The delta of another channel (before a switch to one channel) may still be in force.
    {
      const std::uint32_t coded = codes[0];
      const std::uint64_t r = s.history * s.weights + kCodedTerms[coded];
      const std::int64_t delta =
          static_cast<std::int64_t>(static_cast<std::uint64_t>(cd) * s.k5 + r) >> (kTop + 3);
      s.history = (s.history << 16) + static_cast<std::uint64_t>(delta);
      put(s, delta, coded, cd);
      last += static_cast<std::int32_t>(delta);
      out[0] = static_cast<std::uint8_t>(last);
      cd = delta;
    }
    const std::int32_t a1 = p.k_[0] + p.k_[1], a2 = p.k_[2] - p.k_[1], a3 = p.k_[3] - p.k_[2],
                       a4 = -p.k_[3];
    const std::uint64_t a = top(a1 + p.k_[4]);
    // The three older deltas' products in one multiply, as in the lanes: with
    // older = l2 x + l3 x^2 + l4 x^3 and olderWeights = a4 + a3 x + a2 x^2, the x^3 coefficient
    // of their product is a2*l2 + a3*l3 + a4*l4, within 16 signed bits, over lower coefficients
    // below 2^46 in magnitude. It needs no l1, so it is under way while l1's byte is decoded, and
    // only a*l1 is left on the chain from byte to byte.
    std::uint64_t older = s.history - static_cast<std::uint64_t>(cd);
    const std::uint64_t olderWeights = packed(a4, a3, a2, 0) << 5;
    std::int64_t l1 = cd;
    for (std::size_t i = 1; i < n; ++i) {
      const std::uint32_t coded = codes[i];
      std::uint64_t r = older * olderWeights + kCodedTerms[coded];
      offChain(r);
      const std::int64_t delta =
          static_cast<std::int64_t>(static_cast<std::uint64_t>(l1) * a + r) >> (kTop + 3);
      put(s, delta, coded, l1);
      last += static_cast<std::int32_t>(delta);
      out[i] = static_cast<std::uint8_t>(last);
      older = (older + static_cast<std::uint64_t>(l1)) << 16;
      l1 = delta;
    }
    close(s, p);
    p.lastByte_ = last & 0xFF;
    channelDelta = l1;
  }

  static std::uint32_t fill(const AudioPredictor& p) noexcept { return p.fill_; }
  static void setLastByte(AudioPredictor& p, std::uint8_t b) noexcept { p.lastByte_ = b; }
  static void endPeriod(AudioPredictor& p) noexcept { p.endPeriod(); }
};

template <unsigned C>
void runAudio(const std::uint8_t* codes, std::size_t n, std::array<AudioPredictor, 4>& predictors,
              std::int32_t& channelDelta, unsigned first, std::uint8_t* out) noexcept {
  using A = AudioRunAccess;
  std::size_t done = 0;
  if constexpr (C > 1) {
    // The first frame one byte at a time: the stretches take each channel's last byte from the
    // output, C bytes back.
    for (; done < std::min<std::size_t>(n, C); ++done)
      out[done] = predictors[(first + done) % C].decode(codes[done], channelDelta);
    first = static_cast<unsigned>((first + done) % C);
  }
  std::int64_t cd = channelDelta;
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
      A::stretch1(codes + done, predictors[0], cd, len, out + done);
    } else {
      A::stretch<C>(codes + done, predictors, cd, first, len, out + done);
    }
    done += len;
    for (unsigned c = 0; c < C; ++c)
      if (A::fill(predictors[c]) == A::kPeriod) A::endPeriod(predictors[c]);
    first = static_cast<unsigned>((first + len) % C);
  }
  channelDelta = static_cast<std::int32_t>(cd);
  if constexpr (C > 1) {
    // The last C bytes are each channel's last, the first of them on channel first.
    if (n > C)
      for (unsigned j = 0; j < C; ++j) A::setLastByte(predictors[(first + j) % C], out[n - C + j]);
  }
}

#define VM_AUDIO_RUN(C)                                                                         \
  template void runAudio<C>(const std::uint8_t*, std::size_t, std::array<AudioPredictor, 4>&, \
                            std::int32_t&, unsigned, std::uint8_t*) noexcept;
VM_AUDIO_RUN(1)
VM_AUDIO_RUN(2)
VM_AUDIO_RUN(3)
VM_AUDIO_RUN(4)
#undef VM_AUDIO_RUN

}  // namespace vm
