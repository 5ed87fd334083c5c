/*
 * Implements the program's platform layer on SDL2, with X11 helpers for what SDL does not expose.
 * Video starts lazily in videoUp, which window creation, the display queries and messageBox call.
 * It records the outcome once in videoState_ (0 untried, 1 up, -1 failed) and headless_, which
 * pollEvents, waitEvents, setCursorVisible and the destructor consult. windows_ maps the program's
 * handles to SDL windows, either created here or adopted from a foreign X window. pollEvents turns
 * SDL events for those windows into Message records, and firstPaints_ queues a first Paint for
 * adopted child panes. Display positions are reported relative to display 0.
 */
#include "platform/os/sdl/sdl_platform.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/os/sdl/x11_util.h"
#include "platform/os/url.h"

namespace vm::os {
namespace {

// Our texts are 8-bit (Latin-1 range); SDL wants UTF-8.
std::string toUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out.push_back(c);
        } else {
            // Each byte of 0x80 or above becomes two bytes: 0xE9 gives 0xC0|3 = 0xC3 and 0x80|0x29
            // = 0xA9.
            out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return out;
}

// Keeps the low 16 bits of each coordinate: (3, 5) packs to 0x00050003, and x = -1 becomes 0xFFFF
// in the low half.
std::intptr_t packPoint(int x, int y) {
    return static_cast<std::intptr_t>((static_cast<std::uint32_t>(x) & 0xFFFF) |
                                      ((static_cast<std::uint32_t>(y) & 0xFFFF) << 16));
}

}  // namespace

SdlPlatform::SdlPlatform() {
    // Hints must be set before videoUp starts the video subsystem. This one keeps SDL from
    // installing its own SIGINT and SIGTERM handlers.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Without a display SDL may fail instead of falling back; ask for the offscreen driver then.
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // An empty DISPLAY or WAYLAND_DISPLAY counts as absent, and a driver the user chose through
    // SDL_VIDEODRIVER is left alone.
    if (!(x && *x) && !(wayland && *wayland) && !std::getenv("SDL_VIDEODRIVER")) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    }
    // Stops SDL from minimizing a fullscreen window when focus moves to another window.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
}

SdlPlatform::~SdlPlatform() {
    // Windows are destroyed before the video subsystem is shut down.
    for (auto& [handle, entry] : windows_) {
        if (entry.window) SDL_DestroyWindow(entry.window);
    }
    windows_.clear();
    // Matches SDL_InitSubSystem: quits only when that init succeeded.
    if (videoState_ == 1) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    x11::closeDisplay(xDisplay_);
}

bool SdlPlatform::videoUp() {
    // Startup is tried only once; a failure is stored as -1 and later calls return false without
    // retrying.
    if (videoState_ == 0) {
        videoState_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? 1 : -1;
        const char* driver = videoState_ == 1 ? SDL_GetCurrentVideoDriver() : nullptr;
        // headless_ is true when init failed or the offscreen or dummy driver was picked.
        // hasDisplay and waitEvents rely on it.
        headless_ = !driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
        if (driver && std::strcmp(driver, "x11") == 0) {
            // After SDL's start-up, whose own temporary handlers restore ours.
            x11::ignoreErrors();
            SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);  // to see a foreign window's DestroyNotify
        }
    }
    return videoState_ == 1;
}

bool SdlPlatform::hasDisplay() { return videoUp() && !headless_; }

_XDisplay* SdlPlatform::xDisplay() {
    // xTried_ is set first so that a failed open is not retried; later calls then return null.
    if (!xTried_) {
        xTried_ = true;
        const char* x = std::getenv("DISPLAY");
        if (x && *x) xDisplay_ = x11::openDisplay();
    }
    return xDisplay_;
}

