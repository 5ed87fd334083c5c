/*
 * Places the candle flames and builds the candle point lights from the candlestick and candle
 * groups. Flame world matrices are built from each object's bounding-box height, a name-chosen
 * turn and its world matrix, and DrawCandleFlames numbers the flames in drawing order.
 * CandleLights pairs candlestick tops into flickering lights and always adds the two fixed lights.
 * SetCandleLights puts them on the device from index 0 upward.
 */
#include "scene/candles.h"

#include <cmath>
#include <numbers>
#include <string_view>

#include "platform/d3dx/math.h"
#include "scene/pass_lights.h"

namespace vm::scene {

namespace {

// Flames of a candlestick, in its own space above its top: two on top along z, two on the arms lower.
constexpr d3d::Vector3 kFlameOffsets[kFlamesPerCandleStick] = {
    {0, 0, 6.5f}, {0, 0, -6.5f}, {0, -12, 15}, {0, -12, -15}};
// Used for the "16" and "17" turns in CandleStickTurn.
constexpr float kFortyDegrees = 0.6981317f;  // radians

constexpr float kCandleLightRange = 650;
constexpr float kCandleLightAttenuation = 0.01f;  // linear, per world unit
// Appended after the pair lights in every call, whatever the side or the group size.
constexpr d3d::Vector3 kFixedLightPositions[2] = {{-400, 1000, 0}, {-400, 1000, 950}};
constexpr d3d::ColorValue kFixedLightColour{0.9f, 0.85f, 0.67f, 0};
constexpr float kFixedLightRange = 800;
constexpr float kFixedLightAttenuation = 0.002f;

// The point at bounding-box height above the object's origin, carried into world space.
d3d::Vector3 topOf(const engine::SceneObject& o) {
    return d3dx::transformCoord({0, CandleHeight(o), 0}, o.WorldMatrix());
}

d3d::Light pointLight(d3d::Vector3 at, bool mirrored, d3d::ColorValue colour, float range, float attenuation) {
    // Negating y reflects the light in the y = 0 plane, like the scaling(1, -1, 1) mirror matrix
    // of the hall pass.
    if (mirrored) at.y = -at.y;
    d3d::Light light = MakeLight(d3d::LightType::Point, at);
    light.Diffuse = colour;
    light.Range = range;
    // Only the linear attenuation term is set here.
    light.Attenuation1 = attenuation;
    return light;
}

}  // namespace

float CandleHeight(const engine::SceneObject& object) { return object.Bounds().max.y - object.Bounds().min.y; }

d3d::Matrix CandleStickTurn(const engine::SceneObject& candleStick) {
    // A stick without a frame has an empty name, so no substring matches and it gets the identity.
    const std::string_view name = candleStick.frame ? std::string_view(candleStick.frame->name) : std::string_view();
    // Names are matched by substring and the first test wins, so "Stick112" turns a quarter turn
    // and "Stick17" turns -40 degrees.
    auto has = [&](const char* text) { return name.find(text) != std::string_view::npos; };
    if (has("12") || has("13")) return d3dx::rotationY(std::numbers::pi_v<float> / 2);
    if (has("16")) return d3dx::rotationY(kFortyDegrees);
    if (has("17")) return d3dx::rotationY(-kFortyDegrees);
    return d3dx::identity();
}

d3d::Matrix CandleStickFlameWorld(const engine::SceneObject& candleStick, int k) {
    const d3d::Vector3& offset = kFlameOffsets[k];
    // The offset is lifted by the stick's height before the turn and the world matrix apply. For
    // example, flame 2 of a 40-unit stick sits at (0, 28, 15) in the stick's turned space.
    const d3d::Matrix place = d3dx::translation(offset.x, offset.y + CandleHeight(candleStick), offset.z);
    return d3dx::multiply(d3dx::multiply(place, CandleStickTurn(candleStick)), candleStick.WorldMatrix());
}

d3d::Matrix CandleFlameWorld(const engine::SceneObject& candle) {
    return d3dx::multiply(d3dx::translation(0, CandleHeight(candle), 0), candle.WorldMatrix());
}

void DrawCandleFlames(d3d::Device& device, engine::CandleFlame& flame, const MeshGroup& candleSticks,
                      const MeshGroup& candles) {
    int n = 0;
    for (const engine::SceneObject* stick : candleSticks) {
        if (!stick) continue;
        for (int k = 0; k < kFlamesPerCandleStick; ++k) {
            device.SetTransform(d3d::TransformState::World, CandleStickFlameWorld(*stick, k));
            // Numbers keep counting across both groups. With 3 sticks, the stick flames take 0..11
            // and the first candle takes 12.
            flame.Draw(n++);
        }
    }
    for (const engine::SceneObject* candle : candles) {
        if (!candle) continue;
        device.SetTransform(d3d::TransformState::World, CandleFlameWorld(*candle));
        flame.Draw(n++);
    }
}

float CandleFlicker(float sceneTime, std::size_t k) {
    const float kf = static_cast<float>(k);
    // At sceneTime 0 and k 0: sin(0.9) × 0.6 ≈ 0.470, divided by 12 gives 0.039, so the flicker is
    // about 0.956.
    return (std::sin(sceneTime * 2.1f + kf * 0.3f + 0.9f) * 0.6f + std::sin(sceneTime * 3.5f + kf * 0.4f) * 0.4f) / 12 +
           0.9166667f;
}

std::vector<d3d::Light> CandleLights(const MeshGroup& candleSticks, float sceneTime, bool mirrored, int side) {
    std::vector<d3d::Light> lights;
    d3d::Vector3 sum;
    // Stick k is added to the pair sum, and the pair is closed only at odd k. Twelve sticks give
    // pairs ending at 1, 3, …, 11. With an odd group size under 12, the last stick never forms a
    // light.
    for (std::size_t k = 0; k < kLitCandleSticks && k < candleSticks.size(); ++k) {
        if (candleSticks[k]) sum = d3dx::add(sum, topOf(*candleSticks[k]));
        if (k % 2 == 0) continue;
        const d3d::Vector3 mid = d3dx::scale(sum, 0.5f);
        sum = {};
        // kSideBelowBorder selects midpoints with x < -500, and any other side value selects x >
        // -500. A midpoint at exactly -500 is on neither side.
        const bool onSide = side == kSideBelowBorder ? mid.x < kCandleSideBorderX : mid.x > kCandleSideBorderX;
        if (!onSide) continue;
        const float f = CandleFlicker(sceneTime, k);
        // The colour is warm and scaled by the flicker: f = 1 gives (1, 0.9, 0.7).
        lights.push_back(
            pointLight(mid, mirrored, {f, 0.9f * f, 0.7f * f, 0}, kCandleLightRange, kCandleLightAttenuation));
    }
    for (const d3d::Vector3& at : kFixedLightPositions) {
        lights.push_back(pointLight(at, mirrored, kFixedLightColour, kFixedLightRange, kFixedLightAttenuation));
    }
    return lights;
}

void SetCandleLights(d3d::Device& device, const MeshGroup& candleSticks, float sceneTime, bool mirrored, int side) {
    // At most 6 pair lights plus 2 fixed lights use indices 0..7. Indices above the returned count
    // are not disabled here.
    std::uint32_t index = 0;
    for (const d3d::Light& light : CandleLights(candleSticks, sceneTime, mirrored, side)) {
        device.SetLight(index, light);
        device.LightEnable(index, true);
        ++index;
    }
}

}  // namespace vm::scene
