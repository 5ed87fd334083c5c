/*
 * Holds the program's one table of named textures and the loader for scene-archive textures.
 * LoadFromMemory looks up a clipped (name, group) pair in a growing vector; on a miss it appends
 * an entry, tries D3DX twice, and logs and warns through the table. BindTexture and the accessors
 * go by the entry index. Init must come first, since every load and bind does nothing until it has
 * stored a device. LoadArchiveTexture shares textures through its own cache of weak references,
 * keyed by device and file name.
 */
#include "engine/texture_table.h"

#include <algorithm>
#include <new>

#include "archive/media_archive.h"
#include "archive/resource/media_resource.h"
#include "base/log_file.h"
#include "platform/d3dx/texture_from_memory.h"
#include "platform/os/system.h"

namespace vm::engine {

namespace {

constexpr int kSceneArchive = 469;

// Null gives an empty key, and anything longer than kMaxName is cut, so two names that differ only
// past byte 127 map to the same entry.
std::string clipped(const char* text) {
    if (!text) return {};
    std::string s(text);
    if (s.size() > TextureTable::kMaxName) s.resize(TextureTable::kMaxName);
    return s;
}

}  // namespace

TextureTable& TextureTable::instance() noexcept {
    static TextureTable table;
    return table;
}

void TextureTable::Init(d3d::Direct3D* direct3d, d3d::Device* device, d3d::Format adapterFormat,
                        os::WindowHandle window) noexcept {
    // A null device leaves the previous window, device and formats untouched.
    if (!device) return;
    window_ = window;
    device_ = device;
    d3d::Caps caps;
    device->GetDeviceCaps(&caps);
    maxTextureWidth_ = caps.MaxTextureWidth;
    // Without a Direct3D object, or when the adapter lacks A1R5G5B5 textures, the fallback is
    // R5G6B5.
    const bool a1 =
        direct3d && d3d::Succeeded(direct3d->CheckDeviceFormat(0, d3d::DevType::Hal, adapterFormat, 0,
                                                               d3d::ResourceType::Texture, d3d::Format::A1R5G5B5));
    fallbackFormat_ = a1 ? d3d::Format::A1R5G5B5 : d3d::Format::R5G6B5;
}

// window_, fallbackFormat_ and log_ survive; warningShown_ goes back to false, so the next failed
// load after Clear shows a box again.
void TextureTable::Clear() noexcept {
    entries_.clear();
    device_ = nullptr;
    maxTextureWidth_ = 0;
    warningShown_ = false;
}

bool TextureTable::loaded(int index) const noexcept {
    return index >= 0 && index < count() && entries_[static_cast<std::size_t>(index)].loaded;
}

d3d::Texture* TextureTable::texture(int index) const noexcept {
    return index >= 0 && index < count() ? entries_[static_cast<std::size_t>(index)].texture.get() : nullptr;
}

TextureRef TextureTable::LoadFromMemory(const void* data, std::size_t size, const char* name,
                                        const char* group) noexcept {
    TextureRef ref;
    try {
        // The reference keeps the full, unclipped name for the log, while lookups use the clipped
        // key.
        ref.name = name ? name : "";
        if (!device_) return ref;
        const std::string key = clipped(name), keyGroup = clipped(group);
        // A linear search; a hit returns the old index even when that entry's texture failed or
        // was dropped by ReleaseAll, so nothing is made again.
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].name == key && entries_[i].group == keyGroup) {
                ref.index = static_cast<int>(i);
                return ref;
            }
        }
        if (count() >= kCapacity) return ref;  // full: drawn untextured rather than written past the table
        // The entry is added before the texture is made, so a failed load still takes an index and
        // later requests for the same pair find it.
        Entry& e = entries_.emplace_back();
        e.name = key;
        e.group = keyGroup;
        e.used = true;
        ref.index = count() - 1;

        // Zero sizes and an unknown format let D3DX take size and format from the image itself.
        d3d::Result r = d3dx::CreateTextureFromFileInMemoryEx(device_, data, size, 0, 0, 0, 0, d3d::Format::Unknown,
                                                              d3d::Pool::Managed, d3dx::kDefault, d3dx::kDefault, 0,
                                                              nullptr, &e.texture);
        if (d3d::Failed(r)) {
            // For example, a MaxTextureWidth of 128 retries at 128 x 128, and one of 2048 retries
            // at 256 x 256.
            const std::uint32_t side = std::min<std::uint32_t>(256, maxTextureWidth_);
            r = d3dx::CreateTextureFromFileInMemoryEx(device_, data, size, side, side, 0, 0, fallbackFormat_,
                                                      d3d::Pool::Managed, d3dx::kDefault, d3dx::kDefault, 0, nullptr,
                                                      &e.texture);
        }
        if (d3d::Succeeded(r) && e.texture) {
            e.loaded = true;
            if (log_) {
                log_->writeLine("Texture " + std::string(ref.name) + " was Loaded.");
                log_->writeLine("");
            }
        } else {
            e.loaded = false;
            e.texture.reset();
            logLoadFailure(ref.name);
            warn(r);
        }
    } catch (const std::bad_alloc&) {
        // Out of memory while naming the entry: the caller gets an untextured reference.
    }
    return ref;
}

