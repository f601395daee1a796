// The per-class handler of parsed PNG files: their popup menu offers "Show" and "Save As ...".
#pragma once

#include "app/actions/ui/ObjectUI.h"

namespace olv::app {
class ObjectActions;
}

namespace olv::binformats {

class PngObjectUI : public app::ObjectUI {
public:
    Ref<ui::Menu> getPopupMenu(app::ActionContext& context) override;
    // Both commands are enabled for a PNG: ObjectActions runs a handler's command only then.
    int getCommandState(app::ActionContext& context, const String& command) override;
    void doCommand(app::ActionContext& context, int command) override;
};

// Enters the process-wide handler for ObjectPng with `actions`.
void registerPngObjectUI(app::ObjectActions* actions);

} // namespace olv::binformats
