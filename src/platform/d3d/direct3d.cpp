// The Direct3D object: adapters from SDL's displays, capabilities probed from GL once, format checks
// and device creation.

#include "platform/d3d/direct3d.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/d3d/device.h"
#include "platform/d3d/device_core.h"
#include "platform/d3d/gl_api.h"
#include "platform/d3d/gl_context.h"
#include "platform/d3d/gl_name.h"

namespace vm::d3d {

namespace {

// Texture side the device offers at most, whatever GL allows: textures of untrusted images stay
// within 64 MiB, and the hardware this program was made for offered no more.
constexpr std::uint32_t kTextureSizeLimit = 4096;
// Display modes kept per adapter; SDL lists every refresh rate separately.
constexpr std::size_t kMaxModes = 512;

// One adapter per reported display, or one from the options or the headless fallback: its
// identifier text, its deduplicated mode list and its desktop mode.
struct Adapter {
    AdapterIdentifier identifier;
    std::vector<DisplayMode> modes;
    DisplayMode desktop;
};

// Limits read once from a throwaway GL context; ok is set only when a non-zero texture size was
// read.
struct Probe {
    bool ok = false;
    std::string renderer;
    std::uint32_t maxTextureSize = 0;
    std::uint32_t maxTargetSize = 0;
    std::uint32_t sampleMask = 0;
};

// Needs a current context. The target limit is the smallest of renderbuffer, texture and both
// viewport limits, floored at zero: with 16384 for all but an 8192 viewport height, maxTargetSize
// is 8192.
void ReadLimits(Probe* p) {
    GLint maxTex = 0, maxRb = 0, maxSamples = 0, maxViewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRb);
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    p->renderer = renderer ? renderer : "OpenGL";
    p->maxTextureSize = static_cast<std::uint32_t>(std::max(maxTex, 0));
    p->maxTargetSize =
        static_cast<std::uint32_t>(std::max(0, std::min({maxRb, maxTex, maxViewport[0], maxViewport[1]})));
    // A sample count counts only when GL gives exactly that many for colour and for depth.
    for (GLint n = 2; n <= 16 && n <= maxSamples; ++n) {
        // A count is kept only if both a colour and a depth-stencil 4x4 renderbuffer report
        // exactly n samples; a driver that rounds 3 up to 4 reports 4, so bit 3 stays clear.
        bool exact = true;
        for (GLenum internal : {GLenum{GL_RGBA8}, GLenum{GL_DEPTH24_STENCIL8}}) {
            const detail::GlRenderbuffer rb = detail::NewRenderbuffer();
            glBindRenderbuffer(GL_RENDERBUFFER, rb.get());
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, internal, 4, 4);
            GLint got = 0;
            glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &got);
            if (got != n) exact = false;
        }
        // Every pending error is drained so a storage call rejected for some count cannot surface
        // later in an unrelated glGetError check.
        while (glGetError() != GL_NO_ERROR) {
        }
        // Bit n marks n samples, e.g. 4 samples sets 1u << 4 = 0x10.
        if (exact) p->sampleMask |= 1u << n;
    }
    p->ok = p->maxTextureSize > 0;
}

// Tries a 1x1 headless context first; the context goes out of scope right after the limits are
// read. If both attempts fail, the returned probe has ok false.
Probe RunProbe() {
    Probe p;
    std::string error;
    if (auto ctx = detail::GlContext::Create(PresentTarget::Headless(1, 1), &error)) {
        ReadLimits(&p);
        return p;
    }
    // No surfaceless EGL (another driver): a hidden window's context answers the same questions.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return p;
    // The video subsystem initialised for this fallback is released before returning, whether or
    // not the window or its context could be created.
    if (SDL_Window* w = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN)) {
        if (auto ctx = detail::GlContext::Create(PresentTarget::Sdl(w), &error)) ReadLimits(&p);
        SDL_DestroyWindow(w);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return p;
}

// Picks a format by bytes per pixel; 16-bit formats are X1R5G5B5 only for the two 555 layouts and
// R5G6B5 otherwise, and any other size falls back to X8R8G8B8.
Format FormatOfSdl(Uint32 sdlFormat) {
    switch (SDL_BYTESPERPIXEL(sdlFormat)) {
        case 4: return Format::X8R8G8B8;
        case 3: return Format::R8G8B8;
        case 2:
            return sdlFormat == SDL_PIXELFORMAT_RGB555 || sdlFormat == SDL_PIXELFORMAT_ARGB1555 ? Format::X1R5G5B5
                                                                                                : Format::R5G6B5;
        default: return Format::X8R8G8B8;
    }
}

