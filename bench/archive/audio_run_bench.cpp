// The multimedia predictors' run: runAudio beside its previous version (audio_run_old.h), on the
// same coded deltas in the same run. Streams are the predictors' coded deltas of corpus entries,
// as the packer codes them: the organ's left high bytes (1 channel, 8-bit mono), both high bytes
// (2 channels), the six light maps one after another (3 channels, the predictors carried from
// picture to picture) and the organ recording (4 channels). Runs are cut where the parser cuts
// them, at its 16 KiB blocks, so most start inside a frame and a period.
// "old" is the previous version, "new" the current one; the byte rates compare directly.
//   ninja -C build bench_archive && build/bench/archive/bench_archive --benchmark_filter=AudioRun
//     --benchmark_enable_random_interleaving=true --benchmark_repetitions=9
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/audio_run.h"
#include "audio_run_old.h"
#include "bench_corpus.h"
#include "rarpack/audio_model.h"

namespace {

constexpr std::size_t kRun = 16 * 1024;  // the parser's block of coded deltas

struct Stream {
    std::vector<std::uint8_t> bytes;  // what decoding gives back
    std::vector<std::uint8_t> codes;  // coded deltas, channel i % channels
};

Stream code(std::vector<std::uint8_t> bytes, unsigned channels) {
    Stream s;
    vm::rarpack::AudioModel model;
    s.codes.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        s.codes.push_back(model.encode(static_cast<unsigned>(i % channels), bytes[i]));
    s.bytes = std::move(bytes);
    return s;
}

const Stream& stream(unsigned channels) {
    static const std::array<Stream, 4> streams = [] {
        std::vector<std::uint8_t> lights, organ, mono, stereo;
        for (const auto& e : vm::bench::sceneLikeCorpus()) {
            if (e.name.starts_with("light_")) lights.insert(lights.end(), e.data.begin(), e.data.end());
            if (e.name == "organ.raw") organ = e.data;
        }
        for (std::size_t i = 1; i < organ.size(); i += 2) {
            stereo.push_back(organ[i]);
            if (i % 4 == 1) mono.push_back(organ[i]);
        }
        return std::array<Stream, 4>{code(mono, 1), code(stereo, 2), code(lights, 3), code(organ, 4)};
    }();
    return streams[channels - 1];
}

template <unsigned C, bool kOld>
void BM_AudioRun(benchmark::State& state) {
    if (kOld && !__builtin_cpu_supports("avx2")) {
        state.SkipWithError("the frozen copy's period end needs AVX2");
        return;
    }
    const Stream& s = stream(C);
    const std::size_t n = s.codes.size();
    std::vector<std::uint8_t> out(n);
    for (auto _ : state) {
        std::array<vm::AudioPredictor, 4> predictors{};
        std::array<vm::bench::old_audio::Predictor, 4> oldPredictors{};
        std::int32_t channelDelta = 0;
        for (std::size_t at = 0; at < n; at += kRun) {
            const std::size_t count = std::min(kRun, n - at);
            const auto first = static_cast<unsigned>(at % C);
            if constexpr (kOld) {
                vm::bench::old_audio::runAudio<C>(s.codes.data() + at, count, oldPredictors, channelDelta, first,
                                                  out.data() + at);
            } else {
                vm::runAudio<C>(s.codes.data() + at, count, predictors, channelDelta, first, out.data() + at);
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    if (out != s.bytes) state.SkipWithError("decoded bytes differ from the coded ones");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

#define VM_AUDIO_RUN_BENCH(C)                                                                               \
    BENCHMARK_TEMPLATE(BM_AudioRun, C, true)->Name("AudioRun/" #C "ch/old")->Unit(benchmark::kMillisecond); \
    BENCHMARK_TEMPLATE(BM_AudioRun, C, false)->Name("AudioRun/" #C "ch/new")->Unit(benchmark::kMillisecond);
VM_AUDIO_RUN_BENCH(1)
VM_AUDIO_RUN_BENCH(2)
VM_AUDIO_RUN_BENCH(3)
VM_AUDIO_RUN_BENCH(4)
#undef VM_AUDIO_RUN_BENCH

}  // namespace
