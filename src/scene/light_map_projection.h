#pragma once
// Light maps projected onto the big surfaces. The meshes carry one texture set (their base textures),
// so stage 1 generates its coordinates from the camera-space position instead: the texture matrix
// carries a vertex back to world space, into the reference object's bounding box scaled to a unit cube
// around the origin, turns the box's two large axes into u and v, and shifts by one half, so the box
// face covers the light map's [0, 1] square. Outside it stage 1 samples the border colour.
//
// Axis selector: 0 the box's thinnest axis, 1 x, 2 y, 3 z. Ties between equal sizes go to y, then x,
// then z. y is negated, so on walls the image's top row lies at the top of the box.

#include "engine/scene_object.h"
#include "platform/d3d/device.h"

namespace vm::scene {

inline constexpr int kThinnestAxis = 0, kAxisX = 1, kAxisY = 2, kAxisZ = 3;

// Vi × inverse(S(size') × T(centre + offset) × combined) × R × T(0.5, 0.5, 0), with size' the box size
// with the projected axis set to 1, y negated and then scaled per axis. A singular box matrix (a box
// flat in two axes) leaves its inverse out, so such a surface samples around the map's centre.
d3d::Matrix LightMapTextureMatrix(const d3d::Matrix& view, const engine::BoundingBox& box, const d3d::Matrix& combined,
                                  int axis, const d3d::Vector3& scale, const d3d::Vector3& offset);

// Sets the texture-1 transform for the reference object under the device's current view, camera-space
// texture coordinates with three counted components on stage 1 and border addressing. Leaves the
// stage's texture alone.
void ProjectLightMap(d3d::Device& device, const engine::SceneObject& reference, int axis, const d3d::Vector3& scale,
                     const d3d::Vector3& offset);

}  // namespace vm::scene
