/*
 * Builds a desktop-style window and message layer on top of the installed Platform. A class
 * registry, window records keyed by handle, a FIFO of posted messages and a timer list all live in
 * one process-wide WindowSystem. Every message read first pumps: a pending termination request
 * becomes a Quit, and the backend's polled events are appended to the queue. Posted messages go
 * out before timers, and a due timer produces a Timer only when the queue is empty. sendMessage
 * calls the window procedure directly, while postMessage goes through the queue; destroyWindow
 * tears down owned windows before their owner.
 */
#include "platform/os/windows.h"

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/os/bitmap_file.h"
#include "platform/os/termination.h"

namespace vm::os {
namespace {

// destroying stops a second destroyWindow on the same window while its teardown runs, and hides
// the window from findWindow meanwhile.
struct WindowRecord {
    WindowDesc desc;
    WindowProc proc = nullptr;
    bool destroying = false;
};

// dueMs is a timeMs reading and may wrap; it is only compared through reached.
struct TimerRecord {
    WindowHandle window;
    std::uintptr_t id;
    std::uint32_t intervalMs;
    std::uint32_t dueMs;
};

struct WindowSystem {
    std::map<std::string, WindowClass> classes;
    std::map<std::uint32_t, WindowRecord> windows;
    std::deque<Message> queue;
    std::vector<TimerRecord> timers;
    std::vector<Message> incoming;  // reused by every pump: no allocation per loop iteration
    // Starts at 1 because 0 is None; it only grows, and resetWindowSystem does not reset it.
    std::uint32_t nextHandle = 1;
};

// Function-local static, built on first use.
WindowSystem& ws() {
    static WindowSystem system;
    return system;
}

WindowRecord* find(WindowHandle window) {
    auto it = ws().windows.find(static_cast<std::uint32_t>(window));
    return it == ws().windows.end() ? nullptr : &it->second;
}

// Wrap-safe comparison of two timeMs readings.
bool reached(std::uint32_t now, std::uint32_t due) { return static_cast<std::int32_t>(now - due) >= 0; }

void pump() {
    // The Quit goes behind messages already queued but ahead of the events this poll brings.
    if (takeTerminationRequest()) postQuitMessage(0);
    std::vector<Message>& incoming = ws().incoming;
    incoming.clear();
    platform().pollEvents(incoming);
    for (const Message& m : incoming) ws().queue.push_back(m);
}

bool popQueued(Message& out) {
    auto& queue = ws().queue;
    while (!queue.empty()) {
        Message m = queue.front();
        queue.pop_front();
        // Messages for windows destroyed after posting are dropped, as the platform does.
        if (m.window != WindowHandle::None && !find(m.window)) continue;
        out = m;
        return true;
    }
    return false;
}

// Hands out the first due timer in list order; other due timers stay due and come out on later
// calls.
bool takeDueTimer(Message& out) {
    std::uint32_t now = platform().timeMs();
    for (TimerRecord& t : ws().timers) {
        if (!reached(now, t.dueMs)) continue;
        // Ticks missed while nobody asked collapse into one, as on the desktop platform.
        t.dueMs = now + t.intervalMs;
        out = {t.window, msg::Timer, t.id, 0};
        return true;
    }
    return false;
}

std::uint32_t msUntilNextTimer() {
    // 0xFFFFFFFF means there is no timer, while any timer gives at most 0xFFFFFFFE, so getMessage
    // can tell waiting forever from waiting long.
    if (ws().timers.empty()) return 0xFFFFFFFFu;
    std::uint32_t now = platform().timeMs();
    std::uint32_t best = 0xFFFFFFFEu;
    for (const TimerRecord& t : ws().timers) {
        // Overdue timers count as 0; otherwise reached has shown dueMs is ahead, so the unsigned
        // difference holds across a wrap.
        std::uint32_t wait = reached(now, t.dueMs) ? 0 : t.dueMs - now;
        best = std::min(best, wait);
    }
    return best;
}

}  // namespace

int registerClass(const WindowClass& windowClass) {
    if (windowClass.name.empty() || !windowClass.proc) return kFail;
    ws().classes[windowClass.name] = windowClass;
    return kOk;
}

WindowHandle createWindow(const WindowDesc& desc) {
    auto cls = ws().classes.find(desc.className);
    if (cls == ws().classes.end()) return WindowHandle::None;
    if (desc.owner != WindowHandle::None && !find(desc.owner)) return WindowHandle::None;
    // The handle is spent even when native creation fails, which leaves gaps in numbering.
    auto handle = static_cast<WindowHandle>(ws().nextHandle++);
    if (platform().createNativeWindow(handle, desc) < 0) return WindowHandle::None;
    // Stored before Create is sent, so the procedure can already use its own handle (timers,
    // sendMessage) while handling Create.
    ws().windows[static_cast<std::uint32_t>(handle)] = {desc, cls->second.proc, false};
    // A procedure that answers Create with -1 vetoes the window; destroyWindow then sends it
    // Destroy and frees the native window.
    if (sendMessage(handle, msg::Create, 0, 0) == -1) {
        destroyWindow(handle);
        return WindowHandle::None;
    }
    return handle;
}

void destroyWindow(WindowHandle window) {
    WindowRecord* record = find(window);
    if (!record || record->destroying) return;
    record->destroying = true;
    // Owned handles are gathered first because the recursive destroy erases from windows, which
    // would invalidate this loop's iterator.
    std::vector<WindowHandle> owned;
    for (auto& [id, w] : ws().windows) {
        if (w.desc.owner == window) owned.push_back(static_cast<WindowHandle>(id));
    }
    for (WindowHandle child : owned) destroyWindow(child);
    // Sent once owned windows are gone, while this record and its native window still exist;
    // messages still queued for it are later dropped by popQueued.
    sendMessage(window, msg::Destroy, 0, 0);
    std::erase_if(ws().timers, [&](const TimerRecord& t) { return t.window == window; });
    platform().destroyNativeWindow(window);
    ws().windows.erase(static_cast<std::uint32_t>(window));
}

bool isWindow(WindowHandle window) noexcept { return find(window) != nullptr; }

WindowHandle findWindow(std::string_view className, std::string_view title) {
    // An empty className or title matches any window; std::map order makes the lowest matching
    // handle win.
    if (className.empty() && title.empty()) return WindowHandle::None;
    for (auto& [id, w] : ws().windows) {
        if (w.destroying) continue;
        if (!className.empty() && w.desc.className != className) continue;
        if (!title.empty() && w.desc.title != title) continue;
        return static_cast<WindowHandle>(id);
    }
    return WindowHandle::None;
}

Rect windowRect(WindowHandle window) noexcept {
    WindowRecord* record = find(window);
    return record ? record->desc.rect : Rect{};
}

NativeWindow nativeWindow(WindowHandle window) {
    return find(window) ? platform().nativeWindow(window) : NativeWindow{};
}

int paintBitmap(WindowHandle window, std::span<const std::uint8_t> bitmap, int x, int y) {
    if (!find(window)) return kFail;
    std::vector<std::uint8_t> file = bitmapFileFromResource(bitmap);
    if (file.empty()) return kFail;
    return platform().paintBitmap(window, file, x, y);
}

std::intptr_t sendMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    WindowRecord* record = find(window);
    if (!record) return 0;
    return record->proc(window, message, wParam, lParam);
}

