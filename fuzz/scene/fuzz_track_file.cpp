// Cam_Tracks.bin: any bytes load whole or not at all, within the fixed capacities, and every playable
// track then flies without a hang and keeps the eye finite, whatever its recorded speeds and pauses.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "scene/track_camera.h"

namespace {

bool finite(const vm::d3d::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static vm::scene::TrackCamera camera;  // 300 KB of fixed arrays: made once
    const int loaded = camera.LoadTracks(std::span(data, size));
    if (camera.TrackCount() < 0 || camera.TrackCount() > vm::scene::kMaxTracks) std::abort();
    if (loaded != 0 && camera.TrackCount() != 0) std::abort();
    if (camera.Playable().size() != static_cast<std::size_t>(camera.TrackCount())) std::abort();
    for (int t = 0; t < camera.TrackCount(); ++t) {
        const vm::scene::CameraTrack& track = camera.Track(t);
        if (track.pointCount > vm::scene::kMaxTrackPoints) std::abort();
        if (track.segmentCount != (track.pointCount < 4 ? 0 : (track.pointCount - 1) / 3)) std::abort();
        for (int p = 0; p < track.pointCount; ++p) {
            const auto& point = track.points[static_cast<std::size_t>(p)];
            if (!finite(point.position) || !std::isfinite(point.speed) || !std::isfinite(point.pause)) std::abort();
        }
        if (!camera.Playable()[static_cast<std::size_t>(t)]) {
            if (camera.StartTrack(t) == 0) std::abort();
            continue;
        }
        if (camera.StartTrack(t) != 0) std::abort();
        // Frame steps as the saver makes them, from the largest down to tiny ones.
        for (float dt : {0.2f, 0.2f, 0.05f, 0.016f, 1e-6f, 0.2f, 0.1f, 0.0f, 0.2f}) {
            camera.Advance(dt);
            const int s = camera.CurrentSegment();
            if (s < 0 || s >= track.segmentCount) std::abort();
            if (!(camera.Distance() >= 0) || camera.Distance() > track.segmentLengths[static_cast<std::size_t>(s)])
                std::abort();
            if (!finite(camera.Position()) || !std::isfinite(camera.Yaw()) || !std::isfinite(camera.Pitch()))
                std::abort();
            if (camera.Yaw() < 0 || camera.Yaw() >= 360) std::abort();
        }
        const vm::d3d::Matrix view = camera.ViewMatrix();
        for (const auto& row : view.m)
            for (float v : row)
                if (!std::isfinite(v)) std::abort();
    }
    return 0;
}