int SdlPlatform::createNativeWindow(WindowHandle handle, const WindowDesc& desc) {
    if (!videoUp()) return kFail;
    Entry entry;
    if (desc.foreign != 0) {
        Rect size;
        // The size is not used here. The read only screens out an id whose size cannot be read
        // before SDL adopts it.
        if (!foreignClientRect(desc.foreign, size)) return kFail;
        // A context without a profile request follows the foreign window's visual; see the device layer.
        // A preview pane (child style) gets no device, only a painted picture: no GL there.
        SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, (desc.style & style::Child) ? "0" : "1");
        // SDL_CreateWindowFrom takes the X window id as a pointer-sized value.
        entry.window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(desc.foreign)));
        entry.foreign = desc.foreign;
        if (entry.window) {
            x11::watchForeignWindow(entry.window);
            // The host's pane is mapped already: no exposure will come to ask for the first picture.
            if (desc.style & style::Child) firstPaints_.push_back(handle);
        }
    } else {
        SDL_Rect origin{0, 0, 0, 0};
        // desc.rect is relative to display 0: with display 0 at (1920, 0) and rect.left 10, the
        // window goes to x 1930.
        SDL_GetDisplayBounds(0, &origin);
        Uint32 flags = SDL_WINDOW_OPENGL;
        if (desc.style & style::Visible)
            flags |= SDL_WINDOW_SHOWN;
        else
            flags |= SDL_WINDOW_HIDDEN;
        if (desc.style & style::Popup) flags |= SDL_WINDOW_BORDERLESS;
        if (desc.exStyle & style::ExTopMost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        // Sizes are clamped to at least one pixel, so an empty rect gives a 1x1 window.
        entry.window = SDL_CreateWindow(toUtf8(desc.title).c_str(), origin.x + desc.rect.left, origin.y + desc.rect.top,
                                        std::max(1, desc.rect.width()), std::max(1, desc.rect.height()), flags);
        // A top-most popup covers the desktop in desktop fullscreen mode.
        if (entry.window && (desc.style & style::Popup) && (desc.exStyle & style::ExTopMost)) {
            SDL_SetWindowFullscreen(entry.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        if (entry.window) x11::setBlackBackground(xDisplay(), x11::windowOf(entry.window));
    }
    if (!entry.window) return kFail;
    // The X connection comes from the first window made; waitEvents waits on it from then on.
    if (!sdlConnection_) sdlConnection_ = x11::connectionOf(entry.window);
    windows_[handle] = entry;
    return kOk;
}

void SdlPlatform::destroyNativeWindow(WindowHandle handle) {
    auto it = windows_.find(handle);
    if (it == windows_.end()) return;
    // SDL leaves an adopted foreign window alone: it belongs to its creator. Its creator may have
    // destroyed it already: the errors that brings must come in while they are still ignored.
    _XDisplay* connection = it->second.foreign ? x11::connectionOf(it->second.window) : nullptr;
    if (it->second.window) SDL_DestroyWindow(it->second.window);
    x11::sync(connection);
    windows_.erase(it);
    // Drops a first Paint still queued, so none is sent for a handle that is gone.
    std::erase(firstPaints_, handle);
}

NativeWindow SdlPlatform::nativeWindow(WindowHandle handle) const {
    auto it = windows_.find(handle);
    // An unknown handle gives a default-constructed NativeWindow.
    if (it == windows_.end()) return {};
    NativeWindow native{it->second.window, it->second.foreign, headless_, 0, 0};
    // The size is read now, so it reflects any resize since creation.
    if (it->second.window) SDL_GetWindowSize(it->second.window, &native.width, &native.height);
    return native;
}

bool SdlPlatform::foreignClientRect(ForeignWindowId id, Rect& out) {
    int width = 0, height = 0;
    if (!x11::windowSize(xDisplay(), id, width, height)) return false;
    out = {0, 0, width, height};
    return true;
}

int SdlPlatform::paintBitmap(WindowHandle handle, std::span<const std::uint8_t> bmpFile, int x, int y) {
    auto it = windows_.find(handle);
    // SDL_RWFromConstMem takes an int size, hence the bound on the file length.
    if (it == windows_.end() || !it->second.window || bmpFile.size() > 0x7FFFFFFF) return kFail;
    SDL_RWops* in = SDL_RWFromConstMem(bmpFile.data(), static_cast<int>(bmpFile.size()));
    // The 1 hands the stream to SDL to close once it has read the picture.
    SDL_Surface* picture = in ? SDL_LoadBMP_RW(in, 1) : nullptr;
    if (!picture) return kFail;
    SDL_Surface* target = SDL_GetWindowSurface(it->second.window);
    int result = kFail;
    if (target) {
        // The whole picture is blitted with its top-left at (x, y).
        SDL_Rect at{x, y, picture->w, picture->h};
        // The window is reported painted only when both the blit and the update succeed.
        if (SDL_BlitSurface(picture, nullptr, target, &at) == 0 && SDL_UpdateWindowSurface(it->second.window) == 0) {
            result = kOk;
        }
    }
    // Freed whether or not the blit worked.
    SDL_FreeSurface(picture);
    return result;
}

void SdlPlatform::pollEvents(std::vector<Message>& out) {
    if (videoState_ != 1) return;
    // Queued first paints come before any SDL event from this poll.
    for (WindowHandle w : firstPaints_) out.push_back({w, msg::Paint, 0, 0});
    firstPaints_.clear();
    // Linear search over windows_; an event for a window not there maps to None and is dropped.
    auto handleOf = [&](Uint32 windowId) {
        SDL_Window* window = SDL_GetWindowFromID(windowId);
        for (auto& [handle, entry] : windows_) {
            if (entry.window && entry.window == window) return handle;
        }
        return WindowHandle::None;
    };
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_KEYDOWN:
                if (auto w = handleOf(event.key.windowID); w != WindowHandle::None) {
                    out.push_back({w, msg::KeyDown, static_cast<std::uintptr_t>(event.key.keysym.sym), 0});
                }
                break;
            case SDL_MOUSEBUTTONDOWN: {
                auto w = handleOf(event.button.windowID);
                if (w == WindowHandle::None) break;
                // Any button other than left or right, such as X1, is reported as a middle press.
                std::uint32_t message = event.button.button == SDL_BUTTON_LEFT    ? msg::LButtonDown
                                        : event.button.button == SDL_BUTTON_RIGHT ? msg::RButtonDown
                                                                                  : msg::MButtonDown;
                out.push_back({w, message, 0, packPoint(event.button.x, event.button.y)});
                break;
            }
            case SDL_MOUSEMOTION:
                if (auto w = handleOf(event.motion.windowID); w != WindowHandle::None) {
                    // As on the desktop platform, the cursor question comes before every move.
                    out.push_back({w, msg::SetCursor, 0, 0});
                    out.push_back({w, msg::MouseMove, 0, packPoint(event.motion.x, event.motion.y)});
                }
                break;
            case SDL_WINDOWEVENT: {
                auto w = handleOf(event.window.windowID);
                if (w == WindowHandle::None) break;
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_CLOSE: out.push_back({w, msg::Close, 0, 0}); break;
                    case SDL_WINDOWEVENT_EXPOSED: out.push_back({w, msg::Paint, 0, 0}); break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        // ActivateApp(1) is sent only on the change from inactive, so focus moving
                        // between two of our windows sends nothing.
                        if (!activeApp_) out.push_back({w, msg::ActivateApp, 1, 0});
                        activeApp_ = true;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        // Focus moving between our own windows is not the application losing activation.
                        if (activeApp_ && SDL_GetKeyboardFocus() == nullptr) {
                            activeApp_ = false;
                            out.push_back({w, msg::ActivateApp, 0, 0});
                        }
                        break;
                    default: break;
                }
                break;
            }
            case SDL_SYSWMEVENT:
                // Nonzero when the event reports a destroyed foreign X window.
                if (std::uint64_t gone = x11::destroyedWindow(event.syswm.msg)) {
                    for (auto& [handle, entry] : windows_) {
                        // The gone flag makes Destroy go out once per entry; each entry that
                        // adopted that id gets its own.
                        if (entry.foreign != gone || entry.gone) continue;
                        entry.gone = true;
                        out.push_back({handle, msg::Destroy, 0, 0});
                    }
                }
                break;
            default: break;  // SDL_QUIT included: closing is handled per window
        }
    }
}

