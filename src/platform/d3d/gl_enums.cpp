/*
 * Maps the device's enum values and formats to the GL enums used for samplers, framebuffers,
 * texture uploads and draws. The functions are free and keep no state. Each mapping falls back to
 * a fixed GL value for inputs outside its cases; VertexCount instead returns 0 and leaves *mode
 * unwritten.
 */
#include "platform/d3d/gl_enums.h"

namespace vm::d3d::detail {

GlTextureFormat TextureFormatGl(Format f) {
    // 32-bit textures ask for unsized GL_RGBA: Mesa then stores them as the BGRA bytes they are
    // uploaded in, a copy per row, where GL_RGBA8 makes it swizzle every texel (three times the CPU).
    switch (f) {
        case Format::X8R8G8B8: return {GL_RGBA, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, true};
        // A 5-6-5 word keeps red in its top bits, which GL_RGB with the 5_6_5 type reads directly,
        // so no BGRA order is needed here.
        case Format::R5G6B5: return {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false};
        case Format::A1R5G5B5: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false};
        // Same storage as A1R5G5B5; only alphaOne differs, so the stored alpha bit is to be
        // ignored when sampled.
        case Format::X1R5G5B5: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, true};
        // Every other format, A8R8G8B8 included, takes the unsized 32-bit BGRA path and keeps its
        // real alpha.
        default: return {GL_RGBA, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false};
    }
}

// Channels come from fixed byte positions: 0x80FF4000 gives r 1.0, g 64/255 ≈ 0.251, b 0 and a
// 128/255 ≈ 0.502.
void ColorToFloats(Color c, float out[4]) {
    out[0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(c & 0xFF) / 255.0f;
    out[3] = static_cast<float>((c >> 24) & 0xFF) / 255.0f;
}

GLenum GlCompare(std::uint32_t cmp) {
    // Indexed by the device's compare value; slot 0 and anything above 8 give GL_ALWAYS, so an
    // unset or bad value never rejects pixels.
    static constexpr GLenum kMap[9] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                       GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return cmp <= 8 ? kMap[cmp] : GL_ALWAYS;
}

GLenum GlBlend(std::uint32_t b) {
    switch (static_cast<Blend>(b)) {
        case Blend::Zero: return GL_ZERO;
        case Blend::One: return GL_ONE;
        case Blend::SrcColor: return GL_SRC_COLOR;
        case Blend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
        case Blend::SrcAlpha: return GL_SRC_ALPHA;
        case Blend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        case Blend::DestAlpha: return GL_DST_ALPHA;
        case Blend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
        case Blend::DestColor: return GL_DST_COLOR;
        case Blend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
        case Blend::SrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
    }
    // Reached for values outside the enum's cases, giving a neutral factor.
    return GL_ONE;
}

GLenum GlBlendOp(std::uint32_t op) {
    switch (static_cast<BlendOp>(op)) {
        case BlendOp::Subtract: return GL_FUNC_SUBTRACT;
        case BlendOp::RevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
        case BlendOp::Min: return GL_MIN;
        case BlendOp::Max: return GL_MAX;
        default: return GL_FUNC_ADD;
    }
}

GLenum GlAddress(std::uint32_t a) {
    switch (static_cast<TextureAddress>(a)) {
        case TextureAddress::Mirror: return GL_MIRRORED_REPEAT;
        case TextureAddress::Clamp: return GL_CLAMP_TO_EDGE;
        case TextureAddress::Border: return GL_CLAMP_TO_BORDER;
        default: return GL_REPEAT;
    }
}

GLenum BackBufferInternal(Format f) {
    switch (f) {
        case Format::R5G6B5: return GL_RGB565;
        case Format::A1R5G5B5:
        case Format::X1R5G5B5: return GL_RGB5_A1;
        // The X format gets no alpha storage; formats not listed get full RGBA8.
        case Format::X8R8G8B8: return GL_RGB8;
        default: return GL_RGBA8;
    }
}

GLenum DepthInternal(Format f) {
    switch (f) {
        case Format::D16: return GL_DEPTH_COMPONENT16;
        // Only the stencil-carrying format gets a combined depth-stencil store; every other format
        // gets plain 24-bit depth.
        case Format::D24S8: return GL_DEPTH24_STENCIL8;
        default: return GL_DEPTH_COMPONENT24;
    }
}

// Strips and fans share vertices: 10 triangle-strip primitives need 10 + 2 = 12 vertices, where a
// triangle list needs 30.
std::uint32_t VertexCount(PrimitiveType t, std::uint32_t prims, GLenum* mode) {
    switch (t) {
        case PrimitiveType::PointList: *mode = GL_POINTS; return prims;
        case PrimitiveType::LineList: *mode = GL_LINES; return prims * 2;
        case PrimitiveType::LineStrip: *mode = GL_LINE_STRIP; return prims + 1;
        case PrimitiveType::TriangleList: *mode = GL_TRIANGLES; return prims * 3;
        case PrimitiveType::TriangleStrip: *mode = GL_TRIANGLE_STRIP; return prims + 2;
        case PrimitiveType::TriangleFan: *mode = GL_TRIANGLE_FAN; return prims + 2;
    }
    return 0;
}

}  // namespace vm::d3d::detail
