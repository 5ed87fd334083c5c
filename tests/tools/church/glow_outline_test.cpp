// Glow sheets cover only what their texture shows: the outline must hold every texel bright enough to
// be seen, and leave the dark fringe out.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "church/glow_outline.h"
#include "church/textures.h"

namespace vm::church {
namespace {

using d3d::Vector2;

// Inside or on the edge of a convex polygon given in either turning order.
bool holds(const std::vector<Vector2>& polygon, Vector2 p) {
    int sign = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Vector2 a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        const float c = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        if (c == 0) continue;
        const int s = c > 0 ? 1 : -1;
        if (sign != 0 && s != sign) return false;
        sign = s;
    }
    return true;
}

float area(const std::vector<Vector2>& polygon) {
    float twice = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Vector2 a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::abs(twice) / 2;
}

TEST(GlowOutline, DarkTextureHasNoOutline) {
    EXPECT_TRUE(visibleOutline(pictures::Image(16, 16, {0.03f, 0.03f, 0.03f, 1}), 0.04f).empty());
    EXPECT_TRUE(visibleOutline(pictures::Image(0, 0), 0.04f).empty());
}

TEST(GlowOutline, OneBrightTexelIsHeldWithItsNeighbours) {
    pictures::Image image(16, 16);
    image.at(5, 9) = {0, 0, 0.5f, 1};  // the brightest channel counts, whichever it is
    const std::vector<Vector2> outline = visibleOutline(image, 0.04f);
    ASSERT_GE(outline.size(), 3u);
    // The texel and the one beside it on every side, which bilinear filtering blends in.
    EXPECT_TRUE(holds(outline, {4.0f / 16, 8.0f / 16}));
    EXPECT_TRUE(holds(outline, {7.0f / 16, 10.0f / 16}));
    EXPECT_FALSE(holds(outline, {1.0f / 16, 9.5f / 16}));
    EXPECT_FALSE(holds(outline, {12.0f / 16, 9.5f / 16}));
}

TEST(GlowOutline, ShippedGlowTexturesKeepEveryVisibleTexelAndTrimTheFringe) {
    for (const std::string name :
         {"glow_shaft.jpg", "glow_round.jpg", "glow_round_shaft.jpg", "glow_door.jpg", "glow_stained.jpg"}) {
        SCOPED_TRACE(name);
        const pictures::Image texture = paintTexture(name);
        ASSERT_GT(texture.width, 0);
        const std::vector<Vector2> outline = visibleOutline(texture, kGlowVisibleLevel);
        ASSERT_GE(outline.size(), 3u);
        for (int y = 0; y < texture.height; ++y) {
            for (int x = 0; x < texture.width; ++x) {
                const pictures::Rgba& c = texture.at(x, y);
                if (std::max({c.r, c.g, c.b}) < kGlowVisibleLevel) continue;
                const Vector2 centre{(static_cast<float>(x) + 0.5f) / static_cast<float>(texture.width),
                                     (static_cast<float>(y) + 0.5f) / static_cast<float>(texture.height)};
                ASSERT_TRUE(holds(outline, centre)) << "texel " << x << ", " << y;
            }
        }
        EXPECT_LT(area(outline), 0.8f);
    }
}

}  // namespace
}  // namespace vm::church
