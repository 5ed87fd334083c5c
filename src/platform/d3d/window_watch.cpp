/*
 * An SDL event watch moves a DeviceCore's cooperative state: minimising or losing the focus marks
 * it Lost, and it becomes NotReset only once the window is both focused and not minimised.
 * WatchWindow and UnwatchWindow add and remove the watch for one core pointer.
 */
#include "platform/d3d/window_watch.h"

#include <SDL2/SDL.h>

#include "platform/d3d/device_core.h"

namespace vm::d3d::detail {

namespace {

int LossWatch(void* userdata, SDL_Event* e) {
    auto* core = static_cast<DeviceCore*>(userdata);
    // Ignores non-window events, a core without a context or window, and events for other windows.
    if (e->type != SDL_WINDOWEVENT || !core->ctx || !core->ctx->Window()) return 0;
    SDL_Window* w = core->ctx->Window();
    if (e->window.windowID != SDL_GetWindowID(w)) return 0;
    switch (e->window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_FOCUS_LOST: core->coop = CooperativeState::Lost; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            // Focus can return while the window is still minimised; the later RESTORED case then
            // finishes the change.
            if (core->coop == CooperativeState::Lost && !(SDL_GetWindowFlags(w) & SDL_WINDOW_MINIMIZED))
                core->coop = CooperativeState::NotReset;
            break;
        case SDL_WINDOWEVENT_RESTORED:
            // Back from minimised: ready to reset once the focus is back as well.
            if (core->coop == CooperativeState::Lost && (SDL_GetWindowFlags(w) & SDL_WINDOW_INPUT_FOCUS))
                core->coop = CooperativeState::NotReset;
            break;
        default: break;
    }
    return 0;
}

}  // namespace

void WatchWindow(DeviceCore* core) { SDL_AddEventWatch(&LossWatch, core); }

void UnwatchWindow(DeviceCore* core) { SDL_DelEventWatch(&LossWatch, core); }

}  // namespace vm::d3d::detail
