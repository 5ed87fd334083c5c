/*
 * Builds a texture matrix that maps camera-space positions onto the light map of a reference
 * object's bounding box, and installs it on texture stage 1. LightMapTextureMatrix picks the axis
 * to project along, flattens and scales the box, then chains the view inverse, box inverse, a
 * quarter-turn and a half-unit shift. ProjectLightMap reads the view from the device, so it must
 * run after the pass's view is set.
 */
#include "scene/light_map_projection.h"

#include <algorithm>
#include <numbers>

#include "platform/d3dx/math.h"

namespace vm::scene {

d3d::Matrix LightMapTextureMatrix(const d3d::Matrix& view, const engine::BoundingBox& box, const d3d::Matrix& combined,
                                  int axis, const d3d::Vector3& scale, const d3d::Vector3& offset) {
    d3d::Matrix viewInverse;
    d3dx::inverse(view, &viewInverse);

    d3d::Vector3 size = box.Size();
    d3d::Vector3 centre = box.Centre();
    // Any axis value other than 1, 2 or 3 keeps this minimum, so an out-of-range selector acts as
    // kThinnestAxis.
    float thin = std::min({size.x, size.y, size.z});
    if (axis == kAxisX) thin = size.x;
    if (axis == kAxisY) thin = size.y;
    if (axis == kAxisZ) thin = size.z;

    // Exact comparisons: a tie is decided by the order y, x, z.
    constexpr float kQuarter = std::numbers::pi_v<float> / 2;
    d3d::Matrix turn;
    if (thin == size.y) {
        turn = d3dx::rotationX(kQuarter);
        // The projected axis gets size 1 so the inverse leaves depth unstretched; e.g. a floor box
        // (400, 10, 800) with kFloorMapScale ends as (400, -1, 776).
        size.y = 1;
    } else if (thin == size.x) {
        turn = d3dx::rotationY(kQuarter);
        size.x = 1;
    } else {
        size.z = 1;
    }
    size.y = -size.y;
    size = {size.x * scale.x, size.y * scale.y, size.z * scale.z};
    centre = d3dx::add(centre, offset);

    const d3d::Matrix boxMatrix =
        d3dx::multiply(d3dx::multiply(d3dx::scaling(size.x, size.y, size.z), d3dx::translation(centre)), combined);
    d3d::Matrix boxInverse;
    d3dx::inverse(boxMatrix, &boxInverse);
    // Read left to right on a camera-space position: back to world, into the unit box, turned,
    // then shifted so box coordinates -0.5..0.5 land on 0..1.
    return d3dx::multiply(d3dx::multiply(d3dx::multiply(viewInverse, boxInverse), turn),
                          d3dx::translation(0.5f, 0.5f, 0));
}

void ProjectLightMap(d3d::Device& device, const engine::SceneObject& reference, int axis, const d3d::Vector3& scale,
                     const d3d::Vector3& offset) {
    d3d::Matrix view;
    device.GetTransform(d3d::TransformState::View, &view);
    const d3d::Matrix texture =
        LightMapTextureMatrix(view, reference.Bounds(), reference.WorldMatrix(), axis, scale, offset);
    device.SetTransform(d3d::TransformState::Texture1, texture);
    device.SetTextureStageState(1, d3d::TextureStageState::TextureTransformFlags, d3d::texturetransform::kCount3);
    device.SetTextureStageState(1, d3d::TextureStageState::TexCoordIndex, d3d::texcoord::kCameraSpacePosition);
    device.SetTextureStageState(1, d3d::TextureStageState::AddressU, d3d::TextureAddress::Border);
    device.SetTextureStageState(1, d3d::TextureStageState::AddressV, d3d::TextureAddress::Border);
}

}  // namespace vm::scene
