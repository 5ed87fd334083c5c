/*
 * Reads an embedded media archive into memory entry by entry, and writes it back with one chosen
 * entry left out, halved or overwritten. readEmbeddedArchive produces the ArchiveContent that
 * archiveVariant rebuilds, and damaged reshapes the single chosen entry.
 */
#include "media_variants.h"

#include <span>

#include "archive/media_archive.h"
#include "archive/resource/media_resource.h"
#include "rarpack/archive_writer.h"

namespace vm::fault {
namespace {

Bytes damaged(const Bytes& bytes, Damage damage) {
    // Truncated keeps the first size / 2 bytes, e.g. 1001 gives 500; an empty entry stays empty.
    if (damage == Damage::Truncated) return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2));
    Bytes out = bytes;
    constexpr std::size_t kHeaderBytes = 16;  // every format's signature and sizes lie in its first bytes
    // Corrupted keeps the length: the first 16 bytes all take one fixed value, and bytes at
    // indexes 97, 194 and so on have every bit inverted.
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i < kHeaderBytes) {
            out[i] = 0xA5;
        } else if (i % 97 == 0) {
            out[i] ^= 0xFF;
        }
    }
    return out;
}

}  // namespace

const char* damageName(Damage damage) {
    switch (damage) {
        case Damage::Missing: return "missing";
        case Damage::Truncated: return "truncated";
        case Damage::Corrupted: return "corrupted";
    }
    // Reached only for a value outside the three enumerators.
    return "?";
}

ArchiveContent readEmbeddedArchive(int resourceId) {
    ArchiveContent content;
    content.resourceId = resourceId;
    MediaBlob blob = loadMediaBlob(resourceId);
    std::vector<MediaEntryInfo> listed;
    // Either failing step yields a default content with no entries, which the tests read as an
    // archive that did not come back.
    if (MediaArchive::listEntries(blob, listed, &content.solid) != MediaArchive::kOk) return {};
    const int r = MediaArchive::extractAll(
        blob, nullptr, [&](const MediaEntryInfo& info, MediaEntryStatus, std::span<const std::uint8_t> bytes) {
            content.entries.push_back({info.name, Bytes(bytes.begin(), bytes.end()), info.directory()});
            return true;
        });
    if (r != MediaArchive::kOk) return {};
    return content;
}

Bytes archiveVariant(const ArchiveContent& content, std::size_t index, Damage damage) {
    std::vector<rarpack::ArchiveEntry> entries;
    for (std::size_t i = 0; i < content.entries.size(); ++i) {
        const ArchiveEntry& e = content.entries[i];
        if (i != index) {
            entries.push_back({e.name, e.bytes, e.directory});
        } else if (damage != Damage::Missing) {
            entries.push_back({e.name, damaged(e.bytes, damage), e.directory});
        }
    }
    rarpack::ArchiveOptions options;
    options.level = 0;  // stored: the matrix runs once per variant, and stored entries cost no decoding
    options.solid = content.solid;
    Bytes out;
    std::string error;
    // A writer failure returns empty bytes.
    if (rarpack::writeArchive(entries, options, out, error) != 0) return {};
    return out;
}

}  // namespace vm::fault
