// The frame of the church: the hall (hall_pass.cpp), its reflection, the floor over it, the candle
// flames and the window glows. The mirror needs neither stencil nor clip planes: the floor is not part
// of the hall pass, so the reflected hall, drawn below y = 0, shows only where the floor will be, and
// the floor then covers it at half opacity.

#include "engine/mesh_draw.h"
#include "platform/d3dx/math.h"
#include "scene/candles.h"
#include "scene/church_scene.h"
#include "scene/glow_draws.h"
#include "scene/light_map_projection.h"
#include "scene/pass_lights.h"
#include "scene/view_culling.h"

namespace vm::scene {

namespace {

// The floor's light map spans its x and z; 3 % shallower in z and 30 units toward the entrance, so the
// strip under the raised sanctuary samples the border.
constexpr d3d::Vector3 kFloorMapScale{1, 1, 0.97f};
constexpr d3d::Vector3 kFloorMapOffset{0, 0, -30};

void stageOneOff(d3d::Device& device) {
    device.SetTextureStageState(1, d3d::TextureStageState::TexCoordIndex, std::uint32_t{0});
    device.SetTextureStageState(1, d3d::TextureStageState::TextureTransformFlags, d3d::texturetransform::kDisable);
    device.SetTextureStageState(1, d3d::TextureStageState::ColorOp, d3d::TextureOp::Disable);
}

}  // namespace

int ChurchScene::Render() {
    if (!device_) return d3d::kErrInvalidCall;
    d3d::Device& device = *device_;
    d3d::Matrix savedWorld, savedView;
    device.GetTransform(d3d::TransformState::World, &savedWorld);
    device.GetTransform(d3d::TransformState::View, &savedView);
    d3d::Matrix projection;
    device.GetTransform(d3d::TransformState::Projection, &projection);
    viewProjection_ = d3dx::multiply(savedView, projection);

    device.SetRenderState(d3d::RenderState::AlphaBlendEnable, false);
    device.SetRenderState(d3d::RenderState::Lighting, true);
    device.SetRenderState(d3d::RenderState::ZEnable, d3d::ZBuffer::True);
    device.SetRenderState(d3d::RenderState::CullMode, d3d::Cull::CCW);
    device.SetRenderState(d3d::RenderState::FillMode, d3d::Fill::Solid);
    device.SetRenderState(d3d::RenderState::SpecularEnable, false);
    // The device objects were restored with an identity world: the church stands where it was modelled.
    churchModel_.ComputeWorldMatrices(savedWorld);
    device.LightEnable(0, false);

    HallPass(false);
    if (mirrorOnFloor_) HallPass(true);
    FloorPass();
    DrawCandleFlames(device, flame_, groups_.candleSticks, groups_.candles);
    GlowPass();

    device.SetTransform(d3d::TransformState::World, savedWorld);
    device.SetTransform(d3d::TransformState::View, savedView);
    return 0;
}

bool ChurchScene::PlaceInView(const engine::SceneObject& object) {
    const d3d::Matrix world = d3dx::multiply(object.WorldMatrix(), mirrorMatrix_);
    if (!MayBeVisible(object.Bounds(), d3dx::multiply(world, viewProjection_))) return false;
    device_->SetTransform(d3d::TransformState::World, world);
    return true;
}

void ChurchScene::DrawFileLook(const MeshGroup& group) {
    for (const engine::SceneObject* o : group) {
        if (o && PlaceInView(*o)) engine::DrawWithOptions(*o, *device_, true, true, nullptr);
    }
}

void ChurchScene::DrawOverride(const engine::SceneObject* object, const d3d::Material& material) {
    if (object && PlaceInView(*object)) engine::DrawWithOptions(*object, *device_, false, true, &material);
}

void ChurchScene::DrawOverride(const MeshGroup& group, const d3d::Material& material) {
    for (const engine::SceneObject* o : group) DrawOverride(o, material);
}

void ChurchScene::FloorPass() {
    d3d::Device& device = *device_;
    device.SetTextureStageState(1, d3d::TextureStageState::ColorOp, d3d::TextureOp::Modulate);
    device.SetTextureStageState(1, d3d::TextureStageState::ColorArg1, d3d::texarg::kTexture);
    device.SetTextureStageState(1, d3d::TextureStageState::ColorArg2, d3d::texarg::kCurrent);
    device.SetTextureStageState(1, d3d::TextureStageState::AlphaOp, d3d::TextureOp::Disable);
    device.SetTextureStageState(1, d3d::TextureStageState::MinFilter, d3d::TextureFilter::Linear);
    device.SetTextureStageState(1, d3d::TextureStageState::MagFilter, d3d::TextureFilter::Linear);
    if (!groups_.floor.empty() && groups_.floor.front()) {
        ProjectLightMap(device, *groups_.floor.front(), kAxisY, kFloorMapScale, kFloorMapOffset);
    }
    device.SetTexture(1, floorLightMap_.get());

    // Straight down on a floor facing up: the lit colour is the material's, alpha included.
    device.SetRenderState(d3d::RenderState::Lighting, true);
    device.SetLight(0, MakeLight(d3d::LightType::Directional, {0, -1, 0}));
    device.LightEnable(0, true);
    device.SetTextureStageState(0, d3d::TextureStageState::AlphaArg1, d3d::texarg::kTexture);
    device.SetTextureStageState(0, d3d::TextureStageState::AlphaArg2, d3d::texarg::kDiffuse);
    device.SetTextureStageState(0, d3d::TextureStageState::AlphaOp, d3d::TextureOp::SelectArg2);
    device.SetRenderState(d3d::RenderState::AlphaBlendEnable, mirrorOnFloor_);
    device.SetRenderState(d3d::RenderState::SrcBlend, d3d::Blend::SrcAlpha);
    device.SetRenderState(d3d::RenderState::DestBlend, d3d::Blend::InvSrcAlpha);

    d3d::Material halfOpaque{};
    halfOpaque.Diffuse = halfOpaque.Ambient = {1, 1, 1, 0.5f};
    // The floor itself is never reflected.
    for (const engine::SceneObject* o : groups_.floor) {
        if (!o) continue;
        device.SetTransform(d3d::TransformState::World, o->WorldMatrix());
        engine::DrawWithOptions(*o, device, false, true, &halfOpaque);
    }
    stageOneOff(device);
}

void ChurchScene::GlowPass() {
    d3d::Device& device = *device_;
    device.SetRenderState(d3d::RenderState::CullMode, d3d::Cull::None);
    device.SetRenderState(d3d::RenderState::ZWriteEnable, false);
    device.SetRenderState(d3d::RenderState::Lighting, false);
    device.SetRenderState(d3d::RenderState::AlphaBlendEnable, true);
    // Colour × colour + what is there: the glow's bright core adds much, its dim fringe next to nothing.
    device.SetRenderState(d3d::RenderState::SrcBlend, d3d::Blend::SrcColor);
    device.SetRenderState(d3d::RenderState::DestBlend, d3d::Blend::One);
    device.SetTextureStageState(0, d3d::TextureStageState::MinFilter, d3d::TextureFilter::Linear);
    device.SetTextureStageState(0, d3d::TextureStageState::MagFilter, d3d::TextureFilter::Linear);

    const MeshGroup& layers = groups_.glowLayers;
    for (const GlowDraw& glow : GlowDraws(groups_)) {
        if (glow.layer >= layers.size() || !layers[glow.layer]) continue;
        device.SetTransform(d3d::TransformState::World, glow.world);
        engine::DrawWithOptions(*layers[glow.layer], device, true, true, nullptr);
    }

    device.SetRenderState(d3d::RenderState::ZEnable, d3d::ZBuffer::True);
    device.SetRenderState(d3d::RenderState::AlphaBlendEnable, false);
    device.SetRenderState(d3d::RenderState::ZWriteEnable, true);
    device.SetRenderState(d3d::RenderState::Lighting, true);
    device.SetTextureStageState(0, d3d::TextureStageState::MinFilter, d3d::TextureFilter::Linear);
    device.SetTextureStageState(0, d3d::TextureStageState::MagFilter, d3d::TextureFilter::Linear);
    device.SetRenderState(d3d::RenderState::CullMode, d3d::Cull::CCW);
}

}  // namespace vm::scene
