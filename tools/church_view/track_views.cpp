/*
 * Builds three viewpoints for every designed track: the start of its first segment, its middle and
 * the end of its last segment. Each eye lies on the Bezier curve, and lookAt chooses the target.
 * NamedView.track records the track's index in designTracks order.
 */
#include "church_view/track_views.h"

#include <cmath>

#include "tracks/track_design.h"

namespace vm::church_view {

namespace {

d3d::Vector3 toD3d(const tracks::Vec3& v) { return {v.x, v.y, v.z}; }

// The look target of segment end `end`, or a point ahead along the curve at t.
d3d::Vector3 lookAt(const tracks::Track& track, int segment, float t, int end) {
    // Key points sit at every third index, so segment s runs from point 3s to 3s+3 and key `end`
    // is point end*3.
    const tracks::TrackPoint& key = track.points[static_cast<std::size_t>(end) * 3];
    if (key.lookByte == 1) return toD3d(key.lookTarget);
    // Near the end of a segment the second sample is taken behind instead of ahead, so t + dt
    // stays within the segment. The sign then turns the difference back to point forward, and the
    // target lies 20 times that step ahead.
    const float dt = t < 0.95f ? 0.05f : -0.05f;
    const tracks::Vec3 here = tracks::bezierPoint(track, segment, t);
    const tracks::Vec3 next = tracks::bezierPoint(track, segment, t + dt);
    const float sign = dt > 0 ? 1.0f : -1.0f;
    return {here.x + (next.x - here.x) * sign * 20, here.y + (next.y - here.y) * sign * 20,
            here.z + (next.z - here.z) * sign * 20};
}

}  // namespace

std::vector<NamedView> trackViews() {
    std::vector<NamedView> views;
    const std::vector<tracks::Track> all = tracks::designTracks();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const tracks::Track& track = all[i];
        // Seven points make (7 - 1) / 3 = 2 segments; a track with fewer than four points has none
        // and is skipped.
        const int segments = static_cast<int>((track.points.size() - 1) / 3);
        if (segments < 1) continue;
        struct Place {
            int segment;
            float t;
            int nearestEnd;
        };
        // With four segments the middle view is at the start of segment 2 and takes key 2's
        // target; with three it is at t 0.5 of segment 1 and takes key 2's.
        const int middle = segments / 2;
        const Place places[] = {
            {0, 0.0f, 0},
            {middle, segments % 2 == 0 ? 0.0f : 0.5f, segments % 2 == 0 ? middle : middle + 1},
            {segments - 1, 1.0f, segments},
        };
        for (const Place& p : places) {
            const d3d::Vector3 eye = toD3d(tracks::bezierPoint(track, p.segment, p.t));
            views.push_back({{eye, lookAt(track, p.segment, p.t, p.nearestEnd)}, static_cast<int>(i)});
        }
    }
    return views;
}

}  // namespace vm::church_view
