/*
 * Implements Platform over fields the test sets and vectors it reads back. The only clock is
 * nowMs, shared by sleepMs, waitEvents and the counter; scheduled input waits in a time-sorted
 * deque until pollEvents finds the clock has reached it. Windows made by createNativeWindow are
 * recorded in createdWindows and tracked in live_, which destroyNativeWindow shrinks; pollEvents
 * sends unaddressed input to the oldest live window.
 */
#include "platform/os/fake/fake_platform.h"

#include <algorithm>

#include "platform/os/window_types.h"

namespace vm::os {

FakePlatform::FakePlatform() {
    monitors.push_back({"DISPLAY1",
                        "Fake Display Adapter",
                        "Fake Monitor",
                        displayflag::AttachedToDesktop | displayflag::PrimaryDevice,
                        {0, 0, 1024, 768}});
}

void FakePlatform::scheduleInput(std::uint32_t atMs, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                                 WindowHandle window) {
    Scheduled entry{atMs, {window, message, wParam, lParam}};
    // Stable by time: equal times keep their scheduling order.
    auto at = std::upper_bound(script_.begin(), script_.end(), atMs,
                               [](std::uint32_t t, const Scheduled& s) { return t < s.atMs; });
    script_.insert(at, entry);
}

int FakePlatform::createNativeWindow(WindowHandle handle, const WindowDesc& desc) {
    auto made = static_cast<int>(createdWindows.size());
    // The limit counts windows made so far, destroyed ones included: with failWindowCreationFrom
    // at 1 the first creation succeeds and every later one returns kFail.
    if (failWindowCreationFrom >= 0 && made >= failWindowCreationFrom) return kFail;
    // A nonzero foreign parent must be listed in foreignWindows.
    if (desc.foreign != 0 && !foreignWindows.contains(desc.foreign)) return kFail;
    createdWindows.emplace_back(handle, desc);
    live_.push_back(handle);
    return kOk;
}

void FakePlatform::destroyNativeWindow(WindowHandle handle) {
    destroyedWindows.push_back(handle);
    std::erase(live_, handle);
}

NativeWindow FakePlatform::nativeWindow(WindowHandle handle) const {
    // createdWindows is never pruned, so a destroyed window is still found here; an unknown handle
    // yields a default NativeWindow.
    for (const auto& [made, desc] : createdWindows) {
        if (made == handle) return {nullptr, desc.foreign, !windowsOnDisplay, desc.rect.width(), desc.rect.height()};
    }
    return {};
}

bool FakePlatform::foreignClientRect(ForeignWindowId id, Rect& out) {
    auto it = foreignWindows.find(id);
    if (it == foreignWindows.end()) return false;
    out = it->second;
    return true;
}

int FakePlatform::paintBitmap(WindowHandle handle, std::span<const std::uint8_t> bmpFile, int x, int y) {
    paints.push_back({handle, bmpFile.size(), x, y});
    return kOk;
}

void FakePlatform::pollEvents(std::vector<Message>& out) {
    // The signed difference keeps the order across the 32-bit wrap of nowMs: with nowMs 5 and atMs
    // 0xFFFFFFF0 the difference is 21, so the message is due.
    while (!script_.empty() && static_cast<std::int32_t>(nowMs - script_.front().atMs) >= 0) {
        Message m = script_.front().message;
        script_.pop_front();
        if (m.window == WindowHandle::None && m.message != msg::Quit) {
            // With no live window, an unaddressed message other than Quit is dropped.
            if (live_.empty()) continue;
            m.window = live_.front();
        }
        out.push_back(m);
    }
}

bool FakePlatform::waitEvents(std::uint32_t timeoutMs) {
    if (!script_.empty()) {
        // The clock moves to the next scheduled time, or by the whole timeout if that comes first;
        // an entry already due moves it by zero.
        std::uint32_t untilNext =
            static_cast<std::int32_t>(script_.front().atMs - nowMs) > 0 ? script_.front().atMs - nowMs : 0;
        nowMs += std::min(untilNext, timeoutMs);
        return true;
    }
    // An infinite wait with nothing scheduled could never end, so it returns false and leaves the
    // clock alone.
    if (timeoutMs == 0xFFFFFFFFu) return false;
    nowMs += timeoutMs;
    return true;
}

bool FakePlatform::counterFrequency(std::int64_t& ticksPerSecond) {
    if (!counterAvailable) return false;
    ticksPerSecond = 1'000'000;
    return true;
}

bool FakePlatform::counter(std::int64_t& ticks) {
    if (!counterAvailable) return false;
    // Milliseconds times 1000 gives ticks at the 1 MHz that counterFrequency reports.
    ticks = static_cast<std::int64_t>(nowMs) * 1000;
    return true;
}

void FakePlatform::sleepMs(std::uint32_t ms) {
    nowMs += ms;
    sleptMs += ms;
    if (onSleep) onSleep(ms);
}

bool FakePlatform::displayDevice(std::string_view parent, std::uint32_t index, DisplayDevice& out) {
    if (parent.empty()) {
        if (index >= monitors.size()) return false;
        out = {monitors[index].name, monitors[index].description, monitors[index].flags};
        return true;
    }
    for (const Monitor& m : monitors) {
        if (m.name != parent) continue;
        // Each adapter has exactly one monitor, named after it with \Monitor0 appended.
        if (index != 0) return false;
        out = {m.name + "\\Monitor0", m.monitorDescription, displayflag::AttachedToDesktop};
        return true;
    }
    return false;
}

bool FakePlatform::currentDisplaySettings(std::string_view device, DisplaySettings& out) {
    for (const Monitor& m : monitors) {
        if (m.name != device) continue;
        out = {m.rect.left, m.rect.top, m.rect.width(), m.rect.height()};
        return true;
    }
    return false;
}

MonitorHandle FakePlatform::monitorFromRect(const Rect& rect) {
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const Monitor& m = monitors[i];
        if (!(m.flags & displayflag::AttachedToDesktop)) continue;
        // Comparisons are strict, so a rectangle that only shares an edge, such as one starting at
        // x 1024 beside the default display, does not overlap. Handles are index plus one so that
        // 0 means none.
        bool overlaps = rect.left < m.rect.right && m.rect.left < rect.right && rect.top < m.rect.bottom &&
                        m.rect.top < rect.bottom;
        if (overlaps) return static_cast<MonitorHandle>(i + 1);
    }
    return 0;
}

