#pragma once
// File helpers of the seed maker: whole files in, one seed file out per call.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace vm::fuzzseeds {

using Bytes = std::vector<std::uint8_t>;

// The whole file; exits the program with a message when it cannot be read (a seed maker that
// silently leaves a corpus out would hide the gap).
Bytes readWhole(const std::filesystem::path& path);

// One target's seed folder, emptied when opened so that no stale seed survives a change.
class SeedFolder {
public:
    SeedFolder(const std::filesystem::path& corpusRoot, const std::string& target);
    void add(const std::string& name, std::span<const std::uint8_t> bytes) const;
    void addFile(const std::filesystem::path& source) const { add(source.filename().string(), readWhole(source)); }
    // The same bytes behind a prefix: framing for targets whose first bytes choose what to do.
    void addFramed(const std::string& name, std::span<const std::uint8_t> prefix,
                   std::span<const std::uint8_t> bytes) const;

private:
    std::filesystem::path dir_;
};

}  // namespace vm::fuzzseeds
