/*
 * Accumulates polygons into one X-file mesh. Every shape ends in emit, which appends fresh
 * per-corner positions, normals and texture coordinates, with no vertex shared between faces. emit
 * orders the corners so the given facing is the front, and may split a quad into a grid through
 * emitGrid. materialFor finds or adds a material, so equal looks share one index. mirrorBelowFloor
 * copies only what exists when it runs, and take hands the mesh over and resets everything, the
 * maximum edge included.
 */
#include "church/mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/d3dx/math.h"

namespace vm::church {
namespace {

using d3dx::add;
using d3dx::cross;
using d3dx::dot;
using d3dx::normalize;
using d3dx::subtract;

// Exact equality of every material field; uvScale is left out, since it shapes only the
// coordinates, so looks differing in it alone share a material.
bool sameLook(const Look& a, const Look& b) {
    auto same = [](const d3d::ColorValue& x, const d3d::ColorValue& y) {
        return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
    };
    return a.texture == b.texture && same(a.diffuse, b.diffuse) && a.power == b.power && same(a.specular, b.specular) &&
           same(a.emissive, b.emissive);
}

// Planar mapping in world units: walls run u along the wall and v downward, floors and ceilings map x/z.
Vector2 planarUv(Vector3 p, Vector3 n, float scale) {
    // The largest normal component picks the plane, with ties going to y and then x; e.g. n =
    // (0.6, 0.6, 0.5) maps like a floor.
    float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ay >= ax && ay >= az) return {p.x / scale, -p.z / scale};
    // Walls facing +x read z backwards so the texture is not mirrored when seen from the front; v
    // is -y so it runs downward.
    if (ax >= az) return {(n.x > 0 ? -p.z : p.z) / scale, -p.y / scale};
    return {(n.z > 0 ? p.x : -p.x) / scale, -p.y / scale};
}

}  // namespace

// A linear search; the index into looks_ matches the index into mesh_.materials because the two
// only grow together here and are reset together in take.
std::uint32_t MeshBuilder::materialFor(const Look& look) {
    for (std::size_t i = 0; i < looks_.size(); ++i) {
        if (sameLook(looks_[i], look)) return static_cast<std::uint32_t>(i);
    }
    looks_.push_back(look);
    d3dx::XMaterial m;
    m.diffuse = look.diffuse;
    m.power = look.power;
    m.specular = look.specular;
    m.emissive = look.emissive;
    m.textureFilename = look.texture;
    mesh_.materials.push_back(m);
    return static_cast<std::uint32_t>(looks_.size() - 1);
}

