#include "platform/os/instance_lock.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/forked_children.h"
#include "platform/os/termination.h"

namespace vm::os {
namespace {

std::string displayPart(std::string_view display) {
    // ":0.1" → ":0": the screen number names a screen of the same display.
    if (auto colon = display.rfind(':'); colon != std::string_view::npos) {
        if (auto dot = display.find('.', colon); dot != std::string_view::npos) display = display.substr(0, dot);
    }
    std::string out;
    for (char c : display.substr(0, 64)) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ':' ||
                           c == '.' || c == '_' || c == '-';
        out.push_back(plain ? c : '_');
    }
    return out.empty() ? "none" : out;
}

}  // namespace

std::string instanceLockPath(std::string_view display) {
    const std::string name = "vaultmere-" + displayPart(display) + ".lock";
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') return std::string(runtime) + "/" + name;
    return "/tmp/vaultmere-" + std::to_string(getuid()) + "-" + displayPart(display) + ".lock";
}

InstanceLock::~InstanceLock() { release(); }

bool InstanceLock::acquire(const std::string& path) {
    if (fd_ >= 0) return true;
    // A holder that ends removes the file; one we opened just before that is no longer the lock.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // O_NOFOLLOW: in a shared /tmp another user could plant a link to a file of ours.
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return true;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            int error = errno;
            ::close(fd);
            return error != EWOULDBLOCK;
        }
        struct stat opened {
        }, named{};
        if (::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
            opened.st_ino == named.st_ino) {
            fd_ = fd;
            path_ = path;
            closeInForkedChildren(fd_);
            removeOnImmediateExit(path_);
            return true;
        }
        ::close(fd);
    }
    return true;
}

void InstanceLock::release() noexcept {
    if (fd_ < 0) return;
    // Removed while still locked, so nobody can lock the old file after we let go of it.
    ::unlink(path_.c_str());
    removeOnImmediateExit({});
    closeInForkedChildren(-1);
    ::close(fd_);  // closing drops the flock
    fd_ = -1;
    path_.clear();
}

}  // namespace vm::os
