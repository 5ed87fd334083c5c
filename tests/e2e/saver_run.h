#pragma once
// The fixture of the end-to-end tests: a private X server, a private home for the program (settings,
// runtime folder), and runs of the real program in it.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "process.h"
#include "x_display.h"

namespace vm::e2e {

// Loading the church on a software rasteriser takes seconds; every wait is generous.
inline constexpr std::chrono::seconds kPatience{60};

class SaverRun : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The program with args, on the private display, with its private folders and extra environment.
    // The frame-rate counter is always on: its digits at the top left tell the scene from the loading
    // screen.
    std::unique_ptr<Process> start(std::vector<std::string> args, std::map<std::string, std::string> environment = {});
    // Waits until window shows the scene, the frame-rate counter in its top-left corner; the last
    // picture read.
    Picture waitForScene(std::uint64_t window);
    // Files the program left in its runtime folder.
    std::vector<std::string> runtimeFiles() const;
    // Keeps a picture for a person to look at: pictureFolder()/NAME.png.
    void keep(const Picture& picture, const std::string& name) const;

    std::unique_ptr<XServer> x;
    std::string home;     // HOME and XDG_CONFIG_HOME
    std::string runtime;  // XDG_RUNTIME_DIR
    int runs = 0;
};

std::string hexWindow(std::uint64_t window);
// The white digits of the frame-rate counter at the top left.
bool showsFrameRate(const Picture& picture);

}  // namespace vm::e2e
