// The hall, drawn once as it stands and, with the mirror on, once more reflected in the floor plane:
// light-mapped surfaces, then each group under its own hand-placed lights and material, then the unlit
// glass, lamps, candles and doors. Only the candle lights follow the reflection; the other lights stay
// where they are.

#include "engine/mesh_draw.h"
#include "platform/d3dx/math.h"
#include "scene/candles.h"
#include "scene/church_scene.h"
#include "scene/light_map_projection.h"
#include "scene/pass_lights.h"

namespace vm::scene {

namespace {

// A light-mapped surface: its group, whose first entry is the projection's reference, the projection
// axis, whether it is a wall (its y scale follows the mirror) and its map.
struct LightMappedSurface {
    MeshGroup ChurchGroups::*group;
    int axis;
    bool wall;
    std::shared_ptr<d3d::Texture> ChurchScene::*map;
};

}  // namespace

void ChurchScene::HallPass(bool mirrored) {
    d3d::Device& device = *device_;
    mirrorMatrix_ = d3dx::identity();
    if (mirrored) {
        // The reflection turns every triangle's winding around.
        device.SetRenderState(d3d::RenderState::CullMode, d3d::Cull::CW);
        mirrorMatrix_ = d3dx::scaling(1, -1, 1);
    }

    LightMappedSurfaces(mirrored);

    SetPassLights(device, kOrganLights);
    DrawFileLook(groups_.organ);
    DrawFileLook(groups_.upperWalls);
    DrawFileLook(groups_.innerCeiling);
    DisableLights(device, 0, 3);

    // Each side's columns and pews under the candles of that side: columns_left and Bench_right stand on
    // the x < -500 side.
    const MeshGroup& columns = groups_.columns;
    const MeshGroup& benches = groups_.benches;
    SetCandleLights(device, groups_.candleSticks, sceneTime_, mirrored, kSideBelowBorder);
    auto entry = [](const MeshGroup& group, std::size_t i) { return i < group.size() ? group[i] : nullptr; };
    DrawOverride(entry(columns, 0), kColumnsAndBenchesMaterial);
    DrawOverride(entry(benches, 1), kColumnsAndBenchesMaterial);
    SetCandleLights(device, groups_.candleSticks, sceneTime_, mirrored, kSideAboveBorder);
    DrawOverride(entry(columns, 1), kColumnsAndBenchesMaterial);
    DrawOverride(entry(benches, 0), kColumnsAndBenchesMaterial);
    DisableLights(device, 0, 7);

    SetPassLights(device, kAltarLights);
    DrawOverride(groups_.altar, kAltarMaterial);
    DisableLights(device, 0, 1);

    d3d::Vector3 J = kStatueLightStart;
    d3d::Light statueLight = MakeLight(d3d::LightType::Directional, J);
    for (std::size_t j = 0; j < groups_.statues.size(); ++j) {
        if (TurnStatueLight(j, J, statueLight)) {
            device.SetLight(1, statueLight);
            device.LightEnable(1, true);
        }
        DrawOverride(groups_.statues[j], kStatueMaterial);
    }

    SetPassLights(device, kRestLights);
    DrawOverride(groups_.rest, kRestMaterial);
    DisableLights(device, 0, 3);

    // Glass is drawn opaque with its own night-painted textures.
    device.SetRenderState(d3d::RenderState::Lighting, false);
    for (const MeshGroup* group :
         {&groups_.wallLamps, &groups_.bigGlass, &groups_.organGlass, &groups_.circularGlass, &groups_.stainedGlass,
          &groups_.windows, &groups_.candleSticks, &groups_.candles, &groups_.backDoor}) {
        DrawFileLook(*group);
    }
    device.SetRenderState(d3d::RenderState::Lighting, true);
    device.SetRenderState(d3d::RenderState::CullMode, d3d::Cull::CCW);
}

void ChurchScene::LightMappedSurfaces(bool mirrored) {
    static constexpr LightMappedSurface kSurfaces[] = {
        {&ChurchGroups::altarFloor, kThinnestAxis, false, &ChurchScene::altarFloorLightMap_},
        {&ChurchGroups::altarCeiling, kAxisX, true, &ChurchScene::altarWallLightMap_},
        {&ChurchGroups::frontWall, kAxisX, true, &ChurchScene::frontWallLightMap_},
        {&ChurchGroups::ceiling, kThinnestAxis, false, &ChurchScene::ceilingLightMap_},
    };
    d3d::Device& device = *device_;
    device.SetRenderState(d3d::RenderState::Lighting, false);
    device.SetTextureStageState(1, d3d::TextureStageState::ColorOp, d3d::TextureOp::Modulate);
    device.SetTextureStageState(1, d3d::TextureStageState::ColorArg1, d3d::texarg::kTexture);
    device.SetTextureStageState(1, d3d::TextureStageState::ColorArg2, d3d::texarg::kCurrent);
    device.SetTextureStageState(1, d3d::TextureStageState::AlphaOp, d3d::TextureOp::Disable);
    device.SetTextureStageState(1, d3d::TextureStageState::AddressU, d3d::TextureAddress::Wrap);
    device.SetTextureStageState(1, d3d::TextureStageState::AddressV, d3d::TextureAddress::Wrap);
    device.SetTextureStageState(1, d3d::TextureStageState::MinFilter, d3d::TextureFilter::Linear);
    device.SetTextureStageState(1, d3d::TextureStageState::MagFilter, d3d::TextureFilter::Linear);

    for (const LightMappedSurface& s : kSurfaces) {
        const MeshGroup& group = groups_.*s.group;
        // A reflected wall arrives with negated y; one more -1 on the box's y keeps its map in place.
        const float m = s.wall && mirrored ? -1.0f : 1.0f;
        const engine::SceneObject* reference = group.empty() ? nullptr : group.front();
        // Without its reference object the group has no projection: it shows its base textures alone.
        if (reference) ProjectLightMap(device, *reference, s.axis, {1, m, 1}, {0, 0, 0});
        device.SetTexture(1, reference ? (this->*s.map).get() : nullptr);
        DrawFileLook(group);
    }

    device.SetTextureStageState(1, d3d::TextureStageState::TexCoordIndex, std::uint32_t{0});
    device.SetTextureStageState(1, d3d::TextureStageState::TextureTransformFlags, d3d::texturetransform::kDisable);
    device.SetTextureStageState(1, d3d::TextureStageState::ColorOp, d3d::TextureOp::Disable);
    device.SetRenderState(d3d::RenderState::Lighting, true);
}

}  // namespace vm::scene