void TextureTable::logLoadFailure(std::string_view name) const {
    if (log_) log_->writeLine("Cannot load " + std::string(name));
}

// One box per table between Clears; running out of video memory gets its own text, and every other
// failure gets the general one.
void TextureTable::warn(d3d::Result failure) noexcept {
    if (warningShown_) return;
    warningShown_ = true;
    const char* text = failure == d3d::kErrOutOfVideoMemory
                           ? "Not enought video memory. There why some objects will be white color."
                           : "Some textures was not loaded. There why some objects will be white color.";
    os::messageBox(window_, text, "Warning!", os::MessageBoxIcon::Warning);
    os::hideCursor();  // the box brought the cursor back
}

void TextureTable::BindTexture(std::uint32_t stage, int index) noexcept {
    if (!device_) return;
    // -1 is the untextured reference, so binding it clears the stage; both paths accept only
    // stages 0..7.
    if (index == -1) {
        if (stage <= 7) device_->SetTexture(stage, nullptr);
        return;
    }
    if (index < 0 || index >= count() || stage > 7) return;
    device_->SetTexture(stage, entries_[static_cast<std::size_t>(index)].texture.get());
}

// Entries, names and indexes stay, so references already handed out keep binding the same slot,
// now with no texture.
void TextureTable::ReleaseAll() noexcept {
    for (Entry& e : entries_) {
        e.texture.reset();
        e.loaded = false;
    }
}

namespace {

// Textures made from the scene archive, by device and file name: a file that many materials name
// is read and created once, and shared for as long as any of them holds it.
struct SharedTexture {
    d3d::Device* device;
    std::string name;
    // A weak reference: the cache never keeps a texture alive, it only finds one that some holder
    // still owns.
    std::weak_ptr<d3d::Texture> texture;
};
std::vector<SharedTexture>& sharedTextures() {
    static std::vector<SharedTexture> textures;
    return textures;
}

}  // namespace

int LoadArchiveTexture(d3d::Device* device, const char* fileName, std::shared_ptr<d3d::Texture>* out) {
    if (!fileName || !out) return d3d::kErrInvalidCall;
    try {
        std::vector<SharedTexture>& shared = sharedTextures();
        for (const SharedTexture& s : shared) {
            // Entries for another device or name are skipped; an expired match falls through and
            // the file is read again.
            if (s.device != device || s.name != fileName) continue;
            if (std::shared_ptr<d3d::Texture> held = s.texture.lock()) {
                *out = std::move(held);
                return d3d::kOk;
            }
        }

        MediaBlob blob = loadMediaBlob(kSceneArchive);
        std::uint8_t* bytes = nullptr;
        std::uint32_t size = 0;
        // On failure out is left as it was and the name goes to the table's log.
        if (!MediaArchive::extractFile(fileName, blob, kSceneArchivePassword, bytes, size)) {
            TextureTable::instance().logLoadFailure(fileName);
            return d3d::kErrNotFound;
        }
        MediaFile file(bytes);
        std::unique_ptr<d3d::Texture> texture;
        const d3d::Result r = d3dx::CreateTextureFromFileInMemory(device, file.get(), size, &texture);
        if (d3d::Failed(r)) {
            TextureTable::instance().logLoadFailure(fileName);
            return r;
        }
        std::shared_ptr<d3d::Texture> made(std::move(texture));
        // Expired entries are pruned only here, when a new texture is added, so between misses the
        // cache can still hold released entries.
        std::erase_if(shared, [](const SharedTexture& s) { return s.texture.expired(); });
        shared.push_back({device, fileName, made});
        *out = std::move(made);
        return r;
    } catch (const std::bad_alloc&) {
        return d3d::kErrOutOfMemory;
    }
}

}  // namespace vm::engine
