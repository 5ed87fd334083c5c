/*
 * Measures each frame's time step from one of two clocks chosen on first use: the platform counter
 * when it reports a positive frequency, else the millisecond clock in seconds. start, elapsed and
 * stop share a last reading and a stop reading; a non-zero stop reading freezes now, so elapsed
 * reads up to the stop once and 0 afterwards, until start resumes. Every public method calls init
 * itself.
 */
#include "base/frame_timer.h"

#include "platform/os/system.h"

namespace vm {

void FrameTimer::init() {
    if (initialised_) return;
    initialised_ = true;
    std::int64_t frequency = 0;
    // A zero frequency would divide by zero in elapsed(), so it selects the millisecond clock.
    usesCounter_ = os::counterFrequency(frequency) && frequency > 0;
    ticksPerSecond_ = usesCounter_ ? frequency : 0;
}

std::int64_t FrameTimer::nowTicks() {
    if (stopTicks_ != 0) return stopTicks_;
    std::int64_t ticks = 0;
    os::counter(ticks);
    return ticks;
}

double FrameTimer::nowSeconds() {
    if (stopSeconds_ != 0) return stopSeconds_;
    return os::timeMs() * 0.001;
}

void FrameTimer::start() {
    init();
    if (usesCounter_) {
        std::int64_t ticks = 0;
        os::counter(ticks);
        if (stopTicks_ != 0) baseTicks_ += ticks - stopTicks_;
        stopTicks_ = 0;
        // Measuring from the resume reading keeps the paused span out of the next elapsed().
        lastTicks_ = ticks;
    } else {
        double seconds = os::timeMs() * 0.001;
        if (stopSeconds_ != 0) baseSeconds_ += seconds - stopSeconds_;
        stopSeconds_ = 0;
        lastSeconds_ = seconds;
    }
}

double FrameTimer::elapsed() {
    init();
    double result = 0;
    bool stopped = false;
    if (usesCounter_) {
        std::int64_t now = nowTicks();
        result = static_cast<double>(now - lastTicks_) / static_cast<double>(ticksPerSecond_);
        lastTicks_ = now;
        stopped = stopTicks_ != 0;
    } else {
        double now = nowSeconds();
        result = now - lastSeconds_;
        lastSeconds_ = now;
        stopped = stopSeconds_ != 0;
    }
    // The clock is still read, so leaving the fixed step measures from the last reading, not from start.
    if (fixedStep_ > 0 && !stopped) return fixedStep_;
    return result;
}

void FrameTimer::stop() {
    init();
    if (usesCounter_) {
        if (stopTicks_ == 0) stopTicks_ = nowTicks();
    } else if (stopSeconds_ == 0) {
        stopSeconds_ = nowSeconds();
    }
}

FrameTimer& frameTimer() {
    static FrameTimer timer;
    return timer;
}

}  // namespace vm
