// make_seeds: writes every fuzz target's seed corpus at build time, from the generated media, the
// repository's own text resources and, when present, the shared fixtures (by path; nothing is copied
// into the repository).
//
//   make_seeds GENERATED_DIR SOURCE_DIR FIXTURES_DIR CORPUS_DIR
//
// CORPUS_DIR/<target>/ is emptied and refilled for each target. A missing FIXTURES_DIR (a user's clone)
// only leaves the fixtures out.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "archive_seeds.h"
#include "media_seeds.h"
#include "platform/os/registry_store.h"
#include "seed_files.h"

namespace fs = std::filesystem;
using vm::fuzzseeds::Bytes;
using vm::fuzzseeds::SeedFolder;

namespace {

// Copies the characters only, with no terminating zero.
Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// fuzz_launch_options: a flag byte (bit 0: the last word is $XSCREENSAVER_WINDOW), then the arguments
// after the program name, NUL-separated.
void makeCommandLineSeeds(const SeedFolder& folder) {
    struct Seed {
        const char* name;
        bool environment;
        std::vector<std::string_view> words;
    };
    const Seed seeds[] = {
        {"saver", false, {"/s"}},
        {"preview", false, {"/p", "1234"}},
        {"config_owner", false, {"-C:987"}},
        {"window_id", false, {"-window-id", "0x1c00007"}},
        {"root_environment", true, {"-root", "0x2a00003"}},
        {"headless", false, {"--frames", "60", "--snapshot", "o.png", "--seed", "5", "--step-ms", "33"}},
        {"benchmark", false, {"--benchmark", "--frames", "600"}},
    };
    for (const Seed& s : seeds) {
        // Layout for "preview": 0x00, '/', 'p', 0x00, '1', '2', '3', '4'. A single NUL goes
        // between words and none at the end, because the target appends the last word after its
        // loop. For "root_environment" the flag is 1, so the target takes "0x2a00003" as
        // $XSCREENSAVER_WINDOW and leaves "-root" as the only argument.
        Bytes bytes{static_cast<std::uint8_t>(s.environment ? 1 : 0)};
        for (std::size_t i = 0; i < s.words.size(); ++i) {
            if (i > 0) bytes.push_back(0);
            bytes.insert(bytes.end(), s.words[i].begin(), s.words[i].end());
        }
        folder.add(s.name, bytes);
    }
}

// fuzz_registry_file: a settings file as the saver writes it.
void makeRegistrySeeds(const SeedFolder& folder) {
    using vm::os::RegValue;
    using vm::os::RegValueType;
    vm::os::RegistryDocument doc;
    const char* key = "Software\\BRASSWICK Studio\\Vaultmere 3D Screensaver";
    const std::pair<const char*, std::uint32_t> values[] = {
        {"ShowFPS", 1},
        {"DigClock_24H", 2},
        {"ShowTime", 2},
        {"ExitOnMouseMove", 1},
        {"SFX", 1},
        {"Music", 2},
        {"UseDesktopSettings", 2},
        {"GmCntrl", 100},
        {"Height", 600},
        {"Width", 800},
        {"BitCount", 32},
        {"FSAA", 0},
        {"MusicVolume", 75},
        {"CLAqua", 1},
        {"BL", 2},
        {"Mirror", 2},
    };
    // Every entry of values becomes a DWORD under the one key. Path is a string with bytes above
    // 0x7F and a trailing backslash, and a second key sits outside the saver's own.
    for (const auto& [name, v] : values) doc.set(key, name, RegValue{RegValueType::Dword, v, {}});
    doc.set(key, "Path", RegValue{RegValueType::String, 0, "/home/user/audio \xE9t\xE9\\"});
    doc.set("Control Panel\\Desktop", "ScreenSaveUsePassword", RegValue{RegValueType::Dword, 0, {}});
    folder.add("registry.ini", bytesOf(doc.serialize()));
}

// A missing directory returns quietly, so absent fixtures only drop those seeds. An empty
// extension accepts every regular file. The order follows directory_iterator, which is
// unspecified.
void addFolderFiles(const SeedFolder& folder, const fs::path& dir, std::string_view extension) {
    if (!fs::is_directory(dir)) return;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.is_regular_file() && (extension.empty() || entry.path().extension() == extension))
            files.push_back(entry.path());
    }
    for (const fs::path& f : files) folder.addFile(f);
}

}  // namespace

int main(int argc, char** argv) {
    // Exits with 2 on any other argument count, before any folder is touched.
    if (argc != 5) {
        std::fputs("usage: make_seeds GENERATED_DIR SOURCE_DIR FIXTURES_DIR CORPUS_DIR\n", stderr);
        return 2;
    }
    const fs::path generated = argv[1], source = argv[2], fixtures = argv[3], corpus = argv[4];
    // Only reports the absence and carries on; addFolderFiles skips the missing fixture
    // directories later.
    if (!fs::is_directory(fixtures))
        std::printf("make_seeds: no fixtures at %s; the corpora hold generated media only\n", fixtures.c_str());

    // These three folders are kept as named locals because makeArchiveSeeds and the fixture .rar
    // additions both write into them. The other targets get temporaries, each filled by a single
    // call.
    const SeedFolder extract(corpus, "fuzz_archive_extract"), extractAll(corpus, "fuzz_archive_extract_all"),
        unpack(corpus, "fuzz_archive_unpack");
    vm::fuzzseeds::makeArchiveSeeds(generated, extract, extractAll, unpack);
    addFolderFiles(extract, fixtures / "rar", ".rar");
    addFolderFiles(extractAll, fixtures / "rar", ".rar");

    vm::fuzzseeds::makeImageSeeds(generated, SeedFolder(corpus, "fuzz_image"));
    vm::fuzzseeds::makeBitmapSeeds(generated, SeedFolder(corpus, "fuzz_bitmap_resource"));
    vm::fuzzseeds::makeVorbisSeeds(generated, SeedFolder(corpus, "fuzz_vorbis"));
    makeCommandLineSeeds(SeedFolder(corpus, "fuzz_launch_options"));

    SeedFolder(corpus, "fuzz_track_file").addFile(generated / "media/tracks/Cam_Tracks.bin");
    SeedFolder(corpus, "fuzz_camera_params").addFile(generated / "media/tracks/Cam_Params.txt");

    SeedFolder(corpus, "fuzz_def_settings").addFile(source / "resources/def_settings.txt");
    addFolderFiles(SeedFolder(corpus, "fuzz_text_table"), source / "resources/texts", ".txt");
    makeRegistrySeeds(SeedFolder(corpus, "fuzz_registry_file"));
    addFolderFiles(SeedFolder(corpus, "fuzz_dialog_template"), source / "resources/dialogs", ".dlg");

    // Besides the two generated scenes, every regular file under fixtures/x is added whatever its
    // extension, so names ending in both .x and .X are included.
    const SeedFolder xfile(corpus, "fuzz_xfile");
    xfile.addFile(generated / "church/lights.x");
    xfile.addFile(generated / "church/church11.X");
    addFolderFiles(xfile, fixtures / "x", "");
    return 0;
}
