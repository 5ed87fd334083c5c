// Leaving out objects the camera cannot see: only boxes wholly beyond one clip plane are left out.

#include "scene/view_culling.h"

#include <gtest/gtest.h>

#include "platform/d3dx/math.h"

namespace vm::scene {
namespace {

TEST(ViewCulling, OnlyBoxesWhollyBeyondOnePlaneAreLeftOut) {
    // The camera at the origin looks along +z, 90 degrees wide and high, near 10, far 1000.
    const d3d::Matrix viewProjection = d3dx::multiply(d3dx::lookAtLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0}),
                                                      d3dx::perspectiveFovLH(1.5707964f, 1, 10, 1000));
    struct Case {
        const char* name;
        d3d::Vector3 min, max;
        d3d::Matrix world;
        bool visible;
    };
    const Case cases[] = {
        {"ahead", {-10, -10, 100}, {10, 10, 120}, {}, true},
        {"behind the camera", {-10, -10, -120}, {10, 10, -100}, {}, false},
        {"left of the view", {-400, -10, 100}, {-200, 10, 120}, {}, false},
        {"above the view", {-10, 200, 100}, {10, 300, 120}, {}, false},
        {"beyond the far plane", {-10, -10, 1100}, {10, 10, 1200}, {}, false},
        {"around the camera", {-50, -50, -50}, {50, 50, 50}, {}, true},
        {"straddling the left edge", {-200, -10, 100}, {0, 10, 120}, {}, true},
        {"placed ahead by its world matrix", {-10, -10, -10}, {10, 10, 10}, d3dx::translation(0, 0, 500), true},
        {"mirrored under the view", {-10, 200, 100}, {10, 300, 120}, d3dx::scaling(1, -1, 1), false},
    };
    for (const Case& c : cases) {
        engine::BoundingBox box;
        box.min = c.min;
        box.max = c.max;
        EXPECT_EQ(MayBeVisible(box, d3dx::multiply(c.world, viewProjection)), c.visible) << c.name;
    }
    EXPECT_TRUE(MayBeVisible(engine::BoundingBox{}, viewProjection)) << "bounds never computed";
}

}  // namespace
}  // namespace vm::scene
