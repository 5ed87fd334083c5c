// The candle flame: its clock, its shape per candle, the billboard turn, and what one draw puts on a
// dark picture and leaves in the device.

#include "engine/candle_flame.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../gfx/headless_device.h"
#include "engine_test_util.h"
#include "platform/d3dx/math.h"

namespace vm::engine {
namespace {

// These fixed random sources make the starting phase known. Each is used as the flame's
// RandomSource.
int fortyOne() { return 41; }
// 142 modulo 101 is 41, so this gives the same 4.1 s start as fortyOne.
int oneHundredFortyTwo() { return 142; }
int zero() { return 0; }

// The phase starts at (r % 101) / 10 seconds and grows by each Advance. It wraps past
// kFlameClockWrap (2000 pi, about 6283.1853). Reaching the wrap value exactly is kept. Passing it
// subtracts the wrap: 6283 + 0.5 - 6283.1855 = 0.3145.
TEST(CandleFlameClock, StartsAtTheDrawnTenthsAndWrapsAt2000Pi) {
    struct Case {
        const char* name;
        CandleFlame::RandomSource random;
        std::vector<float> steps;
        float expected;
    };
    const Case cases[] = {
        {"r / 10 seconds", fortyOne, {}, 4.1f},
        {"r is taken modulo 101", oneHundredFortyTwo, {}, 4.1f},
        {"steps add up", fortyOne, {1.0f, 0.5f}, 5.6f},
        {"reaching the wrap exactly stays", zero, {6283.1855f}, 6283.1855f},
        {"passing the wrap comes round to a small value", zero, {6283.0f, 0.5f}, 0.3145f},
    };
    for (const Case& c : cases) {
        CandleFlame flame("flame2.tga", c.random);
        for (float dt : c.steps) flame.Advance(dt);
        // The 2e-3 tolerance allows for float rounding near 6283, where one float step is about
        // 5e-4.
        EXPECT_NEAR(flame.Phase(), c.expected, 2e-3f) << c.name;
    }
    // 70000 steps of 0.2 s make 14000 s, which wraps the clock twice. The phase must stay in [0,
    // kFlameClockWrap] after every step.
    CandleFlame flame("flame2.tga", fortyOne);
    for (int frame = 0; frame < 70000; ++frame) {
        flame.Advance(0.2f);
        ASSERT_LE(flame.Phase(), kFlameClockWrap) << frame;
        ASSERT_GE(flame.Phase(), 0.0f) << frame;
    }
}

// FlameShapeAt takes a phase, a size and a candle index. Two candles at the same phase must differ
// in at least one of width, height or sway, and size 0 must give an all-zero shape.
TEST(CandleFlameShape, DiffersBetweenCandlesAndVanishesAtSizeZero) {
    const FlameShape a = FlameShapeAt(4.1f, 5, 0), b = FlameShapeAt(4.1f, 5, 1);
    EXPECT_TRUE(a.width != b.width || a.height != b.height || a.sway != b.sway);
    // At phase 0 for candle 0: width S, height 2S + sin(0.5) S / 9, sway sin(0.3) S / 15.
    const FlameShape start = FlameShapeAt(0, 9, 0);
    // With S = 9: width is 9, height is 18 + sin(0.5) * 9 / 9, about 18.479, and sway is sin(0.3)
    // * 9 / 15, about 0.1773.
    EXPECT_NEAR(start.width, 9, 1e-5f);
    EXPECT_NEAR(start.height, 18 + std::sin(0.5f), 1e-5f);
    EXPECT_NEAR(start.sway, std::sin(0.3f) * 9 / 15, 1e-5f);
    // Size 0 zeroes the shape whatever the phase and candle index.
    const FlameShape none = FlameShapeAt(4.1f, 0, 7);
    EXPECT_EQ(none.width, 0.0f);
    EXPECT_EQ(none.height, 0.0f);
    EXPECT_EQ(none.sway, 0.0f);
}

// The world matrix scales, turns about x and then y, and moves to (10, 20, 30). The billboard must
// keep only that position and face the camera.
TEST(CandleFlameBillboard, FacesTheCameraAtTheWorldPositionWithoutTheWorldsTurnOrScale) {
    const d3d::Matrix world = d3dx::multiply(
        d3dx::multiply(d3dx::multiply(d3dx::scaling(2, 3, 4), d3dx::rotationX(0.5f)), d3dx::rotationY(0.7f)),
        d3dx::translation(10, 20, 30));
    // The camera looks from (60, 80, -40) at the flame's world position, with y up.
    const d3d::Matrix view = d3dx::lookAtLH({60, 80, -40}, {10, 20, 30}, {0, 1, 0});
    const d3d::Matrix billboard = FlameBillboard(world, view);
    // In camera space the quad's axes are the camera's: no turn, no scale.
    d3d::Matrix expected = d3dx::translation(d3dx::transformCoord({10, 20, 30}, view));
    // Billboard times view is a pure translation to the flame's camera-space position. Its upper
    // 3x3 is the identity, so the quad's axes are the camera's.
    EXPECT_TRUE(test::near(d3dx::multiply(billboard, view), expected, 1e-4f));
    // In world space, the billboard's translation row is the world position (10, 20, 30).
    EXPECT_NEAR(billboard.m[3][0], 10, 1e-4f);
    EXPECT_NEAR(billboard.m[3][1], 20, 1e-4f);
    EXPECT_NEAR(billboard.m[3][2], 30, 1e-4f);
}

// Draw returns 1 when it draws nothing: first with no device attached, then with a device but no
// texture.
TEST(CandleFlameDraw, DrawsNothingWithoutDeviceOrTexture) {
    CandleFlame flame("flame2.tga", zero);
    EXPECT_EQ(flame.Draw(0), 1) << "no device";

    gfx::test::HeadlessDevice headless;
    // The test is skipped, not failed, on hosts without a headless OpenGL device.
    if (!headless.open(8, 8, 0, true)) GTEST_SKIP() << "no headless OpenGL device (Mesa llvmpipe through EGL)";
    // A loader that always returns -1 behaves as a texture that cannot be loaded.
    flame.SetTextureLoader([](d3d::Device*, const char*, std::shared_ptr<d3d::Texture>*) { return -1; });
    // AttachDevice returns 0 even though the texture failed to load.
    EXPECT_EQ(flame.AttachDevice(headless.device.get()), 0) << "a missing texture is not reported";
    EXPECT_EQ(flame.Texture(), nullptr);
    EXPECT_EQ(flame.Draw(0), 1) << "no texture";
}

// A flame drawn over a dark picture: the camera at the origin looks along +z at a flame 0.5 ahead,
// under an identity projection, so the quad covers the picture's middle.
class FlameOnDark : public ::testing::Test {
protected:
    // A 32x32 target, so the centre pixel is (16, 16).
    static constexpr std::uint32_t kSize = 32;
    // Opaque, with 0x10 = 16 in each colour channel. That is the 16 added in the colour
    // expectations.
    static constexpr std::uint32_t kBackground = 0xFF101010u;

