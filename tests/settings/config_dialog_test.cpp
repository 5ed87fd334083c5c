// The configuration dialog and the About box through the scripted dialog host: what the controls show
// when the dialog opens, the enabling rules, every command, the trackbars, Restore Defaults, the
// registry after OK and Cancel, the web site and the log lines.

#include "settings/config_dialog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/log_file.h"
#include "platform/os/fake/fake_platform.h"
#include "platform/os/registry.h"
#include "platform/ui/dialog.h"
#include "platform/ui/fake/fake_dialog_host.h"
#include "settings/about_box.h"
#include "settings/settings_store.h"
#include "settings/text_table.h"

namespace vm {
namespace {

using namespace configid;
using ui::Dialog;
using ui::TrackbarKey;

// The application's side: its scene options with the mirror box, as the church saver has them.
struct SceneHooks final : ConfigDialogHooks {
    // Keeps a reference to the store. The fixture declares store before hooks, so the store
    // already exists when this is constructed.
    explicit SceneHooks(SettingsStore& s) : store(s) {}
    int restoreSceneDefaults() override {
        store.restoreSceneDefaults(options);
        return 0;
    }
    int readSceneOptions() override { return store.readSceneOptions(options); }
    int writeSceneOptions() override { return store.writeSceneOptions(options); }
    // Sets the mirror check box from the scene options when the dialog fills its controls.
    int initDialogExtras(Dialog& dialog) override {
        dialog.setChecked(kMirror, options.Mirror);
        return 0;
    }
    // The low word of wParam is recorded before any filtering, so commandsSeen lists every call
    // the dialog forwards. The handler returns 1 only for the mirror command, which it toggles and
    // redraws; every other call returns 0.
    std::intptr_t handleDialogExtras(Dialog& dialog, std::uint32_t message, std::uintptr_t wParam,
                                     std::intptr_t) override {
        commandsSeen.push_back(static_cast<int>(wParam & 0xFFFF));
        if (message != ui::kCommandMessage || (wParam & 0xFFFF) != kMirror) return 0;
        options.Mirror = !options.Mirror;
        dialog.setChecked(kMirror, options.Mirror);
        return 1;
    }
    // False by default, so the SFX box stays hidden unless a test sets it.
    bool sfxCapable() const override { return sfx; }

    SettingsStore& store;
    SceneOptions options;
    bool sfx = false;
    std::vector<int> commandsSeen;
};

// A device with four modes and multisample types 0 and 4, choosing as the device enumeration does.
struct FakeModes final : VideoModeSource {
    struct Mode {
        std::int32_t width, height, bits;
    };
    // Index 2, 800 x 600 32 bits, is the mode Restore Defaults selects. Index 0, 640 x 480, is the
    // fallback when nothing matches.
    std::vector<Mode> modes = {{640, 480, 32}, {800, 600, 16}, {800, 600, 32}, {1024, 768, 32}};
    std::vector<std::int32_t> types = {0, 4};
    std::size_t current = 0;
    std::int32_t multisample = 0;
    VideoSelection chosen;

