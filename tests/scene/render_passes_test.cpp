// The passes of the shipped church, headless, at a fixed scene time: each test renders with one pass's
// ingredient present and absent and checks, by image statistics, that the pass shows where it should.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../gfx/headless_device.h"
#include "engine/texture_table.h"
#include "picture_stats.h"
#include "platform/d3dx/math.h"
#include "scene/candles.h"
#include "scene/church_scene.h"
#include "scene/scene_device_state.h"

namespace vm::scene {
namespace {

constexpr std::uint32_t kW = 320, kH = 240;
constexpr float kSceneSeconds = 1.0f;

int withoutLightMaps(d3d::Device* device, const char* fileName, std::shared_ptr<d3d::Texture>* out) {
    if (std::strstr(fileName, "_light.jpg")) return d3d::kErrNotFound;
    return engine::LoadArchiveTexture(device, fileName, out);
}

std::vector<std::uint8_t> withoutLightModel(const char* fileName) {
    if (std::string(fileName) == kLightModelFile) return {};
    return ReadSceneMedia(fileName);
}

struct Region {
    std::uint32_t x0, y0, x1, y1;  // pixels, end exclusive
};

d3d::Image crop(const d3d::Image& image, Region r) {
    d3d::Image out{r.x1 - r.x0, r.y1 - r.y0, {}};
    for (std::uint32_t y = r.y0; y < r.y1; ++y)
        for (std::uint32_t x = r.x0; x < r.x1; ++x) out.pixels.push_back(image.At(x, y));
    return out;
}

int brightness(std::uint32_t argb) {
    return static_cast<int>(((argb >> 16) & 0xFF) + ((argb >> 8) & 0xFF) + (argb & 0xFF));
}

struct View {
    d3d::Vector3 eye, at;
};
const View kNave{{-400, 170, -330}, {-400, 230, 1700}};
const View kAisle{{-1060, 170, -330}, {-1060, 190, 1400}};
const View kCeiling{{-400, 120, 250}, {-400, 1050, 760}};
const View kAltar{{-400, 210, 1180}, {-400, 180, 1900}};
const View kRoundWindow{{-400, 300, 200}, {-400, 700, 1475}};

// The full church, the church without its light maps and the church without its glow model, all on one
// device, their clocks at kSceneSeconds.
class ShippedPasses : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        device_ = new gfx::test::HeadlessDevice;
        if (!device_->open(kW, kH, 0, true)) return;
        SetUpSceneDeviceState(*device_->device);
        auto make = [](ChurchSceneHooks hooks) {
            auto* scene = new ChurchScene(std::move(hooks));
            const bool ok = scene->Create(device_->device.get()) == 0 && scene->ChurchObjectCount() > 0;
            scene->Update(kSceneSeconds);
            if (!ok) {
                delete scene;
                scene = nullptr;
            }
            return scene;
        };
        full_ = make({nullptr, nullptr, [] { return 1u; }});
        noLightMaps_ = make({nullptr, withoutLightMaps, [] { return 1u; }});
        noGlows_ = make({withoutLightModel, nullptr, [] { return 1u; }});
    }
    static void TearDownTestSuite() {
        for (ChurchScene** s : {&full_, &noLightMaps_, &noGlows_}) {
            delete *s;
            *s = nullptr;
        }
        delete device_;
        device_ = nullptr;
    }
    void SetUp() override {
        if (!device_->device) GTEST_SKIP() << "no headless OpenGL device (Mesa llvmpipe through EGL)";
        ASSERT_TRUE(full_ && noLightMaps_ && noGlows_) << "the embedded church did not assemble";
    }

    static d3d::Image render(ChurchScene& scene, const View& view, bool mirror,
                             std::uint32_t background = 0xFF000000u) {
        d3d::Device& device = *device_->device;
        scene.SetMirror(mirror);
        device.Clear(0, nullptr, d3d::clear::kTarget | d3d::clear::kZBuffer, background, 1.0f, 0);
        device.BeginScene();
        device.SetTransform(d3d::TransformState::View, d3dx::lookAtLH(view.eye, view.at, {0, 1, 0}));
        EXPECT_EQ(scene.Render(), 0);
        device.EndScene();
        d3d::Image image;
        EXPECT_EQ(device.ReadRenderTarget(&image), 0);
        return image;
    }

    // Where a world point lands on the picture, under the device's view and projection.
    static bool project(const d3d::Vector3& world, const View& view, int* x, int* y) {
        d3d::Matrix projection;
        device_->device->GetTransform(d3d::TransformState::Projection, &projection);
        const d3d::Matrix viewMatrix = d3dx::lookAtLH(view.eye, view.at, {0, 1, 0});
        const d3d::Vector4 clip = d3dx::transform(world, d3dx::multiply(viewMatrix, projection));
        if (clip.w <= 0) return false;
        *x = static_cast<int>((clip.x / clip.w + 1) / 2 * kW);
        *y = static_cast<int>((1 - clip.y / clip.w) / 2 * kH);
        return *x >= 2 && *y >= 2 && *x < static_cast<int>(kW) - 2 && *y < static_cast<int>(kH) - 2;
    }

