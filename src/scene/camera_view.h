#pragma once
// The camera's orientation as two angles in degrees, and the view matrix made from them. Yaw is the
// heading in the x-z plane from +x toward +z, pitch the elevation (y is up).

#include <optional>

#include "platform/d3d/types.h"

namespace vm::scene {

// Target angles of a unit direction. pitch = asin(y); yaw = atan(z / x) in [0, 360), except that x = 0
// gives +90 or -90. A direction without a horizontal part (x = z = 0) has no yaw: nullopt there.
struct DirectionAngles {
    float pitch = 0;
    std::optional<float> yaw;
};
DirectionAngles AnglesOf(const d3d::Vector3& unitDirection);

// Unit vector of length 1 along yaw and pitch: (cos yaw cos pitch, sin pitch, sin yaw cos pitch).
d3d::Vector3 ForwardOf(float yawDegrees, float pitchDegrees);

// Left-handed look-at from eye toward target with world up (0, 1, 0). When up is (nearly) along the
// view direction, (0, 0, 1) stands in for it; when eye and target coincide, or both fail, the identity.
d3d::Matrix LookAtView(const d3d::Vector3& eye, const d3d::Vector3& target);

}  // namespace vm::scene
