#pragma once
// The candle flame: one textured quad that always faces the viewer, drawn additively at the world
// transform the caller sets, and reshaped on every draw by a few sine waves of its clock and the
// caller's candle number, so no two candles flicker in step. One object serves every candle.
//
// Contract:
// - Construction draws r = random() % 101 from the given generator once: the clock starts at r / 10 s.
// - AttachDevice loads the texture through the loader hook when one is set, else from the file of that
//   name; a texture that cannot be had is not reported (Draw then draws nothing). Returns 0.
// - Draw(n) returns 1 and draws nothing without a device or a texture. Otherwise it draws at the
//   device's world transform with W's rotation and scale cancelled and the quad turned to the view,
//   sets the world transform back, restores Lighting, ZEnable and AlphaTestEnable, and leaves z write
//   off, dithering off and additive blending (SrcAlpha, One) on for what follows.
// - Advance keeps the clock in [0, kFlameClockWrap].

#include <cstdint>
#include <memory>
#include <string>

#include "engine/texture_loader_hook.h"
#include "platform/d3d/device.h"

namespace vm::engine {

inline constexpr float kFlameClockWrap = 6283.1855f;      // 2000 pi seconds: every sine of the clock stays continuous
inline constexpr std::uint32_t kFlameVertexFormat = 338;  // position, normal, diffuse, one texture set

// The quad's shape for one draw, in world units before the billboard turn.
struct FlameShape {
    float width = 0, height = 0;
    float sway = 0;  // sideways shift of the top edge
};

// Shape of candle n at clock phase for base size s.
FlameShape FlameShapeAt(float phase, float size, int n) noexcept;

// R × W with R = inverse(rotation of view) × inverse(rotation of world), translations removed: the
// quad keeps W's position, loses W's rotation and scale and faces the camera. A singular rotation part
// is left out of R.
d3d::Matrix FlameBillboard(const d3d::Matrix& world, const d3d::Matrix& view) noexcept;

class CandleFlame {
public:
    struct Vertex {
        float x, y, z;
        float nx, ny, nz;
        std::uint32_t colour;  // 0xAARRGGBB
        float u, v;
    };
    static_assert(sizeof(Vertex) == 36);

    using RandomSource = int (*)();
    CandleFlame(std::string textureName, RandomSource random);
    ~CandleFlame();
    CandleFlame(const CandleFlame&) = delete;
    CandleFlame& operator=(const CandleFlame&) = delete;

    void SetTextureLoader(TextureLoaderHook hook) noexcept { textureLoader_ = hook; }
    void SetSize(float size) noexcept { size_ = size; }
    int AttachDevice(d3d::Device* device);
    void Advance(float seconds) noexcept;
    int Draw(int n);
    void ReleaseTexture() noexcept;

    float Phase() const noexcept { return phase_; }
    float Size() const noexcept { return size_; }
    const FlameShape& LastShape() const noexcept { return shape_; }
    const Vertex* Vertices() const noexcept { return vertices_; }
    const d3d::Texture* Texture() const noexcept { return texture_.get(); }

private:
    TextureLoaderHook textureLoader_ = nullptr;
    d3d::Device* device_ = nullptr;
    float phase_ = 0;  // seconds
    std::shared_ptr<d3d::Texture> texture_;
    Vertex vertices_[4] = {};
    FlameShape shape_;
    std::string textureName_;
    float size_ = 0;
};

}  // namespace vm::engine
