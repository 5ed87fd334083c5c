#pragma once
// Cam_Tracks.bin, read under a strict rule: the whole file or nothing. Layout, little-endian and packed,
// no magic and no checksum:
//
//   file   i32 track count, then that many track records
//   track  u32 point count (only the low 16 bits count; the high half holds arbitrary bytes),
//          u8 flag A, u8 flag B (1 = set, anything else = clear), then the point records
//   point  f32 x, y, z; u8 look (1 = a target follows); [f32 target x, y, z]; f32 speed; f32 pause
//
// A point is 21 bytes, or 33 with a look target. A file is refused when its track count is negative or
// above 50, a point count is above 150, a record runs past the end, or any number is NaN or infinite.
// Bytes after the last record are ignored.

#include <cstdint>
#include <span>

#include "platform/d3dx/byte_reader.h"
#include "scene/camera_track.h"

namespace vm::scene {

class TrackFileReader {
public:
    explicit TrackFileReader(std::span<const std::uint8_t> bytes) noexcept : in_(bytes.data(), bytes.size()) {}

    // The announced number of tracks, 0..50; -1 when the file cannot be a track file.
    int TrackCount() noexcept;
    // The next track record into track (its segments are not built). false: the file is refused.
    bool ReadTrack(CameraTrack& track) noexcept;

    std::size_t Consumed() const noexcept { return in_.position(); }

private:
    float Number() noexcept;

    d3dx::ByteReader in_;
    bool numbersFinite_ = true;
};

}  // namespace vm::scene
