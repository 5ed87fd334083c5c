#pragma once
// Cam_Tracks.bin images built by hand, field by field, for the reader's and the saver's tests.
// Little-endian and packed: i32 track count; per track u32 point-count field, u8 flag A, u8 flag B;
// per point f32 x y z, u8 look, [f32 target x y z when look is 1], f32 speed, f32 pause.

#include <cstdint>
#include <cstring>
#include <vector>

namespace vm::scene::test {

struct PointSpec {
    float x = 0, y = 0, z = 0;
    std::uint8_t look = 0;  // 1: a target follows
    float tx = 0, ty = 0, tz = 0;
    float speed = 0, pause = 0;
};

class TrackBytes {
public:
    TrackBytes& u8(std::uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    TrackBytes& u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    TrackBytes& f32(float f) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, 4);
        return u32(bits);
    }
    TrackBytes& count(std::int32_t tracks) { return u32(static_cast<std::uint32_t>(tracks)); }
    // The point-count field as written (high half included) and the two flag bytes.
    TrackBytes& track(std::uint32_t countField, std::uint8_t flagA = 0, std::uint8_t flagB = 0) {
        return u32(countField).u8(flagA).u8(flagB);
    }
    TrackBytes& point(const PointSpec& p) {
        f32(p.x).f32(p.y).f32(p.z).u8(p.look);
        if (p.look == 1) f32(p.tx).f32(p.ty).f32(p.tz);
        return f32(p.speed).f32(p.pause);  // speed before pause
    }
    // A whole track of points.
    TrackBytes& track(const std::vector<PointSpec>& points) {
        track(static_cast<std::uint32_t>(points.size()));
        for (const PointSpec& p : points) point(p);
        return *this;
    }

    std::vector<std::uint8_t> bytes;
};

// A track of straight segments through the given segment ends (their speeds, pauses and looks kept),
// with the handles a third of the way along each: every segment is a line whose length is the distance
// between its ends, up to rounding.
inline std::vector<PointSpec> straightTrack(const std::vector<PointSpec>& ends) {
    std::vector<PointSpec> points;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        points.push_back(ends[i]);
        if (i + 1 == ends.size()) break;
        const PointSpec& a = ends[i];
        const PointSpec& b = ends[i + 1];
        points.push_back({a.x + (b.x - a.x) / 3, a.y + (b.y - a.y) / 3, a.z + (b.z - a.z) / 3});
        points.push_back({a.x + 2 * (b.x - a.x) / 3, a.y + 2 * (b.y - a.y) / 3, a.z + 2 * (b.z - a.z) / 3});
    }
    return points;
}

}  // namespace vm::scene::test
