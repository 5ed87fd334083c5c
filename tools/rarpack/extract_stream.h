#pragma once
// rarpack e's receiver of decoded entries: each entry goes through TreeWriter's temporary file and
// is renamed into place only when its status is Ok, so a damaged entry never replaces or truncates
// a file. Failed entries are listed on standard output in archive order.
//
// Files are written on the decoding thread itself: the decoder already parses on a thread of its
// own, and a third busy thread on a two-processor machine would only take turns with the other two.

#include <span>
#include <string>

#include "archive/media_archive.h"
#include "rarpack/tree_writer.h"

namespace vm::rarpack {

class ExtractStream final : public MediaArchive::EntryStream {
public:
    // tree must outlive this object.
    explicit ExtractStream(TreeWriter& tree) : tree_(tree) {}

    bool begin(const MediaEntryInfo& info) override;
    void write(std::span<const std::uint8_t> bytes) override;
    bool end(const MediaEntryInfo& info, MediaEntryStatus status) override;

    unsigned failed() const { return failed_; }
    unsigned total() const { return total_; }

private:
    TreeWriter& tree_;
    bool open_ = false;  // the entry's file is open and every write so far succeeded
    std::string why_;    // why the entry failed
    unsigned failed_ = 0;
    unsigned total_ = 0;
};

}  // namespace vm::rarpack