void FakePlatform::setCursorVisible(bool visible) {
    if (!visible) ++cursorHideCount;
    cursorVisible = visible;
}

int FakePlatform::messageBox(WindowHandle owner, std::string_view text, std::string_view caption, MessageBoxIcon icon) {
    boxes.push_back({owner, std::string(text), std::string(caption), icon});
    return 1;
}

LibraryHandle FakePlatform::loadLibrary(std::string_view name) {
    auto it = libraries.find(std::string(name));
    if (it == libraries.end()) return {};
    loadedLibraries.emplace_back(name);
    // The handle points at the map node, which stays put while its entry remains in libraries;
    // libraryFunction and freeLibrary cast it back.
    return {&*it};
}

void* FakePlatform::libraryFunction(LibraryHandle library, std::string_view name) {
    if (!library) return nullptr;
    auto* entry = static_cast<std::pair<const std::string, Library>*>(library.opaque);
    auto it = entry->second.functions.find(std::string(name));
    return it == entry->second.functions.end() ? nullptr : it->second;
}

void FakePlatform::freeLibrary(LibraryHandle library) {
    if (!library) return;
    freedLibraries.push_back(static_cast<std::pair<const std::string, Library>*>(library.opaque)->first);
}

int FakePlatform::openUrl(std::string_view url) {
    openedUrls.emplace_back(url);
    return kOk;
}

bool FakePlatform::acquireInstanceLock() {
    if (otherInstanceHoldsLock) return false;
    instanceLockHeld = true;
    return true;
}

}  // namespace vm::os
