/*
 * Fills the About dialog from the text table, turning each Latin-1 string into UTF-8. The about
 * lines go to consecutive ids from kFirstLine; OK ends the dialog with 1 and Cancel with 2.
 */
#include "settings/about_box.h"

#include "platform/ui/dialog.h"
#include "settings/text_encoding.h"
#include "settings/text_table.h"

namespace vm {

void AboutBox::onInit(ui::Dialog& dialog) {
    dialog.setCaption(latin1ToUtf8(texts_.lookup(std::string_view("about"))));
    dialog.setText(ui::kIdOk, latin1ToUtf8(texts_.lookup(std::string_view("ok"))));
    int id = kFirstLine;
    for (const std::string& line : texts_.aboutLines()) dialog.setText(id++, latin1ToUtf8(line));
}

void AboutBox::onCommand(ui::Dialog& dialog, int id, int) {
    if (id == ui::kIdOk) dialog.end(1);
    if (id == ui::kIdCancel) dialog.end(2);
}

}  // namespace vm
