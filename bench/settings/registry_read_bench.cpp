// Reading the settings file: a file of N values in one key, then the same N values spread over N / 16
// keys, and one with a damaged line every 16 lines. Google Benchmark fits the complexity over N; reading
// must stay O(N), so a hand-edited or grown file never makes the saver's start slow.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/os/registry_store.h"

namespace {

enum class Shape { OneKey, ManyKeys, DamagedLines };

std::string settingsFile(int values, Shape shape) {
    std::string text;
    for (int i = 0; i < values; ++i) {
        if (i == 0 || (shape == Shape::ManyKeys && i % 16 == 0))
            text += "[Software\\Maker\\Key" + std::to_string(i) + "]\n";
        if (shape == Shape::DamagedLines && i % 16 == 8) text += "this line is no entry\n";
        text += "Value" + std::to_string(i) + "=dword:0000002a\n";
    }
    return text;
}

void readFile(benchmark::State& state, Shape shape) {
    const std::string text = settingsFile(static_cast<int>(state.range(0)), shape);
    for (auto _ : state) {
        vm::os::RegistryDocument doc;
        benchmark::DoNotOptimize(doc.parse(text));
    }
    state.SetComplexityN(state.range(0));
}

void BM_ReadOneKey(benchmark::State& state) { readFile(state, Shape::OneKey); }
void BM_ReadManyKeys(benchmark::State& state) { readFile(state, Shape::ManyKeys); }
void BM_ReadDamagedLines(benchmark::State& state) { readFile(state, Shape::DamagedLines); }

BENCHMARK(BM_ReadOneKey)->RangeMultiplier(4)->Range(64, 16384)->Complexity(benchmark::oN);
BENCHMARK(BM_ReadManyKeys)->RangeMultiplier(4)->Range(64, 16384)->Complexity(benchmark::oN);
BENCHMARK(BM_ReadDamagedLines)->RangeMultiplier(4)->Range(64, 16384)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
