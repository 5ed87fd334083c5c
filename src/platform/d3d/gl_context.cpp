/*
 * Creates, switches and tears down the GL contexts a device draws with, one per present target.
 * Headless targets get an OpenGL 3.3 core context on a surfaceless EGL display with no surface at
 * all; SDL and X11 targets get an SDL GL context on an SDL window, with the X11 window wrapped by
 * SDL first. Create must succeed before any other call, and MakeCurrent relies on a process-wide
 * record of the current context to skip redundant switches. The destructor releases whatever
 * Create got as far as acquiring, so every early failure in Create cleans up through it.
 */
#include "platform/d3d/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

namespace vm::d3d::detail {
namespace {

// The context last made current by this code, or null; MakeCurrent compares against it to avoid a
// driver call when the context is already current.
GlContext* g_current = nullptr;

// The surfaceless display is initialised once and kept for the process: initialising it loads the
// driver, which costs far more than a context.
EGLDisplay g_eglDisplay = EGL_NO_DISPLAY;

// Returns the cached display after the first success; a failure leaves the cache empty, so a later
// call tries again and writes the reason into *error.
EGLDisplay AcquireSurfacelessDisplay(std::string* error) {
    if (g_eglDisplay != EGL_NO_DISPLAY) return g_eglDisplay;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        *error = "EGL has no eglGetPlatformDisplayEXT";
        return EGL_NO_DISPLAY;
    }
    // The Mesa surfaceless platform needs no window system, which lets headless devices run
    // without a display server.
    EGLDisplay dpy = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, &major, &minor)) {
        *error = "no surfaceless EGL display";
        return EGL_NO_DISPLAY;
    }
    g_eglDisplay = dpy;
    return dpy;
}

// Reset first so attributes left by earlier SDL GL calls in the process do not leak into this
// context's pixel format.
void ResetSdlGlAttributes() {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The device draws into its own framebuffers; the window needs colour only.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

// A foreign window reports size changes only once StructureNotify is selected on it.
void SelectStructureNotify(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attrs)) return;
    XSelectInput(info.info.x11.display, info.info.x11.window, attrs.your_event_mask | StructureNotifyMask);
    XFlush(info.info.x11.display);
}

}  // namespace

std::unique_ptr<GlContext> GlContext::Create(const PresentTarget& target, std::string* error) {
    // The context is owned by the unique_ptr from here on, so each early return below destroys it
    // and the destructor undoes the steps already taken.
    std::unique_ptr<GlContext> c(new GlContext());
    c->target_ = target;
    if (target.kind == PresentTarget::Kind::Headless) {
        EGLDisplay dpy = AcquireSurfacelessDisplay(error);
        if (dpy == EGL_NO_DISPLAY) return nullptr;
        c->eglDisplay_ = dpy;
        if (!eglBindAPI(EGL_OPENGL_API)) {
            *error = "EGL cannot bind OpenGL";
            return nullptr;
        }
        // A surface type of 0 asks for configs that need no surface; if none matches, config stays
        // null and context creation below is left to decide.
        const EGLint configAttrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        if (!eglChooseConfig(dpy, configAttrs, &config, 1, &count) || count < 1) config = nullptr;
        const EGLint ctxAttrs[] = {
            EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
            EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
        EGLContext ctx = eglCreateContext(dpy, config, EGL_NO_CONTEXT, ctxAttrs);
        if (ctx == EGL_NO_CONTEXT) {
            *error = "EGL cannot create a 3.3 core context";
            return nullptr;
        }
        c->eglContext_ = ctx;
        if (!eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
            *error = "EGL cannot make the context current";
            return nullptr;
        }
        // Record the new context as current so the first MakeCurrent on it does nothing.
        g_current = c.get();
        return c;
    }

    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = std::string("SDL video: ") + SDL_GetError();
        return nullptr;
    }
    // Set only after SDL_InitSubSystem succeeded, so the destructor's SDL_QuitSubSystem always
    // balances a successful init.
    c->sdlVideo_ = true;
    if (target.kind == PresentTarget::Kind::SdlWindow) {
        if (!target.sdlWindow) {
            *error = "no SDL window given";
            return nullptr;
        }
        c->window_ = target.sdlWindow;
    } else {
        // The hint makes SDL mark the wrapped window as usable for OpenGL, which
        // SDL_GL_CreateContext below needs.
        SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
        SDL_Window* w =
            SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(target.x11Window)));
        if (!w) {
            *error = std::string("SDL cannot wrap the X11 window: ") + SDL_GetError();
            return nullptr;
        }
        c->window_ = w;
        // Marks the SDL wrapper as ours to destroy; the X11 window it wraps is not destroyed by
        // SDL_DestroyWindow on a foreign window.
        c->ownsWindow_ = true;
        SelectStructureNotify(w);
    }
    ResetSdlGlAttributes();
    SDL_GLContext ctx = SDL_GL_CreateContext(c->window_);
    if (!ctx) {
        *error = std::string("SDL cannot create a GL context: ") + SDL_GetError();
        return nullptr;
    }
    c->sdlContext_ = ctx;
    // Vertical sync where the driver offers it, so frames never tear: adaptive first (a late frame is
    // shown at once instead of waiting a whole refresh), then plain. Without it the saver loop's frame
    // cap paces alone.
    if (SDL_GL_SetSwapInterval(-1) != 0 && SDL_GL_SetSwapInterval(1) != 0) SDL_GL_SetSwapInterval(0);
    g_current = c.get();
    return c;
}

GlContext::~GlContext() {
    // The context is detached before it is destroyed, so it is never current while being deleted.
    if (eglContext_) {
        eglMakeCurrent(static_cast<EGLDisplay>(eglDisplay_), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(static_cast<EGLDisplay>(eglDisplay_), static_cast<EGLContext>(eglContext_));
    }
    if (sdlContext_) {
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(sdlContext_));
    }
    if (ownsWindow_ && window_) SDL_DestroyWindow(window_);
    if (sdlVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Cleared so that a later context allocated at the same address is not wrongly taken as
    // already current.
    if (g_current == this) g_current = nullptr;
}

void GlContext::MakeCurrent() {
    if (g_current == this) return;
    if (eglContext_) {
        eglMakeCurrent(static_cast<EGLDisplay>(eglDisplay_), EGL_NO_SURFACE, EGL_NO_SURFACE,
                       static_cast<EGLContext>(eglContext_));
    } else if (sdlContext_) {
        SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(sdlContext_));
    }
    g_current = this;
}

void GlContext::SwapBuffers() {
    // Headless contexts have no window and nothing to present, so swapping is a no-op for them.
    if (window_) SDL_GL_SwapWindow(window_);
}

// Headless targets report the size given in the target; window sizes below 1 become 1, so callers
// never get a zero-sized drawable.
void GlContext::DrawableSize(std::uint32_t* w, std::uint32_t* h) const {
    if (!window_) {
        *w = target_.width;
        *h = target_.height;
        return;
    }
    int iw = 0, ih = 0;
    SDL_GL_GetDrawableSize(window_, &iw, &ih);
    *w = iw > 0 ? static_cast<std::uint32_t>(iw) : 1;
    *h = ih > 0 ? static_cast<std::uint32_t>(ih) : 1;
}

void GlContext::SetFullscreen(bool fullscreen) {
    // Only our own windows: a foreign window belongs to the screen-saver daemon or the preview.
    if (!window_ || ownsWindow_) return;
    SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

}  // namespace vm::d3d::detail