bool SdlPlatform::waitEvents(std::uint32_t timeoutMs) {
    // Short slices, so a termination request is seen promptly.
    int slice = static_cast<int>(std::min<std::uint32_t>(timeoutMs, 50));
    if (sdlConnection_) {
        // Not SDL's own wait: it wakes itself by sending an event to one of our windows, and a host
        // may have destroyed that window, an error SDL only reports when it closes its connection.
        x11::waitForInput(sdlConnection_, slice);
    } else if (videoState_ == 1 && !headless_) {
        // No X connection but a real display, for example under Wayland: SDL's own wait is used.
        SDL_WaitEventTimeout(nullptr, slice);
    } else {
        // With no video, or a headless driver, there is nothing to wait on, so it simply sleeps.
        SDL_Delay(static_cast<Uint32>(slice));
    }
    return true;
}

std::uint32_t SdlPlatform::timeMs() { return SDL_GetTicks(); }

bool SdlPlatform::counterFrequency(std::int64_t& ticksPerSecond) {
    ticksPerSecond = static_cast<std::int64_t>(SDL_GetPerformanceFrequency());
    // Fails only when SDL reports a frequency of zero.
    return ticksPerSecond > 0;
}

bool SdlPlatform::counter(std::int64_t& ticks) {
    ticks = static_cast<std::int64_t>(SDL_GetPerformanceCounter());
    return true;
}

