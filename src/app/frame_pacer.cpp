#include "app/frame_pacer.h"

namespace vm {

FramePacer::FramePacer(std::uint32_t framesPerSecond) noexcept
    : periodMs_(framesPerSecond ? 1000.0 / framesPerSecond : 0.0) {}

std::uint32_t FramePacer::msUntilDue(std::uint32_t nowMs) const noexcept {
    if (periodMs_ == 0 || !started_) return 0;
    const double left = dueMs_ - static_cast<std::int32_t>(nowMs - anchorMs_);
    return left > 0 ? static_cast<std::uint32_t>(left) : 0;
}

void FramePacer::frameStarted(std::uint32_t nowMs) noexcept {
    if (periodMs_ == 0) return;
    const double since = static_cast<std::int32_t>(nowMs - anchorMs_);
    // On schedule (or early by the rounding of msUntilDue): the next is one period after this one was
    // due. Late by a whole period or more: one period from now.
    dueMs_ = started_ && since - dueMs_ < periodMs_ ? dueMs_ + periodMs_ - since : periodMs_;
    anchorMs_ = nowMs;
    started_ = true;
}

}  // namespace vm
