/*
 * Builds the seeds of the three archive fuzz targets from small generated media. pack() runs each
 * ArchiveSeed through the project's archive writer, and every resulting archive goes to both the
 * extract and extract-all folders. A few prebuilt archives are added by path. Bare packed streams
 * go to the unpack folder behind the size word that target reads first.
 */
#include "archive_seeds.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "rarpack/archive_writer.h"
#include "rarpack/rar20_encoder.h"

namespace vm::fuzzseeds {
namespace {

using rarpack::ArchiveEntry;
using rarpack::ArchiveOptions;
using rarpack::Multimedia;

// The entries point at Bytes held by locals of makeArchiveSeeds, so a seed is only usable while
// those locals live.
struct ArchiveSeed {
    const char* name;
    ArchiveOptions options;
    std::vector<std::pair<const char*, const Bytes*>> entries;  // entry name, content
};

Bytes pack(const ArchiveSeed& seed) {
    std::vector<ArchiveEntry> entries;
    for (const auto& [name, bytes] : seed.entries) entries.push_back({name, *bytes, false});
    Bytes out;
    std::string error;
    // A nonzero return means the writer failed and put its reason in error; make_seeds then exits
    // with 1 instead of writing a corpus that lacks this seed.
    if (rarpack::writeArchive(entries, seed.options, out, error) != 0) {
        std::fprintf(stderr, "make_seeds: %s: %s\n", seed.name, error.c_str());
        std::exit(1);
    }
    return out;
}

// The trailing parameters default to multimedia off and the default password, so only the
// multimedia and encrypted seeds spell them out.
ArchiveOptions options(unsigned level, bool solid, Multimedia multimedia = Multimedia::Off, std::string password = {}) {
    ArchiveOptions o;
    o.level = level;
    o.solid = solid;
    o.multimedia = multimedia;
    o.password = std::move(password);
    return o;
}

// The decoder target's framing: a little-endian word whose low 18 bits are the unpacked size and whose
// top bit clear means "decode into a buffer".
Bytes sizeWord(std::size_t size) {
    // Sizes above 18 bits wrap: 300,000 bytes becomes 300000 & 0x3FFFF = 37,856. The zero fourth
    // byte keeps the top bit clear, so the target decodes into a buffer.
    const auto v = static_cast<std::uint32_t>(size & 0x3FFFF);
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16), 0};
}

}  // namespace

void makeArchiveSeeds(const std::filesystem::path& generated, const SeedFolder& extract, const SeedFolder& extractAll,
                      const SeedFolder& unpack) {
    const Bytes tracks = readWhole(generated / "media/tracks/Cam_Tracks.bin");
    const Bytes params = readWhole(generated / "media/tracks/Cam_Params.txt");
    const Bytes glyph = readWhole(generated / "media/glyphs/digit_1.jpg");
    const Bytes lights = readWhole(generated / "church/lights.x");
    Bytes flame = readWhole(generated / "church/flame2.tga");
    // std::min leaves a file shorter than 8192 bytes unchanged.
    flame.resize(std::min<std::size_t>(flame.size(), 8192));  // enough for the audio coder's tables

    // The entry names are the ones fuzz_extract searches for in its input. The encrypted archive
    // holds "a.txt", the name that makes both archive targets retry with "Secret123".
    const ArchiveSeed seeds[] = {
        {"stored.rar", options(0, false), {{"p0.bin", &tracks}, {"file.txt", &params}}},
        {"fastest.rar", options(1, false), {{"p1.bin", &glyph}, {"one", &params}}},
        {"solid_normal.rar", options(3, true), {{"p2.bin", &tracks}, {"p3.bin", &lights}, {"two", &params}}},
        {"solid_best.rar", options(5, true), {{"p5.bin", &lights}, {"FILE1.TXT", &params}}},
        {"multimedia.rar", options(3, false, Multimedia::Force), {{"pMM.bin", &flame}}},
        {"encrypted.rar", options(3, false, Multimedia::Off, "Secret123"), {{"a.txt", &params}, {"p4.bin", &tracks}}},
    };
    for (const ArchiveSeed& seed : seeds) {
        const Bytes archive = pack(seed);
        extract.add(seed.name, archive);
        extractAll.add(seed.name, archive);
    }
    // The generated archives that stay small; the scene archive (half a megabyte) would slow every run.
    for (const char* name : {"digits.rar", "logo.rar"}) {
        extract.addFile(generated / "media/archives" / name);
        extractAll.addFile(generated / "media/archives" / name);
    }

    struct Stream {
        const char* name;
        const Bytes* data;
        unsigned level;
        Multimedia multimedia;
    };
    const Stream streams[] = {
        {"tracks_fastest", &tracks, 1, Multimedia::Off},    {"tracks_best", &tracks, 5, Multimedia::Off},
        {"lights_normal", &lights, 3, Multimedia::Off},     {"glyph_normal", &glyph, 3, Multimedia::Off},
        {"flame_multimedia", &flame, 3, Multimedia::Force},
    };
    // Streams longer than 256 KiB get a size word that claims less than the stream holds (see
    // sizeWord).
    for (const Stream& s : streams) {
        rarpack::Rar20Encoder encoder({s.level, false, s.multimedia});
        unpack.addFramed(s.name, sizeWord(s.data->size()), encoder.encode(*s.data));
    }
}

}  // namespace vm::fuzzseeds
