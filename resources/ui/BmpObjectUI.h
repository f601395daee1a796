// The per-class handler of parsed BMP files: a popup menu whose "Show" opens the file in the
// image viewer and whose "Save As ..." writes the file's bytes where the user says.
#pragma once

#include "resources/ParserBmp.h"

#include "app/actions/ui/ObjectUI.h"

namespace olv::app {
class ObjectActions;
}

namespace olv::resources {

inline constexpr int kBmpShowCommand = 1;
inline constexpr int kBmpSaveAsCommand = 2;

class BmpObjectUI : public app::ObjectUI {
public:
    Ref<ui::Menu> getPopupMenu(app::ActionContext& context) override;
    int getCommandState(app::ActionContext& context, const String& command) override;
    void doCommand(app::ActionContext& context, int command) override;
};

// The file's picture in an "ImageViewer" titled with the object's text; answers the frame. A
// file the viewer cannot read opens nothing: the user is told why and none is answered.
Ref<Object> showBmp(ObjectBmp* bmp, app::ObjectActions* actions);

// Enters the process-wide handler for ObjectBmp with `actions`.
void registerBmpObjectUI(app::ObjectActions* actions);

} // namespace olv::resources
