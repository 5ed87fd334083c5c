// The light-initialising routine and the statue light's turns.

#include "scene/pass_lights.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vm::scene {
namespace {

TEST(PassLights, MakeLightFillsTypeWhiteDiffusePositionNormalisedDirectionAndRange) {
    const d3d::Light light = MakeLight(d3d::LightType::Directional, {3, 0, -4});
    EXPECT_EQ(light.Type, d3d::LightType::Directional);
    EXPECT_EQ(light.Diffuse.r + light.Diffuse.g + light.Diffuse.b, 3.0f);
    EXPECT_EQ(light.Diffuse.a, 0.0f);
    EXPECT_EQ(light.Position.z, -4.0f);
    EXPECT_NEAR(light.Direction.x, 0.6f, 1e-6f);
    EXPECT_NEAR(light.Direction.z, -0.8f, 1e-6f);
    EXPECT_EQ(light.Range, 1000.0f);
    EXPECT_EQ(light.Ambient.r + light.Attenuation0 + light.Attenuation1 + light.Attenuation2, 0.0f);
    // The fourth organ fill keeps its direction as written.
    EXPECT_EQ(LightOf(kOrganLights[3]).Direction.x, -1.0f);
    EXPECT_NEAR(LightOf(kOrganLights[2]).Direction.x, 1 / std::sqrt(1.25f), 1e-6f);
}

TEST(StatueLight, TurnsBeforeEachStatueAndTwiceBeforeTheFourth) {
    struct Case {
        std::size_t member;
        bool turns;
        float degrees;  // J's turn from (0, 0.5, 1) about y after this member
        float red;
    };
    const Case cases[] = {
        {0, true, 45, 0.65f},  {1, false, 45, 0.65f},  {2, true, 90, 0.75f},   {3, false, 90, 0.75f},
        {4, true, 135, 0.65f}, {5, false, 135, 0.65f}, {6, true, 225, 0.65f},  {7, false, 225, 0.65f},
        {8, true, 270, 0.75f}, {9, false, 270, 0.75f}, {10, true, 315, 0.65f}, {11, false, 315, 0.65f},
    };
    d3d::Vector3 J = kStatueLightStart;
    d3d::Light light = MakeLight(d3d::LightType::Directional, J);
    for (const Case& c : cases) {
        EXPECT_EQ(TurnStatueLight(c.member, J, light), c.turns) << c.member;
        const float a = c.degrees * 3.14159265f / 180;
        // Turning about y carries (0, z) to (z sin a, z cos a).
        EXPECT_NEAR(light.Direction.x, std::sin(a), 1e-5f) << c.member;
        EXPECT_NEAR(light.Direction.y, 0.5f, 1e-6f) << c.member;
        EXPECT_NEAR(light.Direction.z, std::cos(a), 1e-5f) << c.member;
        EXPECT_EQ(light.Diffuse.r, c.red) << c.member;
    }
}

}  // namespace
}  // namespace vm::scene
