#pragma once
// The real backend: SDL2 windows and input (X11 or Wayland, or SDL's offscreen driver where there is no
// display), Xlib for foreign windows and the root window, dlopen for run-time libraries, xdg-open for
// URLs, a flock file for the single-instance rule.
//
// - Windows are made with SDL_WINDOW_OPENGL so the graphics layer can put a context on them; the X11
//   background is set to black so a window shows black until something draws.
// - A foreign X11 window is checked to exist before SDL adopts it (an unknown id from the command line
//   must not end the process through Xlib's default error handler). Its size changes, exposures and
//   destruction are watched: a destroyed host window arrives as Destroy, and X errors no longer end
//   the process. A preview pane (child style) gets one Paint when adopted, as a new window would.
// - Display positions are reported relative to the first display, which plays the primary at (0, 0).
// - SDL's own signal handlers are off: termination.h handles SIGTERM.
// - The single-instance lock is per display ($DISPLAY, else $WAYLAND_DISPLAY).

#include <map>
#include <vector>

#include "platform/os/instance_lock.h"
#include "platform/os/platform.h"

struct SDL_Window;
struct _XDisplay;

namespace vm::os {

class SdlPlatform final : public Platform {
public:
    SdlPlatform();
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    int createNativeWindow(WindowHandle handle, const WindowDesc& desc) override;
    void destroyNativeWindow(WindowHandle handle) override;
    NativeWindow nativeWindow(WindowHandle handle) const override;
    bool foreignClientRect(ForeignWindowId id, Rect& out) override;
    int paintBitmap(WindowHandle handle, std::span<const std::uint8_t> bmpFile, int x, int y) override;
    void pollEvents(std::vector<Message>& out) override;
    bool waitEvents(std::uint32_t timeoutMs) override;
    std::uint32_t timeMs() override;
    WallClock wallClock() override { return systemWallClock(); }
    bool counterFrequency(std::int64_t& ticksPerSecond) override;
    bool counter(std::int64_t& ticks) override;
    void sleepMs(std::uint32_t ms) override;
    PlatformId platformId() override { return PlatformId::NtFamily; }
    bool displayDevice(std::string_view parent, std::uint32_t index, DisplayDevice& out) override;
    bool currentDisplaySettings(std::string_view device, DisplaySettings& out) override;
    MonitorHandle monitorFromRect(const Rect& rect) override;
    void setCursorVisible(bool visible) override;
    bool hasDisplay() override;
    int messageBox(WindowHandle owner, std::string_view text, std::string_view caption, MessageBoxIcon icon) override;
    void writeDiagnostic(std::string_view line) override;
    LibraryHandle loadLibrary(std::string_view name) override;
    void* libraryFunction(LibraryHandle library, std::string_view name) override;
    void freeLibrary(LibraryHandle library) override;
    int openUrl(std::string_view url) override;
    ForeignWindowId rootWindow() override;
    bool acquireInstanceLock() override;

private:
    struct Entry {
        SDL_Window* window = nullptr;
        ForeignWindowId foreign = 0;
        bool gone = false;  // the foreign window was destroyed by its owner
    };
    bool videoUp();
    _XDisplay* xDisplay();
    int displayIndex(std::string_view name) const;

    int videoState_ = 0;  // 0 not tried, 1 up, -1 failed
    bool headless_ = true;
    _XDisplay* xDisplay_ = nullptr;       // ours, for questions about foreign windows
    _XDisplay* sdlConnection_ = nullptr;  // SDL's, whose input waitEvents waits for
    bool xTried_ = false;
    std::map<WindowHandle, Entry> windows_;
    bool activeApp_ = false;
    std::vector<WindowHandle> firstPaints_;  // adopted preview panes still owed their first Paint
    InstanceLock lock_;
};

}  // namespace vm::os