    static gfx::test::HeadlessDevice* device_;
    static ChurchScene *full_, *noLightMaps_, *noGlows_;
};

gfx::test::HeadlessDevice* ShippedPasses::device_ = nullptr;
ChurchScene* ShippedPasses::full_ = nullptr;
ChurchScene* ShippedPasses::noLightMaps_ = nullptr;
ChurchScene* ShippedPasses::noGlows_ = nullptr;

TEST_F(ShippedPasses, SameTimeSameSeedSamePicture) {
    // The first frame on a device starts from the device's defaults, every later one from the states the
    // frame before left (the floor's stage-0 alpha, say), which llvmpipe may round differently in the
    // last bit: compare frames after the first.
    render(*full_, kNave, true);
    const d3d::Image a = render(*full_, kNave, true), b = render(*full_, kNave, true);
    EXPECT_EQ(a.pixels, b.pixels);
}

TEST_F(ShippedPasses, MirrorShowsTheReflectedHallInTheFloorAndWithoutItTheFloorIsOpaque) {
    const Region floor{0, kH * 2 / 3, kW, kH};  // the aisle's floor, running away from the eye
    const d3d::Image on = render(*full_, kAisle, true), off = render(*full_, kAisle, false);
    EXPECT_GT(test::meanDifference(crop(on, floor), crop(off, floor)), 4.0) << "the reflection shows in the floor";
    const Region walls{0, 0, kW, kH / 3};
    EXPECT_LT(test::meanDifference(crop(on, walls), crop(off, walls)), 1.0) << "above the floor nothing changes";

    // An opaque floor hides whatever was behind it: the clear colour never shows through.
    const d3d::Image offOnMagenta = render(*full_, kAisle, false, 0xFFFF00FFu);
    EXPECT_LT(test::meanDifference(crop(off, floor), crop(offOnMagenta, floor)), 0.05);
}

TEST_F(ShippedPasses, LightMapsShadeTheBigSurfaces) {
    for (const View& view : {kCeiling, kAisle}) {
        const d3d::Image with = render(*full_, view, true), without = render(*noLightMaps_, view, true);
        EXPECT_GT(test::meanDifference(with, without), 8.0) << view.eye.x;
    }
}

TEST_F(ShippedPasses, FlamesAreSmallBrightSpotsAtTheWicks) {
    const d3d::Image with = render(*full_, kAltar, true);
    full_->Flame().ReleaseTexture();
    const d3d::Image without = render(*full_, kAltar, true);
    full_->Flame().AttachDevice(device_->device.get());

    int inFrame = 0, shining = 0;
    auto check = [&](const d3d::Matrix& flameWorld) {
        int x = 0, y = 0;
        // The bright part of a flame stands a little above its wick.
        if (!project(d3dx::transformCoord({0, 3, 0}, flameWorld), kAltar, &x, &y)) return;
        ++inFrame;
        int gain = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                gain = std::max(gain, brightness(with.At(x + dx, y + dy)) - brightness(without.At(x + dx, y + dy)));
        if (gain > 60) ++shining;
    };
    const ChurchGroups& g = full_->Groups();
    for (const engine::SceneObject* stick : g.candleSticks)
        for (int k = 0; k < kFlamesPerCandleStick; ++k) check(CandleStickFlameWorld(*stick, k));
    for (const engine::SceneObject* candle : g.candles) check(CandleFlameWorld(*candle));
    ASSERT_GE(inFrame, 8);
    EXPECT_GE(shining, inFrame * 2 / 3) << shining << " of " << inFrame << " flames in the picture";

    std::size_t changed = 0;
    for (std::size_t i = 0; i < with.pixels.size(); ++i) changed += with.pixels[i] != without.pixels[i];
    EXPECT_LT(static_cast<double>(changed) / static_cast<double>(with.pixels.size()), 0.03) << "small spots only";
}

TEST_F(ShippedPasses, GlowsAddLightAtTheWindows) {
    const d3d::Image with = render(*full_, kRoundWindow, true), without = render(*noGlows_, kRoundWindow, true);
    int darker = 0;
    for (std::size_t i = 0; i < with.pixels.size(); ++i)
        darker += brightness(with.pixels[i]) + 3 < brightness(without.pixels[i]);
    EXPECT_EQ(darker, 0) << "glows only add";
    EXPECT_GT(test::meanDifference(with, without), 1.5);
    // The round window's glow, high over the apse arch.
    int x = 0, y = 0;
    ASSERT_TRUE(project({-395, 983, 1470}, kRoundWindow, &x, &y));
    EXPECT_GT(brightness(with.At(x, y)) - brightness(without.At(x, y)), 30);
}

}  // namespace
}  // namespace vm::scene
