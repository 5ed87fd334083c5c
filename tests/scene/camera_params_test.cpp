// Cam_Params.txt: "%s %f" lines, keys matched by substring in a fixed order.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/results.h"
#include "scene/camera_params.h"
#include "scene/track_camera.h"

namespace vm::scene {
namespace {

TEST(CameraParams, LinesOfTheTuningFile) {
    struct Case {
        const char* name;
        const char* line;
        // The expected values start from the defaults and change only the fields that a line's key
        // reaches.
        CameraParams expected;  // from the defaults 2.125 turn, 5.75 base, 0.75 start and current
    };
    // Some keys are substrings of others. "Speed(Start/End)" contains "Speed", yet it sets start
    // and current and leaves base. "dtangleSpeed" reaches both turn rate and base speed. Values
    // that are non-finite or too large for a float (1e99) are dropped, as is a negative turn rate.
    // A negative speed and a zero turn rate are kept.
    const Case cases[] = {
        {"colon, tabs and 0.525f;", "dtangle:\t\t0.525f;\n", {0.525f, 5.75f, 0.75f, 0.75f}},
        {"Speed(Start/End): start and current, not base", "Speed(Start/End):\t3.5f;", {2.125f, 5.75f, 3.5f, 3.5f}},
        {"Speed: base only", "Speed:\t\t\t9.25f;", {2.125f, 9.25f, 0.75f, 0.75f}},
        {"token without number", "dtangle:\n", {2.125f, 5.75f, 0.75f, 0.75f}},
        {"number without token", "   \n", {2.125f, 5.75f, 0.75f, 0.75f}},
        {"unknown token", "Turn 4", {2.125f, 5.75f, 0.75f, 0.75f}},
        {"case matters", "DTANGLE 4", {2.125f, 5.75f, 0.75f, 0.75f}},
        {"substring anywhere", "my_dtangle_x 1.5", {1.5f, 5.75f, 0.75f, 0.75f}},
        {"a token matching both steps sets both", "dtangleSpeed 3", {3.0f, 3.0f, 0.75f, 0.75f}},
        {"both steps with the start speed", "Speed(Start)dtangle 4", {4.0f, 5.75f, 4.0f, 4.0f}},
        {"NaN changes nothing", "dtangle nan", {2.125f, 5.75f, 0.75f, 0.75f}},
        {"infinity changes nothing", "Speed inf", {2.125f, 5.75f, 0.75f, 0.75f}},
        {"out of range changes nothing", "Speed(Start 1e99", {2.125f, 5.75f, 0.75f, 0.75f}},
        {"negative turn rate changes nothing", "dtangle -1", {2.125f, 5.75f, 0.75f, 0.75f}},
        {"negative speed is kept", "Speed(Start -2", {2.125f, 5.75f, -2.0f, -2.0f}},
        {"zero turn rate is kept", "dtangle 0", {0.0f, 5.75f, 0.75f, 0.75f}},
    };
    // Each line is applied to fresh default params, so no case sees another's result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraParams p;
        ApplyCameraParamsLine(c.line, p);
        EXPECT_EQ(p.turnRate, c.expected.turnRate);
        EXPECT_EQ(p.baseSpeed, c.expected.baseSpeed);
        EXPECT_EQ(p.startSpeed, c.expected.startSpeed);
        EXPECT_EQ(p.currentSpeed, c.expected.currentSpeed);
    }
}

TEST(CameraParams, LoadParamsReadsTheFileLineByLine) {
    const std::string path = ::testing::TempDir() + "vm_cam_params.txt";
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // A line longer than 511 characters goes on as the next line: its tail is read on its own.
    std::fputs("dtangle:\t\t0.525f;\nSpeed(Start/End):\t0.5f;\r\nSpeed:\t\t6.0f;\n", f);
    // 511 '#' characters fill the first read. "Speed(Start 1.25" is then read as a line of its own
    // and replaces the 0.5 that the second line set, so the last matching line wins. The \r\n
    // ending on that second line still parses.
    std::fputs((std::string(511, '#') + "Speed(Start 1.25\n").c_str(), f);
    std::fclose(f);

    TrackCamera camera;
    EXPECT_EQ(camera.LoadParams(path.c_str()), kResultOk);
    EXPECT_EQ(camera.Params().turnRate, 0.525f);
    EXPECT_EQ(camera.Params().baseSpeed, 6.0f);
    EXPECT_EQ(camera.Params().startSpeed, 1.25f);
    // The current speed follows the start speed that the file set, not the base speed.
    EXPECT_EQ(camera.CurrentSpeed(), 1.25f);
    std::remove(path.c_str());

    TrackCamera fresh;
    // A missing file and a null path both fail and change none of the defaults.
    EXPECT_EQ(fresh.LoadParams((::testing::TempDir() + "vm_no_such_params.txt").c_str()), kResultFail);
    EXPECT_EQ(fresh.LoadParams(nullptr), kResultFail);
    EXPECT_EQ(fresh.Params().turnRate, 2.125f) << "the defaults stand";
    EXPECT_EQ(fresh.Params().baseSpeed, 5.75f);
    EXPECT_EQ(fresh.CurrentSpeed(), 0.75f);
}

}  // namespace
}  // namespace vm::scene
