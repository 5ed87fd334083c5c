// The church saver's controls in the configuration dialog: the floor mirror check box.

#include "app/scene_saver.h"
#include "platform/ui/dialog.h"
#include "settings/config_dialog.h"

namespace vm {

int SceneSaver::initDialogExtras(ui::Dialog& dialog) {
    dialog.setChecked(configid::kMirror, sceneOptions_.Mirror);
    return 0;
}

std::intptr_t SceneSaver::handleDialogExtras(ui::Dialog& dialog, std::uint32_t message, std::uintptr_t wParam,
                                             std::intptr_t) {
    if (message != ui::kCommandMessage || (wParam & 0xFFFF) != configid::kMirror) return 0;
    sceneOptions_.Mirror = !sceneOptions_.Mirror;
    dialog.setChecked(configid::kMirror, sceneOptions_.Mirror);
    return 1;
}

}  // namespace vm
