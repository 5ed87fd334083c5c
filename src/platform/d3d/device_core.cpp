// Device core: creation and teardown, the resource registry, and the state defaults.

#include "platform/d3d/device_core.h"

#include <SDL2/SDL.h>

#include <string>

#include "platform/d3d/window_watch.h"

namespace vm::d3d::detail {

// ---------------------------------------------------------------------------------------------
// creation and teardown

Result DeviceCore::Init(const PresentTarget& t, const Caps& c, std::uint32_t samples, std::uint32_t maxTarget,
                        PresentParameters* pp) {
    // Init records the target, caps, sample mask and size limit before creating the GL context
    // from the target; if the context cannot be made, the error text is logged and
    // kErrNotAvailable is returned before any other object exists.
    target = t;
    caps = c;
    sampleMask = samples;
    maxTargetSize = maxTarget;
    std::string error;
    ctx = GlContext::Create(t, &error);
    if (!ctx) {
        SDL_Log("vaultmere device: %s", error.c_str());
        return kErrNotAvailable;
    }
    // Byte alignment lets rows of any width move without padding, e.g. a 5-pixel row of 3-byte
    // pixels is 15 bytes, which the GL default of 4 would pad to 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // CreateBackBuffer works from and may adjust the member copy; the caller's struct gets the
    // adjusted values only once it succeeds.
    params = *pp;
    Result r = CreateBackBuffer();
    if (Failed(r)) return r;
    *pp = params;

    vao = NewVertexArray();
    emptyVao = NewVertexArray();
    upVertexBuffer = NewBuffer();
    upIndexBuffer = NewBuffer();
    r = CreatePresentPass();
    if (Failed(r)) return r;

    // Fullscreen is entered only for non-windowed parameters, and the window watch only for SDL
    // windows in fullscreen; watchInstalled lets the destructor remove exactly what was installed.
    if (!params.Windowed) ctx->SetFullscreen(true);
    if (t.kind == PresentTarget::Kind::SdlWindow && !params.Windowed) {
        WatchWindow(this);
        watchInstalled = true;
    }
    // Runs after CreateBackBuffer because it points the colour and depth targets at the back
    // buffer surfaces and sizes the viewport from params.
    ResetStates();
    // Only an out-of-memory flag fails creation; any other pending GL error is read and discarded
    // here.
    if (glGetError() == GL_OUT_OF_MEMORY) return kErrOutOfVideoMemory;
    return kOk;
}

DeviceCore::~DeviceCore() {
    // The watch is removed before the early return, so it goes even when no context was ever made.
    if (watchInstalled) UnwatchWindow(this);
    if (!ctx) return;
    // The shell's window outlives the device: hand it back as it was given.
    if (!params.Windowed) ctx->SetFullscreen(false);
    // The context is made current first so every GL name released below and by the members belongs
    // to it.
    ctx->MakeCurrent();
    // Target pointers are cleared before the back buffer surfaces they may point at are destroyed.
    colorTarget = depthTarget = nullptr;
    DestroyBackBuffer();
    // Each pass takes the list head; Unregister advances the head, so the loop ends when every
    // resource is detached, orphaned and left without a link back to this core.
    while (resources) {
        Resource* r = resources;
        Unregister(r);
        r->Orphan();
        r->core_ = nullptr;
    }
    // The GL names the core holds go with its members, before ctx (declared first), with the context
    // current.
}

// Pushes at the head of the intrusive doubly linked list in constant time; r must not already be
// in the list, or its links would be overwritten.
void DeviceCore::Register(Resource* r) noexcept {
    r->prev_ = nullptr;
    r->next_ = resources;
    if (resources) resources->prev_ = r;
    resources = r;
}

// With no prev, r is unlinked from the head only if it is the head, so calling this for a resource
// not in the list, or twice, leaves the list unchanged.
void DeviceCore::Unregister(Resource* r) noexcept {
    if (r->prev_)
        r->prev_->next_ = r->next_;
    else if (resources == r)
        resources = r->next_;
    if (r->next_) r->next_->prev_ = r->prev_;
    r->prev_ = r->next_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// state

void DeviceCore::ResetStates() {
    auto& r = rs;
    // All render states start at zero; only the non-zero defaults follow.
    r.fill(0);
    // Depth testing is on only when the parameters asked for an automatic depth-stencil surface.
    r[Rs(RenderState::ZEnable)] = params.EnableAutoDepthStencil ? 1 : 0;
    r[Rs(RenderState::FillMode)] = static_cast<std::uint32_t>(Fill::Solid);
    r[Rs(RenderState::ShadeMode)] = 2;
    r[Rs(RenderState::ZWriteEnable)] = 1;
    r[Rs(RenderState::SrcBlend)] = static_cast<std::uint32_t>(Blend::One);
    r[Rs(RenderState::DestBlend)] = static_cast<std::uint32_t>(Blend::Zero);
    r[Rs(RenderState::CullMode)] = static_cast<std::uint32_t>(Cull::CCW);
    r[Rs(RenderState::ZFunc)] = static_cast<std::uint32_t>(Cmp::LessEqual);
    r[Rs(RenderState::AlphaFunc)] = static_cast<std::uint32_t>(Cmp::Always);
    r[Rs(RenderState::TextureFactor)] = 0xFFFFFFFFu;
    r[Rs(RenderState::Lighting)] = 1;
    r[Rs(RenderState::ColorVertex)] = 1;
    r[Rs(RenderState::LocalViewer)] = 1;
    r[Rs(RenderState::DiffuseMaterialSource)] = static_cast<std::uint32_t>(MaterialSource::Color1);
    r[Rs(RenderState::SpecularMaterialSource)] = static_cast<std::uint32_t>(MaterialSource::Color2);
    r[Rs(RenderState::BlendOp)] = static_cast<std::uint32_t>(BlendOp::Add);
    r[Rs(RenderState::Clipping)] = 1;
    // All kMaxStages stages are reset, not only the drawn ones; stage 0 modulates texture by
    // current colour and takes alpha from the texture, while every later stage starts disabled and
    // reads texture coordinate set s.
    for (std::uint32_t s = 0; s < kMaxStages; ++s) {
        auto* t = tss[s];
        std::fill(t, t + static_cast<std::size_t>(TextureStageState::Count), 0u);
        t[Ts(TextureStageState::ColorOp)] =
            static_cast<std::uint32_t>(s == 0 ? TextureOp::Modulate : TextureOp::Disable);
        t[Ts(TextureStageState::ColorArg1)] = texarg::kTexture;
        t[Ts(TextureStageState::ColorArg2)] = texarg::kCurrent;
        t[Ts(TextureStageState::AlphaOp)] =
            static_cast<std::uint32_t>(s == 0 ? TextureOp::SelectArg1 : TextureOp::Disable);
        t[Ts(TextureStageState::AlphaArg1)] = texarg::kTexture;
        t[Ts(TextureStageState::AlphaArg2)] = texarg::kCurrent;
        t[Ts(TextureStageState::TexCoordIndex)] = s;
        t[Ts(TextureStageState::AddressU)] = static_cast<std::uint32_t>(TextureAddress::Wrap);
        t[Ts(TextureStageState::AddressV)] = static_cast<std::uint32_t>(TextureAddress::Wrap);
        t[Ts(TextureStageState::MagFilter)] = static_cast<std::uint32_t>(TextureFilter::Point);
        t[Ts(TextureStageState::MinFilter)] = static_cast<std::uint32_t>(TextureFilter::Point);
        t[Ts(TextureStageState::MipFilter)] = static_cast<std::uint32_t>(TextureFilter::None);
        texture[s] = Matrix{};
        textures[s] = nullptr;
    }
    for (auto& m : world) m = Matrix{};
    view = proj = Matrix{};
    // Each light starts directional along +z with white diffuse, and every light is off.
    for (std::uint32_t i = 0; i < kMaxLights; ++i) {
        lights[i] = Light{};
        lights[i].Type = LightType::Directional;
        lights[i].Direction = {0, 0, 1};
        lights[i].Diffuse = {1, 1, 1, 0};
        lightOn[i] = false;
    }
    material = Material{};
    colorTarget = backBuffer.get();
    depthTarget = autoDepth.get();
    viewport = Viewport{0, 0, params.BackBufferWidth, params.BackBufferHeight, 0, 1};
    stream = nullptr;
    streamStride = 0;
    indices = nullptr;
    baseVertex = 0;
    vertexFormat = 0;
    layout = VertexLayout{};
    inScene = false;
    // Bumping each group version makes every Program's seen entries stale, so all uniform groups
    // are uploaded again on the next draw; the dirty flags and the attribute-buffer sentinel force
    // the key, raster state, targets, samplers and vertex bindings to be rebuilt.
    for (auto& v : version) ++v;
    keyDirty = rasterDirty = targetDirty = transformDirty = lightsDirty = true;
    samplerDirty[0] = samplerDirty[1] = true;
    attrBuffer = 0xFFFFFFFFu;
}

}  // namespace vm::d3d::detail
