#pragma once
// The device steps of the program: the graphics layer's enumerator, device session, loading screen,
// overlay glyphs, the shared texture table and quad buffers.

#include "app/device_steps.h"
#include "gfx/device_enumerator.h"
#include "gfx/device_session.h"
#include "gfx/overlay.h"
#include "platform/d3d/direct3d.h"

namespace vm {

class GfxDeviceSteps : public DeviceSteps {
public:
    // options: the Direct3D object's, for tests that give it displays of their own.
    explicit GfxDeviceSteps(d3d::ObjectOptions options = {}) : options_(std::move(options)) {}

    int enumerate(LogFile& log) override;
    gfx::DeviceEnumerator* enumerator() override { return &enumerator_; }
    void chooseDisplayMode(SettingsRecord& settings) override;
    int createDevice(os::WindowHandle window, bool windowed, const SettingsRecord& settings, LogFile& log,
                     const DeviceHook& setupState, const DeviceHook& showLoadingScreen) override;
    d3d::Device* device() override { return session_.device(); }
    gfx::DeviceState testState() override { return session_.testState(); }
    void restore(const DeviceHook& setupState, LogFile& log) override;
    int showLoadingScreen(d3d::Device* device, int& rectBuffer, int& presentParity, LogFile& log) override;
    void loadDigitGlyphs(LogFile& log) override;
    void drawOverlay(d3d::Device* device, const gfx::OverlayParams& params, int rectBuffer,
                     const gfx::OverlaySwitches& switches, const gfx::LocalTime& time, int framesPerSecond) override;
    void presentOnce() override;
    void restoreGamma() override;
    void releaseTextures() override;
    void releaseDevice() override;

private:
    d3d::ObjectOptions options_;
    gfx::DeviceEnumerator enumerator_;
    gfx::DeviceSession session_;
    gfx::Overlay glyphs_;
    os::WindowHandle window_ = os::WindowHandle::None;  // the device's window
};

}  // namespace vm