void SdlPlatform::sleepMs(std::uint32_t ms) { SDL_Delay(ms); }

int SdlPlatform::displayIndex(std::string_view name) const {
    // "DISPLAY<n>", n from 1
    if (name.size() < 8 || name.substr(0, 7) != "DISPLAY") return -1;
    // "DISPLAY2" gives 1. "DISPLAY0" gives -1 and is rejected by the callers. "DISPLAY1a" and
    // "DISPLAY" give -1.
    int index = 0;
    for (char c : name.substr(7)) {
        // Stopping once index passes 1000 keeps the next step at most 1000*10+9, well inside int.
        if (c < '0' || c > '9' || index > 1000) return -1;
        index = index * 10 + (c - '0');
    }
    return index - 1;
}

bool SdlPlatform::displayDevice(std::string_view parent, std::uint32_t index, DisplayDevice& out) {
    if (!videoUp()) return false;
    int count = SDL_GetNumVideoDisplays();
    // An empty parent lists the adapters, with index being the SDL display number.
    if (parent.empty()) {
        if (static_cast<int>(index) >= count) return false;
        const char* name = SDL_GetDisplayName(static_cast<int>(index));
        out.name = "DISPLAY" + std::to_string(index + 1);
        out.description = name ? name : "Display";
        // Display 0 is reported as the primary device.
        out.stateFlags = displayflag::AttachedToDesktop | (index == 0 ? displayflag::PrimaryDevice : 0);
        return true;
    }
    int display = displayIndex(parent);
    // Each display has exactly one monitor, index 0, named for example "DISPLAY1\Monitor0".
    if (display < 0 || display >= count || index != 0) return false;
    const char* name = SDL_GetDisplayName(display);
    out.name = std::string(parent) + "\\Monitor0";
    out.description = name ? name : "Monitor";
    out.stateFlags = displayflag::AttachedToDesktop;
    return true;
}

bool SdlPlatform::currentDisplaySettings(std::string_view device, DisplaySettings& out) {
    int display = displayIndex(device);
    if (!videoUp() || display < 0 || display >= SDL_GetNumVideoDisplays()) return false;
    SDL_Rect origin{0, 0, 0, 0}, bounds{0, 0, 0, 0};
    // Display 0's bounds are needed as the origin; failing to read them also fails the call.
    if (SDL_GetDisplayBounds(0, &origin) != 0 || SDL_GetDisplayBounds(display, &bounds) != 0) return false;
    // Example: display 0 at (0, 0) and display 1 at (1920, 0, 1280, 1024) give {1920, 0, 1280,
    // 1024}.
    out = {bounds.x - origin.x, bounds.y - origin.y, bounds.w, bounds.h};
    return true;
}

