// church_view --tracks SCENE.rar OUT.png
//   Every camera track of the scene archive's Cam_Tracks.bin at its start, its middle and its end, seen
//   through the saver's own camera and scene renderer on a headless device. Two tracks a row, three
//   pictures each (start, middle, end), tracks in file order left to right, top to bottom.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "archive/media_archive.h"
#include "archive/media_blob.h"
#include "engine/texture_table.h"
#include "platform/d3d/headless_device.h"
#include "platform/d3dx/png_writer.h"
#include "platform/d3dx/texture_from_memory.h"
#include "scene/church_scene.h"
#include "scene/scene_device_state.h"
#include "scene/track_camera.h"
#include "scene/track_tour.h"

namespace {

using namespace vm;

// renderView accepts only readbacks of exactly this tile size, so the headless device below is
// opened at these dimensions. With two tracks a row the sheet is 2 * (3 * 320 + 6) + 6 = 1938 px
// wide.
constexpr std::uint32_t kTileWidth = 320, kTileHeight = 240, kGutter = 6;
constexpr int kTracksPerRow = 2;
// Both go to TourOfTrack; when it yields no tour the track is reported and skipped.
constexpr float kFrameStep = 1.0f / 30.0f;  // seconds
constexpr float kLongestTrack = 3600.0f;    // seconds
// Fills the gutters and the tiles of any skipped track.
constexpr std::uint32_t kBackground = 0xFF202020u;

// The scene hooks take no context: the archive the sheet reads is this one.
std::vector<std::uint8_t> gArchive;

// An unreadable path gives an empty vector rather than an error.
std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads one entry of gArchive with the scene password and copies it into the result; an empty
// vector stands for failure. gArchive must already be filled, as trackContactSheet does first.
std::vector<std::uint8_t> archiveFile(const char* name) {
    MediaBlob blob{gArchive.data(), static_cast<std::uint32_t>(gArchive.size()), 0};
    std::uint8_t* bytes = nullptr;
    std::uint32_t size = 0;
    if (!MediaArchive::extractFile(name, blob, engine::kSceneArchivePassword, bytes, size)) return {};
    MediaFile file(bytes);
    return std::vector<std::uint8_t>(file.get(), file.get() + size);
}

// The texture hook for the church: 0 with *out set on success, -1 when the entry is missing or
// cannot be decoded, with *out left as it was.
int archiveTexture(d3d::Device* device, const char* name, std::shared_ptr<d3d::Texture>* out) {
    const std::vector<std::uint8_t> bytes = archiveFile(name);
    std::unique_ptr<d3d::Texture> texture;
    if (bytes.empty() ||
        d3dx::failed(d3dx::CreateTextureFromFileInMemory(device, bytes.data(), bytes.size(), &texture)))
        return -1;
    *out = std::move(texture);
    return 0;
}

// The frame as the saver's render hook draws it, without the fade and the overlay.
bool renderView(d3d::Device& device, scene::ChurchScene& church, const d3d::Matrix& view, d3d::Image* out) {
    // Only the view matrix changes from tile to tile; all other device state is set once in
    // trackContactSheet.
    device.SetTransform(d3d::TransformState::View, view);
    device.BeginScene();
    // Colour and depth are cleared for each tile so nothing of the previous station stays in the
    // picture.
    device.Clear(0, nullptr, d3d::clear::kTarget | d3d::clear::kZBuffer, 0, 1.0f, 0);
    church.Render();
    device.EndScene();
    // The size check keeps the tile copy loop, which indexes kTileWidth by kTileHeight pixels,
    // inside the image.
    return device.ReadRenderTarget(out) == 0 && out->width == kTileWidth && out->height == kTileHeight;
}

}  // namespace

