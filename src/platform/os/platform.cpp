/*
 * Every call goes through platform(), which answers with the backend given to installPlatform or,
 * while that pointer is null, with a static NoSystem that reports no display, no libraries and
 * failure results, and keeps time with the steady clock. ScopedPlatform installs a backend for its
 * lifetime, and its destructor puts the process back to that empty state.
 */
#include "platform/os/platform.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/os/system.h"
#include "platform/os/windows.h"

namespace vm::os {
namespace {

// What a process sees before a backend is installed: no display, no libraries, a steady clock.
class NoSystem final : public Platform {
public:
    int createNativeWindow(WindowHandle, const WindowDesc&) override { return kFail; }
    void destroyNativeWindow(WindowHandle) override {}
    NativeWindow nativeWindow(WindowHandle) const override { return {}; }
    bool foreignClientRect(ForeignWindowId, Rect&) override { return false; }
    int paintBitmap(WindowHandle, std::span<const std::uint8_t>, int, int) override { return kFail; }
    void pollEvents(std::vector<Message>&) override {}
    // With no limit nothing could ever end the wait, so it reports false at once; any finite
    // timeout is simply slept through, and true is returned.
    bool waitEvents(std::uint32_t timeoutMs) override {
        if (timeoutMs == 0xFFFFFFFFu) return false;
        sleepMs(timeoutMs);
        return true;
    }
    // Steady-clock milliseconds cut to 32 bits, so the value wraps as the interface allows:
    // 4294967296 ms is about 49.7 days.
    std::uint32_t timeMs() override {
        auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
        return static_cast<std::uint32_t>(ms.count());
    }
    // counter counts nanoseconds, so the frequency is fixed at 10^9 ticks per second to match it.
    bool counterFrequency(std::int64_t& ticksPerSecond) override {
        ticksPerSecond = 1'000'000'000;
        return true;
    }
    bool counter(std::int64_t& ticks) override {
        ticks =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        return true;
    }
    void sleepMs(std::uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    WallClock wallClock() override { return systemWallClock(); }
    PlatformId platformId() override { return PlatformId::NtFamily; }
    bool displayDevice(std::string_view, std::uint32_t, DisplayDevice&) override { return false; }
    bool currentDisplaySettings(std::string_view, DisplaySettings&) override { return false; }
    MonitorHandle monitorFromRect(const Rect&) override { return 0; }
    void setCursorVisible(bool) override {}
    bool hasDisplay() override { return false; }
    // Returns 1 (OK) as if dismissed; messageBox in message_box.cpp reaches this only when a
    // display is reported, which never happens here.
    int messageBox(WindowHandle, std::string_view, std::string_view, MessageBoxIcon) override { return 1; }
    void writeDiagnostic(std::string_view line) override {
        std::string text(line);
        text += '\n';
        std::fwrite(text.data(), 1, text.size(), stderr);
    }
    LibraryHandle loadLibrary(std::string_view) override { return {}; }
    void* libraryFunction(LibraryHandle, std::string_view) override { return nullptr; }
    void freeLibrary(LibraryHandle) override {}
    int openUrl(std::string_view) override { return kFail; }
    ForeignWindowId rootWindow() override { return 0; }
    bool acquireInstanceLock() override { return true; }
};

NoSystem gNoSystem;
// Null means gNoSystem answers; installPlatform(nullptr) returns to that.
Platform* gInstalled = nullptr;

}  // namespace

Platform& platform() noexcept { return gInstalled ? *gInstalled : gNoSystem; }

void installPlatform(Platform* backend) noexcept { gInstalled = backend; }

// The window system is reset while the backend is still the one platform() returns, and only then
// is the pointer cleared.
ScopedPlatform::~ScopedPlatform() {
    resetWindowSystem();
    setMessageBoxAudience(MessageBoxAudience::Person);
    installPlatform(nullptr);
}

}  // namespace vm::os