MonitorHandle SdlPlatform::monitorFromRect(const Rect& rect) {
    // Handle 0 means no monitor, so display i is reported as i+1.
    if (!videoUp()) return 0;
    SDL_Rect origin{0, 0, 0, 0};
    SDL_GetDisplayBounds(0, &origin);
    int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect b{0, 0, 0, 0};
        if (SDL_GetDisplayBounds(i, &b) != 0) continue;
        int left = b.x - origin.x, top = b.y - origin.y;
        // Right and bottom edges are exclusive, and the first overlapping display wins: {1900, 0,
        // 2000, 100} next to a 1920-wide display 0 returns 1.
        if (rect.left < left + b.w && left < rect.right && rect.top < top + b.h && top < rect.bottom) {
            return static_cast<MonitorHandle>(i + 1);
        }
    }
    return 0;
}

void SdlPlatform::setCursorVisible(bool visible) {
    // Does nothing before video is up.
    if (videoState_ == 1) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void SdlPlatform::writeDiagnostic(std::string_view line) {
    std::string text(line);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
    // Flushed per line so each diagnostic appears at once.
    std::fflush(stderr);
}

int SdlPlatform::messageBox(WindowHandle owner, std::string_view text, std::string_view caption, MessageBoxIcon icon) {
    // Without a display, or when the box fails, the text goes to stderr instead.
    if (hasDisplay()) {
        Uint32 flags = icon == MessageBoxIcon::Error     ? SDL_MESSAGEBOX_ERROR
                       : icon == MessageBoxIcon::Warning ? SDL_MESSAGEBOX_WARNING
                                                         : SDL_MESSAGEBOX_INFORMATION;
        auto it = windows_.find(owner);
        // An unknown owner shows the box without a parent.
        SDL_Window* parent = it != windows_.end() ? it->second.window : nullptr;
        if (SDL_ShowSimpleMessageBox(flags, toUtf8(caption).c_str(), toUtf8(text).c_str(), parent) == 0) return 1;
    }
    std::string line = toUtf8(caption) + ": " + toUtf8(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    // Returns 1 whether the box or the stderr line was used.
    return 1;
}

LibraryHandle SdlPlatform::loadLibrary(std::string_view name) {
    // Copied to get the NUL-terminated string SDL needs.
    std::string copy(name);
    return {SDL_LoadObject(copy.c_str())};
}

void* SdlPlatform::libraryFunction(LibraryHandle library, std::string_view name) {
    // A null handle returns null without calling SDL.
    if (!library) return nullptr;
    std::string copy(name);
    return SDL_LoadFunction(library.opaque, copy.c_str());
}

void SdlPlatform::freeLibrary(LibraryHandle library) {
    if (library) SDL_UnloadObject(library.opaque);
}

int SdlPlatform::openUrl(std::string_view url) {
    // A URL that isOpenableUrl rejects is never passed to xdg-open.
    if (!isOpenableUrl(url)) return kFail;
    // Copied before the fork so the grandchild has a NUL-terminated, writable buffer for argv.
    std::string copy(url);
    // Fork twice so the opener is never our zombie and we never wait for it.
    pid_t child = fork();
    if (child < 0) return kFail;
    if (child == 0) {
        if (fork() == 0) {
            char program[] = "xdg-open";
            char* argv[] = {program, copy.data(), nullptr};
            // If execvp fails, the grandchild falls through to _exit(0).
            execvp(program, argv);
        }
        _exit(0);
    }
    int status = 0;
    // Reaps only the first child, which exits at once. kOk means the fork worked, not that the
    // opener ran.
    waitpid(child, &status, 0);
    return kOk;
}

ForeignWindowId SdlPlatform::rootWindow() { return x11::rootWindow(xDisplay()); }

bool SdlPlatform::acquireInstanceLock() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // The lock name uses the X display first, then the Wayland one, else an empty name, so one
    // instance runs per display name.
    const char* display = x && *x ? x : wayland && *wayland ? wayland : "";
    return lock_.acquire(instanceLockPath(display));
}

}  // namespace vm::os
