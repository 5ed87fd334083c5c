/*
 * Resamples and reduces 32-bit pixel images. scaleImage resizes with a separable tent filter:
 * buildTaps gives per-axis weights, a horizontal pass fills a float buffer, and a vertical pass
 * packs the result. halveImage averages 2×2 blocks with packed integer arithmetic. fullMipCount
 * counts the levels that repeated halving produces. Each function clears dst first and leaves it
 * empty on failure.
 */
#include "platform/d3dx/image_ops.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace vm::d3dx {

namespace {

// Taps of one output coordinate: weights over source indices [first, first + weights.size()).
struct Taps {
    std::uint32_t first = 0;
    std::vector<float> weights;
};

// For each output index, gathers normalised weights over nearby source indices, with clamped
// indices folded into the edge pixel.
std::vector<Taps> buildTaps(std::uint32_t srcSize, std::uint32_t dstSize) {
    std::vector<Taps> taps(dstSize);
    const double ratio = static_cast<double>(srcSize) / dstSize;
    // Upscaling keeps radius 1, so a tap blends its two nearest pixels. Downscaling widens the
    // radius to the ratio, so every source pixel contributes.
    const double radius = std::max(1.0, ratio);
    for (std::uint32_t i = 0; i < dstSize; ++i) {
        const double centre = (i + 0.5) * ratio - 0.5;
        const auto lo = static_cast<std::int64_t>(std::ceil(centre - radius));
        const auto hi = static_cast<std::int64_t>(std::floor(centre + radius));
        const std::int64_t first = std::clamp<std::int64_t>(lo, 0, srcSize - 1);
        const std::int64_t last = std::clamp<std::int64_t>(hi, 0, srcSize - 1);
        Taps& t = taps[i];
        t.first = static_cast<std::uint32_t>(first);
        // The weight span is sized from the clamped range, so folded out-of-range taps always land
        // inside it.
        t.weights.assign(static_cast<std::size_t>(last - first + 1), 0.0f);
        double sum = 0;
        // Example: src 4, dst 2, i 0 gives centre 0.5 and radius 2. s from -1 to 2 weighs 0.25,
        // 0.75, 0.75 and 0.25, and s -1 folds onto 0. That gives 1.0, 0.75 and 0.25, which divide
        // by a sum of 2 to 0.5, 0.375 and 0.125.
        for (std::int64_t s = lo; s <= hi; ++s) {
            const double w = 1.0 - std::abs(static_cast<double>(s) - centre) / radius;
            if (w <= 0) continue;
            // Taps outside the image fold onto the edge pixel (clamp addressing).
            const std::int64_t c = std::clamp<std::int64_t>(s, 0, srcSize - 1);
            t.weights[static_cast<std::size_t>(c - first)] += static_cast<float>(w);
            sum += w;
        }
        // If no tap had positive weight, the nearest source pixel is used alone.
        if (sum <= 0) {
            t.weights.assign(1, 1.0f);
            t.first = static_cast<std::uint32_t>(std::clamp<std::int64_t>(std::llround(centre), 0, srcSize - 1));
            continue;
        }
        for (float& w : t.weights) w = static_cast<float>(static_cast<double>(w) / sum);
    }
    return taps;
}

// Channel k goes to byte k, matching how the passes unpack them. The clamp and round keep float
// drift from spilling into the next byte.
std::uint32_t pack(const float c[4]) noexcept {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
        const long q = std::lround(std::clamp(c[k], 0.0f, 255.0f));
        v |= static_cast<std::uint32_t>(q) << (8 * k);
    }
    return v;
}

}  // namespace

