// Presentation: the final pass applies the gamma ramp while copying the back buffer out, then the
// window gets it flipped and scaled; and reading the picture back.

#include <new>

#include "platform/d3d/device_core.h"
#include "platform/d3d/gl_program.h"

namespace vm::d3d::detail {

namespace {

const char* kFinalVs =
    "#version 330 core\n"
    "void main() {\n"
    "    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);\n"
    "    gl_Position = vec4(p, 0.0, 1.0);\n"
    "}\n";
// Gamma: each channel indexes the ramp, whose high bytes are stored in the 256 × 1 table.
const char* kFinalFs =
    "#version 330 core\n"
    "uniform sampler2D uSrc;\nuniform sampler2D uGamma;\nout vec4 o;\n"
    "void main() {\n"
    "    vec4 c = texelFetch(uSrc, ivec2(gl_FragCoord.xy), 0);\n"
    "    ivec3 i = ivec3(clamp(c.rgb, 0.0, 1.0) * 255.0 + 0.5);\n"
    "    o = vec4(texelFetch(uGamma, ivec2(i.r, 0), 0).r, texelFetch(uGamma, ivec2(i.g, 0), 0).g,\n"
    "             texelFetch(uGamma, ivec2(i.b, 0), 0).b, 1.0);\n"
    "}\n";

}  // namespace

Result DeviceCore::CreatePresentPass() {
    finalProgram = Link(kFinalVs, kFinalFs);
    if (!finalProgram.get()) return kErrNotAvailable;
    glUseProgram(finalProgram.get());
    glUniform1i(glGetUniformLocation(finalProgram.get(), "uSrc"), 0);
    glUniform1i(glGetUniformLocation(finalProgram.get(), "uGamma"), 1);
    gammaTex = NewTexture();
    glBindTexture(GL_TEXTURE_2D, gammaTex.get());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 256, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl.Invalidate();
    for (int i = 0; i < 256; ++i) gamma.red[i] = gamma.green[i] = gamma.blue[i] = static_cast<std::uint16_t>(i * 257);
    gammaDirty = true;
    return kOk;
}

Result DeviceCore::Present() {
    if (coop != CooperativeState::Ready) return kErrDeviceLost;
    Enter();
    GLuint src = bbTex.get(), srcFbo = bbFbo.get();
    const GLint w = static_cast<GLint>(presentW), h = static_cast<GLint>(presentH);
    gl.ScissorTest(false);
    if (resolveFbo.get()) {
        gl.BindReadFramebuffer(bbFbo.get());
        gl.BindDrawFramebuffer(resolveFbo.get());
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        src = resolveTex.get();
        srcFbo = resolveFbo.get();
    }
    if (gammaDirty) {
        std::uint8_t table[256 * 3];
        gammaIdentity = true;
        for (int i = 0; i < 256; ++i) {
            table[i * 3 + 0] = static_cast<std::uint8_t>(gamma.red[i] >> 8);
            table[i * 3 + 1] = static_cast<std::uint8_t>(gamma.green[i] >> 8);
            table[i * 3 + 2] = static_cast<std::uint8_t>(gamma.blue[i] >> 8);
            gammaIdentity = gammaIdentity && table[i * 3] == i && table[i * 3 + 1] == i && table[i * 3 + 2] == i;
        }
        gl.BindTexture(1, gammaTex.get());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RGB, GL_UNSIGNED_BYTE, table);
        gammaDirty = false;
    }
    if (gammaIdentity) {
        // The ramp changes nothing, so the final pass would only copy, at the cost of four texture reads
        // per pixel: a blit copies for a fraction of that. The picture's alpha goes, as the pass drops it.
        gl.BindReadFramebuffer(srcFbo);
        gl.BindDrawFramebuffer(presentFbo.get());
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    } else {
        gl.BindDrawFramebuffer(presentFbo.get());
        gl.Viewport(0, 0, w, h);
        gl.DepthTest(false);
        gl.Blend(false);
        gl.Cull(false);
        gl.PolygonMode(GL_FILL);
        gl.UseProgram(finalProgram.get());
        gl.BindVertexArray(emptyVao.get());
        gl.BindTexture(0, src);
        gl.BindSampler(0, 0);
        gl.BindTexture(1, gammaTex.get());
        gl.BindSampler(1, 0);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    presentedOnce = true;

    if (ctx->HasWindow()) {
        std::uint32_t dw = 0, dh = 0;
        ctx->DrawableSize(&dw, &dh);
        gl.BindReadFramebuffer(presentFbo.get());
        gl.BindDrawFramebuffer(0);
        // Our rows run top-down, the window's bottom-up: flip while scaling.
        glBlitFramebuffer(0, 0, w, h, 0, static_cast<GLint>(dh), static_cast<GLint>(dw), 0, GL_COLOR_BUFFER_BIT,
                          GL_LINEAR);
        ctx->SwapBuffers();
    }
    rasterDirty = targetDirty = true;
    samplerDirty[0] = samplerDirty[1] = true;
    attrBuffer = 0xFFFFFFFFu;  // the empty VAO was bound; ours keeps its pointers but rebind to be sure
    return kOk;
}

Result DeviceCore::ReadPixels(GLuint fbo, std::uint32_t w, std::uint32_t h, Image* out) {
    try {
        out->pixels.assign(std::size_t{w} * h, 0);
    } catch (const std::bad_alloc&) {
        return kErrOutOfMemory;
    }
    out->width = w;
    out->height = h;
    gl.BindReadFramebuffer(fbo);
    glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 out->pixels.data());
    return kOk;
}

Result DeviceCore::ReadRenderTarget(Image* out) {
    Enter();
    ApplyTargets();
    if (colorTarget == backBuffer.get() && resolveFbo.get()) {
        const GLint w = static_cast<GLint>(presentW), h = static_cast<GLint>(presentH);
        gl.ScissorTest(false);
        rasterDirty = true;
        gl.BindReadFramebuffer(bbFbo.get());
        gl.BindDrawFramebuffer(resolveFbo.get());
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        targetDirty = true;
        return ReadPixels(resolveFbo.get(), presentW, presentH, out);
    }
    return ReadPixels(currentFbo, targetW, targetH, out);
}

}  // namespace vm::d3d::detail
