#pragma once
// Loss of a full-screen device on an SDL window: minimising or losing the focus loses the device,
// getting both back makes it ready for a reset. The watch sees every window event as it is queued.

namespace vm::d3d::detail {

struct DeviceCore;

void WatchWindow(DeviceCore* core);
void UnwatchWindow(DeviceCore* core);

}  // namespace vm::d3d::detail
