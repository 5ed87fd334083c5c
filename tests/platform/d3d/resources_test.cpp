// Buffers and textures against bad arguments: bounded locks, index checks at draw time, resources
// outliving their bindings or their device.

#include <cstring>

#include "d3d_test_util.h"

namespace vm::d3d::test {
namespace {

using Resources = DeviceFixture;

TEST_F(Resources, LockRangesAreChecked) {
    std::unique_ptr<VertexBuffer> vb;
    // The buffer is 100 bytes, which sets the bounds for the lock cases below.
    ASSERT_EQ(dev->CreateVertexBuffer(100, usage::kWriteOnly, 0x144, Pool::Managed, &vb), kOk);
    struct Case {
        const char* name;
        std::uint32_t offset, size;
        Result expected;
    };
    // A size of 0 means "to the end", so "whole" locks all 100 bytes. Ending exactly at byte 100
    // passes, 60 + 41 = 101 fails, and an offset of 101 fails even with size 0. In
    // "wrapping_size", 8 + 0xFFFFFFFC wraps to 4 in 32 bits, and the lock must still refuse it.
    const Case cases[] = {
        {"whole", 0, 0, kOk},
        {"tail", 60, 40, kOk},
        {"past_end", 60, 41, kErrInvalidCall},
        {"offset_past_end", 101, 0, kErrInvalidCall},
        {"wrapping_size", 8, 0xFFFFFFFCu, kErrInvalidCall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pointer starts as a non-null sentinel, so the failing cases show that Lock writes
        // null on failure rather than leaving the old value.
        void* p = reinterpret_cast<void*>(1);
        EXPECT_EQ(vb->Lock(c.offset, c.size, &p, 0), c.expected);
        if (c.expected == kOk) {
            EXPECT_NE(p, nullptr);
            // A second lock while one is held is refused. The Unlock that follows releases the one
            // successful lock.
            EXPECT_EQ(vb->Lock(0, 0, &p, 0), kErrInvalidCall);  // one lock at a time
            EXPECT_EQ(vb->Unlock(), kOk);
        } else {
            EXPECT_EQ(p, nullptr);
        }
    }
    // Every lock has already been released, so an unmatched Unlock is an invalid call.
    EXPECT_EQ(vb->Unlock(), kErrInvalidCall);

    std::unique_ptr<Texture> t;
    ASSERT_EQ(dev->CreateTexture(8, 8, 1, 0, Format::A8R8G8B8, Pool::Managed, &t), kOk);
    LockedRect lr;
    // With an 8-texel-wide level, a right edge of 9 is refused while 8 is accepted below, so the
    // right and bottom edges are exclusive.
    const Rect outside{4, 4, 9, 8};
    EXPECT_EQ(t->LockRect(0, &lr, &outside, 0), kErrInvalidCall);
    // The texture was created with a single level, so level 1 does not exist.
    EXPECT_EQ(t->LockRect(1, &lr, nullptr, 0), kErrInvalidCall);
    const Rect inside{4, 2, 8, 8};
    ASSERT_EQ(t->LockRect(0, &lr, &inside, 0), kOk);
    // The pitch is the full row, 8 texels × 4 bytes = 32, even for a rectangle starting at x = 4.
    EXPECT_EQ(lr.Pitch, 32);
    ASSERT_EQ(t->UnlockRect(0), kOk);
}

TEST_F(Resources, CreationRejectsBadSizesAndFormats) {
    Caps caps;
    ASSERT_EQ(dev->GetDeviceCaps(&caps), kOk);
    struct Case {
        const char* name;
        std::uint32_t w, h, levels, usage;
        Format format;
        Pool pool;
        Result expected;
    };
    // A levels value of 0 asks for the full chain. A 4×4 texture has only three levels (4, 2, 1),
    // so asking for 4 is refused. A render-target texture in the managed pool is refused, as is
    // any width one above the caps.
    const Case cases[] = {
        {"full_chain", 256, 64, 0, 0, Format::R5G6B5, Pool::Managed, kOk},
        {"zero_width", 0, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, kErrInvalidCall},
        {"over_caps", caps.MaxTextureWidth + 1, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, kErrInvalidCall},
        {"too_many_levels", 4, 4, 4, 0, Format::A8R8G8B8, Pool::Managed, kErrInvalidCall},
        {"depth_format", 4, 4, 1, 0, Format::D16, Pool::Managed, kErrInvalidCall},
        {"target_managed", 4, 4, 1, usage::kRenderTarget, Format::A8R8G8B8, Pool::Managed, kErrInvalidCall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Texture> t;
        EXPECT_EQ(dev->CreateTexture(c.w, c.h, c.levels, c.usage, c.format, c.pool, &t), c.expected);
        // A refused creation leaves the out pointer null, and a successful one fills it.
        EXPECT_EQ(t != nullptr, c.expected == kOk);
    }
    std::unique_ptr<VertexBuffer> vb;
    // Both a zero length and the largest 32-bit length are refused for vertex buffers.
    EXPECT_EQ(dev->CreateVertexBuffer(0, 0, 0x144, Pool::Managed, &vb), kErrInvalidCall);
    EXPECT_EQ(dev->CreateVertexBuffer(0xFFFFFFFFu, 0, 0x144, Pool::Managed, &vb), kErrInvalidCall);
    std::unique_ptr<IndexBuffer> ib;
    // An index buffer needs an index format. A colour format is an invalid call.
    EXPECT_EQ(dev->CreateIndexBuffer(6, 0, Format::A8R8G8B8, Pool::Managed, &ib), kErrInvalidCall);
}

// An index pointing past the vertex buffer must fail the draw, not read beyond the buffer.
TEST_F(Resources, IndexedDrawChecksIndicesAgainstTheVertexBuffer) {
    std::unique_ptr<VertexBuffer> vb;
    // The four vertices form a 64×64 red quad in screen coordinates, which the one successful draw
    // fills.
    ASSERT_EQ(dev->CreateVertexBuffer(4 * sizeof(ScreenVertex), 0, 0x144, Pool::Managed, &vb), kOk);
    void* p = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &p, 0), kOk);
    const ScreenVertex quad[4] = {{0, 64, 0.5f, 1, 0xFFFF0000, 0, 0},
                                  {0, 0, 0.5f, 1, 0xFFFF0000, 0, 0},
                                  {64, 64, 0.5f, 1, 0xFFFF0000, 0, 0},
                                  {64, 0, 0.5f, 1, 0xFFFF0000, 0, 0}};
    std::memcpy(p, quad, sizeof quad);
    ASSERT_EQ(vb->Unlock(), kOk);
    std::unique_ptr<IndexBuffer> ib;
    // Twelve 16-bit indices occupy 24 bytes.
    ASSERT_EQ(dev->CreateIndexBuffer(12 * 2, 0, Format::Index16, Pool::Managed, &ib), kOk);
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), kOk);
    // Subset 0: a good quad; subset 1 (indices 6..11): one index far out of range.
    const std::uint16_t idx[12] = {0, 1, 2, 2, 1, 3, 0, 1, 2, 2, 1, 4000};
    std::memcpy(p, idx, sizeof idx);
    ASSERT_EQ(ib->Unlock(), kOk);
    ASSERT_EQ(dev->SetVertexShader(0x144), kOk);
    ASSERT_EQ(dev->SetStreamSource(0, vb.get(), sizeof(ScreenVertex)), kOk);
    ASSERT_EQ(dev->Clear(0, nullptr, clear::kTarget, 0xFF000000, 1.0f, 0), kOk);

