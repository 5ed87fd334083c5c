#pragma once
// A track seen as the saver's camera flies it, for contact sheets and checks of the shipped tracks:
// the view at its start, once half its length is behind, and the last one before it ends.

#include <optional>

#include "platform/d3d/types.h"
#include "scene/track_camera.h"

namespace vm::scene {

struct TrackStation {
    d3d::Vector3 eye;
    d3d::Matrix view;
};

struct TrackTour {
    TrackStation start, middle, end;
    float seconds = 0;  // flight time from start to end
};

// Flies a copy of the camera (with its tracks loaded) along track k in frames of `step` seconds.
// nullopt for a track that cannot be started, or that has not ended after maxSeconds.
std::optional<TrackTour> TourOfTrack(const TrackCamera& camera, int k, float step, float maxSeconds);

}  // namespace vm::scene
