/*
 * Tests for InstanceLock, which acquire takes on a lock file path and release gives up, and for
 * instanceLockPath, which names that file from the runtime folder and the display. A second holder
 * is refused while the first holds the lock, and release removes the file. A forked child must not
 * keep the lock. A path whose folder is missing lets acquire succeed without holding anything, and
 * a lock reached through a symlink is not held.
 */
#include "platform/os/instance_lock.h"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vm::os {
namespace {

// Per-process name in the test temp folder, so parallel test runs use separate files.
std::string tempLockPath() { return ::testing::TempDir() + "vm_lock_" + std::to_string(getpid()) + ".lock"; }

TEST(InstanceLock, SecondHolderIsRefusedUntilTheFirstLetsGoAndNothingIsLeft) {
    std::string path = tempLockPath();
    InstanceLock first, second;
    ASSERT_TRUE(first.acquire(path));
    EXPECT_TRUE(first.held());
    EXPECT_FALSE(second.acquire(path));
    EXPECT_FALSE(second.held());
    first.release();
    EXPECT_FALSE(std::filesystem::exists(path)) << "no lock file is left behind";
    EXPECT_TRUE(second.acquire(path));
    second.release();
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(InstanceLock, OneFilePerDisplay) {
    struct Case {
        const char* runtime;  // XDG_RUNTIME_DIR, null: unset
        const char* display;
        std::string expected;
    };
    const std::string uid = std::to_string(getuid());
    // A trailing screen number after a dot is dropped, so :0.1 and :0 share a file. Slashes become
    // underscores and an empty display becomes none. A runtime folder that is unset or not
    // absolute falls back to /tmp with the user id in the name.
    const Case cases[] = {
        {"/run/user/1000", ":0", "/run/user/1000/vaultmere-:0.lock"},
        {"/run/user/1000", ":0.1", "/run/user/1000/vaultmere-:0.lock"},
        {"/run/user/1000", ":1", "/run/user/1000/vaultmere-:1.lock"},
        {"/run/user/1000", "localhost:10.0", "/run/user/1000/vaultmere-localhost:10.lock"},
        {"/run/user/1000", "wayland-0", "/run/user/1000/vaultmere-wayland-0.lock"},
        {"/run/user/1000", "../../etc/x:0", "/run/user/1000/vaultmere-.._.._etc_x:0.lock"},
        {"/run/user/1000", "", "/run/user/1000/vaultmere-none.lock"},
        {"relative", ":0", "/tmp/vaultmere-" + uid + "-:0.lock"},
        {nullptr, ":0", "/tmp/vaultmere-" + uid + "-:0.lock"},
    };
    // The variable is copied before the loop and restored after it, so later tests see the
    // environment as it was.
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string keep = saved ? saved : "";
    for (const Case& c : cases) {
        if (c.runtime)
            setenv("XDG_RUNTIME_DIR", c.runtime, 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(instanceLockPath(c.display), c.expected) << c.display;
    }
    if (saved)
        setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

// Regression: a message box's helper process, forked by the box library, kept the lock after the
// saver had ended, and every later run was refused until somebody answered the box.
TEST(InstanceLock, AForkedChildDoesNotHoldTheLock) {
    std::string path = tempLockPath();
    InstanceLock lock;
    ASSERT_TRUE(lock.acquire(path));
    // ready lets the parent wait until the child is running, and release keeps the child alive
    // until the parent is done.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char c = 0;
        (void)!write(ready[1], &c, 1);
        (void)!read(release[0], &c, 1);  // lives on, as a box waiting for its answer
        // _exit skips atexit handlers and stdio flushing in the forked copy of the test process.
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    lock.release();
    InstanceLock next;
    // The lock is taken while the child still runs, so success shows the child kept nothing after
    // the parent's release.
    EXPECT_TRUE(next.acquire(path));
    EXPECT_TRUE(next.held()) << "the child still running holds nothing";
    (void)!write(release[1], &c, 1);
    int status = 0;
    // Reaps the child once it has been let go.
    waitpid(child, &status, 0);
}

TEST(InstanceLock, UncreatableLockFileDoesNotStopTheSaver) {
    InstanceLock lock;
    // The folder does not exist. acquire still reports success, so the program can run on, but
    // nothing is held.
    EXPECT_TRUE(lock.acquire("/nonexistent-folder/vaultmere.lock"));
    EXPECT_FALSE(lock.held());
}

TEST(InstanceLock, SymlinkedLockFileIsNotFollowed) {
    std::string target = ::testing::TempDir() + "vm_lock_target_" + std::to_string(getpid());
    std::string link = tempLockPath() + ".link";
    std::FILE* f = std::fopen(target.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    InstanceLock lock;
    // The return value is not checked: the test requires only that a lock reached through a
    // symlink is not held.
    lock.acquire(link);
    EXPECT_FALSE(lock.held());
    std::remove(link.c_str());
    std::remove(target.c_str());
}

}  // namespace
}  // namespace vm::os
