// Render targets, the gamma ramp on the presented picture, device loss and reset.

#include <cmath>
#include <cstring>

#include "d3d_test_util.h"

namespace vm::d3d::test {
namespace {

using Targets = DeviceFixture;

// Draws into a 32-by-32 texture, samples it back onto the back buffer and reads it by lock,
// checking that setting a target resizes the viewport and that no path flips the picture.
TEST_F(Targets, RenderToTextureAndBack) {
    std::unique_ptr<Texture> rt;
    ASSERT_EQ(dev->CreateTexture(32, 32, 1, usage::kRenderTarget, Format::A8R8G8B8, Pool::Default, &rt), kOk);
    std::unique_ptr<Surface> depth;
    ASSERT_EQ(dev->CreateDepthStencilSurface(32, 32, Format::D24X8, MultisampleType::None, &depth), kOk);
    Surface* level0 = nullptr;
    ASSERT_EQ(rt->GetSurfaceLevel(0, &level0), kOk);

    // The current targets are saved so the back buffer and its depth surface can be restored after
    // drawing into the texture.
    Surface* savedColor = dev->GetRenderTarget();
    Surface* savedDepth = dev->GetDepthStencilSurface();
    ASSERT_EQ(dev->SetRenderTarget(level0, depth.get()), kOk);
    Viewport vp;
    // Setting a target resets the viewport to that target's size, so the width reads 32 here and
    // kSize again after the restore below.
    ASSERT_EQ(dev->GetViewport(&vp), kOk);
    EXPECT_EQ(vp.Width, 32u);
    // A blue clear followed by a red 16-by-16 quad leaves the texture red in its top-left quarter
    // and blue elsewhere.
    ASSERT_EQ(dev->Clear(0, nullptr, clear::kTarget | clear::kZBuffer, 0xFF0000FF, 1.0f, 0), kOk);
    DrawQuad(0, 0, 16, 16, 0xFFFF0000);  // top-left quarter of the texture
    ASSERT_EQ(dev->SetRenderTarget(savedColor, savedDepth), kOk);
    ASSERT_EQ(dev->GetViewport(&vp), kOk);
    EXPECT_EQ(vp.Width, kSize);

    // The picture, stretched over the back buffer, keeps its orientation.
    ASSERT_EQ(dev->Clear(0, nullptr, clear::kTarget | clear::kZBuffer, 0xFF000000, 1.0f, 0), kOk);
    // The 64-pixel quad doubles the 32-texel texture, so back-buffer pixel (8, 8) samples texel
    // (4, 4) in the red quarter while (56, 8) and (8, 56) sample texels (28, 4) and (4, 28), both
    // blue; a horizontal or vertical flip would break one of the three checks.
    ASSERT_EQ(dev->SetTexture(0, rt.get()), kOk);
    DrawQuad(0, 0, 64, 64, 0xFFFFFFFF);
    const Image img = Target();
    EXPECT_EQ(img.At(8, 8), 0xFFFF0000u);
    EXPECT_EQ(img.At(56, 8), 0xFF0000FFu);
    EXPECT_EQ(img.At(8, 56), 0xFF0000FFu);

    // A read-only lock sees the same picture, top row first.
    LockedRect lr;
    ASSERT_EQ(rt->LockRect(0, &lr, nullptr, lock::kReadOnly), kOk);
    // Bits[0] is texel (0, 0) in the red quarter and Bits[31] the last texel of that same top row,
    // which is blue; a bottom-up layout would give blue for both.
    EXPECT_EQ(static_cast<const std::uint32_t*>(lr.Bits)[0], 0xFFFF0000u);
    EXPECT_EQ(static_cast<const std::uint32_t*>(lr.Bits)[31], 0xFF0000FFu);
    ASSERT_EQ(rt->UnlockRect(0), kOk);
    EXPECT_EQ(rt->LockRect(0, &lr, nullptr, 0), kErrInvalidCall);  // writing a target is not allowed
}

// Destroying the texture while its level is bound must not leave the device drawing into it: the
// target reverts to the back buffer, and the following clear turns the back buffer's corner pixel
// green.
TEST_F(Targets, DestroyingTheCurrentTargetFallsBackToTheBackBuffer) {
    std::unique_ptr<Texture> rt;
    ASSERT_EQ(dev->CreateTexture(16, 16, 1, usage::kRenderTarget, Format::A8R8G8B8, Pool::Default, &rt), kOk);
    Surface* level0 = nullptr;
    ASSERT_EQ(rt->GetSurfaceLevel(0, &level0), kOk);
    // Null depth binds the texture level with no depth surface.
    ASSERT_EQ(dev->SetRenderTarget(level0, nullptr), kOk);
    rt.reset();
    EXPECT_EQ(dev->GetRenderTarget(), dev->GetBackBuffer());
    ASSERT_EQ(dev->Clear(0, nullptr, clear::kTarget, 0xFF00FF00, 1.0f, 0), kOk);
    EXPECT_EQ(Pixel(63, 63), 0xFF00FF00u);
}

// The 16-by-16 depth surface is smaller than the 32-by-32 colour target, so the pair is refused,
// and the render target still being the back buffer shows the failed call changed nothing.
TEST_F(Targets, RejectsMismatchedDepthSurface) {
    std::unique_ptr<Texture> rt;
    ASSERT_EQ(dev->CreateTexture(32, 32, 1, usage::kRenderTarget, Format::A8R8G8B8, Pool::Default, &rt), kOk);
    std::unique_ptr<Surface> small;
    ASSERT_EQ(dev->CreateDepthStencilSurface(16, 16, Format::D16, MultisampleType::None, &small), kOk);
    Surface* level0 = nullptr;
    ASSERT_EQ(rt->GetSurfaceLevel(0, &level0), kOk);
    EXPECT_EQ(dev->SetRenderTarget(level0, small.get()), kErrInvalidCall);
    EXPECT_EQ(dev->GetRenderTarget(), dev->GetBackBuffer());
}

// Ramp entries are 16-bit; their high byte is the output level.
TEST_F(Targets, GammaRampAppliesToThePresentedPicture) {
    auto ramp = [](int g) {
        GammaRamp r;
        for (int i = 0; i < 256; ++i) {
            int v;
            // At g of 100 or less each entry is slope times i with slope 256 - 2(100 - g), so its
            // high byte scales the level linearly: g=100 gives slope 256, the identity, and g=0
            // gives slope 56, so entry 255 is 14280 (high byte 55) and entry 128 is 7168 (high
            // byte 28), matching the darkest case.
            if (g <= 100) {
                v = (256 - 2 * (100 - g)) * i;
            } else {
                // Above 100 the ramp ends at 65355 (high byte 255) and drops by step per entry
                // below it; g=200 gives step 106, so entry 128 is 65355 - 106 * 127 = 51893 (high
                // byte 202) and entry 0 is 38325 (high byte 149).
                const int step = static_cast<int>(256.0f - 1.5f * static_cast<float>(g - 100));
                v = 65355 - step * (255 - i);
            }
            r.red[i] = r.green[i] = r.blue[i] = static_cast<std::uint16_t>(v);
        }
        return r;
    };
    struct Case {
        const char* name;
        int g;
        std::uint32_t expected;  // for the colour (255, 128, 0)
    };
    const Case cases[] = {
        {"neutral_100", 100, Rgb(255, 128, 0)},
        {"darkest_0", 0, Rgb(55, 28, 0)},
        {"lifted_200", 200, Rgb(255, 202, 149)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets a ramp, clears the back buffer to (255, 128, 0), presents and reads the
        // presented image, which is the only place the ramp should show.
        dev->SetGammaRamp(gamma::kCalibrate, ramp(c.g));
        ASSERT_EQ(dev->Clear(0, nullptr, clear::kTarget, Rgb(255, 128, 0), 1.0f, 0), kOk);
        ASSERT_EQ(dev->Present(), kOk);
        Image img;
        ASSERT_EQ(dev->ReadPresentedImage(&img), kOk);
        EXPECT_EQ(img.At(10, 10), c.expected);
        EXPECT_EQ(Pixel(10, 10), Rgb(255, 128, 0));  // the back buffer itself is untouched
    }
    GammaRamp back;
    dev->GetGammaRamp(&back);
    // GetGammaRamp returns the last ramp set, the g=200 one, whose top entry is 65355.
    EXPECT_EQ(back.red[255], 65355);
}

// The presented picture is opaque even over a back buffer with alpha, whether the ramp is the identity
// (copied as it is) or changes the colours (the final pass).
TEST_F(Targets, PresentedPictureIsOpaqueOverABackBufferWithAlpha) {
    // The fixture's device is destroyed first and a 16-by-16 device with a back buffer format that
    // carries alpha takes its place; dev is repointed so the fixture helpers use it.
    owned.reset();
    PresentParameters pp = Params(16, 16);
    pp.BackBufferFormat = Format::A8R8G8B8;
    ASSERT_EQ(d3d->CreateDevice(0, DevType::Hal, PresentTarget::Headless(16, 16), create::kHardwareVertexProcessing,
                                &pp, &owned),
              kOk);
    dev = owned.get();
    struct Case {
        const char* name;
        int slope;  // ramp entry = slope * i: 256 is the identity, 128 halves every level
        std::uint32_t expected;
    };
    for (const Case& c : {Case{"identity", 256, 0xFFFF8000u}, Case{"halved", 128, 0xFF7F4000u}}) {
        SCOPED_TRACE(c.name);
        GammaRamp ramp;
        // With slope 128, the level 0xFF becomes 32640 (high byte 0x7F) and 0x80 becomes 16384
        // (high byte 0x40), giving 0xFF7F4000; slope 256 keeps 0xFF8000. Both expect alpha 0xFF
        // although the clear colour's alpha is 0x40.
        for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<std::uint16_t>(c.slope * i);
        dev->SetGammaRamp(gamma::kCalibrate, ramp);
        ASSERT_EQ(dev->Clear(0, nullptr, clear::kTarget, 0x40FF8000u, 1.0f, 0), kOk);
        ASSERT_EQ(dev->Present(), kOk);
        Image img;
        ASSERT_EQ(dev->ReadPresentedImage(&img), kOk);
        EXPECT_EQ(img.At(3, 3), c.expected);
        EXPECT_EQ(Pixel(3, 3), 0x40FF8000u);  // the back buffer keeps its alpha
    }
}

// Walks the device through loss and reset: while lost, setters still succeed but drawing,
// presenting and Reset report the loss; after restore a Reset is required, it brings back default
// state, and the managed texture and vertex buffer still draw.
TEST_F(Targets, LossResetAndManagedResourcesSurvive) {
    auto tex = MakeTexture(1, 1, [](std::uint32_t, std::uint32_t) { return 0xFF20C040u; });
    std::unique_ptr<VertexBuffer> vb;
    // The buffer is in the managed pool, so its contents are expected to outlive the reset; it
    // holds a two-triangle strip whose corners lie at 0 and 64.
    ASSERT_EQ(dev->CreateVertexBuffer(4 * sizeof(ScreenVertex), usage::kWriteOnly, 0x144, Pool::Managed, &vb), kOk);
    void* p = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &p, 0), kOk);
    const ScreenVertex quad[4] = {{0, 64, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                                  {0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                  {64, 64, 0.5f, 1, 0xFFFFFFFF, 1, 1},
                                  {64, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0}};
    std::memcpy(p, quad, sizeof quad);
    ASSERT_EQ(vb->Unlock(), kOk);
    // Lighting is switched off before the loss so that reading it back as 1 after the reset shows
    // the default was restored rather than kept.
    ASSERT_EQ(dev->SetRenderState(RenderState::Lighting, false), kOk);

    dev->SimulateLoss();
    EXPECT_EQ(dev->TestCooperativeLevel(), kErrDeviceLost);
    EXPECT_EQ(dev->Present(), kErrDeviceLost);
    // Binding a stream and a vertex format is accepted while lost; only the draw itself reports
    // the loss.
    ASSERT_EQ(dev->SetStreamSource(0, vb.get(), sizeof(ScreenVertex)), kOk);
    ASSERT_EQ(dev->SetVertexShader(0x144), kOk);
    EXPECT_EQ(dev->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), kErrDeviceLost);
    PresentParameters pp = Params(kSize, kSize);
    EXPECT_EQ(dev->Reset(&pp), kErrDeviceLost);  // not yet resettable
    dev->SimulateRestore();
    // Once restored, the device is no longer lost but still needs Reset, and only after it does
    // the level report kOk.
    EXPECT_EQ(dev->TestCooperativeLevel(), kErrDeviceNotReset);
    ASSERT_EQ(dev->Reset(&pp), kOk);
    EXPECT_EQ(dev->TestCooperativeLevel(), kOk);

    // Defaults are back.
    std::uint32_t v = 0;
    ASSERT_EQ(dev->GetRenderState(RenderState::Lighting, &v), kOk);
    EXPECT_EQ(v, 1u);
    // Reset also unbinds the texture, so the texture and the stream are bound again before
    // drawing.
    EXPECT_EQ(dev->GetTexture(0), nullptr);

    ASSERT_EQ(dev->Clear(0, nullptr, clear::kTarget | clear::kZBuffer, 0xFF000000, 1.0f, 0), kOk);
    ASSERT_EQ(dev->SetTexture(0, tex.get()), kOk);
    ASSERT_EQ(dev->SetStreamSource(0, vb.get(), sizeof(ScreenVertex)), kOk);
    ASSERT_EQ(dev->SetVertexShader(0x144), kOk);
    ASSERT_EQ(dev->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), kOk);
    // The 1-by-1 texture has one colour, so the centre pixel shows it only if both managed
    // resources survived the reset.
    EXPECT_EQ(Pixel(32, 32), 0xFF20C040u);
}

// Runs only where 4-sample X8R8G8B8 buffers are reported; the left half of a 32-by-32 multisampled
// back buffer is drawn white, and the presented image must be white at (4, 4) and still the black
// clear at (28, 4).
TEST_F(Targets, MultisampledBackBufferPresents) {
    if (d3d->CheckDeviceMultiSampleType(0, DevType::Hal, Format::X8R8G8B8, false, MultisampleType::Samples4) != kOk)
        GTEST_SKIP() << "the GL implementation offers no 4-sample buffers";
    MakeDevice(32, 32, Format::D24S8, MultisampleType::Samples4);
    ASSERT_EQ(dev->Clear(0, nullptr, clear::kTarget | clear::kZBuffer, 0xFF000000, 1.0f, 0), kOk);
    DrawQuad(0, 0, 16, 32, 0xFFFFFFFF);
    ASSERT_EQ(dev->Present(), kOk);
    Image img;
    ASSERT_EQ(dev->ReadPresentedImage(&img), kOk);
    EXPECT_EQ(img.At(4, 4), 0xFFFFFFFFu);
    EXPECT_EQ(img.At(28, 4), 0xFF000000u);
}

}  // namespace
}  // namespace vm::d3d::test

