// The draw path: raster state, clears, vertex attributes and the draw calls with their bounds checks.

#include <algorithm>
#include <cstring>

#include "platform/d3d/device_core.h"
#include "platform/d3d/gl_enums.h"

namespace vm::d3d::detail {

namespace {

// Largest primitive count of one call: keeps vertex and byte counts far from overflow.
constexpr std::uint32_t kMaxPrimitives = 0xFFFFF;

}  // namespace

// Called from PrepareDraw only while rasterDirty is set, so any render-state or viewport change
// must set that flag or the GL state stays stale.
void DeviceCore::ApplyRasterState() {
    // Without a depth target, both testing and writing stay off whatever ZEnable says, because
    // DepthMask follows the same flag.
    const bool depth = depthTarget != nullptr && rs[Rs(RenderState::ZEnable)] != 0;
    gl.DepthTest(depth);
    gl.DepthMask(depth && rs[Rs(RenderState::ZWriteEnable)] != 0);
    gl.DepthFunc(GlCompare(rs[Rs(RenderState::ZFunc)]));
    const bool blend = rs[Rs(RenderState::AlphaBlendEnable)] != 0;
    gl.Blend(blend);
    // Blend factors and equation are pushed only while blending is on; turning it on later goes
    // through this path again and sets them then.
    if (blend) {
        gl.BlendFunc(GlBlend(rs[Rs(RenderState::SrcBlend)]), GlBlend(rs[Rs(RenderState::DestBlend)]));
        gl.BlendEquation(GlBlendOp(rs[Rs(RenderState::BlendOp)]));
    }
    // Rows of every target run top-down, so GL's counter-clockwise is clockwise on screen.
    const std::uint32_t cull = rs[Rs(RenderState::CullMode)];
    // Culling is off only for Cull::None; other values besides CCW and CW enable culling and keep
    // the previous front-face winding.
    gl.Cull(cull != static_cast<std::uint32_t>(Cull::None));
    if (cull == static_cast<std::uint32_t>(Cull::CCW))
        gl.FrontFace(GL_CCW);
    else if (cull == static_cast<std::uint32_t>(Cull::CW))
        gl.FrontFace(GL_CW);
    // Any fill value other than Point or Wireframe draws solid.
    const std::uint32_t fill = rs[Rs(RenderState::FillMode)];
    gl.PolygonMode(fill == static_cast<std::uint32_t>(Fill::Point)       ? GL_POINT
                   : fill == static_cast<std::uint32_t>(Fill::Wireframe) ? GL_LINE
                                                                         : GL_FILL);
    const GLint x = static_cast<GLint>(viewport.X), y = static_cast<GLint>(viewport.Y);
    const GLint w = static_cast<GLint>(viewport.Width), h = static_cast<GLint>(viewport.Height);
    gl.Viewport(x, y, w, h);
    // The scissor always matches the viewport, so draws never reach pixels outside it; Clear moves
    // the scissor and marks the raster state dirty for that reason.
    gl.ScissorTest(true);
    gl.Scissor(x, y, w, h);
    gl.DepthRange(viewport.MinZ, viewport.MaxZ);
    rasterDirty = false;
}

// Checks run before any GL call: a lost device answers kErrDeviceLost, and flags must be non-zero
// with only the target, depth and stencil bits.
Result DeviceCore::Clear(std::uint32_t count, const Rect* rects, std::uint32_t flags, Color color, float z) {
    if (coop != CooperativeState::Ready) return kErrDeviceLost;
    if ((flags & ~(clear::kTarget | clear::kZBuffer | clear::kStencil)) != 0 || flags == 0) return kErrInvalidCall;
    if ((flags & (clear::kZBuffer | clear::kStencil)) && !depthTarget) return kErrInvalidCall;
    // Stencil is cleared only with a D24S8 depth target, the one depth format carrying stencil
    // bits; the check above already guarantees depthTarget is not null here.
    if ((flags & clear::kStencil) && depthTarget->impl_->format != Format::D24S8) return kErrInvalidCall;
    if (count > 0 && !rects) return kErrInvalidCall;
    Enter();
    ApplyTargets();
    float c[4];
    ColorToFloats(color, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    // Depth values outside 0..1 are clamped, so a z of 2 clears to 1.
    glClearDepth(std::clamp(z, 0.0f, 1.0f));
    glClearStencil(0);
    // glClear honours the depth write mask, so it is forced on here; rasterDirty makes the next
    // draw restore the mask and scissor from the render states.
    gl.DepthMask(true);
    rasterDirty = true;
    GLbitfield mask = 0;
    if (flags & clear::kTarget) mask |= GL_COLOR_BUFFER_BIT;
    if (flags & clear::kZBuffer) mask |= GL_DEPTH_BUFFER_BIT;
    if (flags & clear::kStencil) mask |= GL_STENCIL_BUFFER_BIT;
    gl.ScissorTest(true);
    // 64-bit sums keep X + Width from wrapping for large viewport values.
    const std::int64_t vx0 = viewport.X, vy0 = viewport.Y;
    const std::int64_t vx1 = vx0 + viewport.Width, vy1 = vy0 + viewport.Height;
    // With no rectangles the whole viewport is cleared, never the area outside it.
    if (count == 0) {
        gl.Scissor(static_cast<GLint>(vx0), static_cast<GLint>(vy0), static_cast<GLint>(vx1 - vx0),
                   static_cast<GLint>(vy1 - vy0));
        glClear(mask);
        return kOk;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each rectangle is clipped to the viewport: with a 640 × 480 viewport at 0,0, a rect
        // 600,400 to 800,600 becomes a scissor of 600,400 sized 40 × 80.
        const std::int64_t x0 = std::max<std::int64_t>(rects[i].left, vx0),
                           y0 = std::max<std::int64_t>(rects[i].top, vy0);
        const std::int64_t x1 = std::min<std::int64_t>(rects[i].right, vx1),
                           y1 = std::min<std::int64_t>(rects[i].bottom, vy1);
        // A rectangle that is empty, inverted or entirely outside the viewport is skipped without
        // an error.
        if (x1 <= x0 || y1 <= y0) continue;
        gl.Scissor(static_cast<GLint>(x0), static_cast<GLint>(y0), static_cast<GLint>(x1 - x0),
                   static_cast<GLint>(y1 - y0));
        glClear(mask);
    }
    return kOk;
}

// Shared setup of every draw call, done in a fixed order: targets, then program, uniforms, raster
// state, textures and finally the vertex array.
Result DeviceCore::PrepareDraw(const VertexLayout& l) {
    if (coop != CooperativeState::Ready) return kErrDeviceLost;
    if (!l.valid) return kErrInvalidCall;
    Enter();
    ApplyTargets();
    // The program is looked up again only after something that affects the key changed; otherwise
    // the one from the last draw is reused.
    if (keyDirty) {
        BuildKey(l, &key);
        program = ProgramFor(key);
        keyDirty = false;
    }
    // A key that yields no program makes the draw fail before anything is bound.
    if (!program) return kErrDriverInternal;
    gl.UseProgram(program->id.get());
    UploadUniforms(program, l.pretransformed);
    if (rasterDirty) ApplyRasterState();
    for (std::uint32_t s = 0; s < kDrawnStages; ++s) {
        // Stages with a disabled colour operation or no texture bind nothing; their earlier
        // bindings are left in place.
        if (key.stage[s].colorOp == 0 || !key.stage[s].hasTexture) continue;
        gl.BindTexture(s, textures[s]->impl_->tex.get());
        // Sampler objects are rebuilt only for stages whose sampler states changed since the last
        // draw.
        if (samplerDirty[s]) {
            stageSampler[s] = SamplerFor(s);
            samplerDirty[s] = false;
        }
        gl.BindSampler(s, stageSampler[s]);
    }
    gl.BindVertexArray(vao.get());
    return kOk;
}

// Points the vertex array at a buffer; the early return skips all GL calls when buffer, stride,
// vertex format and base offset match the last call.
void DeviceCore::BindVertexAttributes(GLuint buffer, std::uint32_t stride, const VertexLayout& l, std::uintptr_t base) {
    if (attrBuffer == buffer && attrStride == stride && attrFormat == vertexFormat && attrBase == base) return;
    gl.BindVertexArray(vao.get());
    gl.BindArrayBuffer(buffer);
    std::uint32_t enabled = 0;
    auto ptr = [&](GLuint loc, GLint size, GLenum type, GLboolean norm, std::int32_t offset) {
        glVertexAttribPointer(loc, size, type, norm, static_cast<GLsizei>(stride),
                              reinterpret_cast<const void*>(base + static_cast<std::uintptr_t>(offset)));
        enabled |= 1u << loc;
    };
    // Locations are fixed: 0 position (4 floats when pretransformed, else 3), 1 blend weights, 2
    // normal, 3 diffuse, 4 specular, 5 onward texture coordinates.
    ptr(0, l.pretransformed ? 4 : 3, GL_FLOAT, GL_FALSE, l.position);
    if (l.weights >= 0 && l.blendWeights > 0)
        ptr(1, static_cast<GLint>(std::min<std::uint32_t>(l.blendWeights, 4)), GL_FLOAT, GL_FALSE, l.weights);
    if (l.normal >= 0) ptr(2, 3, GL_FLOAT, GL_FALSE, l.normal);
    // 0xAARRGGBB in memory is B, G, R, A: GL_BGRA gives r, g, b, a in the shader.
    if (l.diffuse >= 0) ptr(3, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, l.diffuse);
    if (l.specular >= 0) ptr(4, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, l.specular);
    for (std::uint32_t i = 0; i < l.texCoordSets; ++i)
        ptr(5 + i, static_cast<GLint>(l.texCoordSize[i]), GL_FLOAT, GL_FALSE, l.texCoord[i]);
    // Only locations whose enabled state differs from the last call are toggled; the loop covers
    // locations 0 to 12.
    const std::uint32_t changed = enabled ^ enabledAttribs;
    for (GLuint loc = 0; loc < 13; ++loc) {
        if (!(changed & (1u << loc))) continue;
        if (enabled & (1u << loc))
            glEnableVertexAttribArray(loc);
        else
            glDisableVertexAttribArray(loc);
    }
    enabledAttribs = enabled;
    attrBuffer = buffer;
    attrStride = stride;
    attrFormat = vertexFormat;
    attrBase = base;
}

Result DeviceCore::Draw(PrimitiveType type, std::uint32_t start, std::uint32_t primitives) {
    GLenum mode = 0;
    // Zero primitives succeed with nothing drawn; more than kMaxPrimitives is rejected before any
    // vertex count is computed.
    if (primitives == 0 || primitives > kMaxPrimitives) return primitives == 0 ? kOk : kErrInvalidCall;
    const std::uint32_t count = VertexCount(type, primitives, &mode);
    // A zero vertex count marks a primitive type VertexCount does not accept.
    if (count == 0) return kErrInvalidCall;
    // The stream stride must be at least the layout's stride, so every attribute of a vertex lies
    // inside that vertex's bytes.
    if (!stream || !stream->impl_ || streamStride < layout.stride || streamStride == 0) return kErrInvalidCall;
    // Whole vertices only: 1000 bytes at stride 24 hold 41 vertices, so start + count above 41 is
    // refused.
    const std::uint64_t vertices = stream->impl_->bytes.size() / streamStride;
    // Widened to 64 bits so a start near the 32-bit limit cannot wrap and pass the check.
    if (std::uint64_t{start} + count > vertices) return kErrInvalidCall;
    Result r = PrepareDraw(layout);
    if (Failed(r)) return r;
    BindVertexAttributes(stream->impl_->buffer.get(), streamStride, layout, 0);
    glDrawArrays(mode, static_cast<GLint>(start), static_cast<GLsizei>(count));
    return kOk;
}

Result DeviceCore::DrawIndexed(PrimitiveType type, std::uint32_t startIndex, std::uint32_t primitives) {
    GLenum mode = 0;
    if (primitives == 0 || primitives > kMaxPrimitives) return primitives == 0 ? kOk : kErrInvalidCall;
    const std::uint32_t count = VertexCount(type, primitives, &mode);
    if (count == 0) return kErrInvalidCall;
    if (!stream || streamStride < layout.stride || streamStride == 0 || !indices) return kErrInvalidCall;
    // Unlike Draw, this reads the index buffer's impl_ without checking it.
    const BufferImpl& ib = *indices->impl_;
    const std::uint32_t isize = ib.indexFormat == Format::Index32 ? 4 : 2;
    const std::uint64_t indexCount = ib.bytes.size() / isize;
    // Indices are counted in whole entries of the buffer's index size, 2 or 4 bytes.
    if (std::uint64_t{startIndex} + count > indexCount) return kErrInvalidCall;
    const std::uint64_t vertices = stream->impl_->bytes.size() / streamStride;
    // Quick accept on the largest index of the buffer; otherwise look at the indices drawn.
    if (std::uint64_t{baseVertex} + ib.maxIndex >= vertices) {
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t v = 0;
            if (isize == 4)
                std::memcpy(&v, &ib.bytes[(std::size_t{startIndex} + i) * 4], 4);
            else {
                std::uint16_t v16 = 0;
                std::memcpy(&v16, &ib.bytes[(std::size_t{startIndex} + i) * 2], 2);
                v = v16;
            }
            if (std::uint64_t{baseVertex} + v >= vertices) return kErrInvalidCall;
        }
    }
    Result r = PrepareDraw(layout);
    if (Failed(r)) return r;
    BindVertexAttributes(stream->impl_->buffer.get(), streamStride, layout, 0);
    // The element buffer binding is cached, so a GL bind happens only when a different index
    // buffer is drawn.
    if (elementBuffer != ib.buffer.get()) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elementBuffer = ib.buffer.get());
    // The offset is in bytes into the bound element buffer, and baseVertex is added to every index
    // by GL.
    glDrawElementsBaseVertex(mode, static_cast<GLsizei>(count), isize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(std::uintptr_t{startIndex} * isize),
                             static_cast<GLint>(baseVertex));
    return kOk;
}

