#pragma once
// The graphics device as the application object drives it: adapters and display mode, the device,
// its loss and reset, the loading screen, the clock glyphs, the gamma ramp and the textures. SaverApp
// holds one and calls it at the fixed moments of its run; the program's is GfxDeviceSteps, tests give
// one that records what was asked of it.

#include <functional>

#include "gfx/device_session.h"
#include "gfx/overlay.h"
#include "platform/os/window_types.h"
#include "settings/settings.h"

namespace vm::gfx {
class DeviceEnumerator;
}  // namespace vm::gfx

namespace vm {

class LogFile;

class DeviceSteps {
public:
    virtual ~DeviceSteps() = default;

    // 0 when a usable adapter was found.
    virtual int enumerate(LogFile& log) = 0;
    // The adapters, modes and multisample types enumerate found, for the configuration dialog; null when
    // these steps list none.
    virtual gfx::DeviceEnumerator* enumerator() { return nullptr; }
    // Fits the record's Width, Height, BitCount and FSAA to the modes found and writes the choice back.
    virtual void chooseDisplayMode(SettingsRecord& settings) = 0;
    // The application's hook a new or reset device goes through.
    using DeviceHook = std::function<void(d3d::Device*)>;

    // A device on the window, set up by setupState and then shown with showLoadingScreen: 0 made;
    // 1 no desktop mode; 2 no compatible device. windowed: the device stays inside the window (a test
    // window, a host's window) and follows its size; otherwise it takes the screen.
    virtual int createDevice(os::WindowHandle window, bool windowed, const SettingsRecord& settings, LogFile& log,
                             const DeviceHook& setupState, const DeviceHook& showLoadingScreen) = 0;
    // The device createDevice made; null before it and after releaseDevice.
    virtual d3d::Device* device() = 0;
    virtual gfx::DeviceState testState() = 0;
    // Resets a lost device with the kept parameters; setupState runs on it once it works again.
    virtual void restore(const DeviceHook& setupState, LogFile& log) = 0;
    // rectBuffer receives the rectangle slot the overlay keeps using; presentParity flips per present.
    virtual int showLoadingScreen(d3d::Device* device, int& rectBuffer, int& presentParity, LogFile& log) = 0;
    virtual void loadDigitGlyphs(LogFile& log) = 0;
    // The clock and frame-rate overlay, inside the caller's scene.
    virtual void drawOverlay(d3d::Device* device, const gfx::OverlayParams& params, int rectBuffer,
                             const gfx::OverlaySwitches& switches, const gfx::LocalTime& time, int framesPerSecond) = 0;
    // Shows the back buffer once more, so a dialog appears over the picture.
    virtual void presentOnce() = 0;
    virtual void restoreGamma() = 0;
    virtual void releaseTextures() = 0;
    // The quad buffers, the device and the Direct3D object, in that order.
    virtual void releaseDevice() = 0;
};

}  // namespace vm
