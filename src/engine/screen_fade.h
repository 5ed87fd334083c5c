#pragma once
// The track-change cross-fade: just before the camera jumps to another track the scene is drawn once
// more into a texture, and for the next seconds that picture lies over the new view with falling
// opacity. The frame hooks decide when to capture, advance and draw; this object owns the render
// target, the capture and the fading full-screen quad.
//
// Contract:
// - CreateTarget makes a square A8R8G8B8 render target of 512, or of the device's largest texture side
//   when that is smaller, with a D24X8 depth surface of the same size. It returns 0 whether or not that
//   worked. Called again on the same device (after a reset) it keeps the target and the picture in it.
// - BeginCapture swaps the target in (cleared to 0, depth 1.0); EndCapture puts the device's own
//   surfaces back. Without a target BeginCapture fails and nothing is swapped.
// - Opacity starts at 0; StartFade sets 0.85, then Advance takes 0.25 per second off it, down to 0.
// - Draw lays the picture over the whole viewport with the opacity as vertex alpha, and draws nothing
//   before the first capture, at opacity 0 or without a target. It sets stage 0 to the texture colour
//   and the vertex alpha (and stage 1 off, alpha test off) for the quad alone and restores those states
//   after it, so the quad looks the same whatever the passes before it left; lighting, z test and alpha
//   test are restored too, while the blend factors (source alpha, inverse source alpha), blending on and
//   the mirror addressing of stage 0 stay set.

#include <cstdint>
#include <memory>

#include "platform/d3d/device.h"

namespace vm::engine {

inline constexpr std::uint32_t kFadeTargetSize = 512;
inline constexpr float kFadeStartOpacity = 0.85f;
inline constexpr float kFadeSpeed = 0.25f;               // opacity per second: 3.4 s from 0.85 to 0
inline constexpr std::uint32_t kFadeVertexFormat = 324;  // XYZRHW | DIFFUSE | TEX1

struct FadeVertex {
    float x, y, z, rhw;   // screen pixels
    std::uint32_t color;  // 0xAARRGGBB: the opacity in alpha over white
    float u, v;
};
static_assert(sizeof(FadeVertex) == 28);

class ScreenFade {
public:
    ScreenFade();
    ~ScreenFade();
    ScreenFade(const ScreenFade&) = delete;
    ScreenFade& operator=(const ScreenFade&) = delete;

    int CreateTarget(d3d::Device* device);
    d3d::Result BeginCapture();
    void EndCapture();
    void StartFade();
    void Advance(float seconds);
    void Draw();
    void ReleaseTarget();

    float Opacity() const noexcept { return opacity_; }
    float FadeSpeed() const noexcept { return fadeSpeed_; }
    d3d::Texture* Target() const noexcept { return target_.get(); }
    std::uint32_t TargetSize() const noexcept { return targetSize_; }
    const FadeVertex (&Vertices() const noexcept)[4] { return vertices_; }

private:
    void SetVertexAlpha();

    float opacity_ = 0;
    float fadeSpeed_ = 0.5f;  // until the first capture
    FadeVertex vertices_[4];
    d3d::Device* device_ = nullptr;
    std::unique_ptr<d3d::Texture> target_;
    std::unique_ptr<d3d::Surface> depth_;
    std::uint32_t targetSize_ = 0;
    // During a capture only; owned by the device and the target.
    d3d::Surface* savedColor_ = nullptr;
    d3d::Surface* savedDepth_ = nullptr;
    d3d::Surface* targetSurface_ = nullptr;
};

}  // namespace vm::engine