bool scaleImage(const Image& src, std::uint32_t width, std::uint32_t height, Image& dst) noexcept {
    dst = Image{};
    if (src.empty()) return false;
    try {
        Image out;
        if (!allocateImage(out, width, height)) return false;
        out.fileFormat = src.fileFormat;
        out.format = src.format;
        // Same size skips the filter and copies the pixels unchanged.
        if (width == src.width && height == src.height) {
            out.pixels = src.pixels;
            dst = std::move(out);
            return true;
        }
        const std::vector<Taps> tx = buildTaps(src.width, width);
        const std::vector<Taps> ty = buildTaps(src.height, height);
        // Horizontal pass into floats (b, g, r, a per pixel), then vertical.
        std::vector<float> mid(static_cast<std::size_t>(width) * src.height * 4);
        // The mid buffer starts zeroed by the vector, which the += accumulation relies on. Its
        // rows are already at the output width but still at the source height.
        for (std::uint32_t y = 0; y < src.height; ++y) {
            const std::uint32_t* row = src.pixels.data() + static_cast<std::size_t>(y) * src.width;
            float* m = mid.data() + static_cast<std::size_t>(y) * width * 4;
            for (std::uint32_t x = 0; x < width; ++x, m += 4) {
                const Taps& t = tx[x];
                for (std::size_t k = 0; k < t.weights.size(); ++k) {
                    const std::uint32_t p = row[t.first + k];
                    const float w = t.weights[k];
                    for (int c = 0; c < 4; ++c) m[c] += w * static_cast<float>((p >> (8 * c)) & 0xFF);
                }
            }
        }
        // Each output row mixes whole rows of mid, weighted by the vertical taps.
        for (std::uint32_t y = 0; y < height; ++y) {
            const Taps& t = ty[y];
            for (std::uint32_t x = 0; x < width; ++x) {
                float c[4] = {0, 0, 0, 0};
                for (std::size_t k = 0; k < t.weights.size(); ++k) {
                    const float* m = mid.data() + (static_cast<std::size_t>(t.first + k) * width + x) * 4;
                    for (int i = 0; i < 4; ++i) c[i] += t.weights[k] * m[i];
                }
                out.pixels[static_cast<std::size_t>(y) * width + x] = pack(c);
            }
        }
        dst = std::move(out);
        return true;
    } catch (const std::bad_alloc&) {
        dst = Image{};
        return false;
    }
}

bool halveImage(const Image& src, Image& dst) noexcept {
    dst = Image{};
    if (src.empty()) return false;
    // Odd sides truncate, so the last column or row is dropped: width 5 gives 2 and reads columns
    // 0 to 3. A side of 1 stays 1.
    const std::uint32_t w = std::max(1u, src.width / 2), h = std::max(1u, src.height / 2);
    Image out;
    if (!allocateImage(out, w, h)) return false;
    out.fileFormat = src.fileFormat;
    out.format = src.format;
    // With a side of 1 the offset is 0, so the same pixel is read twice and the average still
    // divides by 4.
    const std::size_t dx = src.width > 1 ? 1 : 0, dy = src.height > 1 ? 1 : 0;
    // Two channels at a time: blue and red sit 16 bits apart under this mask, and green and alpha after
    // a shift by 8. A sum of four channels plus the rounding 2 needs 10 bits, so the halves never carry
    // into each other and (sum + 2) / 4 comes out per channel, as if each were summed alone.
    constexpr std::uint32_t kPair = 0x00FF00FFu, kHalf = 0x00020002u;
    for (std::uint32_t y = 0; y < h; ++y) {
        // Output row y reads source rows 2y and 2y + 1, or row y twice when the height is 1.
        const std::uint32_t* top = src.pixels.data() + std::size_t{y} * (1 + dy) * src.width;
        const std::uint32_t* bottom = top + dy * src.width;
        std::uint32_t* row = out.pixels.data() + std::size_t{y} * w;
        for (std::size_t x = 0, sx = 0; x < w; ++x, sx += 1 + dx) {
            const std::uint32_t a = top[sx], b = top[sx + dx], c = bottom[sx], d = bottom[sx + dx];
            const std::uint32_t br = (a & kPair) + (b & kPair) + (c & kPair) + (d & kPair) + kHalf;
            const std::uint32_t ga =
                ((a >> 8) & kPair) + ((b >> 8) & kPair) + ((c >> 8) & kPair) + ((d >> 8) & kPair) + kHalf;
            // After the shift by 2, the red lane's low bits slide into the top of the blue lane;
            // the mask removes them before the two halves are merged.
            row[x] = ((br >> 2) & kPair) | (((ga >> 2) & kPair) << 8);
        }
    }
    dst = std::move(out);
    return true;
}

// Counts levels by truncating halving of the longer side, matching halveImage's sizes: 256 × 64
// gives 9 levels, and 5 × 3 goes 5, 2, 1 for 3 levels.
std::uint32_t fullMipCount(std::uint32_t width, std::uint32_t height) noexcept {
    std::uint32_t side = std::max(width, height), levels = 1;
    while (side > 1) side /= 2, ++levels;
    return levels;
}

}  // namespace vm::d3dx
