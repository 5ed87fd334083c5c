/*
 * Turns the command line into LaunchOptions. The switches in kOwnSwitches are accepted after one
 * or two dashes, applied, and left out of commandLine together with their values; every other
 * word, screen-saver switches and XScreenSaver flags included, is appended to commandLine for the
 * caller to read. Only the first error is kept in options.error, and parsing goes on after it. The
 * rest of the file applies the overrides to a settings record, picks the window to draw into, and
 * builds the help and version texts.
 */
#include "app/launch_options.h"

#include <charconv>

#include "app/exit_status.h"

#ifndef VM_VERSION
// Without a version given at build time, the version text reads "vaultmere 0".
#define VM_VERSION "0"
#endif

namespace vm {
namespace {

// The whole text must be digits of the base: empty text, trailing characters ("12x"), a sign ("-1"
// or "+1") or a value too large for T all give nullopt.
template <typename T>
std::optional<T> parseUnsigned(std::string_view text, int base) {
    if (text.empty()) return std::nullopt;
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// name is given with a single dash, as in "-root", which matches both "-root" and "--root".
bool isFlag(std::string_view arg, std::string_view name) {
    // Both the single-dash XScreenSaver spelling and the double-dash one.
    return arg == name || (arg.size() == name.size() + 1 && arg[0] == '-' && arg.substr(1) == name);
}

// A switch of ours that leaves the command text: its name after the dashes, whether a value follows
// it, whether it alone means saver mode, and how it is kept. apply returns the error text, empty when
// the value was taken.
struct OwnSwitch {
    std::string_view name;
    bool takesValue;
    bool meansSaver;
    // Called with the value that follows the switch, or an empty view for switches that take none.
    std::string (*apply)(std::string_view value, LaunchOptions& options);
};

// A whole number from low to high, or the error naming the switch.
std::string takeNumber(std::string_view value, std::string_view name, std::uint32_t low, std::uint32_t high,
                       std::uint32_t& out) {
    // Both bounds are inclusive, and out keeps its old value when the number is refused.
    auto number = parseUnsigned<std::uint32_t>(value, 10);
    if (!number || *number < low || *number > high)
        return "--" + std::string(name) + " takes a whole number from " + std::to_string(low) + " to " +
               std::to_string(high);
    out = *number;
    return {};
}

std::string applyFrames(std::string_view value, LaunchOptions& options) {
    // Parsed as unsigned long and checked against 1 to 1000000000 before it is stored as a long.
    auto frames = parseUnsigned<unsigned long>(value, 10);
    if (!frames || *frames == 0 || *frames > 1'000'000'000) return "--frames takes a whole number from 1 to 1000000000";
    options.frames = static_cast<long>(*frames);
    return {};
}

std::string applySnapshot(std::string_view value, LaunchOptions& options) {
    // Only an empty value is refused here, as in --snapshot "".
    if (value.empty()) return "--snapshot needs a file name";
    options.snapshot = value;
    return {};
}

std::string applySeed(std::string_view value, LaunchOptions& options) {
    // The whole 32-bit range is accepted; a larger number already fails to parse.
    auto seed = parseUnsigned<std::uint32_t>(value, 10);
    if (!seed) return "--seed takes a whole number from 0 to 4294967295";
    options.seed = *seed;
    return {};
}

std::string applyStepMs(std::string_view value, LaunchOptions& options) {
    std::uint32_t step = 0;
    std::string why = takeNumber(value, "step-ms", 1, kLargestStepMs, step);
    if (why.empty()) options.stepMs = step;
    return why;
}

std::string applyVolume(std::string_view value, LaunchOptions& options) {
    std::uint32_t volume = 0;
    std::string why = takeNumber(value, "volume", 1, 100, volume);
    if (why.empty()) options.overrides.musicVolume = static_cast<std::int32_t>(volume);
    return why;
}

std::string applyGamma(std::string_view value, LaunchOptions& options) {
    std::uint32_t gamma = 0;
    std::string why = takeNumber(value, "gamma", 10, 200, gamma);
    if (why.empty()) options.overrides.gamma = static_cast<std::uint8_t>(gamma);
    return why;
}

std::string applyMaxFps(std::string_view value, LaunchOptions& options) {
    auto fps = parseUnsigned<std::uint32_t>(value, 10);
    // 0 is accepted on its own as no cap; any other value must lie from kSmallestMaxFps to
    // kLargestMaxFps.
    if (!fps || (*fps != 0 && (*fps < kSmallestMaxFps || *fps > kLargestMaxFps)))
        return "--max-fps takes 0 (no cap) or a whole number from " + std::to_string(kSmallestMaxFps) + " to " +
               std::to_string(kLargestMaxFps);
    options.maxFps = *fps;
    return {};
}

// The on/off switches: one function per field and state, made from the field's member pointer.
template <std::optional<bool> RunOverrides::*Field, bool On>
std::string setOverride(std::string_view, LaunchOptions& options) {
    // Each instantiation is a separate function that fits OwnSwitch::apply; the value is ignored
    // and the field is set to On.
    options.overrides.*Field = On;
    return {};
}

template <bool LaunchOptions::*Field>
std::string setFlag(std::string_view, LaunchOptions& options) {
    options.*Field = true;
    return {};
}

// The names are unique, so the first match is the only one; every entry except help and version
// counts as saver mode.
constexpr OwnSwitch kOwnSwitches[] = {
    {"clock", false, true, setOverride<&RunOverrides::showTime, true>},
    {"no-clock", false, true, setOverride<&RunOverrides::showTime, false>},
    {"clock-24h", false, true, setOverride<&RunOverrides::clock24h, true>},
    {"clock-12h", false, true, setOverride<&RunOverrides::clock24h, false>},
    {"fps", false, true, setOverride<&RunOverrides::showFps, true>},
    {"no-fps", false, true, setOverride<&RunOverrides::showFps, false>},
    {"music", false, true, setOverride<&RunOverrides::music, true>},
    {"no-music", false, true, setOverride<&RunOverrides::music, false>},
    {"volume", true, true, applyVolume},
    {"mirror", false, true, setOverride<&RunOverrides::mirror, true>},
    {"no-mirror", false, true, setOverride<&RunOverrides::mirror, false>},
    {"gamma", true, true, applyGamma},
    {"exit-on-mouse-move", false, true, setOverride<&RunOverrides::exitOnMouseMove, true>},
    {"no-exit-on-mouse-move", false, true, setOverride<&RunOverrides::exitOnMouseMove, false>},
    {"max-fps", true, true, applyMaxFps},
    {"frames", true, true, applyFrames},
    {"snapshot", true, true, applySnapshot},
    {"benchmark", false, true, setFlag<&LaunchOptions::benchmark>},
    {"seed", true, true, applySeed},
    {"step-ms", true, true, applyStepMs},
    {"help", false, false, setFlag<&LaunchOptions::help>},
    {"version", false, false, setFlag<&LaunchOptions::version>},
};

// "-name" or "--name".
const OwnSwitch* findOwnSwitch(std::string_view arg) {
    // A word without a leading dash is never one of ours; two dashes are stripped if present,
    // otherwise one, so "---clock" leaves "-clock" and matches nothing.
    if (!arg.starts_with('-')) return nullptr;
    arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
    for (const OwnSwitch& s : kOwnSwitches) {
        if (arg == s.name) return &s;
    }
    return nullptr;
}

}  // namespace

// Only the overrides that were given replace the record's values; the others keep what the
// settings file said.
void RunOverrides::applyTo(SettingsRecord& record) const {
    if (showTime) record.ShowTime = *showTime;
    if (clock24h) record.DigClock_24H = *clock24h;
    if (showFps) record.ShowFPS = *showFps;
    if (music) record.Music = *music;
    if (musicVolume) record.MusicVolume = *musicVolume;
    if (gamma) record.GmCntrl = *gamma;
    if (exitOnMouseMove) record.ExitOnMouseMove = *exitOnMouseMove;
}

// Hexadecimal after "0x" or "0X", decimal otherwise; "0x" alone is empty after the prefix and
// fails, and window 0 is refused.
std::optional<os::ForeignWindowId> parseWindowId(std::string_view text) {
    std::optional<os::ForeignWindowId> id;
    if (text.starts_with("0x") || text.starts_with("0X"))
        id = parseUnsigned<os::ForeignWindowId>(text.substr(2), 16);
    else
        id = parseUnsigned<os::ForeignWindowId>(text, 10);
    if (id && *id == 0) return std::nullopt;
    return id;
}

LaunchOptions parseLaunchOptions(std::span<const std::string> args, const char* xscreensaverWindow) {
    LaunchOptions options;
    // args[0] starts the command text, or "vaultmere" when there are no arguments at all.
    options.commandLine = args.empty() ? std::string("vaultmere") : args[0];
    bool screenSaverSwitch = false;
    bool meansSaver = false;
    // Later errors are dropped, so the message shown is always the first problem on the line.
    auto fail = [&](std::string text) {
        if (options.error.empty()) options.error = std::move(text);
    };
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string_view arg = args[i];
        bool hasValue = i + 1 < args.size();
        if (const OwnSwitch* own = findOwnSwitch(arg)) {
            // Taken out of the command text with its value, so a number cannot be read as a window.
            std::string_view value;
            if (own->takesValue) {
                // With no value left, the error is recorded and the switch is skipped; the switch
                // is the last word, so the loop ends there.
                if (!hasValue) {
                    fail("--" + std::string(own->name) + " needs a value");
                    continue;
                }
                // The value is consumed here: "--volume 50" takes the 50, which therefore never
                // reaches the command text.
                value = args[++i];
            }
            meansSaver = meansSaver || own->meansSaver;
            // Saver mode is noted before apply runs, so it counts even when the value is refused.
            if (std::string why = own->apply(value, options); !why.empty()) fail(std::move(why));
            continue;
        }
        // The window number is read but not consumed: the next pass appends it to the command text
        // like any other word.
        if (isFlag(arg, "-window-id")) {
            if (!hasValue) {
                fail("-window-id needs a window number");
            } else {
                auto id = parseWindowId(args[i + 1]);
                if (!id) fail("-window-id: not a window number: " + args[i + 1]);
                options.windowId = id;
            }
        } else if (isFlag(arg, "-root")) {
            options.root = true;
        }
        // Any word left over that starts with '/' or '-', such as /s, -root or -window-id, counts
        // as a screen-saver switch.
        if (!arg.empty() && (arg[0] == '/' || arg[0] == '-')) screenSaverSwitch = true;
        options.commandLine += ' ';
        options.commandLine += arg;
    }
    // An empty $XSCREENSAVER_WINDOW is treated as unset.
    if (xscreensaverWindow && *xscreensaverWindow) options.environmentWindow = parseWindowId(xscreensaverWindow);
    // --benchmark without --frames runs kBenchmarkFrames frames; an explicit --frames count is
    // kept.
    if (options.benchmark && options.frames == 0) options.frames = kBenchmarkFrames;
    // "vaultmere --clock" implies saver mode, while "vaultmere /c --clock" does not, because the
    // /c is a switch of its own.
    options.impliedSaver = !screenSaverSwitch && (meansSaver || options.environmentWindow.has_value());
    return options;
}

// -window-id comes first; -root then prefers the environment's window over the root window;
// otherwise the environment's window; 0 means there is no host window.
os::ForeignWindowId saverTarget(const LaunchOptions& options, os::ForeignWindowId rootWindow) {
    if (options.windowId) return *options.windowId;
    if (options.root) return options.environmentWindow ? *options.environmentWindow : rootWindow;
    if (options.environmentWindow) return *options.environmentWindow;
    return 0;
}

bool drawsIntoHostWindow(const LaunchOptions& options) {
    return options.windowId || options.root || options.environmentWindow;
}

std::string usageText() {
    std::string text =
        "Usage: vaultmere [SWITCH] [OPTION]...\n"
        "A camera glides through a candle-lit church at night.\n"
        "\n"
        "Screen-saver switches (the first decides; '/' or '-', any case):\n"
        "  /s             full screen on every monitor (any other letter too)\n"
        "  /t             in a test window        /p N   preview picture in window N\n"
        "  /c [N]         settings dialog (also with no switch)   /a [N]  password\n"
        "XScreenSaver:    -root, -window-id N, -window, -fps; $XSCREENSAVER_WINDOW\n"
        "\n"
        "For this run only (the settings file stays as it is):\n"
        "  --clock, --no-clock      the clock       --clock-24h, --clock-12h  its style\n"
        "  --fps, --no-fps          frame rate      --volume N   music volume, 1..100 %\n"
        "  --music, --no-music      organ music     --gamma N    gamma, 10..200 %\n"
        "  --mirror, --no-mirror    floor mirror    --max-fps N  frame cap, 0 none (30)\n"
        "  --exit-on-mouse-move, --no-exit-on-mouse-move\n"
        "\n"
        "Headless and scripted runs:\n"
        "  --frames N      end after N frames      --snapshot F.png  save the last frame\n"
        "  --benchmark     print frames per second --seed S          fixed random choices\n"
        "  --step-ms N     fixed time step, 1..200 ms: same pictures on every machine\n"
        "  --help, --version\n"
        "\n"
        "Exit status:\n";
    // The exit-status rows come from kExitStatusTable, so the help text lists the same statuses as
    // the table.
    for (const ExitStatusRow& row : kExitStatusTable)
        text += "  " + std::to_string(row.status) + "  " + row.meaning + "\n";
    return text;
}

// The version is joined to the text at compile time by string literal concatenation.
std::string versionText() { return "vaultmere " VM_VERSION "\n"; }

}  // namespace vm
