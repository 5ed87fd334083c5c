/*
 * Creates the run's single device from the enumerator's choice or from the desktop mode, tests it
 * for loss and resets it. createDevice tries the requested parameters first, then a fixed safe
 * mode. On success it hands the device to the texture table and the quad pool and sets the gamma.
 * The parameters it used stay in presentParams_ for restoreDevice; release sets the neutral ramp
 * before dropping the device.
 */
#include "gfx/device_session.h"

#include "base/log_file.h"
#include "engine/texture_table.h"
#include "gfx/gamma_ramp.h"
#include "gfx/quad_buffer_pool.h"

namespace vm::gfx {

namespace {

void writeLog(LogFile* log, std::string_view line) {
    if (log) log->writeLine(line);
}

// DevCaps bit of devices that can take transformed vertices from system memory; with a vertex
// shader version of at least 1.0 it means hardware vertex processing is worth asking for.
constexpr std::uint32_t kTlVertexSystemMemory = 0x40;
constexpr std::uint32_t kVertexShader10 = 0xFFFE0100u;
constexpr std::uint32_t kGammaCalibrate = 1;  // ask the device to calibrate the ramp

}  // namespace

int DeviceSession::createDevice(DeviceEnumerator& enumerator, const d3d::PresentTarget& target,
                                std::uint32_t clientWidth, std::uint32_t clientHeight, const DeviceSettings& settings,
                                engine::TextureTable& textures, QuadBufferPool& quads, os::WindowHandle window,
                                LogFile* log) noexcept {
    d3d::Direct3D* d3d = enumerator.direct3d();
    // Returns 2 when there is no Direct3D object or no adapter with a usable mode.
    if (!d3d || enumerator.adapterCount() == 0) return 2;
    d3d::DisplayMode desktop;
    // The desktop mode matters only with useDesktopSettings; otherwise a failed read is ignored
    // and desktop goes unused.
    if (d3d::Failed(d3d->GetAdapterDisplayMode(0, &desktop)) && settings.useDesktopSettings) {
        writeLog(log, "Cant get Desktop DisplayMode!");
        return 1;
    }
    presentParams_ = d3d::PresentParameters{};
    d3d::PresentParameters& pp = presentParams_;
    if (settings.useDesktopSettings) {
        pp.BackBufferWidth = clientWidth;
        pp.BackBufferHeight = clientHeight;
        // No 24-bit back buffers: the nearest 16-bit one.
        pp.BackBufferFormat = desktop.Format == d3d::Format::R8G8B8 ? d3d::Format::R5G6B5 : desktop.Format;
    } else {
        const DisplayModeEntry& mode = enumerator.currentMode();
        pp.BackBufferWidth = mode.width;
        pp.BackBufferHeight = mode.height;
        pp.BackBufferFormat = mode.format;
    }
    pp.Windowed = settings.windowed || target.kind == d3d::PresentTarget::Kind::X11Window;
    pp.SwapEffect = d3d::SwapEffect::Discard;
    pp.BackBufferCount = 1;
    const DeviceRecord& record = enumerator.currentDevice();
    pp.MultiSampleType = static_cast<d3d::MultisampleType>(record.multisampleType);
    pp.EnableAutoDepthStencil = true;
    pp.AutoDepthStencilFormat = record.depthFormat;
    // On adapter 0, HAL: when the chosen depth format does not match the back buffer format, D16
    // is used, and an unsupported multisample type falls back to none.
    if (d3d::Failed(d3d->CheckDepthStencilMatch(0, d3d::DevType::Hal, pp.BackBufferFormat, pp.BackBufferFormat,
                                                pp.AutoDepthStencilFormat)))
        pp.AutoDepthStencilFormat = d3d::Format::D16;
    if (d3d::Failed(
            d3d->CheckDeviceMultiSampleType(0, d3d::DevType::Hal, pp.BackBufferFormat, false, pp.MultiSampleType)))
        pp.MultiSampleType = d3d::MultisampleType::None;
    // Hardware vertex processing needs both the cap bit and a vertex shader version of at least
    // kVertexShader10; otherwise processing is in software.
    const bool hardware =
        (record.caps.DevCaps & kTlVertexSystemMemory) != 0 && record.caps.VertexShaderVersion >= kVertexShader10;
    const std::uint32_t behaviour =
        hardware ? d3d::create::kHardwareVertexProcessing : d3d::create::kSoftwareVertexProcessing;

    device_.reset();
    // Safe mode is 640 x 480, R5G6B5, D16, no multisampling and software vertex processing;
    // Windowed and the target stay as they were.
    if (d3d::Failed(d3d->CreateDevice(0, d3d::DevType::Hal, target, behaviour, &pp, &device_)) || !device_) {
        writeLog(log, "Cant create HAL D3D_Device, try use safe mode.");
        pp.MultiSampleType = d3d::MultisampleType::None;
        pp.AutoDepthStencilFormat = d3d::Format::D16;
        pp.BackBufferFormat = d3d::Format::R5G6B5;
        pp.BackBufferWidth = 640;
        pp.BackBufferHeight = 480;
        device_.reset();
        if (d3d::Failed(d3d->CreateDevice(0, d3d::DevType::Hal, target, d3d::create::kSoftwareVertexProcessing, &pp,
                                          &device_)) ||
            !device_) {
            device_.reset();
            writeLog(log, "Cant create any HAL D3D_Device!");
            return 2;
        }
    }
    // Holds only when the back buffer really has the client size; for example, a windowed desktop
    // device for an 800 x 600 client that fell back to safe mode (640 x 480) does not follow the
    // window.
    followsWindow_ = pp.Windowed && settings.useDesktopSettings && pp.BackBufferWidth == clientWidth &&
                     pp.BackBufferHeight == clientHeight;
    // The table learns the device and the back buffer format here, so its loads do nothing until a
    // createDevice succeeds.
    textures.Init(d3d, device_.get(), pp.BackBufferFormat, window);
    quads.attach(device_.get(), static_cast<std::uint64_t>(window));
    device_->SetGammaRamp(kGammaCalibrate, gammaRamp(settings.gmCntrl));
    writeLog(log, "Create D3D_Device Complete");
    return 0;
}

DeviceState DeviceSession::testState() noexcept {
    if (!device_) return DeviceState::Lost;
    const d3d::Result r = device_->TestCooperativeLevel();
    if (r == d3d::kOk) return DeviceState::Ready;
    // Any other result, as well as having no device, counts as Lost.
    return r == d3d::kErrDeviceNotReset ? DeviceState::Resettable : DeviceState::Lost;
}

void DeviceSession::restoreDevice(const std::function<void(d3d::Device*)>& setupState, LogFile* log) noexcept {
    if (!device_) return;
    writeLog(log, "Device was lost.");
    writeLog(log, "Try to restore.");
    // Zero sizes: the window's size now, which a resized window asks the reset for.
    if (followsWindow_) presentParams_.BackBufferWidth = presentParams_.BackBufferHeight = 0;
    // A failed reset is retried when the device next reports it can be reset.
    device_->Reset(&presentParams_);
    // setupState runs whether or not Reset succeeded.
    if (setupState) setupState(device_.get());
    writeLog(log, "Restore state to complete.");
    writeLog(log, "");
}

void DeviceSession::release() noexcept {
    if (!device_) return;
    // 100 is the neutral gamma, so the display gets an unaltered ramp back.
    device_->SetGammaRamp(kGammaCalibrate, gammaRamp(100));
    device_.reset();
}

}  // namespace vm::gfx
