// The back buffer: colour (multisampled with a resolve target, or a plain texture), the automatic
// depth surface, and the texture presentation draws into.

#include "platform/d3d/device_core.h"
#include "platform/d3d/gl_enums.h"

namespace vm::d3d::detail {

// Builds the back buffer from params. A zero width or height takes the drawable size, an unknown
// format becomes X8R8G8B8, and a count of 0 becomes 1. Out-of-range sizes, bad formats, counts
// above 3 and unsupported sample counts are refused before any GL work. On any GL failure
// everything is torn down and the result is kErrOutOfVideoMemory or kErrNotAvailable.
Result DeviceCore::CreateBackBuffer() {
    std::uint32_t dw = 0, dh = 0;
    ctx->DrawableSize(&dw, &dh);
    drawableW = dw;
    drawableH = dh;
    if (params.BackBufferWidth == 0) params.BackBufferWidth = dw;
    if (params.BackBufferHeight == 0) params.BackBufferHeight = dh;
    if (params.BackBufferFormat == Format::Unknown) params.BackBufferFormat = Format::X8R8G8B8;
    if (params.BackBufferCount == 0) params.BackBufferCount = 1;
    const std::uint32_t w = params.BackBufferWidth, h = params.BackBufferHeight;
    if (w == 0 || h == 0 || w > maxTargetSize || h > maxTargetSize) return kErrInvalidCall;
    if (!IsBackBufferFormat(params.BackBufferFormat) || params.BackBufferCount > 3) return kErrInvalidCall;
    if (params.EnableAutoDepthStencil && !IsDepthFormat(params.AutoDepthStencilFormat)) return kErrInvalidCall;
    const std::uint32_t samples = static_cast<std::uint32_t>(params.MultiSampleType);
    // Sample count 0 means no multisampling and 1 is refused. A count from 2 to 16 needs its bit
    // in sampleMask; 4 samples needs bit 4, value 16.
    if (samples == 1 || samples > 16 || (samples != 0 && !(sampleMask & (1u << samples)))) return kErrNotAvailable;

    // Drains old GL errors so the single glGetError at the end reports only the calls made here.
    while (glGetError() != GL_NO_ERROR) {
    }
    const GLenum internal = BackBufferInternal(params.BackBufferFormat);
    bbFbo = NewFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, bbFbo.get());
    auto makeColorTexture = [&](GlTexture* tex) {
        *tex = NewTexture();
        glBindTexture(GL_TEXTURE_2D, tex->get());
        glTexStorage2D(GL_TEXTURE_2D, 1, internal, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    };
    // Multisampled colour goes into a multisample renderbuffer on bbFbo, with a single-sample
    // resolveTex of the same size on its own resolveFbo. bbFbo is bound again afterwards so the
    // depth attachment and status check below apply to it.
    if (samples >= 2) {
        bbColorRb = NewRenderbuffer();
        glBindRenderbuffer(GL_RENDERBUFFER, bbColorRb.get());
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(samples), internal,
                                         static_cast<GLsizei>(w), static_cast<GLsizei>(h));
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, bbColorRb.get());
        makeColorTexture(&resolveTex);
        resolveFbo = NewFramebuffer();
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo.get());
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveTex.get(), 0);
        glBindFramebuffer(GL_FRAMEBUFFER, bbFbo.get());
    } else {
        // Single-sampled colour is the texture bbTex attached directly to bbFbo.
        makeColorTexture(&bbTex);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, bbTex.get(), 0);
    }

    auto bb = std::make_unique<SurfaceImpl>();
    bb->kind = SurfaceImpl::Kind::BackBuffer;
    bb->format = params.BackBufferFormat;
    bb->width = w;
    bb->height = h;
    bb->multisample = params.MultiSampleType;
    backBuffer.reset(new Surface(this, std::move(bb)));

    if (params.EnableAutoDepthStencil) {
        auto d = std::make_unique<SurfaceImpl>();
        d->kind = SurfaceImpl::Kind::DepthStencil;
        d->format = params.AutoDepthStencilFormat;
        d->width = w;
        d->height = h;
        d->multisample = params.MultiSampleType;
        d->renderbuffer = NewRenderbuffer();
        glBindRenderbuffer(GL_RENDERBUFFER, d->renderbuffer.get());
        // Depth uses the same sample count as colour, or 0 when single-sampled, because
        // attachments with different sample counts leave a framebuffer incomplete. D24S8 goes to
        // the combined depth-stencil attachment point.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples >= 2 ? static_cast<GLsizei>(samples) : 0,
                                         DepthInternal(d->format), static_cast<GLsizei>(w), static_cast<GLsizei>(h));
        glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                                  d->format == Format::D24S8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, d->renderbuffer.get());
        autoDepth.reset(new Surface(this, std::move(d)));
    }
    // Taken while bbFbo is still bound. The result is acted on only after the clears, so every
    // failure leaves through the same teardown.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);

    // The presented picture has no alpha: a window shows it opaque and reads give 255.
    presentTex = NewTexture();
    glBindTexture(GL_TEXTURE_2D, presentTex.get());
    // The texture is the same size as the back buffer.
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGB8, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
    presentFbo = NewFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, presentFbo.get());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, presentTex.get(), 0);
    presentW = w;
    presentH = h;
    presentedOnce = false;
    // Start from black like a fresh swap chain, depth at its far value. Earlier draws may have left
    // depth writes off or a scissor on, which would keep parts of the new buffers uninitialised.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    glClearColor(0, 0, 0, 1);
    // This clear hits presentFbo, still bound from above.
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, bbFbo.get());
    // Depth is cleared only when an automatic depth surface exists, so the mask has no depth bit
    // otherwise.
    glClear(GL_COLOR_BUFFER_BIT | (autoDepth ? GL_DEPTH_BUFFER_BIT : 0u));
    // The raw GL calls here bypass the state shadow, so its cached bindings are marked unknown.
    gl.Invalidate();
    const GLenum err = glGetError();
    if (status != GL_FRAMEBUFFER_COMPLETE || err != GL_NO_ERROR) {
        DestroyBackBuffer();
        return err == GL_OUT_OF_MEMORY ? kErrOutOfVideoMemory : kErrNotAvailable;
    }
    return kOk;
}

// Frees the GL objects behind the back buffer and automatic depth, and drops framebuffers that
// attach them.
void DeviceCore::DestroyBackBuffer() {
    if (backBuffer) {
        DropFramebuffersUsing(bbColorRb ? (bbColorRb.get() | 0x80000000u) : bbTex.get(), 0);
    }
    if (autoDepth) DropFramebuffersUsing(0, autoDepth->impl_->renderbuffer.get());
    bbFbo.reset();
    resolveFbo.reset();
    presentFbo.reset();
    bbTex.reset();
    resolveTex.reset();
    presentTex.reset();
    bbColorRb.reset();
    // Colour and depth targets that point at these surfaces are cleared first, while get() still
    // identifies them, so no target is left pointing at a destroyed surface.
    if (colorTarget == backBuffer.get()) colorTarget = nullptr;
    if (depthTarget == autoDepth.get()) depthTarget = nullptr;
    backBuffer.reset();
    autoDepth.reset();
    // GL bindings changed outside the shadow, so its cache is invalidated.
    gl.Invalidate();
}

}  // namespace vm::d3d::detail
