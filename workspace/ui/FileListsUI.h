// The handlers of the workspace's "Recent Files" and "Modified Files" lists.
#pragma once

#include "app/actions/ui/ObjectUI.h"

namespace olv::app {
class ObjectActions;
}

namespace olv::workspace {

class RecentFilesUI : public app::ObjectUI {
public:
    int getIconIndex(app::ActionContext& context, int flags) override;
};

// "Save All" saves every listed file through its editor's text and takes the saved ones off
// the list; a file that could not be saved stays listed and is named to the user with why.
class ModifiedFilesUI : public app::ObjectUI {
public:
    Ref<ui::Menu> getPopupMenu(app::ActionContext& context) override;
    int getCommandState(app::ActionContext& context, const String& command) override;
    int getIconIndex(app::ActionContext& context, int flags) override;
    void doCommand(app::ActionContext& context, int id) override;

private:
    void saveAll(app::ActionContext& context);
};

// Makes both handlers once, registers the lists' classes and enters the handlers.
void registerFileListsUI(app::ObjectActions* actions);

} // namespace olv::workspace
