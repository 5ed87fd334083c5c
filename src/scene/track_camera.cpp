#include "scene/track_camera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "base/results.h"
#include "scene/camera_view.h"
#include "scene/track_file.h"

namespace vm::scene {

namespace {

std::size_t at(int index) { return static_cast<std::size_t>(index); }

d3d::Vector3 subtract(const d3d::Vector3& a, const d3d::Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Unit vector, or nullopt for a zero (or unmeasurable) one.
std::optional<d3d::Vector3> normalized(const d3d::Vector3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 0) || !std::isfinite(length)) return std::nullopt;
    return d3d::Vector3{v.x / length, v.y / length, v.z / length};
}

float wrapDegrees(float yaw) {
    if (yaw >= 360.0f) yaw -= 360.0f;
    if (yaw < 0.0f) yaw += 360.0f;
    if (yaw >= 360.0f) yaw = 0.0f;  // a hair below 0, plus 360, rounds to 360
    return yaw;
}

}  // namespace

TrackCamera::TrackCamera() : tracks_(kMaxTracks) {}

int TrackCamera::LoadParams(const char* fileName) {
    std::FILE* file = fileName ? std::fopen(fileName, "r") : nullptr;
    if (!file) return kResultFail;
    ReadCameraParams(file, params_);
    std::fclose(file);
    return kResultOk;
}

int TrackCamera::LoadTracks(std::span<const std::uint8_t> bytes) {
    trackCount_ = 0;
    current_ = 0;
    flying_ = false;
    playable_.fill(false);
    TrackFileReader reader(bytes);
    const int count = reader.TrackCount();
    bool accepted = count >= 0;
    for (int t = 0; accepted && t < count; ++t) {
        CameraTrack& track = tracks_[at(t)];
        accepted = reader.ReadTrack(track);
        if (!accepted) break;
        current_ = t;
        BuildSegments();
        float total = 0;
        for (int s = 0; s < track.segmentCount; ++s) {
            // Finite points far apart can still overflow a length; such a track could not be flown.
            accepted = accepted && std::isfinite(track.segmentLengths[at(s)]);
            total += track.segmentLengths[at(s)];
        }
        playable_[at(t)] = track.segmentCount > 0 && total > 0;
    }
    current_ = 0;
    if (!accepted) {
        playable_.fill(false);
        return kResultFail;
    }
    trackCount_ = count;
    return kResultOk;
}

void TrackCamera::BuildSegments() {
    CameraTrack& track = tracks_[at(current_)];
    if (track.pointCount < 2) return;
    track.segmentCount = (track.pointCount - 1) / 3;
    for (int s = 0; s < track.segmentCount; ++s) track.segmentLengths[at(s)] = SegmentLength(track, s);
}

float TrackCamera::PauseAt(const CameraTrack& track, int segment) const {
    return std::max(0.0f, track.points[at(segment) * 3].pause);
}

int TrackCamera::StartTrack(int k) {
    if (k < 0 || k >= trackCount_ || !playable_[at(k)]) return kResultInvalidArg;
    const CameraTrack& track = tracks_[at(k)];
    const TrackPoint& first = track.points[0];
    current_ = k;
    pause_ = PauseAt(track, 0);
    trackFinished_ = false;
    distance_ = 0;
    segment_ = 0;
    flying_ = true;
    const d3d::Vector3 target = first.hasLookTarget ? first.lookTarget : SegmentPoint(track, 0, kLookAheadAtStart);
    position_ = first.position;
    // No lag at a start: the view faces its first target at once.
    if (const auto direction = normalized(subtract(target, position_))) {
        const DirectionAngles angles = AnglesOf(*direction);
        pitch_ = angles.pitch;
        if (angles.yaw) yaw_ = wrapDegrees(*angles.yaw);
    }
    return kResultOk;
}

int TrackCamera::Advance(float dt) {
    trackFinished_ = false;
    if (dt == 0 || !flying_) return kResultOk;
    const CameraTrack& track = tracks_[at(current_)];
    if (pause_ > 0) {
        pause_ -= dt;
        if (pause_ <= 0) {
            dt = -pause_;  // what is left of this frame once the rest is over
            pause_ = 0;
        }
    }
    if (pause_ == 0) Move(track, dt);

    // Placed every frame, while resting too, so the eye stays where it stopped.
    const PointOnSegment on = LocateOnSegment(track, segment_, distance_);
    position_ = on.eye;
    const TrackPoint& start = track.points[at(segment_) * 3];
    const d3d::Vector3 toward = start.hasLookTarget ? start.lookTarget : on.ahead;
    TurnToward(subtract(toward, position_), dt);
    return kResultOk;
}

void TrackCamera::Move(const CameraTrack& track, float dt) {
    int s = segment_;
    const float length = track.segmentLengths[at(s)];
    const float startSpeed = track.points[at(s) * 3].speed;
    const float endSpeed = track.points[at(s) * 3 + 3].speed;
    // Linear in the distance along the segment; a zero-length segment has no ramp to follow.
    float speed = startSpeed;
    if (length > 0) speed = startSpeed + (endSpeed - startSpeed) * distance_ / length;
    if (!(speed >= kMinCameraSpeed)) speed = kMinCameraSpeed;
    params_.currentSpeed = speed;
    distance_ += dt * speed;

    // Each pass moves to the next segment (a zero-length one is passed at once). Two rounds of the track
    // are more than any frame can travel at recorded speeds; beyond that the surplus is dropped at the
    // end of the segment reached, so a huge or infinite distance cannot keep the loop going.
    const int mostPasses = 2 * track.segmentCount + 2;
    for (int passes = 0; distance_ > track.segmentLengths[at(s)]; ++passes) {
        if (passes == mostPasses) {
            distance_ = track.segmentLengths[at(s)];
            break;
        }
        distance_ -= track.segmentLengths[at(s)];
        if (++s >= track.segmentCount) {
            s = 0;
            trackFinished_ = true;
        }
        pause_ = PauseAt(track, s);
    }
    segment_ = s;
}

void TrackCamera::TurnToward(const d3d::Vector3& direction, float dt) {
    // A look target on the eye gives no direction: the view keeps its angles.
    const auto unit = normalized(direction);
    if (!unit) return;
    const DirectionAngles target = AnglesOf(*unit);
    const float step = dt * params_.turnRate;

    const float pitchDiff = target.pitch - pitch_;
    if (std::fabs(step * pitchDiff) >= std::fabs(pitchDiff))
        pitch_ = target.pitch;
    else
        pitch_ += step * pitchDiff;

    if (!target.yaw) return;  // straight up or down: no heading to turn to
    float yaw = yaw_;
    if (yaw > 360.0f) yaw -= 360.0f;
    if (yaw < 0.0f) yaw += 360.0f;
    // The shorter way round: 350 to 10 turns through +20, never through -340.
    float diff = *target.yaw - yaw;
    while (diff > 180.0f) diff -= 360.0f;
    while (diff < -180.0f) diff += 360.0f;
    if (std::fabs(diff) * dt * params_.turnRate > std::fabs(diff))
        yaw += diff;
    else
        yaw += diff * dt * params_.turnRate;
    yaw_ = wrapDegrees(yaw);
}

d3d::Matrix TrackCamera::ViewMatrix() const {
    const d3d::Vector3 forward = ForwardOf(yaw_, pitch_);
    return LookAtView(position_, {position_.x + forward.x, position_.y + forward.y, position_.z + forward.z});
}

}  // namespace vm::scene
