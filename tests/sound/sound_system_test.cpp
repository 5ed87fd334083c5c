/*
 * Tests the music player against an output driven by hand. Each test builds a SoundSystem from a
 * factory lambda that makes a ManualOutput wrapped in an AudioLibrary, with the two music
 * resources replaced by short generated tones. Playback moves forward only when a test pumps
 * frames and calls update. The fixture counts factory calls and keeps a raw pointer to the last
 * output made, so pumping is valid only after a start has run the factory. The log is opened fresh
 * in SetUp and read back whole to check what start wrote.
 */
#include "sound/sound_system.h"

#include "base/log_file.h"
#include "organ/ogg_writer.h"
#include "platform/audio/manual_output.h"
#include "platform/os/resources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace vm {
namespace {

// Tone lengths in frames, about 0.68 s and 0.27 s at 44100 Hz, so their ends are crossed within a
// few pumps.
constexpr int kOpeningFrames = 30000;
constexpr int kLoopFrames = 12000;

// Builds a sine at 30% of full scale and encodes it. i / 2 is the frame index, so both interleaved
// channels of each frame get the same value.
std::vector<std::uint8_t> toneOgg(int frames, double hz) {
    organ::Stereo s;
    s.resize(static_cast<std::size_t>(frames));
    for (std::size_t i = 0; i < s.samples.size(); ++i) {
        s.samples[i] =
            static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i / 2) / 44100.0));
    }
    return organ::encodeOggVorbis(s, 0.5f);
}

// The two music resources are replaced by short tones; the library plays on a pumped output.
class SoundSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        opening_ = toneOgg(kOpeningFrames, 440.0);
        loop_ = toneOgg(kLoopFrames, 330.0);
        // Both ids are served from the member vectors for the whole test, until TearDown clears
        // the overrides.
        os::overrideResource("SOUND", 472, opening_);
        os::overrideResource("SOUND", 470, loop_);
        // The file name combines gtest's random seed with the test's name, so each test in a run
        // writes its own log.
        logPath_ = (std::filesystem::temp_directory_path() /
                    ("vm_sound_log_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt"))
                       .string();
        log_.open(logPath_);
    }
    void TearDown() override {
        os::clearResourceOverrides();
        std::filesystem::remove(logPath_);
    }

    // A factory for the player. volumeFound: the library's volume before the player starts.
    SoundSystem::LibraryFactory factory(int volumeFound = 100, bool noDevice = false) {
        // Each call counts itself, makes a fresh output and stores it in output_. With a device
        // present and a volume other than 100, it briefly opens the library to set that volume, so
        // the player finds it already set at start.
        return [this, volumeFound, noDevice] {
            ++factoryCalls_;
            auto out = std::make_unique<audio::ManualOutput>(noDevice);
            output_ = out.get();
            auto lib = std::make_unique<audio::AudioLibrary>(std::move(out));
            if (!noDevice && volumeFound != 100) {
                lib->init(audio::kDefaultDevice, audio::kMusicRate);
                lib->setVolume(volumeFound);
                lib->free();
            }
            return lib;
        };
    }

    // Runs the output for the given number of frames, as its device thread would, and throws the
    // samples away. output_ must already have been set by a factory call.
    void pump(int frames) {
        std::vector<float> out;
        output_->pump(frames, out);
    }

    std::string logText() const {
        std::string text;
        if (std::FILE* f = std::fopen(logPath_.c_str(), "rb")) {
            char buf[4096];
            std::size_t n = 0;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
            std::fclose(f);
        }
        return text;
    }
    // The exact bytes, CRLF line endings included, that the log must hold: the header alone, then
    // the init line once a start succeeds.
    static constexpr const char* kLogHeader = "Log started\r\n\r\n";
    static constexpr const char* kInitLine = "SoundSys Init Comlete.\r\n";

    std::vector<std::uint8_t> opening_, loop_;
    std::string logPath_;
    LogFile log_;
    audio::ManualOutput* output_ = nullptr;
    int factoryCalls_ = 0;
};

// With music switched off, start must never call the factory, and the log keeps only its header.
TEST_F(SoundSystemTest, MusicOffTouchesNothing) {
    SoundSystem sound(factory());
    sound.start(MusicSettings{false, 75}, log_);
    sound.update();
    sound.stop();
    EXPECT_EQ(factoryCalls_, 0) << "no audio library may be made";
    EXPECT_EQ(sound.library(), nullptr);
    EXPECT_FALSE(sound.isRunning());
    EXPECT_EQ(logText(), kLogHeader);
}