    struct Case {
        const char* name;
        std::uint32_t base, start, prims;
        Result expected;
    };
    // good_subset reads indices 0 to 5, all below 4. bad_index reads 6 to 11 and meets 4000. In
    // base_vertex_pushes_past_end, index 3 plus base 1 reaches vertex 4 of a 4-vertex buffer.
    // range_past_index_buffer needs nine indices, 6 to 14, but only twelve exist.
    const Case cases[] = {
        {"good_subset", 0, 0, 2, kOk},
        {"bad_index", 0, 6, 2, kErrInvalidCall},
        {"base_vertex_pushes_past_end", 1, 0, 2, kErrInvalidCall},
        {"range_past_index_buffer", 0, 6, 3, kErrInvalidCall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(dev->SetIndices(ib.get(), c.base), kOk);
        // The minimum index is 0 and the vertex count is 4 in every case, so only the base vertex,
        // start index and primitive count vary.
        EXPECT_EQ(dev->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, c.start, c.prims), c.expected);
    }
    // Only good_subset is expected to draw, so the red centre pixel comes from that draw.
    EXPECT_EQ(Pixel(32, 32), 0xFFFF0000u);
    EXPECT_EQ(dev->DrawPrimitive(PrimitiveType::TriangleStrip, 1, 2), kErrInvalidCall);  // needs vertices 1..4
    // A stride of 0 is refused when binding a stream.
    EXPECT_EQ(dev->SetStreamSource(0, vb.get(), 0), kErrInvalidCall);
}

