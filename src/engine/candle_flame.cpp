/*
 * Draws one candle flame as a textured quad. AttachDevice loads the texture and builds the four
 * vertices; Advance moves the clock; Draw reshapes the quad from the clock and candle number
 * through FlameShapeAt, turns it to face the camera with FlameBillboard and renders it as an
 * additive two-triangle strip. Draw draws nothing until AttachDevice has supplied a device and a
 * texture. Between draws, only the render states that Draw restores go back to the caller's
 * values.
 */
#include "engine/candle_flame.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/d3dx/math.h"
#include "platform/d3dx/texture_from_memory.h"

namespace vm::engine {

namespace {

constexpr std::uint32_t kFlameColour = 0xF0FFFFFFu;  // white, a touch translucent
constexpr long kMaxTextureFileBytes = 64L << 20;     // a flame picture is a few kilobytes

d3d::Matrix withoutTranslation(d3d::Matrix m) {
    // Zeroing row 3 leaves only rotation and scale for the inverses.
    m.m[3][0] = m.m[3][1] = m.m[3][2] = 0;
    return m;
}

// The bytes of a texture file; empty when it cannot be read or is implausibly large.
std::vector<std::uint8_t> readTextureFile(const std::string& name) {
    std::vector<std::uint8_t> bytes;
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (!file) return bytes;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        // ftell returns -1 on failure, which the size > 0 test refuses.
        const long size = std::ftell(file);
        if (size > 0 && size <= kMaxTextureFileBytes && std::fseek(file, 0, SEEK_SET) == 0) {
            bytes.resize(static_cast<std::size_t>(size));
            // A short read empties the buffer, so the caller sees every failure as no bytes.
            if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) bytes.clear();
        }
    }
    std::fclose(file);
    return bytes;
}

}  // namespace

FlameShape FlameShapeAt(float phase, float size, int n) noexcept {
    const float s = size;
    // The candle number shifts both phases: n = 3 gives t1 = phase + 0.3 and t2 = phase + 0.6.
    const float t1 = phase + 0.1f * static_cast<float>(n);
    const float t2 = phase + 0.2f * static_cast<float>(n);
    FlameShape shape;
    // Width stays within s ± s/6, height within 2s ± 13s/36, and sway within ± s/6 (s/10 + s/15).
    shape.width = s + std::sin(4 * t1) * s / 6;
    shape.height = 2 * s + std::sin(2 * t2) * s / 4 + std::sin(5 * t2 + 0.5f) * s / 9;
    shape.sway = std::sin(2.7f * t1) * s / 10 + std::sin(7 * t1 + 0.3f) * s / 15;
    return shape;
}

d3d::Matrix FlameBillboard(const d3d::Matrix& world, const d3d::Matrix& view) noexcept {
    d3d::Matrix viewTurnBack, worldUndone;
    d3dx::inverse(withoutTranslation(view), &viewTurnBack);
    d3dx::inverse(withoutTranslation(world), &worldUndone);
    // The two inverses cancel the view's turn and world's rotation and scale; multiplying by world
    // brings back its translation.
    return d3dx::multiply(d3dx::multiply(viewTurnBack, worldUndone), world);
}

CandleFlame::CandleFlame(std::string textureName, RandomSource random) : textureName_(std::move(textureName)) {
    // r is in 0 to 100, so the clock starts between 0 and 10 s; r = 57 gives 5.7 s, and a null
    // generator gives 0.
    const int r = random ? random() % 101 : 0;
    phase_ = static_cast<float>(r) / 10;
}

CandleFlame::~CandleFlame() = default;

int CandleFlame::AttachDevice(d3d::Device* device) {
    device_ = device;
    // Dropped first, so a failed load leaves no texture and Draw does nothing.
    texture_.reset();
    if (textureLoader_) {
        // A negative result is a failure; the reset discards anything the loader stored.
        if (textureLoader_(device, textureName_.c_str(), &texture_) < 0) texture_.reset();
    } else if (device) {
        const std::vector<std::uint8_t> bytes = readTextureFile(textureName_);
        std::unique_ptr<d3d::Texture> texture;
        if (!bytes.empty() &&
            d3dx::CreateTextureFromFileInMemoryEx(device, bytes.data(), bytes.size(), d3dx::kDefault, d3dx::kDefault,
                                                  d3dx::kDefault, 0, d3d::Format::Unknown, d3d::Pool::Managed,
                                                  d3dx::kDefault, d3dx::kDefault, 0, nullptr, &texture) >= 0) {
            texture_ = std::move(texture);
        }
    }
    // Corners of the unit quad, bottom-left, top-left, bottom-right, top-right: a two-triangle strip
    // facing -z, the image upright.
    const float corners[4][4] = {{-1, -1, 0, 1}, {-1, 1, 0, 0}, {1, -1, 1, 1}, {1, 1, 1, 0}};
    for (int i = 0; i < 4; ++i) {
        vertices_[i] = {corners[i][0], corners[i][1], 0, 0, 0, -1, kFlameColour, corners[i][2], corners[i][3]};
    }
    return 0;
}

