#pragma once
// The part of a glow texture that shows. Glows are added as colour x colour, so a texel below
// kGlowVisibleLevel adds less than half a step of an 8-bit screen: a glow sheet need only cover the
// rest, and every pixel it leaves out is a blended texture fetch saved in every frame.

#include <vector>

#include "pictures/image.h"
#include "platform/d3d/types.h"

namespace vm::church {

inline constexpr float kGlowVisibleLevel = 0.04f;

// The convex outline, in texture coordinates (u to the right, v down, 0..1) and in order around it,
// that holds every texel whose brightest channel reaches `level`, one texel wider all round so that
// bilinear filtering at its edge reads only what it holds. Empty when no texel is that bright.
std::vector<d3d::Vector2> visibleOutline(const pictures::Image& texture, float level);

}  // namespace vm::church
