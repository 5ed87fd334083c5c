#include "church_view/church_rig.h"

#include <strings.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/d3dx/math.h"
#include "platform/d3dx/texture_from_memory.h"
#include "scene/scene_device_state.h"

namespace vm::church_view {

namespace {

// The scene's media hooks take no context; the rig is the tool's only user of them.
std::string gMediaDir;

// Like the scene archive, the folder is searched without regard to case ("lights.X" is stored as
// lights.x).
std::vector<std::uint8_t> readMedia(const char* name) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(gMediaDir, error)) {
        if (strcasecmp(entry.path().filename().c_str(), name) != 0) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    return {};
}

int loadTexture(d3d::Device* device, const char* name, std::shared_ptr<d3d::Texture>* out) {
    std::vector<std::uint8_t> bytes = readMedia(name);
    if (bytes.empty()) return -1;
    std::unique_ptr<d3d::Texture> texture;
    if (d3dx::failed(d3dx::CreateTextureFromFileInMemory(device, bytes.data(), bytes.size(), &texture))) return -1;
    *out = std::move(texture);
    return 0;
}

}  // namespace

ChurchRig::~ChurchRig() {
    if (scene_) scene_->Release();  // before the device it drew on
}

std::string ChurchRig::open(const std::string& mediaDir, std::uint32_t width, std::uint32_t height, bool mirror,
                            float sceneSeconds) {
    gMediaDir = mediaDir;
    width_ = width;
    height_ = height;
    if (!headless_.open(width, height, 0, true)) return "no OpenGL device";
    // The states the saver sets on every device, which the passes rely on.
    scene::SetUpSceneDeviceState(*device());

    scene_ = std::make_unique<scene::ChurchScene>(scene::ChurchSceneHooks{readMedia, loadTexture, [] { return 1u; }});
    scene_->SetMirror(mirror);
    if (scene_->Create(device()) != 0 || scene_->ChurchObjectCount() == 0) {
        return "cannot load " + mediaDir + "/church11.X";
    }
    scene_->Update(sceneSeconds);
    return {};
}

bool ChurchRig::render(const View& view, d3d::Image* out) {
    d3d::Device& device = *headless_.device;
    device.Clear(0, nullptr, d3d::clear::kTarget | d3d::clear::kZBuffer, 0xFF000000, 1.0f, 0);
    device.BeginScene();
    device.SetTransform(d3d::TransformState::View, d3dx::lookAtLH(view.eye, view.at, {0, 1, 0}));
    scene_->Render();
    device.EndScene();
    return device.ReadRenderTarget(out) == 0 && out->width == width_ && out->height == height_;
}

}  // namespace vm::church_view
