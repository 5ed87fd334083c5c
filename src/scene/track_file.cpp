/*
 * Reads Cam_Tracks.bin through a byte reader: TrackCount first, then ReadTrack once per track.
 * Every float passes through Number, which clears a finite flag on NaN or infinity. The flag is
 * never set back, so the track where that happens, and every later one, is refused.
 */
#include "scene/track_file.h"

#include <cmath>
#include <cstring>

namespace vm::scene {

int TrackFileReader::TrackCount() noexcept {
    const std::int32_t count = in_.i32();
    if (in_.bad() || count < 0 || count > kMaxTracks) return -1;
    return count;
}

float TrackFileReader::Number() noexcept {
    const std::uint32_t bits = in_.u32();
    float value = 0;
    // memcpy reinterprets the four bytes as a float without breaking aliasing rules; for example,
    // bits 0x3F800000 give 1.0.
    std::memcpy(&value, &bits, sizeof value);
    // The value is still returned, so the rest of the record is read; the refusal shows only in
    // ReadTrack's result.
    if (!std::isfinite(value)) numbersFinite_ = false;
    return value;
}

bool TrackFileReader::ReadTrack(CameraTrack& track) noexcept {
    const std::uint32_t countField = in_.u32();
    // Only the low 16 bits give the count: a field 0xABCD0005 gives 5 points.
    const auto count = static_cast<std::uint16_t>(countField & 0xFFFFu);
    track.flagA = in_.u8() == 1;
    track.flagB = in_.u8() == 1;
    // The flags are read before this test, so a file that ends inside them is caught here too,
    // before the loop indexes points.
    if (in_.bad() || count > kMaxTrackPoints) return false;
    track.pointCount = count;
    track.segmentCount = 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        TrackPoint& p = track.points[i];
        p.position.x = Number();
        p.position.y = Number();
        p.position.z = Number();
        p.hasLookTarget = in_.u8() == 1;
        if (p.hasLookTarget) {
            p.lookTarget.x = Number();
            p.lookTarget.y = Number();
            p.lookTarget.z = Number();
        } else {
            // Cleared so that a point without a target carries no value left from an earlier read.
            p.lookTarget = {};
        }
        p.speed = Number();  // speed comes before pause in the file
        p.pause = Number();
        // Data that ends inside a point stops the read at once.
        if (in_.bad()) return false;
    }
    return numbersFinite_;
}

}  // namespace vm::scene