void CandleFlame::Advance(float seconds) noexcept {
    phase_ += seconds;
    // Every frequency in FlameShapeAt times 2000 pi is a whole number of turns (2.7 × 2000 pi =
    // 2700 turns), so the subtraction leaves the shape unchanged.
    if (phase_ > kFlameClockWrap) phase_ -= kFlameClockWrap;
}

int CandleFlame::Draw(int n) {
    if (!device_ || !texture_) return 1;
    d3d::Device& device = *device_;
    // Kept in shape_ so LastShape reports what was drawn.
    shape_ = FlameShapeAt(phase_, size_, n);

    d3d::Matrix world, view;
    device.GetTransform(d3d::TransformState::World, &world);
    device.GetTransform(d3d::TransformState::View, &view);
    const d3d::Matrix billboard = FlameBillboard(world, view);

    // Only these three states are read, so only these are put back afterwards.
    std::uint32_t lighting = 0, zEnable = 0, alphaTest = 0;
    device.GetRenderState(d3d::RenderState::Lighting, &lighting);
    device.GetRenderState(d3d::RenderState::ZEnable, &zEnable);
    device.GetRenderState(d3d::RenderState::AlphaTestEnable, &alphaTest);
    // Flames test depth without writing it; with the SrcAlpha/One blend each flame adds light to
    // what lies behind, so the order of flames does not matter.
    device.SetRenderState(d3d::RenderState::ZEnable, d3d::ZBuffer::True);
    device.SetRenderState(d3d::RenderState::ZWriteEnable, false);
    device.SetRenderState(d3d::RenderState::DitherEnable, false);
    device.SetRenderState(d3d::RenderState::Lighting, false);
    device.SetRenderState(d3d::RenderState::AlphaBlendEnable, true);
    device.SetRenderState(d3d::RenderState::SrcBlend, d3d::Blend::SrcAlpha);
    device.SetRenderState(d3d::RenderState::DestBlend, d3d::Blend::One);
    // The texture is modulated by the vertex colour and alpha, so kFlameColour's alpha scales the
    // texture's alpha.
    device.SetTextureStageState(0, d3d::TextureStageState::ColorOp, d3d::TextureOp::Modulate);
    device.SetTextureStageState(0, d3d::TextureStageState::ColorArg1, d3d::texarg::kTexture);
    device.SetTextureStageState(0, d3d::TextureStageState::ColorArg2, d3d::texarg::kDiffuse);
    device.SetTextureStageState(0, d3d::TextureStageState::AlphaOp, d3d::TextureOp::Modulate);
    device.SetTextureStageState(0, d3d::TextureStageState::AlphaArg1, d3d::texarg::kTexture);
    device.SetTextureStageState(0, d3d::TextureStageState::AlphaArg2, d3d::texarg::kDiffuse);
    device.SetTextureStageState(0, d3d::TextureStageState::MinFilter, d3d::TextureFilter::Linear);
    device.SetTextureStageState(0, d3d::TextureStageState::MagFilter, d3d::TextureFilter::Linear);
    device.SetVertexShader(kFlameVertexFormat);
    device.SetTexture(0, texture_.get());

    // The bottom edge stays on the wick, a quarter of the flame below it; the top edge sways.
    const float h = shape_.width / 2;
    // A height of 2 puts the bottom edge at -0.5 and the top edge at 1.5.
    const float bottom = -shape_.height / 4, top = 3 * shape_.height / 4;
    const float xy[4][2] = {{-h, bottom}, {-h + shape_.sway, top}, {h, bottom}, {h + shape_.sway, top}};
    for (int i = 0; i < 4; ++i) {
        vertices_[i].x = xy[i][0];
        vertices_[i].y = xy[i][1];
        vertices_[i].z = 0;
    }

    device.SetTransform(d3d::TransformState::World, billboard);
    // Four strip vertices make two triangles, with a 36-byte stride.
    const d3d::Result drawn = device.DrawPrimitiveUP(d3d::PrimitiveType::TriangleStrip, 2, vertices_, sizeof(Vertex));
    // The world transform goes back even when the draw fails.
    device.SetTransform(d3d::TransformState::World, world);
    device.SetRenderState(d3d::RenderState::Lighting, lighting);
    device.SetRenderState(d3d::RenderState::ZEnable, zEnable);
    device.SetRenderState(d3d::RenderState::AlphaTestEnable, alphaTest);
    // A failing draw result is passed on; success is 0.
    return drawn < 0 ? drawn : 0;
}

void CandleFlame::ReleaseTexture() noexcept { texture_.reset(); }

}  // namespace vm::engine
