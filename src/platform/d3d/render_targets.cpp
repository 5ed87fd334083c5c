// Render targets: a framebuffer per colour and depth pairing, made on first use and dropped with
// either attachment.

#include <utility>

#include "platform/d3d/device_core.h"

namespace vm::d3d::detail {

// Returns a framebuffer with the colour surface at attachment 0 and the depth surface's
// renderbuffer, if any, cached by the pair of GL names. color must be non-null. The back buffer
// with its automatic depth uses the ready-made bbFbo.
GLuint DeviceCore::FramebufferFor(Surface* color, Surface* depth) {
    const GLuint depthRb = depth ? depth->impl_->renderbuffer.get() : 0;
    if (color == backBuffer.get() && depth == autoDepth.get()) return bbFbo.get();
    GLuint colorName = 0;
    bool colorIsTexture = true;
    if (color == backBuffer.get()) {
        // The back buffer's colour is its renderbuffer when one exists, otherwise its texture.
        colorName = bbColorRb.get() ? bbColorRb.get() : bbTex.get();
        colorIsTexture = bbColorRb.get() == 0;
    } else {
        colorName = color->impl_->container->impl_->tex.get();
    }
    // Renderbuffer and texture names are separate namespaces: tag renderbuffers in the cache key.
    const auto fbKey = std::make_pair(colorIsTexture ? colorName : (colorName | 0x80000000u), depthRb);
    // Example: renderbuffer 5 with depth renderbuffer 9 is keyed (0x80000005, 9), apart from
    // texture 5's (5, 9).
    auto it = framebuffers.find(fbKey);
    if (it != framebuffers.end()) return it->second.get();
    GlFramebuffer framebuffer = NewFramebuffer();
    const GLuint f = framebuffer.get();
    glBindFramebuffer(GL_FRAMEBUFFER, f);
    if (colorIsTexture)
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorName, 0);
    else
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorName);
    if (depth)
        glFramebufferRenderbuffer(
            GL_FRAMEBUFFER, depth->impl_->format == Format::D24S8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
            GL_RENDERBUFFER, depthRb);
    // glBindFramebuffer above went around the shadow, so both shadowed bindings are set to the new
    // framebuffer.
    gl.drawFbo = gl.readFbo = f;
    framebuffers.emplace(fbKey, std::move(framebuffer));
    return f;
}

// A zero name matches nothing on its side.
void DeviceCore::DropFramebuffersUsing(GLuint colorName, GLuint depthName) {
    for (auto it = framebuffers.begin(); it != framebuffers.end();) {
        if ((colorName && it->first.first == colorName) || (depthName && it->first.second == depthName)) {
            // A deleted name can be handed out again, so the shadow is reset rather than left
            // claiming a binding, which would make the next bind be skipped.
            if (gl.drawFbo == it->second.get()) gl.drawFbo = GlShadow::kUnknown;
            if (gl.readFbo == it->second.get()) gl.readFbo = GlShadow::kUnknown;
            it = framebuffers.erase(it);  // deletes the framebuffer
        } else {
            ++it;
        }
    }
    targetDirty = true;
}

// Rebuilds the target framebuffer only after a change; otherwise it just binds the current one
// again.
void DeviceCore::ApplyTargets() {
    if (!targetDirty) {
        gl.BindDrawFramebuffer(currentFbo);
        return;
    }
    // A null colour target means the back buffer.
    if (!colorTarget) colorTarget = backBuffer.get();
    currentFbo = FramebufferFor(colorTarget, depthTarget);
    targetW = colorTarget->impl_->width;
    targetH = colorTarget->impl_->height;
    gl.BindDrawFramebuffer(currentFbo);
    targetDirty = false;
    // The target size may have changed, so raster state is applied again.
    rasterDirty = true;
}

}  // namespace vm::d3d::detail
