/*
 * Carries out the DeviceSteps of the program over its own enumerator, device session and overlay
 * glyphs, together with the process-wide texture table and quad buffer pool. enumerate has to run
 * first, because chooseDisplayMode and createDevice both work from the adapters it found.
 * createDevice runs the setupState hook and then the loading-screen hook on the new device;
 * restore resets a lost device and attaches the pool to it again; releaseDevice frees the buffers,
 * then the session, then the enumerator. presentOnce and restoreGamma do nothing while no device
 * exists.
 */
#include "app/gfx_device_steps.h"

#include "base/log_file.h"
#include "engine/texture_table.h"
#include "gfx/gamma_ramp.h"
#include "gfx/loading_screen.h"
#include "gfx/quad_buffer_pool.h"
#include "platform/d3d/device.h"
#include "platform/os/windows.h"

namespace vm {

// The log is given to the enumerator and to the texture table before init, so init's messages
// already go into it; init's status is returned as it is.
int GfxDeviceSteps::enumerate(LogFile& log) {
    enumerator_.setLog(&log);
    engine::TextureTable::instance().setLog(&log);
    return enumerator_.init(options_);
}

// Without adapters the record stays untouched; otherwise the record's values are the request, and
// the enumerator's choice overwrites them, so a size it does not list comes back as the mode it
// chose.
void GfxDeviceSteps::chooseDisplayMode(SettingsRecord& settings) {
    if (enumerator_.adapterCount() == 0) return;
    enumerator_.selectMode(static_cast<std::uint32_t>(settings.Width), static_cast<std::uint32_t>(settings.Height),
                           static_cast<std::uint32_t>(settings.BitCount), settings.FSAA);
    const gfx::ModeSelection& chosen = enumerator_.selection();
    settings.Width = static_cast<std::int32_t>(chosen.width);
    settings.Height = static_cast<std::int32_t>(chosen.height);
    settings.BitCount = static_cast<std::int32_t>(gfx::bitsOf(chosen.format));
    settings.FSAA = static_cast<std::int32_t>(chosen.multisampleType);
}

int GfxDeviceSteps::createDevice(os::WindowHandle window, bool windowed, const SettingsRecord& settings, LogFile& log,
                                 const DeviceHook& setupState, const DeviceHook& showLoadingScreen) {
    const os::NativeWindow native = os::nativeWindow(window);
    // A window that reports no size, or a negative one, gets a 640 by 480 device.
    const auto width = static_cast<std::uint32_t>(native.width > 0 ? native.width : 640);
    const auto height = static_cast<std::uint32_t>(native.height > 0 ? native.height : 480);
    // The target stays headless unless the window is not headless and has an SDL or X11 window;
    // SDL is checked first, so it wins when both are present.
    d3d::PresentTarget target = d3d::PresentTarget::Headless(width, height);
    if (!native.headless && native.sdlWindow)
        target = d3d::PresentTarget::Sdl(static_cast<SDL_Window*>(native.sdlWindow));
    else if (!native.headless && native.x11Window)
        target = d3d::PresentTarget::X11(native.x11Window);
    gfx::DeviceSettings chosen{settings.UseDesktopSettings, settings.GmCntrl};
    // A host's window (XScreenSaver, preview) stays the host's: draw into it windowed.
    chosen.windowed = windowed || native.x11Window != 0;
    // Kept so that restore can attach the quad buffers to the same window again.
    window_ = window;
    const int r = session_.createDevice(enumerator_, target, width, height, chosen, engine::TextureTable::instance(),
                                        gfx::QuadBufferPool::instance(), window, &log);
    // On failure neither hook runs, and the session's status is returned: per DeviceSteps, 1 for
    // no desktop mode, 2 for no compatible device.
    if (r != 0) return r;
    // setupState runs before the completion line is logged and before the loading screen is shown.
    setupState(device());
    log.writeLine("Init D3D_Device Complete");
    showLoadingScreen(device());
    return 0;
}

void GfxDeviceSteps::restore(const DeviceHook& setupState, LogFile& log) {
    session_.restoreDevice(setupState, &log);
    // The screen rectangles are placed in the viewport, which a resized window's reset changed.
    gfx::QuadBufferPool::instance().attach(device(), static_cast<std::uint64_t>(window_));
}

int GfxDeviceSteps::showLoadingScreen(d3d::Device* device, int& rectBuffer, int& presentParity, LogFile& log) {
    return gfx::showLoadingScreen(device, gfx::QuadBufferPool::instance(), rectBuffer, presentParity, &log);
}

void GfxDeviceSteps::loadDigitGlyphs(LogFile& log) { glyphs_.loadGlyphs(engine::TextureTable::instance(), &log); }

void GfxDeviceSteps::drawOverlay(d3d::Device* device, const gfx::OverlayParams& params, int rectBuffer,
                                 const gfx::OverlaySwitches& switches, const gfx::LocalTime& time,
                                 int framesPerSecond) {
    glyphs_.params = params;
    glyphs_.drawOverlay(device, gfx::QuadBufferPool::instance(), rectBuffer, engine::TextureTable::instance(), switches,
                        time, framesPerSecond);
}

void GfxDeviceSteps::presentOnce() {
    if (d3d::Device* d = device()) d->Present();
}

void GfxDeviceSteps::restoreGamma() {
    // Sets the ramp for a gamma of 100 on the 10 to 200 percent scale that GmCntrl uses.
    if (d3d::Device* d = device()) d->SetGammaRamp(1, gfx::gammaRamp(100));
}

void GfxDeviceSteps::releaseTextures() { engine::TextureTable::instance().ReleaseAll(); }

void GfxDeviceSteps::releaseDevice() {
    // The buffers are released before the session, so none of them outlives its device.
    gfx::QuadBufferPool::instance().releaseAll();  // the buffers go before their device
    session_.release();
    enumerator_.release();
}

}  // namespace vm
