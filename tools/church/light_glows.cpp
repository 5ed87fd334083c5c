// lights.X: the additive glow geometry. The scene draws only the first four objects, each under its own
// world matrix, so the meshes are modelled about the origin:
//   layer 0  a light shaft leaving a window along +z (apse windows, organ window)
//   layer 1  the glow of the round window over the apse arch, facing the nave (-z)
//   layer 2  the glow in the entrance door, facing the nave (+z), with its spill on the floor
//   layer 3  a coloured shaft leaving a clerestory window along -x (mirrored for the other side)
#include <functional>

#include "church/church_model.h"
#include "church/glow_outline.h"
#include "church/looks.h"
#include "church/textures.h"

namespace vm::church {
namespace {

using d3d::Vector3;

Look glow(const char* texture) {
    Look l;
    l.texture = texture;
    l.uvScale = 1;
    return l;
}

// A flat sheet of glow: `place` puts a point of the texture (u, v in 0..1) on the sheet, which is
// covered only where the texture shows (glow_outline.h).
void sheet(MeshBuilder& b, const std::function<Vector3(float u, float v)>& place, Vector3 facing, const Look& look) {
    const std::vector<d3d::Vector2> uv = visibleOutline(paintTexture(look.texture), kGlowVisibleLevel);
    if (uv.empty()) return;
    std::vector<Vector3> corners;
    for (const d3d::Vector2& t : uv) corners.push_back(place(t.x, t.y));
    b.polygonUv(std::move(corners), uv, facing, look);
}

// A widening shaft of light from an opening at `from` (half sizes `across` and `up`), running along `dir`
// for `length`: two crossed sheets through its axis, the texture's v running along it. Every pixel of a
// glow costs a blended texture fetch, and dozens of shafts stand in the nave: two sheets read as a
// shaft from everywhere but straight along it at less than half the pixels of a closed beam.
void beam(MeshBuilder& b, Vector3 from, Vector3 across, Vector3 up, Vector3 dir, float length, float spread,
          const Look& look) {
    auto at = [&](float s, float a, float u) {
        float widen = 1 + spread * s;
        return Vector3{from.x + dir.x * length * s + (across.x * a + up.x * u) * widen,
                       from.y + dir.y * length * s + (across.y * a + up.y * u) * widen,
                       from.z + dir.z * length * s + (across.z * a + up.z * u) * widen};
    };
    sheet(b, [&](float u, float v) { return at(v, 2 * u - 1, 0); }, up, look);
    sheet(b, [&](float u, float v) { return at(v, 0, 2 * u - 1); }, across, look);
}

// A card centred at `c`, half sizes `right` and `up`, the texture upright on it.
void card(MeshBuilder& b, Vector3 c, Vector3 right, Vector3 up, Vector3 n, const Look& look) {
    sheet(b,
          [&](float u, float v) {
              const float a = 2 * u - 1, h = 1 - 2 * v;
              return Vector3{c.x + right.x * a + up.x * h, c.y + right.y * a + up.y * h, c.z + right.z * a + up.z * h};
          },
          n, look);
}

}  // namespace

std::vector<ChurchObject> buildLightGlows() {
    MeshBuilder b;
    std::vector<ChurchObject> layers;
    auto put = [&](const char* name) { layers.push_back({name, {}, b.take(name)}); };

    beam(b, {0, 0, 0}, {60, 0, 0}, {0, 150, 0}, {0, -0.45f, 1}, 480, 0.8f, glow("glow_shaft.jpg"));
    put("Glow_Layer0");
    card(b, {0, 0, -6}, {170, 0, 0}, {0, 170, 0}, {0, 0, -1}, glow("glow_round.jpg"));
    beam(b, {0, 0, -6}, {80, 0, 0}, {0, 80, 0}, {0, -0.6f, -1}, 450, 1.2f, glow("glow_round_shaft.jpg"));
    put("Glow_Layer1");
    card(b, {0, 0, 4}, {190, 0, 0}, {0, 250, 0}, {0, 0, 1}, glow("glow_door.jpg"));
    // Its spill on the floor, widening into the nave.
    sheet(b, [](float u, float v) { return Vector3{(2 * u - 1) * (200 + 120 * v), -244, 2 + 418 * v}; }, {0, 1, 0},
          glow("glow_shaft.jpg"));
    put("Glow_Layer2");
    beam(b, {0, 0, 0}, {0, 0, 34}, {0, 140, 0}, {-1, -0.55f, 0}, 320, 0.5f, glow("glow_stained.jpg"));
    put("Glow_Layer3");

    // The file holds every layer twice; the copies are never drawn.
    for (int i = 0; i < 4; ++i) {
        ChurchObject copy = layers[static_cast<std::size_t>(i)];
        copy.name += "_copy";
        copy.mesh.name = copy.name;
        layers.push_back(std::move(copy));
    }
    return layers;
}

}  // namespace vm::church
