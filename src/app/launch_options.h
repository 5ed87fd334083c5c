#pragma once
// Switches beyond the screen-saver command line: the XScreenSaver forms, per-run overrides of the
// stored settings, frame pacing and the headless switches.
//
//   -window-id N, --window-id N   draw into X11 window N (decimal or 0x hex)
//   -root, --root                 draw into $XSCREENSAVER_WINDOW, else the root window
//   -window, --window             saver mode in windows of our own
//   --clock, --no-clock           show or hide the clock, for this run only
//   --clock-24h, --clock-12h      its 24- or 12-hour style
//   --fps, --no-fps               the frame-rate counter (XScreenSaver's -fps is the same switch)
//   --music, --no-music           the organ music
//   --volume N                    music volume in percent (1..100)
//   --mirror, --no-mirror         the polished floor mirrors the hall
//   --gamma N                     gamma in percent (10..200, 100 neutral)
//   --exit-on-mouse-move, --no-exit-on-mouse-move
//   --max-fps N                   frame-rate cap in windows: 0 none, else 5..1000 (default 30)
//   --frames N                    end cleanly after N frames (1..1000000000)
//   --snapshot FILE.png           after the last frame, save the picture
//   --benchmark                   time the frames and print frames per second (600 frames unless
//                                 --frames says otherwise)
//   --seed S                      fixed seed for the scene's random choices (0..4294967295)
//   --step-ms N                   every frame advances the scene by N ms (1..200) instead of the time
//                                 measured: with --seed, a run gives the same pictures on any machine
//   --help, --version             print and end
//
// Every switch of ours is accepted with one dash or two. The XScreenSaver window forms stay in the
// command text, where the screen-saver parser reads their letter as saver mode; all other switches of
// ours, and their values, are taken out so a number cannot be read as a window. $XSCREENSAVER_WINDOW
// alone, or one of ours alone, also means saver mode. Overrides change the settings of the run they are
// given to, never the settings file.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/os/window_types.h"
#include "settings/settings.h"

namespace vm {

inline constexpr long kBenchmarkFrames = 600;
inline constexpr std::uint32_t kLargestStepMs = 200;  // the scene never steps further in one frame
// A saver runs for hours: 30 frames a second keep the slow camera glide smooth (and fall on every second
// refresh of a 60 Hz display, so with vertical sync the cadence stays even) at half the work of 60.
inline constexpr std::uint32_t kDefaultMaxFps = 30;
// Below 5 frames a second a frame would step further than the scene's largest step (0.2 s), and the
// camera would slow down instead of only stuttering.
inline constexpr std::uint32_t kSmallestMaxFps = 5;
inline constexpr std::uint32_t kLargestMaxFps = 1000;

// Settings given on the command line for one run; unset fields keep the stored value.
struct RunOverrides {
    std::optional<bool> showTime, clock24h, showFps, music, mirror, exitOnMouseMove;
    std::optional<std::int32_t> musicVolume;  // percent, 1..100
    std::optional<std::uint8_t> gamma;        // percent, 10..200

    // The base settings among them, over record.
    void applyTo(SettingsRecord& record) const;
};

struct LaunchOptions {
    std::string commandLine;    // for parseCommandLine: program name, then the remaining arguments
    bool impliedSaver = false;  // no screen-saver switch, but one of ours that means saver mode
    std::optional<os::ForeignWindowId> windowId;
    bool root = false;
    std::optional<os::ForeignWindowId> environmentWindow;  // a valid $XSCREENSAVER_WINDOW
    RunOverrides overrides;
    std::optional<std::uint32_t> maxFps;  // 0: no cap; unset: kDefaultMaxFps
    long frames = 0;                      // 0: until the user ends the run
    std::string snapshot;
    bool benchmark = false;
    std::optional<std::uint32_t> seed;
    std::optional<std::uint32_t> stepMs;  // milliseconds, 1..kLargestStepMs
    bool help = false;
    bool version = false;
    std::string error;  // nonempty: the arguments are unusable; say so and do not run

    // A run a script asked for (a frame count, a snapshot, a benchmark): no person is watching it.
    bool scripted() const noexcept { return frames > 0 || !snapshot.empty() || benchmark; }
};

// args[0] is the program name. xscreensaverWindow is the environment variable's value or null.
LaunchOptions parseLaunchOptions(std::span<const std::string> args, const char* xscreensaverWindow);

// The window saver mode draws into: -window-id, then -root (the environment's window, else the root
// window), then a bare environment window; 0 for windows of our own.
os::ForeignWindowId saverTarget(const LaunchOptions& options, os::ForeignWindowId rootWindow);
// True when saver mode draws into another program's window (rootWindow unknown yet).
bool drawsIntoHostWindow(const LaunchOptions& options);

// Decimal or 0x-prefixed hex, the whole text, nonzero, at most 64 bits.
std::optional<os::ForeignWindowId> parseWindowId(std::string_view text);

// The --help text: every switch, ours and the screen-saver ones, and the exit statuses; one screen.
std::string usageText();
// The --version text, one line.
std::string versionText();

}  // namespace vm