// Silently drops modes once 512 are kept, and skips a mode equal to a kept one in all four fields,
// found by a linear scan.
void AddMode(std::vector<DisplayMode>* modes, DisplayMode m) {
    if (modes->size() >= kMaxModes) return;
    for (const auto& e : *modes)
        if (e.Width == m.Width && e.Height == m.Height && e.RefreshRate == m.RefreshRate && e.Format == m.Format)
            return;
    modes->push_back(m);
}

// The device draws into its own back buffer and scales it onto the window, so every display size
// works in both 32-bit and 16-bit colour.
void AddBothDepths(std::vector<DisplayMode>* modes, std::uint32_t w, std::uint32_t h, std::uint32_t refresh) {
    AddMode(modes, DisplayMode{w, h, refresh, Format::X8R8G8B8});
    AddMode(modes, DisplayMode{w, h, refresh, Format::R5G6B5});
}

// snprintf cuts the text to 511 characters and always ends it with a terminator.
void SetText(char (&dst)[512], const std::string& s) { std::snprintf(dst, sizeof dst, "%s", s.c_str()); }

// Six sizes in two depths give 12 modes, all at 60 Hz, with a 1024x768 desktop.
Adapter HeadlessAdapter(const std::string& renderer) {
    Adapter a;
    SetText(a.identifier.Driver, "vaultmere-gl");
    SetText(a.identifier.Description, renderer + " (offscreen)");
    static constexpr std::uint32_t kSizes[][2] = {{640, 480},  {800, 600},   {1024, 768},
                                                  {1280, 720}, {1280, 1024}, {1920, 1080}};
    for (const auto& s : kSizes) AddBothDepths(&a.modes, s[0], s[1], 60);
    a.desktop = DisplayMode{1024, 768, 60, Format::X8R8G8B8};
    return a;
}

// At most 16 displays are read, and the video subsystem is released before returning; refresh
// rates below zero become 0 and modes with non-positive sides are skipped.
std::vector<Adapter> SdlAdapters(const std::string& renderer) {
    std::vector<Adapter> out;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return out;
    const int displays = SDL_GetNumVideoDisplays();
    for (int d = 0; d < displays && d < 16; ++d) {
        Adapter a;
        SetText(a.identifier.Driver, "vaultmere-gl");
        const char* name = SDL_GetDisplayName(d);
        SetText(a.identifier.Description, renderer + " on " + (name ? name : "display"));
        const int n = SDL_GetNumDisplayModes(d);
        for (int i = 0; i < n; ++i) {
            SDL_DisplayMode m;
            if (SDL_GetDisplayMode(d, i, &m) != 0 || m.w <= 0 || m.h <= 0) continue;
            AddBothDepths(&a.modes, static_cast<std::uint32_t>(m.w), static_cast<std::uint32_t>(m.h),
                          static_cast<std::uint32_t>(std::max(m.refresh_rate, 0)));
        }
        SDL_DisplayMode desk;
        // If the desktop query fails, the desktop stays default, so GetAdapterDisplayMode later
        // reports it as not available; if no mode survived, the desktop size is offered in both
        // depths.
        if (SDL_GetDesktopDisplayMode(d, &desk) == 0 && desk.w > 0 && desk.h > 0) {
            a.desktop =
                DisplayMode{static_cast<std::uint32_t>(desk.w), static_cast<std::uint32_t>(desk.h),
                            static_cast<std::uint32_t>(std::max(desk.refresh_rate, 0)), FormatOfSdl(desk.format)};
            if (a.modes.empty()) AddBothDepths(&a.modes, a.desktop.Width, a.desktop.Height, a.desktop.RefreshRate);
        }
        out.push_back(std::move(a));
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return out;
}

bool IsDisplayFormat(Format f) { return f == Format::X8R8G8B8 || f == Format::R5G6B5 || f == Format::X1R5G5B5; }

}  // namespace

struct Direct3D::Impl {
    std::vector<Adapter> adapters;
    Probe probe;
    Caps caps;
};

