/*
 * Loads a dialog template by resource id and runs it modally on the given host; -1 when loading
 * fails.
 */
#include "platform/ui/dialog_host.h"

#include <optional>

namespace vm::ui {

int runDialog(DialogHost& host, int resourceId, DialogProcedure& procedure, const DialogOwner& owner) {
    const std::optional<DialogTemplate> dialogTemplate = loadDialogTemplate(resourceId);
    if (!dialogTemplate) return -1;
    return host.runModal(*dialogTemplate, procedure, owner);
}

}  // namespace vm::ui