    // The loader must be set before AttachDevice, which loads the texture through it. Size 0.4 and
    // a world translation half a unit along z put the quad over the centre. The target is cleared
    // and a scene begun, so each test only draws and then calls centre().
    void SetUp() override {
        if (!headless_.open(kSize, kSize, 0, true)) GTEST_SKIP() << "no headless OpenGL device";
        flame_.SetTextureLoader(uniformTexture);
        ASSERT_EQ(flame_.AttachDevice(headless_.device.get()), 0);
        ASSERT_NE(flame_.Texture(), nullptr);
        flame_.SetSize(0.4f);
        d3d::Device& d = *headless_.device;
        d.SetTransform(d3d::TransformState::World, d3dx::translation(0, 0, 0.5f));
        d.Clear(0, nullptr, d3d::clear::kTarget | d3d::clear::kZBuffer, kBackground, 1.0f, 0);
        d.BeginScene();
    }
    // This ends the scene and samples the centre pixel. It returns 0 when the readback is empty,
    // so the checks fail instead of indexing an empty image.
    std::uint32_t centre() {
        headless_.device->EndScene();
        d3d::Image image;
        EXPECT_EQ(headless_.device->ReadRenderTarget(&image), 0);
        return image.pixels.empty() ? 0 : image.At(kSize / 2, kSize / 2);
    }
    // Half-transparent orange, the same in every texel.
    static int uniformTexture(d3d::Device* device, const char*, std::shared_ptr<d3d::Texture>* out) {
        std::unique_ptr<d3d::Texture> texture;
        // Returning -1 on creation failure leaves the flame without a texture, and SetUp's check
        // then stops the test.
        if (device->CreateTexture(4, 4, 1, 0, d3d::Format::A8R8G8B8, d3d::Pool::Managed, &texture) != 0) return -1;
        std::vector<std::uint32_t> texels(16, 0x80FF8040u);
        texture->UpdateLevel(0, texels.data(), 16);
        *out = std::move(texture);
        return 0;
    }

