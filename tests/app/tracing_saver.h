#pragma once
// A SaverApp whose hooks and device steps write their names to a trace, on a fake platform, with a
// stand-in device so the frame hooks run. Runs end on their own: past a time budget the fake clock posts
// Quit and the fixture reports the overrun.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/device_steps.h"
#include "app/saver_app.h"
#include "platform/os/fake/fake_platform.h"
#include "platform/os/termination.h"
#include "platform/os/windows.h"

namespace vm::testing {

class TracingSaver;

// Device steps that note in the saver's trace what the saver asked of the device. The device they make
// is a stand-in that must never be called.
class TracingDeviceSteps final : public DeviceSteps {
public:
    explicit TracingDeviceSteps(TracingSaver& saver) : saver_(saver) {}

    int enumerate(LogFile&) override { return 0; }
    void chooseDisplayMode(SettingsRecord&) override {}
    int createDevice(os::WindowHandle, bool, const SettingsRecord&, LogFile&, const DeviceHook& setupState,
                     const DeviceHook& showLoadingScreen) override;
    d3d::Device* device() override { return made_ ? reinterpret_cast<d3d::Device*>(&deviceStandIn_) : nullptr; }
    gfx::DeviceState testState() override { return gfx::DeviceState::Ready; }
    void restore(const DeviceHook&, LogFile&) override {}
    int showLoadingScreen(d3d::Device*, int&, int&, LogFile&) override { return 0; }
    void loadDigitGlyphs(LogFile&) override {}
    void drawOverlay(d3d::Device*, const gfx::OverlayParams&, int, const gfx::OverlaySwitches&, const gfx::LocalTime&,
                     int) override {}
    void presentOnce() override;
    void restoreGamma() override;
    void releaseTextures() override;
    void releaseDevice() override;

private:
    TracingSaver& saver_;
    bool made_ = false;
    int deviceStandIn_ = 0;
};

class TracingSaver : public SaverApp {
public:
    TracingSaver() : SaverApp(std::make_unique<TracingDeviceSteps>(*this)) {}

    std::vector<std::string> trace;
    int deviceResult = 0;     // what createDevice reports
    int frameLimitTrace = 2;  // per-frame hooks traced for the first N frames only
    std::uint32_t passwordOption = 0;
    bool passwordOptionReadable = false;
    int snapshotResult = 0;   // what writing the --snapshot picture reports
    double elapsedSumMs = 0;  // the time steps updateFrame was given
    SettingsRecord settingsAtLoad;

    void setLaunch(std::vector<std::string> args, const char* environment = nullptr) {
        setLaunchOptions(parseLaunchOptions(args, environment));
    }
    void enableLog() { logEnabled_ = true; }
    void setExitOnMouseMove(bool on) { settings_.ExitOnMouseMove = on; }

    int initDefaults() override { return note("initDefaults"); }
    int readSceneOptions() override { return note("readSceneOptions"); }
    int initSound() override { return note("initSound"); }
    int freeSound() override { return note("freeSound"); }
    int checkCapabilities() override { return note("checkCapabilities"); }
    int setupDeviceState(d3d::Device*) override { return note("setupDeviceState"); }
    int showLoadingScreen(d3d::Device*) override { return note("showLoadingScreen"); }
    int loadScene(d3d::Device*) override {
        settingsAtLoad = settings();
        return note("loadScene");
    }
    int afterLoad(d3d::Device*) override { return note("afterLoad"); }
    int updateFrame(d3d::Device*, float elapsedMs) override {
        elapsedSumMs += static_cast<double>(elapsedMs);
        return frame("updateFrame");
    }
    int renderFrame(d3d::Device*) override { return frame("renderFrame"); }
    int releaseScene() override { return note("releaseScene"); }

    int note(const char* name) {
        trace.emplace_back(name);
        log().writeLine(name);
        return 0;
    }

protected:
    void readSettings() override { note("(settings read)"); }
    int writeSnapshot(const std::string&) override {
        note("(snapshot)");
        return snapshotResult;
    }
    bool readPasswordOption(std::uint32_t& value) override {
        value = passwordOption;
        return passwordOptionReadable;
    }

private:
    int frame(const char* name) {
        if (framesRendered() < frameLimitTrace) trace.emplace_back(name);
        return 0;
    }
};

inline int TracingDeviceSteps::createDevice(os::WindowHandle, bool, const SettingsRecord&, LogFile&,
                                            const DeviceHook& setupState, const DeviceHook& showLoadingScreen) {
    saver_.note("(device created)");
    if (saver_.deviceResult != 0) return saver_.deviceResult;
    made_ = true;
    setupState(device());
    showLoadingScreen(device());
    return 0;
}
inline void TracingDeviceSteps::presentOnce() { saver_.note("(present)"); }
inline void TracingDeviceSteps::restoreGamma() { saver_.note("(gamma restored)"); }
inline void TracingDeviceSteps::releaseTextures() { saver_.note("(textures released)"); }
inline void TracingDeviceSteps::releaseDevice() {
    saver_.note("(device released)");
    made_ = false;
}

struct SaverFixture : ::testing::Test {
    os::FakePlatform fake;
    os::ScopedPlatform installed{fake};
    TracingSaver app;
    bool overran = false;

    void SetUp() override {
        os::clearTerminationRequest();
        std::uint32_t deadline = fake.nowMs + 120000;
        fake.onSleep = [this, deadline](std::uint32_t) {
            if (!overran && static_cast<std::int32_t>(fake.nowMs - deadline) > 0) {
                overran = true;
                os::postQuitMessage(0);
            }
        };
    }

    // createSaver and run, as the entry point does.
    void start(std::vector<std::string> args, const char* environment = nullptr) {
        app.setLaunch(std::move(args), environment);
        app.createSaver();
        app.run();
    }
};

}  // namespace vm::testing
