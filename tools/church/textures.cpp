/*
 * Procedurally paints the church's textures from a table of named entries, each holding a size and
 * a colour function of u and v. paint samples an entry's function once per pixel. paintTextures
 * encodes every entry as JPEG at quality 88, or as 32-bit TGA when the entry is flagged alpha.
 * paintTexture returns one entry's picture unencoded. The helpers combine noise from
 * church/noise.h with a fixed seed per texture.
 */
#include "church/textures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "church/noise.h"

namespace vm::church {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Interpolates every channel, alpha included; t is not clamped, so values outside 0..1 extrapolate
// past a or b.
Rgba mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
// Alpha is kept, so darkening a colour never makes it more transparent.
Rgba scaled(Rgba c, float s) { return {c.r * s, c.g * s, c.b * s, c.a}; }
float smoothstep(float e0, float e1, float x) {
    // The input is clamped before the cubic, so the result stays in 0..1; for example e0 = 0, e1 =
    // 0.035 and x = 0.0175 give t = 0.5 and a result of 0.5.
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

using Painter = std::function<Rgba(float u, float v)>;

Image paint(int w, int h, const Painter& f) {
    Image img(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Samples at pixel centres, so for w = 256 the first column gets u = 0.5/256 and u
            // never reaches 0 or 1.
            img.at(x, y) = f((static_cast<float>(x) + 0.5f) / static_cast<float>(w),
                             (static_cast<float>(y) + 0.5f) / static_cast<float>(h));
        }
    }
    return img;
}

// Marble: a base colour with veins along a noisy diagonal.
Rgba marble(float u, float v, Rgba base, Rgba vein, std::uint32_t seed, float veinStrength) {
    float n = fbm(u, v, 4, 5, seed);
    // The sine runs along u + v with period 0.5, so it repeats twice across u; the noise term
    // bends the stripes into veins.
    float s = std::sin((u + v) * 2 * kPi * 2 + n * 9);
    // (1 - |s|)^6 is 1 where the sine crosses zero and falls off quickly, which makes the veins
    // thin lines rather than broad bands.
    float veinAmount = std::pow(1 - std::fabs(s), 6.0f) * veinStrength;
    float grain = fbm(u, v, 16, 3, seed + 7) * 0.12f - 0.06f;
    Rgba c = mix(base, vein, veinAmount);
    // The same grain is added to all three channels, shifting brightness but not hue; alpha is
    // forced to 1.
    return {c.r + grain, c.g + grain, c.b + grain, 1};
}

// Ashlar: courses of blocks with mortar joints and per-block tint.
Rgba ashlar(float u, float v, int rows, int cols, Rgba stone, std::uint32_t seed) {
    float fy = v * static_cast<float>(rows);
    int row = static_cast<int>(fy);
    // Odd rows shift by half a block, which gives a running bond.
    float fx = u * static_cast<float>(cols) + (row % 2) * 0.5f;
    // The modulo folds the shifted last half block back to column 0, so both halves get the same
    // tint; with cols = 2 in row 1, u = 0.9 gives fx = 2.3 and col = 0.
    int col = static_cast<int>(std::floor(fx)) % cols;
    float jx = fx - std::floor(fx), jy = fy - std::floor(fy);
    // Joint is the distance to the nearest block edge. The vertical offsets are doubled so that
    // with 4 rows and 2 columns both joints have equal width in texture space: jx·0.5 equals
    // jy·2·0.25.
    float joint = std::min({jx, 1 - jx, jy * 2, (1 - jy) * 2});
    // Mortar is 1 on the joint line and 0 once the joint distance reaches 0.035 of a block.
    float mortar = 1 - smoothstep(0.0f, 0.035f, joint);
    // Each block gets its own tint from its column and row; green and blue take less of it, so
    // tinted blocks lean warm.
    float tint = hash2(col, row, seed) * 0.16f - 0.08f;
    float grain = fbm(u, v, 8, 5, seed + 3) * 0.22f - 0.11f;
    Rgba c{stone.r + tint + grain, stone.g + tint * 0.9f + grain, stone.b + tint * 0.8f + grain, 1};
    // Mortar is drawn as the stone colour at 45% brightness.
    return mix(c, scaled(stone, 0.45f), mortar);
}

Rgba wood(float u, float v, Rgba light, Rgba dark, std::uint32_t seed) {
    float n = fbm(u, v, 4, 4, seed);
    // The rings run along v with 11 periods over the texture, warped by the noise.
    float rings = std::sin((v * 22 + n * 6) * kPi);
    float t = 0.5f + 0.5f * rings;
    float fine = fbm(u * 0.25f, v, 32, 2, seed + 5) * 0.15f;
    // The ring value reaches at most 0.7 of the way to the light colour before the fine grain is
    // added; the whole result is scaled by 0.9 + 0.2·n.
    return scaled(mix(dark, light, t * 0.7f + fine), 0.9f + n * 0.2f);
}

Rgba metal(float u, float v, Rgba base, std::uint32_t seed) {
    float n = fbm(u, v, 8, 4, seed);
    // The sine has one period across u, so the sheen meets itself at the left and right edges;
    // before noise it ranges from 0.6 to 1.0.
    float sheen = 0.8f + 0.4f * std::sin(u * 2 * kPi) * 0.5f + n * 0.3f;
    return scaled(base, sheen);
}

// Leaded glass: irregular cells of saturated colour, dark lead between them.
Rgba leadedGlass(float u, float v, int cells, const std::vector<Rgba>& palette, float brightness, std::uint32_t seed) {
    // Builds a cell pattern: each grid cell holds one jittered point, placed at 0.15 plus 0.7
    // times a hash inside the cell.
    float x = u * static_cast<float>(cells), y = v * static_cast<float>(cells);
    int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
    float best = 1e9f, second = 1e9f;
    int bestId = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            int gx = cx + dx, gy = cy + dy;
            // Positive modulo wraps neighbour cells past an edge onto the opposite edge's points,
            // so the pattern tiles; with cells = 7, gx = -1 gives (-1 % 7 + 7) % 7 = 6.
            int wx = ((gx % cells) + cells) % cells, wy = ((gy % cells) + cells) % cells;
            // The point keeps the unwrapped cell position but takes its jitter from the wrapped
            // index, so distances stay correct across the seam.
            float px = static_cast<float>(gx) + 0.15f + 0.7f * hash2(wx, wy, seed);
            float py = static_cast<float>(gy) + 0.15f + 0.7f * hash2(wx, wy, seed + 1);
            float d = std::hypot(x - px, y - py);
            if (d < best) {
                second = best;
                best = d;
                // The id is built from wrapped indices, so a cell seen across the seam keeps its
                // colour.
                bestId = wx * 131 + wy;
            } else if (d < second) {
                second = d;
            }
        }
    }
    // Near a border between two cells the nearest and second-nearest distances are almost equal. A
    // gap under 0.03 is full lead, and lead fades out by 0.08.
    float lead = 1 - smoothstep(0.03f, 0.08f, second - best);
    Rgba c =
        palette[static_cast<std::size_t>(hash2(bestId, 3, seed) * static_cast<float>(palette.size())) % palette.size()];
    float shade = brightness * (0.75f + 0.5f * fbm(u, v, 8, 3, seed + 9));
    // The lead colour is a near-black with a slight blue cast.
    return mix(scaled(c, shade), {0.03f, 0.03f, 0.035f, 1}, lead);
}

