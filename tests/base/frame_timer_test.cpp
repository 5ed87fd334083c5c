/*
 * Runs FrameTimer against a fake platform clock, installed through ScopedPlatform, and checks
 * findMediaFile's lookups. elapsed() reports the time since the previous reading, so each advance
 * of the fake clock is read back once and a second reading with no advance gives zero. stop()
 * discards time that passes until the next start(), and a positive fixed step replaces the
 * measured time. findMediaFile is checked in the current directory, on a miss, on null arguments,
 * and through a folder named by a value seeded into an in-memory registry.
 */
#include "base/frame_timer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/results.h"
#include "platform/os/fake/fake_platform.h"
#include "platform/os/registry.h"

namespace vm {
namespace {

TEST(FrameTimer, ElapsedWithCounterAndWithMillisecondFallback) {
    // Both clock sources must give the same answers: with counterAvailable false the timer has
    // only the millisecond clock.
    for (bool counter : {true, false}) {
        os::FakePlatform fake;
        fake.counterAvailable = counter;
        os::ScopedPlatform installed(fake);
        FrameTimer timer;
        timer.start();
        fake.advance(16);
        // A 16 ms advance reads back as 0.016 s, and that reading becomes the new reference, so
        // the next call with no advance gives exactly 0.
        EXPECT_NEAR(timer.elapsed(), 0.016, 1e-9) << counter;
        EXPECT_EQ(timer.elapsed(), 0.0) << "two readings in a row: " << counter;
        fake.advance(5000);
        EXPECT_NEAR(timer.elapsed(), 5.0, 1e-9) << "no cap here; the scene caps: " << counter;
        timer.stop();
        // These 700 ms pass while the timer is stopped and must not appear: after the restart only
        // the 10 ms advance is reported.
        fake.advance(700);
        EXPECT_EQ(timer.elapsed(), 0.0) << "stopped: " << counter;
        timer.start();
        fake.advance(10);
        EXPECT_NEAR(timer.elapsed(), 0.010, 1e-9) << "resumed: " << counter;
    }
}

TEST(FrameTimer, FixedStepReplacesTheMeasuredTime) {
    os::FakePlatform fake;
    os::ScopedPlatform installed(fake);
    FrameTimer timer;
    timer.setFixedStep(0.033);
    timer.start();
    // Advances of 0, 16 and 5000 ms all yield exactly the fixed step, whatever the clock did.
    for (std::uint32_t ms : {0u, 16u, 5000u}) {
        fake.advance(ms);
        EXPECT_EQ(timer.elapsed(), 0.033) << "after " << ms << " ms";
    }
    timer.stop();
    fake.advance(40);
    EXPECT_EQ(timer.elapsed(), 0.0) << "stopped is stopped";
    timer.start();
    fake.advance(7);
    // A step of 0 switches back to measured time, and the 7 ms counted are those since start(),
    // not since this call.
    timer.setFixedStep(0);
    EXPECT_NEAR(timer.elapsed(), 0.007, 1e-9) << "measured again, from the last start";
    timer.setFixedStep(-1);
    EXPECT_EQ(timer.fixedStep(), 0.0);
}

TEST(FindMediaFile, Cases) {
    std::string existing = "vm_media_probe.txt";
    std::FILE* f = std::fopen(existing.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    struct Case {
        const char* name;
        const char* file;
        bool withPath;
        int result;
        std::string path;
    };
    const Case cases[] = {
        {"found in the current directory, unchanged", "vm_media_probe.txt", true, kResultOk, "vm_media_probe.txt"},
        {"missing: the name back and a failure", "no_such_media.jpg", true, kResultFail, "no_such_media.jpg"},
        {"null name", nullptr, true, kResultInvalidArg, "untouched"},
        {"null output", "vm_media_probe.txt", false, kResultInvalidArg, "untouched"},
    };
    for (const Case& c : cases) {
        // path starts as "untouched", so the null cases show that the output is left alone. A miss
        // still writes the bare name back.
        std::string path = "untouched";
        EXPECT_EQ(findMediaFile(c.file, c.withPath ? &path : nullptr), c.result) << c.name;
        EXPECT_EQ(path, c.path) << c.name;
    }
    std::remove(existing.c_str());
}

TEST(FindMediaFile, FallsBackToTheDeveloperMediaFolder) {
    namespace fs = std::filesystem;
    // The registry is switched to memory before seeding and again after the lookups, so the seeded
    // folder stays out of later tests.
    os::useInMemoryRegistry();
    fs::path sdk = fs::path(::testing::TempDir()) / "vm_sdk";
    fs::create_directories(sdk / "Media");
    std::FILE* f = std::fopen((sdk / "Media" / "flame.tga").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    os::RegValue folder{os::RegValueType::String, 0, sdk.string()};
    ASSERT_EQ(
        os::seedRegistryValue(os::RegHive::LocalMachine, "Software\\Microsoft\\DirectX", "DX8SDK Samples Path", folder),
        os::kRegOk);
    std::string path;
    EXPECT_EQ(findMediaFile("flame.tga", &path), kResultOk);
    // The folder from the registry value is joined with "/Media/" and the name. A miss there
    // returns the bare name and kResultFail.
    EXPECT_EQ(path, sdk.string() + "/Media/flame.tga");
    EXPECT_EQ(findMediaFile("missing.tga", &path), kResultFail);
    EXPECT_EQ(path, "missing.tga");
    os::useInMemoryRegistry();
    fs::remove_all(sdk);
}

}  // namespace
}  // namespace vm
