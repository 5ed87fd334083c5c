// The two pieces the build generates and embeds, checked as the saver will play them.
#include "platform/audio/vorbis_memory_stream.h"
#include "platform/os/resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace vm {
namespace {

// What one embedded piece decodes to. The stream's own channel count and rate are kept so the
// tests can check them instead of assuming them.
struct Decoded {
    int channels = 0;
    long rate = 0;
    std::vector<float> pcm;  // interleaved stereo
    bool clean = true;       // no decoding errors
    // Divides by two because decode fills the buffer as two interleaved channels, so the result is
    // right only for a stereo stream.
    std::size_t frames() const { return pcm.size() / 2; }
};

// Opens the bytes as an in-memory Vorbis stream and reads it to the end in blocks of up to 4096
// frames. A failed open gives an unclean result with zero channels, zero rate and no samples.
Decoded decode(os::ResourceBytes bytes) {
    Decoded d;
    int error = 0;
    auto s = audio::VorbisMemoryStream::open(bytes, &error);
    if (!s) {
        d.clean = false;
        return d;
    }
    d.channels = s->channels();
    d.rate = s->rate();
    // read is asked for 4096 frames at a time, and each frame holds two floats, so the buffer
    // holds 8192 floats.
    std::vector<float> buf(2 * 4096);
    long got = 0;
    while ((got = s->read(buf.data(), 4096)) > 0) d.pcm.insert(d.pcm.end(), buf.begin(), buf.begin() + 2 * got);
    // The read loop stops on the first count that is not positive. Only an end at exactly 0 counts
    // as clean; any negative count marks the piece unclean.
    d.clean = got == 0;
    return d;
}

// Each piece is decoded once for all the checks.
const Decoded& decoded(int id) {
    // A function-local map keyed by resource id. The first request for an id decodes it, and every
    // later test reuses that result, so each piece is decoded at most once per run.
    static std::map<int, Decoded> cache;
    auto it = cache.find(id);
    if (it == cache.end()) it = cache.emplace(id, decode(os::findResource("SOUND", id))).first;
    return it->second;
}

// Reads a whole file as bytes. A file that cannot be opened gives an empty string, which the
// ogginfo test then sees as a report with neither WARNING nor ERROR in it.
std::string readText(const std::string& path) {
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        std::size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

// Converts a linear amplitude (1.0 = full scale) to decibels. Values are floored at 1e-12 so that
// silence gives -240 dB rather than the log of zero; 0.5 gives about -6.02 dBFS.
double dbfs(double v) { return 20.0 * std::log10(std::max(v, 1e-12)); }

// Resource id of a piece and the range of lengths, in seconds, that the decoded piece may have.
struct Piece {
    const char* name;
    int id;
    double minSeconds, maxSeconds;
};
const Piece kPieces[] = {
    {"opening", 472, 20.0, 40.0},
    {"loop", 470, 120.0, 180.0},
};

TEST(GeneratedMusic, DecodesCleanlyAtSensibleLevels) {
    for (const Piece& p : kPieces) {
        SCOPED_TRACE(p.name);
        const os::ResourceBytes bytes = os::findResource("SOUND", p.id);
        // GTEST_SKIP leaves the whole test, so a missing opening also skips every check on the
        // loop.
        if (bytes.empty()) GTEST_SKIP() << "music resource " << p.id << " is not embedded in this build";
        const Decoded& d = decoded(p.id);
        ASSERT_TRUE(d.clean);
        EXPECT_EQ(d.channels, 2);
        EXPECT_EQ(d.rate, 44100);
        // Length from the frame count at the expected 44100 Hz: 1,323,000 frames give 30 s, inside
        // the opening's 20 to 40 s window.
        const double seconds = static_cast<double>(d.frames()) / 44100.0;
        EXPECT_GE(seconds, p.minSeconds);
        EXPECT_LE(seconds, p.maxSeconds);

        double peak = 0, sum = 0;
        for (float v : d.pcm) {
            peak = std::max(peak, std::abs(static_cast<double>(v)));
            sum += static_cast<double>(v) * static_cast<double>(v);
        }
        // RMS over every interleaved sample of both channels together, so a quiet channel pulls
        // the figure down.
        const double rms = std::sqrt(sum / static_cast<double>(d.pcm.size()));
        std::printf("%s: %.1f s, peak %.2f dBFS, RMS %.2f dBFS\n", p.name, seconds, dbfs(peak), dbfs(rms));
        // In linear terms, the peak bound keeps every sample's magnitude under about 0.944. The
        // RMS window of -30 to -12 dBFS is roughly 0.032 to 0.25.
        EXPECT_LT(dbfs(peak), -0.5) << "no clipping: the peak stays below full scale";
        EXPECT_GT(dbfs(rms), -30.0) << "audible at the saver's volumes";
        EXPECT_LT(dbfs(rms), -12.0) << "not squashed loud";
    }
}

// Compares the jump from the loop's last frame back to its first with the ordinary
// sample-to-sample steps near both ends, separately for each channel, and checks that the energy
// is similar on the two sides of the seam.
TEST(GeneratedMusic, LoopJoinsWithoutAClick) {
    const os::ResourceBytes bytes = os::findResource("SOUND", 470);
    if (bytes.empty()) GTEST_SKIP() << "music resource 470 is not embedded in this build";
    const Decoded& d = decoded(470);
    ASSERT_TRUE(d.clean);
    const std::size_t n = d.frames();
    // At least one second of audio, so the 50 ms and 100 ms windows taken at each end never
    // overlap or run off the buffer.
    ASSERT_GT(n, 44100u);
    for (int ch = 0; ch < 2; ++ch) {
        // Sample of the current channel at a frame. Frames are interleaved pairs, so channel 1 of
        // frame f sits at index 2f + 1.
        auto at = [&](std::size_t frame) {
            return static_cast<double>(d.pcm[2 * frame + static_cast<std::size_t>(ch)]);
        };
        // The step from the last sample to the first, against the steps of the music on both
        // sides of the seam (50 ms each way): a click would stand far above them.
        const double seam = std::abs(at(0) - at(n - 1));
        double largest = 0, sum = 0;
        std::size_t count = 0;
        // i runs from 1 to 2204, which is 50 ms at 44100 Hz. Each pass adds one step from the
        // start and one from the end, so count ends at 4408.
        for (std::size_t i = 1; i < 2205; ++i) {
            for (double step : {std::abs(at(i) - at(i - 1)), std::abs(at(n - i) - at(n - i - 1))}) {
                largest = std::max(largest, step);
                sum += step;
                ++count;
            }
        }
        const double mean = sum / static_cast<double>(count);
        std::printf("loop seam, channel %d: step %.5f, mean step nearby %.5f, largest nearby %.5f\n", ch, seam, mean,
                    largest);
        // The seam may be no larger than the largest nearby step, and no more than four times the
        // mean step. For example, a mean step of 0.002 allows a seam of up to 0.008.
        EXPECT_LE(seam, largest);
        EXPECT_LE(seam, 4.0 * mean);
        // The level carries across the seam: no drop into silence on either side.
        double before = 0, after = 0;
        // 4410 frames, which is 100 ms, of squared samples summed on each side of the seam.
        for (std::size_t i = 0; i < 4410; ++i) {
            after += at(i) * at(i);
            before += at(n - 1 - i) * at(n - 1 - i);
        }
        // Each side must carry more than a quarter of the other's energy, so neither side is more
        // than about 6 dB quieter.
        EXPECT_GT(after, 0.25 * before);
        EXPECT_GT(before, 0.25 * after);
    }
}

// Writes each piece to a temporary .ogg file named after its id and the process id, then runs the
// external ogginfo tool on it with all output sent to a second file. The test fails on a non-zero
// exit or on any WARNING or ERROR in that report.
TEST(GeneratedMusic, OgginfoFindsNoFault) {
    // command -v exits non-zero when the tool is not on the path, so the test is skipped rather
    // than failed.
    if (std::system("command -v ogginfo >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ogginfo (vorbis-tools) is not installed";
    for (const Piece& p : kPieces) {
        SCOPED_TRACE(p.name);
        const os::ResourceBytes bytes = os::findResource("SOUND", p.id);
        if (bytes.empty()) GTEST_SKIP() << "music resource " << p.id << " is not embedded in this build";
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() /
            ("vm_music_" + std::to_string(p.id) + "_" + std::to_string(::getpid()) + ".ogg");
        {
            // The stream closes at the end of this inner block, so the whole file is on disk
            // before ogginfo reads it.
            std::ofstream f(file, std::ios::binary);
            f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        const std::string report = file.string() + ".txt";
        // Both paths are wrapped in single quotes for the shell, and the status that std::system
        // returns is what gets compared with 0.
        const int rc = std::system(("ogginfo '" + file.string() + "' >'" + report + "' 2>&1").c_str());
        const std::string text = readText(report);
        // Both temporary files are removed before the results are checked.
        std::filesystem::remove(file);
        std::filesystem::remove(report);
        EXPECT_EQ(rc, 0) << text;
        EXPECT_EQ(text.find("WARNING"), std::string::npos) << text;
        EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace vm
