// Culling by screen winding and the depth test.

#include "d3d_test_util.h"

namespace vm::d3d::test {
namespace {

// XyzColor is a position followed by a packed colour, the layout that fvf::kXyz | fvf::kDiffuse
// describes. Triangle passes its size as the stride.
struct XyzColor {
    float x, y, z;
    Color c;
};

// Every draw starts unlit, so vertex colours reach the target unchanged. The projection uses a
// field of view of about π/2 with aspect 1 and planes at 1 and 100, which keeps the triangles at z
// = 5 well inside the frustum.
struct Raster : DeviceFixture {
    void SetUp() override {
        DeviceFixture::SetUp();
        // When the base fixture skipped, there is no usable device, so nothing below may run.
        if (IsSkipped()) return;
        ASSERT_EQ(dev->SetRenderState(RenderState::Lighting, false), kOk);
        ASSERT_EQ(dev->SetTransform(TransformState::Projection, PerspectiveFovLH(1.5707964f, 1, 1, 100)), kOk);
        // Depth is cleared to 1.0 so the first surface drawn anywhere passes a LessEqual test.
        ASSERT_EQ(dev->Clear(0, nullptr, clear::kTarget | clear::kZBuffer, 0xFF000000, 1.0f, 0), kOk);
    }
    void Triangle(bool clockwiseOnScreen, float xOffset, Color c) {
        // In the left-handed view (x right, y up, looking down +z) the screen shows y upward, so
        // (-1,-1) → (-1,1) → (1,-1) runs clockwise as seen.
        XyzColor cw[3] = {{-1 + xOffset, -1, 5, c}, {-1 + xOffset, 1, 5, c}, {1 + xOffset, -1, 5, c}};
        // Swapping the last two vertices reverses the winding while covering exactly the same
        // pixels, so only culling can make the two cases differ.
        if (!clockwiseOnScreen) std::swap(cw[1], cw[2]);
        ASSERT_EQ(dev->SetVertexShader(fvf::kXyz | fvf::kDiffuse), kOk);
        ASSERT_EQ(dev->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, cw, sizeof(XyzColor)), kOk);
    }
};

TEST_F(Raster, CullingFollowsScreenWinding) {
    struct Case {
        const char* name;
        Cull cull;
        bool cwVisible, ccwVisible;
    };
    const Case cases[] = {
        {"default_ccw_culls_counter_clockwise", Cull::CCW, true, false},
        {"cw_culls_clockwise", Cull::CW, false, true},
        {"none_draws_both", Cull::None, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The target is cleared per case so triangles kept by an earlier cull mode cannot pass for
        // this one's.
        ASSERT_EQ(dev->Clear(0, nullptr, clear::kTarget | clear::kZBuffer, 0xFF000000, 1.0f, 0), kOk);
        ASSERT_EQ(dev->SetRenderState(RenderState::CullMode, c.cull), kOk);
        // With the offset of -2.5, x runs from -3.5 to -1.5 at z = 5. That projects to x/z from
        // -0.7 to -0.3, which is pixels 9.6 to 22.4 on the 64-pixel target. y from -1 to 1 becomes
        // pixels 38.4 up to 25.6.
        Triangle(true, -2.5f, 0xFFFF0000);  // left half of the screen
        Triangle(false, 2.5f, 0xFF00FF00);  // right half
        const Image img = Target();
        // Near each triangle's right-angle corner (pixels 9.6 and 41.6, 38.4), well inside it.
        EXPECT_EQ(img.At(12, 36), c.cwVisible ? 0xFFFF0000u : 0xFF000000u);
        EXPECT_EQ(img.At(44, 36), c.ccwVisible ? 0xFF00FF00u : 0xFF000000u);
    }
}

TEST_F(Raster, MirroredWorldFlipsWindingAndCullCwRestoresIt) {
    // Reflecting y turns a clockwise triangle counter-clockwise on screen: the mirrored hall pass
    // culls clockwise to keep the same faces.
    ASSERT_EQ(dev->SetTransform(TransformState::World, Scaling(1, -1, 1)), kOk);
    Triangle(true, -2.5f, 0xFFFF0000);
    // After the mirror, the right-angle corner sits at y = +1, near pixel 25.6, so (12, 28) lies
    // inside the triangle. The default CCW cull removes it.
    EXPECT_EQ(Pixel(12, 28), 0xFF000000u);
    ASSERT_EQ(dev->SetRenderState(RenderState::CullMode, Cull::CW), kOk);
    Triangle(true, -2.5f, 0xFFFF0000);
    EXPECT_EQ(Pixel(12, 28), 0xFFFF0000u);
}

TEST_F(Raster, DepthTestAndDepthWrite) {
    struct Case {
        const char* name;
        bool zEnable, firstWrites;
        Cmp func;
        float secondZ;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"farther_hidden", true, true, Cmp::LessEqual, 0.7f, 0xFFFF0000},
        {"nearer_drawn", true, true, Cmp::LessEqual, 0.3f, 0xFF00FF00},
        {"equal_passes_lessequal", true, true, Cmp::LessEqual, 0.5f, 0xFF00FF00},
        {"equal_fails_less", true, true, Cmp::Less, 0.5f, 0xFFFF0000},
        {"no_write_lets_farther_through", true, false, Cmp::LessEqual, 0.7f, 0xFF00FF00},
        {"z_off_draws_over", false, true, Cmp::LessEqual, 0.9f, 0xFF00FF00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(dev->Clear(0, nullptr, clear::kTarget | clear::kZBuffer, 0xFF000000, 1.0f, 0), kOk);
        // Depth is always cleared and the first quad is always drawn at z = 0.5, so each case
        // differs only in its z settings and the second quad's depth.
        ASSERT_EQ(dev->SetRenderState(RenderState::ZEnable, c.zEnable ? ZBuffer::True : ZBuffer::False), kOk);
        ASSERT_EQ(dev->SetRenderState(RenderState::ZFunc, c.func), kOk);
        ASSERT_EQ(dev->SetRenderState(RenderState::ZWriteEnable, c.firstWrites), kOk);
        DrawQuad(0, 0, 64, 64, 0xFFFF0000, 0.5f);
        // The second quad's own depth write does not affect the pixel read. Only whether the red
        // quad wrote depth matters.
        ASSERT_EQ(dev->SetRenderState(RenderState::ZWriteEnable, true), kOk);
        // In no_write_lets_farther_through, depth is still 1.0 after the red quad, so green at 0.7
        // passes. In z_off_draws_over, no comparison happens, so green at 0.9 covers red.
        DrawQuad(0, 0, 64, 64, 0xFF00FF00, c.secondZ);
        EXPECT_EQ(Pixel(32, 32), c.expected);
    }
}

}  // namespace
}  // namespace vm::d3d::test
