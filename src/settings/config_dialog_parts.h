#pragma once
// What the configuration dialog needs from the layers above it, as two small interfaces: the
// application object's hooks for its scene options, and the device's display modes. The application
// implements both (the settings layer cannot see either).

#include <cstdint>
#include <vector>

namespace vm {

namespace ui {
class Dialog;
}

class ConfigDialogHooks {
public:
    virtual ~ConfigDialogHooks() = default;
    virtual int restoreSceneDefaults() = 0;
    virtual int readSceneOptions() = 0;
    virtual int writeSceneOptions() = 0;
    // Sets up the controls of the scene options.
    virtual int initDialogExtras(ui::Dialog& dialog) = 0;
    // Sees every command after the dialog's own handling (message, wParam and lParam as in
    // platform/ui/dialog_procedure.h).
    virtual std::intptr_t handleDialogExtras(ui::Dialog& dialog, std::uint32_t message, std::uintptr_t wParam,
                                             std::intptr_t lParam) = 0;
    // False: the dialog hides the sound-effects box and turns SFX off.
    virtual bool sfxCapable() const = 0;
};

// The current choice of the device: a display mode and a multisample type.
struct VideoSelection {
    std::int32_t width = 0, height = 0;
    std::int32_t bitCount = 0;         // 32 for the two 32-bit colour formats, 16 for the others
    std::int32_t multisampleType = 0;  // 0 none, 2..16 samples
};

class VideoModeSource {
public:
    virtual ~VideoModeSource() = default;
    // The mode and multisample type that match the settings; where none matches the previous choice
    // stays.
    virtual void selectMode(std::int32_t width, std::int32_t height, std::int32_t bitCount,
                            std::int32_t multisampleType) = 0;
    // Fills the mode list 1011 (item data: mode index) and the antialiasing list 1047 (item data: list
    // number) and selects the current choices.
    virtual void fillModeControls(ui::Dialog& dialog) = 0;
    // Makes the mode with this index the current one; an index outside the list changes nothing.
    virtual void setCurrentMode(long index) = 0;
    // The multisample types the device supports, in list order (type 0 first).
    virtual std::vector<std::int32_t> supportedMultisampleTypes() const = 0;
    virtual void setMultisampleType(std::int32_t type) = 0;
    // Makes selection() reflect the current mode and multisample type.
    virtual void refreshSelection() = 0;
    virtual VideoSelection selection() const = 0;
};

}  // namespace vm
