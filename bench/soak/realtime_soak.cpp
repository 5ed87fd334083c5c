// The saver as it runs for real (SceneSaver on SDL's offscreen driver, the real device, the embedded
// media, the measured frame time), headless, for a given time: an hour by default.
//
//   bench_soak [SECONDS [FPS]]
//
// FPS (default 60) paces the frames as a display's vertical sync would: after each frame the saver
// waits for the next 1/FPS tick, so the run costs what the saver costs on a screen, not a whole core;
// 0 runs frames back to back. Reported: resident memory (RSS) when the first frame is drawn and at
// the end, and the CPU time of the whole process (every thread) per frame over the first and the last
// ten minutes (a sixth of the run when it is shorter than an hour).

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/launch_options.h"
#include "app/scene_saver.h"
#include "platform/os/registry.h"
#include "platform/os/sdl/sdl_platform.h"
#include "platform/os/windows.h"

namespace {

using Clock = std::chrono::steady_clock;

double cpuSeconds() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

double residentMegabytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Sample {
    double seconds = 0;  // since the first frame
    long frames = 0;
    double cpu = 0;
};

class SoakSaver : public vm::SceneSaver {
public:
    SoakSaver(double seconds, double fps) : runSeconds_(seconds), window_(seconds >= 3600 ? 600 : seconds / 6) {
        if (fps > 0) tick_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
    }

    int renderFrame(vm::d3d::Device* device) override {
        const int r = SceneSaver::renderFrame(device);
        const Clock::time_point now = Clock::now();
        if (frames_ == 0) {
            start_ = next_ = now;
            rssStart_ = residentMegabytes();
        }
        ++frames_;
        const double t = std::chrono::duration<double>(now - start_).count();
        if (samples_.empty() || (samples_.size() == 1 && t >= window_) ||
            (samples_.size() == 2 && t >= runSeconds_ - window_)) {
            samples_.push_back({t, frames_, cpuSeconds()});
        }
        if (t >= runSeconds_) {
            samples_.push_back({t, frames_, cpuSeconds()});
            rssEnd_ = residentMegabytes();
            vm::os::postQuitMessage(0);
        }
        if (tick_.count() > 0) {
            next_ += tick_;
            if (next_ < now) next_ = now;  // a late frame does not make the next ones hurry
            std::this_thread::sleep_until(next_);
        }
        return r;
    }

    void report() const {
        if (samples_.size() < 4) {
            std::printf("bench_soak: the run ended after %ld frames, before its last window\n", frames_);
            return;
        }
        auto perFrame = [](const Sample& a, const Sample& b) {
            return b.frames > a.frames ? (b.cpu - a.cpu) * 1000.0 / static_cast<double>(b.frames - a.frames) : 0.0;
        };
        std::printf("frames %ld in %.0f s (%.1f per second)\n", frames_, samples_[3].seconds,
                    static_cast<double>(frames_) / samples_[3].seconds);
        std::printf("resident memory: %.1f MB at the first frame, %.1f MB at the end\n", rssStart_, rssEnd_);
        std::printf(
            "CPU per frame: %.3f ms over the first %.0f s (%ld frames), %.3f ms over the last %.0f s "
            "(%ld frames)\n",
            perFrame(samples_[0], samples_[1]), samples_[1].seconds, samples_[1].frames - samples_[0].frames,
            perFrame(samples_[2], samples_[3]), samples_[3].seconds - samples_[2].seconds,
            samples_[3].frames - samples_[2].frames);
    }

protected:
    void readSettings() override {
        SceneSaver::readSettings();
        settings_.Music = false;  // a machine without sound: the same everywhere
        settings_.ShowTime = true;
        settings_.ShowFPS = true;
    }

private:
    double runSeconds_;
    double window_;
    Clock::duration tick_{};
    Clock::time_point start_, next_;
    long frames_ = 0;
    double rssStart_ = 0, rssEnd_ = 0;
    std::vector<Sample> samples_;
};

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3600;
    const double fps = argc > 2 ? std::atof(argv[2]) : 60;
    if (seconds <= 0 || fps < 0) {
        std::fputs("usage: bench_soak [SECONDS [FPS]]\n", stderr);
        return 2;
    }
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);  // headless even where there is a display
    vm::os::useInMemoryRegistry();                // the defaults, never the user's own settings
    vm::os::SdlPlatform sdl;
    vm::os::ScopedPlatform installed(sdl);
    SoakSaver saver(seconds, fps);
    // The test window (600 x 400), frames until the bench ends the run.
    const std::vector<std::string> args = {"vaultmere", "/t", "--frames", "1000000000"};
    saver.setLaunchOptions(vm::parseLaunchOptions(args, nullptr));
    saver.createSaver();
    saver.run();
    saver.report();
    return 0;
}
