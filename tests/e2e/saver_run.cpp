/*
 * Gives each test a private X server and a temporary home and runtime folder, starts the program
 * there with a fixed environment, and polls the display until the scene appears. SetUp must run
 * before start, which needs the display name and the folders.
 */
#include "saver_run.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace vm::e2e {

namespace fs = std::filesystem;

std::string hexWindow(std::uint64_t window) {
    char text[32];
    // For example, window 255 becomes "0xff".
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(window));
    return text;
}

// At 1024x768 the rectangle covers columns 0..306 and rows 0..75, and more than 8 white pixels
// there count as the digits.
bool showsFrameRate(const Picture& picture) { return picture.brightPixelsIn(0, 0, 0.3, 0.1) > 8; }

void SaverRun::SetUp() {
    x = std::make_unique<XServer>(1024, 768);
    if (!x->started()) GTEST_SKIP() << "needs Xvfb: " << x->why();
    std::string base = (fs::temp_directory_path() / "vm-e2e-XXXXXX").string();
    // mkdtemp creates the folder and rewrites the XXXXXX inside base in place, so afterwards base
    // names the created folder.
    ASSERT_NE(::mkdtemp(base.data()), nullptr);
    home = base + "/home";
    runtime = base + "/runtime";
    fs::create_directories(home);
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
}

void SaverRun::TearDown() {
    x.reset();
    // home stays empty when SetUp skipped before mkdtemp, so nothing is removed; otherwise its
    // parent, the whole temporary folder, goes.
    if (!home.empty()) fs::remove_all(fs::path(home).parent_path());
}

std::unique_ptr<Process> SaverRun::start(std::vector<std::string> args,
                                         std::map<std::string, std::string> environment) {
    args.insert(args.begin(), VM_VAULTMERE_BINARY);
    args.push_back("--fps");
    std::map<std::string, std::string> env = {
        {"DISPLAY", x->name()},      {"WAYLAND_DISPLAY", ""},      {"HOME", home},
        {"XDG_CONFIG_HOME", home},   {"XDG_RUNTIME_DIR", runtime}, {"XSCREENSAVER_WINDOW", ""},
        {"SDL_AUDIODRIVER", "dummy"}};
    for (auto& [name, value] : environment) env[name] = value;
    // Each run gets its own output files: home/run1.out, then home/run2.out, and so on.
    auto process = std::make_unique<Process>(std::move(args), env, home + "/run" + std::to_string(++runs));
    EXPECT_TRUE(process->started());
    return process;
}

Picture SaverRun::waitForScene(std::uint64_t window) {
    Picture last;
    waitUntil(
        [&] {
            last = x->read(window);
            return looksLikeTheScene(last) && showsFrameRate(last);
        },
        kPatience);
    // The last picture is returned whether or not the wait succeeded, so callers check it again.
    return last;
}

std::vector<std::string> SaverRun::runtimeFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(runtime)) names.push_back(entry.path().filename().string());
    return names;
}

void SaverRun::keep(const Picture& picture, const std::string& name) const {
    picture.savePng(pictureFolder() + "/" + name + ".png");
}

}  // namespace vm::e2e
