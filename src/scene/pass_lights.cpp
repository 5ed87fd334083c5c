/*
 * Holds the hall pass's fixed light tables and override materials, and turns table rows into
 * device lights. Each row goes through LightOf, which starts from MakeLight and overwrites colour,
 * range and attenuation, before SetPassLights installs and enables it. TurnStatueLight edits one
 * light and a running direction between statue draws.
 */
#include "scene/pass_lights.h"

#include <numbers>

#include "platform/d3dx/math.h"

namespace vm::scene {

namespace {

using d3d::LightType;

constexpr d3d::ColorValue kNoAmbient{0, 0, 0, 0};
constexpr d3d::ColorValue kFillAmbient{0.05f, 0.03f, 0.04f, 0};
constexpr float kQuarterTurn = std::numbers::pi_v<float> / 4;

}  // namespace

d3d::Light MakeLight(d3d::LightType type, const d3d::Vector3& v) {
    d3d::Light light{};
    light.Type = type;
    light.Diffuse = {1, 1, 1, 0};
    light.Position = v;
    light.Direction = d3dx::normalize(v);
    light.Range = 1000;
    return light;
}

// Type and position still come from MakeLight, so a directional row's position is its direction
// vector; row 2 of kOrganLights, (1, 0, -0.5), becomes about (0.894, 0, -0.447), while row 3 keeps
// it raw.
d3d::Light LightOf(const PassLight& row) {
    d3d::Light light = MakeLight(row.type, row.vector);
    if (row.rawDirection) light.Direction = row.vector;
    light.Diffuse = row.diffuse;
    light.Ambient = row.ambient;
    light.Range = row.range;
    light.Attenuation0 = row.attenuation[0];
    light.Attenuation1 = row.attenuation[1];
    light.Attenuation2 = row.attenuation[2];
    return light;
}

// Rows are applied in order, so a repeated index keeps the later row; lights not named stay as
// they were.
void SetPassLights(d3d::Device& device, std::span<const PassLight> rows) {
    for (const PassLight& row : rows) {
        device.SetLight(row.index, LightOf(row));
        device.LightEnable(row.index, true);
    }
}

// Inclusive at both ends; first greater than last disables nothing.
void DisableLights(d3d::Device& device, std::uint32_t first, std::uint32_t last) {
    for (std::uint32_t i = first; i <= last; ++i) device.LightEnable(i, false);
}

const PassLight kOrganLights[4] = {
    {0, LightType::Point, {-190, 750, -200}, {0.9f, 0.9f, 0.95f, 0}, kNoAmbient, 700, {0, 0.009f, 0}, false},
    {1, LightType::Point, {-600, 750, -200}, {0.9f, 0.9f, 0.95f, 0}, kNoAmbient, 700, {0, 0.009f, 0}, false},
    {2, LightType::Directional, {1, 0, -0.5f}, {0.7f, 0.65f, 0.5f, 0}, kFillAmbient, 1000, {0, 0, 0}, false},
    {3, LightType::Directional, {-1, 0, -0.5f}, {0.7f, 0.65f, 0.5f, 0}, kFillAmbient, 1000, {0, 0, 0}, true},
};

const PassLight kAltarLights[2] = {
    {0, LightType::Point, {-350, 200, 1800}, {0.9f, 0.9f, 0.95f, 0}, kNoAmbient, 600, {0, 0.004f, 0}, false},
    {1, LightType::Point, {-450, 200, 1500}, {0.8f, 0.77f, 0.7f, 0}, kNoAmbient, 600, {0, 0.004f, 0}, false},
};

const PassLight kRestLights[2] = {
    {0, LightType::Point, {-400, 850, 1100}, {0.95f, 0.9f, 0.8f, 0}, kNoAmbient, 600, {0, 0.005f, 0}, false},
    {1, LightType::Point, {-400, 0, 0}, {0.99f, 0.99f, 0.99f, 0}, kNoAmbient, 700, {0, 0.004f, 0}, false},
};

d3d::Material OverrideMaterial(const d3d::ColorValue& ambient) {
    d3d::Material material{};
    material.Diffuse = {1, 1, 1, 1};
    material.Ambient = ambient;
    return material;
}

// These are built by a call during dynamic initialisation, so static initialisers in other files
// may still see them zeroed.
const d3d::Material kColumnsAndBenchesMaterial = OverrideMaterial({0.15f, 0.15f, 0.1f, 1});
const d3d::Material kAltarMaterial = OverrideMaterial({0.3f, 0.3f, 0.4f, 1});
const d3d::Material kStatueMaterial = OverrideMaterial({0.2f, 0.1f, 0, 1});
const d3d::Material kRestMaterial = OverrideMaterial({0.25f, 0.22f, 0.17f, 1});

// J carries over between calls, so it must start at kStatueLightStart and see each even j in
// order; an odd j leaves both arguments untouched. Each turn keeps J's length and its y of 0.5.
bool TurnStatueLight(std::size_t j, d3d::Vector3& J, d3d::Light& light) {
    if (j % 2 != 0) return false;
    light.Diffuse = j == 2 || j == 8 ? d3d::ColorValue{0.75f, 0.75f, 0.65f, 0} : d3d::ColorValue{0.65f, 0.65f, 0.6f, 0};
    const d3d::Matrix turn = d3dx::rotationY(kQuarterTurn);
    J = d3dx::transformCoord(J, turn);
    if (j == 6) J = d3dx::transformCoord(J, turn);
    light.Direction = J;
    return true;
}

}  // namespace vm::scene