namespace vm::d3d::test {
namespace {

// Regression: Reset cleared the new depth buffer with whatever depth-write and scissor state the
// last draws had left in GL, so after a pass without depth writes the fresh buffer kept stale
// depth and hid everything drawn next.
TEST_F(Targets, ResetClearsDepthWhateverTheLastDrawsLeft) {
    // Depth is cleared to 0.0, then a quad is drawn with depth writes off and an 8-by-8 viewport,
    // and that state is still set when Reset is called.
    ASSERT_EQ(dev->Clear(0, nullptr, clear::kTarget | clear::kZBuffer, 0xFF000000, 0.0f, 0), kOk);
    ASSERT_EQ(dev->SetRenderState(RenderState::ZWriteEnable, false), kOk);
    ASSERT_EQ(dev->SetViewport(Viewport{0, 0, 8, 8, 0, 1}), kOk);
    DrawQuad(0, 0, 8, 8, 0xFFFFFFFF);
    PresentParameters pp = Params(kSize, kSize);
    ASSERT_EQ(dev->Reset(&pp), kOk);
    // Only colour is cleared after the reset, so the green quad at depth 0.99 can pass the depth
    // test only if Reset itself cleared the new depth buffer, whatever write and viewport state
    // the last draw left.
    ASSERT_EQ(dev->Clear(0, nullptr, clear::kTarget, 0xFF000000, 1.0f, 0), kOk);
    DrawQuad(0, 0, 64, 64, 0xFF00FF00, 0.99f);
    EXPECT_EQ(Pixel(32, 32), 0xFF00FF00u);
}

}  // namespace
}  // namespace vm::d3d::test
