// The track-change cross-fade on a headless device: the target's size, the capture, the fading quad
// and its states, and the target across a device reset.

#include "engine/screen_fade.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "../gfx/headless_device.h"

namespace vm::engine {
namespace {

// The screen size is 64 x 48, well below a 512 target, so a viewport width of 64 versus
// TargetSize() shows whether drawing goes to the screen or into the target.
constexpr std::uint32_t kWidth = 64, kHeight = 48;

// Pre-transformed coloured vertex: screen-pixel position with rhw, then a packed ARGB colour. Its
// field order and size must match the vertex format set in fill.
struct ColorVertex {
    float x, y, z, rhw;
    std::uint32_t color;
};

// A flat, unlit, untextured rectangle in screen pixels.
void fill(d3d::Device& d, float x0, float y0, float x1, float y1, std::uint32_t color) {
    // The corners are in strip order: (x0,y1), (x0,y0), (x1,y1), (x1,y0). The strip's two
    // triangles share the diagonal and cover the whole rectangle.
    const ColorVertex quad[4] = {
        {x0, y1, 0.5f, 1, color}, {x0, y0, 0.5f, 1, color}, {x1, y1, 0.5f, 1, color}, {x1, y0, 0.5f, 1, color}};
    // Unbinding the texture and turning lighting off lets the vertex colour alone reach the
    // pixels, whatever earlier draws left set.
    d.SetTexture(0, nullptr);
    d.SetRenderState(d3d::RenderState::Lighting, false);
    d.SetVertexShader(0x044);  // XYZRHW | DIFFUSE
    d.DrawPrimitiveUP(d3d::PrimitiveType::TriangleStrip, 2, quad, sizeof(ColorVertex));
}

// Takes one 8-bit channel of a packed ARGB pixel: shift 16 is red, 8 green, 0 blue. For example,
// 0xFF00FF00 with shift 8 gives 255.
int channel(std::uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

class FadeOnDevice : public ::testing::Test {
protected:
    void SetUp() override {
        // A missing headless device skips every fixture test rather than failing it. The 0 asks
        // for no texture-size limit.
        if (!headless_.open(kWidth, kHeight, 0, true)) GTEST_SKIP() << "no headless OpenGL device";
        device_ = headless_.device.get();
    }
    // Captures a picture whose left half is green and right half red.
    void capture(ScreenFade& fade) {
        ASSERT_EQ(fade.BeginCapture(), d3d::kOk);
        // Between BeginCapture and EndCapture the viewport is the target's. The halves are
        // therefore sized from vp, e.g. 512 / 2 = 256, so the split falls mid-picture whatever the
        // target's size.
        d3d::Viewport vp;
        device_->GetViewport(&vp);
        EXPECT_EQ(vp.Width, fade.TargetSize()) << "drawing goes into the target";
        fill(*device_, 0, 0, static_cast<float>(vp.Width) / 2, static_cast<float>(vp.Height), 0xFF00FF00u);
        fill(*device_, static_cast<float>(vp.Width) / 2, 0, static_cast<float>(vp.Width), static_cast<float>(vp.Height),
             0xFFFF0000u);
        fade.EndCapture();
        // EndCapture must put back the back buffer and the screen viewport; drawOverBlue reads the
        // screen and relies on both.
        EXPECT_EQ(device_->GetRenderTarget(), device_->GetBackBuffer());
        device_->GetViewport(&vp);
        EXPECT_EQ(vp.Width, kWidth) << "the screen is the target again";
    }
    d3d::Image drawOverBlue(ScreenFade& fade) {
        // The screen is cleared to opaque blue and depth 1 before the fade draws. A fade that
        // draws nothing leaves exactly 0xFF0000FF.
        device_->Clear(0, nullptr, d3d::clear::kTarget | d3d::clear::kZBuffer, 0xFF0000FFu, 1.0f, 0);
        fade.Draw();
        d3d::Image image;
        EXPECT_EQ(device_->ReadRenderTarget(&image), d3d::kOk);
        return image;
    }

    gfx::test::HeadlessDevice headless_;
    d3d::Device* device_ = nullptr;
};

TEST(ScreenFade, OpacityFallsAQuarterPerSecondFromTheCapture) {
    ScreenFade fade;
    EXPECT_EQ(fade.Opacity(), 0.0f);
    EXPECT_EQ(fade.FadeSpeed(), 0.5f);
    fade.Advance(1.0f);
    EXPECT_EQ(fade.Opacity(), 0.0f) << "nothing runs before the first capture";
    // StartFade sets opacity to 0.85 and the speed to 0.25 per second. Before any StartFade,
    // Advance leaves opacity at 0.
    fade.StartFade();
    EXPECT_EQ(fade.FadeSpeed(), 0.25f);
    struct Step {
        float opacity;
        std::uint32_t alpha;  // opacity x 255, truncated
    };
    // Each Advance(1) removes 0.25 and stops at 0: 0.85, 0.60, 0.35, 0.10, 0, 0. Alpha truncates
    // opacity x 255, e.g. 0.35 x 255 = 89.25 gives 89, and 0.10 gives 25.
    const Step steps[] = {{0.85f, 216}, {0.60f, 153}, {0.35f, 89}, {0.10f, 25}, {0.0f, 0}, {0.0f, 0}};
    for (const Step& s : steps) {
        EXPECT_NEAR(fade.Opacity(), s.opacity, 1e-6f);
        // Every vertex is white, with the alpha in the top byte; 216 gives 0xD8FFFFFF.
        for (const FadeVertex& v : fade.Vertices()) EXPECT_EQ(v.color, (s.alpha << 24) | 0xFFFFFFu) << s.opacity;
        fade.Advance(1.0f);
    }
    // u and v each span 0 to 1 over the four vertices, so the whole captured picture is mapped
    // once onto the quad.
    const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(fade.Vertices()[i].u, uv[i][0]);
        EXPECT_EQ(fade.Vertices()[i].v, uv[i][1]);
    }
}

TEST(ScreenFade, TargetIs512OrTheDevicesLargestTexture) {
    struct Case {
        const char* name;
        std::uint32_t maxTextureSize;  // 0: what GL offers
        std::uint32_t expected;
    };
    // The target's side is 512 unless the device allows less: a 1024 limit still gives 512, and a
    // 256 limit gives 256.
    const Case cases[] = {{"a large device", 0, 512}, {"limited to 1024", 1024, 512}, {"limited to 256", 256, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gfx::test::HeadlessDevice headless;
        // Each case opens its own device so its limit applies. A skip here ends the whole test,
        // not just this case.
        if (!headless.open(kWidth, kHeight, c.maxTextureSize, true)) GTEST_SKIP() << "no headless OpenGL device";
        ScreenFade fade;
        EXPECT_EQ(fade.CreateTarget(headless.device.get()), 0);
        ASSERT_NE(fade.Target(), nullptr);
        EXPECT_EQ(fade.TargetSize(), c.expected);
        d3d::SurfaceDesc desc;
        ASSERT_EQ(fade.Target()->GetLevelDesc(0, &desc), d3d::kOk);
        EXPECT_EQ(desc.Width, c.expected);
        EXPECT_EQ(desc.Height, c.expected);
        // After ReleaseTarget, Target() reads null.
        fade.ReleaseTarget();
        EXPECT_EQ(fade.Target(), nullptr);
    }
}

TEST_F(FadeOnDevice, NothingIsDrawnBeforeTheFirstCaptureOrWithoutATarget) {
    ScreenFade fade;
    ASSERT_EQ(fade.CreateTarget(device_), 0);
    d3d::Image image = drawOverBlue(fade);
    // (10,10) lies inside the 64 x 48 screen. Pure blue there means the fade drew nothing with a
    // target but no capture.
    EXPECT_EQ(image.At(10, 10), 0xFF0000FFu);

    ScreenFade noTarget;
    // Without a target BeginCapture fails, and the later EndCapture, StartFade and Draw must leave
    // the screen alone.
    EXPECT_NE(noTarget.BeginCapture(), d3d::kOk);
    noTarget.EndCapture();
    noTarget.StartFade();
    image = drawOverBlue(noTarget);
    EXPECT_EQ(image.At(10, 10), 0xFF0000FFu) << "no white flash without a picture";
}

TEST_F(FadeOnDevice, TheCapturedPictureLiesOverTheWholeScreenAtItsOpacity) {
    ScreenFade fade;
    ASSERT_EQ(fade.CreateTarget(device_), 0);
    capture(fade);
    fade.StartFade();
    // Whatever the scene passes left on the stages: texture alpha selected, alpha test on at 32.
    device_->SetTextureStageState(0, d3d::TextureStageState::AlphaOp, d3d::TextureOp::SelectArg1);
    device_->SetTextureStageState(0, d3d::TextureStageState::ColorOp, d3d::TextureOp::SelectArg2);
    device_->SetRenderState(d3d::RenderState::AlphaTestEnable, true);
    device_->SetRenderState(d3d::RenderState::AlphaRef, std::uint32_t{32});
    device_->SetRenderState(d3d::RenderState::AlphaFunc, d3d::Cmp::GreaterEqual);
    device_->SetRenderState(d3d::RenderState::Lighting, true);

    for (float seconds : {0.0f, 3.0f}) {  // opacity 0.85, then 0.1 (under the alpha reference)
        fade.Advance(seconds);
        // a is the truncated 8-bit alpha as a fraction, the value the vertices carry. For example,
        // 0.85 gives 216 / 255, about 0.847.
        const float a = static_cast<float>(static_cast<std::uint32_t>(fade.Opacity() * 255.0f)) / 255.0f;
        const d3d::Image image = drawOverBlue(fade);
        // The 512 picture stretched over 64 x 48: left half green, right half red, every corner covered.
        struct Probe {
            std::uint32_t x, y;
            bool green;
        };
        // Probes sit one pixel in from each corner plus one in the left quarter, so the stretched
        // picture must cover the screen edge to edge.
        const Probe probes[] = {{1, 1, true},
                                {1, kHeight - 2, true},
                                {kWidth - 2, 1, false},
                                {kWidth - 2, kHeight - 2, false},
                                {kWidth / 4, kHeight / 2, true}};
        for (const Probe& probe : probes) {
            SCOPED_TRACE(testing::Message() << "opacity " << fade.Opacity() << " at " << probe.x << "," << probe.y);
            const std::uint32_t p = image.At(probe.x, probe.y);
            // The blend is picture x a + blue x (1 - a). At a = 216/255, a green probe reads about
            // 216 green, 0 red and 39 blue. At opacity 0.1 the alpha of 25 is under the reference
            // of 32, yet the picture must still show.
            EXPECT_NEAR(channel(p, 8), probe.green ? 255 * a : 0, 2.0);
            EXPECT_NEAR(channel(p, 16), probe.green ? 0 : 255 * a, 2.0);
            EXPECT_NEAR(channel(p, 0), 255 * (1 - a), 2.0);
        }
    }

    // Lighting, z test, alpha test and the stage operations are as they were; blending and mirror
    // addressing stay set.
    struct Expected {
        d3d::RenderState state;
        std::uint32_t value;
    };
    for (const Expected& e : {Expected{d3d::RenderState::Lighting, 1},
                              {d3d::RenderState::ZEnable, 1},
                              {d3d::RenderState::AlphaTestEnable, 1},
                              {d3d::RenderState::AlphaBlendEnable, 1},
                              {d3d::RenderState::SrcBlend, static_cast<std::uint32_t>(d3d::Blend::SrcAlpha)},
                              {d3d::RenderState::DestBlend, static_cast<std::uint32_t>(d3d::Blend::InvSrcAlpha)}}) {
        std::uint32_t v = 0;
        device_->GetRenderState(e.state, &v);
        EXPECT_EQ(v, e.value) << static_cast<int>(e.state);
    }
    std::uint32_t v = 0;
    device_->GetTextureStageState(0, d3d::TextureStageState::AlphaOp, &v);
    EXPECT_EQ(v, static_cast<std::uint32_t>(d3d::TextureOp::SelectArg1));
    device_->GetTextureStageState(0, d3d::TextureStageState::ColorOp, &v);
    EXPECT_EQ(v, static_cast<std::uint32_t>(d3d::TextureOp::SelectArg2));
    device_->GetTextureStageState(0, d3d::TextureStageState::AddressU, &v);
    EXPECT_EQ(v, static_cast<std::uint32_t>(d3d::TextureAddress::Mirror));
    // Draw leaves stage 0 with no texture bound.
    EXPECT_EQ(device_->GetTexture(0), nullptr);
}

TEST_F(FadeOnDevice, TheTargetAndItsPictureSurviveADeviceReset) {
    ScreenFade fade;
    ASSERT_EQ(fade.CreateTarget(device_), 0);
    capture(fade);
    fade.StartFade();
    // The pointer is kept so the test can check that CreateTarget after the reset returns the same
    // texture rather than a new one.
    const d3d::Texture* before = fade.Target();

    // Loss, restore, then Reset with the device's own present parameters is the full sequence a
    // lost device goes through.
    device_->SimulateLoss();
    device_->SimulateRestore();
    d3d::PresentParameters pp = device_->GetPresentParameters();
    ASSERT_EQ(device_->Reset(&pp), d3d::kOk);
    ASSERT_EQ(fade.CreateTarget(device_), 0);  // as the hook does when the device objects are restored
    EXPECT_EQ(fade.Target(), before);

    const d3d::Image image = drawOverBlue(fade);
    // (2,2) lies in the green half. At opacity 0.85, green is about 216 over blue, above 200 only
    // if the captured picture survived the reset.
    EXPECT_GT(channel(image.At(2, 2), 8), 200) << "the fade goes on with its picture";
}

}  // namespace
}  // namespace vm::engine
