// The handler of class nodes (ObjectClass, and so the inheritance items), known to the
// inspector's own ObjectActions only: the class table's columns and row values, the class
// icon, and the popup that saves a class as a table archive, as a database table or as XML.
#pragma once

#include "app/actions/ui/ObjectActions.h"
#include "platform/runtime/ObjectProps.h"

namespace olv::inspector {

class ObjectClassUI : public app::ObjectUI {
public:
    static constexpr int kIcon = 24;
    static constexpr int kSaveAsArchive = 1, kSaveToTable = 2, kSaveAsXml = 3;

    bool hasProperties(app::ActionContext&) override { return true; }
    Ref<VectorObject> getProperties(app::ActionContext& context) override { return getRowValues(context); }
    Ref<VectorString> getColumnNames(app::ActionContext&) override;
    Ref<VectorObject> getColumnValues(app::ActionContext& context) override { return getRowValues(context); }
    Ref<ui::Menu> getPopupMenu(app::ActionContext& context) override;
    int getCommandState(app::ActionContext& context, const String& command) override;
    int getIconIndex(app::ActionContext&, int) override { return kIcon; }
    void doCommand(app::ActionContext& context, int command) override;

    // "Class", "Size", "Count", "Allocs", "Frees", "Base Class", "Schema", "Pointer".
    static Ref<VectorString> columnNames();
    // The eight cells of the class's row.
    static Ref<VectorObject> getRowValues(app::ActionContext& context);
    // The one empty text every empty cell shares.
    static ObjectString* emptyText();
};

// Registers the class handler with the inspector's ObjectActions.
void registerProcessObjectUI(app::ObjectActions* actions);

} // namespace olv::inspector
