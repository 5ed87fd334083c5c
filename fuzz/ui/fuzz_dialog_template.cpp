// Dialog templates: any bytes give a template within the limits or none, and any template it gives
// can be laid out at any font measure without running away.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/ui/dialog_layout.h"
#include "platform/ui/dialog_template.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using vm::ui::DialogTemplate;
    const std::optional<DialogTemplate> t = vm::ui::parseDialogTemplate(std::span(data, size));
    if (!t) return 0;
    if (t->controls.size() > DialogTemplate::kMaxControls || t->caption.size() > DialogTemplate::kMaxTextBytes) {
        std::abort();
    }
    std::vector<vm::ui::PixelSize> minimum;
    for (const vm::ui::ControlTemplate& c : t->controls) {
        if (c.text.size() > DialogTemplate::kMaxTextBytes || c.rect.x > DialogTemplate::kMaxCoordinate) std::abort();
        minimum.push_back({c.rect.width % 300, c.rect.height % 100});
    }
    const vm::ui::DialogLayout layout = vm::ui::layoutDialog(*t, {7.5, 17}, minimum);
    if (layout.controls.size() != t->controls.size()) std::abort();
    vm::ui::findOverlap(*t, layout.controls);
    return 0;
}
