#pragma once
// Variants of the media the saver carries: an embedded archive read back entry by entry, and rebuilt
// with one entry missing, cut short or damaged, for the fault matrix.

#include <cstdint>
#include <string>
#include <vector>

namespace vm::fault {

using Bytes = std::vector<std::uint8_t>;

enum class Damage {
    Missing,    // the entry is left out of the archive
    Truncated,  // the first half of its bytes
    Corrupted,  // its header bytes overwritten and every 97th byte after them flipped
};

const char* damageName(Damage damage);

struct ArchiveEntry {
    std::string name;  // as stored, a backslash between folders
    Bytes bytes;
    bool directory = false;
};

struct ArchiveContent {
    int resourceId = 0;  // "MediaData"
    bool solid = false;
    std::vector<ArchiveEntry> entries;
};

// The embedded archive's entries in order; empty when it is missing or does not extract whole.
ArchiveContent readEmbeddedArchive(int resourceId);

// The archive again, stored and with the original's solid flag, with entry `index` damaged. Every
// entry's checksum matches the bytes it now holds, so the damage reaches the reader of the file
// instead of being refused by the archive.
Bytes archiveVariant(const ArchiveContent& content, std::size_t index, Damage damage);

}  // namespace vm::fault