int trackContactSheet(const std::string& archivePath, const std::string& outPath) {
    // Must come before any hook runs, since archiveFile and archiveTexture read only this global.
    gArchive = readFile(archivePath);
    scene::TrackCamera camera;
    camera.LoadParams(scene::kCameraParamsFile);  // as the saver does: the working directory's, if any
    // A failed load and a file with no tracks both end the run before a device is opened.
    if (camera.LoadTracks(archiveFile(scene::kCameraTracksFile)) != 0 || camera.TrackCount() == 0) {
        std::fprintf(stderr, "church_view: no camera tracks in %s\n", archivePath.c_str());
        return 1;
    }
    d3d::HeadlessDevice headless;
    if (!headless.open(kTileWidth, kTileHeight, 0, true)) {
        std::fprintf(stderr, "church_view: no OpenGL device\n");
        return 1;
    }
    d3d::Device* device = headless.device.get();
    scene::SetUpSceneDeviceState(*device);
    // The church gets its model, textures and media through these hooks, all from gArchive.
    scene::ChurchScene church(scene::ChurchSceneHooks{archiveFile, archiveTexture, [] { return 1u; }});
    church.SetMirror(true);
    // A church that builds without error but has no objects counts as a failure too.
    if (church.Create(device) != 0 || church.AllObjects().empty()) {
        std::fprintf(stderr, "church_view: cannot assemble the church from %s\n", archivePath.c_str());
        return 1;
    }

    const int tracks = camera.TrackCount();
    // Rounds up: five tracks need three rows, the last one half filled.
    const int rows = (tracks + kTracksPerRow - 1) / kTracksPerRow;
    const std::uint32_t sheetWidth = kTracksPerRow * (3 * kTileWidth + kGutter) + kGutter;
    // Each row is a tile plus a gutter, with one more gutter at the bottom: three rows give 3 *
    // 246 + 6 = 744 px.
    const std::uint32_t sheetHeight = static_cast<std::uint32_t>(rows) * (kTileHeight + kGutter) + kGutter;
    // std::size_t{sheetWidth} makes the product a size_t multiplication.
    std::vector<std::uint32_t> sheet(std::size_t{sheetWidth} * sheetHeight, kBackground);
    for (int k = 0; k < tracks; ++k) {
        const auto tour = scene::TourOfTrack(camera, k, kFrameStep, kLongestTrack);
        // A skipped track keeps its slot on the sheet, because the position comes from k, so later
        // tracks stay in file order.
        if (!tour) {
            std::fprintf(stderr, "church_view: track %d cannot be flown to its end\n", k);
            continue;
        }
        std::printf("track %2d: %5.1f s, start (%.0f, %.0f, %.0f)\n", k, static_cast<double>(tour->seconds),
                    static_cast<double>(tour->start.eye.x), static_cast<double>(tour->start.eye.y),
                    static_cast<double>(tour->start.eye.z));
        // Start, middle and end give the three tiles of a track, left to right.
        const scene::TrackStation* stations[] = {&tour->start, &tour->middle, &tour->end};
        for (int s = 0; s < 3; ++s) {
            d3d::Image image;
            if (!renderView(*device, church, stations[s]->view, &image)) {
                std::fprintf(stderr, "church_view: cannot read the picture back\n");
                return 1;
            }
            // For k = 3 and s = 2: ox = 6 + 1 * 966 + 2 * 320 = 1612 and oy = 6 + 1 * 246 = 252.
            const std::size_t ox = kGutter + static_cast<std::size_t>(k % kTracksPerRow) * (3 * kTileWidth + kGutter) +
                                   static_cast<std::size_t>(s) * kTileWidth;
            const std::size_t oy = kGutter + static_cast<std::size_t>(k / kTracksPerRow) * (kTileHeight + kGutter);
            for (std::uint32_t y = 0; y < kTileHeight; ++y)
                for (std::uint32_t x = 0; x < kTileWidth; ++x) sheet[(oy + y) * sheetWidth + ox + x] = image.At(x, y);
        }
    }
    // A failed write returns 1 without a message.
    const std::vector<std::uint8_t> png = d3dx::EncodePng(sheet, sheetWidth, sheetHeight);
    std::ofstream out(outPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return out ? 0 : 1;
}