// Draws from caller memory by copying it into two stream buffers the device keeps; no other vertex
// or index buffer is involved.
Result DeviceCore::DrawUP(PrimitiveType type, std::uint32_t primitives, const void* data, std::uint32_t stride,
                          const void* idx, Format indexFormat, std::uint32_t numVertices) {
    GLenum mode = 0;
    if (primitives == 0) return kOk;
    if (primitives > kMaxPrimitives || !data || stride == 0 || stride < layout.stride) return kErrInvalidCall;
    const std::uint32_t count = VertexCount(type, primitives, &mode);
    if (count == 0) return kErrInvalidCall;
    // Indexed data uploads numVertices vertices; plain data uploads exactly the count the
    // primitives use.
    const std::uint32_t vertices = idx ? numVertices : count;
    if (idx) {
        if (indexFormat != Format::Index16 && indexFormat != Format::Index32) return kErrInvalidCall;
        const std::uint32_t isize = indexFormat == Format::Index32 ? 4 : 2;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t v = 0;
            const auto* p = static_cast<const std::uint8_t*>(idx) + std::size_t{i} * isize;
            if (isize == 4)
                std::memcpy(&v, p, 4);
            else {
                std::uint16_t v16 = 0;
                std::memcpy(&v16, p, 2);
                v = v16;
            }
            // Every index must address an uploaded vertex, so GL never reads past the copied data.
            if (v >= vertices) return kErrInvalidCall;
        }
    }
    Result r = PrepareDraw(layout);
    if (Failed(r)) return r;
    // The upload size assumes the caller's data holds vertices × stride bytes.
    const std::size_t bytes = std::size_t{vertices} * stride;
    gl.BindArrayBuffer(upVertexBuffer.get());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STREAM_DRAW);
    attrBuffer = 0xFFFFFFFFu;  // same buffer name, fresh storage: set the pointers again
    BindVertexAttributes(upVertexBuffer.get(), stride, layout, 0);
    if (!idx) {
        glDrawArrays(mode, 0, static_cast<GLsizei>(count));
    } else {
        const std::uint32_t isize = indexFormat == Format::Index32 ? 4 : 2;
        if (elementBuffer != upIndexBuffer.get())
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elementBuffer = upIndexBuffer.get());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(std::size_t{count} * isize), idx, GL_STREAM_DRAW);
        glDrawElements(mode, static_cast<GLsizei>(count), isize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr);
    }
    // Drawing from memory leaves no vertex buffer bound on stream 0.
    stream = nullptr;
    // The next Draw or DrawIndexed then fails with kErrInvalidCall until a vertex buffer is set
    // again, since both refuse a null stream or zero stride.
    streamStride = 0;
    return kOk;
}

}  // namespace vm::d3d::detail
