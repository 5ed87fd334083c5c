#pragma once
// The generated church on a headless device, drawn by the scene's own render passes: the model, glows,
// light maps and flame are read from a folder of generated media instead of the embedded archive.
// Renders one view at a time.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/d3d/headless_device.h"
#include "scene/church_scene.h"

namespace vm::church_view {

struct View {
    d3d::Vector3 eye, at;
};

class ChurchRig {
public:
    ~ChurchRig();
    // Empty when it worked, else the reason. The scene clock then stands at sceneSeconds.
    std::string open(const std::string& mediaDir, std::uint32_t width, std::uint32_t height, bool mirror = true,
                     float sceneSeconds = 1.0f);
    // Clears, draws the church from view and reads the picture back; false when it cannot be read.
    bool render(const View& view, d3d::Image* out);

    scene::ChurchScene* scene() { return scene_.get(); }
    d3d::Device* device() { return headless_.device.get(); }

private:
    d3d::HeadlessDevice headless_;
    std::unique_ptr<scene::ChurchScene> scene_;
    std::uint32_t width_ = 0, height_ = 0;
};

}  // namespace vm::church_view
