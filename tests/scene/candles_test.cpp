// Candle flames and candle lights on hand-placed candlesticks: where the flames burn, which pairs light
// which side, the flicker, the mirror, and the numbering of the flames.

#include "scene/candles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "../gfx/headless_device.h"
#include "hand_placed.h"
#include "platform/d3dx/math.h"

namespace vm::scene {
namespace {

constexpr d3d::Vector3 kFoot{0, 0, 0}, kTop{0, 160, 0};  // a candlestick's box: 160 high

TEST(CandleFlicker, PairEndingAtOneAtTimeZero) {
    // sin(1.2) · 0.6 ≈ 0.5592 and sin(0.4) · 0.4 ≈ 0.1558. Their sum 0.7150 / 12 ≈ 0.0596, and
    // adding 0.9167 gives about 0.9762.
    EXPECT_NEAR(CandleFlicker(0, 1), (std::sin(1.2f) * 0.6f + std::sin(0.4f) * 0.4f) / 12 + 0.9166667f, 1e-6f);
    EXPECT_NEAR(CandleFlicker(0, 1), 0.9762f, 1e-4f);
    // The two weights add to 1, so the weighted sines stay in [-1, 1]. After dividing by 12 and
    // adding 0.9167, the flicker stays within [0.8333, 1.0].
    for (float t = 0; t < 20; t += 0.37f) {
        EXPECT_GE(CandleFlicker(t, 5), 0.8333f);
        EXPECT_LE(CandleFlicker(t, 5), 1.0f);
    }
}

TEST(CandleFlames, SitOnTopTurnedByTheCandlesticksName) {
    test::HandPlaced placed;
    struct Case {
        const char* name;
        int flame;
        d3d::Vector3 expected;  // the stick stands at (100, 0, 200), 160 high
    };
    // 0.6981317 rad is 40°. s40 and c40 are the x and z of a 6.5 offset turned by that angle.
    const float s40 = 6.5f * std::sin(0.6981317f), c40 = 6.5f * std::cos(0.6981317f);
    // Unturned sticks like 05 put flame 0 at +6.5 in z on the top (y 160) and flame 3 at (0, 148,
    // -15). Other names turn these offsets about y: a quarter turn for 12, with 13 on the opposite
    // side of x, and ±40° for 16 and 17.
    const Case cases[] = {
        {"CandleStick05", 0, {100, 160, 206.5f}},
        {"CandleStick05", 3, {100, 148, 185}},
        {"CandleStick12", 0, {106.5f, 160, 200}},  // a quarter turn carries +z to +x
        {"CandleStick12", 2, {115, 148, 200}},
        {"CandleStick13", 1, {93.5f, 160, 200}},
        {"CandleStick16", 0, {100 + s40, 160, 200 + c40}},
        {"CandleStick17", 0, {100 - s40, 160, 200 + c40}},
    };
    for (const Case& c : cases) {
        // Each case adds a new stick at (100, 0, 200). The expected positions are that origin plus
        // the turned flame offset.
        const engine::SceneObject* stick = placed.add(c.name, d3dx::translation(100, 0, 200), kFoot, kTop);
        const d3d::Vector3 at = d3dx::transformCoord({0, 0, 0}, CandleStickFlameWorld(*stick, c.flame));
        EXPECT_NEAR(at.x, c.expected.x, 1e-3f) << c.name << " flame " << c.flame;
        EXPECT_NEAR(at.y, c.expected.y, 1e-3f) << c.name << " flame " << c.flame;
        EXPECT_NEAR(at.z, c.expected.z, 1e-3f) << c.name << " flame " << c.flame;
    }
    // The candle's foot stands at y 170 and its box is 40 high, so the wick's world y is 210.
    const engine::SceneObject* candle = placed.add("Candle01", d3dx::translation(-5, 170, 9), kFoot, {0, 40, 0});
    const d3d::Vector3 wick = d3dx::transformCoord({0, 0, 0}, CandleFlameWorld(*candle));
    EXPECT_NEAR(wick.y, 210, 1e-4f);
}

// count candlesticks, alternating pairs on the two sides: pair p stands at x = -850 when p is even,
// at x = 50 when odd, at z = 300 p.
MeshGroup sticks(test::HandPlaced& placed, int count, float firstX = -850) {
    MeshGroup group;
    // Sticks come in consecutive pairs i/2. The second stick of a pair sits 100 further in z. For
    // example, i = 3 is in pair 1, at x 50 and z 400.
    for (int i = 0; i < count; ++i) {
        const int pair = i / 2;
        const float x = pair % 2 == 0 ? firstX : 50;
        char name[32];
        // The %02d names (CandleStick00 and up) are the same names whose numbers turn the flames
        // in the test above.
        std::snprintf(name, sizeof name, "CandleStick%02d", i);
        group.push_back(
            placed.add(name, d3dx::translation(x, 0, 300.0f * static_cast<float>(pair) + (i % 2) * 100), kFoot, kTop));
    }
    return group;
}

TEST(CandleLights, PairsOfTheAskedSideThenTheTwoFixedLights) {
    test::HandPlaced placed;
    struct Case {
        const char* name;
        int sticks;
        int side;
        bool mirrored;
        std::vector<d3d::Vector3> positions;  // in light-index order
    };
    const d3d::Vector3 fixedA{-400, 1000, 0}, fixedB{-400, 1000, 950};
    // Each pair's light sits at the midpoint of its two sticks, at the top height. Pair 0 spans z
    // 0 and 100, giving z 50. Pair 2 spans 600 and 700, giving 650. With 12 sticks there are 6
    // pairs, and only pairs on the asked side of x = -500 light: -850 for even pairs, 50 for odd
    // ones. The two fixed lights always come last.
    const Case cases[] = {
        {"left of -500: pairs 0, 2, 4",
         12,
         kSideBelowBorder,
         false,
         {{-850, 160, 50}, {-850, 160, 650}, {-850, 160, 1250}, fixedA, fixedB}},
        {"right of -500: pairs 1, 3, 5",
         12,
         kSideAboveBorder,
         false,
         {{50, 160, 350}, {50, 160, 950}, {50, 160, 1550}, fixedA, fixedB}},
        {"mirrored: every light at its negated height",
         4,
         kSideBelowBorder,
         true,
         {{-850, -160, 50}, {-400, -1000, 0}, {-400, -1000, 950}}},
        {"an odd count: the last, unpaired candlestick adds no light",
         5,
         kSideBelowBorder,
         false,
         {{-850, 160, 50}, fixedA, fixedB}},
        {"only the first twelve candlesticks light",
         16,
         kSideBelowBorder,
         false,
         {{-850, 160, 50}, {-850, 160, 650}, {-850, 160, 1250}, fixedA, fixedB}},
        {"no candlesticks: the fixed lights alone", 0, kSideAboveBorder, false, {fixedA, fixedB}},
    };
    for (const Case& c : cases) {
        // Sticks from earlier cases stay in placed, but each call receives only the group built
        // for its own case.
        const std::vector<d3d::Light> lights = CandleLights(sticks(placed, c.sticks), 0, c.mirrored, c.side);
        ASSERT_EQ(lights.size(), c.positions.size()) << c.name;
        for (std::size_t i = 0; i < lights.size(); ++i) {
            EXPECT_EQ(lights[i].Type, d3d::LightType::Point) << c.name;
            EXPECT_NEAR(lights[i].Position.x, c.positions[i].x, 1e-3f) << c.name << " light " << i;
            EXPECT_NEAR(lights[i].Position.y, c.positions[i].y, 1e-3f) << c.name << " light " << i;
            EXPECT_NEAR(lights[i].Position.z, c.positions[i].z, 1e-3f) << c.name << " light " << i;
        }
    }
}

TEST(CandleLights, FlickerColourRangeAndAttenuation) {
    test::HandPlaced placed;
    // Two sticks make pair 0 on the left side: one candle light, then the two fixed ones.
    const std::vector<d3d::Light> lights = CandleLights(sticks(placed, 2), 0, false, kSideBelowBorder);
    ASSERT_EQ(lights.size(), 3u);
    // This is CandleFlicker(0, 1) from the first test. The candle colour is f, 0.9f and 0.7f in r,
    // g and b.
    const float f = 0.9762f;  // the pair ending at k = 1, scene time 0
    EXPECT_NEAR(lights[0].Diffuse.r, f, 1e-4f);
    EXPECT_NEAR(lights[0].Diffuse.g, 0.9f * f, 1e-4f);
    EXPECT_NEAR(lights[0].Diffuse.b, 0.7f * f, 1e-4f);
    EXPECT_EQ(lights[0].Range, 650.0f);
    EXPECT_EQ(lights[0].Attenuation1, 0.01f);
    // The candle light uses linear attenuation only, with no constant or squared term.
    EXPECT_EQ(lights[0].Attenuation0 + lights[0].Attenuation2, 0.0f);
    for (const d3d::Light& fixed : {lights[1], lights[2]}) {
        EXPECT_EQ(fixed.Diffuse.r, 0.9f);
        EXPECT_EQ(fixed.Diffuse.g, 0.85f);
        EXPECT_EQ(fixed.Diffuse.b, 0.67f);
        EXPECT_EQ(fixed.Range, 800.0f);
        EXPECT_EQ(fixed.Attenuation1, 0.002f);
    }
}

int zero() { return 0; }

TEST(CandleFlames, NumberedCandlesticksFirstThenCandles) {
    gfx::test::HeadlessDevice headless;
    if (!headless.open(8, 8, 0, true)) GTEST_SKIP() << "no headless OpenGL device (Mesa llvmpipe through EGL)";
    engine::CandleFlame flame("flame2.tga", zero);
    // The loader hands back a 1 × 1 texture made on the headless device, so no flame image is
    // read.
    flame.SetTextureLoader([](d3d::Device* device, const char*, std::shared_ptr<d3d::Texture>* out) {
        std::unique_ptr<d3d::Texture> texture;
        const int r = device->CreateTexture(1, 1, 1, 0, d3d::Format::A8R8G8B8, d3d::Pool::Managed, &texture);
        *out = std::move(texture);
        return r;
    });
    ASSERT_EQ(flame.AttachDevice(headless.device.get()), 0);
    flame.SetSize(5);
    // After Advance(1.3) every shape is evaluated at time 1.3. LastShape shows the number of the
    // flame drawn last.
    flame.Advance(1.3f);
    test::HandPlaced placed;
    const MeshGroup candleSticks = sticks(placed, 16);
    MeshGroup candles;
    for (int i = 0; i < 8; ++i) candles.push_back(placed.add("Candle", d3d::Matrix{}, kFoot, {0, 40, 0}));

    DrawCandleFlames(*headless.device, flame, candleSticks, candles);
    // 16 sticks with 4 flames each take numbers 0..63, and the 8 candles take 64..71. The last
    // flame drawn is therefore 71.
    EXPECT_EQ(flame.LastShape().height, engine::FlameShapeAt(1.3f, 5, 71).height) << "16 x 4 + 8 flames: 0..71";
    DrawCandleFlames(*headless.device, flame, candleSticks, {});
    EXPECT_EQ(flame.LastShape().height, engine::FlameShapeAt(1.3f, 5, 63).height);
    // The null stick and the null candle are skipped. Stick 0 takes 0..3, so the one candle is
    // number 4.
    DrawCandleFlames(*headless.device, flame, {candleSticks[0], nullptr}, {nullptr, candles[0]});
    EXPECT_EQ(flame.LastShape().height, engine::FlameShapeAt(1.3f, 5, 4).height) << "null entries take no number";
}

}  // namespace
}  // namespace vm::scene
