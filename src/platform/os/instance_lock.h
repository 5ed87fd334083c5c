#pragma once
// The single-instance lock of one display: an advisory lock (flock) on a file in the user's runtime
// folder, one file per display, so savers on two displays do not refuse each other. The kernel drops
// the lock when the holder ends, so a crashed run never blocks the next one; an orderly end, and an
// immediate exit on SIGTERM, also remove the file. No forked child ever holds the lock.

#include <string>
#include <string_view>

namespace vm::os {

// $XDG_RUNTIME_DIR/vaultmere-DISPLAY.lock, or /tmp/vaultmere-UID-DISPLAY.lock where that variable is
// unset or not an absolute path. display is the X or Wayland display name (":0.0", "wayland-0"); the
// screen number is dropped (":0" and ":0.1" are one display) and characters outside [A-Za-z0-9:._-]
// become '_'.
std::string instanceLockPath(std::string_view display);

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when this object holds the lock afterwards (also when it already did). False when another
    // holder has it; a file that cannot be created counts as not locked by anyone, so the saver still runs.
    bool acquire(const std::string& path);
    // Removes the file, then lets go.
    void release() noexcept;
    bool held() const noexcept { return fd_ >= 0; }

private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace vm::os