bool postMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (window != WindowHandle::None && !find(window)) return false;
    ws().queue.push_back({window, message, wParam, lParam});
    return true;
}

void postQuitMessage(int exitCode) {
    ws().queue.push_back({WindowHandle::None, msg::Quit, static_cast<std::uintptr_t>(exitCode), 0});
}

bool peekMessage(Message& out) {
    pump();
    return popQueued(out) || takeDueTimer(out);
}

int getMessage(Message& out) {
    for (;;) {
        pump();
        // Quit yields 0, every other message 1.
        if (popQueued(out) || takeDueTimer(out)) return out.message == msg::Quit ? 0 : 1;
        std::uint32_t wait = msUntilNextTimer();
        // With no timer, a failed wait can never be ended by a timer, so -1 is returned; with a
        // timer pending the loop just tries again.
        if (!platform().waitEvents(wait) && wait == 0xFFFFFFFFu) return -1;
    }
}

bool waitForMessage(std::uint32_t timeoutMs) {
    const std::uint32_t start = platform().timeMs();
    for (;;) {
        pump();
        // Due timers are not counted here; a due timer makes msUntilNextTimer return 0, which ends
        // the wait below.
        if (!ws().queue.empty()) return true;
        // Unsigned subtraction keeps the elapsed time right across a timeMs wrap.
        const std::uint32_t waited = platform().timeMs() - start;
        if (waited >= timeoutMs) return false;
        const std::uint32_t wait = std::min(timeoutMs - waited, msUntilNextTimer());
        if (wait == 0) return true;
        platform().waitEvents(wait);
    }
}

void translateMessage(const Message& message) {
    if (message.message != msg::KeyDown) return;
    // Only printable ASCII codes make a Char, queued behind messages already posted.
    if (message.wParam >= 0x20 && message.wParam < 0x7F) {
        ws().queue.push_back({message.window, msg::Char, message.wParam, message.lParam});
    }
}

std::intptr_t dispatchMessage(const Message& message) {
    // Thread messages such as Quit have no procedure to go to.
    if (message.window == WindowHandle::None) return 0;
    return sendMessage(message.window, message.message, message.wParam, message.lParam);
}

std::intptr_t defWindowProc(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t) {
    switch (message) {
        case msg::Close: destroyWindow(window); return 0;
        case msg::SysCommand:
            if (wParam == syscmd::Close) postMessage(window, msg::Close, 0, 0);
            return 0;
        case msg::SetCursor:
            platform().setCursorVisible(true);  // the class cursor, the system arrow
            return 1;
        default: return 0;
    }
}

bool setTimer(WindowHandle window, std::uintptr_t id, std::uint32_t intervalMs) {
    if (!find(window)) return false;
    // The platform raises intervals below 10 ms to 10 ms; zero would spin.
    intervalMs = std::max<std::uint32_t>(intervalMs, 10);
    std::uint32_t due = platform().timeMs() + intervalMs;
    // Setting an existing window and id pair restarts it from now with the new interval instead of
    // adding a second timer.
    for (TimerRecord& t : ws().timers) {
        if (t.window == window && t.id == id) {
            t.intervalMs = intervalMs;
            t.dueMs = due;
            return true;
        }
    }
    ws().timers.push_back({window, id, intervalMs, due});
    return true;
}

bool killTimer(WindowHandle window, std::uintptr_t id) {
    auto removed = std::erase_if(ws().timers, [&](const TimerRecord& t) { return t.window == window && t.id == id; });
    return removed > 0;
}

void resetWindowSystem() noexcept {
    // Native windows go away without Destroy reaching any procedure; nextHandle keeps its value.
    for (auto& [id, w] : ws().windows) platform().destroyNativeWindow(static_cast<WindowHandle>(id));
    ws().windows.clear();
    ws().classes.clear();
    ws().queue.clear();
    ws().timers.clear();
}

}  // namespace vm::os
