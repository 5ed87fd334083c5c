#pragma once
// The few Xlib calls the SDL backend needs, kept apart because Xlib's macros (None, Window, Status)
// clash with ordinary C++ names.

#include <cstdint>

struct _XDisplay;
struct SDL_Window;
struct SDL_SysWMmsg;

namespace vm::os::x11 {

_XDisplay* openDisplay() noexcept;  // nullptr without an X server
void closeDisplay(_XDisplay* display) noexcept;
// Size of an existing window; false (and no Xlib error exit) when the id names no window.
bool windowSize(_XDisplay* display, std::uint64_t window, int& width, int& height) noexcept;
std::uint64_t rootWindow(_XDisplay* display) noexcept;
// Window background black, so the server paints exposed parts black until something draws.
// The X11 window behind an SDL window; 0 when SDL is not on X11.
std::uint64_t windowOf(SDL_Window* window) noexcept;
void setBlackBackground(_XDisplay* display, std::uint64_t window) noexcept;

// From now on X errors are ignored instead of ending the process: Xlib's default handler prints and
// exits, and a host that destroys its window while we draw into it makes every later request fail.
// Code that must know about an error still installs a handler of its own around its requests.
void ignoreErrors() noexcept;
// Asks SDL's connection for a foreign window's size changes, exposures and destruction (which only the
// window's creator gets unasked).
void watchForeignWindow(SDL_Window* window) noexcept;
// SDL's connection to the X server behind an SDL window; nullptr when SDL is not on X11.
_XDisplay* connectionOf(SDL_Window* window) noexcept;
// Waits until the server has answered every request sent on the connection, so the errors they cause
// meet the handler in force now (SDL puts Xlib's exiting one back before it closes its connection).
void sync(_XDisplay* display) noexcept;
// Blocks until the connection has input to read or timeoutMs pass.
void waitForInput(_XDisplay* display, int timeoutMs) noexcept;
// The window a DestroyNotify in SDL's window-system message names; 0 for any other message.
std::uint64_t destroyedWindow(const SDL_SysWMmsg* message) noexcept;

}  // namespace vm::os::x11