    // The multisample type changes only when the requested type is in types. The mode changes only
    // on an exact width, height and bits match. Otherwise both keep their earlier values. So a
    // stored 1600 x 1200 with FSAA 3 leaves 640 x 480 with 0 samples.
    void selectMode(std::int32_t width, std::int32_t height, std::int32_t bits, std::int32_t type) override {
        for (std::int32_t t : types) {
            if (t == type) multisample = t;
        }
        for (std::size_t p = 0; p < modes.size(); ++p) {
            if (modes[p].width == width && modes[p].height == height && modes[p].bits == bits) {
                current = p;
                break;
            }
        }
        refreshSelection();
    }
    // Item data holds the index into types or modes, not the sample count. With types {0, 2, 4,
    // 8}, choosing item 2 gives index 2, which means 4 samples.
    void fillModeControls(Dialog& dialog) override {
        dialog.resetContent(kAntialiasingList);
        for (std::size_t k = 0; k < types.size(); ++k) {
            const int item =
                dialog.addString(kAntialiasingList, types[k] == 0 ? "None" : std::to_string(types[k]) + " samples");
            dialog.setItemData(kAntialiasingList, item, static_cast<long>(k));
            if (types[k] == multisample) dialog.setCurSel(kAntialiasingList, item);
        }
        dialog.resetContent(kModeList);
        for (std::size_t p = 0; p < modes.size(); ++p) {
            const Mode& m = modes[p];
            const int item = dialog.addString(kModeList, std::to_string(m.width) + " x " + std::to_string(m.height) +
                                                             " " + std::to_string(m.bits) + " bits");
            dialog.setItemData(kModeList, item, static_cast<long>(p));
            if (p == current) dialog.setCurSel(kModeList, item);
        }
        refreshSelection();
    }
    // Out-of-range indices are ignored and the current mode is kept.
    void setCurrentMode(long index) override {
        if (index >= 0 && static_cast<std::size_t>(index) < modes.size()) current = static_cast<std::size_t>(index);
    }
    std::vector<std::int32_t> supportedMultisampleTypes() const override { return types; }
    void setMultisampleType(std::int32_t type) override { multisample = type; }
    // chosen is a snapshot: selection() reports changes to current or multisample only after this
    // runs. setMultisampleType does not call it.
    void refreshSelection() override {
        chosen = {modes[current].width, modes[current].height, modes[current].bits, multisample};
    }
    VideoSelection selection() const override { return chosen; }
};

// The 16 value names saved() reads. A value under any other name is invisible to the tests.
constexpr const char* kValueNames[] = {
    "ShowFPS", "DigClock_24H", "ShowTime", "ExitOnMouseMove", "SFX",  "Music",       "UseDesktopSettings",
    "GmCntrl", "Height",       "Width",    "BitCount",        "FSAA", "MusicVolume", "CLAqua",
    "BL",      "Mirror"};

class ConfigDialogTest : public ::testing::Test {
protected:
    // Each test starts with an empty in-memory registry and the first-run defaults, with logging
    // off. loadDefaults must run before defaults() is copied.
    ConfigDialogTest() {
        os::useInMemoryRegistry();
        store.loadDefaults();
        texts.load();
        settings = store.defaults();
        log.setEnabled(false);
    }
    // Returns to an in-memory registry, so a registry file chosen by one test is not used by later
    // ones.
    ~ConfigDialogTest() override { os::useInMemoryRegistry(); }

    // Opens the dialog; each script acts in the next dialog that opens (the About box is the second).
    int show(std::vector<ui::FakeDialogHost::Script> scripts) {
        // Scripts are queued on the host, and a fresh ConfigDialog is built from the fixture's
        // members. The result is the dialog's end code: 1 after OK and 2 after Cancel in these
        // tests.
        for (auto& script : scripts) host.scripts.push_back(std::move(script));
        ConfigDialog dialog({store, settings, texts, log, hooks, modes});
        return dialog.show(host, 0);
    }

    // The values in the registry key, by name.
    static std::map<std::string, std::uint32_t> saved() {
        // If the key cannot be opened, the map stays empty. That is how the Cancel tests see that
        // nothing was written.
        std::map<std::string, std::uint32_t> values;
        os::RegKey key;
        if (os::regOpenKey(os::RegHive::CurrentUser, SettingsStore::kRegistryKey, os::RegAccess::Read, key) !=
            os::kRegOk) {
            return values;
        }
        for (const char* name : kValueNames) {
            std::uint32_t value = 0;
            if (os::regQueryDword(key, name, value) == os::kRegOk) values[name] = value;
        }
        return values;
    }

    // Writes DWORD values straight into the registry key before the dialog opens, as if saved by
    // an earlier run.
    static void seed(const std::map<std::string, std::uint32_t>& values) {
        for (const auto& [name, value] : values) {
            os::seedRegistryValue(os::RegHive::CurrentUser, SettingsStore::kRegistryKey, name,
                                  {os::RegValueType::Dword, value, {}});
        }
    }

    // dialog indexes host.shown in the order dialogs opened: 0 is the configuration dialog, 1 the
    // first About box. A missing dialog or control throws, which fails the test.
    const ui::ControlState& control(std::size_t dialog, int id) const {
        for (const ui::ControlState& c : host.shown.at(dialog).controls) {
            if (c.item.id == id) return c;
        }
        throw std::out_of_range("no control " + std::to_string(id));
    }

    // Declaration order matters: the platform is installed before the store and the dialog run.
    // hooks is constructed after store, which it refers to.
    os::FakePlatform fake;
    os::ScopedPlatform installed{fake};
    SettingsStore store;
    TextTable texts;
    LogFile log;
    SettingsRecord settings;
    SceneHooks hooks{store};
    FakeModes modes;
    ui::FakeDialogHost host;
};

TEST_F(ConfigDialogTest, OpensWithTheTableTextsAndTheFirstRunSettings) {
    // Cancel ends the dialog with 2.
    EXPECT_EQ(show({[](Dialog& d) { d.click(ui::kIdCancel); }}), 2);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].caption, "Vaultmere 3D Screensaver Configuration");
    // show passes owner 0, and the host records that as the foreign owner.
    EXPECT_EQ(host.shown[0].foreignOwner, 0u);
    struct Text {
        int id;
        const char* text;
    };
    const Text captions[] = {
        {kVideoGroup, "Video Mode"},
        {kUseDesktop, "Use Desktop Settings"},
        {kSoundGroup, "Sound Control"},
        {kVolumeLabel, "Volume"},
        {kMusic, "Enable Music"},
        {kSfx, "Enable SFX"},
        {kGraphicsGroup, "Graphics"},
        {kGammaLabel, "Gamma Control: 100%"},
        {kAntialiasingLabel, "Fullscreen Antialiasing"},
        {kOptionsGroup, "Misc Options"},
        {kShowFps, "Show FPS"},
        {kExitOnMouseMove, "Exit on Mouse Move"},
        {kMirror, "Mirror on Floor"},
        {kShowTime, "Show Time"},
        {k24Hour, "24h format"},
        {k12Hour, "12h format"},
        {kProductsGroup, "Products"},
        {kWebSiteLabel, "Visit our official web-site for more great 3D screensavers"},
        {kVisit, "Visit..."},
        {kAbout, "About..."},
        {kRestoreDefaults, "Restore Defaults"},
        {ui::kIdOk, "OK"},
        {ui::kIdCancel, "Cancel"},
    };
    for (const Text& t : captions) EXPECT_EQ(control(0, t.id).text, t.text) << t.id;

    // No registry values yet: the def_settings values, and the scene defaults for the mirror.
    EXPECT_FALSE(control(0, kShowFps).checked);
    EXPECT_TRUE(control(0, kShowTime).checked);
    EXPECT_FALSE(control(0, k24Hour).checked);
    EXPECT_TRUE(control(0, k12Hour).checked);
    EXPECT_TRUE(control(0, k24Hour).enabled);
    EXPECT_FALSE(control(0, kExitOnMouseMove).checked);
    EXPECT_TRUE(control(0, kMirror).checked);
    EXPECT_TRUE(control(0, kMusic).checked);
    EXPECT_TRUE(control(0, kUseDesktop).checked);
    // While the desktop's own mode is used, the mode list stays disabled.
    EXPECT_FALSE(control(0, kModeList).enabled) << "the desktop's own mode: no mode to choose";
    EXPECT_FALSE(control(0, kSfx).visible) << "this saver has no sound effects";
    EXPECT_FALSE(settings.SFX);
    const ui::ControlState& volume = control(0, kVolume);
    // Page size 10 on the 1-to-100 range is why a channel click later moves the volume from 75 to
    // 85.
    EXPECT_EQ(volume.position, 75);
    EXPECT_EQ(volume.rangeMin, 1);
    EXPECT_EQ(volume.rangeMax, 100);
    EXPECT_EQ(volume.pageSize, 10);
    EXPECT_TRUE(volume.enabled);
    const ui::ControlState& gamma = control(0, kGamma);
    // Page size 1 on the 10-to-200 range is why Page Down later moves the gamma from 100 to 101.
    EXPECT_EQ(gamma.position, 100);
    EXPECT_EQ(gamma.rangeMin, 10);
    EXPECT_EQ(gamma.rangeMax, 200);
    EXPECT_EQ(gamma.pageSize, 1);
    EXPECT_TRUE(saved().empty()) << "Cancel writes nothing";
}

// Music is clicked three times and ends unchecked. The volume keeps 75, and the registry stores
// the off state as 1.
TEST_F(ConfigDialogTest, EnableMusicGovernsTheVolumeAndItsLabel) {
    show({[](Dialog& d) {
        d.click(kMusic);
        EXPECT_FALSE(d.isEnabled(kVolume));
        EXPECT_FALSE(d.isEnabled(kVolumeLabel));
        // The helper returns false when the trackbar is disabled, and the position does not
        // change.
        EXPECT_FALSE(ui::dragThumb(d, kVolume, 10)) << "a greyed-out trackbar cannot be moved";
        d.click(kMusic);
        EXPECT_TRUE(d.isEnabled(kVolume));
        EXPECT_TRUE(d.isEnabled(kVolumeLabel));
        d.click(kMusic);
        d.click(ui::kIdOk);
    }});
    EXPECT_FALSE(settings.Music);
    EXPECT_EQ(settings.MusicVolume, 75);
    EXPECT_EQ(saved().at("Music"), 1u);
}

// Turning Show Time off greys both clock styles but keeps the 24h choice. Clicking a greyed radio
// button returns false and changes nothing. The 24h state is stored as 2.
TEST_F(ConfigDialogTest, ShowTimeGreysTheClockStylesAndKeepsTheirState) {
    show({[](Dialog& d) {
        d.click(k24Hour);
        d.click(kShowTime);
        EXPECT_FALSE(d.isEnabled(k24Hour));
        EXPECT_FALSE(d.isEnabled(k12Hour));
        EXPECT_TRUE(d.isChecked(k24Hour));
        EXPECT_FALSE(d.isChecked(k12Hour));
        EXPECT_FALSE(d.click(k12Hour));
        d.click(kShowTime);
        EXPECT_TRUE(d.isEnabled(k12Hour));
        d.click(ui::kIdOk);
    }});
    EXPECT_TRUE(settings.ShowTime);
    EXPECT_TRUE(settings.DigClock_24H);
    EXPECT_EQ(saved().at("DigClock_24H"), 2u);
}

// The registry stores booleans as 2 for on and 1 for off. ShowFPS and Exit on Mouse Move start off
// and end on (2); Use Desktop and Mirror start on and end off (1). Clicking 12h last sets
// DigClock_24H to off. Mirror changes only through the hook's handler.
TEST_F(ConfigDialogTest, CheckBoxesAndRadioButtonsSetTheirSettings) {
    show({[](Dialog& d) {
        for (int id : {kShowFps, kExitOnMouseMove, kUseDesktop, kMirror, k24Hour}) d.click(id);
        EXPECT_TRUE(d.isEnabled(kModeList));
        d.click(k12Hour);
        d.click(ui::kIdOk);
    }});
    const std::map<std::string, std::uint32_t> values = saved();
    EXPECT_EQ(values.at("ShowFPS"), 2u);
    EXPECT_EQ(values.at("ExitOnMouseMove"), 2u);
    EXPECT_EQ(values.at("UseDesktopSettings"), 1u);
    EXPECT_EQ(values.at("DigClock_24H"), 1u);
    EXPECT_EQ(values.at("Mirror"), 1u);
    // Every command reached the application's hook after the dialog's own handling, OK's included.
    EXPECT_EQ(hooks.commandsSeen,
              (std::vector<int>{kShowFps, kExitOnMouseMove, kUseDesktop, kMirror, k24Hour, k12Hour, ui::kIdOk}));
}

// Each case resets the registry, the settings and the recorded dialogs, so cases do not see each
// other's values. Expected moves: Right is +1 (76), End goes to the maximum (100), Left is -1
// (99), Home goes to the minimum (10). A drag to 250 stops at gamma's maximum of 200.
TEST_F(ConfigDialogTest, EveryTrackbarMovementCopiesBothPositions) {
    struct Case {
        const char* name;
        std::function<void(Dialog&)> move;
        std::int32_t volume;
        std::uint8_t gamma;
        const char* label;
    };
    const Case cases[] = {
        {"click in the volume channel", [](Dialog& d) { ui::clickChannel(d, kVolume, true); }, 85, 100,
         "Gamma Control: 100%"},
        {"volume thumb dragged", [](Dialog& d) { ui::dragThumb(d, kVolume, 30); }, 30, 100, "Gamma Control: 100%"},
        {"gamma page down", [](Dialog& d) { ui::pressTrackbarKey(d, kGamma, TrackbarKey::PageDown); }, 75, 101,
         "Gamma Control: 101%"},
        {"gamma thumb dragged to the top", [](Dialog& d) { ui::dragThumb(d, kGamma, 250); }, 75, 200,
         "Gamma Control: 200%"},
        // The platform's rule ignored the arrow keys, Home and End: the slider then showed a value that
        // was never saved. Every movement counts here.
        {"arrow key on the volume", [](Dialog& d) { ui::pressTrackbarKey(d, kVolume, TrackbarKey::Right); }, 76, 100,
         "Gamma Control: 100%"},
        {"End on the volume", [](Dialog& d) { ui::pressTrackbarKey(d, kVolume, TrackbarKey::End); }, 100, 100,
         "Gamma Control: 100%"},
        {"arrow key on the gamma", [](Dialog& d) { ui::pressTrackbarKey(d, kGamma, TrackbarKey::Left); }, 75, 99,
         "Gamma Control: 99%"},
        {"Home on the gamma", [](Dialog& d) { ui::pressTrackbarKey(d, kGamma, TrackbarKey::Home); }, 75, 10,
         "Gamma Control: 10%"},
    };
    for (const Case& c : cases) {
        os::useInMemoryRegistry();
        settings = store.defaults();
        host.shown.clear();
        // The script captures c by reference; it runs inside show, while c is still alive.
        show({[&](Dialog& d) {
            c.move(d);
            EXPECT_EQ(d.text(kGammaLabel), c.label) << c.name;
            d.click(ui::kIdOk);
        }});
        EXPECT_EQ(settings.MusicVolume, c.volume) << c.name;
        EXPECT_EQ(settings.GmCntrl, c.gamma) << c.name;
        // The registry must hold the same positions the settings record shows, for either
        // trackbar.
        EXPECT_EQ(saved().at("MusicVolume"), static_cast<std::uint32_t>(c.volume)) << c.name;
        EXPECT_EQ(saved().at("GmCntrl"), c.gamma) << c.name;
    }
}

// The seeded values fill the controls on open: volume 20, gamma 150, 1024 x 768 (BitCount 32 by
// default) and 4 samples. Restore Defaults puts the controls back to first-run values, including
// the mirror through the hook, without touching the registry.
TEST_F(ConfigDialogTest, RestoreDefaultsResetsTheControlsAndWritesNothing) {
    const std::map<std::string, std::uint32_t> before = {
        {"MusicVolume", 20}, {"GmCntrl", 150}, {"UseDesktopSettings", 1}, {"Mirror", 1},
        {"ShowFPS", 2},      {"Width", 1024},  {"Height", 768},           {"FSAA", 4}};
    seed(before);
    show({[](Dialog& d) {
        EXPECT_EQ(d.pos(kVolume), 20);
        EXPECT_EQ(d.text(kGammaLabel), "Gamma Control: 150%");
        EXPECT_EQ(d.itemText(kModeList, d.curSel(kModeList)), "1024 x 768 32 bits");
        EXPECT_EQ(d.itemText(kAntialiasingList, d.curSel(kAntialiasingList)), "4 samples");
        d.click(kRestoreDefaults);
        EXPECT_EQ(d.pos(kVolume), 75);
        EXPECT_EQ(d.pos(kGamma), 100);
        EXPECT_EQ(d.text(kGammaLabel), "Gamma Control: 100%");
        EXPECT_TRUE(d.isChecked(kUseDesktop));
        EXPECT_FALSE(d.isEnabled(kModeList));
        EXPECT_TRUE(d.isChecked(kMirror));
        EXPECT_FALSE(d.isChecked(kShowFps));
        EXPECT_EQ(d.itemText(kModeList, d.curSel(kModeList)), "800 x 600 32 bits");
        EXPECT_EQ(d.itemText(kAntialiasingList, d.curSel(kAntialiasingList)), "None");
        EXPECT_FALSE(d.isVisible(kSfx));
        // Checked inside the script, while the dialog is still open, to show Restore Defaults
        // itself writes nothing.
        EXPECT_EQ(saved(), (std::map<std::string, std::uint32_t>{{"MusicVolume", 20},
                                                                 {"GmCntrl", 150},
                                                                 {"UseDesktopSettings", 1},
                                                                 {"Mirror", 1},
                                                                 {"ShowFPS", 2},
                                                                 {"Width", 1024},
                                                                 {"Height", 768},
                                                                 {"FSAA", 4}}));
        d.pressEscape();
    }});
    EXPECT_EQ(saved(), before) << "Cancel after Restore Defaults leaves the registry as it was";
}

