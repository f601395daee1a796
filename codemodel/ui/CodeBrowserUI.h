// The handler of every parsed-document object (ObjectTokenized and the code model on it): its
// node lists the object's children with an icon by its kind, selecting it opens the code tree
// ("CppJavaTreeViewer") in a fixed-pitch font, and a block or an enum offers "View Formatted"
// and "Save Formatted..." in its popup. The code-model classes that need captions or children
// of their own have their handlers in CodeModelUI.h; what they leave open lands here.
#pragma once

#include "app/actions/ui/ObjectUI.h"

namespace olv::app {
class ObjectActions;
}

namespace olv::codemodel {

class CodeBrowserUI : public app::ObjectUI {
public:
    CodeBrowserUI();

    // The icon of the object's kind; a member reference shows the icon of what it reaches.
    static int iconOf(const Object* object, int flags);

    bool hasChildren(app::ActionContext& context) override;
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
    // A table of parsed nodes shows each as its text under "Text": their fields are the
    // document's dictionary, the parent and token numbers, nothing a user reads.
    Ref<VectorString> getColumnNames(app::ActionContext& context) override;
    Ref<VectorObject> getColumnValues(app::ActionContext& context) override;
    // A "CppJavaTreeViewer" made by class name, showing the object.
    Ref<Object> createViewer(app::ActionContext& context) override;
    Ref<ui::Menu> getPopupMenu(app::ActionContext& context) override;
    // "Courier New" 10: the window library stands an installed fixed-pitch face in.
    ui::Font getFont(app::ActionContext& context) override;
    int getIconIndex(app::ActionContext& context, int flags) override;
    // 1110 and 1115 enabled; 1111 and 1112 (the views in one language) disabled here.
    int getCommandState(app::ActionContext& context, const String& command) override;
    // 1110 and 1115 in the language of the object's document, 1111 in Java, 1112 in C++.
    void doCommand(app::ActionContext& context, int command) override;

private:
    ui::Font m_font;
};

// Enters the handlers of the parsed-document tree with `actions`: this one for ObjectTokenized,
// ObjectCommentUI and TokenizeObjectUI; registers the tree's classes with the runtime.
void registerTokenObjectActions(app::ObjectActions* actions);

} // namespace olv::codemodel
