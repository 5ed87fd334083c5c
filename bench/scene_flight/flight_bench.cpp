// What a track change costs: the frame in which the camera reaches a track's end also renders the scene
// once more into the fade target, starts the next track and draws the fade over the new view. Measured
// against an ordinary frame (same view, no fade) by the saver's own hooks, the two kinds interleaved
// frame by frame so that the host's drift over the run hits both alike. Each frame ends with a read of
// the picture, so the rasteriser's work (llvmpipe threads) is inside the frame it belongs to.
//
// Reported per kind: the median wall time and the median CPU time of the whole process (all threads),
// in milliseconds, and the ratios change / ordinary.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/launch_options.h"
#include "app/scene_saver.h"
#include "gfx/quad_buffer_pool.h"
#include "platform/d3d/headless_device.h"
#include "platform/os/fake/fake_platform.h"

namespace {

using namespace vm;

constexpr std::uint32_t kWidth = 800, kHeight = 600;

// Little-endian Cam_Tracks.bin: every track one straight segment from the same eye toward +z, looking at
// the altar. Track 0 crawls (it never ends in a run); tracks 1 and 2 are 0.05 long at 30 units a second,
// so one frame of 1/30 s ends them.
std::vector<std::uint8_t> benchTracks() {
    std::vector<std::uint8_t> b;
    auto u8 = [&](std::uint8_t v) { b.push_back(v); };
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto f32 = [&](float f) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, 4);
        u32(bits);
    };
    auto point = [&](float z, bool look, float speed) {
        f32(-400), f32(220), f32(z), u8(look ? 1 : 0);
        if (look) f32(-400), f32(180), f32(1470);
        f32(speed), f32(0);
    };
    u32(3);
    for (int t = 0; t < 3; ++t) {
        const float length = t == 0 ? 10.0f : 0.05f, speed = t == 0 ? 0.01f : 30.0f;
        u32(4), u8(0), u8(0);
        point(300, true, speed);
        point(300 + length / 3, false, 0);
        point(300 + 2 * length / 3, false, 0);
        point(300 + length, false, speed);
    }
    return b;
}

class BenchSaver : public SceneSaver {
public:
    // Untimed preparation of the next frame: the crawling track, or a track that the frame will end;
    // no fade left over from an earlier change.
    void prepare(bool trackChange) {
        camera_.StartTrack(trackChange ? 1 : 0);
        fade_.Advance(100.0f);
    }

protected:
    std::vector<std::uint8_t> readSceneFile(const char* name) override {
        if (std::string(name) == scene::kCameraTracksFile) return benchTracks();
        return SceneSaver::readSceneFile(name);
    }
};

double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_TrackChangeAgainstOrdinaryFrame(benchmark::State& state) {
    os::FakePlatform fake;
    os::ScopedPlatform installed(fake);
    d3d::HeadlessDevice headless;
    if (!headless.open(kWidth, kHeight, 0, true)) {
        state.SkipWithError("no headless OpenGL device");
        return;
    }
    d3d::Device* device = headless.device.get();
    {
        BenchSaver saver;
        const std::vector<std::string> args = {"bench", "--seed", "1", "--step-ms", "33"};
        saver.setLaunchOptions(parseLaunchOptions(args, nullptr));
        saver.initDefaults();
        saver.settings().Music = false;
        saver.settings().ShowTime = false;
        saver.settings().ShowFPS = false;
        saver.setupDeviceState(device);
        saver.loadScene(device);

        std::vector<double> wall[2], cpu[2];  // [0] ordinary, [1] track change
        d3d::Image picture;
        long changes = 0;
        for (auto _ : state) {
            for (int kind = 0; kind < 2; ++kind) {
                saver.prepare(kind == 1);
                const long changesBefore = saver.trackChanges();
                const double cpuStart = processCpuMs();
                const auto start = std::chrono::steady_clock::now();
                saver.updateFrame(device, 0);
                saver.renderFrame(device);
                device->ReadRenderTarget(&picture);
                const auto end = std::chrono::steady_clock::now();
                cpu[kind].push_back(processCpuMs() - cpuStart);
                wall[kind].push_back(std::chrono::duration<double, std::milli>(end - start).count());
                changes += saver.trackChanges() - changesBefore;
                if ((saver.trackChanges() > changesBefore) != (kind == 1)) state.SkipWithError("wrong kind of frame");
            }
        }
        const double ordinaryWall = median(wall[0]), changeWall = median(wall[1]);
        const double ordinaryCpu = median(cpu[0]), changeCpu = median(cpu[1]);
        state.counters["ordinary_wall_ms"] = ordinaryWall;
        state.counters["change_wall_ms"] = changeWall;
        state.counters["wall_ratio"] = ordinaryWall > 0 ? changeWall / ordinaryWall : 0;
        state.counters["ordinary_cpu_ms"] = ordinaryCpu;
        state.counters["change_cpu_ms"] = changeCpu;
        state.counters["cpu_ratio"] = ordinaryCpu > 0 ? changeCpu / ordinaryCpu : 0;
        state.counters["changes"] = static_cast<double>(changes);
        saver.releaseScene();
    }
    gfx::QuadBufferPool::instance().releaseAll();  // before its device
}
BENCHMARK(BM_TrackChangeAgainstOrdinaryFrame)->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace
