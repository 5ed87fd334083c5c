#pragma once
// The device states the church is drawn with, set on every new or reset device: blend factors, alpha
// reference, stage 0 as texture × diffuse with linear filters and wrap addressing, dithering, z test,
// lighting off, a white material, the identity world, and the default view and projection.
// The saver's device hook and the tools that render through the scene share it.

#include "platform/d3d/device.h"

namespace vm::scene {

// 0, or the first failing result of setting the view and projection.
int SetUpSceneDeviceState(d3d::Device& device);

}  // namespace vm::scene
