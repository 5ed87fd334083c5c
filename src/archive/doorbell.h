#pragma once
// A wait for another thread's progress, for two threads handing work back and forth every few
// microseconds. The waiter spins for a short while (the answer usually comes within that), then
// gives its processor away for a longer while, then sleeps in the kernel; the other side makes a
// system call only when the waiter sleeps.
//
// Why not sleep at once: a thread woken from a sleep tends to be placed on its waker's processor,
// and two threads that keep waking each other then share one processor while the other idles.
// Threads that only yield stay runnable, and the scheduler spreads runnable threads out.
//
//   waiter:   bell.wait([&] { return progress.load(std::memory_order_acquire) != seen; });
//   the other side:   progress.store(next, std::memory_order_release);  bell.ring();

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace vm {

class Doorbell {
public:
    // Returns once ready() holds; ready() reads state that the other side publishes before ring().
    template <typename Ready>
    void wait(Ready ready) noexcept {
        if (spin(ready)) return;
        for (;;) {
            const std::uint32_t seen = rings_.load();
            sleeping_.store(true);
            if (ready()) break;
            rings_.wait(seen);  // returns at once if a ring came after seen
            if (ready()) break;
        }
        sleeping_.store(false, std::memory_order_relaxed);
    }

    void ring() noexcept {
        rings_.fetch_add(1);
        if (sleeping_.load()) rings_.notify_one();
    }

private:
    // Pausing covers the other side's usual step; yielding covers it being off its processor for a
    // while. A waiter with nothing coming for longer sleeps.
    static constexpr std::chrono::microseconds kPause{20};
    static constexpr std::chrono::microseconds kYield{2000};

    template <typename Ready>
    static bool spin(Ready& ready) noexcept {
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            for (int i = 0; i < 32; ++i) {
                if (ready()) return true;
#if defined(__x86_64__) || defined(__i386__)
                __builtin_ia32_pause();
#endif
            }
            const auto waited = std::chrono::steady_clock::now() - start;
            if (waited > kYield) return false;
            if (waited > kPause) std::this_thread::yield();
        }
    }

    std::atomic<std::uint32_t> rings_{0};
    std::atomic<bool> sleeping_{false};
};

}  // namespace vm
