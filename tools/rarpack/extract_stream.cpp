/*
 * Writes each decoded entry to the TreeWriter on the calling thread. begin opens a temporary file,
 * write appends while every append so far has succeeded, and end commits the file, makes the
 * directory, or abandons the file.
 */
#include "rarpack/extract_stream.h"

#include <cstdio>

namespace vm::rarpack {
namespace {

const char* statusText(MediaEntryStatus s) {
    switch (s) {
        case MediaEntryStatus::Ok: return "ok";
        case MediaEntryStatus::CrcMismatch: return "CRC mismatch or wrong password";
        case MediaEntryStatus::Unsupported: return "unsupported unpack version";
        case MediaEntryStatus::Damaged: return "damaged";
        case MediaEntryStatus::OutOfMemory: return "out of memory";
    }
    return "failed";
}

}  // namespace

bool ExtractStream::begin(const MediaEntryInfo& info) {
    ++total_;
    why_.clear();
    // Directories open no file; they are made only at end.
    open_ = !info.directory() && tree_.beginFile(info.name, why_) == 0;
    return true;
}

void ExtractStream::write(std::span<const std::uint8_t> bytes) {
    if (open_) open_ = tree_.append(bytes, why_) == 0;
}

bool ExtractStream::end(const MediaEntryInfo& info, MediaEntryStatus status) {
    // A non-Ok status replaces any earlier write error in the printed reason.
    if (status != MediaEntryStatus::Ok) {
        tree_.abandonFile();
        why_ = statusText(status);
    } else if (info.directory() ? tree_.makeDirectory(info.name, why_) == 0 : open_ && tree_.commitFile(why_) == 0) {
        return true;
    }
    ++failed_;
    std::printf("FAILED %s (%s)\n", info.name.c_str(), why_.c_str());
    return true;
}

}  // namespace vm::rarpack
