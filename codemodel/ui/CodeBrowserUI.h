// The handler of every parsed-document object (ObjectTokenized and the code model on it): its
// node lists the object's children, selecting it opens the code tree ("CppJavaTreeViewer"),
// and a block or an enum offers "View Formatted" and "Save Formatted..." in its popup.
#pragma once

#include "app/actions/ui/ObjectUI.h"

namespace olv::app {
class ObjectActions;
}

namespace olv::codemodel {

class CodeBrowserUI : public app::ObjectUI {
public:
    bool hasChildren(app::ActionContext& context) override;
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
    // A "CppJavaTreeViewer" made by class name, showing the object.
    Ref<Object> createViewer(app::ActionContext& context) override;
    Ref<ui::Menu> getPopupMenu(app::ActionContext& context) override;
    // 1110 and 1115 enabled; 1111 and 1112 (the views in one language) disabled here.
    int getCommandState(app::ActionContext& context, const String& command) override;
    // 1110 and 1115 in the language of the object's document, 1111 in Java, 1112 in C++.
    void doCommand(app::ActionContext& context, int command) override;
};

// Enters the handler for ObjectTokenized with `actions`.
void registerTokenObjectActions(app::ObjectActions* actions);

} // namespace olv::codemodel
