#pragma once
// The headless device for the drawing tests of every layer, and a small TGA writer for hand-built images.

#include <cstdint>
#include <vector>

#include "platform/d3d/headless_device.h"

namespace vm::gfx::test {

using d3d::HeadlessDevice;

// Uncompressed 32-bit true-colour TGA, every pixel argb, top-left origin.
inline std::vector<std::uint8_t> makeTga(std::uint16_t width, std::uint16_t height, std::uint32_t argb) {
    std::vector<std::uint8_t> t(18, 0);
    t[2] = 2;  // uncompressed true colour
    t[12] = static_cast<std::uint8_t>(width & 0xFF);
    t[13] = static_cast<std::uint8_t>(width >> 8);
    t[14] = static_cast<std::uint8_t>(height & 0xFF);
    t[15] = static_cast<std::uint8_t>(height >> 8);
    t[16] = 32;
    t[17] = 0x28;  // 8 alpha bits, rows stored top first
    for (std::uint32_t i = 0; i < std::uint32_t{width} * height; ++i) {
        t.push_back(static_cast<std::uint8_t>(argb));
        t.push_back(static_cast<std::uint8_t>(argb >> 8));
        t.push_back(static_cast<std::uint8_t>(argb >> 16));
        t.push_back(static_cast<std::uint8_t>(argb >> 24));
    }
    return t;
}

}  // namespace vm::gfx::test
