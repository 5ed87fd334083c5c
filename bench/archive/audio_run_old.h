#pragma once
// runAudio and the predictor record it works on as they were before the run was reworked, kept
// for audio_run_bench.cpp to time beside the current code on the same streams. Frozen: the AVX2
// period end only (the benchmark machines have it), no other use.

#include <array>
#include <cstddef>
#include <cstdint>

namespace vm::bench::old_audio {

struct Predictor {
    static constexpr unsigned kPeriod = 32;
    static constexpr unsigned kHistory = 4;
    static constexpr unsigned kChannelDeltas = kHistory + kPeriod;
    static constexpr unsigned kCoded = kChannelDeltas + kPeriod;
    static constexpr unsigned kRecordSize = kCoded + kPeriod;

    void endPeriod() noexcept;

    alignas(16) std::array<std::int16_t, kRecordSize> record_{};
    std::array<std::int32_t, 5> k_{};
    std::int32_t lastByte_ = 0;
    std::uint32_t fill_ = 0;
};

template <unsigned C>
void runAudio(const std::uint8_t* codes, std::size_t n, std::array<Predictor, 4>& predictors,
              std::int32_t& channelDelta, unsigned first, std::uint8_t* out) noexcept;

}  // namespace vm::bench::old_audio
