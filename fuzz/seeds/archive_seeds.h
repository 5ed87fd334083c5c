#pragma once
// Seeds of the archive targets, packed at build time by our own packer from small generated files.

#include <filesystem>

#include "seed_files.h"

namespace vm::fuzzseeds {

// Archives in every form the reader must handle (stored, each level, solid, multimedia, encrypted),
// with the entry names fuzz_archive_extract asks for, plus the generated archives that are small enough
// to mutate quickly; and bare packed streams framed for fuzz_archive_unpack.
void makeArchiveSeeds(const std::filesystem::path& generated, const SeedFolder& extract, const SeedFolder& extractAll,
                      const SeedFolder& unpack);

}  // namespace vm::fuzzseeds
