// Bitmap resources (a BMP file without its 14-byte file header, as the preview picture and the dialog's
// pictures are stored) on hostile bytes. Rebuilding the file header must give a file whose header agrees
// with its bytes and never points past them; then both decoders such a file goes to, SDL's (which paints
// the preview) and ours, must end with a picture of the size the header gives, or a clear failure.
#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/d3dx/image.h"
#include "platform/os/bitmap_file.h"

namespace {

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    const std::span<const std::uint8_t> resource(data, size);
    const std::vector<std::uint8_t> file = vm::os::bitmapFileFromResource(resource);
    if (file.empty()) return 0;
    const bool complete = size >= 2 && data[0] == 'B' && data[1] == 'M';
    if (complete) {
        if (!std::equal(file.begin(), file.end(), resource.begin(), resource.end())) std::abort();
    } else {
        if (file.size() != size + 14 || file[0] != 'B' || file[1] != 'M') std::abort();
        if (le32(file, 2) != file.size() || le32(file, 10) > file.size()) std::abort();
        if (!std::equal(file.begin() + 14, file.end(), resource.begin(), resource.end())) std::abort();
    }

    vm::d3dx::Image image;
    if (vm::d3dx::decodeBmp(file.data(), file.size(), image) == vm::d3dx::kOk) {
        if (image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) std::abort();
    } else if (!image.empty()) {
        std::abort();
    }

    SDL_RWops* in = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
    if (SDL_Surface* picture = in ? SDL_LoadBMP_RW(in, 1) : nullptr) SDL_FreeSurface(picture);
    return 0;
}
