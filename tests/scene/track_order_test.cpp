// The track picker: a random start, a walk past played and unplayable tracks, the end of a cycle.

#include "scene/track_order.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

namespace vm::scene {
namespace {

std::vector<bool> allPlayable(std::size_t n) { return std::vector<bool>(n, true); }

TEST(TrackOrder, WalkPastPlayedAndUnplayableTracks) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> played;
        std::vector<bool> playable;
        int random;
        int expected;
        std::vector<std::uint8_t> playedAfter;
    };
    // Only track 4 is unplayed, so the walk from 9 passes 9 to 14 and wraps through 0 to 3 before
    // reaching it.
    std::vector<std::uint8_t> allButFour(15, 1);
    allButFour[4] = 0;
    // In each case the start is random modulo the track count; for example, 7 with 3 tracks starts
    // at 1. When every playable track is played, all flags are cleared and the one picked is
    // marked.
    const Case cases[] = {
        {"15 tracks, only 4 unplayed, rand 9: 9..14, 0..4", allButFour, allPlayable(15), 9, 4,
         std::vector<std::uint8_t>(15, 1)},
        {"an unplayed start is taken", {0, 0, 0}, allPlayable(3), 7, 1, {0, 1, 0}},
        {"all played: the cycle ends, the start is taken", {1, 1, 1}, allPlayable(3), 2, 2, {0, 0, 1}},
        {"a single track is restarted", {1}, allPlayable(1), 12345, 0, {1}},
        {"unplayable tracks are walked past", {0, 0, 0, 0}, {false, false, true, false}, 0, 2, {0, 0, 1, 0}},
        {"cycle ends on an unplayable start: the next playable after it",
         {0, 1, 0, 1},
         {false, true, false, true},
         2,
         3,
         {0, 0, 0, 1}},
        {"nothing playable: none, and the walk ends", {0, 0, 0}, {false, false, false}, 1, -1, {0, 0, 0}},
        {"no tracks", {}, {}, 3, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> played = c.played;
        // The spare element keeps the allocation non-empty for the no-tracks case. The span passed
        // covers only c.playable.size().
        const std::unique_ptr<bool[]> playable(new bool[c.playable.size() + 1]);
        for (std::size_t i = 0; i < c.playable.size(); ++i) playable[i] = c.playable[i];
        // PickTrack updates played in place, which the next line checks.
        EXPECT_EQ(PickTrack(played, {playable.get(), c.playable.size()}, c.random), c.expected);
        EXPECT_EQ(played, c.playedAfter);
    }
}

TEST(TrackOrder, EveryPlayableTrackOnceBeforeAnyRepeats) {
    // 15 tracks, 3 of them unplayable, 60 picks from the C runtime's generator seeded as --seed 7 would.
    bool playable[15];
    // Tracks 2, 7 and 12 are unplayable, leaving 12 playable ones.
    for (int i = 0; i < 15; ++i) playable[i] = i % 5 != 2;
    std::vector<std::uint8_t> played(15, 0);
    std::srand(7);
    std::vector<int> order;
    for (int pick = 0; pick < 60; ++pick) order.push_back(PickTrack(played, playable, std::rand()));
    // 60 picks make five cycles of 12, and each cycle must show all 12 playable tracks exactly
    // once.
    for (std::size_t cycle = 0; cycle + 12 <= order.size(); cycle += 12) {
        std::set<int> shown(order.begin() + static_cast<long>(cycle), order.begin() + static_cast<long>(cycle) + 12);
        EXPECT_EQ(shown.size(), 12u) << "cycle from pick " << cycle;
        for (int track : shown) EXPECT_TRUE(track >= 0 && playable[track]) << track;
    }
}

}  // namespace
}  // namespace vm::scene
