#pragma once
// The registry file on disk: a bounded read and an atomic replace.
//
// Replacing writes a temporary file beside the target, syncs it, renames it over the target and syncs
// the folder, so a crash at any moment leaves either the old file or the new one, never a mix.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/registry_store.h"

namespace vm::os {

// Larger files are not ours: not read at all, and set aside like a damaged one.
inline constexpr std::size_t kRegMaxFileBytes = 1024 * 1024;

enum class RegFileState {
    Missing,     // no file: an empty registry
    Loaded,      // every line read
    Damaged,     // some lines (or all) could not be read, or the file is too large: the values that could
                 // be read count; set it aside before replacing it, or the damaged lines are lost
    Unreadable,  // present but cannot be read (a folder, an I/O error): reads as empty, must not be replaced
};

// Fills doc with every value that could be read (none unless Loaded or Damaged).
RegFileState readRegistryFile(const std::string& path, RegistryDocument& doc);

// 0 on success, negative on failure (the old file is then untouched). Creates missing folders (0700).
int replaceRegistryFile(const std::string& path, std::string_view bytes);

// Deletes temporaries that replaceRegistryFile left behind when a process died mid-write. Call only
// while holding the RegistryFileLock, so no live writer's temporary is taken.
void removeStaleRegistryTemporaries(const std::string& path);

// Keeps a damaged file's content at path + ".corrupt" (replacing an older one there) so that replacing
// the file loses nothing a person could recover. The content stays at path too until it is replaced, so
// a crash in between loses no value either.
int setAsideDamagedRegistryFile(const std::string& path);

// Advisory exclusive lock on path + ".lock" around a read-merge-replace, so two processes that flush at
// once do not drop each other's values. Unlocks on destruction; a lock that cannot be taken is skipped.
class RegistryFileLock {
public:
    explicit RegistryFileLock(const std::string& path);
    ~RegistryFileLock();
    RegistryFileLock(const RegistryFileLock&) = delete;
    RegistryFileLock& operator=(const RegistryFileLock&) = delete;

private:
    int fd_ = -1;
};

// Test seam: makes the next replaceRegistryFile stop the way a killed process would, before the given
// step (for Write: after bytesWritten bytes), leaving the temporary file behind. Once it has fired,
// every later replace fails too (a dead process writes nothing more) until the seam is set again or
// cleared with nullopt.
enum class RegWriteStep { CreateTemp, Write, SyncFile, Rename, SyncFolder };
struct RegWriteCrash {
    RegWriteStep step = RegWriteStep::CreateTemp;
    std::size_t bytesWritten = 0;
};
void simulateRegistryWriteCrash(std::optional<RegWriteCrash> crash) noexcept;

}  // namespace vm::os
