#pragma once
// The camera rig: it never moves freely but flies along recorded tracks (Cam_Tracks.bin), tuned by the
// optional Cam_Params.txt. Each frame Advance moves the eye along the current track's Bezier segments
// at the speeds recorded in its points, rests where a point asks for a pause, and turns the view with
// an exponential lag toward a recorded look target or the direction of travel. Its result is one view
// matrix per frame.
//
// Contract:
// - Before any track is started the eye is at the origin looking along +z.
// - LoadTracks takes the whole file or nothing (see track_file.h; a segment whose length overflows
//   refuses it too); a refused file leaves no tracks.
//   A track is playable when it has at least one segment and a length above 0; StartTrack refuses the
//   others, so Advance only ever flies a playable track.
// - Advance never divides by a zero segment length (such a segment is passed over at once) and never
//   loops without end, whatever the recorded speeds; the eye stays on the current track's curve.
// - Pauses below 0 count as none. A pause that ends within a frame hands the rest of the frame (possibly
//   none of it) to the motion.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/d3d/types.h"
#include "scene/camera_params.h"
#include "scene/camera_track.h"

namespace vm::scene {

inline constexpr const char* kCameraParamsFile = "Cam_Params.txt";
inline constexpr const char* kCameraTracksFile = "Cam_Tracks.bin";
inline constexpr float kMinCameraSpeed = 0.01f;  // world units per second
inline constexpr float kLookAheadAtStart = 0.035f;

class TrackCamera {
public:
    TrackCamera();

    // Reads the tuning file; kResultFail when it cannot be opened (the values stay as they were).
    int LoadParams(const char* fileName);
    // Parses a complete Cam_Tracks.bin image and builds every track's segments. 0, or kResultFail
    // when the file is refused (then no track is loaded).
    int LoadTracks(std::span<const std::uint8_t> bytes);
    // Segment count and lengths of the current track; nothing below 2 points.
    void BuildSegments();
    // Puts the eye at point 0 of track k, looking at its look target or along the curve, without lag.
    // kResultInvalidArg for a track that is not loaded or not playable.
    int StartTrack(int k);
    // Moves and turns the camera by dt seconds; raises TrackFinished when the track's end was passed
    // (the eye then already flies on from the track's start). Returns 0.
    int Advance(float dt);

    // The left-handed view from the eye along yaw and pitch, up +y.
    d3d::Matrix ViewMatrix() const;

    const d3d::Vector3& Position() const noexcept { return position_; }
    float Yaw() const noexcept { return yaw_; }
    float Pitch() const noexcept { return pitch_; }
    bool TrackFinished() const noexcept { return trackFinished_; }
    bool Flying() const noexcept { return flying_; }  // a track was started
    int TrackCount() const noexcept { return trackCount_; }
    int CurrentTrack() const noexcept { return current_; }
    int CurrentSegment() const noexcept { return segment_; }
    float Distance() const noexcept { return distance_; }  // along the current segment, world units
    float Pause() const noexcept { return pause_; }
    float CurrentSpeed() const noexcept { return params_.currentSpeed; }
    const CameraParams& Params() const noexcept { return params_; }
    const CameraTrack& Track(int k) const { return tracks_[static_cast<std::size_t>(k)]; }
    // One flag per loaded track.
    std::span<const bool> Playable() const noexcept {
        return {playable_.data(), static_cast<std::size_t>(trackCount_)};
    }

private:
    void Move(const CameraTrack& track, float dt);
    void TurnToward(const d3d::Vector3& direction, float dt);
    float PauseAt(const CameraTrack& track, int segment) const;

    CameraParams params_;
    int trackCount_ = 0;
    std::vector<CameraTrack> tracks_;  // kMaxTracks entries, the first trackCount_ loaded
    std::array<bool, kMaxTracks> playable_{};

    int current_ = 0;
    int segment_ = 0;
    float distance_ = 0;  // world units along the current segment's chord polyline
    float pause_ = 0;     // seconds of rest left
    bool trackFinished_ = false;
    bool flying_ = false;
    d3d::Vector3 position_;
    float yaw_ = 90.0f;  // degrees in [0, 360): along +z
    float pitch_ = 0;    // degrees, up positive
};

}  // namespace vm::scene