    gfx::test::HeadlessDevice headless_;
    // The zero random source starts the flame's phase at 0.
    CandleFlame flame_{"flame2.tga", zero};
};

// Extracts one 8-bit channel from an ARGB value: shift 16 gives red, 8 green, 0 blue.
int channel(std::uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

// The flame adds texel times alpha to the dark background. Alpha = 128/255 * 240/255, about
// 0.4724. So red is about 16 + 120.5 = 136.5, green 16 + 60.5 = 76.5, and blue 16 + 30.2 = 46.2,
// each within 2.
TEST_F(FlameOnDark, AddsTextureTimesAlphaToWhatIsThere) {
    ASSERT_EQ(flame_.Draw(3), 0);
    const std::uint32_t once = centre();
    // alpha = texture 0x80 × vertex 0xF0; colour added = texel × alpha.
    const double alpha = (128.0 / 255) * (240.0 / 255);
    EXPECT_NEAR(channel(once, 16), 16 + 255 * alpha, 2.0);
    EXPECT_NEAR(channel(once, 8), 16 + 128 * alpha, 2.0);
    EXPECT_NEAR(channel(once, 0), 16 + 64 * alpha, 2.0);
}

// Candles 0 and 1 have different shapes, but both cover the centre. The two additions stack, so
// green is about 16 + 2 * 60.5 = 137, within 3 because of two roundings.
TEST_F(FlameOnDark, TwoFlamesOnOneSpotAddUp) {
    ASSERT_EQ(flame_.Draw(0), 0);
    ASSERT_EQ(flame_.Draw(1), 0);
    const double alpha = (128.0 / 255) * (240.0 / 255);
    EXPECT_NEAR(channel(centre(), 8), 16 + 2 * 128 * alpha, 3.0);
}

// Size 0 gives a zero-sized quad. The colour channels at the centre stay the background's, and the
// alpha byte is masked off before comparing.
TEST_F(FlameOnDark, SizeZeroLeavesThePictureAlone) {
    flame_.SetSize(0);
    flame_.Draw(0);
    EXPECT_EQ(centre() & 0xFFFFFFu, kBackground & 0xFFFFFFu);
}

// Lighting, Z test, alpha test and dither are set to known values before the draw. Afterwards the
// first three must read back unchanged. Z writes and dither are left off, and additive blending
// (SrcAlpha, One) stays on. The world matrix must come back bit for bit.
TEST_F(FlameOnDark, RestoresWorldLightingZAndAlphaTestAndLeavesTheAdditiveStates) {
    d3d::Device& d = *headless_.device;
    d.SetRenderState(d3d::RenderState::Lighting, true);
    d.SetRenderState(d3d::RenderState::ZEnable, d3d::ZBuffer::False);
    d.SetRenderState(d3d::RenderState::AlphaTestEnable, true);
    d.SetRenderState(d3d::RenderState::DitherEnable, true);
    d3d::Matrix world;
    d.GetTransform(d3d::TransformState::World, &world);
    ASSERT_EQ(flame_.Draw(5), 0);
    // LastShape is the shape for the flame's current phase, size 0.4 and the candle index passed
    // to Draw.
    EXPECT_EQ(flame_.LastShape().width, FlameShapeAt(flame_.Phase(), 0.4f, 5).width);

    struct Case {
        d3d::RenderState state;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {d3d::RenderState::Lighting, 1},
        {d3d::RenderState::ZEnable, static_cast<std::uint32_t>(d3d::ZBuffer::False)},
        {d3d::RenderState::AlphaTestEnable, 1},
        {d3d::RenderState::ZWriteEnable, 0},
        {d3d::RenderState::DitherEnable, 0},
        {d3d::RenderState::AlphaBlendEnable, 1},
        {d3d::RenderState::SrcBlend, static_cast<std::uint32_t>(d3d::Blend::SrcAlpha)},
        {d3d::RenderState::DestBlend, static_cast<std::uint32_t>(d3d::Blend::One)},
    };
    for (const Case& c : cases) {
        // This sentinel makes a GetRenderState that writes nothing fail the comparison.
        std::uint32_t value = 0xDEAD;
        d.GetRenderState(c.state, &value);
        EXPECT_EQ(value, c.expected) << static_cast<int>(c.state);
    }
    d3d::Matrix after;
    d.GetTransform(d3d::TransformState::World, &after);
    // A tolerance of 0 requires the exact world matrix saved before the draw.
    EXPECT_TRUE(test::near(after, world, 0));
}

}  // namespace
}  // namespace vm::engine
