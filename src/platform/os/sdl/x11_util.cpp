/*
 * Wraps the Xlib calls the SDL backend makes, either on its own connection or on SDL's, which it
 * reaches through SDL_GetWindowWMInfo. Requests that may name a window that no longer exists share
 * one bracket. XSync first, so errors from earlier requests meet the old handler. Then clear
 * gXError, install recordError and make the request. XSync again, so the request's own error
 * arrives now, then restore the previous handler. ignoreErrors instead installs a handler that
 * drops every later error.
 */
#include "platform/os/sdl/x11_util.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>

namespace vm::os::x11 {
namespace {

// Set by recordError and cleared just before each bracketed request; windowSize reads it after its
// second XSync to learn whether its own request failed.
bool gXError = false;

// Notes the error instead of letting Xlib's default handler print it and end the process.
int recordError(Display*, XErrorEvent*) {
    gXError = true;
    return 0;
}

int ignoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

_XDisplay* openDisplay() noexcept { return XOpenDisplay(nullptr); }

void closeDisplay(_XDisplay* display) noexcept {
    if (display) XCloseDisplay(display);
}

bool windowSize(_XDisplay* display, std::uint64_t window, int& width, int& height) noexcept {
    if (!display || window == 0) return false;
    // Errors from a stale or made-up id arrive asynchronously; sync so they land under our handler.
    XSync(display, False);
    gXError = false;
    auto previous = XSetErrorHandler(recordError);
    XWindowAttributes attributes{};
    // A bad id can fail through the returned status or only through an error event that the
    // following XSync delivers, so both are checked below.
    Status ok = XGetWindowAttributes(display, static_cast<::Window>(window), &attributes);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (!ok || gXError) return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

std::uint64_t windowOf(SDL_Window* window) noexcept {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // SDL_VERSION stamps the compiled SDL version so SDL knows which struct layout to fill; on
    // Wayland or the offscreen driver the subsystem is not X11 and 0 comes back.
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return static_cast<std::uint64_t>(info.info.x11.window);
}

std::uint64_t rootWindow(_XDisplay* display) noexcept { return display ? DefaultRootWindow(display) : 0; }

void setBlackBackground(_XDisplay* display, std::uint64_t window) noexcept {
    if (!display || window == 0) return;
    XSync(display, False);
    gXError = false;
    auto previous = XSetErrorHandler(recordError);
    XSetWindowBackground(display, static_cast<::Window>(window), BlackPixel(display, DefaultScreen(display)));
    XClearWindow(display, static_cast<::Window>(window));
    XSync(display, False);
    XSetErrorHandler(previous);
}

void ignoreErrors() noexcept { XSetErrorHandler(ignoreError); }

void watchForeignWindow(SDL_Window* window) noexcept {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    XSync(display, False);
    gXError = false;
    auto previous = XSetErrorHandler(recordError);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, info.info.x11.window, &attributes)) {
        // XSelectInput replaces this client's mask, so the mask SDL's connection already selected
        // (your_event_mask) is kept and only structure and exposure events are added.
        XSelectInput(display, info.info.x11.window, attributes.your_event_mask | StructureNotifyMask | ExposureMask);
    }
    XSync(display, False);
    XSetErrorHandler(previous);
}

_XDisplay* connectionOf(SDL_Window* window) noexcept {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
}

void sync(_XDisplay* display) noexcept {
    if (display) XSync(display, False);
}

void waitForInput(_XDisplay* display, int timeoutMs) noexcept {
    if (!display) return;
    XFlush(display);
    // Events Xlib has already read off the socket leave it quiet, so poll would sleep despite
    // pending input; return at once instead.
    if (XEventsQueued(display, QueuedAlready) > 0) return;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    // poll's result is not checked; a negative timeoutMs waits without limit.
    poll(&fd, 1, timeoutMs);
}

std::uint64_t destroyedWindow(const SDL_SysWMmsg* message) noexcept {
    if (!message || message->subsystem != SDL_SYSWM_X11) return 0;
    const XEvent& event = message->msg.x11.event;
    return event.type == DestroyNotify ? static_cast<std::uint64_t>(event.xdestroywindow.window) : 0;
}

}  // namespace vm::os::x11
