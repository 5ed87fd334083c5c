#pragma once
// ConfigDialog: the modal configuration dialog (DIALOG 2003). It edits the application's live settings
// record directly; OK writes every value to the registry, Cancel (Esc, the close box) writes nothing.
// All captions come from the text table; the changes take effect at the next saver run.
//
// When OK cannot save (the settings file cannot be written), an error message says so and the dialog
// stays open: closing as if saved would lose the user's choices silently.
//
// Trackbars: every movement of either trackbar, by mouse or keyboard, copies both positions into
// MusicVolume and GmCntrl, so the saved values are always the ones the sliders show.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/window_types.h"
#include "platform/ui/dialog_host.h"
#include "platform/ui/dialog_procedure.h"
#include "settings/config_dialog_parts.h"
#include "settings/settings.h"

namespace vm {

class LogFile;
class SettingsStore;
class TextTable;

namespace configid {
inline constexpr int kVideoGroup = 1117;
inline constexpr int kModeList = 1011;
inline constexpr int kUseDesktop = 1012;
inline constexpr int kSoundGroup = 1118;
inline constexpr int kVolumeLabel = 1023;
inline constexpr int kVolume = 1020;
inline constexpr int kMusic = 1021;
inline constexpr int kSfx = 1022;
inline constexpr int kGraphicsGroup = 1119;
inline constexpr int kGammaLabel = 1106;
inline constexpr int kGamma = 1046;
inline constexpr int kAntialiasingLabel = 1124;
inline constexpr int kAntialiasingList = 1047;
inline constexpr int kOptionsGroup = 1122;
inline constexpr int kShowFps = 1044;
inline constexpr int kExitOnMouseMove = 1045;
inline constexpr int kMirror = 1048;
inline constexpr int kShowTime = 1043;
inline constexpr int k24Hour = 1110;
inline constexpr int k12Hour = 1111;
inline constexpr int kProductsGroup = 1120;
inline constexpr int kWebSiteLabel = 1123;
inline constexpr int kVisit = 1061;
inline constexpr int kAbout = 1062;
inline constexpr int kRestoreDefaults = 1063;
}  // namespace configid

class ConfigDialog final : public ui::DialogProcedure {
public:
    static constexpr int kResourceId = 2003;

    struct Parts {
        SettingsStore& store;
        SettingsRecord& settings;  // the live record, edited in place
        const TextTable& texts;
        LogFile& log;
        ConfigDialogHooks& hooks;
        VideoModeSource& video;
    };

    explicit ConfigDialog(Parts parts) : p_(parts) {}

    // Shows the dialog over owner (an X11 window id; 0: none, centred on the screen). 1 after OK, 2 after
    // Cancel, -1 when it cannot be shown.
    int show(ui::DialogHost& host, os::ForeignWindowId owner);

    void onInit(ui::Dialog& dialog) override;
    void onCommand(ui::Dialog& dialog, int id, int code) override;
    void onHScroll(ui::Dialog& dialog, int id, ui::ScrollCode code) override;

private:
    void initVideoControls(ui::Dialog& dialog);
    void initBaseControls(ui::Dialog& dialog);
    void setGammaLabel(ui::Dialog& dialog);
    void enableVolume(ui::Dialog& dialog);
    void modeChosen(ui::Dialog& dialog, int id);
    void restoreDefaults(ui::Dialog& dialog);
    std::string text(std::string_view key) const;

    Parts p_;
    std::string webSite_;
};

}  // namespace vm
