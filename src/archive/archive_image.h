#pragma once
// The unpacked entries of a solid archive that stays in memory for the life of the process (an
// embedded resource), decoded in one pass at its first request. Without it every request decodes
// the solid stream again from its first entry, and loading a scene asks for a texture per material.
//
// An image answers exactly as a request that decodes would: it holds the entries in archive order
// up to the first one that failed, is encrypted, or would take it past kMaxHeldBytes, and says
// "unknown" for names it does not hold unless it saw the whole archive.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/media_blob.h"

namespace vm::archive {

class ArchiveImage {
public:
    // The unpacked bytes one image may hold: a dozen times the scene archive's, well inside the
    // saver's memory budget.
    static constexpr std::size_t kMaxHeldBytes = 8u << 20;

    // Decodes the blob's entries once. The blob's cursor is left where the walk stopped.
    explicit ArchiveImage(MediaBlob& blob);

    enum class Answer { Held, Absent, Unknown };
    // key: a name key (see nameKey). Held: bytes and nextBlock are the entry's. Absent: no entry has
    // that name, so a request fails. Unknown: the request must decode.
    Answer find(std::string_view key, std::span<const std::uint8_t>& bytes, std::uint32_t& nextBlock) const;

    std::size_t heldBytes() const noexcept { return heldBytes_; }

private:
    struct Entry {
        std::string key;
        std::vector<std::uint8_t> bytes;
        std::uint32_t nextBlock = 0;
    };
    std::vector<Entry> entries_;
    std::size_t heldBytes_ = 0;
    bool whole_ = false;  // every entry of the archive is held
};

// The match key of an entry name: '\' and '/' become '_', ASCII letters upper case.
std::string nameKey(std::string_view name);

// Answers a request on a resident solid archive from its image, made at the first request for those
// bytes (up to four images are kept, for the process's life). Held: copy is a new buffer of size
// bytes (at least one allocated) that the caller releases with delete[], and the blob's cursor stands
// after the entry's block. Unknown for blobs that are not resident or not solid archives, and when
// memory is short: the request must decode.
ArchiveImage::Answer findResident(MediaBlob& blob, std::string_view key, std::uint8_t*& copy, std::uint32_t& size);

}  // namespace vm::archive
