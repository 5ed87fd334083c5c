#pragma once
// The hand-placed lights and override materials of the hall pass, as tables, and the routines that turn
// a table row into the device's record.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/d3d/device.h"

namespace vm::scene {

// The one light-initialising routine every pass uses: all fields zero, then the type, diffuse
// (1, 1, 1, 0), position = v, direction = v normalised, range 1000.
d3d::Light MakeLight(d3d::LightType type, const d3d::Vector3& v);

// One row of a light table. Directional rows give the way the light travels in `vector`; `rawDirection`
// keeps it as written instead of normalised (the device normalises it either way).
struct PassLight {
    std::uint32_t index;
    d3d::LightType type;
    d3d::Vector3 vector;
    d3d::ColorValue diffuse, ambient;
    float range;
    float attenuation[3];  // constant, linear (per world unit), quadratic
    bool rawDirection;
};

d3d::Light LightOf(const PassLight& row);
// Sets and enables every row's light.
void SetPassLights(d3d::Device& device, std::span<const PassLight> rows);
// Disables lights first..last.
void DisableLights(d3d::Device& device, std::uint32_t first, std::uint32_t last);

// Organ, upper walls and inner ceiling: two points before the organ loft, two directional fills.
extern const PassLight kOrganLights[4];
// The altar: one point behind it, one in front.
extern const PassLight kAltarLights[2];
// Everything the other steps leave: one point under the nave ceiling, one on the floor by the entrance.
extern const PassLight kRestLights[2];

// Override materials: diffuse (1, 1, 1, 1) and the row's ambient; specular, emissive and power 0.
d3d::Material OverrideMaterial(const d3d::ColorValue& ambient);
extern const d3d::Material kColumnsAndBenchesMaterial;  // A
extern const d3d::Material kAltarMaterial;              // B
extern const d3d::Material kStatueMaterial;             // C
extern const d3d::Material kRestMaterial;               // D

// The statue light (index 1, directional) is turned before the members of the statues group: before
// every even member j (a statue; its pedestal follows and shares the light) its diffuse colour is set
// and J turns 45 degrees about y, twice before member 6. Returns true when j changed the light.
inline constexpr d3d::Vector3 kStatueLightStart{0, 0.5f, 1};
bool TurnStatueLight(std::size_t j, d3d::Vector3& J, d3d::Light& light);

}  // namespace vm::scene
