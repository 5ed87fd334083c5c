/*
 * Builds a fixed set of synthetic archive entries, each generator filling a byte vector with one
 * kind of content: smooth pictures with grain, random bytes, vertex-list text, random-walk floats,
 * repeated words and a sum of sines as 16-bit stereo samples. sceneLikeCorpus runs every generator
 * off one xorshift state in a fixed order, so the bytes depend on that order and come out the same
 * in every run.
 */
#include "bench_corpus.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace vm::bench {
namespace {

// Xorshift32 with shifts 13, 17 and 5; a nonzero state never turns zero, so the sequence never
// sticks.
struct Random {
    uint32_t s = 2463534242u;
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
};

// 24-bit picture, soft light falloff plus grain: what baked light maps look like uncompressed.
std::vector<uint8_t> lightMap(unsigned w, unsigned h, unsigned seed, Random& r) {
    std::vector<uint8_t> v;
    // For 640×512 this is 983,040 pixel bytes plus the 18 zeroed header bytes, 983,058 in all.
    v.reserve(size_t{w} * h * 3 + 18);
    v.resize(18, 0);  // picture header
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            // The bright spot sits at x = w/2 + 7·seed, so each light map differs; at the corner
            // of a 640×512 map with seed 0, dx = dy = -0.5 and l = 255/7 ≈ 36.
            const double dx = (x - w / 2.0 - seed * 7.0) / w, dy = (y - h / 2.0) / h;
            const double l = 255.0 / (1.0 + 12.0 * (dx * dx + dy * dy));
            const auto g = static_cast<int>(r.next() % 5);
            // Grain g is 0 to 4, so the peak l = 255 yields at most 144, 195 and 255 across the
            // three channels, all within a byte.
            v.push_back(static_cast<uint8_t>(std::min(255.0, l * 0.55) + g));
            v.push_back(static_cast<uint8_t>(std::min(255.0, l * 0.75) + g));
            v.push_back(static_cast<uint8_t>(std::min(255.0, l) - g / 2));
        }
    return v;
}

std::vector<uint8_t> incompressible(size_t n, Random& r) {
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(r.next() >> 24);
    // n must be at least 2 for these writes.
    v[0] = 0xFF, v[1] = 0xD8;  // JPEG start marker, as the textures have
    return v;
}

std::vector<uint8_t> modelText(size_t n, Random& r) {
    std::string s = "xof 0303txt 0032\nFrame church {\n Mesh {\n";
    char line[96];
    while (s.size() < n) {
        // x and z span -1000 to 999.99 and y spans 0 to 299.99, two decimals of randomness printed
        // with six.
        const double x = (r.next() % 200000) / 100.0 - 1000.0, y = (r.next() % 30000) / 100.0,
                     z = (r.next() % 200000) / 100.0 - 1000.0;
        std::snprintf(line, sizeof line, "  %.6f;%.6f;%.6f;,\n", x, y, z);
        s += line;
        // About one vertex line in 16 is followed by a triangle line of three indices below 9000.
        if (r.next() % 16 == 0) {
            std::snprintf(line, sizeof line, "  3;%u,%u,%u;,\n", r.next() % 9000, r.next() % 9000, r.next() % 9000);
            s += line;
        }
    }
    // Cuts the last line, or the header when n is smaller, to exactly n bytes.
    s.resize(n);
    return {s.begin(), s.end()};
}

std::vector<uint8_t> cameraTracks(size_t n, Random& r) {
    std::vector<uint8_t> v;
    float p[6] = {0, 1.7f, 0, 0, 0, 0};
    while (v.size() < n) {
        for (float& c : p) {
            // Each of the six channels moves by -0.1 to 0.099 per step and is stored in host byte
            // order, 24 bytes per step, so 1 MiB ends partway through a record.
            c += static_cast<float>(static_cast<int>(r.next() % 200) - 100) / 1000.0f;
            const auto* b = reinterpret_cast<const uint8_t*>(&c);
            v.insert(v.end(), b, b + sizeof c);
        }
    }
    v.resize(n);
    return v;
}

std::vector<uint8_t> prose(size_t n, Random& r) {
    static const char* const kWords[] = {"the ",   "candle ", "nave ",  "organ ",  "light ", "stone ",  "of ",
                                         "and ",   "church ", "night ", "column ", "bench ", "window ", "glow ",
                                         "altar ", "shadow ", "floor ", "mirror ", "in ",    "a ",      ".\r\n"};
    std::vector<uint8_t> v;
    while (v.size() < n) {
        // Picks one of the 21 words per step; ".\r\n" supplies the line breaks.
        const std::string w = kWords[r.next() % (sizeof kWords / sizeof *kWords)];
        v.insert(v.end(), w.begin(), w.end());
    }
    v.resize(n);
    return v;
}

std::vector<uint8_t> organ(size_t frames, Random& r) {
    std::vector<uint8_t> v;
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c) {
            // Frames run at 22050 per second; channel c shifts the 220.5 Hz partial's phase by c
            // radians, so the two channels differ.
            const double t = static_cast<double>(i) / 22050.0;
            const double s = 7000 * std::sin(2 * M_PI * 110 * t) + 3000 * std::sin(2 * M_PI * 220.5 * t + c) +
                             1500 * std::sin(2 * M_PI * 330 * t) + static_cast<double>(r.next() % 128);
            // The peak of 7000+3000+1500+127 = 11627 fits int16; samples go low byte first, 4
            // bytes per frame, so 700000 frames give 2,800,000 bytes.
            const auto x = static_cast<int16_t>(s);
            v.push_back(static_cast<uint8_t>(x & 0xFF));
            v.push_back(static_cast<uint8_t>((x >> 8) & 0xFF));
        }
    return v;
}

}  // namespace

std::vector<rarpack::ArchiveEntry> sceneLikeCorpus() {
    // One shared generator: reordering or resizing any entry changes the bytes of every later one.
    // The total is 22,784,108 bytes, and organ.raw comes last.
    Random r;
    std::vector<rarpack::ArchiveEntry> e;
    e.push_back({"Cam_Tracks.bin", cameraTracks(1 << 20, r), false});
    e.push_back({"church11.X", modelText(5 << 20, r), false});
    e.push_back({"lights.X", modelText(1 << 20, r), false});
    for (unsigned i = 0; i < 6; ++i)
        e.push_back({"light_" + std::to_string(i) + ".tga", lightMap(640, 512, i, r), false});
    for (unsigned i = 0; i < 12; ++i)
        e.push_back({"tex_" + std::to_string(i) + ".jpg", incompressible(300000, r), false});
    e.push_back({"readme.txt", prose(3 << 20, r), false});
    e.push_back({"organ.raw", organ(700000, r), false});
    return e;
}

}  // namespace vm::bench
