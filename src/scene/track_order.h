#pragma once
// The order in which tracks are shown: at random, every playable track once before any repeats.

#include <cstdint>
#include <span>

namespace vm::scene {

// played: one flag per loaded track (nonzero = shown in this cycle); playable: whether each track has a
// segment to fly. random: a value of the C runtime's rand(). The walk starts at random % n and moves
// up, wrapping, past every played or unplayable track; coming back to its start ends the cycle (all
// played flags cleared) and the start is taken when it is playable, else the next playable track after
// it. The chosen track's flag is set. Returns the track, or -1 when there is none to play (no tracks,
// or none playable). At most two rounds of the list: it never loops forever.
int PickTrack(std::span<std::uint8_t> played, std::span<const bool> playable, int random);

}  // namespace vm::scene
