// The church's frame with every pass on and the mirror, headless on llvmpipe.
//
// BM_FrameAgainstReplay: one frame (clear, Render, glFinish) down the nave, timed in process CPU time
// (llvmpipe's rasteriser threads included), against the very GL calls that frame made, recorded once
// and replayed as plain GL: same shaders, same buffers and textures, same pixels. scene_ms and
// replay_ms are the per-frame means over interleaved pairs; ratio = scene / replay is what the device
// layer and the scene add to the GL work.
// BM_FramesPerSecond: whole frames as the saver draws them (clear, Render, Present), by the wall clock,
// cycling through six views of the hall; fps is frames per second, cpu_ms the process CPU time per
// frame (all threads): on a machine shared with other work the wall clock says little, the CPU time
// still tells the cost.
//
// Run: ninja -C build bench_scene && build/bench/scene/bench_scene --benchmark_repetitions=3

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

#include "gl_trace.h"
#include "platform/d3d/headless_device.h"
#include "platform/d3d/gl_api.h"
#include "platform/d3dx/math.h"
#include "scene/church_scene.h"
#include "scene/scene_device_state.h"

namespace {

using namespace vm;

struct View {
    d3d::Vector3 eye, at;
};
const View kViews[] = {
    {{-400, 170, -330}, {-400, 230, 1700}},    // the nave from the entrance
    {{-400, 210, 1180}, {-400, 180, 1900}},    // at the altar
    {{-400, 320, 1000}, {-400, 640, -420}},    // back to the organ
    {{-560, 420, -260}, {-850, 760, 900}},     // along the clerestory
    {{-1060, 170, -330}, {-1060, 190, 1400}},  // the left aisle
    {{-400, 120, 250}, {-400, 1050, 760}},     // up at the ceiling
};

double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A headless device at the given size with the church on it, its clock at one second.
struct Church {
    d3d::HeadlessDevice headless;
    d3d::Device* device = nullptr;
    std::unique_ptr<scene::ChurchScene> scene;

    bool open(std::uint32_t width, std::uint32_t height) {
        if (!headless.open(width, height, 0, true)) return false;
        device = headless.device.get();
        scene::SetUpSceneDeviceState(*device);
        scene = std::make_unique<scene::ChurchScene>(scene::ChurchSceneHooks{nullptr, nullptr, [] { return 1u; }});
        scene->SetMirror(true);
        if (scene->Create(device) != 0 || scene->ChurchObjectCount() == 0) return false;
        scene->Update(1.0f);
        return true;
    }
    ~Church() {
        if (scene) scene->Release();
    }

    void draw(const View& view) {
        device->Clear(0, nullptr, d3d::clear::kTarget | d3d::clear::kZBuffer, 0xFF000000u, 1.0f, 0);
        device->BeginScene();
        device->SetTransform(d3d::TransformState::View, d3dx::lookAtLH(view.eye, view.at, {0, 1, 0}));
        scene->Render();
        device->EndScene();
    }
};

void BM_FrameAgainstReplay(benchmark::State& state) {
    Church church;
    if (!church.open(static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)))) {
        state.SkipWithError("no headless OpenGL device or no embedded church");
        return;
    }
    // Warm-up frames compile every program and make every sampler; the third is recorded.
    church.draw(kViews[0]);
    church.draw(kViews[0]);
    bench::GlTrace& trace = bench::GlTrace::instance();
    trace.start();
    church.draw(kViews[0]);
    trace.stop();
    glFinish();

    double sceneSeconds = 0, replaySeconds = 0;
    for (auto _ : state) {
        double t0 = processSeconds();
        church.draw(kViews[0]);
        glFinish();
        double t1 = processSeconds();
        trace.replay();
        glFinish();
        double t2 = processSeconds();
        sceneSeconds += t1 - t0;
        replaySeconds += t2 - t1;
        state.SetIterationTime(t1 - t0);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["scene_ms"] = sceneSeconds / n * 1e3;
    state.counters["replay_ms"] = replaySeconds / n * 1e3;
    state.counters["ratio"] = replaySeconds > 0 ? sceneSeconds / replaySeconds : 0;
    state.counters["gl_calls"] = static_cast<double>(trace.calls());
    state.counters["draws"] = static_cast<double>(trace.draws());
    state.counters["uploaded_kb"] = static_cast<double>(trace.uploadedBytes()) / 1024;
}

void BM_FramesPerSecond(benchmark::State& state) {
    Church church;
    if (!church.open(static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)))) {
        state.SkipWithError("no headless OpenGL device or no embedded church");
        return;
    }
    for (const View& v : kViews) church.draw(v);  // compiles every program
    std::size_t frame = 0;
    const double cpu0 = processSeconds();
    for (auto _ : state) {
        church.draw(kViews[frame++ % std::size(kViews)]);
        church.device->Present();
    }
    glFinish();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cpu_ms"] = (processSeconds() - cpu0) / static_cast<double>(state.iterations()) * 1e3;
}

BENCHMARK(BM_FrameAgainstReplay)->Args({1024, 768})->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_FramesPerSecond)
    ->Args({800, 600})
    ->Args({1024, 768})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
