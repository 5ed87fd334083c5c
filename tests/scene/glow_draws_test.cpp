// Where the window glows are drawn: the table of world matrices against hand-placed windows.

#include "scene/glow_draws.h"

#include <gtest/gtest.h>

#include <cmath>

#include "hand_placed.h"
#include "platform/d3dx/math.h"

namespace vm::scene {
namespace {

// transformCoord applies the translation, giving where the glow's local origin lands;
// transformNormal below ignores the translation, so unitX shows only rotation and scale, and its
// length is the x scale.
d3d::Vector3 origin(const d3d::Matrix& m) { return d3dx::transformCoord({0, 0, 0}, m); }
d3d::Vector3 unitX(const d3d::Matrix& m) { return d3dx::transformNormal({1, 0, 0}, m); }

TEST(GlowDraws, EveryWorldMatrixOfTheTable) {
    test::HandPlaced placed;
    ChurchGroups groups;
    groups.bigGlass = {placed.add("Big_Glasses", d3dx::translation(-400, 0, 1475))};
    // The organ group's first entry is null; the expected table puts the organ shaft at draw 4
    // with this second window's position.
    groups.organGlass = {nullptr, placed.add("OrganGlass", d3dx::translation(-400, 960, -417))};
    // Ten stained-glass windows 100 units apart along x, so window k's glows are shifted by 100k
    // in x.
    for (int k = 0; k < 10; ++k) {
        groups.stainedGlass.push_back(placed.add("UpperWindowStainedGlass", d3dx::translation(100.0f * k, 0, 5)));
    }
    const std::vector<GlowDraw> draws = GlowDraws(groups);
    // 4 apse shafts + 1 organ shaft + 10 windows × 4 glows + 2 single glows = 47 draws.
    ASSERT_EQ(draws.size(), 4u + 1u + 40u + 2u);

    struct Case {
        const char* name;
        std::size_t draw, layer;
        d3d::Vector3 at;     // where the glow's origin lands
        d3d::Vector3 axisX;  // where its local x axis points, scaled
    };
    // Apse shafts are turned about y: a turn by angle a takes the x axis to (cos a, 0, ∓sin a),
    // scaled by 0.95; the sign of sin differs between shafts 1 and 2 and between 3 and 4.
    const float c1 = std::cos(2.0420353f), s1 = std::sin(2.0420353f);
    const float c2 = std::cos(2.3561945f), s2 = std::sin(2.3561945f);
    // Window k's four glows are draws 5 + 4k to 8 + 4k: e.g. 5 + 4·4 + 1 = 22 is the fifth
    // window's second glow and 5 + 9·4 + 3 = 44 the tenth's last. Windows 1–5 sit at +505 in x
    // with axis -1.5; windows 6–10 at +370 with axis +1.5.
    const Case cases[] = {
        {"apse shaft 1", 0, 0, {-680, 330, 1877}, {0.95f * c1, 0, -0.95f * s1}},
        {"apse shaft 2", 1, 0, {-120, 330, 1877}, {0.95f * c1, 0, 0.95f * s1}},
        {"apse shaft 3", 2, 0, {-600, 330, 1985}, {0.95f * c2, 0, -0.95f * s2}},
        {"apse shaft 4", 3, 0, {-200, 330, 1985}, {0.95f * c2, 0, 0.95f * s2}},
        {"organ shaft: the null window is skipped", 4, 0, {-400, 960, -417}, {0.75f, 0, 0}},
        {"first stained glass, first glow", 5, 3, {505, 758, 115}, {-1.5f, 0, 0}},
        {"first stained glass, last glow", 8, 3, {505, 758, -105}, {-1.5f, 0, 0}},
        {"fifth stained glass", 5 + 4 * 4 + 1, 3, {400 + 505, 758, 42}, {-1.5f, 0, 0}},
        {"sixth stained glass: the other side", 5 + 5 * 4, 3, {500 + 370, 758, 115}, {1.5f, 0, 0}},
        {"tenth stained glass, last glow", 44, 3, {900 + 370, 758, -105}, {1.5f, 0, 0}},
        {"entrance glow", 45, 2, {-399, 245, -420}, {0.85f, 0, 0}},
        {"round window glow", 46, 1, {-395, 983, 1475}, {0.98f, 0, 0}},
    };
    for (const Case& c : cases) {
        ASSERT_LT(c.draw, draws.size()) << c.name;
        EXPECT_EQ(draws[c.draw].layer, c.layer) << c.name;
        const d3d::Vector3 at = origin(draws[c.draw].world), x = unitX(draws[c.draw].world);
        EXPECT_NEAR(at.x, c.at.x, 1e-2f) << c.name;
        EXPECT_NEAR(at.y, c.at.y, 1e-2f) << c.name;
        EXPECT_NEAR(at.z, c.at.z, 1e-2f) << c.name;
        EXPECT_NEAR(x.x, c.axisX.x, 1e-4f) << c.name;
        EXPECT_NEAR(x.y, c.axisX.y, 1e-4f) << c.name;
        EXPECT_NEAR(x.z, c.axisX.z, 1e-4f) << c.name;
    }
}

// With empty groups no shafts or window glows remain; the entrance glow (layer 2) comes before the
// round-window glow (layer 1).
TEST(GlowDraws, WithoutWindowsOnlyTheTwoSingleGlows) {
    const std::vector<GlowDraw> draws = GlowDraws(ChurchGroups{});
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].layer, 2u);
    EXPECT_EQ(draws[1].layer, 1u);
}

}  // namespace
}  // namespace vm::scene
