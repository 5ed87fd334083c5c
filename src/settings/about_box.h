#pragma once
// The About box (DIALOG 235): the product's seven About lines beside picture 437, opened modal over the
// configuration dialog. OK (Enter) ends it with 1, Esc and the close box with 2.

#include "platform/ui/dialog_procedure.h"

namespace vm {

class TextTable;

class AboutBox final : public ui::DialogProcedure {
public:
    static constexpr int kResourceId = 235;
    static constexpr int kFirstLine = 1125;  // the lines are 1125 ... 1131

    explicit AboutBox(const TextTable& texts) : texts_(texts) {}

    void onInit(ui::Dialog& dialog) override;
    void onCommand(ui::Dialog& dialog, int id, int code) override;

private:
    const TextTable& texts_;
};

}  // namespace vm
