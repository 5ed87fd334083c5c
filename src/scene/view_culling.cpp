#include "scene/view_culling.h"

#include "platform/d3dx/math.h"

namespace vm::scene {

bool MayBeVisible(const engine::BoundingBox& box, const d3d::Matrix& worldViewProjection) {
    if (box.IsEmpty()) return true;
    // Bit k set: the corner lies beyond plane k (x < -w, x > w, y < -w, y > w, z < 0, z > w).
    unsigned outsideAll = 0x3F;
    for (int corner = 0; corner < 8; ++corner) {
        const d3d::Vector3 p{corner & 1 ? box.max.x : box.min.x, corner & 2 ? box.max.y : box.min.y,
                             corner & 4 ? box.max.z : box.min.z};
        const d3d::Vector4 c = d3dx::transform(p, worldViewProjection);
        unsigned outside = 0;
        outside |= c.x < -c.w ? 1u : 0u;
        outside |= c.x > c.w ? 2u : 0u;
        outside |= c.y < -c.w ? 4u : 0u;
        outside |= c.y > c.w ? 8u : 0u;
        outside |= c.z < 0 ? 16u : 0u;
        outside |= c.z > c.w ? 32u : 0u;
        outsideAll &= outside;
        if (outsideAll == 0) return true;
    }
    return false;
}

}  // namespace vm::scene
