/*
 * Runs the configuration dialog over the live settings record. onInit reads the registry, lets the
 * scene hooks restore and read their options, then sets up the video controls, the hooks' extra
 * controls and the base controls in that order. Each command flips a record field and sets its
 * control to match at once; list selections go through modeChosen and slider moves through
 * onHScroll. OK closes only when both the base settings and the scene options were written, while
 * Cancel closes without writing. Every command is passed on to the hooks afterwards.
 */
#include "settings/config_dialog.h"

#include <string>
#include <utility>
#include <vector>

#include "base/log_file.h"
#include "platform/os/platform.h"
#include "platform/os/registry.h"
#include "platform/ui/dialog.h"
#include "settings/about_box.h"
#include "settings/settings_store.h"
#include "settings/text_encoding.h"
#include "settings/text_table.h"

namespace vm {
namespace {

using namespace configid;

// Captions replaced from the text table when the dialog opens. The gamma label and the About button
// get theirs with an addition; the mirror box keeps its own.
constexpr std::pair<int, std::string_view> kCaptions[] = {
    {kVideoGroup, "video_mode_selection"},
    {kUseDesktop, "use_desktop_settings"},
    {kSoundGroup, "sound_control"},
    {kVolumeLabel, "master_volume:"},
    {kMusic, "enable_music"},
    {kSfx, "enable_sfx"},
    {kGraphicsGroup, "graphics"},
    {kAntialiasingLabel, "fullscreen_antialiasing"},
    {kOptionsGroup, "misc_options"},
    {kShowFps, "show_fps"},
    {kExitOnMouseMove, "exit_on_mouse_move"},
    {kShowTime, "show_time"},
    {k24Hour, "24h_style"},
    {k12Hour, "12h_style"},
    {kProductsGroup, "products"},
    {kWebSiteLabel, "visit_our_official_web-site_for_more_great_3d_screensavers"},
    {kVisit, "visit..."},
    {kRestoreDefaults, "restore_defaults"},
    {ui::kIdOk, "ok"},
    {ui::kIdCancel, "cancel"},
};

}  // namespace

int ConfigDialog::show(ui::DialogHost& host, os::ForeignWindowId owner) {
    // Read once per showing and kept for the Visit button.
    webSite_ = p_.store.lookup("main_web_site_url");
    // The dialog has no owning dialog of its own, only the foreign owner window.
    return ui::runDialog(host, kResourceId, *this, ui::DialogOwner{nullptr, owner});
}

std::string ConfigDialog::text(std::string_view key) const { return latin1ToUtf8(p_.texts.lookup(key)); }

void ConfigDialog::onInit(ui::Dialog& dialog) {
    dialog.setCaption(text("screensaver_configuration"));

    p_.store.readRegistry(p_.settings);
    // Scene defaults are restored before the scene options are read, so the read values land on
    // top of the defaults.
    p_.hooks.restoreSceneDefaults();
    p_.hooks.readSceneOptions();
    p_.log.writeLine("Read settings from reg complete.");

    initVideoControls(dialog);
    p_.log.writeLine("Video mode controls init complete.");

    p_.hooks.initDialogExtras(dialog);
    p_.log.writeLine("Dialog controls init complete.");

    initBaseControls(dialog);
    p_.log.writeLine("Def Dialog controls init complete.");
    p_.log.writeLine("Create Config Window complete.");
}

void ConfigDialog::initVideoControls(ui::Dialog& dialog) {
    SettingsRecord& s = p_.settings;
    p_.video.selectMode(s.Width, s.Height, s.BitCount, s.FSAA);
    // The record takes whatever the device chose, so a mode it lacks is replaced before the lists
    // are filled.
    const VideoSelection chosen = p_.video.selection();
    s.Width = chosen.width;
    s.Height = chosen.height;
    s.BitCount = chosen.bitCount;
    s.FSAA = chosen.multisampleType;
    p_.video.fillModeControls(dialog);
}

void ConfigDialog::initBaseControls(ui::Dialog& dialog) {
    SettingsRecord& s = p_.settings;
    for (const auto& [id, key] : kCaptions) dialog.setText(id, text(key));
    // A bare percentage; setGammaLabel below puts in the stored value.
    dialog.setText(kGammaLabel, text("gamma_control:") + " 100%");
    dialog.setText(kAbout, text("about") + "...");

    dialog.setChecked(kShowFps, s.ShowFPS);
    dialog.setChecked(kShowTime, s.ShowTime);
    dialog.setChecked(k24Hour, s.DigClock_24H);
    // The two clock buttons form a pair: one of them is checked, and both are greyed while the
    // time is hidden.
    dialog.setChecked(k12Hour, !s.DigClock_24H);
    dialog.enable(k24Hour, s.ShowTime);
    dialog.enable(k12Hour, s.ShowTime);
    dialog.setChecked(kExitOnMouseMove, s.ExitOnMouseMove);

    // The range is 10..200, which fits the byte that GmCntrl holds in onHScroll.
    dialog.setRange(kGamma, 10, 200);
    dialog.setPos(kGamma, s.GmCntrl);
    dialog.setPageSize(kGamma, 1);
    setGammaLabel(dialog);

    dialog.setChecked(kSfx, s.SFX);
    // When the device cannot play effects, SFX is turned off and the box is hidden, so its checked
    // state is not seen.
    if (!p_.hooks.sfxCapable()) s.SFX = false;
    dialog.show(kSfx, p_.hooks.sfxCapable());

    dialog.setChecked(kMusic, s.Music);
    dialog.setChecked(kUseDesktop, s.UseDesktopSettings);
    // The mode list is greyed while the desktop's own mode is used.
    dialog.enable(kModeList, !s.UseDesktopSettings);

    dialog.setRange(kVolume, 1, 100);
    dialog.setPos(kVolume, s.MusicVolume);
    dialog.setPageSize(kVolume, 10);
    // The volume label and slider are enabled only while music or effects are on.
    enableVolume(dialog);
}

void ConfigDialog::setGammaLabel(ui::Dialog& dialog) {
    // GmCntrl 120 gives the gamma caption followed by " 120%".
    dialog.setText(kGammaLabel, text("gamma_control:") + " " + std::to_string(p_.settings.GmCntrl) + "%");
}

void ConfigDialog::enableVolume(ui::Dialog& dialog) {
    const bool sound = p_.settings.Music || p_.settings.SFX;
    dialog.enable(kVolumeLabel, sound);
    dialog.enable(kVolume, sound);
}

void ConfigDialog::onCommand(ui::Dialog& dialog, int id, int code) {
    SettingsRecord& s = p_.settings;
    switch (id) {
        case kShowFps:
            // The field is flipped rather than read from the box, and the box is set from it, so
            // the two change together.
            s.ShowFPS = !s.ShowFPS;
            dialog.setChecked(kShowFps, s.ShowFPS);
            break;
        case kShowTime:
            s.ShowTime = !s.ShowTime;
            dialog.setChecked(kShowTime, s.ShowTime);
            dialog.enable(k24Hour, s.ShowTime);
            dialog.enable(k12Hour, s.ShowTime);
            break;
        case k24Hour:
        case k12Hour:
            // Either button sets the 24-hour flag by which one was clicked, and both are set again
            // so that one shows checked.
            s.DigClock_24H = id == k24Hour;
            dialog.setChecked(k24Hour, s.DigClock_24H);
            dialog.setChecked(k12Hour, !s.DigClock_24H);
            break;
        case kExitOnMouseMove:
            s.ExitOnMouseMove = !s.ExitOnMouseMove;
            dialog.setChecked(kExitOnMouseMove, s.ExitOnMouseMove);
            break;
        case kSfx:
            s.SFX = !s.SFX;
            dialog.setChecked(kSfx, s.SFX);
            enableVolume(dialog);
            break;
        case kMusic:
            s.Music = !s.Music;
            dialog.setChecked(kMusic, s.Music);
            enableVolume(dialog);
            break;
        case kUseDesktop:
            s.UseDesktopSettings = !s.UseDesktopSettings;
            dialog.setChecked(kUseDesktop, s.UseDesktopSettings);
            dialog.enable(kModeList, !s.UseDesktopSettings);
            break;
        case kAbout: {
            AboutBox about(p_.texts);
            // Modal over this dialog; its result is not used.
            dialog.runChild(AboutBox::kResourceId, about);
            break;
        }
        case kRestoreDefaults: restoreDefaults(dialog); break;
        case kVisit:
            // Nothing to tell the user when no opener takes the address.
            os::platform().openUrl(webSite_);
            break;
        case kVolume:
            // A drag reported as a command (code 5); trackbars report through onHScroll as a rule.
            if (code == static_cast<int>(ui::ScrollCode::ThumbTrack)) s.MusicVolume = dialog.pos(kVolume);
            break;
        case ui::kIdOk: {
            // Both stores are written even when the first fails, then judged together.
            const int base = p_.store.writeRegistry(s);
            const int scene = p_.hooks.writeSceneOptions();
            if (base < 0 || scene < 0) {
                // Closing as if saved would lose the choices without a word: say so, and stay open so
                // they can be saved again or dropped with Cancel.
                const std::string file = os::registryFilePath();
                // With a file path the message names it; an empty path leaves the sentence without
                // the " to" part.
                dialog.showMessage("The settings could not be saved" + (file.empty() ? "" : " to " + file) + ".",
                                   "Error!");
                break;
            }
            p_.log.writeLine("Write settings to reg complete.");
            // The log is closed only on the paths that end the dialog.
            p_.log.close();
            dialog.end(1);
            break;
        }
        case ui::kIdCancel:
            p_.log.close();
            dialog.end(2);
            break;
        default: break;
    }
    // Runs for every id after the switch; modeChosen acts only for the mode and antialiasing
    // lists.
    if (code == ui::notify::kSelEndOk) modeChosen(dialog, id);
    // The hooks see every command, OK and Cancel included, packed as a command message.
    p_.hooks.handleDialogExtras(dialog, ui::kCommandMessage, ui::commandWParam(id, code), 0);
}

void ConfigDialog::modeChosen(ui::Dialog& dialog, int id) {
    const int item = dialog.curSel(id);
    // No selection (-1) changes nothing.
    if (item < 0) return;
    const long data = dialog.itemData(id, item);
    SettingsRecord& s = p_.settings;
    if (id == kModeList) {
        // The item data is the mode index; the record takes the mode's size and depth but leaves
        // FSAA as it is.
        p_.video.setCurrentMode(data);
        p_.video.refreshSelection();
        const VideoSelection chosen = p_.video.selection();
        s.Width = chosen.width;
        s.Height = chosen.height;
        s.BitCount = chosen.bitCount;
    } else if (id == kAntialiasingList) {
        // The item data counts the supported types; the type at that count becomes the choice.
        const std::vector<std::int32_t> types = p_.video.supportedMultisampleTypes();
        // With types {0, 2, 4}, item data 2 chooses type 4; data outside the list keeps the type
        // but still refreshes the selection.
        if (data >= 0 && static_cast<std::size_t>(data) < types.size()) {
            p_.video.setMultisampleType(types[static_cast<std::size_t>(data)]);
        }
        p_.video.refreshSelection();
        s.FSAA = p_.video.selection().multisampleType;
    }
}

void ConfigDialog::onHScroll(ui::Dialog& dialog, int id, ui::ScrollCode) {
    // Both positions are copied whichever slider moved.
    if (id != kVolume && id != kGamma) return;
    // Every code, the arrow keys' included: a slider never shows one value while another is saved.
    p_.settings.MusicVolume = dialog.pos(kVolume);
    // Masked to a byte; the 10..200 range set in initBaseControls keeps the value exact.
    p_.settings.GmCntrl = static_cast<std::uint8_t>(dialog.pos(kGamma) & 0xFF);
    setGammaLabel(dialog);
}

void ConfigDialog::restoreDefaults(ui::Dialog& dialog) {
    // Scene defaults first, then the base defaults, then the controls in the same order as onInit.
    // Nothing is written until OK.
    p_.hooks.restoreSceneDefaults();
    p_.settings = p_.store.defaults();
    // The default mode is matched against the device here, so the record may end up with the
    // device's choice instead.
    initVideoControls(dialog);
    p_.hooks.initDialogExtras(dialog);
    initBaseControls(dialog);
}

}  // namespace vm
