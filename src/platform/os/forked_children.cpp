#include "platform/os/forked_children.h"

#include <atomic>
#include <csignal>

#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace vm::os {
namespace {

std::atomic<int> gCloseFd{-1};
std::atomic<bool> gEndWithUs{false};
std::atomic<pid_t> gParent{0};
pthread_once_t gOnce = PTHREAD_ONCE_INIT;

// Runs in the child right after fork, before the library that forked goes on.
extern "C" void inChild() {
    const int fd = gCloseFd.load();
    if (fd >= 0) close(fd);
    gCloseFd.store(-1);
    if (gEndWithUs.load()) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have ended between fork and prctl: then nobody would kill us.
        if (getppid() != gParent.load()) _exit(1);
    }
}

extern "C" void beforeFork() { gParent.store(getpid()); }

void registerOnce() {
    pthread_once(&gOnce, [] { pthread_atfork(beforeFork, nullptr, inChild); });
}

}  // namespace

void closeInForkedChildren(int fd) noexcept {
    registerOnce();
    gCloseFd.store(fd);
}

ChildrenEndWithUs::ChildrenEndWithUs() noexcept : previous_(gEndWithUs.load()) {
    registerOnce();
    gEndWithUs.store(true);
}

ChildrenEndWithUs::~ChildrenEndWithUs() { gEndWithUs.store(previous_); }

}  // namespace vm::os
