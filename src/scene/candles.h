#pragma once
// Where the candle flames burn and how the candles light the columns and benches.
//
// Flames: four per candlestick at fixed offsets on top of it (turned with the stick for a few of them),
// one per candle on its top; numbered in group order, candlesticks first, so no two flicker in step.
// Candle lights: the first 12 candlesticks in pairs; each pair whose midpoint lies on the asked side of
// x = -500 becomes a flickering point light at that midpoint, followed by two fixed lights under the
// ceiling. In the mirrored hall pass every one of them sits at its negated height.

#include <cstddef>
#include <vector>

#include "engine/candle_flame.h"
#include "platform/d3d/device.h"
#include "scene/church_groups.h"

namespace vm::scene {

inline constexpr int kFlamesPerCandleStick = 4;
inline constexpr std::size_t kLitCandleSticks = 12;
inline constexpr float kCandleSideBorderX = -500;
// Sides of the nave, as the hall pass asks for them.
inline constexpr int kSideBelowBorder = 1;  // candlestick pairs with x < -500
inline constexpr int kSideAboveBorder = 0;  // pairs with x > -500

// Height of the object's bounding box: its top above its frame's origin for a candlestick standing on it.
float CandleHeight(const engine::SceneObject& object);

// Turn of a candlestick's flames about its own y, by its frame name: "12" or "13" a quarter turn,
// "16" 40 degrees, "17" -40 degrees, else none.
d3d::Matrix CandleStickTurn(const engine::SceneObject& candleStick);

// World matrix of flame k (0..3) of a candlestick, and of a single candle's flame.
d3d::Matrix CandleStickFlameWorld(const engine::SceneObject& candleStick, int k);
d3d::Matrix CandleFlameWorld(const engine::SceneObject& candle);

// Draws every flame at its place with its number; null entries are skipped without taking a number.
void DrawCandleFlames(d3d::Device& device, engine::CandleFlame& flame, const MeshGroup& candleSticks,
                      const MeshGroup& candles);

// Brightness of the pair that ends at candlestick k, between 0.8333 and 1.
float CandleFlicker(float sceneTime, std::size_t k);

// The lights for one side, in light-index order from 0.
std::vector<d3d::Light> CandleLights(const MeshGroup& candleSticks, float sceneTime, bool mirrored, int side);

// Sets and enables CandleLights from index 0 upward.
void SetCandleLights(d3d::Device& device, const MeshGroup& candleSticks, float sceneTime, bool mirrored, int side);

}  // namespace vm::scene
