#pragma once
// Leaving out what the camera cannot see. Skipping an object wholly outside the view changes no pixel
// and spares the vertex work, which on a software rasteriser is a good part of the frame: half the hall
// lies behind the camera in most views, and most of the reflected hall outside the picture.

#include "engine/scene_object.h"
#include "platform/d3d/types.h"

namespace vm::scene {

// False only when all eight corners of the box (mesh space), carried by worldViewProjection into clip
// space, lie beyond one and the same clip plane. An empty box (bounds never computed) may be visible.
bool MayBeVisible(const engine::BoundingBox& box, const d3d::Matrix& worldViewProjection);

}  // namespace vm::scene
