/*
 * Flies a private copy of a loaded TrackCamera along one track in fixed steps and records three
 * stations. These are where it starts, the first frame at which half the summed segment length is
 * behind, and the last frame before Advance reports the end. The caller's camera is left as it
 * was.
 */
#include "scene/track_tour.h"

#include <memory>

namespace vm::scene {

namespace {

TrackStation stationOf(const TrackCamera& camera) { return {camera.Position(), camera.ViewMatrix()}; }

// World units flown along the current track: the segments behind plus the distance on this one.
float travelled(const TrackCamera& camera) {
    const CameraTrack& track = camera.Track(camera.CurrentTrack());
    float sum = camera.Distance();
    for (int s = 0; s < camera.CurrentSegment(); ++s) sum += track.segmentLengths[static_cast<std::size_t>(s)];
    return sum;
}

}  // namespace

std::optional<TrackTour> TourOfTrack(const TrackCamera& loaded, int k, float step, float maxSeconds) {
    // A zero or negative step would keep t from ever reaching maxSeconds; the negated test also
    // refuses NaN.
    if (!(step > 0)) return std::nullopt;
    const auto camera = std::make_unique<TrackCamera>(loaded);
    if (camera->StartTrack(k) != 0) return std::nullopt;
    const CameraTrack& track = camera->Track(k);
    float length = 0;
    for (int s = 0; s < track.segmentCount; ++s) length += track.segmentLengths[static_cast<std::size_t>(s)];

    TrackTour tour;
    // The middle stays at the start when half the length is never passed before the end.
    tour.start = tour.middle = tour.end = stationOf(*camera);
    bool pastMiddle = false;
    for (float t = 0; t < maxSeconds; t += step) {
        // Taken before the step, because the frame in which the track finishes already shows the
        // eye flown on from the track's start.
        const TrackStation before = stationOf(*camera);
        camera->Advance(step);
        if (camera->TrackFinished()) {
            tour.end = before;
            // This is the time before the final step. With a step of 0.5 and the end passed in the
            // third frame, seconds is 1.0.
            tour.seconds = t;
            return tour;
        }
        if (!pastMiddle && travelled(*camera) >= 0.5f * length) {
            tour.middle = stationOf(*camera);
            pastMiddle = true;
        }
    }
    return std::nullopt;
}

}  // namespace vm::scene
