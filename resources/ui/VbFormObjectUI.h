// The per-class handler of Visual Basic forms and class modules in the code trees, registered for
// FormVB and ClassVB; controls and user controls reach it through their class chain. Its popup
// offers "Preview Form" (1109) on a form, a user control and the controls on them: the form as
// a live window of the window library (see FormContainerVbSink.h).
#pragma once

#include "app/actions/ui/ObjectUI.h"

#include <array>

namespace olv::app {
class ObjectActions;
}

namespace olv::resources {

inline constexpr int kVbPreviewFormCommand = 1109;

class VbFormObjectUI : public app::ObjectUI {
public:
    Ref<ui::Menu> getPopupMenu(app::ActionContext& context) override;
    int getCommandState(app::ActionContext& context, const String& command) override;
    void doCommand(app::ActionContext& context, int command) override;
};

// The screen's resolution in dots per inch, horizontally and vertically.
std::array<int, 2> screenResolution();

// Enters the process-wide handler for FormVB, then for ClassVB, with `actions`.
void registerVbFormObjectUI(app::ObjectActions* actions);

} // namespace olv::resources
