#pragma once
// One recorded camera track: a chain of cubic Bezier segments that share their end points. Segment s
// uses points 3s .. 3s+3; points 3s+1 and 3s+2 are shape handles whose speed, pause and look fields
// mean nothing. The curve walk here (150 chords per segment) is the one both the segment length table
// and playback use, so the two always agree.

#include <array>
#include <cstdint>

#include "platform/d3d/types.h"

namespace vm::scene {

inline constexpr int kMaxTracks = 50;
inline constexpr int kMaxTrackPoints = 150;
inline constexpr int kChordsPerSegment = 150;

struct TrackPoint {
    d3d::Vector3 position;  // world units, y up
    float pause = 0;        // seconds the camera rests here when it starts a segment here
    bool hasLookTarget = false;
    d3d::Vector3 lookTarget;  // what the camera turns to on the segment starting here
    float speed = 0;          // world units per second; read on segment ends only
};

struct CameraTrack {
    std::uint16_t pointCount = 0;
    bool flagA = false;  // kept from the file; playback does not use them
    bool flagB = false;
    std::array<TrackPoint, kMaxTrackPoints> points{};
    int segmentCount = 0;                                 // (pointCount - 1) / 3 once built
    std::array<float, kMaxTrackPoints> segmentLengths{};  // polyline length of each segment
};

// P(t) of segment s: A(1-t)^3 + 3B t(1-t)^2 + 3C t^2(1-t) + D t^3 in single precision. t may run past 1
// (the chord walk continues on the same cubic). s must be a segment of the track's point array.
d3d::Vector3 SegmentPoint(const CameraTrack& track, int segment, float t);

// Sum of the 150 chords from P(0) to P(1); 0 when the four control points are equal.
float SegmentLength(const CameraTrack& track, int segment);

// Where the eye is at distance d (world units) along segment s's chord polyline, and the point
// 0.035 of a chord step ahead of it. d <= 0 gives P(0) and P(0.035 / 150).
struct PointOnSegment {
    d3d::Vector3 eye, ahead;
};
PointOnSegment LocateOnSegment(const CameraTrack& track, int segment, float distance);

}  // namespace vm::scene