TEST_F(ConfigDialogTest, OkWithNothingChangedWritesEveryValue) {
    // Enter acts as OK and returns 1, and all 16 values are written, with 2 for on and 1 for off.
    // The mode and FSAA come from the defaults: 800 x 600 32 bits and 0.
    EXPECT_EQ(show({[](Dialog& d) { d.pressEnter(); }}), 1);
    const std::map<std::string, std::uint32_t> expected = {{"ShowFPS", 1},
                                                           {"DigClock_24H", 1},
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
                                                           {"Mirror", 2}};
    EXPECT_EQ(saved(), expected);
}

// Each way out returns 2 and writes nothing, even after Show FPS was toggled.
TEST_F(ConfigDialogTest, CancelEscapeAndTheCloseBoxWriteNothing) {
    const std::vector<std::pair<const char*, std::function<void(Dialog&)>>> ways = {
        {"Cancel", [](Dialog& d) { d.click(ui::kIdCancel); }},
        {"Esc", [](Dialog& d) { d.pressEscape(); }},
        {"close box", [](Dialog& d) { d.closeBox(); }},
    };
    for (const auto& [name, way] : ways) {
        const std::function<void(Dialog&)>& dismiss = way;  // a lambda may not capture a structured binding
        EXPECT_EQ(show({[&](Dialog& d) {
                      d.click(kShowFps);
                      dismiss(d);
                  }}),
                  2)
            << name;
        EXPECT_TRUE(saved().empty()) << name;
    }
}

// The platform's dialog closed after OK whether or not the values were stored; a settings file that
// cannot be written would lose the choices without a word.
TEST_F(ConfigDialogTest, OkThatCannotSaveSaysSoAndStaysOpen) {
    // The registry file path is a directory, so saving on OK fails. The dialog must stay open with
    // its choices, and report the failure once in a message box naming the path and captioned
    // "Error!". Cancel then ends it with 2.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vm-config-unwritable";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "registry.ini");  // a folder where the file belongs
    os::useRegistryFile((folder / "registry.ini").string());
    EXPECT_EQ(show({[](Dialog& d) {
                  d.click(kShowFps);
                  d.click(ui::kIdOk);
                  EXPECT_FALSE(d.hasEnded());
                  EXPECT_TRUE(d.isChecked(kShowFps)) << "the choices are still there";
                  d.click(ui::kIdCancel);
              }}),
              2);
    const std::string expected = "The settings could not be saved to " + (folder / "registry.ini").string() + ".";
    EXPECT_EQ(
        host.messages,
        (std::vector<ui::FakeDialogHost::Message>{{"Vaultmere 3D Screensaver Configuration", expected, "Error!"}}));
    std::filesystem::remove_all(folder);
}

// Unchecking Use Desktop enables the mode list. Item 1 is 800 x 600 16 bits. Antialiasing item 2
// holds index 2, which with types {0, 2, 4, 8} is 4 samples.
TEST_F(ConfigDialogTest, ChoosingAModeSetsWidthHeightAndBitCount) {
    modes.types = {0, 2, 4, 8};
    show({[](Dialog& d) {
        d.click(kUseDesktop);
        EXPECT_TRUE(d.chooseItem(kModeList, 1));  // 800 x 600 16 bits
        EXPECT_TRUE(d.chooseItem(kAntialiasingList, 2));
        d.click(ui::kIdOk);
    }});
    EXPECT_EQ(settings.Width, 800);
    EXPECT_EQ(settings.Height, 600);
    EXPECT_EQ(settings.BitCount, 16);
    EXPECT_EQ(settings.FSAA, 4) << "item data 2 counts to the third supported type";
    const std::map<std::string, std::uint32_t> values = saved();
    EXPECT_EQ(values.at("BitCount"), 16u);
    EXPECT_EQ(values.at("FSAA"), 4u);
}