// Any version other than kSdkVersion gets no object. The texture side is the least of the GL
// limit, 4096 and a non-zero option: GL 16384 with option 2048 gives 2048, and option 0 adds no
// limit.
std::unique_ptr<Direct3D> Direct3D::Create(std::uint32_t sdkVersion, const ObjectOptions& options) noexcept {
    if (sdkVersion != kSdkVersion) return nullptr;
    try {
        auto impl = std::make_unique<Impl>();
        impl->probe = RunProbe();
        if (!impl->probe.ok) return nullptr;
        if (options.multisampleMask) impl->probe.sampleMask &= options.multisampleMask;
        std::uint32_t texSize = std::min(impl->probe.maxTextureSize, kTextureSizeLimit);
        if (options.maxTextureSize) texSize = std::min(texSize, options.maxTextureSize);

        // Adapters come from the caller's displays if any are given, else from SDL unless headless
        // is requested; the next step guarantees at least one adapter.
        if (!options.displays.empty()) {
            for (const auto& d : options.displays) {
                Adapter a;
                SetText(a.identifier.Driver, "vaultmere-gl");
                SetText(a.identifier.Description, d.name);
                for (const auto& m : d.modes) AddMode(&a.modes, m);
                a.desktop = d.desktop;
                impl->adapters.push_back(std::move(a));
            }
        } else if (!options.headless) {
            impl->adapters = SdlAdapters(impl->probe.renderer);
        }
        if (impl->adapters.empty()) impl->adapters.push_back(HeadlessAdapter(impl->probe.renderer));

        Caps& c = impl->caps;
        c.DeviceType = DevType::Hal;
        c.DevCaps = devcaps::kTlVertexSystemMemory | devcaps::kTlVertexVideoMemory | devcaps::kHwTransformAndLight;
        c.MaxTextureWidth = c.MaxTextureHeight = texSize;
        c.MaxActiveLights = detail::kMaxLights;
        c.MaxVertexBlendMatrices = detail::kBlendMatrices;
        // Stages and textures report the drawn count, though the state calls accept kMaxStages.
        c.MaxTextureBlendStages = detail::kDrawnStages;
        c.MaxSimultaneousTextures = detail::kDrawnStages;
        c.MaxPrimitiveCount = 0xFFFFF;
        c.MaxVertexIndex = 0xFFFFFF;
        c.VertexShaderVersion = VertexShaderVersion(1, 1);
        c.PixelShaderVersion = 0;
        return std::unique_ptr<Direct3D>(new Direct3D(std::move(impl)));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

Direct3D::Direct3D(std::unique_ptr<Impl> impl) noexcept : impl_(std::move(impl)) {}
Direct3D::~Direct3D() = default;

std::uint32_t Direct3D::GetAdapterCount() const noexcept { return static_cast<std::uint32_t>(impl_->adapters.size()); }

Result Direct3D::GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t, AdapterIdentifier* out) const noexcept {
    if (!out || adapter >= impl_->adapters.size()) return kErrInvalidCall;
    *out = impl_->adapters[adapter].identifier;
    return kOk;
}

std::uint32_t Direct3D::GetAdapterModeCount(std::uint32_t adapter) const noexcept {
    return adapter < impl_->adapters.size() ? static_cast<std::uint32_t>(impl_->adapters[adapter].modes.size()) : 0;
}

Result Direct3D::EnumAdapterModes(std::uint32_t adapter, std::uint32_t mode, DisplayMode* out) const noexcept {
    if (!out || adapter >= impl_->adapters.size() || mode >= impl_->adapters[adapter].modes.size())
        return kErrInvalidCall;
    *out = impl_->adapters[adapter].modes[mode];
    return kOk;
}

// A desktop with zero width or height or an unknown format is reported as not available rather
// than copied out.
Result Direct3D::GetAdapterDisplayMode(std::uint32_t adapter, DisplayMode* out) const noexcept {
    if (!out || adapter >= impl_->adapters.size()) return kErrInvalidCall;
    const DisplayMode& d = impl_->adapters[adapter].desktop;
    if (d.Width == 0 || d.Height == 0 || d.Format == Format::Unknown) return kErrNotAvailable;
    *out = d;
    return kOk;
}

Result Direct3D::GetDeviceCaps(std::uint32_t adapter, DevType type, Caps* out) const noexcept {
    if (!out || adapter >= impl_->adapters.size()) return kErrInvalidCall;
    if (type != DevType::Hal) return kErrNotAvailable;
    *out = impl_->caps;
    // Every adapter shares one caps set; only the ordinal differs.
    out->AdapterOrdinal = adapter;
    return kOk;
}

Result Direct3D::CheckDeviceType(std::uint32_t adapter, DevType type, Format displayFormat, Format backBufferFormat,
                                 bool windowed) const noexcept {
    if (adapter >= impl_->adapters.size()) return kErrInvalidCall;
    if (type != DevType::Hal || !IsBackBufferFormat(backBufferFormat)) return kErrNotAvailable;
    // The display format is checked only for fullscreen; windowed devices accept any display
    // format.
    if (!windowed && !IsDisplayFormat(displayFormat)) return kErrNotAvailable;
    return kOk;
}

// For surfaces, depth-stencil use is tested before render-target use; textures never take depth
// use, and render-target textures accept only three formats. Other resource types are never
// available.
Result Direct3D::CheckDeviceFormat(std::uint32_t adapter, DevType type, Format, std::uint32_t use,
                                   ResourceType resourceType, Format checkFormat) const noexcept {
    if (adapter >= impl_->adapters.size()) return kErrInvalidCall;
    if (type != DevType::Hal) return kErrNotAvailable;
    const bool rt = (use & usage::kRenderTarget) != 0;
    const bool ds = (use & usage::kDepthStencil) != 0;
    if (resourceType == ResourceType::Surface) {
        if (ds) return IsDepthFormat(checkFormat) ? kOk : kErrNotAvailable;
        if (rt) return IsBackBufferFormat(checkFormat) ? kOk : kErrNotAvailable;
        return IsTextureFormat(checkFormat) ? kOk : kErrNotAvailable;
    }
    if (resourceType == ResourceType::Texture) {
        if (ds) return kErrNotAvailable;
        if (rt)
            return checkFormat == Format::A8R8G8B8 || checkFormat == Format::X8R8G8B8 || checkFormat == Format::R5G6B5
                       ? kOk
                       : kErrNotAvailable;
        return IsTextureFormat(checkFormat) ? kOk : kErrNotAvailable;
    }
    return kErrNotAvailable;
}

Result Direct3D::CheckDepthStencilMatch(std::uint32_t adapter, DevType type, Format, Format renderTargetFormat,
                                        Format depthStencilFormat) const noexcept {
    if (adapter >= impl_->adapters.size()) return kErrInvalidCall;
    if (type != DevType::Hal) return kErrNotAvailable;
    return IsDepthFormat(depthStencilFormat) && IsBackBufferFormat(renderTargetFormat) ? kOk : kErrNotAvailable;
}

Result Direct3D::CheckDeviceMultiSampleType(std::uint32_t adapter, DevType type, Format surfaceFormat, bool,
                                            MultisampleType multisample) const noexcept {
    if (adapter >= impl_->adapters.size()) return kErrInvalidCall;
    if (type != DevType::Hal) return kErrNotAvailable;
    if (!IsBackBufferFormat(surfaceFormat) && !IsDepthFormat(surfaceFormat)) return kErrNotAvailable;
    const auto n = static_cast<std::uint32_t>(multisample);
    // Zero means no multisampling and is always accepted; 1 and counts above 16 are rejected, and
    // 2 to 16 need their probe bit, e.g. a mask of 0x14 accepts 2 and 4 but not 8.
    if (n == 0) return kOk;
    if (n == 1 || n > 16) return kErrNotAvailable;
    return (impl_->probe.sampleMask & (1u << n)) ? kOk : kErrNotAvailable;
}

Result Direct3D::CreateDevice(std::uint32_t adapter, DevType type, const PresentTarget& target,
                              std::uint32_t behaviorFlags, PresentParameters* params,
                              std::unique_ptr<Device>* out) noexcept {
    if (!out) return kErrInvalidCall;
    // The output is emptied first, so every failure below leaves no device behind.
    out->reset();
    if (!params || adapter >= impl_->adapters.size()) return kErrInvalidCall;
    if (type != DevType::Hal) return kErrNotAvailable;
    const std::uint32_t vp = behaviorFlags & (create::kSoftwareVertexProcessing | create::kHardwareVertexProcessing |
                                              create::kMixedVertexProcessing);
    // Exactly one vertex-processing flag must be set: vp & (vp - 1) is zero only for a single bit,
    // so software plus hardware gives two bits and an invalid call.
    if (vp == 0 || (vp & (vp - 1)) != 0) return kErrInvalidCall;
    PresentParameters p = *params;
    // An unknown back buffer format takes the desktop's, or X8R8G8B8 when the desktop's cannot be
    // a back buffer.
    if (p.BackBufferFormat == Format::Unknown) {
        p.BackBufferFormat = impl_->adapters[adapter].desktop.Format;
        if (!IsBackBufferFormat(p.BackBufferFormat)) p.BackBufferFormat = Format::X8R8G8B8;
    }
    if (Failed(CheckDeviceMultiSampleType(adapter, type, p.BackBufferFormat, p.Windowed, p.MultiSampleType)))
        return kErrNotAvailable;
    try {
        auto core = std::make_unique<detail::DeviceCore>();
        // Init works on the local copy and the target size is capped at 16384; the caller's
        // parameters are overwritten only after the device exists.
        Result r =
            core->Init(target, impl_->caps, impl_->probe.sampleMask, std::min(impl_->probe.maxTargetSize, 16384u), &p);
        if (Failed(r)) return r;
        out->reset(new Device(std::move(core)));
    } catch (const std::bad_alloc&) {
        return kErrOutOfMemory;
    }
    *params = p;
    return kOk;
}

}  // namespace vm::d3d
