// Process entry: the one application object exists before main runs; main installs the real platform,
// then starts and runs the saver, and returns its exit status (app/exit_status.h).

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/exit_status.h"
#include "app/launch_options.h"
#include "app/scene_saver.h"
#include "platform/os/platform.h"
#include "platform/os/sdl/sdl_platform.h"
#include "platform/os/termination.h"

namespace {

// Declared before the saver, so it is destroyed after it: the device and the sound the saver still
// holds after a closed window go while SDL is still up.
vm::os::SdlPlatform gSdl;
vm::SceneSaver gSaver;

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    vm::LaunchOptions options = vm::parseLaunchOptions(args, std::getenv("XSCREENSAVER_WINDOW"));
    if (options.help || options.version) {
        const std::string text = options.help ? vm::usageText() : vm::versionText();
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) == 0 ? vm::kExitOk : vm::kExitNotWritten;
    }
    if (!options.error.empty()) {
        std::fprintf(stderr, "vaultmere: %s (see vaultmere --help)\n", options.error.c_str());
        return vm::kExitBadArguments;
    }
    vm::os::installTerminationHandler();
    vm::os::ScopedPlatform installed(gSdl);
    gSaver.setLaunchOptions(std::move(options));
    gSaver.createSaver();
    gSaver.run();
    return gSaver.exitStatus();
}