// Neither the seeded mode nor FSAA 3 is supported. FakeModes keeps its index 0 and 0 samples, and
// those are written back on OK.
TEST_F(ConfigDialogTest, SettingsTheDeviceLacksBecomeItsChoice) {
    seed({{"Width", 1600}, {"Height", 1200}, {"FSAA", 3}});
    show({[](Dialog& d) { d.click(ui::kIdOk); }});
    EXPECT_EQ(saved().at("Width"), 640u) << "the device's first mode";
    EXPECT_EQ(saved().at("Height"), 480u);
    EXPECT_EQ(saved().at("FSAA"), 0u);
}

// With effects available, the SFX box is shown and checked. The volume stays enabled while either
// Music or SFX is on, and greys only when both are off. SFX is then stored as 1, off.
TEST_F(ConfigDialogTest, SoundEffectsWhereTheApplicationHasThem) {
    hooks.sfx = true;
    show({[](Dialog& d) {
        EXPECT_TRUE(d.isVisible(kSfx));
        EXPECT_TRUE(d.isChecked(kSfx));
        d.click(kMusic);
        EXPECT_TRUE(d.isEnabled(kVolume)) << "effects still need the volume";
        d.click(kSfx);
        EXPECT_FALSE(d.isEnabled(kVolume));
        d.click(ui::kIdOk);
    }});
    EXPECT_EQ(saved().at("SFX"), 1u);
}

// Visit passes the defaults' address to the platform, which records each URL it was asked to open.
TEST_F(ConfigDialogTest, VisitOpensTheWebSiteOfTheDefaults) {
    show({[](Dialog& d) {
        d.click(kVisit);
        d.pressEscape();
    }});
    EXPECT_EQ(fake.openedUrls, std::vector<std::string>{"http://www.brasswick-studio.example/"});
}

// The two About clicks open two About boxes, and the second and third scripts drive them in order:
// Enter gives 1, Esc gives 2. Both are owned by the configuration dialog, and closing them leaves
// it running. The seven text lines use consecutive control ids from kFirstLine.
TEST_F(ConfigDialogTest, AboutBoxShowsItsSevenLinesOverTheDialog) {
    std::vector<int> aboutResults;
    show({[&](Dialog& d) {
              d.click(kAbout);
              d.click(kAbout);
              EXPECT_FALSE(d.hasEnded()) << "closing the About box leaves the dialog open";
              d.pressEscape();
          },
          [](Dialog& about) { about.pressEnter(); }, [](Dialog& about) { about.pressEscape(); }});
    ASSERT_EQ(host.shown.size(), 3u);
    const ui::FakeDialogHost::Shown& about = host.shown[1];
    EXPECT_EQ(about.caption, "About");
    EXPECT_EQ(about.ownerCaption, "Vaultmere 3D Screensaver Configuration");
    EXPECT_EQ(about.result, 1) << "OK";
    EXPECT_EQ(host.shown[2].result, 2) << "Esc";
    EXPECT_EQ(control(1, ui::kIdOk).text, "OK");
    const char* lines[] = {"Vaultmere 3D Screensaver",
                           "Version 1.0",
                           "Design and programming: BRASSWICK Studio",
                           "Scene, textures and music: BRASSWICK Studio",
                           "",
                           "\xC2\xA9 BRASSWICK Studio. All rights reserved.",
                           "Thank you for choosing our screensaver!"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(control(1, AboutBox::kFirstLine + i).text, lines[i]) << i;
}

// OK must close the log. Trailing carriage returns are stripped so the comparison holds for either
// line ending. The expected lines also fix the order of the steps: reading the registry, filling
// the video mode controls, the other controls, the defaults, creating the window, then writing the
// registry.
TEST_F(ConfigDialogTest, WritesItsLogLines) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vm-config-log";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "Config_Log.txt").string();
    log.setEnabled(true);
    log.open(path);
    show({[](Dialog& d) { d.click(ui::kIdOk); }});
    EXPECT_FALSE(log.isOpen()) << "OK closes the log";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    const std::vector<std::string> expected = {"Log started",
                                               "",
                                               "Read settings from reg complete.",
                                               "Video mode controls init complete.",
                                               "Dialog controls init complete.",
                                               "Def Dialog controls init complete.",
                                               "Create Config Window complete.",
                                               "Write settings to reg complete.",
                                               "",
                                               "Log finished"};
    EXPECT_EQ(lines, expected);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vm
