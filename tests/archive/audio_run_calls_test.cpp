// runAudio called directly, as the decoder calls it: runs of any length from any channel, the
// channel count changing between runs with every predictor's period left wherever the last run
// stopped, against the plain one-byte-at-a-time rule. The run keeps channels' state in registers
// between period ends and reads each channel's last byte back from its output, so what matters
// here is the border between runs: short runs, runs shorter than a frame, runs that end right at
// a period's end. Both sets of period-end code are checked (AVX2 where present, and SSE2).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "archive/audio_run.h"
#include "plain_audio_predictor.h"

namespace vm {
namespace {

struct Random {
    std::uint32_t x;
    std::uint32_t next() {
        x = x * 1664525u + 1013904223u;
        return x >> 8;
    }
};

void run(unsigned channels, const std::uint8_t* codes, std::size_t n, std::array<AudioPredictor, 4>& p,
         std::int32_t& channelDelta, unsigned first, std::uint8_t* out) {
    switch (channels) {
        case 1: runAudio<1>(codes, n, p, channelDelta, first, out); break;
        case 2: runAudio<2>(codes, n, p, channelDelta, first, out); break;
        case 3: runAudio<3>(codes, n, p, channelDelta, first, out); break;
        default: runAudio<4>(codes, n, p, channelDelta, first, out); break;
    }
}

// Coded deltas: small ones (the predictors settle and hardly move their weights) or any byte
// (deltas and weights hit their bounds).
enum class Codes { kSmooth, kAny };

TEST(AudioRunCalls, MatchesThePlainRuleAcrossRunBorders) {
    // Run lengths: empty, within a frame, about a period of a few channels, long.
    const std::size_t lengths[] = {0, 1, 2, 3, 5, 7, 31, 32, 33, 64, 95, 96, 97, 127, 128, 129, 250, 3001};
    for (const bool portable : {false, true}) {
        AudioPredictor::usePortableKernels(portable);
        for (const Codes kind : {Codes::kSmooth, Codes::kAny}) {
            Random r{kind == Codes::kSmooth ? 5u : 6u};
            std::array<AudioPredictor, 4> fast{};
            std::array<testing::PlainPredictor, 4> plain{};
            std::int32_t fastDelta = 0, plainDelta = 0;
            unsigned channels = 1, channel = 0;
            std::size_t compared = 0;
            for (int call = 0; call < 600; ++call) {
                // A table switch every few runs; the channel is kept unless the new set has fewer.
                if (r.next() % 4 == 0) {
                    channels = r.next() % 4 + 1;
                    if (channel >= channels) channel = 0;
                }
                const std::size_t n = lengths[r.next() % std::size(lengths)];
                std::vector<std::uint8_t> codes(n), out(n);
                for (auto& c : codes) {
                    const std::uint32_t v = r.next();
                    c = static_cast<std::uint8_t>(kind == Codes::kSmooth ? (v % 7 + 253) & 0xFF : v & 0xFF);
                }
                run(channels, codes.data(), n, fast, fastDelta, channel, out.data());
                for (std::size_t i = 0; i < n; ++i) {
                    const std::uint8_t want = plain[(channel + i) % channels].decode(codes[i], plainDelta);
                    ASSERT_EQ(out[i], want) << "call " << call << " (" << channels << " channels from " << channel
                                            << "), byte " << i << (portable ? ", SSE2" : "");
                }
                ASSERT_EQ(fastDelta, plainDelta) << "call " << call;
                for (unsigned c = 0; c < 4; ++c)
                    for (int w = 0; w < 5; ++w)
                        ASSERT_EQ(fast[c].weights()[w], plain[c].k[w]) << "call " << call << ", channel " << c;
                channel = static_cast<unsigned>((channel + n) % channels);
                compared += n;
            }
            EXPECT_GT(compared, std::size_t{100000});
        }
    }
    AudioPredictor::usePortableKernels(false);
}

}  // namespace
}  // namespace vm
