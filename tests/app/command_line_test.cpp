/*
 * Table-driven tests of the two command-line parsers. parseCommandLine turns one command string
 * into a run mode and a parent window number. parseLaunchOptions takes the argument vector and a
 * window-id text from the environment. It pulls out the long switches into LaunchOptions and
 * leaves the rest in commandLine, which then goes through parseCommandLine. The cases cover modes,
 * windows, frame counts and error prefixes, then overrides, frame pacing, help and version, and
 * finally that usageText names every switch within one screen.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/launch_options.h"
#include "app/run_mode.h"

namespace vm {
namespace {

// The rows show the rules. The first switch after the program name picks the mode by its letter; a
// quoted name is skipped whole, and so is a slash inside an unquoted name. c, p and a read an
// owner number after ':', after a blank or directly. t reads none. No switch gives Config; an
// unknown letter or a bare switch character gives Saver.
TEST(ParseCommandLine, ModesSeparatorsAndNumbers) {
    struct Case {
        const char* name;
        const char* input;
        RunMode mode;
        // 0 means no owner window: the result whenever there is no number, or the number does not
        // fit.
        std::uint64_t parent;
    };
    // 18446744073709551615 is 2^64 - 1, the largest std::uint64_t; one more must give 0, not a
    // wrapped number.
    const Case cases[] = {
        {"no switch opens the configuration", "vaultmere.scr", RunMode::Config, 0},
        {"only blanks after the name", "vaultmere.scr    ", RunMode::Config, 0},
        {"/c without a number has no owner", "vaultmere.scr /c", RunMode::Config, 0},
        {"/c with owner", "vaultmere.scr /c:4242", RunMode::Config, 4242},
        {"-P:987", "vaultmere.scr -P:987", RunMode::Preview, 987},
        {"/p 987", "vaultmere.scr /p 987", RunMode::Preview, 987},
        {"/P987", "vaultmere.scr /P987", RunMode::Preview, 987},
        {"/p without a number", "vaultmere.scr /p", RunMode::Preview, 0},
        {"/a with owner", "vaultmere.scr /a 77", RunMode::ChangePassword, 77},
        {"/a without owner", "vaultmere.scr /A", RunMode::ChangePassword, 0},
        {"/t reads no number", "vaultmere.scr /t 55", RunMode::Test, 0},
        {"/S", "vaultmere.scr /S", RunMode::Saver, 0},
        {"unknown letter is saver", "vaultmere.scr /x", RunMode::Saver, 0},
        {"double dash is saver", "vaultmere --frames", RunMode::Saver, 0},
        {"switch at the very end is saver", "vaultmere /", RunMode::Saver, 0},
        {"quoted name with blanks and a slash", "\"C:/My Savers/v -p.scr\" /p 12", RunMode::Preview, 12},
        {"quoted name never closed", "\"C:/x /p 12", RunMode::Config, 0},
        {"a switch inside the unquoted name is skipped", "a/t /p 5", RunMode::Preview, 5},
        {"text before the switch is skipped", "v.scr hello /t", RunMode::Test, 0},
        {"first switch wins", "v.scr /t /p 5", RunMode::Test, 0},
        {"XScreenSaver -root", "vaultmere -root", RunMode::Saver, 0},
        {"XScreenSaver -window-id", "vaultmere -window-id 0x1c00007", RunMode::Saver, 0},
        {"largest 64-bit parent", "v /p 18446744073709551615", RunMode::Preview, 18446744073709551615u},
        // Regression: digits past 64 bits used to wrap into an unrelated window number.
        {"parent number beyond 64 bits is no window", "v /p 18446744073709551616", RunMode::Preview, 0},
    };
    // The case name goes into each failure message, so a failing row can be told apart in the
    // output.
    for (const Case& c : cases) {
        ParsedCommandLine parsed = parseCommandLine(c.input);
        EXPECT_EQ(parsed.mode, c.mode) << c.name;
        EXPECT_EQ(parsed.parentWindow, c.parent) << c.name;
    }
}

// With the root window given as 0x100, the rows show this order for the target. An explicit
// -window-id wins; otherwise -root or a bare start takes the environment's window; -root with no
// environment gives the root window. Unreadable environment text is ignored.
TEST(ParseLaunchOptions, XScreenSaverAndHeadlessSwitches) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // The window-id text as read from the environment, or nullptr when it is unset.
        const char* environment;
        RunMode mode;                // of the resulting command text, with impliedSaver applied
        os::ForeignWindowId target;  // saverTarget with root window 0x100
        // 0 when no frame count was given; --benchmark sets kBenchmarkFrames.
        long frames;
        std::string error;  // prefix
    };
    // Rows with an error check only its prefix, so their mode, target and frames columns are never
    // compared. Row "frames missing value" is one example.
    const Case cases[] = {
        {"plain /t", {"vm", "/t"}, nullptr, RunMode::Test, 0, 0, ""},
        {"-window-id hex", {"vm", "-window-id", "0x1c00007"}, nullptr, RunMode::Saver, 0x1c00007, 0, ""},
        {"--window-id decimal", {"vm", "--window-id", "1234"}, nullptr, RunMode::Saver, 1234, 0, ""},
        {"-window-id beats the environment", {"vm", "-window-id", "5", "-root"}, "0x77", RunMode::Saver, 5, 0, ""},
        {"-root takes the environment window", {"vm", "-root"}, "0x77", RunMode::Saver, 0x77, 0, ""},
        {"-root without environment is the root window", {"vm", "--root"}, nullptr, RunMode::Saver, 0x100, 0, ""},
        {"bare environment window", {"vm"}, "0x77", RunMode::Saver, 0x77, 0, ""},
        {"bad environment window is ignored", {"vm"}, "garbage", RunMode::Config, 0, 0, ""},
        {"-window is saver in our own windows", {"vm", "-window"}, nullptr, RunMode::Saver, 0, 0, ""},
        {"headless alone means saver",
         {"vm", "--frames", "120", "--snapshot", "a.png"},
         nullptr,
         RunMode::Saver,
         0,
         120,
         ""},
        {"headless numbers are not parent windows", {"vm", "/c", "--seed", "99"}, nullptr, RunMode::Config, 0, 0, ""},
        {"benchmark has a frame count", {"vm", "--benchmark"}, nullptr, RunMode::Saver, 0, kBenchmarkFrames, ""},
        {"frames zero", {"vm", "--frames", "0"}, nullptr, RunMode::Saver, 0, 0, "--frames"},
        {"frames not a number", {"vm", "--frames", "12x"}, nullptr, RunMode::Saver, 0, 0, "--frames"},
        {"frames missing value", {"vm", "--frames"}, nullptr, RunMode::Config, 0, 0, "--frames"},
        {"seed too large", {"vm", "--seed", "4294967296"}, nullptr, RunMode::Saver, 0, 0, "--seed"},
        {"step alone means saver", {"vm", "-step-ms", "33"}, nullptr, RunMode::Saver, 0, 0, ""},
        {"step numbers are not parent windows", {"vm", "/p", "--step-ms", "33"}, nullptr, RunMode::Preview, 0, 0, ""},
        {"step zero", {"vm", "--step-ms", "0"}, nullptr, RunMode::Saver, 0, 0, "--step-ms"},
        {"step above the largest frame step", {"vm", "--step-ms", "201"}, nullptr, RunMode::Saver, 0, 0, "--step-ms"},
        {"step not a number", {"vm", "--step-ms", "33ms"}, nullptr, RunMode::Saver, 0, 0, "--step-ms"},
        {"step missing value", {"vm", "--step-ms"}, nullptr, RunMode::Config, 0, 0, "--step-ms needs a value"},
        {"window id not a number", {"vm", "-window-id", "0xZZ"}, nullptr, RunMode::Saver, 0, 0, "-window-id"},
        {"window id zero", {"vm", "-window-id", "0"}, nullptr, RunMode::Saver, 0, 0, "-window-id"},
        {"window id missing", {"vm", "-window-id"}, nullptr, RunMode::Saver, 0, 0, "-window-id"},
        {"an override alone means saver", {"vm", "--no-music"}, nullptr, RunMode::Saver, 0, 0, ""},
        {"override numbers are not parent windows",
         {"vm", "/p", "--volume", "40"},
         nullptr,
         RunMode::Preview,
         0,
         0,
         ""},
        {"XScreenSaver's -fps is ours, not a letter", {"vm", "-fps", "/t"}, nullptr, RunMode::Test, 0, 0, ""},
        {"volume zero",
         {"vm", "--volume", "0"},
         nullptr,
         RunMode::Saver,
         0,
         0,
         "--volume takes a whole number from 1 to 100"},
        {"volume above 100", {"vm", "--volume", "101"}, nullptr, RunMode::Saver, 0, 0, "--volume"},
        {"volume missing", {"vm", "--volume"}, nullptr, RunMode::Saver, 0, 0, "--volume needs a value"},
        {"gamma below 10",
         {"vm", "--gamma", "9"},
         nullptr,
         RunMode::Saver,
         0,
         0,
         "--gamma takes a whole number from 10 to 200"},
        {"gamma above 200", {"vm", "--gamma", "201"}, nullptr, RunMode::Saver, 0, 0, "--gamma"},
        {"gamma negative", {"vm", "--gamma", "-5"}, nullptr, RunMode::Saver, 0, 0, "--gamma"},
        {"max-fps below 5", {"vm", "--max-fps", "4"}, nullptr, RunMode::Saver, 0, 0, "--max-fps takes 0 (no cap)"},
        {"max-fps above 1000", {"vm", "--max-fps", "1001"}, nullptr, RunMode::Saver, 0, 0, "--max-fps"},
        {"max-fps not a number", {"vm", "--max-fps", "fast"}, nullptr, RunMode::Saver, 0, 0, "--max-fps"},
        {"snapshot of an empty name",
         {"vm", "--snapshot", ""},
         nullptr,
         RunMode::Saver,
         0,
         0,
         "--snapshot needs a file name"},
    };
    for (const Case& c : cases) {
        // The arguments are passed as given, program name first.
        LaunchOptions options = parseLaunchOptions(c.args, c.environment);
        if (!c.error.empty()) {
            EXPECT_TRUE(options.error.starts_with(c.error)) << c.name << ": " << options.error;
            continue;
        }
        EXPECT_EQ(options.error, "") << c.name;
        // Switches such as --frames, --step-ms or an override imply Saver on their own. Otherwise
        // the mode comes from whatever text parseLaunchOptions left in commandLine.
        RunMode mode = options.impliedSaver ? RunMode::Saver : parseCommandLine(options.commandLine).mode;
        EXPECT_EQ(mode, c.mode) << c.name;
        // saverTarget is given 0x100 as the root window, so the -root rows without an environment
        // window expect 0x100.
        EXPECT_EQ(saverTarget(options, 0x100), c.target) << c.name;
        EXPECT_EQ(options.frames, c.frames) << c.name;
    }
}

// 4294967295 is the largest 32-bit seed (one more is an error above), and 200 is the largest step
// (201 is an error).
TEST(ParseLaunchOptions, SeedSnapshotAndStepAreKept) {
    std::vector<std::string> args = {"vm", "--seed", "4294967295", "--snapshot", "out.png", "--step-ms", "200"};
    LaunchOptions options = parseLaunchOptions(args, nullptr);
    ASSERT_TRUE(options.seed.has_value());
    EXPECT_EQ(*options.seed, 4294967295u);
    EXPECT_EQ(options.snapshot, "out.png");
    ASSERT_TRUE(options.stepMs.has_value());
    EXPECT_EQ(*options.stepMs, 200u);
    // Once every switch and its value is consumed, only the program name is left for
    // parseCommandLine.
    EXPECT_EQ(options.commandLine, "vm");
    // A step is present only when --step-ms was given.
    EXPECT_FALSE(parseLaunchOptions(std::vector<std::string>{"vm", "/s"}, nullptr).stepMs.has_value());
}

// A default-constructed RunOverrides is the expectation for "nothing set"; the rows fill in only
// the fields their switches change.
TEST(ParseLaunchOptions, OverridesPacingHelpAndVersion) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        RunOverrides overrides;
        std::optional<std::uint32_t> maxFps;
        bool help, version;
    };
    // Builds an expected RunOverrides by applying change to a default one. The lambdas use the
    // comma operator to set several fields in one statement.
    auto with = [](auto change) {
        RunOverrides o;
        change(o);
        return o;
    };
    // Rows show that the later of two opposite switches wins. A repeated --max-fps keeps its last
    // value, 1000. --help is still set when another switch fails.
    const Case cases[] = {
        {"nothing given", {"vm", "/s"}, {}, std::nullopt, false, false},
        {"clock off, 24-hour style",
         {"vm", "--no-clock", "--clock-24h"},
         with([](RunOverrides& o) { o.showTime = false, o.clock24h = true; }),
         std::nullopt,
         false,
         false},
        {"single-dash forms",
         {"vm", "-clock", "-clock-12h", "-fps"},
         with([](RunOverrides& o) { o.showTime = true, o.clock24h = false, o.showFps = true; }),
         std::nullopt,
         false,
         false},
        {"the last of a pair wins",
         {"vm", "--music", "--no-music", "--mirror"},
         with([](RunOverrides& o) { o.music = false, o.mirror = true; }),
         std::nullopt,
         false,
         false},
        {"volume, gamma, mouse",
         {"vm", "--volume", "1", "--gamma", "200", "--exit-on-mouse-move"},
         with([](RunOverrides& o) { o.musicVolume = 1, o.gamma = std::uint8_t{200}, o.exitOnMouseMove = true; }),
         std::nullopt,
         false,
         false},
        {"no cap", {"vm", "--max-fps", "0"}, {}, 0u, false, false},
        {"smallest and largest cap", {"vm", "--max-fps", "5", "--max-fps", "1000"}, {}, 1000u, false, false},
        {"help", {"vm", "--help"}, {}, std::nullopt, true, false},
        {"help with one dash, beside errors", {"vm", "-help", "--frames", "x"}, {}, std::nullopt, true, false},
        {"version", {"vm", "--version"}, {}, std::nullopt, false, true},
    };
    // Each field is compared on its own, so a failure names the override that differs.
    for (const Case& c : cases) {
        const LaunchOptions options = parseLaunchOptions(c.args, nullptr);
        const RunOverrides& o = options.overrides;
        EXPECT_EQ(o.showTime, c.overrides.showTime) << c.name;
        EXPECT_EQ(o.clock24h, c.overrides.clock24h) << c.name;
        EXPECT_EQ(o.showFps, c.overrides.showFps) << c.name;
        EXPECT_EQ(o.music, c.overrides.music) << c.name;
        EXPECT_EQ(o.mirror, c.overrides.mirror) << c.name;
        EXPECT_EQ(o.exitOnMouseMove, c.overrides.exitOnMouseMove) << c.name;
        EXPECT_EQ(o.musicVolume, c.overrides.musicVolume) << c.name;
        EXPECT_EQ(o.gamma, c.overrides.gamma) << c.name;
        EXPECT_EQ(options.maxFps, c.maxFps) << c.name;
        EXPECT_EQ(options.help, c.help) << c.name;
        EXPECT_EQ(options.version, c.version) << c.name;
    }
}

// Each switch, plus the environment variable name, must appear in the usage text; the text must
// also fit 80 columns and 30 lines.
TEST(Usage, EverySwitchOnOneScreen) {
    const std::string text = usageText();
    for (const char* name : {"/s",
                             "/t",
                             "/p N",
                             "/c",
                             "/a",
                             "-root",
                             "-window-id",
                             "-window",
                             "-fps",
                             "XSCREENSAVER_WINDOW",
                             "--clock",
                             "--no-clock",
                             "--clock-24h",
                             "--clock-12h",
                             "--fps",
                             "--no-fps",
                             "--music",
                             "--no-music",
                             "--volume",
                             "--mirror",
                             "--no-mirror",
                             "--gamma",
                             "--exit-on-mouse-move",
                             "--no-exit-on-mouse-move",
                             "--max-fps",
                             "--frames",
                             "--snapshot",
                             "--benchmark",
                             "--seed",
                             "--step-ms",
                             "--help",
                             "--version"}) {
        EXPECT_NE(text.find(name), std::string::npos) << name;
    }
    // Only lines ending in '\n' are measured and counted; a last line without one is skipped.
    int lines = 0;
    std::size_t start = 0;
    // end - start is the line's length without its newline, held to 80 characters.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1, ++lines)
        EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
    EXPECT_LE(lines, 30) << "one screen";
    // The version text must begin with the program name followed by a space.
    EXPECT_TRUE(versionText().starts_with("vaultmere "));
}

}  // namespace
}  // namespace vm
