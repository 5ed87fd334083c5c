/*
 * Finds the convex region of a texture whose texels reach a brightness level. visibleOutline scans
 * the image in bands of kBandRows rows, takes the leftmost and rightmost bright texel of each
 * band, widens that span by a texel and adds its four corners in 0..1 coordinates; convexHull
 * joins all corners into one outline.
 */
#include "church/glow_outline.h"

#include <algorithm>

namespace vm::church {
namespace {

using d3d::Vector2;

// Rows are taken in bands: a hull of a few dozen corners, not one per row.
constexpr int kBandRows = 8;

float cross(Vector2 o, Vector2 a, Vector2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Andrew's monotone chain; collinear points are dropped.
std::vector<Vector2> convexHull(std::vector<Vector2> points) {
    std::sort(points.begin(), points.end(), [](Vector2 a, Vector2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    points.erase(std::unique(points.begin(), points.end(), [](Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; }),
                 points.end());
    // Fewer than three distinct corners enclose no area; any lit band gives four distinct corners.
    if (points.size() < 3) return {};
    std::vector<Vector2> hull(points.size() * 2);
    std::size_t k = 0;
    for (const Vector2& p : points) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0) --k;
        hull[k++] = p;
    }
    // Upper chain, walking back; the floor of k + 1 keeps its pops out of the finished lower
    // chain.
    for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    // The last point pushed repeats the first one.
    hull.resize(k - 1);
    return hull;
}

}  // namespace

std::vector<Vector2> visibleOutline(const pictures::Image& texture, float level) {
    const int w = texture.width, h = texture.height;
    std::vector<Vector2> corners;
    for (int top = 0; top < h; top += kBandRows) {
        const int bottom = std::min(h, top + kBandRows);
        int left = w, right = -1;
        for (int y = top; y < bottom; ++y) {
            for (int x = 0; x < w; ++x) {
                const pictures::Rgba& c = texture.at(x, y);
                if (std::max({c.r, c.g, c.b}) >= level) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        if (right < 0) continue;
        // With w = 64, left = 10, right = 20, u runs from 9/64 to 22/64, because texel 20 ends at
        // 21/64; bottom is already exclusive, so it adds only 1.
        const float u0 = std::max(0.0f, static_cast<float>(left - 1) / static_cast<float>(w));
        const float u1 = std::min(1.0f, static_cast<float>(right + 2) / static_cast<float>(w));
        const float v0 = std::max(0.0f, static_cast<float>(top - 1) / static_cast<float>(h));
        const float v1 = std::min(1.0f, static_cast<float>(bottom + 1) / static_cast<float>(h));
        corners.insert(corners.end(), {{u0, v0}, {u1, v0}, {u0, v1}, {u1, v1}});
    }
    return convexHull(std::move(corners));
}

}  // namespace vm::church
