// Assembly rules on small hand-built models: lookups, the candle rule, missing media, the scene clock
// and the seeding, without the shipped archive.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../gfx/headless_device.h"
#include "platform/d3dx/math.h"
#include "scene/church_scene.h"

namespace vm::scene {
namespace {

// A chain of frames, each with one triangle and nested in the one before, so that the pre-order walk
// collects them in the order given. An empty name makes an unnamed frame.
std::string modelText(const std::vector<std::string>& frames) {
    // The header declares text format, version 0303, with 32-bit floats.
    std::string body = "xof 0303txt 0032\n";
    for (const std::string& name : frames) {
        // Each frame's closing brace is left off, so the next frame opens inside it. {"A", "B"}
        // gives Frame A { Mesh … Frame B { Mesh … }}.
        body += "Frame " + name + " { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; }\n";
    }
    // One closing brace per frame ends the whole chain. An empty list gives only the header.
    body += std::string(frames.size(), '}');
    return body;
}

// The media the scene reads through its hook, by file name; absent names read as missing.
std::string gChurchText, gLightText;
std::vector<std::uint8_t> readTestMedia(const char* fileName) {
    const std::string& text = std::string(fileName) == kChurchModelFile  ? gChurchText
                              : std::string(fileName) == kLightModelFile ? gLightText
                                                                         : gChurchText.substr(0, 0);
    return {text.begin(), text.end()};
}

// Light maps: 1 x 1 textures, except the file named in gMissingMap; requests are recorded.
std::string gMissingMap;
std::vector<std::string> gRequested;
int loadTestTexture(d3d::Device* device, const char* fileName, std::shared_ptr<d3d::Texture>* out) {
    // Every request is recorded before the failure check, so a missing map still appears in the
    // request order.
    gRequested.emplace_back(fileName);
    // A null device or the name in gMissingMap reports not found and leaves *out untouched.
    if (!device || gMissingMap == fileName) return d3d::kErrNotFound;
    std::unique_ptr<d3d::Texture> texture;
    const d3d::Result r = device->CreateTexture(1, 1, 1, 0, d3d::Format::A8R8G8B8, d3d::Pool::Managed, &texture);
    if (r == 0) *out = std::move(texture);
    return r;
}

std::vector<std::string> namesOf(const MeshGroup& group) {
    std::vector<std::string> names;
    // Null entries become "(null)" so that misses of exact lookups show in the expected name
    // lists.
    for (const engine::SceneObject* o : group) names.push_back(o ? o->frame->name : "(null)");
    return names;
}

class Assembly : public ::testing::Test {
protected:
    void SetUp() override {
        // The media and texture hooks are free functions reading these globals. They are cleared
        // so one test's files cannot reach the next.
        if (!device_.open(16, 16, 0, true)) GTEST_SKIP() << "no headless OpenGL device (Mesa llvmpipe through EGL)";
        gChurchText.clear();
        gLightText.clear();
        gMissingMap.clear();
        gRequested.clear();
    }
    static ChurchSceneHooks hooks() {
        // The hooks are the media reader, the texture loader and a clock returning 7, which seeds
        // the generator at construction.
        return {readTestMedia, loadTestTexture, [] { return 7u; }};
    }

