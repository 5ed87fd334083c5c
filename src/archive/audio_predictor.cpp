#include "archive/audio_predictor.h"

#include <cstdlib>

namespace vm {

std::uint8_t AudioPredictor::predict(std::int32_t channelDelta) noexcept {
    d_[3] = d_[2];
    d_[2] = d_[1];
    d_[1] = lastDelta_ - d_[0];
    d_[0] = lastDelta_;
    // Signed 32-bit arithmetic; the shift is arithmetic.
    const std::int32_t sum =
        8 * lastByte_ + k_[0] * d_[0] + k_[1] * d_[1] + k_[2] * d_[2] + k_[3] * d_[3] + k_[4] * channelDelta;
    return static_cast<std::uint8_t>((sum >> 3) & 0xFF);
}

void AudioPredictor::update(std::uint8_t coded, std::uint8_t byte, std::int32_t& channelDelta) noexcept {
    const std::int32_t e = static_cast<std::int8_t>(coded) * 8;
    const std::int32_t terms[11] = {e,         e - d_[0], e + d_[0], e - d_[1],        e + d_[1],       e - d_[2],
                                    e + d_[2], e - d_[3], e + d_[3], e - channelDelta, e + channelDelta};
    for (unsigned i = 0; i < 11; ++i) dif_[i] += static_cast<std::uint32_t>(std::abs(terms[i]));

    lastDelta_ = static_cast<std::int8_t>(static_cast<std::uint8_t>(byte - lastByte_));
    channelDelta = lastDelta_;
    lastByte_ = byte;
    if (++count_ % kPeriod != 0) return;

    // The smallest sum wins, the lowest index among equals. Index 2t-1 lowers weight t-1 (down to
    // -17), index 2t raises it (up to 16); index 0 changes nothing.
    unsigned best = 0;
    for (unsigned i = 1; i < 11; ++i)
        if (dif_[i] < dif_[best]) best = i;
    dif_.fill(0);
    if (best == 0) return;
    std::int32_t& w = k_[(best - 1) / 2];
    if (best % 2 == 1 && w >= -16) --w;
    if (best % 2 == 0 && w < 16) ++w;
}

}  // namespace vm
