// Per-vertex lighting, checked on a camera-facing quad whose four corners light identically, so
// every pixel carries the value computed by hand.

#include <cmath>

#include "d3d_test_util.h"

namespace vm::d3d::test {
namespace {

// Matches the PosNormal layout used by DrawQuad3D.
constexpr std::uint32_t kPosNormal = fvf::kXyz | fvf::kNormal;

struct Lighting : DeviceFixture {
    void SetUp() override {
        DeviceFixture::SetUp();
        // GTEST_SKIP in the base SetUp only leaves that function, so this one must check and
        // return too.
        if (IsSkipped()) return;
        // This projection maps the quad's x and y range -1..1 onto the whole 64 × 64 target, so
        // pixel (32, 32) is always covered and z = 10 lands at depth 0.1.
        ASSERT_EQ(dev->SetTransform(TransformState::Projection, OrthoLH(2, 2, 0, 100)), kOk);
        ASSERT_EQ(dev->Clear(0, nullptr, clear::kTarget | clear::kZBuffer, 0xFF000000, 1.0f, 0), kOk);
    }
    // Quad spanning x, y in [-1, 1] at z = 10, facing the camera (normal toward -z).
    void DrawQuad3D() {
        const PosNormal v[4] = {
            {-1, -1, 10, 0, 0, -1}, {-1, 1, 10, 0, 0, -1}, {1, -1, 10, 0, 0, -1}, {1, 1, 10, 0, 0, -1}};
        ASSERT_EQ(dev->SetVertexShader(kPosNormal), kOk);
        ASSERT_EQ(dev->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(PosNormal)), kOk);
    }
    // With material diffuse and ambient at 1, the pixel shows the light's terms unchanged.
    static Material White() {
        Material m;
        m.Diffuse = {1, 1, 1, 1};
        m.Ambient = {1, 1, 1, 1};
        return m;
    }
};

// Light on the quad's axis, √2 in front of it: every corner is at distance 2 with N·L = √2 / 2.
TEST_F(Lighting, PointLightAttenuationAndRange) {
    struct Case {
        const char* name;
        float a0, a1, a2, range;
        float expected;  // (0.3 · N·L + 0.1 ambient) · attenuation, grey
    };
    const float ndl = std::sqrt(2.0f) / 2;
    // Attenuation is 1/(a0 + a1·d + a2·d²) at d = 2. Linear gives 1/0.5 = 2, quadratic 1/(0.5 +
    // 0.125·4) = 1 and constant 1/2 = 0.5. A range of 1.9 is shorter than d, so the light is
    // dropped.
    const Case cases[] = {
        {"linear", 0, 0.25f, 0, 10, (0.3f * ndl + 0.1f) * 2.0f},
        {"quadratic", 0.5f, 0, 0.125f, 10, (0.3f * ndl + 0.1f) * 1.0f},
        {"constant", 2, 0, 0, 10, (0.3f * ndl + 0.1f) * 0.5f},
        {"zero_denominator_counts_as_one", 0, 0, 0, 10, 0.3f * ndl + 0.1f},
        {"beyond_range_nothing_not_even_ambient", 0, 0.25f, 0, 1.9f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Light l;
        l.Type = LightType::Point;
        l.Diffuse = {0.3f, 0.3f, 0.3f, 1};
        l.Ambient = {0.1f, 0.1f, 0.1f, 1};
        l.Position = {0, 0, 10 - std::sqrt(2.0f)};
        l.Range = c.range;
        l.Attenuation0 = c.a0, l.Attenuation1 = c.a1, l.Attenuation2 = c.a2;
        ASSERT_EQ(dev->SetLight(0, l), kOk);
        ASSERT_EQ(dev->LightEnable(0, true), kOk);
        ASSERT_EQ(dev->SetMaterial(White()), kOk);
        DrawQuad3D();
        // All corners light equally, so the centre pixel carries the exact value, and Rgbf's
        // rounding matches the device to within 2 steps.
        EXPECT_TRUE(ColorNear(Pixel(32, 32), Rgbf(c.expected, c.expected, c.expected)));
    }
}

TEST_F(Lighting, DirectionalLightIsNormalisedAndIgnoresRange) {
    struct Case {
        const char* name;
        Vector3 direction;
        Matrix world;
        float expected;
    };
    const float c45 = std::sqrt(0.5f);
    // Lighting uses N·(-direction) after normalising, with N = (0, 0, -1). (0, 0, 5) gives 1, and
    // (0, -1, 1) gives 1/√2. (0, 0, -1) gives -1, which clamps to 0. A world scale of 0.5 must not
    // dim the light, since normals are renormalised.
    const Case cases[] = {
        {"head_on", {0, 0, 1}, Identity(), 0.8f},
        {"unnormalised_direction", {0, 0, 5}, Identity(), 0.8f},
        {"at_45_degrees", {0, -1, 1}, Identity(), 0.8f * c45},
        {"from_behind_is_dark", {0, 0, -1}, Identity(), 0.0f},
        {"scaled_object_normals_renormalised", {0, 0, 1}, Scaling(0.5f, 0.5f, 0.5f), 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Light l;
        l.Type = LightType::Directional;
        l.Diffuse = {0.8f, 0.8f, 0.8f, 1};
        l.Direction = c.direction;
        l.Range = 0;          // ignored for directional lights
        l.Attenuation0 = 10;  // ignored too
        ASSERT_EQ(dev->SetLight(3, l), kOk);
        ASSERT_EQ(dev->LightEnable(3, true), kOk);
        ASSERT_EQ(dev->SetMaterial(White()), kOk);
        ASSERT_EQ(dev->SetTransform(TransformState::World, c.world), kOk);
        DrawQuad3D();
        EXPECT_TRUE(ColorNear(Pixel(32, 32), Rgbf(c.expected, c.expected, c.expected)));
    }
}

// emissive + material ambient × (render-state ambient + light ambient); no diffuse material.
TEST_F(Lighting, MaterialAmbientTakesRenderStateAndLightAmbient) {
    Light l;
    l.Type = LightType::Directional;
    l.Direction = {0, 0, 1};
    l.Diffuse = {1, 1, 1, 1};
    l.Ambient = {0.2f, 0.4f, 0.6f, 1};
    ASSERT_EQ(dev->SetLight(0, l), kOk);
    ASSERT_EQ(dev->LightEnable(0, true), kOk);
    Material m;
    m.Ambient = {0.5f, 0.5f, 1.0f, 1};
    m.Emissive = {0.1f, 0, 0, 0};
    ASSERT_EQ(dev->SetMaterial(m), kOk);
    ASSERT_EQ(dev->SetRenderState(RenderState::Ambient, 0x00202020u), kOk);
    DrawQuad3D();
    // rs is the ambient render state's 0x20 per channel, and the light's diffuse adds nothing with
    // a zero material diffuse. Red is 0.1 + 0.5·(0.125 + 0.2) ≈ 0.263, which rounds to 67; blue is
    // 0.125 + 0.6 ≈ 0.725, which rounds to 185.
    const float rs = 32.0f / 255.0f;
    EXPECT_TRUE(ColorNear(Pixel(32, 32), Rgbf(0.1f + 0.5f * (rs + 0.2f), 0.5f * (rs + 0.4f), 1.0f * (rs + 0.6f))));

    // A disabled light adds nothing, its ambient part included.
    ASSERT_EQ(dev->LightEnable(0, false), kOk);
    DrawQuad3D();
    EXPECT_TRUE(ColorNear(Pixel(32, 32), Rgbf(0.1f + 0.5f * rs, 0.5f * rs, rs)));
}

TEST_F(Lighting, LightingOffUsesVertexColour) {
    // With lighting off, the vertex colour passes through untouched, so the tolerance is only one
    // step.
    ASSERT_EQ(dev->SetRenderState(RenderState::Lighting, false), kOk);
    const LitVertex v[4] = {{-1, -1, 10, 0, 0, -1, 0xFF4080C0, 0, 0},
                            {-1, 1, 10, 0, 0, -1, 0xFF4080C0, 0, 0},
                            {1, -1, 10, 0, 0, -1, 0xFF4080C0, 0, 0},
                            {1, 1, 10, 0, 0, -1, 0xFF4080C0, 0, 0}};
    ASSERT_EQ(dev->SetVertexShader(0x152), kOk);
    ASSERT_EQ(dev->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(LitVertex)), kOk);
    EXPECT_TRUE(ColorNear(Pixel(32, 32), 0xFF4080C0, 1));
}

// XYZB1: one weight per vertex, the second matrix takes 1 − weight.
TEST_F(Lighting, VertexBlendingWithTwoMatrices) {
    // Layout of fvf::kXyzB1 | fvf::kDiffuse: a position, one blend weight and a colour.
    struct BlendVertex {
        float x, y, z, w0;
        Color color;
    };
    struct Case {
        const char* name;
        float weight;
        std::uint32_t litX, darkX;  // pixel columns on and off the quad
    };
    // The blended x offset is w·(-0.5) + (1 - w)·0.5. Weight 1 centres the ±0.25 quad at -0.5,
    // covering columns 8..24; weight 0 centres it at 0.5, covering 40..56; and 0.5 centres it at
    // 0, covering 24..40.
    const Case cases[] = {
        {"all_first_matrix", 1.0f, 16, 48},
        {"all_second_matrix", 0.0f, 48, 16},
        {"halfway", 0.5f, 32, 16},
    };
    ASSERT_EQ(dev->SetRenderState(RenderState::Lighting, false), kOk);
    ASSERT_EQ(dev->SetRenderState(RenderState::VertexBlend, VertexBlend::Weights1), kOk);
    ASSERT_EQ(dev->SetTransform(WorldMatrix(0), Translation(-0.5f, 0, 0)), kOk);
    ASSERT_EQ(dev->SetTransform(WorldMatrix(1), Translation(0.5f, 0, 0)), kOk);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case clears first, so the previous case's quad cannot light the dark column.
        ASSERT_EQ(dev->Clear(0, nullptr, clear::kTarget | clear::kZBuffer, 0xFF000000, 1.0f, 0), kOk);
        const float s = 0.25f;
        const BlendVertex v[4] = {{-s, -s, 10, c.weight, 0xFFFFFFFF},
                                  {-s, s, 10, c.weight, 0xFFFFFFFF},
                                  {s, -s, 10, c.weight, 0xFFFFFFFF},
                                  {s, s, 10, c.weight, 0xFFFFFFFF}};
        ASSERT_EQ(dev->SetVertexShader(fvf::kXyzB1 | fvf::kDiffuse), kOk);
        ASSERT_EQ(dev->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(BlendVertex)), kOk);
        const Image img = Target();
        EXPECT_EQ(img.At(c.litX, 32), 0xFFFFFFFFu);
        EXPECT_EQ(img.At(c.darkX, 32), 0xFF000000u);
    }
}

TEST_F(Lighting, MultiplyTransformOrder) {
    ASSERT_EQ(dev->SetTransform(TransformState::World, Translation(1, 0, 0)), kOk);
    ASSERT_EQ(dev->MultiplyTransform(TransformState::World, Scaling(2, 2, 2)), kOk);
    Matrix m;
    ASSERT_EQ(dev->GetTransform(TransformState::World, &m), kOk);
    // Scaling × translation: the given scaling applies first, so the translation stays 1.
    EXPECT_FLOAT_EQ(m.m[3][0], 1.0f);
    // Mul(Translation(1, 0, 0), Scaling(2, 2, 2)) would instead give a translation of 2, which
    // makes the device's order visible.
    EXPECT_FLOAT_EQ(m.m[0][0], 2.0f);
}

}  // namespace
}  // namespace vm::d3d::test