void MeshBuilder::emit(const std::vector<Vector3>& corners, const std::vector<Vector2>& uv, Vector3 normal,
                       std::uint32_t material) {
    auto base = static_cast<std::uint32_t>(mesh_.positions.size());
    // Clockwise on screen seen from the front: cross(p1 - p0, p2 - p0) points at the viewer.
    Vector3 n = cross(subtract(corners[1], corners[0]), subtract(corners[2], corners[0]));
    // Only the first three corners decide the turn; if it disagrees with the wanted normal, every
    // corner is emitted in reverse.
    bool reverse = dot(n, normal) < 0;
    std::size_t count = corners.size();
    // Only quads are split; triangles and larger polygons stay whole whatever maxEdge_ is.
    if (count == 4 && maxEdge_ > 0) {
        auto pieces = [&](std::size_t a, std::size_t b, std::size_t c, std::size_t d) {
            const float longest = std::max(d3dx::length(subtract(corners[b], corners[a])),
                                           d3dx::length(subtract(corners[c], corners[d])));
            // The longer of two opposite edges sets the piece count, and the small subtraction
            // stops an exact multiple from gaining a piece: 250 units with maxEdge_ 100 gives
            // ceil(2.499) = 3, and 200 gives 2.
            return std::max(1, static_cast<int>(std::ceil(longest / maxEdge_ - 1e-3f)));
        };
        const int across = pieces(0, 1, 2, 3), along = pieces(1, 2, 3, 0);
        if (across > 1 || along > 1) {
            if (reverse) {
                // Reversing to 3,2,1,0 makes edge 3→2 the new c0→c1; across already measured that
                // edge, so the counts still fit their sides.
                emitGrid({corners[3], corners[2], corners[1], corners[0]}, {uv[3], uv[2], uv[1], uv[0]}, normal,
                         material, across, along);
            } else {
                emitGrid(corners, uv, normal, material, across, along);
            }
            return;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t k = reverse ? count - 1 - i : i;
        mesh_.positions.push_back(corners[k]);
        mesh_.normals.push_back(normal);
        mesh_.texCoords.push_back(uv[k]);
    }
    mesh_.faceCorners.push_back(static_cast<std::uint32_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        mesh_.faceIndices.push_back(base + static_cast<std::uint32_t>(i));
        mesh_.normalFaceIndices.push_back(base + static_cast<std::uint32_t>(i));
    }
    mesh_.faceMaterials.push_back(material);
}

// Corners c0..c3 run around the quad in the order to keep; `across` pieces between c0 and c1 (and c3 and
// c2), `along` pieces between c1 and c2 (and c0 and c3). Corners and texture coordinates interpolate
// bilinearly, so a flat quad stays flat and its texture does not move.
void MeshBuilder::emitGrid(const std::vector<Vector3>& c, const std::vector<Vector2>& uv, Vector3 normal,
                           std::uint32_t material, int across, int along) {
    const auto base = static_cast<std::uint32_t>(mesh_.positions.size());
    auto mixV = [](Vector3 a, Vector3 b, float t) { return add(a, d3dx::scale(subtract(b, a), t)); };
    auto mixT = [](Vector2 a, Vector2 b, float t) { return Vector2{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; };
    // Builds along+1 rows of across+1 vertices, with row j at t = j/along; e.g. across 3 and along
    // 2 give 12 vertices and 6 faces.
    for (int j = 0; j <= along; ++j) {
        const float t = static_cast<float>(j) / static_cast<float>(along);
        const Vector3 start = mixV(c[0], c[3], t), end = mixV(c[1], c[2], t);
        const Vector2 startUv = mixT(uv[0], uv[3], t), endUv = mixT(uv[1], uv[2], t);
        for (int i = 0; i <= across; ++i) {
            const float s = static_cast<float>(i) / static_cast<float>(across);
            mesh_.positions.push_back(mixV(start, end, s));
            mesh_.normals.push_back(normal);
            mesh_.texCoords.push_back(mixT(startUv, endUv, s));
        }
    }
    const auto row = static_cast<std::uint32_t>(across + 1);
    for (int j = 0; j < along; ++j) {
        for (int i = 0; i < across; ++i) {
            const std::uint32_t k = base + static_cast<std::uint32_t>(j) * row + static_cast<std::uint32_t>(i);
            // The same turn as c0, c1, c2, c3.
            for (std::uint32_t corner : {k, k + 1, k + 1 + row, k + row}) {
                mesh_.faceIndices.push_back(corner);
                mesh_.normalFaceIndices.push_back(corner);
            }
            mesh_.faceCorners.push_back(4);
            mesh_.faceMaterials.push_back(material);
        }
    }
}

void MeshBuilder::polygon(std::vector<Vector3> corners, Vector3 facing, const Look& look) {
    Vector3 n = normalize(facing);
    std::vector<Vector2> uv;
    uv.reserve(corners.size());
    for (const Vector3& p : corners) uv.push_back(planarUv(p, n, look.uvScale));
    emit(corners, uv, n, materialFor(look));
}

void MeshBuilder::polygonUv(std::vector<Vector3> corners, std::vector<Vector2> uv, Vector3 facing, const Look& look) {
    emit(corners, uv, normalize(facing), materialFor(look));
}

void MeshBuilder::box(Vector3 lo, Vector3 hi, const Look& look, bool inside) {
    float s = inside ? -1.0f : 1.0f;
    auto P = [](float x, float y, float z) { return Vector3{x, y, z}; };
    polygon({P(lo.x, lo.y, lo.z), P(lo.x, hi.y, lo.z), P(hi.x, hi.y, lo.z), P(hi.x, lo.y, lo.z)}, {0, 0, -s}, look);
    polygon({P(lo.x, lo.y, hi.z), P(lo.x, hi.y, hi.z), P(hi.x, hi.y, hi.z), P(hi.x, lo.y, hi.z)}, {0, 0, s}, look);
    polygon({P(lo.x, lo.y, lo.z), P(lo.x, hi.y, lo.z), P(lo.x, hi.y, hi.z), P(lo.x, lo.y, hi.z)}, {-s, 0, 0}, look);
    polygon({P(hi.x, lo.y, lo.z), P(hi.x, hi.y, lo.z), P(hi.x, hi.y, hi.z), P(hi.x, lo.y, hi.z)}, {s, 0, 0}, look);
    polygon({P(lo.x, hi.y, lo.z), P(hi.x, hi.y, lo.z), P(hi.x, hi.y, hi.z), P(lo.x, hi.y, hi.z)}, {0, s, 0}, look);
    polygon({P(lo.x, lo.y, lo.z), P(hi.x, lo.y, lo.z), P(hi.x, lo.y, hi.z), P(lo.x, lo.y, hi.z)}, {0, -s, 0}, look);
}

void MeshBuilder::lathe(Vector3 base, const std::vector<Vector2>& profile, int segments, const Look& look,
                        bool capBottom, bool capTop) {
    std::uint32_t material = materialFor(look);
    // segments is the number of slices around the axis and must be above zero for step to be
    // finite.
    const float step = 2 * std::numbers::pi_v<float> / static_cast<float>(segments);
    auto at = [&](Vector2 rh, int i) {
        float a = step * static_cast<float>(i);
        return Vector3{base.x + rh.x * std::cos(a), base.y + rh.y, base.z + rh.x * std::sin(a)};
    };
    for (std::size_t k = 0; k + 1 < profile.size(); ++k) {
        Vector2 a = profile[k], b = profile[k + 1];
        // Profile slope gives the normal's vertical part; smooth normals around, flat along the profile.
        float dr = b.x - a.x, dh = b.y - a.y;
        for (int i = 0; i < segments; ++i) {
            std::vector<Vector3> quad{at(a, i), at(b, i), at(b, i + 1), at(a, i + 1)};
            float mid = step * (static_cast<float>(i) + 0.5f);
            // (dh, -dr) is the profile direction turned a quarter: a vertical wall (dr 0) points
            // straight out, and a flat outward step (dh 0, dr > 0) points down.
            Vector3 n = normalize({std::cos(mid) * dh, -dr, std::sin(mid) * dh});
            // A repeated profile point spans nothing and yields no face.
            if (dh == 0 && dr == 0) continue;
            float u0 = static_cast<float>(i) / static_cast<float>(segments);
            float u1 = static_cast<float>(i + 1) / static_cast<float>(segments);
            // u wraps once around the axis; v is the profile height in texture repeats, negated so
            // it grows downward.
            float v0 = -a.y / look.uvScale, v1 = -b.y / look.uvScale;
            std::vector<Vector2> uv{{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
            // A zero radius collapses the two corners on that ring into one point, so the quad
            // drops one of them and becomes a triangle.
            if (a.x == 0) {  // apex at the bottom
                emit({quad[0], quad[1], quad[2]}, {uv[0], uv[1], uv[2]}, n, material);
            } else if (b.x == 0) {  // apex at the top
                emit({quad[0], quad[1], quad[3]}, {uv[0], uv[1], uv[3]}, n, material);
            } else {
                emit(quad, uv, n, material);
            }
        }
    }
    auto cap = [&](Vector2 rh, Vector3 n) {
        // Caps go through polygon, so they take planar coordinates from the look rather than the
        // lathe's u/v, and a zero radius gets no cap.
        if (rh.x <= 0) return;
        std::vector<Vector3> ring;
        for (int i = 0; i < segments; ++i) ring.push_back(at(rh, i));
        polygon(ring, n, look);
    };
    if (capBottom) cap(profile.front(), {0, -1, 0});
    if (capTop) cap(profile.back(), {0, 1, 0});
}

void MeshBuilder::cylinder(Vector3 base, float radius, float height, int segments, const Look& look) {
    lathe(base, {{radius, 0}, {radius, height}}, segments, look, false, true);
}

void MeshBuilder::sphere(Vector3 centre, float radius, int segments, const Look& look) {
    std::vector<Vector2> profile;
    // rings = segments/2 steps from the bottom pole (profile height 0) to the top (2r); e.g. 8
    // segments give 4 rings and 5 profile points.
    int rings = segments / 2;
    for (int k = 0; k <= rings; ++k) {
        float a = -std::numbers::pi_v<float> / 2 +
                  std::numbers::pi_v<float> * static_cast<float>(k) / static_cast<float>(rings);
        profile.push_back({radius * std::cos(a), radius * std::sin(a) + radius});
    }
    // cos(±π/2) in float is not exactly zero, so the poles are forced to zero radius to take
    // lathe's triangle branches.
    profile.front().x = 0;
    profile.back().x = 0;
    // The base sits one radius below the centre because the profile heights run from 0 to 2r.
    lathe({centre.x, centre.y - radius, centre.z}, profile, segments, look, false, false);
}

void MeshBuilder::mirrorBelowFloor() {
    // Counts are read before appending, so each face present at the call is mirrored exactly once
    // and the copies are not mirrored again.
    const auto vertices = static_cast<std::uint32_t>(mesh_.positions.size());
    for (std::uint32_t i = 0; i < vertices; ++i) {
        const Vector3 p = mesh_.positions[i], n = mesh_.normals[i];
        mesh_.positions.push_back({p.x, -p.y, p.z});
        mesh_.normals.push_back({n.x, -n.y, n.z});
        mesh_.texCoords.push_back(mesh_.texCoords[i]);
    }
    // A reflection turns the winding around: each face's corners go in reverse.
    const std::size_t faces = mesh_.faceCorners.size();
    // corner walks faceIndices face by face, because faces have different corner counts.
    std::size_t corner = 0;
    for (std::size_t f = 0; f < faces; ++f) {
        const std::uint32_t count = mesh_.faceCorners[f];
        for (std::uint32_t k = count; k-- > 0;) {
            mesh_.faceIndices.push_back(mesh_.faceIndices[corner + k] + vertices);
            mesh_.normalFaceIndices.push_back(mesh_.normalFaceIndices[corner + k] + vertices);
        }
        mesh_.faceCorners.push_back(count);
        mesh_.faceMaterials.push_back(mesh_.faceMaterials[f]);
        corner += count;
    }
}

d3dx::XMeshData MeshBuilder::take(const std::string& name) {
    // The builder is left empty with maxEdge_ back at 0, so the next mesh must set its maximum
    // edge again.
    d3dx::XMeshData out = std::move(mesh_);
    out.name = name;
    mesh_ = {};
    looks_.clear();
    maxEdge_ = 0;
    return out;
}

}  // namespace vm::church
