#pragma once
// The predictor half of the RAR 2.0 multimedia mode: a run of coded deltas (read by
// parseAudioCodes) turned into bytes.
//
// The loop rests on  (8 * lastByte + X) >> 3 == lastByte + (X >> 3)  (8 * lastByte is a multiple
// of 8, the shift is arithmetic), so a byte's delta is
//   delta = (int8)((K5 * channelDelta + R) >> 3),  R = K1*D1 + K2*D2 + K3*D3 + K4*D4 - 8 * coded
// where R needs only the channel's own earlier deltas and the byte is lastByte + delta. The one
// dependency chain from byte to byte is the channel delta: a multiply, an add and a shift, with
// the sum worked out in the top bits of a 64-bit word so that the shift also sign-extends.
//
// Each channel keeps its state in registers for the whole run (a lane), and the bytes go by whole
// frames, one byte per channel. The weights change only at a channel's period end, so frames run
// in stretches that end after the frame where some channel's period ends; the error sums that
// pick that channel's next weights are computed once per period over the predictor's record
// (AudioPredictor), and its lane's weights step without branches, as the winner is as good as
// random and its next byte waits for it. The first bytes up to a frame's start go one at a time.

#include <array>
#include <cstddef>
#include <cstdint>

#include "archive/audio_predictor.h"

namespace vm {

// Turns n coded deltas of a C-channel block (C = 1..4) whose first delta belongs to channel first
// (< C) into bytes at out. Same bytes and state as the format's one-byte-at-a-time rule.
template <unsigned C>
void runAudio(const std::uint8_t* codes, std::size_t n, std::array<AudioPredictor, 4>& predictors,
              std::int32_t& channelDelta, unsigned first, std::uint8_t* out) noexcept;

#define VM_AUDIO_RUN(C)                                                                                               \
    extern template void runAudio<C>(const std::uint8_t*, std::size_t, std::array<AudioPredictor, 4>&, std::int32_t&, \
                                     unsigned, std::uint8_t*) noexcept;
VM_AUDIO_RUN(1)
VM_AUDIO_RUN(2)
VM_AUDIO_RUN(3)
VM_AUDIO_RUN(4)
#undef VM_AUDIO_RUN

}  // namespace vm
