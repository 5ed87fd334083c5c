#pragma once
// Paces frames to a cap. Frames fall due every 1000 / cap ms on a fixed schedule, so the rate holds
// steady when single frames run a little late; a frame later than a whole period starts the schedule
// again from itself instead of rendering a burst to catch up. Only when frames are made is paced: the
// scene's time step is measured separately, so motion speed does not depend on the cap.

#include <cstdint>

namespace vm {

class FramePacer {
public:
    // framesPerSecond 0: no cap, every frame is due at once.
    explicit FramePacer(std::uint32_t framesPerSecond = 0) noexcept;

    // Milliseconds (rounded down) until the next frame is due at nowMs; 0 when it is due.
    std::uint32_t msUntilDue(std::uint32_t nowMs) const noexcept;
    // A frame starts at nowMs.
    void frameStarted(std::uint32_t nowMs) noexcept;

private:
    double periodMs_ = 0;
    bool started_ = false;
    std::uint32_t anchorMs_ = 0;  // the last frame's start; times are kept relative to it (timeMs wraps)
    double dueMs_ = 0;            // the next frame's due time, after anchorMs_
};

}  // namespace vm