// A window's tall pointed field inside the texture: outside it, dark lead.
float windowMask(float u, float v) {
    // cx is 0 on the vertical centre line and 1 at the left and right edges.
    float cx = std::fabs(u - 0.5f) * 2;
    // For v above 0.3 the field has straight sides covering the middle 90% of the width.
    if (v > 0.3f) return cx < 0.9f ? 1.0f : 0.0f;
    // Below v = 0.3 the field is a squashed ellipse. On the centre line it reaches up to v = 0.3 −
    // 0.9/3.2 ≈ 0.02.
    float r = std::hypot(cx * 0.9f, (0.3f - v) * 3.2f);
    return r < 0.9f ? 1.0f : 0.0f;
}

std::vector<Rgba> stainedPalette() {
    // Rose_window uses entries 0 to 4 and glow_stained uses entries 0 to 3, so reordering these
    // entries changes those textures.
    return {{0.75f, 0.12f, 0.1f, 1},  {0.12f, 0.22f, 0.75f, 1}, {0.85f, 0.65f, 0.15f, 1},
            {0.15f, 0.55f, 0.25f, 1}, {0.55f, 0.2f, 0.6f, 1},   {0.2f, 0.45f, 0.8f, 1}};
}

// Soft radial falloff, 1 in the middle, 0 at the rim.
float radial(float u, float v) {
    // r reaches 1 at the midpoints of the texture's edges, so the corners and the rim clamp to 0.
    float r = std::hypot(u - 0.5f, v - 0.5f) * 2;
    return std::pow(std::clamp(1 - r, 0.0f, 1.0f), 1.6f);
}