TEST_F(Resources, TextureDestroyedWhileBoundDrawsUntextured) {
    auto t = MakeTexture(1, 1, [](std::uint32_t, std::uint32_t) { return 0xFF0000FFu; });
    ASSERT_EQ(dev->SetTexture(0, t.get()), kOk);
    t.reset();
    EXPECT_EQ(dev->GetTexture(0), nullptr);
    // A new texture may reuse the GL name; the device must not think it is still bound.
    auto t2 = MakeTexture(1, 1, [](std::uint32_t, std::uint32_t) { return 0xFF00FF00u; });
    // If the device still believed the freed name was bound, this draw could sample t2's green.
    // Plain orange shows the stage is untextured.
    DrawQuad(0, 0, 64, 64, 0xFFFF8000);
    EXPECT_EQ(Pixel(32, 32), 0xFFFF8000u);
    ASSERT_EQ(dev->SetTexture(0, t2.get()), kOk);
    DrawQuad(0, 0, 64, 64, 0xFFFFFFFF);
    // After an explicit bind, a white vertex colour lets t2's green show through.
    EXPECT_EQ(Pixel(32, 32), 0xFF00FF00u);
}

TEST_F(Resources, ResourcesOutlivingTheirDeviceFailCleanly) {
    // MakeDevice replaces the fixture's device with a 16×16 one. owned holds it and dev points at
    // it.
    MakeDevice(16, 16);
    std::unique_ptr<Texture> t;
    ASSERT_EQ(dev->CreateTexture(4, 4, 0, 0, Format::A8R8G8B8, Pool::Managed, &t), kOk);
    std::unique_ptr<VertexBuffer> vb;
    ASSERT_EQ(dev->CreateVertexBuffer(64, 0, 0x144, Pool::Managed, &vb), kOk);
    Surface* s = nullptr;
    // The level-1 surface, 2×2 of the 4×4 chain, is taken while the device still exists.
    ASSERT_EQ(t->GetSurfaceLevel(1, &s), kOk);
    owned.reset();
    // dev is cleared right after the device is destroyed, so nothing later reaches it through that
    // pointer.
    dev = nullptr;
    EXPECT_FALSE(t->HasDevice());
    LockedRect lr;
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), kErrInvalidDevice);
    void* p = nullptr;
    EXPECT_EQ(vb->Lock(0, 0, &p, 0), kErrInvalidDevice);
    SurfaceDesc d;
    EXPECT_EQ(s->GetDesc(&d), kErrInvalidDevice);
    // The texture and buffer are released only after their device is gone, so their destruction
    // must also cope with a missing device.
    t.reset();
    vb.reset();
}

TEST_F(Resources, StateSettersRejectUnknownValues) {
    // Each call carries a value outside what its setter takes: cull mode 7, an alpha reference
    // above one byte, RenderState::Count itself, stage 8, light index 8 and transform 5.
    EXPECT_EQ(dev->SetRenderState(RenderState::CullMode, 7u), kErrInvalidCall);
    EXPECT_EQ(dev->SetRenderState(RenderState::AlphaRef, 256u), kErrInvalidCall);
    EXPECT_EQ(dev->SetRenderState(RenderState::Count, 0u), kErrInvalidCall);
    EXPECT_EQ(dev->SetTextureStageState(0, TextureStageState::ColorOp, 9u), kErrInvalidCall);
    EXPECT_EQ(dev->SetTextureStageState(8, TextureStageState::ColorOp, 1u), kErrInvalidCall);
    EXPECT_EQ(dev->SetTextureStageState(0, TextureStageState::AddressU, 5u), kErrInvalidCall);
    EXPECT_EQ(dev->SetLight(8, Light{}), kErrInvalidCall);
    EXPECT_EQ(dev->LightEnable(8, true), kErrInvalidCall);
    EXPECT_EQ(dev->SetTransform(static_cast<TransformState>(5), Matrix{}), kErrInvalidCall);
    EXPECT_EQ(dev->SetVertexShader(0x2000), kErrInvalidCall);
    std::uint32_t v = 0;
    // The rejected CullMode write did not change the stored value, which is still the default CCW.
    ASSERT_EQ(dev->GetRenderState(RenderState::CullMode, &v), kOk);
    EXPECT_EQ(v, static_cast<std::uint32_t>(Cull::CCW));
}

}  // namespace
}  // namespace vm::d3d::test
