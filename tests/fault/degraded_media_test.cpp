// What the saver shows without a file, against an undamaged run: without the track file the camera keeps
// its fixed view, without a texture its surfaces are plain, without a model the other one is drawn alone.
// (The media fault matrix checks that every damaged file is named in the log.)

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "fault_saver.h"
#include "media_variants.h"
#include "platform/os/resources.h"

namespace vm::fault {
namespace {

constexpr int kSceneArchive = 469;

class DegradedMedia : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scene_ = new ArchiveContent(readEmbeddedArchive(kSceneArchive));
        baseline_ = new RunOutcome(runSaver({}));
    }
    static void TearDownTestSuite() {
        delete scene_;
        delete baseline_;
    }
    void SetUp() override {
        ASSERT_FALSE(scene_->entries.empty());
        if (baseline_->log.empty()) GTEST_SKIP() << "no headless OpenGL device (Mesa llvmpipe through EGL)";
        ASSERT_EQ(baseline_->frames, 3);
    }
    void TearDown() override { os::clearResourceOverrides(); }

    // The saver's run with the scene archive's entry `name` damaged.
    static RunOutcome runWith(const std::string& name, Damage damage) {
        static std::deque<Bytes> variants;  // kept: the reader keeps what it unpacked, keyed by address
        for (std::size_t i = 0; i < scene_->entries.size(); ++i) {
            if (scene_->entries[i].name != name) continue;
            variants.push_back(archiveVariant(*scene_, i, damage));
            os::overrideResource("MediaData", kSceneArchive, variants.back());
            return runSaver({});
        }
        ADD_FAILURE() << name << " is not in the scene archive";
        return {};
    }

    static ArchiveContent* scene_;
    static RunOutcome* baseline_;
};

ArchiveContent* DegradedMedia::scene_ = nullptr;
RunOutcome* DegradedMedia::baseline_ = nullptr;

TEST_F(DegradedMedia, WithoutTheTrackFileTheCameraKeepsItsFixedView) {
    EXPECT_TRUE(baseline_->flying);
    for (Damage damage : {Damage::Missing, Damage::Truncated, Damage::Corrupted}) {
        const RunOutcome run = runWith("Cam_Tracks.bin", damage);
        EXPECT_EQ(run.frames, 3) << damageName(damage);
        EXPECT_FALSE(run.flying) << damageName(damage);
        EXPECT_EQ(run.sceneObjects, baseline_->sceneObjects) << damageName(damage);
    }
}

TEST_F(DegradedMedia, WithoutATextureItsSurfacesArePlain) {
    const RunOutcome run = runWith("stone_wall.jpg", Damage::Missing);
    EXPECT_EQ(run.frames, 3);
    EXPECT_EQ(run.sceneObjects, baseline_->sceneObjects);
    EXPECT_LT(run.texturedMaterials, baseline_->texturedMaterials);
    EXPECT_EQ(run.texturedMaterials + run.plainMaterials, baseline_->texturedMaterials + baseline_->plainMaterials);
}

TEST_F(DegradedMedia, WithoutOneModelTheOtherIsDrawnAlone) {
    const RunOutcome noChurch = runWith("church11.X", Damage::Missing);
    EXPECT_EQ(noChurch.frames, 3);
    EXPECT_EQ(noChurch.churchObjects, 0u);
    EXPECT_EQ(noChurch.sceneObjects, baseline_->sceneObjects - baseline_->churchObjects);

    const RunOutcome noLights = runWith("lights.x", Damage::Truncated);
    EXPECT_EQ(noLights.frames, 3);
    EXPECT_EQ(noLights.sceneObjects, baseline_->churchObjects);
}

}  // namespace
}  // namespace vm::fault
