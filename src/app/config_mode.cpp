// Config mode: the configuration dialog on the application's settings, with the device enumeration's
// mode lists and the application's scene-option hooks as the two parts the dialog asks for.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/exit_status.h"
#include "app/saver_app.h"
#include "gfx/device_enumerator.h"
#include "gfx/mode_controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gtk/gtk_dialog_host.h"
#include "settings/config_dialog.h"
#include "settings/text_encoding.h"

namespace vm {
namespace {

// The dialog's two lists as the enumerator fills them. Its texts are the text table's 8-bit ones.
class DialogModeControls final : public gfx::ModeControls {
public:
    // Holds a reference to the dialog, so it must not outlive it; fillModeControls makes one for
    // each call.
    explicit DialogModeControls(ui::Dialog& dialog) : dialog_(dialog) {}
    void resetContent(int control) override { dialog_.resetContent(control); }
    // The enumerator's 8-bit texts are converted from Latin-1 to UTF-8 before they reach the
    // dialog; the dialog's item index is returned to the enumerator.
    int addString(int control, const std::string& text) override {
        return dialog_.addString(control, latin1ToUtf8(text));
    }
    void setItemData(int control, int item, long data) override { dialog_.setItemData(control, item, data); }
    void setCurSel(int control, int item) override { dialog_.setCurSel(control, item); }

private:
    ui::Dialog& dialog_;
};

// Serves the configuration dialog's mode questions from the device enumerator; the dialog's signed
// values are cast to unsigned, so a negative width wraps around rather than being refused here.
class EnumeratorModes final : public VideoModeSource {
public:
    EnumeratorModes(gfx::DeviceEnumerator& enumerator, const TextTable& texts)
        : enumerator_(enumerator), texts_(texts) {}

    void selectMode(std::int32_t width, std::int32_t height, std::int32_t bitCount,
                    std::int32_t multisampleType) override {
        enumerator_.selectMode(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                               static_cast<std::uint32_t>(bitCount), multisampleType);
    }
    // The enumerator fills the lists itself and looks up each label in the text table by key.
    void fillModeControls(ui::Dialog& dialog) override {
        DialogModeControls controls(dialog);
        enumerator_.fillModeControls(controls, [this](std::string_view key) { return texts_.lookup(key); });
    }
    // Does nothing without adapters, and an index outside 0 to modeCount - 1, such as -1, leaves
    // the current mode as it was.
    void setCurrentMode(long index) override {
        if (enumerator_.adapterCount() == 0) return;
        gfx::DeviceRecord& device = enumerator_.currentDevice();
        if (index >= 0 && index < static_cast<long>(device.modeCount))
            device.currentMode = static_cast<std::uint32_t>(index);
    }
    // Scans the current device's 16 support slots and maps each supported slot k to its type with
    // multisampleTypeOf; with no adapters the list is empty.
    std::vector<std::int32_t> supportedMultisampleTypes() const override {
        std::vector<std::int32_t> types;
        if (enumerator_.adapterCount() == 0) return types;
        const gfx::DeviceRecord& device = enumerator_.currentDevice();
        for (int k = 0; k < 16; ++k) {
            if (device.multisampleSupported[static_cast<std::size_t>(k)])
                types.push_back(static_cast<std::int32_t>(gfx::multisampleTypeOf(k)));
        }
        return types;
    }
    // Like setCurrentMode, this writes only to the current device and does nothing when no adapter
    // was found.
    void setMultisampleType(std::int32_t type) override {
        if (enumerator_.adapterCount() > 0)
            enumerator_.currentDevice().multisampleType = static_cast<std::uint32_t>(type);
    }
    void refreshSelection() override { enumerator_.refreshSelection(); }
    // The enumerator keeps a pixel format, so bitsOf turns it back into the bit count the dialog's
    // record uses.
    VideoSelection selection() const override {
        const gfx::ModeSelection& chosen = enumerator_.selection();
        return {static_cast<std::int32_t>(chosen.width), static_cast<std::int32_t>(chosen.height),
                static_cast<std::int32_t>(gfx::bitsOf(chosen.format)),
                static_cast<std::int32_t>(chosen.multisampleType)};
    }

private:
    gfx::DeviceEnumerator& enumerator_;
    const TextTable& texts_;
};

// Passes each of the dialog's scene-option calls straight to SaverApp and returns its result.
class ApplicationHooks final : public ConfigDialogHooks {
public:
    explicit ApplicationHooks(SaverApp& app) : app_(app) {}
    int restoreSceneDefaults() override { return app_.restoreSceneDefaults(); }
    int readSceneOptions() override { return app_.readSceneOptions(); }
    int writeSceneOptions() override { return app_.writeSceneOptions(); }
    int initDialogExtras(ui::Dialog& dialog) override { return app_.initDialogExtras(dialog); }
    std::intptr_t handleDialogExtras(ui::Dialog& dialog, std::uint32_t message, std::uintptr_t wParam,
                                     std::intptr_t lParam) override {
        return app_.handleDialogExtras(dialog, message, wParam, lParam);
    }
    bool sfxCapable() const override { return app_.sfxCapable(); }

private:
    SaverApp& app_;
};

}  // namespace

// A host already set in dialogHost_ is used as it is; only without one is the GTK desktop host
// opened, and if it cannot open, the exit status is kExitNoDisplay and no dialog is shown.
void SaverApp::showConfigDialog() {
    ui::gtk::GtkDialogHost desktop;
    ui::DialogHost* host = dialogHost_;
    if (!host) {
        std::string why;
        // Whether a parent window is set is passed to open; why receives the reason it gives for
        // failing.
        if (!ui::gtk::GtkDialogHost::open(parentWindow() != 0, why)) {
            // Run from a terminal or a script without a display: say so, instead of silently doing nothing.
            std::fprintf(stderr, "vaultmere: cannot show the settings dialog: %s\n", why.c_str());
            exitStatus_ = kExitNoDisplay;
            return;
        }
        // Only the desktop host this function opens gets the icon; a host given in dialogHost_ is
        // left as it is.
        desktop.setIcon(kIconResourceId);
        host = &desktop;
    }
    // none lives until the function returns, which is long enough because the dialog uses modes
    // only inside show.
    gfx::DeviceEnumerator none;  // steps without adapters: the lists stay empty
    gfx::DeviceEnumerator* found = steps_->enumerator();
    // Steps without an enumerator get the empty one, so the dialog still opens with empty mode
    // lists.
    EnumeratorModes modes(found ? *found : none, texts_);
    ApplicationHooks hooks(*this);
    // The dialog works directly on the application's settings store, settings record, text table
    // and log, with the hooks and modes declared above.
    ConfigDialog dialog({settingsStore_, settings_, texts_, log(), hooks, modes});
    // A negative result from show is reported as a missing template and sets kExitNoDisplay.
    if (dialog.show(*host, parentWindow()) < 0) {
        std::fprintf(stderr, "vaultmere: cannot show the settings dialog: its template is missing\n");
        exitStatus_ = kExitNoDisplay;
    }
}

}  // namespace vm
