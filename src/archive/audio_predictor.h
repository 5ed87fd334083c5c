#pragma once
// Adaptive linear predictor of the RAR 2.0 multimedia mode, one per interleaved audio channel.
//
// A sample byte is coded as the delta  coded = (prediction - byte) & 0xFF.  Decoding a byte is
// "predict, subtract the delta, update"; an encoder runs the same steps with the roles swapped:
//
//   decode:  byte  = predict(channelDelta) - coded
//   encode:  coded = predict(channelDelta) - byte
//
// channelDelta is shared by all channels of a stream: after each byte it becomes that byte's delta,
// whichever channel produced it. Every 32 bytes of the channel (a period) one of the weights K1..K5
// moves by one toward the term whose error sum was smallest; the weights stay within -17..16.

#include <array>
#include <cstdint>

namespace vm {

class AudioPredictor {
public:
    static constexpr unsigned kPeriod = 32;

    // Both halves of a decode step; returns the byte and advances channelDelta.
    std::uint8_t decode(std::uint8_t coded, std::int32_t& channelDelta) noexcept {
        const auto byte = static_cast<std::uint8_t>(predict(channelDelta) - coded);
        update(coded, byte, channelDelta);
        return byte;
    }
    // Both halves of an encode step; returns the coded delta and advances channelDelta.
    std::uint8_t encode(std::uint8_t byte, std::int32_t& channelDelta) noexcept {
        const auto coded = static_cast<std::uint8_t>(predict(channelDelta) - byte);
        update(coded, byte, channelDelta);
        return coded;
    }

    // K1..K5, for tests and diagnostics.
    const std::array<std::int32_t, 5>& weights() const noexcept { return k_; }

    void reset() noexcept { *this = AudioPredictor{}; }

private:
    // Shifts the deltas and predicts the next byte of this channel.
    std::uint8_t predict(std::int32_t channelDelta) noexcept;
    // Adds the sample's errors to the sums, keeps its byte and delta, and adapts at a period's end.
    void update(std::uint8_t coded, std::uint8_t byte, std::int32_t& channelDelta) noexcept;

    std::array<std::int32_t, 5> k_{};      // K1..K5
    std::array<std::int32_t, 4> d_{};      // D1..D4: the last delta and its differences
    std::array<std::uint32_t, 11> dif_{};  // error sums of |E|, then |E - T| and |E + T| per term T
    std::int32_t lastDelta_ = 0;           // of this channel, as a signed byte
    std::int32_t lastByte_ = 0;
    std::uint32_t count_ = 0;  // bytes of this channel so far
};

}  // namespace vm