// The opening's end is crossed in two pumps: 29000 frames leave it playing, and 2000 more go past
// its 30000 frames. The loop starts only on the next update.
TEST_F(SoundSystemTest, OpeningPlaysOnceThenTheLoopForEver) {
    SoundSystem sound(factory());
    sound.start(MusicSettings{true, 75}, log_);
    ASSERT_TRUE(sound.isRunning());
    EXPECT_EQ(logText(), std::string(kLogHeader) + kInitLine);
    EXPECT_TRUE(output_->isRunning());
    EXPECT_TRUE(sound.isPlayingOpening());
    EXPECT_FALSE(sound.isPlayingLoop());

    // Frames on the output thread and frames of the program interleave; the loop waits for the end.
    pump(kOpeningFrames - 1000);
    sound.update();
    EXPECT_TRUE(sound.isPlayingOpening());
    EXPECT_FALSE(sound.isPlayingLoop()) << "the loop must not start while the opening plays";
    pump(2000);
    EXPECT_FALSE(sound.isPlayingOpening());
    sound.update();
    EXPECT_TRUE(sound.isPlayingLoop());

    // Five full loop lengths, each followed by an update, must keep the loop playing and never
    // bring back the opening.
    for (int pass = 0; pass < 5; ++pass) {
        pump(kLoopFrames);
        sound.update();
        EXPECT_TRUE(sound.isPlayingLoop());
        EXPECT_FALSE(sound.isPlayingOpening()) << "the opening plays only once";
    }
    sound.stop();
    EXPECT_FALSE(sound.isRunning());
    EXPECT_FALSE(output_->isOpen());
    EXPECT_EQ(logText(), std::string(kLogHeader) + kInitLine) << "the line is written once";
}

TEST_F(SoundSystemTest, VolumeFoundAtStartIsRestoredAtStop) {
    struct Case {
        const char* name;
        int found;
        int musicVolume;
        int whilePlaying;
    };
    // found is the library volume before start, musicVolume is the setting, and whilePlaying is
    // the volume expected after start. The setting is clamped to 0..100, so 250 plays at 100 and
    // -5 at 0, and stop must put found back.
    const Case cases[] = {
        {"default volume", 100, 75, 75},
        {"quieter than the setting", 40, 90, 90},
        {"louder than the setting", 80, 1, 1},
        {"setting above range is clamped", 55, 250, 100},
        {"negative setting is clamped", 30, -5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh player for each case. output_ is overwritten each time, while factoryCalls_
        // keeps adding up across cases.
        SoundSystem sound(factory(c.found));
        sound.start(MusicSettings{true, c.musicVolume}, log_);
        ASSERT_TRUE(sound.isRunning());
        EXPECT_EQ(sound.library()->getVolume(), c.whilePlaying);
        pump(500);
        sound.stop();
        EXPECT_EQ(sound.library()->getVolume(), c.found);
    }
}

TEST_F(SoundSystemTest, MissingOrBadMusicStillLogsAndRunsSilently) {
    // 5000 copies of one byte value, which the player cannot open as Ogg Vorbis.
    const std::vector<std::uint8_t> garbage(5000, 0x4F);
    struct Case {
        const char* name;
        int hide;                                  // resource id to hide, 0 = none
        const std::vector<std::uint8_t>* opening;  // replacement for 472, null = keep
        bool loopPlaysAfterUpdate;
    };
    const Case cases[] = {
        {"opening missing", 472, nullptr, false},
        {"loop missing", 470, nullptr, false},
        {"opening is not Ogg Vorbis", 0, &garbage, true},  // the loop takes over at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Overrides are reset for each case so that an id hidden in an earlier case does not carry
        // over. The log is reopened so every case starts from the header alone.
        os::clearResourceOverrides();
        os::overrideResource("SOUND", 472, c.opening ? *c.opening : opening_);
        os::overrideResource("SOUND", 470, loop_);
        if (c.hide) os::hideResource("SOUND", c.hide);
        log_.open(logPath_);
        SoundSystem sound(factory(64));
        // Start must still succeed and write the init line, yet the opening is never reported as
        // playing. With an unreadable opening the loop begins on the first update; a missing
        // resource of either kind leaves no loop.
        sound.start(MusicSettings{true, 90}, log_);
        EXPECT_TRUE(sound.isRunning());
        EXPECT_EQ(logText(), std::string(kLogHeader) + kInitLine);
        EXPECT_FALSE(sound.isPlayingOpening());
        pump(4000);
        sound.update();
        EXPECT_EQ(sound.isPlayingLoop(), c.loopPlaysAfterUpdate);
        // Regression: stop must run even without an opening stream, or the volume stays changed
        // and the device stays open.
        sound.stop();
        EXPECT_FALSE(output_->isOpen());
        // The factory set the volume to 64 before start, so stop must restore 64 in every case.
        EXPECT_EQ(sound.library()->getVolume(), 64);
    }
}

// When the output reports no device, the factory runs once and start fails, and the later update
// and stop calls must still be harmless.
TEST_F(SoundSystemTest, NoSoundDeviceMeansNoMusicAndNoLogLine) {
    SoundSystem sound(factory(100, true));
    sound.start(MusicSettings{true, 75}, log_);
    EXPECT_FALSE(sound.isRunning());
    sound.update();
    sound.stop();
    EXPECT_EQ(factoryCalls_, 1);
    EXPECT_EQ(logText(), kLogHeader);
}

// An update and a stop before any start, a second start and a second stop must each do nothing
// beyond the first: one factory call and one log line.
TEST_F(SoundSystemTest, StartAndStopAreSafeToRepeat) {
    SoundSystem sound(factory());
    sound.update();  // before start
    sound.stop();
    sound.start(MusicSettings{true, 75}, log_);
    sound.start(MusicSettings{true, 75}, log_);  // a second start changes nothing
    EXPECT_EQ(factoryCalls_, 1);
    EXPECT_EQ(logText(), std::string(kLogHeader) + kInitLine);
    sound.stop();
    sound.stop();
    sound.update();
    EXPECT_FALSE(sound.isPlayingLoop());
}

}  // namespace
}  // namespace vm
