// The inspector's handlers for the object runtime's own objects: any data object shows its
// field values as table columns and offers the generic object commands (properties, view as
// text, view detached, copy, save to an object file, delete through its parent); a hash table
// opens into its fields and buckets; a class's field list into its field descriptors.
#pragma once

#include "app/actions/ui/ObjectUI.h"

#include "platform/runtime/ObjectFields.h"

#include <functional>

namespace olv::app {

class ObjectActions;

// Command ids the data-object handler answers besides the common object items.
inline constexpr int kCmdParentCommand = 1117;
inline constexpr int kCmdSaveObjectFile = 1107;
inline constexpr int kCmdCreateTables = 1114;

// "Convert To Table" (kCmdCreateTables) on the popups of objects and parsed classes: a layer
// above sets what it does (the database layer creates the tables); without one it is not
// offered.
using CreateTablesHandler = std::function<void(Object*)>;
void setCreateTablesHandler(CreateTablesHandler handler);
// Appends the item when a handler is set.
void addCreateTablesItem(ui::Menu* menu);
// 1 with a handler, else 0.
int createTablesState();
// Runs the handler on the context's object and marks the context handled; false without one.
bool runCreateTables(ActionContext& context);

class DataObjectUI : public ObjectUI {
public:
    // The names of the class's fields, its whole chain, root class first; then "File Name",
    // "Line" and "Pointer" for a class whose pool records allocation sites.
    Ref<VectorString> getColumnNames(ActionContext& context) override;
    Ref<VectorObject> getColumnValues(ActionContext& context) override;
    Ref<VectorObject> getProperties(ActionContext& context) override;
    // "Copy", "View As Text", "View Detached", "Properties...", their states set for the context.
    Ref<ui::Menu> getPopupMenu(ActionContext& context) override;
    int getCommandState(ActionContext& context, const String& command) override;
    // 1 when the flags are non-zero (the open form), else 0.
    int getIconIndex(ActionContext& context, int flags) override;
    void doCommand(ActionContext& context, int id) override;
    // Delete asks the node's parent to delete it.
    void keyPressed(ActionContext& context, ui::KeyEvent& event) override;
};

// A hash table: its field values, then one node per bucket ("[i]" = 0 when empty, else
// "[i] = <hash>" holding one "key = value" per chained entry).
class HashTableUI : public DataObjectUI {
public:
    bool hasChildren(ActionContext&) override { return true; }
    Ref<VectorObject> getChildren(ActionContext& context) override;
};

class ObjectFieldsUI : public ObjectUI {
public:
    String getCaption(ActionContext& context) override;
    bool hasChildren(ActionContext& context) override;
    Ref<VectorObject> getChildren(ActionContext& context) override;
    int getIconIndex(ActionContext& context, int flags) override;
};

class ClassFieldInfoUI : public ObjectUI {
public:
    String getCaption(ActionContext& context) override;
    int getIconIndex(ActionContext& context, int flags) override;
};

// The values of the object's fields (its whole class chain, root first), each as an
// ObjectString of the field's text; in the order of the column names. Objects of a class whose
// pool records allocation sites add the file name and line they were made at and their address
// ("File Name", "Line", "Pointer").
Ref<VectorObject> fieldValuesOf(Object* object);
// Whether the class's own pool records where its objects were made.
bool recordsAllocationSites(const ClassHelper& cls);
// The field's type, a blank, its name and its flags: " PRIMARY" (alone of the first three),
// else " NOT NULL" or " UNIQUE" and " TRANSIENT"; then " PARENT".
String fieldDescriptorText(const ClassFieldInfo& field);
// The filter of the object-file dialog.
const String& objectFileFilter();

// Registers the field-list handlers, then those of data objects and hash tables.
void registerDataObjectUI(ObjectActions* actions);
void registerObjectFieldsUI(ObjectActions* actions);

} // namespace olv::app
