/*
 * Checks how SIGTERM ends the process. While an ImmediateTerminationScope is alive, or after
 * setImmediateTermination(true), the handler exits at once with code 0 and removes any registered
 * file. Otherwise the signal is only a request, and a deadline ends the process if nobody answers
 * it. Each death test runs in a child process. The final test checks that without the handler,
 * arming and requesting only record state, and that a request can be taken only once.
 */
#include "platform/os/termination.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

namespace vm::os {
namespace {

TEST(TerminationDeathTest, SigtermWhileLoadingEndsTheProcessAtOnceAndCleanly) {
    // The threadsafe style re-runs the test binary for the child, so the child rebuilds its own
    // state; that is why the file path below is computed the same way in both processes.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            installTerminationHandler();
            ImmediateTerminationScope loading;
            std::raise(SIGTERM);
            std::abort();  // not reached when the handler exits
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(TerminationDeathTest, RequestPendingWhenLoadingStartsEndsAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            installTerminationHandler();
            std::raise(SIGTERM);
            setImmediateTermination(true);
            std::abort();
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(TerminationDeathTest, ImmediateExitRemovesTheRegisteredFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The same name in the re-run child that the death test starts.
    const std::string path = ::testing::TempDir() + "vm_termination_removes.lock";
    std::fclose(std::fopen(path.c_str(), "w"));
    EXPECT_EXIT(
        {
            installTerminationHandler();
            removeOnImmediateExit(path);
            ImmediateTerminationScope loading;
            std::raise(SIGTERM);
            std::abort();
        },
        ::testing::ExitedWithCode(0), "");
    // This check runs in the parent after the child has exited, so it sees the removal done by the
    // child's handler.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TerminationDeathTest, ARequestNotAnsweredInTimeEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            installTerminationHandler();
            std::raise(SIGTERM);  // deferred: only a request
            for (;;) pause();     // a frame that never ends; the deadline's signal ends the wait
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(TerminationDeathTest, AnInnerScopeLeavesTheOuterOneArmed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            installTerminationHandler();
            ImmediateTerminationScope loading;
            { ImmediateTerminationScope messageBox; }
            std::raise(SIGTERM);
            std::abort();
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Termination, OutsideLoadingASignalIsOnlyARequest) {
    // Clears any request left over from earlier tests in this process before the calls below are
    // checked.
    clearTerminationRequest();
    // Without the handler installed nothing may end this process, even when armed.
    setImmediateTermination(true);
    requestTermination();
    setImmediateTermination(false);
    // Taking the request reports it and clears it, so a second take finds nothing.
    EXPECT_TRUE(takeTerminationRequest());
    EXPECT_FALSE(takeTerminationRequest());
}

}  // namespace
}  // namespace vm::os
