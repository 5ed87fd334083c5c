/*
 * Reads whole input files and writes the seed files of one fuzz target's folder. A SeedFolder owns
 * the folder corpusRoot / target and empties it when it is constructed; addFile and addFramed both
 * write through add. A failed read or write prints the path and ends the program with status 1.
 */
#include "seed_files.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace vm::fuzzseeds {

Bytes readWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "make_seeds: cannot read %s\n", path.c_str());
        std::exit(1);
    }
    // The istreambuf iterators copy every byte unchanged, whitespace and zero bytes included; an
    // empty file gives an empty Bytes.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// remove_all before create_directories: a second SeedFolder for the same target deletes what the
// first one wrote.
SeedFolder::SeedFolder(const std::filesystem::path& corpusRoot, const std::string& target) : dir_(corpusRoot / target) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
}

// A seed whose name already exists in the folder is overwritten.
void SeedFolder::add(const std::string& name, std::span<const std::uint8_t> bytes) const {
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // One check after the write covers both a file that failed to open and a write that failed.
    if (!out) {
        std::fprintf(stderr, "make_seeds: cannot write %s\n", (dir_ / name).c_str());
        std::exit(1);
    }
}

void SeedFolder::addFramed(const std::string& name, std::span<const std::uint8_t> prefix,
                           std::span<const std::uint8_t> bytes) const {
    // The prefix is copied first and the bytes after it, so the target sees the selector as the
    // first byte.
    Bytes framed(prefix.begin(), prefix.end());
    framed.insert(framed.end(), bytes.begin(), bytes.end());
    add(name, framed);
}

}  // namespace vm::fuzzseeds
