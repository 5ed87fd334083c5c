/*
 * Provides the helpers for the device tests. These are row-vector matrix builders, a fixture
 * sharing one lazily created headless device across all tests, pixel readback, a screen-space quad
 * drawer and channel-wise colour checks. SetUp creates the shared object and device once, skips
 * when creation failed, and resets the device before each test. MakeDevice swaps dev to a device
 * owned by the test, and TearDown releases it and restores the shared one.
 */
#include "d3d_test_util.h"

#include <cstdio>
#include <cstdlib>

namespace vm::d3d::test {

// The builders below set only their own entries, so each relies on a default Matrix being the
// identity.
Matrix Identity() { return Matrix{}; }

Matrix Translation(float x, float y, float z) {
    Matrix m;
    // With row vectors the translation sits in the fourth row: (px, py, pz, 1)·m adds x, y and z.
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

Matrix Scaling(float x, float y, float z) {
    Matrix m;
    m.m[0][0] = x, m.m[1][1] = y, m.m[2][2] = z;
    return m;
}

Matrix RotationY(float a) {
    Matrix m;
    // For a = π/2, row 0 becomes (0, 0, -1), so the x axis turns onto -z.
    m.m[0][0] = std::cos(a), m.m[0][2] = -std::sin(a);
    m.m[2][0] = std::sin(a), m.m[2][2] = std::cos(a);
    return m;
}

// Computes a·b; for a row vector v, v·a·b applies a first. For example, Mul(Translation(1,0,0),
// Scaling(2,2,2)).m[3][0] is 2.
Matrix Mul(const Matrix& a, const Matrix& b) {
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

Matrix PerspectiveFovLH(float fovY, float aspect, float zn, float zf) {
    const float ys = 1.0f / std::tan(fovY / 2), xs = ys / aspect;
    Matrix m;
    m.m[0][0] = xs, m.m[1][1] = ys;
    // m[2][3] = 1 copies view z into w. The depth row maps z = zn to 0 and z = zf to zf/zf = 1
    // after the divide.
    m.m[2][2] = zf / (zf - zn), m.m[2][3] = 1;
    // m[3][3] must be cleared, or the identity's 1 would be added to w.
    m.m[3][2] = -zn * zf / (zf - zn), m.m[3][3] = 0;
    return m;
}

Matrix OrthoLH(float w, float h, float zn, float zf) {
    Matrix m;
    // Maps x in -w/2..w/2 to -1..1 and depth zn..zf to 0..1; OrthoLH(2, 2, 0, 100) puts z = 10 at
    // depth 0.1.
    m.m[0][0] = 2 / w, m.m[1][1] = 2 / h, m.m[2][2] = 1 / (zf - zn);
    m.m[3][2] = -zn / (zf - zn);
    return m;
}

namespace {
std::unique_ptr<Direct3D> g_d3d;
std::unique_ptr<Device> g_dev;
// Set on the first attempt even if creation fails, so later tests skip at once instead of
// retrying.
bool g_tried = false;
}  // namespace

PresentParameters DeviceFixture::Params(std::uint32_t w, std::uint32_t h, Format depth, MultisampleType ms) {
    PresentParameters pp;
    pp.BackBufferWidth = w;
    pp.BackBufferHeight = h;
    pp.BackBufferFormat = Format::X8R8G8B8;
    pp.MultiSampleType = ms;
    pp.Windowed = true;
    // Passing Format::Unknown as depth turns off the automatic depth-stencil buffer.
    pp.EnableAutoDepthStencil = depth != Format::Unknown;
    pp.AutoDepthStencilFormat = depth;
    return pp;
}

void DeviceFixture::SetUp() {
    if (!g_tried) {
        g_tried = true;
        ObjectOptions o;
        o.headless = true;
        g_d3d = Direct3D::Create(kSdkVersion, o);
        if (g_d3d) {
            PresentParameters pp = Params(kSize, kSize);
            g_d3d->CreateDevice(0, DevType::Hal, PresentTarget::Headless(kSize, kSize),
                                create::kHardwareVertexProcessing, &pp, &g_dev);
        }
    }
    if (!g_d3d || !g_dev) GTEST_SKIP() << "no OpenGL implementation reachable (needs Mesa's EGL surfaceless platform)";
    d3d = g_d3d.get();
    dev = g_dev.get();
    PresentParameters pp = Params(kSize, kSize);
    // SimulateRestore, then Reset brings the shared device back to a kSize square target and
    // default state, whatever the previous test did.
    dev->SimulateRestore();
    ASSERT_EQ(dev->Reset(&pp), kOk);
}

void DeviceFixture::TearDown() {
    // Releases the test's own device first; dev may point at it and is reassigned in the next
    // SetUp.
    owned.reset();
    // If a test left the shared device lost, it is restored here.
    if (g_dev && g_dev->GetCooperativeState() != CooperativeState::Ready) g_dev->SimulateRestore();
}

void DeviceFixture::MakeDevice(std::uint32_t w, std::uint32_t h, Format depth, MultisampleType ms) {
    // Any earlier own device is released before the new one replaces it, while the shared device
    // stays in g_dev.
    owned.reset();
    PresentParameters pp = Params(w, h, depth, ms);
    ASSERT_EQ(d3d->CreateDevice(0, DevType::Hal, PresentTarget::Headless(w, h), create::kHardwareVertexProcessing, &pp,
                                &owned),
              kOk);
    ASSERT_TRUE(owned);
    dev = owned.get();
}

Image DeviceFixture::Target() {
    Image img;
    // EXPECT rather than ASSERT because the helper returns a value; on failure the image stays
    // default-constructed.
    EXPECT_EQ(dev->ReadRenderTarget(&img), kOk);
    return img;
}

std::uint32_t DeviceFixture::Pixel(std::uint32_t x, std::uint32_t y) {
    Image img = Target();
    // Each call reads back the whole target, and a coordinate outside it returns a fixed value
    // instead of indexing the image.
    if (x >= img.width || y >= img.height) return 0xDEADBEEF;
    return img.At(x, y);
}

void DeviceFixture::DrawQuad(float x0, float y0, float x1, float y1, Color color, float z, float u0, float v0, float u1,
                             float v1) {
    // The order bottom-left, top-left, bottom-right, top-right lets a two-triangle strip cover the
    // rectangle; rhw 1 keeps the positions in pixels.
    const ScreenVertex v[4] = {{x0, y1, z, 1, color, u0, v1},
                               {x0, y0, z, 1, color, u0, v0},
                               {x1, y1, z, 1, color, u1, v1},
                               {x1, y0, z, 1, color, u1, v0}};
    ASSERT_EQ(dev->SetVertexShader(0x144), kOk);
    ASSERT_EQ(dev->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(ScreenVertex)), kOk);
}

::testing::AssertionResult ColorNear(std::uint32_t actual, std::uint32_t expected, int tolerance) {
    // Checks all four bytes, alpha included; 0xFF102030 against 0xFF10201F differs by 1 in blue
    // and passes at tolerance 2.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF), e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "got 0x%08X, expected 0x%08X (±%d)", actual, expected, tolerance);
            return ::testing::AssertionFailure() << buf;
        }
    }
    return ::testing::AssertionSuccess();
}

std::uint32_t Rgb(int r, int g, int b) {
    // Inputs are not clamped, so a value outside 0..255 spills into the neighbouring byte.
    return 0xFF000000u | static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
           static_cast<std::uint32_t>(b);
}

std::uint32_t Rgbf(float r, float g, float b) {
    // Clamps to 0..1, scales by 255 and rounds half away from zero: 0.5 gives 127.5, which becomes
    // 128.
    auto c = [](float f) { return static_cast<int>(std::lround(std::fmin(std::fmax(f, 0.0f), 1.0f) * 255.0f)); };
    return Rgb(c(r), c(g), c(b));
}

}  // namespace vm::d3d::test
