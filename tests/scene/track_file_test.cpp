// Cam_Tracks.bin as the camera reads it: the layout's quirks, the whole-file-or-nothing rule for
// malformed files, the segment table, and the shipped file.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/results.h"
#include "scene/church_scene.h"
#include "scene/track_camera.h"
#include "scene/track_file.h"
#include "track_bytes.h"

namespace vm::scene {
namespace {

using test::PointSpec;
using test::straightTrack;
using test::TrackBytes;

// Non-finite values that withNumber plants in one field; every such file is expected to be refused
// whole.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A playable track: one straight segment of length 30 along +z.
std::vector<PointSpec> oneSegment() { return straightTrack({{0, 100, 0, 0, 0, 0, 0, 5}, {0, 100, 30, 0, 0, 0, 0, 5}}); }

// Writes the track count exactly as given and then each track with a count field equal to its
// size, so the announced count can disagree with the tracks that follow. That is how the
// negative-count and fewer-than-announced cases are built.
std::vector<std::uint8_t> fileOf(std::int32_t count, const std::vector<std::vector<PointSpec>>& tracks) {
    TrackBytes b;
    b.count(count);
    for (const auto& t : tracks) b.track(t);
    return b.bytes;
}

// Drops the last drop bytes, so drop must not exceed bytes.size(). For example, cut(good,
// good.size() - 7) keeps the 4-byte count and 3 of the 6 track-header bytes.
std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t drop) {
    bytes.resize(bytes.size() - drop);
    return bytes;
}

// Builds a one-track file from oneSegment() with a single number replaced. Fields 0 to 5 go into
// the segment's start point and field 6 into a handle.
std::vector<std::uint8_t> withNumber(float value, int field) {
    // field: 0 x, 1 y, 2 z, 3 target x, 4 speed, 5 pause, 6 speed of a handle
    std::vector<PointSpec> points = oneSegment();
    // points[1] is the first handle that straightTrack inserts a third of the way along the
    // segment, not a segment end.
    PointSpec& p = field == 6 ? points[1] : points[0];
    // Look 1 makes TrackBytes write the target, so field 3 reaches the file. It also grows this
    // point from 21 to 33 bytes.
    p.look = 1;
    float* fields[] = {&p.x, &p.y, &p.z, &p.tx, &p.speed, &p.pause, &p.speed};
    *fields[field] = value;
    return fileOf(1, {points});
}

// Each case first loads a good file, so a refusal is shown to clear tracks that were already
// loaded, not just to add none.
TEST(TrackFile, MalformedFilesAreRefusedWholeAndLeaveNoTracks) {
    // 51 copies of a playable track, one past the 50 that the capacity test accepts.
    std::vector<std::vector<PointSpec>> fiftyOne(51, oneSegment());
    // Each point has speed 1 and the rest zero; 151 is one point past the 150 accepted below.
    std::vector<PointSpec> points151(151, PointSpec{0, 0, 0, 0, 0, 0, 0, 1});
    std::vector<PointSpec> withLook = oneSegment();
    // Index 3 is the segment's end point. Its 12 target bytes come just before its speed and
    // pause, the last 8 bytes of the file.
    withLook[3].look = 1;
    const std::vector<std::uint8_t> good = fileOf(1, {oneSegment()});
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // Cut cases: dropping 4 + 4 + 8 bytes removes pause, speed and the target's z and y, so the
    // file ends right after the target's x. In the high-bits case, 0x00FF0097 carries 151 in its
    // low half, which is caught even though the whole field is far larger.
    const Case cases[] = {
        {"empty file", {}},
        {"ends inside the track count", {1, 0, 0}},
        {"negative track count", fileOf(-1, {oneSegment()})},
        {"51 tracks, one above the capacity", fileOf(51, fiftyOne)},
        {"151 points, one above the capacity", fileOf(1, {points151})},
        {"151 points hidden under high bits", TrackBytes().count(1).track(0x00FF0097u).bytes},
        {"ends inside a track header", cut(good, good.size() - 7)},
        {"ends inside the last point", cut(good, 1)},
        {"ends inside a look target", cut(fileOf(1, {withLook}), 4 + 4 + 8)},
        {"fewer tracks than announced", fileOf(2, {oneSegment()})},
        {"NaN x", withNumber(kNaN, 0)},
        {"infinite y", withNumber(kInf, 1)},
        {"minus infinite z", withNumber(-kInf, 2)},
        {"NaN look target", withNumber(kNaN, 3)},
        {"infinite speed", withNumber(kInf, 4)},
        {"NaN pause", withNumber(kNaN, 5)},
        {"NaN speed on a handle, which playback never reads", withNumber(kNaN, 6)},
        {"finite points so far apart that the segment length overflows",
         fileOf(1, {straightTrack({{-3e38f, 0, 0, 0, 0, 0, 0, 1}, {3e38f, 0, 0, 0, 0, 0, 0, 1}})})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackCamera camera;
        ASSERT_EQ(camera.LoadTracks(good), kResultOk);
        ASSERT_EQ(camera.TrackCount(), 1);
        EXPECT_EQ(camera.LoadTracks(c.bytes), kResultFail);
        // The count is checked after the refusal, where a partial load would leave tracks behind.
        EXPECT_EQ(camera.TrackCount(), 0) << "a refused file replaces what was loaded with nothing";
        EXPECT_TRUE(camera.Playable().empty());
        EXPECT_EQ(camera.StartTrack(0), kResultInvalidArg);
        EXPECT_FALSE(camera.Flying());
    }
}

TEST(TrackFile, CapacitiesAreReachedAndTrailingBytesIgnored) {
    std::vector<std::vector<PointSpec>> fifty(50, oneSegment());
    std::vector<PointSpec> points150(150, PointSpec{0, 0, 0, 0, 0, 0, 0, 1});
    // Setting z to the index puts consecutive points 1 apart on a straight line, so every segment
    // length is predictable.
    for (int i = 0; i < 150; ++i) points150[static_cast<std::size_t>(i)].z = static_cast<float>(i);
    std::vector<std::uint8_t> trailing = fileOf(1, {oneSegment()});
    // Two bytes after the last complete record; the load must still succeed with one track.
    trailing.insert(trailing.end(), {0xDE, 0xAD});
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int tracks;
        int pointsOfFirst;
    };
    // The four points of oneSegment are two ends and two handles, which is why pointsOfFirst is 4.
    const Case cases[] = {
        {"no tracks", fileOf(0, {}), 0, 0},
        {"50 tracks", fileOf(50, fifty), 50, 4},
        {"150 points: 49 segments, the last two points left out", fileOf(1, {points150}), 1, 150},
        {"bytes after the last record", trailing, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackCamera camera;
        EXPECT_EQ(camera.LoadTracks(c.bytes), kResultOk);
        ASSERT_EQ(camera.TrackCount(), c.tracks);
        if (c.tracks > 0) {
            EXPECT_EQ(camera.Track(0).pointCount, c.pointsOfFirst);
        }
    }
    TrackCamera camera;
    ASSERT_EQ(camera.LoadTracks(fileOf(1, {points150})), kResultOk);
    // (150 - 1) / 3 = 49 segments use points 0 to 147, leaving points 148 and 149 unused. The last
    // segment runs from z 144 to 147, so its length is 3.
    EXPECT_EQ(camera.Track(0).segmentCount, 49);
    EXPECT_NEAR(camera.Track(0).segmentLengths[48], 3.0f, 1e-4f);
}

TEST(TrackFile, PointCountFieldFlagsAndLookBytes) {
    // 0A 00 F4 8D: ten points; the high half is not part of the count.
    TrackBytes b;
    // 0x8DF4000A has 0x000A, that is 10, in its low half. Flag A is 1 and flag B is 2, the value
    // that must still read as clear.
    b.count(1).track(0x8DF4000Au, 1, 2);
    // Ten points without a target at 21 bytes each: twelve for the position, one look byte, four
    // for speed and four for pause.
    for (int i = 0; i < 10; ++i) b.point({0, 0, static_cast<float>(i), 0, 0, 0, 0, 1});
    TrackFileReader reader(b.bytes);
    CameraTrack track;
    ASSERT_EQ(reader.TrackCount(), 1);
    ASSERT_TRUE(reader.ReadTrack(track));
    EXPECT_EQ(track.pointCount, 10);
    EXPECT_TRUE(track.flagA) << "1 means set";
    EXPECT_FALSE(track.flagB) << "any other value means clear";
    // 4 + 6 + 10 × 21 = 220 bytes, all of them consumed.
    EXPECT_EQ(reader.Consumed(), b.bytes.size());

    // Look byte 0: a 21-byte point; 1: 33 bytes with a target; 2: absent, the speed follows at once.
    struct Case {
        const char* name;
        std::uint8_t look;
        std::size_t pointBytes;
        bool hasTarget;
    };
    const Case cases[] = {{"look byte 0", 0, 21, false}, {"look byte 1", 1, 33, true}, {"look byte 2", 2, 21, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackBytes one;
        // Target 7, 8, 9 is given every time, but TrackBytes writes it only for look 1. Look 2
        // therefore tests that the reader takes no target for any byte other than 1.
        one.count(1).track(1).point({1, 2, 3, c.look, 7, 8, 9, 25.75f, 2.5f});
        TrackFileReader r(one.bytes);
        CameraTrack t;
        ASSERT_EQ(r.TrackCount(), 1);
        ASSERT_TRUE(r.ReadTrack(t));
        // The file holds the 4-byte count, the 6-byte track header, then the point.
        EXPECT_EQ(one.bytes.size(), 4u + 6u + c.pointBytes);
        EXPECT_EQ(r.Consumed(), one.bytes.size());
        const TrackPoint& p = t.points[0];
        EXPECT_EQ(p.hasLookTarget, c.hasTarget);
        if (c.hasTarget) {
            EXPECT_EQ(p.lookTarget.z, 9.0f);
        }
        EXPECT_EQ(p.speed, 25.75f) << "speed comes first";
        EXPECT_EQ(p.pause, 2.5f);
        EXPECT_EQ(p.position.y, 2.0f);
    }
}

TEST(TrackFile, SegmentsPerPointCountAndWhatIsPlayable) {
    struct Case {
        const char* name;
        int points;
        int segments;
        bool playable;
    };
    // In each case the segment count is (points - 1) / 3 rounded down, with at least one segment
    // needed to play. For example, 7 points give 2 segments.
    const Case cases[] = {
        {"no point", 0, 0, false},
        {"one point", 1, 0, false},
        {"two points", 2, 0, false},
        {"three points", 3, 0, false},
        {"four points", 4, 1, true},
        {"five: the trailing point left out", 5, 1, true},
        {"six: two trailing points", 6, 1, true},
        {"seven points", 7, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PointSpec> points;
        // Points 10 apart along z, so every segment moves the eye.
        for (int i = 0; i < c.points; ++i) points.push_back({0, 0, 10.0f * static_cast<float>(i), 0, 0, 0, 0, 1});
        TrackCamera camera;
        ASSERT_EQ(camera.LoadTracks(fileOf(1, {points})), kResultOk);
        EXPECT_EQ(camera.Track(0).segmentCount, c.segments);
        ASSERT_EQ(camera.Playable().size(), 1u);
        EXPECT_EQ(camera.Playable()[0], c.playable);
        // StartTrack accepts exactly the tracks that Playable marks.
        EXPECT_EQ(camera.StartTrack(0), c.playable ? kResultOk : kResultInvalidArg);
    }

    // Segments that do not move the eye at all give nothing to fly either.
    std::vector<PointSpec> still(7, PointSpec{5, 5, 5, 0, 0, 0, 0, 1});
    TrackCamera camera;
    ASSERT_EQ(camera.LoadTracks(fileOf(1, {still})), kResultOk);
    // Seven identical points still make 2 segments, but with length zero, so none of them is
    // playable.
    EXPECT_EQ(camera.Track(0).segmentCount, 2);
    EXPECT_FALSE(camera.Playable()[0]);
}

TEST(TrackFile, SegmentLengthIsTheSumOf150Chords) {
    // A straight line of length 50, and a quarter-circle-like arc longer than its chord.
    TrackCamera camera;
    std::vector<PointSpec> arc = {{0, 0, 0}, {0, 0, 55}, {45, 0, 100}, {100, 0, 100}};
    // Two tracks: a straight 3-4-5 line from the origin to (30, 0, 40), 50 long, and the arc.
    ASSERT_EQ(camera.LoadTracks(fileOf(2, {straightTrack({{0, 0, 0}, {30, 0, 40}}), arc})), kResultOk);
    EXPECT_NEAR(camera.Track(0).segmentLengths[0], 50.0f, 1e-3f);
    // Exact equality: the stored table holds the same value that SegmentLength computes.
    EXPECT_EQ(camera.Track(0).segmentLengths[0], SegmentLength(camera.Track(0), 0));
    const float arcLength = camera.Track(1).segmentLengths[0];
    // Bounds: above the chord from (0, 0, 0) to (100, 0, 100), which is 100√2, and below 200.
    EXPECT_GT(arcLength, std::sqrt(2.0f) * 100.0f);
    EXPECT_LT(arcLength, 200.0f);
    // The eye located at the segment's full length is its end point.
    const PointOnSegment end = LocateOnSegment(camera.Track(1), 0, arcLength);
    EXPECT_NEAR(end.eye.x, 100.0f, 1e-2f);
    EXPECT_NEAR(end.eye.z, 100.0f, 1e-2f);
}

TEST(TrackFile, ShippedTracksLoadWholeAndAreAllPlayable) {
    const std::vector<std::uint8_t> bytes = ReadSceneMedia(kCameraTracksFile);
    ASSERT_FALSE(bytes.empty());
    TrackFileReader reader(bytes);
    const int count = reader.TrackCount();
    ASSERT_EQ(count, 15);
    CameraTrack track;
    for (int t = 0; t < count; ++t) ASSERT_TRUE(reader.ReadTrack(track)) << t;
    // Reading all 15 tracks consumes the whole file, with nothing left over.
    EXPECT_EQ(reader.Consumed(), bytes.size()) << "consumed to its last byte";

    TrackCamera camera;
    ASSERT_EQ(camera.LoadTracks(bytes), kResultOk);
    ASSERT_EQ(camera.TrackCount(), 15);
    for (int t = 0; t < 15; ++t) {
        SCOPED_TRACE("track " + std::to_string(t));
        const CameraTrack& shipped = camera.Track(t);
        EXPECT_GE(shipped.pointCount, 4);
        EXPECT_LE(shipped.pointCount, 22);
        // A count of 1 more than a multiple of 3 leaves no unused trailing points. So 4 to 22
        // points mean 1 to 7 full segments.
        EXPECT_EQ(shipped.pointCount % 3, 1);
        EXPECT_TRUE(camera.Playable()[static_cast<std::size_t>(t)]);
    }
}

}  // namespace
}  // namespace vm::scene
