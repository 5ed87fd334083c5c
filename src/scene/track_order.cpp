#include "scene/track_order.h"

#include <algorithm>

namespace vm::scene {

int PickTrack(std::span<std::uint8_t> played, std::span<const bool> playable, int random) {
    const auto n = static_cast<int>(std::min(played.size(), playable.size()));
    if (n < 1 || random < 0) return -1;
    auto isPlayable = [&](int c) { return playable[static_cast<std::size_t>(c)]; };
    auto isPlayed = [&](int c) { return played[static_cast<std::size_t>(c)] != 0; };
    const int start = random % n;
    int c = start;
    while (isPlayed(c) || !isPlayable(c)) {
        c = (c + 1) % n;
        if (c == start) {
            std::fill(played.begin(), played.end(), std::uint8_t{0});
            break;
        }
    }
    // Only after a cycle ended can c be unplayable: find the first playable track from the start on.
    for (int step = 0; !isPlayable(c); ++step) {
        if (step == n) return -1;
        c = (c + 1) % n;
    }
    played[static_cast<std::size_t>(c)] = 1;
    return c;
}

}  // namespace vm::scene
