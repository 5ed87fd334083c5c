#include "scene/camera_track.h"

#include <cmath>

namespace vm::scene {

namespace {

constexpr float kLookAheadChords = 0.035f;
// Past the tabulated end the walk goes on along the same cubic, but never further than one more
// segment's worth of chords: a distance the table cannot reach ends there instead of walking forever.
constexpr int kLongestWalk = 2 * kChordsPerSegment;

float distance(const d3d::Vector3& a, const d3d::Vector3& b) {
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

d3d::Vector3 SegmentPoint(const CameraTrack& track, int segment, float t) {
    const auto at = static_cast<std::size_t>(segment) * 3;
    const d3d::Vector3& a = track.points[at].position;
    const d3d::Vector3& b = track.points[at + 1].position;
    const d3d::Vector3& c = track.points[at + 2].position;
    const d3d::Vector3& d = track.points[at + 3].position;
    const float u = 1.0f - t;
    const float wa = u * u * u, wb = 3.0f * t * u * u, wc = 3.0f * t * t * u, wd = t * t * t;
    return {a.x * wa + b.x * wb + c.x * wc + d.x * wd, a.y * wa + b.y * wb + c.y * wc + d.y * wd,
            a.z * wa + b.z * wb + c.z * wc + d.z * wd};
}

float SegmentLength(const CameraTrack& track, int segment) {
    // Four equal control points: the weights' rounding would make a still segment a few thousandths
    // long, enough to be flown over and over; it has no length.
    const auto at = static_cast<std::size_t>(segment) * 3;
    const d3d::Vector3& a = track.points[at].position;
    bool still = true;
    for (std::size_t k = 1; k <= 3; ++k) {
        const d3d::Vector3& p = track.points[at + k].position;
        still = still && p.x == a.x && p.y == a.y && p.z == a.z;
    }
    if (still) return 0;
    d3d::Vector3 previous = SegmentPoint(track, segment, 0.0f);
    float length = 0;
    for (int j = 1; j <= kChordsPerSegment; ++j) {
        const d3d::Vector3 q = SegmentPoint(track, segment, static_cast<float>(j) / kChordsPerSegment);
        length += distance(previous, q);
        previous = q;
    }
    return length;
}

PointOnSegment LocateOnSegment(const CameraTrack& track, int segment, float d) {
    float u = 0;  // chord steps from the segment start, fractional
    if (d > 0) {
        d3d::Vector3 previous = SegmentPoint(track, segment, 0.0f);
        float walked = 0;
        int k = 1;
        for (;; ++k) {
            const d3d::Vector3 q = SegmentPoint(track, segment, static_cast<float>(k) / kChordsPerSegment);
            const float chord = distance(previous, q);
            walked += chord;
            previous = q;
            if (!(walked < d)) {
                // The chord that reached d is never empty: the walk was still short of d before it.
                u = static_cast<float>(k - 1) + (chord > 0 ? (d - (walked - chord)) / chord : 1.0f);
                break;
            }
            if (k == kLongestWalk) {
                u = static_cast<float>(k);
                break;
            }
        }
    }
    return {SegmentPoint(track, segment, u / kChordsPerSegment),
            SegmentPoint(track, segment, (u + kLookAheadChords) / kChordsPerSegment)};
}

}  // namespace vm::scene
