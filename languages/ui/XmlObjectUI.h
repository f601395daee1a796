// The handler of the XML, DTD and HTML document tree: a node lists its attributes and its
// children, with the icon of its kind, and offers "View As Class" (its element declarations, or
// an element's own attributes and children, as records in a window titled with the node's
// name), "View Formatted" and "Save Formatted..." (printed by "FormaterXml"). Registered for
// ObjectXml and BlockXml (registerLanguagesObjectUI), it serves every class of the model through
// the class chain.
#pragma once

#include "app/actions/ui/ObjectUI.h"

namespace olv::languages {

class XmlObjectUI : public app::ObjectUI {
public:
    bool hasProperties(app::ActionContext& context) override;
    Ref<VectorObject> getProperties(app::ActionContext& context) override;
    bool hasChildren(app::ActionContext& context) override;
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
    // Attribute lists and elements open and shut as folders; entities, attributes, element
    // declarations and text have icons of their own.
    int getIconIndex(app::ActionContext& context, int flags) override;
    // "View As Class", "View Formatted", "Save Formatted...", a separator, the common items.
    Ref<ui::Menu> getPopupMenu(app::ActionContext& context) override;
    // 1110, 1113 and 1115 enabled; the rest are left to the handlers up the class chain.
    int getCommandState(app::ActionContext& context, const String& command) override;
    // 1110, 1113, and 1115 (saved as the document, not as the code printers would print it).
    void doCommand(app::ActionContext& context, int command) override;
};

} // namespace olv::languages
