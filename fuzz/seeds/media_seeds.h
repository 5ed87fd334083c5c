#pragma once
// Seeds of the media targets: pictures, bitmap resources and Ogg Vorbis, from the generated media.

#include <filesystem>

#include "seed_files.h"

namespace vm::fuzzseeds {

// fuzz_image: each picture behind the selector byte of the decoder that reads it (0 guesses the format,
// 1 JPEG, 2 TGA, 3 BMP, 4 a bitmap resource).
void makeImageSeeds(const std::filesystem::path& generated, const SeedFolder& image);

// fuzz_bitmap_resource: the generated bitmap resources, and one of them re-encoded in the other layouts a
// bitmap resource may have (palette, 16 and 32 bits with masks, the old core header).
void makeBitmapSeeds(const std::filesystem::path& generated, const SeedFolder& bitmap);

// fuzz_vorbis: a quarter of a second of the opening music, re-encoded in stereo and mono.
void makeVorbisSeeds(const std::filesystem::path& generated, const SeedFolder& vorbis);

}  // namespace vm::fuzzseeds