// alpha selects TGA output, which keeps the painted alpha channel; JPEG output drops it.
struct Painting {
    const char* name;
    int w, h;
    Painter painter;
    bool alpha = false;
};

// The table is rebuilt on every call. The lambdas capture the colour constants by value, so they
// stay valid after this function returns.
std::vector<Painting> paintings() {
    const Rgba warmStone{0.6f, 0.55f, 0.47f, 1};
    const Rgba paleStone{0.7f, 0.66f, 0.58f, 1};
    const Rgba gold{0.85f, 0.66f, 0.28f, 1};
    const Rgba brass{0.62f, 0.47f, 0.22f, 1};
    return {
        {"stone_wall.jpg", 256, 256, [=](float u, float v) { return ashlar(u, v, 4, 2, warmStone, 11); }},
        {"stone_trim.jpg", 128, 128,
         [=](float u, float v) {
             float g = fbm(u, v, 8, 4, 21) * 0.16f;
             return Rgba{paleStone.r + g - 0.08f, paleStone.g + g - 0.08f, paleStone.b + g - 0.08f, 1};
         }},
        {"marble_column.jpg", 256, 256,
         [](float u, float v) {
             return marble(u, v, {0.78f, 0.72f, 0.62f, 1}, {0.5f, 0.42f, 0.36f, 1}, 31, 0.7f);
         }},
        {"floor_marble.jpg", 512, 512,
         [](float u, float v) {
             // Makes a 2×2 checkerboard of light and dark marble. u and v are positive, so the int
             // cast acts as floor.
             int tile = (static_cast<int>(u * 2) + static_cast<int>(v * 2)) % 2;
             Rgba light = marble(u, v, {0.8f, 0.77f, 0.7f, 1}, {0.55f, 0.52f, 0.5f, 1}, 41, 0.6f);
             Rgba dark = marble(u, v, {0.22f, 0.2f, 0.2f, 1}, {0.45f, 0.42f, 0.4f, 1}, 43, 0.5f);
             Rgba c = tile ? dark : light;
             float fx = u * 2 - std::floor(u * 2), fy = v * 2 - std::floor(v * 2);
             float joint = std::min({fx, 1 - fx, fy, 1 - fy});
             // Joints are dark and very thin: they fade out 0.008 of a tile from each edge.
             return mix(c, {0.15f, 0.14f, 0.13f, 1}, 1 - smoothstep(0.0f, 0.008f, joint));
         }},
        {"altar_floor.jpg", 256, 256,
         [](float u, float v) {
             // Rotating the coordinates by 45° turns the checker into diamonds. Adding 1 to b
             // keeps it positive, so truncation still acts as floor.
             float a = u + v, b = u - v + 1;
             int tile = (static_cast<int>(a * 2) + static_cast<int>(b * 2)) % 2;
             Rgba c = tile ? marble(u, v, {0.55f, 0.12f, 0.1f, 1}, {0.75f, 0.5f, 0.4f, 1}, 51, 0.4f)
                           : marble(u, v, {0.82f, 0.78f, 0.68f, 1}, {0.6f, 0.55f, 0.5f, 1}, 53, 0.5f);
             return c;
         }},
        {"plaster.jpg", 256, 256,
         [](float u, float v) {
             float n = fbm(u, v, 4, 5, 61) * 0.12f;
             return Rgba{0.72f + n, 0.66f + n, 0.56f + n, 1};
         }},
        {"ceiling_coffers.jpg", 256, 256,
         [=](float u, float v) {
             // Fx and fy give the position inside one of 2×2 coffers.
             float fx = u * 2 - std::floor(u * 2), fy = v * 2 - std::floor(v * 2);
             float edge = std::min({fx, 1 - fx, fy, 1 - fy});
             Rgba panel{0.16f, 0.22f, 0.42f, 1};
             float n = fbm(u, v, 8, 3, 71) * 0.1f;
             panel = {panel.r + n, panel.g + n, panel.b + n, 1};
             // Bands going inward from each coffer edge: gold up to 0.08, then pale stone up to
             // 0.16.
             if (edge < 0.08f) return scaled(gold, 0.8f + n);
             if (edge < 0.16f) return scaled(paleStone, 0.85f);
             float star = radial(fx, fy);
             // Radial exceeds 0.85 only within about 0.097 of radius, i.e. about 0.05 of a coffer
             // from its centre, which makes a small gold boss.
             return mix(panel, gold, star > 0.85f ? 0.8f : 0.0f);
         }},
        {"fresco.jpg", 512, 512,
         [=](float u, float v) {
             // A night-blue heaven opening to a golden centre, with drifting clouds and a ring of stars.
             float r = std::hypot(u - 0.5f, v - 0.5f);
             // The sky is gold within r = 0.05 and blends to blue by r = 0.45.
             Rgba sky = mix({0.95f, 0.8f, 0.45f, 1}, {0.2f, 0.32f, 0.62f, 1}, smoothstep(0.05f, 0.45f, r));
             float cloud = smoothstep(0.45f, 0.75f, fbm(u, v, 4, 6, 81));
             Rgba c = mix(sky, {0.88f, 0.84f, 0.78f, 1}, cloud * 0.8f);
             float ang = std::atan2(v - 0.5f, u - 0.5f);
             // Cos(16·angle) raised to the 8th power gives 16 narrow rays, which fade out by r =
             // 0.35.
             float rays = std::pow(0.5f + 0.5f * std::cos(ang * 16), 8.0f) * (1 - smoothstep(0.0f, 0.35f, r));
             c = mix(c, gold, rays * 0.5f);
             float ring = std::fabs(r - 0.36f);
             // Draws a gold ring 0.024 wide at radius 0.36.
             if (ring < 0.012f) c = mix(c, gold, 0.9f);
             float border = std::min({u, 1 - u, v, 1 - v});
             // The frame is dark red in the outer 0.02 and dark gold from 0.02 to 0.04.
             if (border < 0.04f) c = mix(scaled(gold, 0.7f), {0.35f, 0.1f, 0.08f, 1}, border < 0.02f ? 1.0f : 0.0f);
             return c;
         }},
        {"apse_vault.jpg", 256, 256,
         [=](float u, float v) {
             // The apse's painted heaven: deep blue with gilt stars on a loose grid, tiled over the vault.
             float n = fbm(u, v, 4, 4, 151) * 0.08f;
             Rgba c{0.1f + n, 0.14f + n, 0.36f + n * 2, 1};
             const int cells = 6;
             const int cx = static_cast<int>(u * cells), cy = static_cast<int>(v * cells);
             // Each of the 6×6 cells places its star between 0.3 and 0.7 of a cell plus the hash
             // term, drawn from two separate seeds.
             float sx = (0.3f + 0.4f * hash2(cx, cy, 157)) / cells, sy = (0.3f + 0.4f * hash2(cx, cy, 163)) / cells;
             float dx = std::fabs(u - (static_cast<float>(cx) / cells + sx));
             float dy = std::fabs(v - (static_cast<float>(cy) / cells + sy));
             // A four-pointed star: bright where one offset is tiny and the other small.
             float star = std::max(0.0f, 1 - (std::min(dx, dy) * 90 + std::max(dx, dy) * 14));
             // The star value is boosted by 1.5 and capped at 1, so the star cores are solid gold.
             return mix(c, gold, std::min(1.0f, star * 1.5f));
         }},
        {"wood_pew.jpg", 256, 256,
         [](float u, float v) {
             // Light oak: the pews are lit only by the candles at their ends.
             return wood(u, v, {0.8f, 0.56f, 0.32f, 1}, {0.52f, 0.33f, 0.16f, 1}, 91);
         }},
        {"wood_dark.jpg", 256, 256,
         [](float u, float v) {
             return wood(u, v, {0.34f, 0.2f, 0.11f, 1}, {0.16f, 0.09f, 0.05f, 1}, 93);
         }},
        {"door.jpg", 256, 256,
         [](float u, float v) {
             // Plank is the position inside one of six vertical planks.
             float plank = u * 6 - std::floor(u * 6);
             Rgba c =
                 wood(u * 0.2f + std::floor(u * 6) * 0.13f, v, {0.32f, 0.2f, 0.11f, 1}, {0.14f, 0.08f, 0.04f, 1}, 97);
             // The outer 4% of each plank edge is darkened to 40% brightness, drawing the seams.
             if (plank < 0.04f || plank > 0.96f) c = scaled(c, 0.4f);
             for (float band : {0.2f, 0.8f}) {
                 // Iron straps 0.05 tall sit at v = 0.2 and v = 0.8.
                 if (std::fabs(v - band) < 0.025f) c = {0.12f, 0.12f, 0.13f, 1};
                 float sx = u * 12 - std::floor(u * 12);
                 // Rivets sit on the strap centre lines, one in the middle of each of 12 columns.
                 if (std::fabs(v - band) < 0.012f && std::fabs(sx - 0.5f) < 0.12f) c = {0.3f, 0.3f, 0.32f, 1};
             }
             return c;
         }},
        {"gold.jpg", 128, 128, [=](float u, float v) { return metal(u, v, gold, 101); }},
        {"brass.jpg", 128, 128, [=](float u, float v) { return metal(u, v, brass, 103); }},
        {"iron.jpg", 64, 64,
         [](float u, float v) {
             return metal(u, v, {0.16f, 0.16f, 0.17f, 1}, 107);
         }},
        {"candle_wax.jpg", 64, 64,
         [](float u, float v) {
             float n = fbm(u, v, 4, 3, 109) * 0.06f;
             return Rgba{0.93f + n, 0.88f + n, 0.74f + n, 1};
         }},
        {"altar_cloth.jpg", 256, 256,
         [=](float u, float v) {
             float n = fbm(u, v, 32, 2, 113) * 0.08f;
             Rgba c{0.5f + n, 0.06f, 0.07f, 1};
             float border = std::min({u, 1 - u, v, 1 - v});
             // Gold border band between 0.03 and 0.07 from the edge.
             if (border < 0.07f && border > 0.03f) c = scaled(gold, 0.9f + n);
             float cx = std::fabs(u - 0.5f), cy = std::fabs(v - 0.5f);
             // A gold cross: the upright is 0.06 wide and spans v from 0.25 to 0.75; the crossbar
             // is 0.3 wide and centred at v = 0.5.
             if ((cx < 0.03f && cy < 0.25f) || (cy < 0.03f && cx < 0.15f && v < 0.5f + 0.03f && v > 0.4f)) c = gold;
             return c;
         }},
        {"statue_marble.jpg", 128, 128,
         [](float u, float v) {
             return marble(u, v, {0.85f, 0.83f, 0.78f, 1}, {0.68f, 0.66f, 0.63f, 1}, 127, 0.4f);
         }},
        {"organ_pipes.jpg", 64, 64,
         [](float u, float v) {
             // |sin(4πu)| has period 0.25, which gives four bright pipe stripes across the
             // texture.
             float sheen = 0.55f + 0.35f * std::pow(std::fabs(std::sin(u * 2 * kPi * 2)), 3.0f);
             float n = fbm(u, v, 8, 2, 131) * 0.1f;
             return Rgba{0.7f * sheen + n, 0.72f * sheen + n, 0.75f * sheen + n, 1};
         }},
        {"stained_glass.jpg", 256, 256,
         [](float u, float v) {
             Rgba c = leadedGlass(u, v, 7, stainedPalette(), 0.6f, 137);
             // Outside the window field everything is painted dark lead.
             return windowMask(u, v) > 0 ? c : Rgba{0.05f, 0.05f, 0.06f, 1};
         }},
        {"window_glass.jpg", 128, 128,
         [](float u, float v) {
             // The two diagonal coordinates at 6 per unit make a diamond lattice of lead lines.
             float a = (u + v) * 6, b = (u - v) * 6;
             float la = a - std::floor(a), lb = b - std::floor(b);
             float lead = std::min({la, 1 - la, lb, 1 - lb});
             float n = fbm(u, v, 4, 3, 139);
             Rgba glass{0.12f + 0.08f * n, 0.16f + 0.1f * n, 0.3f + 0.15f * n, 1};
             Rgba c = lead < 0.05f ? Rgba{0.03f, 0.03f, 0.04f, 1} : glass;
             return windowMask(u, v) > 0 ? c : Rgba{0.04f, 0.04f, 0.05f, 1};
         }},
        {"rose_window.jpg", 256, 256,
         [](float u, float v) {
             // r is normalised so that 1 is the inscribed circle's rim.
             float x = u - 0.5f, y = v - 0.5f, r = std::hypot(x, y) * 2, a = std::atan2(y, x);
             // |cos(6a)| has twelve lobes around the centre, giving the petals.
             float petals = std::fabs(std::cos(a * 6));
             std::vector<Rgba> p = stainedPalette();
             // Centre disc within r = 0.25; petals coloured p[1] or p[0] out to r = 0.7; outer
             // ring coloured p[3] or p[4].
             Rgba c = r < 0.25f ? p[2] : (r < 0.7f ? (petals > 0.5f ? p[1] : p[0]) : (petals > 0.7f ? p[3] : p[4]));
             // The petal term is scaled by 0.3, which widens the lead between petals relative to
             // the ring leads.
             float lead = std::min({std::fabs(r - 0.25f), std::fabs(r - 0.7f), std::fabs(petals - 0.5f) * 0.3f});
             c = scaled(c, 0.55f + 0.3f * fbm(u, v, 8, 2, 149));
             if (lead < 0.015f) c = {0.03f, 0.03f, 0.035f, 1};
             // Beyond r = 0.98, and in the corners, the texture is dark.
             return r > 0.98f ? Rgba{0.05f, 0.05f, 0.05f, 1} : c;
         }},
        {"wall_lamp.jpg", 64, 64,
         [](float u, float v) {
             // Brightness varies from 0.6 to 1.0 across u; v is unused.
             float t = 0.8f + 0.2f * std::sin(u * 2 * kPi);
             (void)v;
             return Rgba{1.0f * t, 0.82f * t, 0.5f * t, 1};
         }},
        // Glows are added as colour x colour: a texel of 0.5 adds 0.25, and where several shafts overlap
        // they add up, so the peaks stay well under one.
        {"glow_shaft.jpg", 128, 128,
         [](float u, float v) {
             // Across peaks at u = 0.5. Along is 1 at v = 0 and falls to 0 at v = 1, so the peak s
             // is 0.5.
             float across = std::pow(std::sin(u * kPi), 1.5f);
             float along = std::pow(1 - v, 1.7f);
             float s = across * along * 0.5f;
             return Rgba{s * 0.8f, s * 0.88f, s, 1};
         }},
        {"glow_round.jpg", 128, 128,
         [](float u, float v) {
             // Peak 0.6 at the centre, falling to 0 at the edge midpoints.
             float s = radial(u, v) * 0.6f;
             return Rgba{s, s * 0.75f, s * 0.7f, 1};
         }},
        {"glow_round_shaft.jpg", 128, 128,
         [](float u, float v) {
             float s = std::pow(std::sin(u * kPi), 2.0f) * std::pow(1 - v, 2.0f) * 0.4f;
             return Rgba{s, s * 0.7f, s * 0.75f, 1};
         }},
        {"glow_door.jpg", 128, 128,
         [](float u, float v) {
             // Compressing v into 0.1..0.9 keeps the glow above zero at the top and bottom edges;
             // at v = 0 the sample point is 0.4 from centre.
             float s = radial(u, v * 0.8f + 0.1f) * 0.6f;
             return Rgba{s, s * 0.8f, s * 0.55f, 1};
         }},
        {"glow_stained.jpg", 128, 128,
         [](float u, float v) {
             std::vector<Rgba> p = stainedPalette();
             // Four vertical strips, coloured with palette entries 0 to 3.
             Rgba c = p[static_cast<std::size_t>(u * 4) % p.size()];
             float s = std::pow(std::sin(u * kPi), 2.0f) * std::pow(1 - v, 1.8f) * 0.55f;
             return scaled(c, s);
         }},
        {"flame2.tga", 64, 128,
         [](float u, float v) {
             // A teardrop: round at the bottom, tapering to a tip; white-yellow core, orange rim.
             float x = (u - 0.5f) * 2, y = 1 - v;
             // Width is the flame's half-width profile. Below y = 0.25 it is a quarter circle
             // rising from 0 to 1; above it narrows to 0 at the tip.
             float width = y < 0.25f ? std::sqrt(std::max(0.0f, 1 - std::pow((0.25f - y) / 0.25f, 2.0f)))
                                     : std::pow(std::max(0.0f, 1 - (y - 0.25f) / 0.75f), 0.8f);
             // The flame's half-width is 0.55·width. Where width is 0, d = 2 makes the texel
             // transparent.
             float d = width > 0 ? std::fabs(x) / (width * 0.55f) : 2;
             float a = std::clamp(1 - d, 0.0f, 1.0f);
             // Smoothstep softens the edge of the alpha.
             a = a * a * (3 - 2 * a);
             // The core is narrower (d < 0.625) and dims with height to 0.4 at the tip.
             float core = std::clamp(1 - d * 1.6f, 0.0f, 1.0f) * (1 - y * 0.6f);
             Rgba c = mix({1.0f, 0.55f, 0.15f, 1}, {1.0f, 0.95f, 0.8f, 1}, core);
             // Alpha is only kept for this entry, because it alone is flagged for TGA.
             c.a = a;
             return c;
         },
         true},
    };
}

}  // namespace

std::vector<TextureFile> paintTextures() {
    std::vector<TextureFile> out;
    for (const Painting& s : paintings()) {
        Image img = paint(s.w, s.h, s.painter);
        // Images are encoded in table order, at JPEG quality 88 or as 32-bit TGA.
        out.push_back({s.name, s.alpha ? pictures::encodeTga32(img) : pictures::encodeJpeg(img, 88)});
    }
    return out;
}

// Rebuilds the table and searches it by exact, case-sensitive name; returns a 0×0 image when
// nothing matches.
Image paintTexture(const std::string& name) {
    for (const Painting& s : paintings()) {
        if (name == s.name) return paint(s.w, s.h, s.painter);
    }
    return Image(0, 0);
}

}  // namespace vm::church
