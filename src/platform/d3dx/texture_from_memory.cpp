/*
 * Builds device textures from image files held in memory. prepareTextureImage does all the CPU
 * work, and this code only reads the device's size limit, creates a texture with the prepared
 * size, format and level count, and uploads each level in order. The output pointer is reset first
 * and assigned only after every upload succeeds, so a failure at any later step leaves *out empty.
 * CreateTexture makes an empty texture instead, and fills in defaults for an unset size or format.
 */
#include "platform/d3dx/texture_from_memory.h"

#include <algorithm>

#include "platform/d3d/device.h"

namespace vm::d3dx {

TextureRequest makeTextureRequest(std::uint32_t width, std::uint32_t height, std::uint32_t mipLevels,
                                  d3d::Format format, d3d::Color colorKey, std::uint32_t maxSide) noexcept {
    // kDefault and 0 both mean "as the file says" in a request, so kDefault is mapped to 0; for
    // example, mipLevels = kDefault gives 0, the full chain.
    auto orZero = [](std::uint32_t v) { return v == kDefault ? 0u : v; };
    TextureRequest r;
    r.width = orZero(width);
    r.height = orZero(height);
    r.mipLevels = orZero(mipLevels);
    r.format = format;
    r.colorKey = colorKey;
    r.maxSide = maxSide;
    return r;
}

Result CreateTextureFromFileInMemoryEx(d3d::Device* device, const void* data, std::size_t size, std::uint32_t width,
                                       std::uint32_t height, std::uint32_t mipLevels, std::uint32_t usage,
                                       d3d::Format format, d3d::Pool pool, std::uint32_t /*filter*/,
                                       std::uint32_t /*mipFilter*/, d3d::Color colorKey, ImageInfo* info,
                                       std::unique_ptr<d3d::Texture>* out) noexcept {
    if (out == nullptr) return kErrInvalidCall;
    out->reset();
    if (device == nullptr || data == nullptr || size == 0) return kErrInvalidCall;
    d3d::Caps caps;
    if (device->GetDeviceCaps(&caps) < 0) return kErrInvalidCall;
    // The tighter of the two limits stands for both sides (square limits in practice).
    std::uint32_t maxSide = std::min(caps.MaxTextureWidth, caps.MaxTextureHeight);
    // If one cap is reported as 0, min gives 0, which the request reads as "no limit". Falling
    // back to max uses the side that is nonzero, and the result stays 0 only when both caps are 0.
    if (maxSide == 0) maxSide = std::max(caps.MaxTextureWidth, caps.MaxTextureHeight);
    TextureImage image;
    Result r =
        prepareTextureImage(data, size, makeTextureRequest(width, height, mipLevels, format, colorKey, maxSide), image);
    if (r < 0) return r;
    std::unique_ptr<d3d::Texture> texture;
    // Level 0 is the largest, so its size and the number of levels fix the whole chain the device
    // allocates.
    r = device->CreateTexture(image.levels[0].width, image.levels[0].height,
                              static_cast<std::uint32_t>(image.levels.size()), usage, image.format, pool, &texture);
    if (r < 0) return r;
    for (std::uint32_t i = 0; i < image.levels.size(); ++i) {
        const TextureLevel& level = image.levels[i];
        // A failed upload returns at once; the partly filled texture is destroyed with the local
        // pointer, and *out stays empty.
        r = texture->UpdateLevel(i, level.bytes.data(), static_cast<std::int32_t>(level.pitch));
        if (r < 0) return r;
    }
    if (info != nullptr) {
        *info = image.source;
    }
    *out = std::move(texture);
    return kOk;
}

Result CreateTextureFromFileInMemory(d3d::Device* device, const void* data, std::size_t size,
                                     std::unique_ptr<d3d::Texture>* out) noexcept {
    return CreateTextureFromFileInMemoryEx(device, data, size, 0, 0, 0, 0, d3d::Format::Unknown, d3d::Pool::Managed,
                                           kDefault, kDefault, 0, nullptr, out);
}

Result CreateTexture(d3d::Device* device, std::uint32_t width, std::uint32_t height, std::uint32_t mipLevels,
                     std::uint32_t usage, d3d::Format format, d3d::Pool pool,
                     std::unique_ptr<d3d::Texture>* out) noexcept {
    if (out == nullptr) return kErrInvalidCall;
    out->reset();
    if (device == nullptr) return kErrInvalidCall;
    // An unset size falls back to 256 × 256. A mipLevels of kDefault becomes 0 and is passed to
    // the device unchanged.
    if (width == 0 || width == kDefault) width = 256;
    if (height == 0 || height == kDefault) height = 256;
    if (mipLevels == kDefault) mipLevels = 0;
    if (format == d3d::Format::Unknown) format = d3d::Format::A8R8G8B8;
    return device->CreateTexture(width, height, mipLevels, usage, format, pool, out);
}

}  // namespace vm::d3dx