    gfx::test::HeadlessDevice device_;
};

TEST_F(Assembly, ChurchWithoutCandleStick14KeepsTheOtherCandlesInOrder) {
    gChurchText = modelText(
        {"Candle02", "CandleStick15", "CandleStick", "CandleStick13", "Candle01", "CandleStick16", "Candle19"});
    ChurchScene scene(hooks());
    ASSERT_EQ(scene.Create(device_.device.get()), 0);
    // Candles by n, not by model order; 15 is a single candle, the rest are sticks.
    EXPECT_EQ(namesOf(scene.Groups().candles),
              (std::vector<std::string>{"Candle01", "Candle02", "CandleStick15", "Candle19"}));
    EXPECT_EQ(namesOf(scene.Groups().candleSticks),
              (std::vector<std::string>{"CandleStick", "CandleStick13", "CandleStick16"}));
    // Every frame in this model lands in a candle group, so none is left for rest.
    EXPECT_TRUE(scene.Groups().rest.empty());
}

TEST_F(Assembly, LookupRules) {
    gChurchText = modelText({"Statue04", "", "Big_Round_Glass", "Big_Glasses", "RoundGlass2", "columns_right",
                             "upper_trim_x", "UpperWall7", "Floor14", "floor14", "Floor14"});
    gLightText = modelText({"Glow_Layer0", "Other", "Glow_Layer0_copy"});
    ChurchScene scene(hooks());
    ASSERT_EQ(scene.Create(device_.device.get()), 0);
    // The 11 church frames and 3 light-model frames make 14.
    ASSERT_EQ(scene.AllObjects().size(), 14u);
    struct Case {
        const char* name;
        const MeshGroup& group;
        std::vector<std::string> expected;
    };
    const ChurchGroups& g = scene.Groups();
    // Each exact lookup appends one entry whether or not it hits, so misses keep their place as
    // nulls. Contains lookups append only the frames that match, in model order. "Big_Round_Glass"
    // holds neither "Big_Glass" nor "RoundGlass", so it falls to rest with floor14 and the second
    // Floor14.
    const Case cases[] = {
        {"exact misses stay as nulls", g.columns, {"(null)", "columns_right"}},
        {"exact 'Statue' does not take Statue04",
         g.statues,
         {"Statue04", "(null)", "(null)", "(null)", "(null)", "(null)", "(null)", "(null)", "(null)", "(null)",
          "(null)", "(null)"}},
        {"exact is case-sensitive and takes the first match", g.floor, {"Floor14"}},
        {"contains: Big_Glass in Big_Glasses", g.bigGlass, {"Big_Glasses"}},
        {"contains: RoundGlass, not Big_Round_Glass", g.circularGlass, {"RoundGlass2"}},
        {"exact and contains mixed, misses kept", g.upperWalls, {"(null)", "UpperWall7", "(null)", "upper_trim_x"}},
        {"contains finds nothing: empty", g.wallLamps, {}},
        {"rest: unmatched church objects in order, the unnamed one too",
         g.rest,
         {"", "Big_Round_Glass", "floor14", "Floor14"}},
        {"glow layers from the light model", g.glowLayers, {"Glow_Layer0", "Glow_Layer0_copy"}},
    };
    for (const Case& c : cases) EXPECT_EQ(namesOf(c.group), c.expected) << c.name;
    // Only the church model's frames are counted here. The three from the light model are not.
    EXPECT_EQ(scene.ChurchObjectCount(), 11u);
}

TEST_F(Assembly, MissingModelsLeaveEmptyGroupsAndCreateStillSucceeds) {
    ChurchScene scene(hooks());
    ASSERT_EQ(scene.Create(device_.device.get()), 0);
    EXPECT_TRUE(scene.AllObjects().empty());
    for (const ChurchGroups::Named& g : scene.Groups().All()) {
        // With both models missing, only exact lookups put anything in the groups, and what they
        // put is null.
        for (const engine::SceneObject* o : *g.group) EXPECT_EQ(o, nullptr) << g.name;
    }
    EXPECT_EQ(scene.Groups().columns.size(), 2u) << "exact lookups are appended as nulls";
}

TEST_F(Assembly, MissingLightMapLeavesOnlyThatTextureNull) {
    gChurchText = modelText({"Floor14"});
    struct Case {
        const char* missing;
        // map points to the getter for the one light map the case expects to be null.
        const std::shared_ptr<d3d::Texture>& (ChurchScene::*map)() const noexcept;
    };
    const Case cases[] = {
        {"floor_light.jpg", &ChurchScene::FloorLightMap},
        {"altar_floor_light.jpg", &ChurchScene::AltarFloorLightMap},
        {"altar_wall_light.jpg", &ChurchScene::AltarWallLightMap},
        {"front_wall_light.jpg", &ChurchScene::FrontWallLightMap},
        {"ceiling_light.jpg", &ChurchScene::CeilingLightMap},
    };
    for (const Case& c : cases) {
        gMissingMap = c.missing;
        gRequested.clear();
        ChurchScene scene(hooks());
        ASSERT_EQ(scene.Create(device_.device.get()), 0) << c.missing;
        // The light maps as their groups are filled, then the flame's texture.
        EXPECT_EQ(gRequested,
                  (std::vector<std::string>{"floor_light.jpg", "altar_floor_light.jpg", "altar_wall_light.jpg",
                                            "front_wall_light.jpg", "ceiling_light.jpg", "flame2.tga"}));
        for (const Case& other : cases) {
            // Case entries are told apart by address. Exactly the missing map's getter returns
            // null, and the four others hold textures.
            EXPECT_EQ((scene.*other.map)() == nullptr, &other == &c)
                << "missing " << c.missing << ", " << other.missing;
        }
    }
}

TEST_F(Assembly, ReleaseDropsEverythingAndASecondCreateStartsAfresh) {
    gChurchText = modelText({"columns_left", "Wall"});
    gLightText = modelText({"Glow_Layer0"});
    ChurchScene scene(hooks());
    ASSERT_EQ(scene.Create(device_.device.get()), 0);
    // Regression: a second Create used to keep the first load's groups, pointing into freed frames.
    ASSERT_EQ(scene.Create(device_.device.get()), 0);
    EXPECT_EQ(scene.AllObjects().size(), 3u);
    EXPECT_EQ(namesOf(scene.Groups().rest), (std::vector<std::string>{"Wall"}));
    EXPECT_EQ(scene.Groups().columns.size(), 2u);
    EXPECT_EQ(scene.Groups().glowLayers.size(), 1u);

    // Release empties the objects, the groups, the light maps and the model's root frame.
    scene.Release();
    EXPECT_TRUE(scene.AllObjects().empty());
    for (const ChurchGroups::Named& g : scene.Groups().All()) EXPECT_TRUE(g.group->empty()) << g.name;
    EXPECT_EQ(scene.FloorLightMap(), nullptr);
    EXPECT_EQ(scene.CeilingLightMap(), nullptr);
    EXPECT_EQ(scene.ChurchModel().rootFrame, nullptr);
    scene.Release();  // twice is harmless
    // Update works on a released scene as well.
    scene.Update(0.1f);
}

TEST(ChurchSceneClock, SceneTimeWrapsAtTwoThousandPi) {
    struct Case {
        const char* name;
        std::vector<float> steps;
        float expected;
    };
    // 2000π ≈ 6283.1853. A sum that only reaches it stays put, and a sum beyond it wraps back. For
    // example, 6283.0 + 0.2 + 0.2 = 6283.4, which wraps to 6283.4 − 6283.1853 ≈ 0.2147, inside the
    // 2e-3 tolerance.
    const Case cases[] = {
        {"small steps add up", {0.1f, 0.2f, 0.2f}, 0.5f},
        {"a zero step leaves it", {0.0f}, 0.0f},
        {"reaching the wrap exactly does not wrap", {6283.1855f}, 6283.1855f},
        {"passing it wraps to a small positive value", {6283.0f, 0.2f, 0.2f}, 0.2145f},
    };
    for (const Case& c : cases) {
        // Update needs no Create, so the clock is tested without a device.
        ChurchScene scene(ChurchSceneHooks{readTestMedia, loadTestTexture, [] { return 1u; }});
        for (float dt : c.steps) scene.Update(dt);
        EXPECT_NEAR(scene.SceneTime(), c.expected, 2e-3f) << c.name;
        EXPECT_GE(scene.SceneTime(), 0.0f) << c.name;
    }
}

TEST(ChurchSceneSeed, ConstructionSeedsTheGeneratorFromTheInjectedClock) {
    for (std::uint32_t seed : {1u, 7u, 4000000000u}) {
        ChurchScene scene(ChurchSceneHooks{readTestMedia, loadTestTexture, [seed] { return seed; }});
        // The two draws after construction equal the first two after srand(seed). Construction
        // therefore seeds the generator with the clock hook's value.
        const int first = std::rand(), second = std::rand();
        std::srand(seed);
        EXPECT_EQ(std::rand(), first) << seed;
        EXPECT_EQ(std::rand(), second) << seed;
    }
}

TEST(ChurchSceneFlame, StartsAtTheSamePhaseWhateverTheGeneratorDidBefore) {
    std::srand(1);
    // The expected phase is the first rand() % 101 after srand(1), divided by 10, so it lies
    // between 0 and 10 in steps of 0.1.
    const float expected = static_cast<float>(std::rand() % 101) / 10;
    // Whatever state the generator is left in beforehand, and with the clock returning 9, the
    // flame gets the same phase.
    for (std::uint32_t before : {0u, 3u, 40u}) {
        std::srand(12345);
        for (std::uint32_t i = 0; i < before; ++i) std::rand();
        ChurchScene scene(ChurchSceneHooks{readTestMedia, loadTestTexture, [] { return 9u; }});
        EXPECT_EQ(scene.Flame().Phase(), expected) << before;
        EXPECT_EQ(scene.Flame().Size(), 0.0f) << "sized by Create";
    }
}

TEST_F(Assembly, RenderSkipsNullEntriesAndEmptyGroupsAndRestoresWorldAndView) {
    struct Case {
        const char* name;
        std::vector<std::string> church, lights;
    };
    const Case cases[] = {
        {"no models at all", {}, {}},
        {"a few parts: most exact lookups are null",
         {"columns_right", "Bench_left", "Floor14", "wall_front", "CandleStick", "Candle01", "Statue02",
          "UpperWindowStainedGlass01", "Big_Glasses"},
         {"Glow_Layer0", "Glow_Layer1"}},
    };
    d3d::Device& device = *device_.device;
    const d3d::Matrix world = d3dx::translation(1, 2, 3);
    const d3d::Matrix view = d3dx::lookAtLH({0, 5, -20}, {0, 0, 0}, {0, 1, 0});
    for (const Case& c : cases) {
        // An empty frame list becomes empty text, so that model reads as missing.
        gChurchText = c.church.empty() ? std::string() : modelText(c.church);
        gLightText = c.lights.empty() ? std::string() : modelText(c.lights);
        // Render runs both mirrored and plain on each model set.
        for (bool mirror : {true, false}) {
            ChurchScene scene(hooks());
            scene.SetMirror(mirror);
            ASSERT_EQ(scene.Create(&device), 0) << c.name;
            device.SetTransform(d3d::TransformState::World, world);
            device.SetTransform(d3d::TransformState::View, view);
            EXPECT_EQ(scene.Render(), 0) << c.name;
            d3d::Matrix after;
            device.GetTransform(d3d::TransformState::World, &after);
            // Comparing bytes requires world and view to come back exactly as set, not merely
            // close.
            EXPECT_EQ(std::memcmp(&after, &world, sizeof after), 0) << c.name;
            device.GetTransform(d3d::TransformState::View, &after);
            EXPECT_EQ(std::memcmp(&after, &view, sizeof after), 0) << c.name;
        }
    }
}

}  // namespace
}  // namespace vm::scene
