// The light-map projection: which axis a box is projected along, ties, the negated y, scale and offset,
// the reference's placement, and a vertex's camera-space position carried to the same texel under any
// view.

#include "scene/light_map_projection.h"

#include <gtest/gtest.h>

#include "platform/d3dx/math.h"

namespace vm::scene {
namespace {

// A world point and the texel (u, v) it must land on.
struct Sample {
    d3d::Vector3 world;
    float u, v;
};

// axis is kThinnestAxis or a forced kAxisX or kAxisY; scale and offset are passed unchanged to
// LightMapTextureMatrix.
struct Case {
    const char* name;
    d3d::Vector3 boxMin, boxMax;
    d3d::Matrix combined;
    int axis;
    d3d::Vector3 scale, offset;
    std::vector<Sample> samples;
};

engine::BoundingBox box(d3d::Vector3 lo, d3d::Vector3 hi) {
    engine::BoundingBox b;
    b.min = lo;
    b.max = hi;
    return b;
}

TEST(LightMapProjection, MapsTheBoxFaceOntoTheImage) {
    const d3d::Vector3 one{1, 1, 1}, none{0, 0, 0};
    // Worked example for the first case: x spans -1276 to 476 (1752 wide), so x = -400 gives u =
    // 876 / 1752 = 0.5; z spans -420 to 1567 (1987 deep), with v = (1567 - z) / 1987, so z = 573.5
    // gives v = 0.5.
    const Case cases[] = {
        {"a flat floor box selects y: the map spans x (left to right) and z (top row at the far end)",
         {-1276, 0, -420},
         {476, 0, 1567},
         {},
         kThinnestAxis,
         one,
         none,
         {{{-1276, 0, 1567}, 0, 0}, {{476, 0, -420}, 1, 1}, {{-400, 0, 573.5f}, 0.5f, 0.5f}}},
        {"a wall forced to x: the map spans z and y, y running downwards",
         {0, 0, 0},
         {18, 600, 1000},
         {},
         kAxisX,
         one,
         none,
         {{{9, 600, 0}, 0, 0}, {{9, 0, 1000}, 1, 1}, {{9, 450, 250}, 0.25f, 0.25f}}},
        {"forcing x wins over a thinner z",
         {0, 0, 0},
         {500, 600, 10},
         {},
         kAxisX,
         one,
         none,
         {{{250, 600, 0}, 0, 0}, {{250, 0, 10}, 1, 1}}},
        {"a smallest size shared by y and x counts as y",
         {0, 0, 0},
         {5, 5, 100},
         {},
         kThinnestAxis,
         one,
         none,
         {{{0, 2.5f, 100}, 0, 0}, {{5, 0, 0}, 1, 1}}},
        {"a smallest size shared by x and z counts as x",
         {0, 0, 0},
         {5, 100, 5},
         {},
         kThinnestAxis,
         one,
         none,
         {{{2.5f, 100, 0}, 0, 0}, {{0, 0, 5}, 1, 1}}},
        {"the floor: 3 % shallower and 30 units toward -z; beyond the far edge lies the border",
         {-1276, 0, -420},
         {476, 0, 1567},
         {},
         kAxisY,
         {1, 1, 0.97f},
         {0, 0, -30},
         {{{-400, 0, 1507.195f}, 0.5f, 0}, {{-1276, 0, -420.195f}, 0, 1}, {{-400, 0, 1567}, 0.5f, -0.0310f}}},
        {"the reference's combined matrix places the box",
         {-10, 0, -20},
         {10, 0, 20},
         d3dx::translation(100, 5, 200),
         kThinnestAxis,
         one,
         none,
         {{{90, 5, 220}, 0, 0}, {{110, 5, 180}, 1, 1}}},
        {"a reflected wall with the extra -1 keeps its map when its box is centred on the floor plane",
         {0, -600, 0},
         {18, 600, 1000},
         {},
         kAxisX,
         {1, -1, 1},
         none,
         {{{9, -450, 250}, 0.25f, 0.125f}, {{9, 0, 1000}, 1, 0.5f}}},
    };
    // Each case runs under the identity and a real camera: the texture matrix must undo the view,
    // so the same world point reaches the same texel under both.
    const d3d::Matrix views[] = {d3dx::identity(), d3dx::lookAtLH({-300, 170, -200}, {-420, 260, 900}, {0, 1, 0})};
    for (const Case& c : cases) {
        for (const d3d::Matrix& view : views) {
            const d3d::Matrix texture =
                LightMapTextureMatrix(view, box(c.boxMin, c.boxMax), c.combined, c.axis, c.scale, c.offset);
            for (const Sample& s : c.samples) {
                // The device feeds the camera-space position through the texture matrix.
                const d3d::Vector4 uv = d3dx::transform(d3dx::transformCoord(s.world, view), texture);
                EXPECT_NEAR(uv.x, s.u, 2e-4f) << c.name << " at " << s.world.x << " " << s.world.y << " " << s.world.z;
                EXPECT_NEAR(uv.y, s.v, 2e-4f) << c.name << " at " << s.world.x << " " << s.world.y << " " << s.world.z;
            }
        }
    }
}

}  // namespace
}  // namespace vm::scene
