#include "archive/archive_image.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <new>

#include "archive/archive_walk.h"
#include "archive/entry_decoder.h"

namespace vm::archive {
namespace {

// Gathers one entry's pieces into its own buffer.
class GatherSink final : public UnpackSink {
public:
    explicit GatherSink(std::vector<std::uint8_t>& out) noexcept : out_(out) {}
    void take(std::span<const std::uint8_t> bytes) noexcept override {
        // Reserved beforehand for the entry's size, which the decoder never exceeds.
        out_.insert(out_.end(), bytes.begin(), bytes.end());
    }

private:
    std::vector<std::uint8_t>& out_;
};

}  // namespace

std::string nameKey(std::string_view name) {
    std::string k(name);
    for (char& c : k) {
        if (c == '\\' || c == '/')
            c = '_';
        else if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return k;
}

ArchiveImage::ArchiveImage(MediaBlob& blob) {
    BlockWalker walker(blob);
    bool solidArchive = false;
    if (!walker.start(solidArchive)) {
        whole_ = true;  // no request on these bytes can succeed
        return;
    }
    EntryDecoder decoder(nullptr);
    FileHeader h;
    while (walker.next(h) == WalkStep::File) {
        // From here on a request must decode: the entry failed (and a request for any later name
        // fails or decodes differently), needs the password, or the image is full.
        if ((h.flags & kFileEncrypted) != 0 || !EntryDecoder::plausibleSize(walker, h) ||
            heldBytes_ + h.unpackedSize > kMaxHeldBytes)
            return;
        Entry e;
        e.key = nameKey(h.name);
        e.bytes.reserve(h.unpackedSize);
        e.nextBlock = h.nextPosition;
        GatherSink sink(e.bytes);
        std::uint32_t produced = 0;
        const int rc = decoder.decode(walker, h, &sink, produced);
        if (rc != EntryDecoder::kOk || produced != h.unpackedSize || decoder.crc() != h.crc) return;
        walker.skip(h);
        heldBytes_ += e.bytes.size();
        // A request finds the first entry of a name.
        const bool seen =
            std::any_of(entries_.begin(), entries_.end(), [&](const Entry& held) { return held.key == e.key; });
        if (!seen) entries_.push_back(std::move(e));
    }
    whole_ = true;  // the walk ended, as a request's would, with every entry before the end held
}

ArchiveImage::Answer ArchiveImage::find(std::string_view key, std::span<const std::uint8_t>& bytes,
                                        std::uint32_t& nextBlock) const {
    for (const Entry& e : entries_) {
        if (e.key == key) {
            bytes = e.bytes;
            nextBlock = e.nextBlock;
            return Answer::Held;
        }
    }
    return whole_ ? Answer::Absent : Answer::Unknown;
}

ArchiveImage::Answer findResident(MediaBlob& blob, std::string_view key, std::uint8_t*& copy, std::uint32_t& size) {
    copy = nullptr;
    size = 0;
    if (!blob.resident || blob.data == nullptr) return ArchiveImage::Answer::Unknown;

    struct Slot {
        const std::uint8_t* data = nullptr;
        std::uint32_t size = 0;
        std::unique_ptr<ArchiveImage> image;  // null: not a solid archive
    };
    static std::mutex lock;
    static std::array<Slot, 4> slots;  // the newest first
    const std::lock_guard<std::mutex> hold(lock);

    auto slot = std::find_if(slots.begin(), slots.end(),
                             [&](const Slot& s) { return s.data == blob.data && s.size == blob.size; });
    if (slot == slots.end()) {
        std::rotate(slots.begin(), slots.end() - 1, slots.end());  // the oldest goes
        slot = slots.begin();
        *slot = Slot{blob.data, blob.size, nullptr};
        BlockWalker walker(blob);
        bool solidArchive = false;
        if (walker.start(solidArchive) && solidArchive) slot->image.reset(new (std::nothrow) ArchiveImage(blob));
    }
    if (slot->image == nullptr) return ArchiveImage::Answer::Unknown;

    std::span<const std::uint8_t> bytes;
    std::uint32_t nextBlock = 0;
    const ArchiveImage::Answer answer = slot->image->find(key, bytes, nextBlock);
    if (answer != ArchiveImage::Answer::Held) return answer;
    copy = new (std::nothrow) std::uint8_t[std::max<std::size_t>(bytes.size(), 1)];
    if (copy == nullptr) return ArchiveImage::Answer::Unknown;
    std::copy(bytes.begin(), bytes.end(), copy);
    size = static_cast<std::uint32_t>(bytes.size());
    blob.position = nextBlock;
    return answer;
}

}  // namespace vm::archive
