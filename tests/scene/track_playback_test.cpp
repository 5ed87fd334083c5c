// TrackCamera playback: speeds along a segment, surplus across segments and the wrap, pauses, the turn
// lag and its wrap through 360, the angles and the view matrix, and the recorded-data hazards.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "base/results.h"
#include "platform/d3dx/math.h"
#include "scene/camera_view.h"
#include "scene/track_camera.h"
#include "track_bytes.h"

namespace vm::scene {
namespace {

using test::PointSpec;
using test::straightTrack;
using test::TrackBytes;

// Degrees-to-radians factor (pi / 180), so restFacing can pass headings in degrees to std::cos and
// std::sin.
constexpr float kRad = 0.017453292f;

// Serializes a track count followed by each track's points, then loads the bytes into a fresh
// camera. EXPECT_EQ is used rather than ASSERT_EQ because gtest's ASSERT macros only work in
// functions returning void. A failed load is recorded as a test failure, but the camera is still
// returned.
TrackCamera cameraWith(const std::vector<std::vector<PointSpec>>& tracks) {
    TrackBytes b;
    b.count(static_cast<std::int32_t>(tracks.size()));
    for (const auto& t : tracks) b.track(t);
    TrackCamera camera;
    EXPECT_EQ(camera.LoadTracks(b.bytes), kResultOk);
    return camera;
}

// Writes a one-line parameter file holding "dtangle" and the rate, loads it, then deletes it, so
// LoadParams must read the file before it returns. %.9g keeps enough digits for the float to read
// back unchanged. A failed ASSERT here leaves only this helper, not the calling test.
void setTurnRate(TrackCamera& camera, float rate) {
    const std::string path = ::testing::TempDir() + "vm_turn_rate.txt";
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "dtangle %.9g\n", static_cast<double>(rate));
    std::fclose(f);
    ASSERT_EQ(camera.LoadParams(path.c_str()), kResultOk);
    std::remove(path.c_str());
}

// Each case runs 20 frames of 0.1 s on one straight segment. The speed for a frame is interpolated
// from the distance covered before that frame's move. Ramp case: frame 0 runs at 24.15 and covers
// 2.415. Frame 1 then runs at 24.15 + 6.64 x 2.415 / segment.
TEST(TrackPlayback, SpeedFollowsTheSegmentEndsLinearlyWithDistance) {
    struct Case {
        const char* name;
        float startSpeed, endSpeed;
        float expectedFirstSpeed;
    };
    const Case cases[] = {
        {"25.75 at both ends", 25.75f, 25.75f, 25.75f},
        {"ramp 24.15 to 30.79", 24.15f, 30.79f, 24.15f},
        {"stalled ends move at the minimum speed", 0.0f, 0.0f, 0.01f},
        {"negative ends move at the minimum speed", -4.0f, -4.0f, 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float length = 100.0f;
        TrackCamera camera = cameraWith(
            {straightTrack({{0, 50, 0, 0, 0, 0, 0, c.startSpeed}, {0, 50, length, 0, 0, 0, 0, c.endSpeed}})});
        ASSERT_EQ(camera.StartTrack(0), kResultOk);
        // The segment length is read back from the loaded track rather than assumed to be 100, so
        // the expected speeds use the same length the camera divides by.
        const float segment = camera.Track(0).segmentLengths[0];
        float distance = 0;
        for (int frame = 0; frame < 20; ++frame) {
            camera.Advance(0.1f);
            // The fraction of the segment already covered picks the speed between the two ends.
            // Anything below 0.01, including zero or negative recorded speeds, is raised to 0.01
            // so the eye never stops.
            float expected = c.startSpeed + (c.endSpeed - c.startSpeed) * distance / segment;
            if (expected < 0.01f) expected = 0.01f;
            // This pins the first speed to a literal value independent of the loop's own formula:
            // the stalled and negative cases must report exactly 0.01.
            if (frame == 0) {
                EXPECT_FLOAT_EQ(camera.CurrentSpeed(), c.expectedFirstSpeed);
            }
            EXPECT_FLOAT_EQ(camera.CurrentSpeed(), expected) << "speed from the distance before the move";
            // The distance grows by frame time times speed. At 25.75 for 20 frames it reaches
            // 51.5, still inside the 100-unit segment, so no wrap occurs here.
            distance += 0.1f * expected;
            EXPECT_FLOAT_EQ(camera.Distance(), distance);
            // The position comes from evaluating the curve rather than from the running sum, hence
            // the looser tolerance than the distance check.
            EXPECT_NEAR(camera.Position().z, distance, 1e-3f) << "the eye is that far along the line";
        }
    }
}

// Worked example: 1.4 s at 100 covers 140, which is all 100 of segment 0 plus 40 into segment 1.
// Another 0.2 s adds 20, for 60 in the 50-unit segment 1. The 10 left over carries into segment 0
// and raises TrackFinished.
TEST(TrackPlayback, PassingTheLastSegmentCarriesTheSurplusIntoSegmentZero) {
    // Segments of 100 and 50 along +z at 100 units a second.
    TrackCamera camera = cameraWith(
        {straightTrack({{0, 50, 0, 0, 0, 0, 0, 100}, {0, 50, 100, 0, 0, 0, 0, 100}, {0, 50, 150, 0, 0, 0, 0, 100}})});
    ASSERT_EQ(camera.StartTrack(0), kResultOk);
    camera.Advance(1.4f);
    EXPECT_EQ(camera.CurrentSegment(), 1);
    EXPECT_NEAR(camera.Distance(), 40.0f, 1e-3f);
    EXPECT_FALSE(camera.TrackFinished());
    camera.Advance(0.2f);
    EXPECT_TRUE(camera.TrackFinished());
    EXPECT_EQ(camera.CurrentSegment(), 0);
    EXPECT_NEAR(camera.Distance(), 10.0f, 1e-3f);
    EXPECT_NEAR(camera.Position().z, 10.0f, 1e-3f) << "placed on segment 0 for this frame";
    // TrackFinished lasts only for the frame in which the wrap happened.
    camera.Advance(0.01f);
    EXPECT_FALSE(camera.TrackFinished()) << "cleared on the next call";

    // The next track starts from its point 0 with distance 0.
    ASSERT_EQ(camera.StartTrack(0), kResultOk);
    // StartTrack resets the distance and puts the eye back on point 0, even straight after a wrap.
    EXPECT_EQ(camera.Distance(), 0.0f);
    EXPECT_EQ(camera.Position().z, 0.0f);
}

// Case 1: 13 frames of 0.15 s use up 1.95 s of the 2 s pause. The 14th frame spends 0.05 s still
// and 0.1 s moving, which is 1 unit at speed 10. Case 2: two 0.125 s frames end exactly on 0.25 s,
// so both stay still. The third frame moves a full 0.125 s.
TEST(TrackPlayback, PausesHoldTheEyeAndHandOnTheRestOfTheFrame) {
    struct Case {
        const char* name;
        float pause, frame;
        int restingFrames;
        float firstMove;  // seconds of motion in the first moving frame
    };
    const Case cases[] = {
        {"2 s at 0.15 s frames: 13 frames still, 0.1 s of motion in the 14th", 2.0f, 0.15f, 13, 0.1f},
        {"a pause ending on a frame boundary leaves that frame still", 0.25f, 0.125f, 2, 0.125f},
        {"a negative pause is none", -5.0f, 0.1f, 0, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackCamera camera =
            cameraWith({straightTrack({{0, 50, 0, 0, 0, 0, 0, 10, c.pause}, {0, 50, 100, 0, 0, 0, 0, 10}})});
        ASSERT_EQ(camera.StartTrack(0), kResultOk);
        for (int f = 0; f < c.restingFrames; ++f) {
            camera.Advance(c.frame);
            EXPECT_EQ(camera.Distance(), 0.0f) << "frame " << f;
            EXPECT_EQ(camera.Position().z, 0.0f) << "frame " << f;
        }
        camera.Advance(c.frame);
        EXPECT_NEAR(camera.Distance(), 10.0f * c.firstMove, 1e-4f);
        // Once the rest is used up, Pause() reads 0 rather than a negative leftover.
        EXPECT_EQ(camera.Pause(), 0.0f);
    }

    // A pause at a later segment start stops the eye there, also when the track wraps to segment 0.
    TrackCamera camera = cameraWith(
        {straightTrack({{0, 50, 0, 0, 0, 0, 0, 10, 3}, {0, 50, 10, 0, 0, 0, 0, 10, 1}, {0, 50, 20, 0, 0, 0, 0, 10}})});
    // Speed 10 with two 10-unit segments; point 0 rests 3 s and the start of segment 1 rests 1 s.
    // The crossing frame carries its surplus (5 + 6 = 11, so 1 unit) into segment 1 before the
    // pause holds. The later 1 s of motion from distance 1 then passes the 10-unit last segment
    // and wraps.
    ASSERT_EQ(camera.StartTrack(0), kResultOk);
    EXPECT_EQ(camera.Pause(), 3.0f);
    camera.Advance(3.5f);  // 3 s of rest, then 0.5 s: 5 units
    EXPECT_NEAR(camera.Distance(), 5.0f, 1e-4f);
    camera.Advance(0.6f);  // across the segment start: point 3 asks for 1 s
    EXPECT_EQ(camera.CurrentSegment(), 1);
    EXPECT_EQ(camera.Pause(), 1.0f);
    const float stoppedAt = camera.Position().z;
    camera.Advance(0.5f);
    EXPECT_EQ(camera.Position().z, stoppedAt);
    camera.Advance(1.5f);  // 0.5 s of rest left, then 1 s: 10 units, 1 past the end
    EXPECT_TRUE(camera.TrackFinished());
    EXPECT_EQ(camera.Pause(), 3.0f) << "point 0's pause again after the wrap";
}

// Speed 20 throughout. The first frame passes the zero-length segment 0 and moves 2 units into
// segment 1. The next 29 units reach 31: 1 unit past segment 1's end of 30, straight over
// zero-length segment 2, and into segment 3 at z 31.
TEST(TrackPlayback, ZeroLengthSegmentsArePassedAtOnce) {
    // Segments 0 and 2 stand still (all four control points equal); 1 and 3 run 30 units along +z.
    const std::vector<PointSpec> points = {
        {0, 50, 0, 0, 0, 0, 0, 20},  {0, 50, 0},  {0, 50, 0},   //
        {0, 50, 0, 0, 0, 0, 0, 20},  {0, 50, 10}, {0, 50, 20},  //
        {0, 50, 30, 0, 0, 0, 0, 20}, {0, 50, 30}, {0, 50, 30},  //
        {0, 50, 30, 0, 0, 0, 0, 20}, {0, 50, 40}, {0, 50, 50},  //
        {0, 50, 60, 0, 0, 0, 0, 20},
    };
    TrackCamera camera = cameraWith({points});
    // 13 points give 4 segments: three per segment plus the final end point.
    ASSERT_EQ(camera.Track(0).segmentCount, 4);
    EXPECT_EQ(camera.Track(0).segmentLengths[0], 0.0f);
    EXPECT_EQ(camera.Track(0).segmentLengths[2], 0.0f);
    ASSERT_EQ(camera.StartTrack(0), kResultOk);
    camera.Advance(0.1f);
    EXPECT_EQ(camera.CurrentSegment(), 1) << "segment 0 passed in the first frame";
    EXPECT_NEAR(camera.Distance(), 2.0f, 1e-4f);
    EXPECT_NEAR(camera.Position().z, 2.0f, 1e-3f);
    camera.Advance(1.45f);  // 29 more: 1 past the end of segment 1, over segment 2, into segment 3
    EXPECT_EQ(camera.CurrentSegment(), 3);
    EXPECT_NEAR(camera.Distance(), 1.0f, 1e-3f);
    EXPECT_NEAR(camera.Position().z, 31.0f, 1e-2f);
    // A zero-length segment has no direction to take angles from; the test only requires that yaw
    // and pitch stay finite.
    EXPECT_TRUE(std::isfinite(camera.Yaw()) && std::isfinite(camera.Pitch()));
}

// At 3.4e38 every frame is far beyond the track's length. In the ramp case the difference of the
// end speeds overflows to infinity. Either way the eye must stay on the track and its distance
// must stay within the current segment.
TEST(TrackPlayback, RecordedSpeedsBeyondReasonStillEndTheFrame) {
    struct Case {
        const char* name;
        float startSpeed, endSpeed;
    };
    const Case cases[] = {
        {"largest float at both ends", 3.4e38f, 3.4e38f},
        {"ramp whose difference overflows", -3.4e38f, 3.4e38f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackCamera camera = cameraWith({straightTrack(
            {{0, 50, 0, 0, 0, 0, 0, c.startSpeed}, {0, 50, 10, 0, 0, 0, 0, c.endSpeed}, {0, 50, 20, 0, 0, 0, 0, 1}})});
        ASSERT_EQ(camera.StartTrack(0), kResultOk);
        for (int frame = 0; frame < 3; ++frame) {
            camera.Advance(0.2f);
            EXPECT_TRUE(std::isfinite(camera.Position().z));
            EXPECT_GE(camera.Position().z, 0.0f);
            // The track ends at z 20; 20.01 allows for rounding at the end point.
            EXPECT_LE(camera.Position().z, 20.01f);
            EXPECT_LE(camera.Distance(),
                      camera.Track(0).segmentLengths[static_cast<std::size_t>(camera.CurrentSegment())]);
        }
    }
}

// Flies in along heading `inHeading`, comes to rest (pause 10 s) where segment 1 climbs straight up, and
// there looks at a target at heading `lookHeading`. The turn rate is 0 on the way in, so the view still
// faces inHeading at rest: the whole heading difference is left for the frame under test.
TrackCamera restFacing(float inHeading, float lookHeading, PointSpec* target) {
    // Heading 0 is +x and 90 is +z, matching AnglesOf. The rest point lies 100 units out along the
    // heading, which is exactly the length of segment 0.
    const float hx = std::cos(inHeading * kRad), hz = std::sin(inHeading * kRad);
    const PointSpec rest{100 * hx, 50, 100 * hz};
    *target = {rest.x + 50 * std::cos(lookHeading * kRad), 40, rest.z + 50 * std::sin(lookHeading * kRad)};
    // At speed 1000, 0.101 s covers 101 units: all 100 of segment 0 and 1 into segment 1. Point 1
    // carries the look flag, the target and the 10 s pause. Point 2 lies straight above it, so
    // segment 1 climbs.
    TrackCamera camera = cameraWith({straightTrack({{0, 50, 0, 0, 0, 0, 0, 1000},
                                                    {rest.x, 50, rest.z, 1, target->x, target->y, target->z, 1000, 10},
                                                    {rest.x, 150, rest.z, 0, 0, 0, 0, 1000}})});
    // With a turn rate of 0, the heading and pitch arriving from segment 0 are kept, so yaw still
    // equals inHeading at rest.
    setTurnRate(camera, 0);
    EXPECT_EQ(camera.StartTrack(0), kResultOk);
    camera.Advance(0.101f);  // 101 units: 1 into segment 1, resting
    EXPECT_EQ(camera.CurrentSegment(), 1);
    EXPECT_EQ(camera.Pause(), 10.0f);
    // The rate can be reloaded mid-flight. Setting it only after arrival makes it apply to the
    // test's single frame alone.
    setTurnRate(camera, 2.125f);
    return camera;
}

// Each frame closes the fraction dt x 2.125 of the gap, taken the short way round. Worked values:
// 0.2125 x 100 = 21.25; 350 + 0.2125 x 20 = 354.25; 10 - 4.25 = 5.75. At dt 0.5 the fraction is
// 1.0625, which is at least 1, so the whole gap is taken and yaw becomes 100.
TEST(TrackPlayback, HeadingFollowsItsTargetWithALagTheShortWayRound) {
    struct Case {
        const char* name;
        float inHeading, lookHeading, dt;
        float expectedYaw;
    };
    const Case cases[] = {
        {"100 degrees left become 78.75 at dt 0.1", 0, 100, 0.1f, 21.25f},
        {"350 to 10 turns through +20", 350, 10, 0.1f, 354.25f},
        {"10 to 350 turns through -20", 10, 350, 0.1f, 5.75f},
        {"a step past the whole angle takes it at once", 0, 100, 0.5f, 100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PointSpec target;
        TrackCamera camera = restFacing(c.inHeading, c.lookHeading, &target);
        EXPECT_NEAR(camera.Yaw(), c.inHeading, 1e-3f) << "no turning on the way in";
        EXPECT_NEAR(camera.Pitch(), 0.0f, 1e-4f);
        const d3d::Vector3 eye = camera.Position();
        camera.Advance(c.dt);
        // Segment 1 climbs, so an unchanged height shows the eye is still resting during the turn.
        EXPECT_EQ(camera.Position().y, eye.y) << "resting";
        EXPECT_NEAR(camera.Yaw(), c.expectedYaw, 2e-3f);
        // Yaw stays in [0, 360) even when the turn crosses 0, as in the 10-to-350 case.
        EXPECT_GE(camera.Yaw(), 0.0f);
        EXPECT_LT(camera.Yaw(), 360.0f);

        // Pitch: the fraction dt x 2.125 of the way to asin(y) of the direction to the target.
        const d3d::Vector3 toward = d3dx::normalize({target.x - eye.x, target.y - eye.y, target.z - eye.z});
        const float targetPitch = AnglesOf(toward).pitch;
        const float step = c.dt * 2.125f;
        EXPECT_NEAR(camera.Pitch(), step >= 1 ? targetPitch : step * targetPitch, 1e-4f);
    }
}

// Before any track starts, the view is the origin looking along +z. Track 0 runs along -z, so yaw
// is 270. Track 1 looks at a target directly above its first point, giving pitch 90. With no
// heading available, yaw keeps the 270 from track 0. Only indices 0 and 1 exist.
TEST(TrackPlayback, StartFacesTheFirstTargetAtOnce) {
    // Without a look target the view faces P(0.035) of segment 0; with one, the target.
    TrackCamera camera = cameraWith({straightTrack({{-10, 50, 0, 0, 0, 0, 0, 5}, {-10, 50, -40, 0, 0, 0, 0, 5}}),
                                     straightTrack({{0, 0, 0, 1, 0, 100, 0, 5}, {40, 0, 0, 0, 0, 0, 0, 5}})});
    EXPECT_FALSE(camera.Flying());
    const d3d::Matrix initial = camera.ViewMatrix();
    const d3d::Matrix alongZ = d3dx::lookAtLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(initial.m[i][j], alongZ.m[i][j], 1e-6f) << "origin, along +z";

    ASSERT_EQ(camera.StartTrack(0), kResultOk);
    EXPECT_TRUE(camera.Flying());
    EXPECT_EQ(camera.Position().x, -10.0f);
    EXPECT_NEAR(camera.Yaw(), 270.0f, 1e-3f) << "along -z";
    EXPECT_NEAR(camera.Pitch(), 0.0f, 1e-3f);
    ASSERT_EQ(camera.StartTrack(1), kResultOk);
    EXPECT_NEAR(camera.Pitch(), 90.0f, 1e-3f) << "straight up at the target";
    EXPECT_NEAR(camera.Yaw(), 270.0f, 1e-3f) << "no heading straight up: the yaw stays";
    EXPECT_EQ(camera.StartTrack(2), kResultInvalidArg);
    EXPECT_EQ(camera.StartTrack(-1), kResultInvalidArg);
}

TEST(CameraAngles, OfUnitDirections) {
    // r = sqrt(0.5), so each diagonal below is a unit vector at 45 degrees.
    const float r = std::sqrt(0.5f);
    struct Case {
        const char* name;
        d3d::Vector3 direction;
        float pitch;
        bool hasYaw;
        float yaw;
    };
    const Case cases[] = {
        {"+x", {1, 0, 0}, 0, true, 0},
        {"+z", {0, 0, 1}, 0, true, 90},
        {"-x", {-1, 0, 0}, 0, true, 180},
        {"-z: x = 0 gives -90 directly", {0, 0, -1}, 0, true, -90},
        {"+x -z", {r, 0, -r}, 0, true, 315},
        {"-x -z", {-r, 0, -r}, 0, true, 225},
        {"-x +z", {-r, 0, r}, 0, true, 135},
        {"up 45 degrees", {r, r, 0}, 45, true, 0},
        {"straight up: no heading", {0, 1, 0}, 90, false, 0},
        {"a hair above 1 after rounding", {0, 1.0000001f, 0}, 90, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DirectionAngles a = AnglesOf(c.direction);
        EXPECT_NEAR(a.pitch, c.pitch, 1e-3f);
        ASSERT_EQ(a.yaw.has_value(), c.hasYaw);
        if (c.hasYaw) {
            EXPECT_NEAR(*a.yaw, c.yaw, 1e-3f);
        }
    }
}

// LookAtView is compared element by element with the library's left-handed look-at for four eye
// and angle pairs. The two degenerate cases follow: looking straight up, and eye equal to target.
TEST(CameraView, LookAtMatchesTheLibraryAndHasItsFallbacks) {
    struct Case {
        const char* name;
        d3d::Vector3 eye;
        float yaw, pitch;
    };
    const Case cases[] = {
        {"down the nave", {-400, 170, -190}, 90, 5},
        {"back to the organ", {-400, 320, 1000}, 270, 12},
        {"steep down", {-300, 700, 500}, 33, -80},
        {"across", {120, 240, 500}, 180, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const d3d::Vector3 f = ForwardOf(c.yaw, c.pitch);
        // The target sits one unit along ForwardOf, so the view direction equals that forward
        // vector.
        const d3d::Vector3 target{c.eye.x + f.x, c.eye.y + f.y, c.eye.z + f.z};
        const d3d::Matrix ours = LookAtView(c.eye, target);
        const d3d::Matrix library = d3dx::lookAtLH(c.eye, target, {0, 1, 0});
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_NEAR(ours.m[i][j], library.m[i][j], 2e-3f) << i << j;
    }
    // Straight up: up is along the view, so (0, 0, 1) stands in; the matrix stays a rotation.
    const d3d::Matrix up = LookAtView({0, 0, 0}, {0, 1, 0});
    EXPECT_NEAR(up.m[1][2], 1.0f, 1e-6f) << "z axis = +y";
    EXPECT_NEAR(up.m[2][1], 1.0f, 1e-6f) << "y axis = +z";
    EXPECT_NEAR(up.m[0][0], -1.0f, 1e-6f) << "x axis = y x z = -x";
    // Eye on the target: the identity.
    const d3d::Matrix same = LookAtView({5, 5, 5}, {5, 5, 5});
    // A default-constructed d3d::Matrix is compared against as the identity.
    const d3d::Matrix identity;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(same.m[i][j], identity.m[i][j]);
}

}  // namespace
}  // namespace vm::scene
