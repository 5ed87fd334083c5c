/*
 * Tests SceneSaver in two parts: its constructed values against what initDefaults changes, and its
 * frame hooks. The frame hook tests use a HookSaver that feeds hand-made camera tracks to a
 * headless device on a fake platform. FrameHooks loads the scene by setupDeviceState then
 * loadScene, then advances the fake clock and calls updateFrame, checking camera distance, track
 * changes and the device's view transform.
 */
#include "app/scene_saver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../gfx/headless_device.h"
#include "../scene/track_bytes.h"
#include "platform/d3dx/math.h"
#include "platform/os/fake/fake_platform.h"

namespace vm {
namespace {

TEST(SceneSaver, ConstructionValuesAndWhatInitDefaultsChanges) {
    SceneSaver saver;
    // Constructing a SceneSaver makes it the instance SaverApp::instance() returns.
    EXPECT_EQ(SaverApp::instance(), &saver);
    struct Case {
        const char* name;
        // A pointer to a member, so each case reads one float of the overlay layout.
        float OverlayLayout::*field;
        float constructed;
        float afterInit;
    };
    const Case cases[] = {
        {"glyph height", &OverlayLayout::glyphHeight, 0.048f, 0.06375f},
        {"glyph width", &OverlayLayout::glyphWidth, 0.037f, 0.047f},
        {"advance", &OverlayLayout::advance, 1.0f, 0.79f},
        {"clock x", &OverlayLayout::clockX, 0.7f, 0.69f},
        {"clock y", &OverlayLayout::clockY, 0.92f, 0.92f},
        {"fps x", &OverlayLayout::fpsX, 0.01f, 0.01f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(saver.overlay().*c.field, c.constructed) << c.name;
    EXPECT_TRUE(saver.sfxCapable());
    EXPECT_EQ(saver.mouseMoveBudget(), 30);
    EXPECT_EQ(saver.presentParity(), 1);
    EXPECT_EQ(saver.overlay().glyphTextures[14], -1);
    // The record starts as the embedded defaults, not the built-in values.
    EXPECT_EQ(saver.settings(), saver.settingsStore().defaults());
    EXPECT_FALSE(saver.settings().ExitOnMouseMove);
    EXPECT_EQ(saver.settings().MusicVolume, 75);

    // Changes the overlay layout to the afterInit values and turns sfxCapable off.
    saver.initDefaults();
    for (const Case& c : cases) EXPECT_FLOAT_EQ(saver.overlay().*c.field, c.afterInit) << c.name;
    EXPECT_FALSE(saver.sfxCapable());
    EXPECT_EQ(saver.sceneOptions(), SceneOptions{}) << "options stay off until read or restored";
    // Restoring copies the store's scene defaults, in which Mirror is on.
    saver.restoreSceneDefaults();
    EXPECT_EQ(saver.sceneOptions(), saver.settingsStore().sceneDefaults());
    EXPECT_TRUE(saver.sceneOptions().Mirror);
}

}  // namespace
}  // namespace vm

namespace vm {
namespace {

// The frame hooks with hand-made tracks and no church (initDefaults is not called): the camera step,
// the time step's cap and its zero, and the view that stays when there is nothing to fly.
class HookSaver : public SceneSaver {
public:
    // Bytes served as the camera tracks file.
    std::vector<std::uint8_t> tracks;

protected:
    // Any other scene file reads as empty.
    std::vector<std::uint8_t> readSceneFile(const char* name) override {
        return std::string(name) == scene::kCameraTracksFile ? tracks : std::vector<std::uint8_t>{};
    }
};

// Tracks of one straight segment each, 100 units along +z at 10 units a second; `unplayable` ones
// have three points and no segment.
std::vector<std::uint8_t> tracksFile(int count, std::set<int> unplayable = {}) {
    scene::test::TrackBytes b;
    b.count(count);
    for (int t = 0; t < count; ++t) {
        const float x = 10.0f * static_cast<float>(t);
        if (unplayable.contains(t)) {
            b.track(3).point({x, 50, 0}).point({x, 50, 1}).point({x, 50, 2});
            continue;
        }
        // Two points 100 units apart along z, so a track takes 10 s to fly.
        b.track(scene::test::straightTrack({{x, 50, 0, 0, 0, 0, 0, 10}, {x, 50, 100, 0, 0, 0, 0, 10}}));
    }
    return b.bytes;
}

d3d::Matrix viewOf(d3d::Device& device) {
    d3d::Matrix view;
    device.GetTransform(d3d::TransformState::View, &view);
    return view;
}

// Byte comparison, so only an identical matrix passes.
bool same(const d3d::Matrix& a, const d3d::Matrix& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class FrameHooks : public ::testing::Test {
protected:
    void SetUp() override {
        // Skips the test when no headless device can be opened.
        if (!headless_.open(64, 48, 0, true)) GTEST_SKIP() << "no headless OpenGL device";
        device_ = headless_.device.get();
        // Music is off for these tests.
        saver_.settings().Music = false;
    }
    // Same order as the app's start-up: device state first, then the scene.
    void load(std::vector<std::uint8_t> tracks) {
        saver_.tracks = std::move(tracks);
        saver_.setupDeviceState(device_);
        saver_.loadScene(device_);
    }

    // Members are built in this order and destroyed in reverse, so the saver goes before the
    // device and the platform is uninstalled last.
    os::FakePlatform fake_;
    os::ScopedPlatform installed_{fake_};
    gfx::test::HeadlessDevice headless_;
    d3d::Device* device_ = nullptr;
    HookSaver saver_;
};

TEST_F(FrameHooks, LoadStartsAPickedTrackAndEachFrameFliesAndSetsTheView) {
    // A fixed seed fixes which track is picked.
    std::srand(4);
    load(tracksFile(3));
    ASSERT_TRUE(saver_.camera().Flying());
    EXPECT_EQ(saver_.camera().CurrentTrack(), saver_.currentTrack());
    ASSERT_EQ(saver_.playedTracks().size(), 3u);
    EXPECT_EQ(saver_.playedTracks()[static_cast<std::size_t>(saver_.currentTrack())], 1);
    EXPECT_EQ(std::count(saver_.playedTracks().begin(), saver_.playedTracks().end(), 1), 1);

    struct Step {
        const char* name;
        std::uint32_t ms;    // clock advance before the frame
        float expectedMove;  // world units
    };
    // At 10 units a second, 16 ms moves 0.16 units; a 500 ms step is capped at 200 ms and moves 2
    // units.
    const Step steps[] = {
        {"16 ms", 16, 0.16f},
        {"a reading of 0 moves nothing and sets no view", 0, 0.0f},
        {"500 ms count as 200", 500, 2.0f},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const float before = saver_.camera().Distance();
        // A view no camera position gives, so an unchanged transform shows up.
        const d3d::Matrix sentinel = d3dx::lookAtLH({1, 2, 3}, {4, 5, 6}, {0, 1, 0});
        device_->SetTransform(d3d::TransformState::View, sentinel);
        fake_.advance(s.ms);
        saver_.updateFrame(device_, 0);
        EXPECT_NEAR(saver_.camera().Distance() - before, s.expectedMove, 1e-4f);
        EXPECT_TRUE(same(viewOf(*device_), s.ms ? saver_.camera().ViewMatrix() : sentinel));
    }

    // The end of the track: the next one starts from its point 0 (no church here, so no snapshot).
    const int first = saver_.currentTrack();
    // Each 200 ms step moves 2 units, so a 100-unit track ends in about 50 frames, inside the 60
    // allowed.
    for (int frame = 0; frame < 60 && saver_.trackChanges() == 0; ++frame) {
        fake_.advance(200);
        saver_.updateFrame(device_, 0);
    }
    ASSERT_EQ(saver_.trackChanges(), 1);
    EXPECT_NE(saver_.currentTrack(), first);
    EXPECT_EQ(saver_.camera().CurrentTrack(), saver_.currentTrack());
    // The new track starts from its point 0.
    EXPECT_EQ(saver_.camera().Distance(), 0.0f);
    EXPECT_EQ(saver_.camera().Position().x, 10.0f * static_cast<float>(saver_.currentTrack()));
    EXPECT_TRUE(same(viewOf(*device_), saver_.camera().ViewMatrix()));
    EXPECT_EQ(std::count(saver_.playedTracks().begin(), saver_.playedTracks().end(), 1), 2);
}

TEST_F(FrameHooks, WithNothingToFlyTheViewOfTheDeviceSetUpStays) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> tracks;
    };
    // Dropping the last byte gives a file the loader refuses.
    std::vector<std::uint8_t> refused = tracksFile(1);
    refused.pop_back();
    const Case cases[] = {
        {"no track file", {}},
        {"a refused track file", refused},
        {"no track with a segment", tracksFile(2, {0, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.tracks);
        EXPECT_FALSE(saver_.camera().Flying());
        const d3d::Matrix setUp = viewOf(*device_);
        EXPECT_TRUE(same(setUp, d3dx::lookAtLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0}))) << "origin, along +z";
        fake_.advance(100);
        saver_.updateFrame(device_, 0);
        // With nothing to fly, updateFrame leaves the view set up at load.
        EXPECT_TRUE(same(viewOf(*device_), setUp));
    }
}

}  // namespace
}  // namespace vm
