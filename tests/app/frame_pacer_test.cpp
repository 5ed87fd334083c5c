/*
 * Checks the frame pacer against fixed tables of clock readings. Each case builds a pacer for a
 * frame rate, starts the first frame at firstMs, and then asks msUntilDue at each step's time. A
 * step may start a frame only after that query, so every expected value depends on all the frames
 * started before it. A cap of 0 means no wait at all.
 */
#include "app/frame_pacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace vm {
namespace {

TEST(FramePacer, DueTimesOnAFixedSchedule) {
    // One clock reading: the wait expected at nowMs, and whether a frame then starts at that same
    // time.
    struct Step {
        std::uint32_t nowMs;
        std::uint32_t untilDue;  // msUntilDue(nowMs)
        bool start;              // then frameStarted(nowMs)
    };
    struct Case {
        const char* name;
        std::uint32_t fps;
        std::uint32_t firstMs;
        std::vector<Step> steps;
    };
    // At 30 a second the period is 33.33 ms and due times stay on 1000 plus whole periods: after
    // frames at 1000 and 1033, the next is due at 1066.67, so at 1060 the wait is 6; in the wrap
    // case the clock goes from 0xFFFFFFF0 to 3, which is 19 ms later, leaving 33.33 - 19 = 14.
    const Case cases[] = {
        {"no cap: always due", 0, 1000, {{1000, 0, true}, {1001, 0, true}, {1001, 0, true}}},
        {"30 a second: every 33.3 ms, the fractions carried",
         30,
         1000,
         {{1010, 23, false}, {1033, 0, true}, {1066, 0, true}, {1099, 1, false}, {1100, 0, true}, {1133, 0, true}}},
        {"a little late: the next one keeps the schedule", 30, 1000, {{1040, 0, true}, {1060, 6, false}}},
        {"late by more than a period: no burst, a new schedule", 30, 1000, {{1200, 0, true}, {1210, 23, false}}},
        {"started early by the loop's rounding: due a period after it was due",
         30,
         1000,
         {{1032, 1, true}, {1040, 26, false}}},
        {"the millisecond clock wraps", 30, 0xFFFFFFF0u, {{0x00000003u, 14, false}, {0x00000012u, 0, true}}},
    };
    for (const Case& c : cases) {
        FramePacer pacer(c.fps);
        EXPECT_EQ(pacer.msUntilDue(c.firstMs), 0u) << c.name << ": the first frame is due at once";
        pacer.frameStarted(c.firstMs);
        for (const Step& s : c.steps) {
            EXPECT_EQ(pacer.msUntilDue(s.nowMs), s.untilDue) << c.name << " at " << s.nowMs;
            if (s.start) pacer.frameStarted(s.nowMs);
        }
    }
}

}  // namespace
}  // namespace vm
