/*
 * Carries out SIGTERM and SIGINT handling in two modes. In immediate mode onTerminate exits at
 * once. Otherwise it sets gRequested and arms a one-shot CLOCK_MONOTONIC timer; that timer's
 * SIGALRM handler exits once kTerminationDeadlineMs pass. Every exit goes through exitNow, which
 * unlinks the registered path and calls _exit(0), so no destructors or atexit handlers run. Until
 * installTerminationHandler has run, gInstalled is false, so neither the deadline nor immediate
 * mode takes effect.
 */
#include "platform/os/termination.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>

#include <unistd.h>

namespace vm::os {
namespace {

// Lock-free atomics and a fixed buffer only: they are touched from the signal handlers.
std::atomic<bool> gRequested{false};
std::atomic<bool> gImmediate{false};
std::atomic<bool> gInstalled{false};
std::atomic<bool> gDeadlineArmed{false};
std::atomic<bool> gHasPath{false};
char gPath[PATH_MAX];
timer_t gDeadline{};
bool gDeadlineMade = false;

// Only async-signal-safe calls here, since both signal handlers come through this function.
[[noreturn]] void exitNow() {
    if (gHasPath.load()) unlink(gPath);
    _exit(0);
}

void armDeadline() {
    // The exchange arms the deadline at most once per process, since gDeadlineArmed is never
    // reset; a failed timer_create leaves deferred requests with no deadline.
    if (!gDeadlineMade || gDeadlineArmed.exchange(true)) return;
    itimerspec in{};
    // Example: 50 ms gives tv_nsec 50,000,000, under one second, so tv_sec stays 0; it_interval
    // stays zero, so the timer fires once.
    in.it_value.tv_nsec = static_cast<long>(kTerminationDeadlineMs) * 1'000'000L;
    timer_settime(gDeadline, 0, &in, nullptr);  // async-signal-safe
}

extern "C" void onTerminate(int) {
    if (gImmediate.load()) exitNow();
    gRequested.store(true);
    if (gInstalled.load()) armDeadline();
}

extern "C" void onDeadline(int) { exitNow(); }

}  // namespace

void installTerminationHandler() noexcept {
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // Guarded so repeated installs make a single timer and SIGALRM handler.
    if (!gDeadlineMade) {
        struct sigaction deadline {};
        deadline.sa_handler = onDeadline;
        sigemptyset(&deadline.sa_mask);
        sigaction(SIGALRM, &deadline, nullptr);
        sigevent event{};
        event.sigev_notify = SIGEV_SIGNAL;
        event.sigev_signo = SIGALRM;
        gDeadlineMade = timer_create(CLOCK_MONOTONIC, &event, &gDeadline) == 0;
    }
    gInstalled.store(true);
}

bool takeTerminationRequest() noexcept { return gRequested.exchange(false); }

bool terminationRequested() noexcept { return gRequested.load(); }

void setImmediateTermination(bool immediate) noexcept {
    // Without the handler (tests, tools) nothing may end the process.
    if (!gInstalled.load()) return;
    gImmediate.store(immediate);
    // A request that came in while deferred is honoured the moment immediate mode is armed.
    if (immediate && gRequested.load()) exitNow();
}

bool immediateTermination() noexcept { return gImmediate.load(); }

void removeOnImmediateExit(const std::string& path) noexcept {
    // Cleared first, so a rejected path drops the previous one too, and a handler running during
    // the copy never reads a half-written gPath.
    gHasPath.store(false);
    if (path.empty() || path.size() >= sizeof gPath) return;
    std::memcpy(gPath, path.c_str(), path.size() + 1);
    gHasPath.store(true);
}

void requestTermination() noexcept { onTerminate(SIGTERM); }

void clearTerminationRequest() noexcept { gRequested.store(false); }

}  // namespace vm::os
