// Every scene and glyph media file missing, cut short and damaged in turn: the saver runs its frames to
// the end, degraded, and names the file it could not load in the diagnostic log.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <string>
#include <vector>

#include "fault_saver.h"
#include "media_variants.h"
#include "platform/os/resources.h"

namespace vm::fault {
namespace {

constexpr int kGlyphArchive = 452;
constexpr int kSceneArchive = 469;

// Entries the saver never reads: the archive's copy of Cam_Params.txt (the saver reads the one in its
// working folder), and the candle flame's picture until the flame is drawn.
bool neverRead(const std::string& name) { return name == "Cam_Params.txt" || name == "flame2.tga"; }

struct MediaCase {
    int archive;
    std::size_t index;
    std::string entry;
    Damage damage;
};

void PrintTo(const MediaCase& c, std::ostream* out) {
    *out << "MediaData " << c.archive << " " << c.entry << " " << damageName(c.damage);
}

const ArchiveContent& archive(int id) {
    static const ArchiveContent glyphs = readEmbeddedArchive(kGlyphArchive);
    static const ArchiveContent scene = readEmbeddedArchive(kSceneArchive);
    return id == kGlyphArchive ? glyphs : scene;
}

std::vector<MediaCase> mediaCases() {
    std::vector<MediaCase> cases;
    for (int id : {kGlyphArchive, kSceneArchive}) {
        const ArchiveContent& content = archive(id);
        for (std::size_t i = 0; i < content.entries.size(); ++i) {
            if (content.entries[i].directory) continue;
            for (Damage d : {Damage::Missing, Damage::Truncated, Damage::Corrupted})
                cases.push_back({id, i, content.entries[i].name, d});
        }
    }
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<MediaCase>& info) {
    std::string name = info.param.entry + "_" + damageName(info.param.damage);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A "Cannot load NAME" line for the entry, whatever case or folder prefix the request used.
bool logsCannotLoad(const std::string& log, const std::string& entry) {
    const std::string file = lower(entry.substr(entry.rfind('\\') + 1));
    std::size_t start = 0;
    while (start < log.size()) {
        const std::size_t end = std::min(log.find('\n', start), log.size());
        std::string line = lower(log.substr(start, end - start));
        if (line.ends_with('\r')) line.pop_back();  // the log ends its lines with CR LF
        if (line.starts_with("cannot load ") && line.ends_with(file)) return true;
        start = end + 1;
    }
    return false;
}

class MediaFault : public ::testing::TestWithParam<MediaCase> {
protected:
    void TearDown() override { os::clearResourceOverrides(); }
};

TEST_P(MediaFault, SaverRunsDegradedAndLogsWhatItCouldNotLoad) {
    const MediaCase& c = GetParam();
    ASSERT_FALSE(archive(c.archive).entries.empty()) << "the embedded archive " << c.archive << " reads back";
    // Kept for the process's life: the archive reader keeps what it unpacked from an embedded archive,
    // keyed by where its bytes are.
    static std::deque<Bytes> variants;
    variants.push_back(archiveVariant(archive(c.archive), c.index, c.damage));
    ASSERT_FALSE(variants.back().empty());
    os::overrideResource("MediaData", c.archive, variants.back());

    const RunOutcome run = runSaver({});
    EXPECT_FALSE(run.overran) << "the run did not end";
    EXPECT_EQ(run.frames, 3);
    if (run.log.empty()) GTEST_SKIP() << "no headless OpenGL device (Mesa llvmpipe through EGL)";
    if (!neverRead(c.entry)) {
        EXPECT_TRUE(logsCannotLoad(run.log, c.entry)) << run.log;
    }
}

INSTANTIATE_TEST_SUITE_P(Media, MediaFault, ::testing::ValuesIn(mediaCases()), caseName);

}  // namespace
}  // namespace vm::fault
