#pragma once
// SIGTERM (how screen-saver daemons end a running hack) as a close request.
//
// In the default, deferred state the handler only sets a flag; the message layer turns it into one Quit
// message, so the loop ends as if its window were closed. A daemon expects a hack gone within a tenth of
// a second, so a request the process has not answered by exiting within kTerminationDeadlineMs (a slow
// frame, a slow teardown) ends it at once.
//
// While the program is inside a step that pumps no messages (loading, a modal box), it arms immediate
// exit: a SIGTERM then ends the process at once.
//
// Ending at once removes the file registered with removeOnImmediateExit (the instance lock) and exits
// with status 0. It loses nothing: the log is flushed line by line and settings are replaced atomically.

#include <cstdint>
#include <string>

namespace vm::os {

inline constexpr std::uint32_t kTerminationDeadlineMs = 50;

// Installs the handler for SIGTERM and SIGINT. Safe to call more than once.
void installTerminationHandler() noexcept;

// True once after a request arrived; clears the request.
bool takeTerminationRequest() noexcept;
bool terminationRequested() noexcept;

// Arms or disarms immediate exit. Arming with a request already pending exits at once.
void setImmediateTermination(bool immediate) noexcept;
bool immediateTermination() noexcept;

// The one file an immediate exit removes (empty: none). Paths longer than PATH_MAX are not kept.
void removeOnImmediateExit(const std::string& path) noexcept;

// Test seam: what the handler does, without a signal.
void requestTermination() noexcept;
void clearTerminationRequest() noexcept;

// Immediate exit for the life of the scope; scopes nest.
class ImmediateTerminationScope {
public:
    ImmediateTerminationScope() noexcept : previous_(immediateTermination()) { setImmediateTermination(true); }
    ~ImmediateTerminationScope() { setImmediateTermination(previous_); }
    ImmediateTerminationScope(const ImmediateTerminationScope&) = delete;
    ImmediateTerminationScope& operator=(const ImmediateTerminationScope&) = delete;

private:
    bool previous_;
};

}  // namespace vm::os
