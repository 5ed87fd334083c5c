#pragma once
// Translations from the device's enums and formats to GL's: texture formats, compare functions, blend
// factors and operations, texture addressing, render-target storage, primitive types, colours.

#include <cstdint>

#include "platform/d3d/formats.h"
#include "platform/d3d/gl_api.h"
#include "platform/d3d/states.h"
#include "platform/d3d/types.h"

namespace vm::d3d::detail {

// How each texture format is stored in GL and how its bytes are handed over. The in-memory layouts
// are little-endian words: A8R8G8B8 is bytes B, G, R, A; the 16-bit formats are one word per pixel.
struct GlTextureFormat {
    GLenum internal = GL_RGBA8;
    GLenum format = GL_BGRA;
    GLenum type = GL_UNSIGNED_INT_8_8_8_8_REV;
    bool alphaOne = false;  // X formats: alpha reads as 1 whatever the bytes hold
};

GlTextureFormat TextureFormatGl(Format f);

// 0xAARRGGBB to r, g, b, a in 0..1.
void ColorToFloats(Color c, float out[4]);
GLenum GlCompare(std::uint32_t cmp);
GLenum GlBlend(std::uint32_t b);
GLenum GlBlendOp(std::uint32_t op);
GLenum GlAddress(std::uint32_t a);
// Storage of a back buffer or a depth surface of the given format.
GLenum BackBufferInternal(Format f);
GLenum DepthInternal(Format f);
// Vertices drawn for prims primitives of type t, with GL's mode in *mode; 0 for an unknown type.
std::uint32_t VertexCount(PrimitiveType t, std::uint32_t prims, GLenum* mode);

}  // namespace vm::d3d::detail
