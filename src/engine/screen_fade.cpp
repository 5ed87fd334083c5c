/*
 * Fades a captured picture out over the scene. CreateTarget makes a square colour texture and a
 * matching depth surface on the device; BeginCapture points rendering at them, and EndCapture puts
 * the saved targets back. StartFade sets the opacity, and Advance lowers it with time until it
 * reaches 0. Draw lays the picture over the viewport as a two-triangle quad whose vertex alpha
 * carries the opacity, then puts back the lighting, depth and alpha-test states and the
 * kQuadStages settings.
 */
#include "engine/screen_fade.h"

#include <algorithm>
#include <array>

#include "platform/d3dx/texture_from_memory.h"

namespace vm::engine {

namespace {

using d3d::RenderState;
using d3d::TextureStageState;

// Stage states the quad sets for itself and puts back: the picture's colour, the vertex's opacity.
struct StageSetting {
    std::uint32_t stage;
    TextureStageState state;
    std::uint32_t value;
};
const std::array<StageSetting, 7> kQuadStages{{
    {0, TextureStageState::ColorOp, static_cast<std::uint32_t>(d3d::TextureOp::Modulate)},
    {0, TextureStageState::ColorArg1, d3d::texarg::kTexture},
    {0, TextureStageState::ColorArg2, d3d::texarg::kDiffuse},
    {0, TextureStageState::AlphaOp, static_cast<std::uint32_t>(d3d::TextureOp::SelectArg2)},
    {0, TextureStageState::AlphaArg1, d3d::texarg::kTexture},
    {0, TextureStageState::AlphaArg2, d3d::texarg::kDiffuse},
    {1, TextureStageState::ColorOp, static_cast<std::uint32_t>(d3d::TextureOp::Disable)},
}};

}  // namespace

ScreenFade::ScreenFade() {
    // Fixed at construction: v0 bottom-left, v1 top-left, v2 bottom-right, v3 top-right.
    vertices_[0] = {0, 0, 1, 1, 0, 0, 1};
    vertices_[1] = {0, 0, 1, 1, 0, 0, 0};
    vertices_[2] = {0, 0, 1, 1, 0, 1, 1};
    vertices_[3] = {0, 0, 1, 1, 0, 1, 0};
}

ScreenFade::~ScreenFade() { ReleaseTarget(); }

int ScreenFade::CreateTarget(d3d::Device* device) {
    d3d::Caps caps;
    if (!device || device->GetDeviceCaps(&caps) != d3d::kOk) return 0;
    // Clamped to the device's texture limits; both the texture and the depth surface are square at
    // this size.
    const std::uint32_t size = std::min({kFadeTargetSize, caps.MaxTextureWidth, caps.MaxTextureHeight});
    // The device keeps render targets and their pictures across a reset: a fade under way goes on.
    if (device == device_ && target_ && target_->HasDevice() && depth_ && size == targetSize_) return 0;
    // Anything else, such as a new device, a lost target or another size, drops the old picture
    // and builds anew.
    ReleaseTarget();
    device_ = device;
    // The device is recorded even when nothing is created, so BeginCapture and Draw find no target
    // and do nothing.
    if (size == 0) return 0;
    std::unique_ptr<d3d::Texture> target;
    std::unique_ptr<d3d::Surface> depth;
    if (d3dx::CreateTexture(device, size, size, 1, d3d::usage::kRenderTarget, d3d::Format::A8R8G8B8, d3d::Pool::Default,
                            &target) != d3d::kOk ||
        device->CreateDepthStencilSurface(size, size, d3d::Format::D24X8, d3d::MultisampleType::None, &depth) !=
            d3d::kOk) {
        // Returns 0 in every case; on failure the members stay empty after ReleaseTarget, and the
        // locals free whatever was created.
        return 0;
    }
    target_ = std::move(target);
    depth_ = std::move(depth);
    targetSize_ = size;
    return 0;
}

d3d::Result ScreenFade::BeginCapture() {
    if (!device_ || !target_ || !depth_) return d3d::kErrInvalidCall;
    // The current targets are saved first so EndCapture can restore them even if a later step
    // fails.
    savedColor_ = device_->GetRenderTarget();
    savedDepth_ = device_->GetDepthStencilSurface();
    if (const d3d::Result r = target_->GetSurfaceLevel(0, &targetSurface_); r != d3d::kOk) return r;
    if (const d3d::Result r = device_->SetRenderTarget(targetSurface_, depth_.get()); r != d3d::kOk) return r;
    // Clears colour to 0 and depth to 1 so the captured picture starts empty.
    return device_->Clear(0, nullptr, d3d::clear::kTarget | d3d::clear::kZBuffer, 0, 1.0f, 0);
}

void ScreenFade::EndCapture() {
    // A device without a depth surface of its own still gets its colour target back.
    if (device_ && savedColor_) device_->SetRenderTarget(savedColor_, savedDepth_);
    savedColor_ = savedDepth_ = targetSurface_ = nullptr;
}

void ScreenFade::StartFade() {
    opacity_ = kFadeStartOpacity;
    fadeSpeed_ = kFadeSpeed;
    SetVertexAlpha();
}

void ScreenFade::Advance(float seconds) {
    // The negated test also stops on NaN. Example: opacity 1 and speed 2 with a 0.1 s step give
    // 0.8; the clamp ends the fade at exactly 0, after which Draw does nothing.
    if (!(opacity_ > 0)) return;
    opacity_ = std::max(0.0f, opacity_ - seconds * fadeSpeed_);
    SetVertexAlpha();
}

void ScreenFade::SetVertexAlpha() {
    // Opacity goes into the top byte over white, e.g. 0.5 gives 127 and 0x7FFFFFFF; white leaves
    // the picture's colour unchanged under Modulate.
    const auto alpha = static_cast<std::uint32_t>(opacity_ * 255.0f);
    for (FadeVertex& v : vertices_) v.color = (alpha << 24) | 0x00FFFFFFu;
}

void ScreenFade::Draw() {
    if (!device_ || !target_ || !(opacity_ > 0)) return;
    d3d::Device& d = *device_;
    d3d::Viewport viewport;
    if (d.GetViewport(&viewport) != d3d::kOk) return;
    const auto width = static_cast<float>(viewport.Width), height = static_cast<float>(viewport.Height);
    // Corners follow the current viewport on each draw, with y growing downward, so v0 and v2 sit
    // on the bottom edge.
    vertices_[0].x = 0, vertices_[0].y = height;
    vertices_[1].x = 0, vertices_[1].y = 0;
    vertices_[2].x = width, vertices_[2].y = height;
    vertices_[3].x = width, vertices_[3].y = 0;

    std::uint32_t lighting = 0, zEnable = 0, alphaTest = 0;
    d.GetRenderState(RenderState::Lighting, &lighting);
    d.GetRenderState(RenderState::ZEnable, &zEnable);
    d.GetRenderState(RenderState::AlphaTestEnable, &alphaTest);
    // Each stage value is read before it is overwritten, so the loop after drawing puts back
    // exactly what was there.
    std::array<std::uint32_t, kQuadStages.size()> savedStages{};
    for (std::size_t i = 0; i < kQuadStages.size(); ++i) {
        d.GetTextureStageState(kQuadStages[i].stage, kQuadStages[i].state, &savedStages[i]);
        d.SetTextureStageState(kQuadStages[i].stage, kQuadStages[i].state, kQuadStages[i].value);
    }

    // Depth is off so the quad covers everything already drawn, and lighting is off so the vertex
    // colour is used as given.
    d.SetRenderState(RenderState::ZEnable, d3d::ZBuffer::False);
    d.SetRenderState(RenderState::Lighting, false);
    // Alpha test would cut the last eighth of the fade off at once (alpha reference 32).
    d.SetRenderState(RenderState::AlphaTestEnable, false);
    d.SetRenderState(RenderState::AlphaBlendEnable, true);
    // Blending gives picture × alpha + scene × (1 − alpha), so the picture vanishes as the opacity
    // reaches 0.
    d.SetRenderState(RenderState::SrcBlend, d3d::Blend::SrcAlpha);
    d.SetRenderState(RenderState::DestBlend, d3d::Blend::InvSrcAlpha);
    d.SetTextureStageState(0, TextureStageState::AddressU, d3d::TextureAddress::Mirror);
    d.SetTextureStageState(0, TextureStageState::AddressV, d3d::TextureAddress::Mirror);
    d.SetTexture(0, target_.get());
    d.SetVertexShader(kFadeVertexFormat);
    // The strip v0, v1, v2, v3 makes two triangles covering the viewport.
    d.DrawPrimitiveUP(d3d::PrimitiveType::TriangleStrip, 2, vertices_, sizeof(FadeVertex));
    // Unbinds the captured picture so later draws do not sample it.
    d.SetTexture(0, nullptr);

    d.SetRenderState(RenderState::Lighting, lighting);
    d.SetRenderState(RenderState::ZEnable, zEnable);
    d.SetRenderState(RenderState::AlphaTestEnable, alphaTest);
    for (std::size_t i = 0; i < kQuadStages.size(); ++i)
        d.SetTextureStageState(kQuadStages[i].stage, kQuadStages[i].state, savedStages[i]);
}

void ScreenFade::ReleaseTarget() {
    savedColor_ = savedDepth_ = targetSurface_ = nullptr;
    target_.reset();
    depth_.reset();
    targetSize_ = 0;
    // The device is forgotten too, so the next CreateTarget builds a new target even on the same
    // device.
    device_ = nullptr;
}

}  // namespace vm::engine
