#include "app/launch_options.h"

#include <charconv>

namespace vm {
namespace {

template <typename T>
std::optional<T> parseUnsigned(std::string_view text, int base) {
    if (text.empty()) return std::nullopt;
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool isFlag(std::string_view arg, std::string_view name) {
    // Both the single-dash XScreenSaver spelling and the double-dash one.
    return arg == name || (arg.size() == name.size() + 1 && arg[0] == '-' && arg.substr(1) == name);
}

// A headless switch: its name after the dashes, whether a value follows it, and how that value is kept.
// apply returns the error text, empty when the value was taken.
struct HeadlessSwitch {
    std::string_view name;
    bool takesValue;
    std::string (*apply)(std::string_view value, LaunchOptions& options);
};

std::string applyFrames(std::string_view value, LaunchOptions& options) {
    auto frames = parseUnsigned<unsigned long>(value, 10);
    if (!frames || *frames == 0 || *frames > 1'000'000'000) return "--frames takes a whole number from 1 to 1000000000";
    options.frames = static_cast<long>(*frames);
    return {};
}

std::string applySnapshot(std::string_view value, LaunchOptions& options) {
    options.snapshot = value;
    return {};
}

std::string applyBenchmark(std::string_view, LaunchOptions& options) {
    options.benchmark = true;
    return {};
}

std::string applySeed(std::string_view value, LaunchOptions& options) {
    auto seed = parseUnsigned<std::uint32_t>(value, 10);
    if (!seed) return "--seed takes a whole number from 0 to 4294967295";
    options.seed = *seed;
    return {};
}

std::string applyStepMs(std::string_view value, LaunchOptions& options) {
    auto step = parseUnsigned<std::uint32_t>(value, 10);
    if (!step || *step == 0 || *step > kLargestStepMs) return "--step-ms takes a whole number from 1 to 200";
    options.stepMs = *step;
    return {};
}

constexpr HeadlessSwitch kHeadlessSwitches[] = {
    {"frames", true, applyFrames}, {"snapshot", true, applySnapshot}, {"benchmark", false, applyBenchmark},
    {"seed", true, applySeed},     {"step-ms", true, applyStepMs},
};

// "-name" or "--name".
const HeadlessSwitch* findHeadlessSwitch(std::string_view arg) {
    if (!arg.starts_with('-')) return nullptr;
    arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
    for (const HeadlessSwitch& s : kHeadlessSwitches) {
        if (arg == s.name) return &s;
    }
    return nullptr;
}

}  // namespace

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
    options.commandLine = args.empty() ? std::string("vaultmere") : args[0];
    bool screenSaverSwitch = false;
    bool headless = false;
    auto fail = [&](std::string text) {
        if (options.error.empty()) options.error = std::move(text);
    };
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string_view arg = args[i];
        bool hasValue = i + 1 < args.size();
        if (const HeadlessSwitch* headlessSwitch = findHeadlessSwitch(arg)) {
            // Taken out of the command text with its value, so a number cannot be read as a window.
            std::string_view value;
            if (headlessSwitch->takesValue) {
                if (!hasValue) {
                    fail("--" + std::string(headlessSwitch->name) + " needs a value");
                    continue;
                }
                value = args[++i];
            }
            headless = true;
            if (std::string why = headlessSwitch->apply(value, options); !why.empty()) fail(std::move(why));
            continue;
        }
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
        if (!arg.empty() && (arg[0] == '/' || arg[0] == '-')) screenSaverSwitch = true;
        options.commandLine += ' ';
        options.commandLine += arg;
    }
    if (xscreensaverWindow && *xscreensaverWindow) options.environmentWindow = parseWindowId(xscreensaverWindow);
    if (options.benchmark && options.frames == 0) options.frames = kBenchmarkFrames;
    options.impliedSaver = !screenSaverSwitch && (headless || options.environmentWindow.has_value());
    return options;
}

os::ForeignWindowId saverTarget(const LaunchOptions& options, os::ForeignWindowId rootWindow) {
    if (options.windowId) return *options.windowId;
    if (options.root) return options.environmentWindow ? *options.environmentWindow : rootWindow;
    if (options.environmentWindow) return *options.environmentWindow;
    return 0;
}

}  // namespace vm
