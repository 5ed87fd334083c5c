/*
 * Converts a direction to yaw and pitch in degrees and back, and builds a view matrix looking from
 * an eye toward a target. Yaw is the angle in the x-z plane from +x toward +z, and pitch is the
 * asin of y. For unit vectors, ForwardOf(AnglesOf(d)) gives back d.
 */
#include "scene/camera_view.h"

#include <algorithm>
#include <cmath>

namespace vm::scene {

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kShortestAxis = 1e-6f;

d3d::Vector3 subtract(const d3d::Vector3& a, const d3d::Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(const d3d::Vector3& a, const d3d::Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
d3d::Vector3 cross(const d3d::Vector3& a, const d3d::Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The part of up at right angles to z, normalised; nullopt when too little of it is left.
std::optional<d3d::Vector3> perpendicularUp(const d3d::Vector3& up, const d3d::Vector3& z) {
    const float along = dot(up, z);
    const d3d::Vector3 y{up.x - along * z.x, up.y - along * z.y, up.z - along * z.z};
    const float length = std::sqrt(dot(y, y));
    // The negated test also rejects a NaN length, not only a short one.
    if (!(length >= kShortestAxis)) return std::nullopt;
    return d3d::Vector3{y.x / length, y.y / length, y.z / length};
}

}  // namespace

DirectionAngles AnglesOf(const d3d::Vector3& direction) {
    DirectionAngles angles;
    // Rounding can leave |y| a hair above 1 after normalising.
    angles.pitch = std::asin(std::clamp(direction.y, -1.0f, 1.0f)) / kRadiansPerDegree;
    // Straight up or down, the yaw is left as DirectionAngles starts it.
    if (direction.x == 0.0f && direction.z == 0.0f) return angles;
    if (direction.x == 0.0f) {
        angles.yaw = direction.z > 0 ? 90.0f : -90.0f;
        return angles;
    }
    float yaw = std::atan(direction.z / direction.x) / kRadiansPerDegree;
    // Example: (-1, 0, 1) gives atan(-1) = -45, and x < 0 makes it 135; (1, 0, -1) gives -45 + 360
    // = 315.
    if (direction.x < 0)
        yaw += 180.0f;
    else if (direction.z < 0)
        yaw += 360.0f;
    angles.yaw = yaw;
    return angles;
}

d3d::Vector3 ForwardOf(float yawDegrees, float pitchDegrees) {
    const float yaw = yawDegrees * kRadiansPerDegree, pitch = pitchDegrees * kRadiansPerDegree;
    return {std::cos(yaw) * std::cos(pitch), std::sin(pitch), std::sin(yaw) * std::cos(pitch)};
}

d3d::Matrix LookAtView(const d3d::Vector3& eye, const d3d::Vector3& target) {
    const d3d::Vector3 view = subtract(target, eye);
    const float viewLength = std::sqrt(dot(view, view));
    // A zero, NaN or infinite distance gives a default-constructed Matrix.
    if (!(viewLength > 0) || !std::isfinite(viewLength)) return d3d::Matrix{};
    const d3d::Vector3 z{view.x / viewLength, view.y / viewLength, view.z / viewLength};
    std::optional<d3d::Vector3> y = perpendicularUp({0, 1, 0}, z);
    // Looking straight along the y axis leaves no usable part of world up, so world z is used
    // instead.
    if (!y) y = perpendicularUp({0, 0, 1}, z);
    if (!y) return d3d::Matrix{};
    const d3d::Vector3 x = cross(*y, z);
    d3d::Matrix m;
    // Camera axes fill the first three columns and the eye's offset fills the last row, so a point
    // taken as a row vector p times m lands in camera space with z pointing toward the target.
    m.m[0][0] = x.x, m.m[0][1] = y->x, m.m[0][2] = z.x, m.m[0][3] = 0;
    m.m[1][0] = x.y, m.m[1][1] = y->y, m.m[1][2] = z.y, m.m[1][3] = 0;
    m.m[2][0] = x.z, m.m[2][1] = y->z, m.m[2][2] = z.z, m.m[2][3] = 0;
    m.m[3][0] = -dot(eye, x), m.m[3][1] = -dot(eye, *y), m.m[3][2] = -dot(eye, z), m.m[3][3] = 1;
    return m;
}

}  // namespace vm::scene
