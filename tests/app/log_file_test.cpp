/*
 * Checks the log file's exact bytes and its single warning box on failure, then the log a whole
 * saver run writes, which records the order of start-up and shut-down. Each test runs in its own
 * empty folder that LogFolder makes the current directory, because the log is created by a
 * relative name. A fake platform is installed for each test, so message boxes are recorded in
 * fake.boxes and are never shown.
 */
#include "base/log_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>

#include "platform/os/fake/fake_platform.h"
#include "platform/os/windows.h"
#include "tracing_saver.h"

namespace vm {
namespace {

namespace fs = std::filesystem;

// Gives back an empty string when the file cannot be opened, so a missing file and an empty file
// read the same.
std::string readAll(const fs::path& path) {
    std::string bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

// Runs the test body in a fresh folder: the log lands in the current directory.
struct LogFolder {
    // This is declared before folder, so it is initialised first and saves the directory before
    // the constructor body changes it.
    fs::path previous = fs::current_path();
    fs::path folder;
    explicit LogFolder(const char* name) : folder(fs::path(::testing::TempDir()) / name) {
        // This clears what an earlier run of the same test left behind, so the folder starts
        // empty.
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::current_path(folder);
    }
    // Restores the saved directory, so that tests that run later do not write into this folder.
    ~LogFolder() { fs::current_path(previous); }
};

struct LogFileTest : ::testing::Test {
    os::FakePlatform fake;
    // This is declared after fake, so the platform is installed only once the fake exists, and it
    // is removed before the fake is destroyed.
    os::ScopedPlatform installed{fake};
};

// Each writeLine adds its text and CRLF, and an empty line adds CRLF alone. The first close adds a
// blank line and Log finished; the second close and the write after it add nothing.
TEST_F(LogFileTest, ExactBytesAndOneClose) {
    LogFolder dir("log_exact");
    LogFile log;
    log.open("Saver_Log.txt");
    log.writeLine("\xD1reate D3D complete");
    log.writeLine("");
    log.writeLine("All Data Was Loaded.");
    log.close();
    log.close();
    log.writeLine("after close");
    EXPECT_EQ(readAll("Saver_Log.txt"),
              "Log started\r\n\r\n\xD1reate D3D complete\r\n\r\nAll Data Was Loaded.\r\n\r\nLog finished\r\n");
    EXPECT_TRUE(fake.boxes.empty());
}

TEST_F(LogFileTest, DisabledLogCreatesNothingAndShowsNothing) {
    LogFolder dir("log_disabled");
    LogFile log;
    log.setEnabled(false);
    log.open("Saver_Log.txt");
    log.writeLine("x");
    log.close();
    EXPECT_FALSE(fs::exists("Saver_Log.txt"));
    EXPECT_TRUE(fake.boxes.empty());
}

// A failed open shows one box with no owner. The later write and close find the log closed and
// show nothing more.
TEST_F(LogFileTest, UncreatableFileShowsTheWarningOnceAndStaysClosed) {
    LogFolder dir("log_fail");
    LogFile log;
    log.open("no/such/folder/Saver_Log.txt");
    log.writeLine("x");
    log.close();
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].owner, os::WindowHandle::None);
    EXPECT_EQ(fake.boxes[0].text, "Warning");
    EXPECT_EQ(fake.boxes[0].caption, "Cant create log  file");
    EXPECT_FALSE(log.isOpen());
}

TEST_F(LogFileTest, UnfinishedRunKeepsTheLinesWrittenSoFar) {
    LogFolder dir("log_unfinished");
    {
        LogFile log;
        log.open("Saver_Log.txt");
        log.writeLine("Create Saver Window complete");
        // destroyed without close, as when the window is closed instead of the saver ending
    }
    // Without close, neither the blank line nor Log finished is written, but every line written
    // before stays in the file.
    EXPECT_EQ(readAll("Saver_Log.txt"), "Log started\r\n\r\nCreate Saver Window complete\r\n");
}

using testing::SaverFixture;

TEST_F(SaverFixture, ShutdownOrderAndLogOfASaverRun) {
    LogFolder dir("log_saver_run");
    app.enableLog();
    // The key press 100 ms into the run is what ends the saver.
    fake.scheduleInput(fake.nowMs + 100, os::msg::KeyDown, 'k');
    start({"vm", "/s"});
    // The hooks and device steps write their names, so the log is the order of the whole run; the log
    // closes last.
    EXPECT_EQ(readAll("Saver_Log.txt"),
              "Log started\r\n\r\n"
              "checkCapabilities\r\n"
              "Create Saver Window complete\r\n"
              "(settings read)\r\nreadSceneOptions\r\n"
              "(device created)\r\nsetupDeviceState\r\nshowLoadingScreen\r\n"
              "loadScene\r\nafterLoad\r\ninitSound\r\n"
              "All Data Was Loaded.\r\n"
              "freeSound\r\n(gamma restored)\r\n(textures released)\r\nreleaseScene\r\n(device released)\r\n"
              "\r\nLog finished\r\n");
    EXPECT_FALSE(fs::exists("Config_Log.txt"));
    EXPECT_TRUE(app.quitFlag());
    EXPECT_EQ(app.device(), nullptr);
}

TEST_F(SaverFixture, DeliveredBuildWritesNoLog) {
#ifdef VM_LOG_ENABLED
    // In a build with the log switch on, the run would write a log, so there is nothing to check.
    GTEST_SKIP() << "built with the developer log switch on";
#endif
    LogFolder dir("log_delivered");
    fake.scheduleInput(fake.nowMs + 100, os::msg::KeyDown, 'k');
    start({"vm", "/s"});
    // Without enableLog, the run leaves the folder empty and shows no box.
    EXPECT_TRUE(fs::is_empty(dir.folder));
    EXPECT_TRUE(fake.boxes.empty());
}

TEST_F(SaverFixture, LogFileNamePerMode) {
    struct Case {
        const char* mode;
        const char* file;  // nullptr: none
    };
    // /c and /t log under different names, and /a writes no log.
    const Case cases[] = {{"/c", "Config_Log.txt"}, {"/t", "Saver_Log.txt"}, {"/a", nullptr}};
    for (const Case& c : cases) {
        // All the cases share one folder name, so each LogFolder wipes the file of the case before
        // it and the count below sees only this run's file.
        LogFolder dir("log_per_mode");
        os::resetWindowSystem();
        fake.clearScript();
        testing::TracingSaver saver;
        saver.enableLog();
        // A Close message 100 ms in ends every mode's run.
        fake.scheduleInput(fake.nowMs + 100, os::msg::Close);
        saver.setLaunch({"vm", c.mode});
        saver.createSaver();
        saver.run();
        std::size_t files = std::distance(fs::directory_iterator(dir.folder), fs::directory_iterator());
        EXPECT_EQ(files, c.file ? 1u : 0u) << c.mode;
        if (c.file) {
            EXPECT_TRUE(readAll(c.file).starts_with("Log started\r\n\r\n")) << c.mode;
        }
    }
}

}  // namespace
}  // namespace vm
