#pragma once
// A device without a window (Mesa's llvmpipe through EGL) at a given size, with a depth buffer: what
// the tests, tools and benchmarks draw on.

#include <cstdint>
#include <memory>

#include "platform/d3d/d3d.h"

namespace vm::d3d {

struct HeadlessDevice {
    std::unique_ptr<Direct3D> d3d;
    std::unique_ptr<Device> device;

    // False when no OpenGL implementation can be reached or the device cannot be made.
    bool open(std::uint32_t width, std::uint32_t height, std::uint32_t maxTextureSize = 0, bool windowed = false) {
        ObjectOptions o;
        o.headless = true;
        o.maxTextureSize = maxTextureSize;
        d3d = Direct3D::Create(kSdkVersion, o);
        if (!d3d) return false;
        PresentParameters pp;
        pp.Windowed = windowed;
        pp.BackBufferWidth = width;
        pp.BackBufferHeight = height;
        pp.BackBufferFormat = Format::X8R8G8B8;
        pp.EnableAutoDepthStencil = true;
        pp.AutoDepthStencilFormat = Format::D24S8;
        d3d->CreateDevice(0, DevType::Hal, PresentTarget::Headless(width, height), create::kHardwareVertexProcessing,
                          &pp, &device);
        return device != nullptr;
    }
};

}  // namespace vm::d3d
