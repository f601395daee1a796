/*
 * Gives runtime data objects their user interface: columns, properties, popup menu, command states
 * and the commands themselves, with special views for hash tables, field lists and field
 * descriptors. The registration functions at the end tie one shared handler to each class, and
 * ObjectActions then calls it with a context naming the object. A command is first rated by
 * getCommandState and later carried out by doCommand, so the two switches have to agree on the
 * ids. Column names and values are built by separate functions and matched by position. Table
 * conversion is delegated to a handler set from outside, and without one the command is not
 * offered.
 */
#include "app/actions/ui/DataObjectUI.h"

#include "app/actions/ui/DlgDataObject.h"
#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectMenus.h"
#include "codemodel/CodeWriter.h"

#include "platform/runtime/ClassHelper.h"
#include "platform/runtime/FixedMemory.h"
#include "platform/runtime/HashTable.h"
#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/Path.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/Throwable.h"
#include "platform/runtime/Values.h"
#include "platform/ui/Component.h"
#include "platform/ui/FileDialog.h"

#include <QClipboard>
#include <QGuiApplication>

namespace olv::app {

namespace {

// The state of a command handed to the parent: enabled only when the parent takes it.
int parentState(ActionContext& context, int command)
{
    // Passes on only a parent state of exactly 1; whatever else the parent answers, such as 0 or
    // 2, becomes 3.
    return getParentCommandState(context, String::valueOf(command)) == 1 ? 1 : 3;
}

String caption(ActionContext& context, Object* object)
{
    if (!context.objectActions)
        return object ? object->toString() : String();
    // The caption is looked up for the context's object, so a copy naming this item is needed; the
    // caller's context keeps its own object.
    ActionContext copy(object, context);
    return context.objectActions->getCaption(copy);
}

// The object's caption, then its properties and its children one caption a line.
void viewAsText(ActionContext& context)
{
    const Ref<ByteArrayStream> bytes = newByteArrayStream();
    {
        // The inner block ends the writer before the bytes are read back below.
        codemodel::CodeWriter writer;
        writer.setOutput(bytes.get());
        writer.writeLine(caption(context, context.object));
        writer.indent();
        const auto writeEach = [&](const Ref<VectorObject>& list) {
            if (!list)
                return;
            for (const Ref<Object>& item : *list)
                writer.writeLine(caption(context, item.get()));
        };
        if (context.objectActions)
            writeEach(context.objectActions->getProperties(context));
        // Separates the properties from the children; it is written even when one of the lists is
        // missing.
        writer.newLine();
        if (context.objectActions)
            writeEach(context.objectActions->getChildren(context));
        writer.outdent();
    }
    const Ref<InputStream> in = bytes->getInputStream();
    context.openViewer(in.get(), true);
}

void saveObjectFile(ActionContext& context)
{
    auto* data = dynamic_cast<DataObject*>(context.object);
    const Ref<ui::FileDialog> dialog =
        queryInterface<ui::FileDialog>(globalRuntime().createObject("JFileDialog"));
    if (!data || !dialog)
        return;
    dialog->setMode(ui::FileDialog::SAVE);
    dialog->setFilter(objectFileFilter());
    // Suggests the object's own text as the file name.
    dialog->setFile(data->toString());
    if (!dialog->show() || dialog->getFile().isEmpty())
        return;
    // The file is replaced only once the whole graph was written.
    try {
        data->saveObject(dialog->getFile());
    } catch (const Throwable& e) {
        // A failed save ends as a log line and the exception goes no further, so doCommand still
        // marks the command as handled.
        if (context.objectActions && context.objectActions->getLog())
            context.objectActions->getLog()->addText("Cannot save " + dialog->getFile() + ": " +
                                                     e.getMessage());
    }
}

// The object's viewer in a frame of its own, in the font of the view it was chosen in.
void viewDetached(ActionContext& context)
{
    if (!context.objectActions)
        return;
    // Relies on a non-null object, which doCommand checks before it gets here.
    const Ref<Object> frame = context.objectActions->openViewer(context.object, context.object->toString());
    if (!frame || !context.component)
        return;
    if (const Ref<ui::Component> window = ui::componentOf(frame.get()))
        window->setFont(context.component->getFont());
}

void copyCaption(ActionContext& context)
{
    const String text = context.objectActions ? context.objectActions->getCaption(context) : String();
    // An empty caption leaves the clipboard as it was.
    if (text.isEmpty())
        return;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromUtf8(text.c_str(), text.length()));
}

} // namespace

// ---- field values and texts ----

bool recordsAllocationSites(const ClassHelper& cls)
{
    // Decides whether the three allocation columns exist. Names and values both ask this question,
    // so their columns stay in step; a class without an allocator answers false.
    const FixedMemory* pool = cls.getAllocator();
    return pool && pool->isTracking();
}

Ref<VectorObject> fieldValuesOf(Object* object)
{
    auto values = make<VectorObject>();
    if (!object)
        return values;
    for (const ClassFieldInfo* field : object->getClass()->getAllFields()) {
        // A field without access still adds an empty text, because skipping it would shift the
        // later values under the wrong names.
        const FieldAccess* access = field->getAccess();
        values->add(make<ObjectString>(access ? access->toText(object) : String()));
    }
    // With five fields and tracking on, the result has eight values: indexes 0 to 4 are the
    // fields, 5 the file name, 6 the line and 7 the pointer.
    if (recordsAllocationSites(*object->getClass())) {
        // An object made without a recorded place (plain make) leaves file and line empty.
        FixedMemory::TrackData site;
        const bool known = object->getClass()->getAllocator()->getTrackData(object, site) && site.file;
        values->add(make<ObjectString>(known ? Path::getFileName(site.file) : String()));
        values->add(make<ObjectString>(known ? String::valueOf(site.line) : String()));
        values->add(make<ObjectString>(ObjectReference(object).toString()));
    }
    return values;
}

String fieldDescriptorText(const ClassFieldInfo& field)
{
    String text = (field.getType() ? field.getType()->toString() : String()) + " " + field.getName();
    const int flags = field.getFlags();
    // PRIMARY hides NOT NULL, UNIQUE and TRANSIENT, and NOT NULL hides UNIQUE. An int field "id"
    // with the primary, transient and parent flags reads "int id PRIMARY PARENT"; one with
    // not-null and unique reads "int id NOT NULL".
    if (flags & kFieldPrimary) {
        text = text + " PRIMARY";
    } else {
        if (flags & kFieldNotNull)
            text = text + " NOT NULL";
        else if (flags & kFieldUnique)
            text = text + " UNIQUE";
        if (flags & kFieldTransient)
            text = text + " TRANSIENT";
    }
    if (flags & kFieldParent)
        text = text + " PARENT";
    return text;
}

const String& objectFileFilter()
{
    // Pairs of label and pattern separated by bars, with a double bar at the end. The text is
    // static because callers get a reference to it.
    static const String filter = "Object File (*.src)|*.src|All Files (*.*)|*.*||";
    return filter;
}

// ---- DataObjectUI ----

namespace {

CreateTablesHandler& createTablesHandler()
{
    // Created on first use, so the handler can be set during static initialisation of another
    // source file.
    static CreateTablesHandler handler;
    return handler;
}

} // namespace

void setCreateTablesHandler(CreateTablesHandler handler)
{
    // An empty handler switches the feature off: the menu item is no longer added, the state is 0
    // and runCreateTables returns false.
    createTablesHandler() = std::move(handler);
}

void addCreateTablesItem(ui::Menu* menu)
{
    if (createTablesHandler())
        ui::MenuHelper::addItem(menu, kCmdCreateTables, "Convert To Table");
}

int createTablesState()
{
    return createTablesHandler() ? 1 : 0;
}

bool runCreateTables(ActionContext& context)
{
    // False means that nothing ran and the context's flags are untouched, so a caller can try
    // something else.
    if (!createTablesHandler() || !context.object)
        return false;
    createTablesHandler()(context.object);
    context.setHandled();
    return true;
}

Ref<VectorString> DataObjectUI::getColumnNames(ActionContext& context)
{
    if (!context.object)
        return nullptr;
    auto names = make<VectorString>();
    for (const ClassFieldInfo* field : context.object->getClass()->getAllFields())
        names->add(field->getName());
    // The order must match the three values that fieldValuesOf adds at its end.
    if (recordsAllocationSites(*context.object->getClass())) {
        names->add("File Name");
        names->add("Line");
        names->add("Pointer");
    }
    return names;
}

Ref<VectorObject> DataObjectUI::getColumnValues(ActionContext& context)
{
    // No object gives null here, whereas fieldValuesOf alone would give an empty list.
    return context.object ? fieldValuesOf(context.object) : nullptr;
}

Ref<VectorObject> DataObjectUI::getProperties(ActionContext& context)
{
    return getColumnValues(context);
}

Ref<ui::Menu> DataObjectUI::getPopupMenu(ActionContext& context)
{
    Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
    // "Properties..." is how a user reaches the fields of a node that no other menu offers.
    addObjectMenuItems(menu.get(), kMenuWithProperties);
    addCreateTablesItem(menu.get());
    // Comes after the last item is added, so that the conversion item gets its state as well.
    updateMenuState(menu.get(), context);
    context.setHandled();
    return menu;
}

int DataObjectUI::getCommandState(ActionContext& context, const String& command)
{
    int id = -1;
    try {
        // Text that is no number gets state 0, the same as an unknown id.
        id = Integer::parseInt(command);
    } catch (const NumberFormatException&) {
        return 0;
    }
    switch (id) {
    case kCmdProperties:
    case kCmdViewAsText:
    case kCmdViewDetached:
    case kCmdSaveObjectFile:
    case kCmdCopy:
        return 1;
    // The object cannot carry these out itself; their state comes from the parent, just as
    // doCommand sends them there.
    case kCmdDelete:
    case kCmdParentCommand:
        return parentState(context, id);
    case kCmdCreateTables:
        return createTablesState();
    default:
        return 0;
    }
}

int DataObjectUI::getIconIndex(ActionContext& context, int flags)
{
    // Without an object the index is -1; otherwise it is 0 for no flags and 1 for any flag, so
    // flags of 4 give 1.
    return context.object ? (flags != 0 ? 1 : 0) : -1;
}

void DataObjectUI::doCommand(ActionContext& context, int id)
{
    if (!context.object)
        return;
    switch (id) {
    case kCmdProperties: {
        auto dialog = make<DlgDataObject>(context.object);
        // The dialog is modal, so the context is marked handled only after it closes.
        dialog->doModal();
        break;
    }
    case kCmdViewAsText:
        viewAsText(context);
        break;
    case kCmdViewDetached:
        viewDetached(context);
        break;
    case kCmdDelete:
    case kCmdParentCommand:
        // Returns without reaching setHandled below, so HANDLED is not claimed here on the
        // parent's behalf.
        doCommandOnParent(context, id);
        return;
    case kCmdSaveObjectFile:
        saveObjectFile(context);
        break;
    case kCmdCopy:
        copyCaption(context);
        break;
    case kCmdCreateTables:
        // Sets HANDLED itself, and only when a handler ran.
        runCreateTables(context);
        return;
    default:
        // An unknown id leaves the context unhandled.
        return;
    }
    context.setHandled();
}

void DataObjectUI::keyPressed(ActionContext& context, ui::KeyEvent& event)
{
    if (event.getKeyCode() != ui::KeyEvent::VK_DELETE || !context.objectActions)
        return;
    // Delete is sent as a command through ObjectActions and not straight to doCommand, so it takes
    // the same route as a Delete chosen from a menu.
    auto action = make<ui::ActionEvent>(context.component ? objectOf(context.component) : nullptr,
                                        ui::ActionEvent::ACTION_PERFORMED, String::valueOf(kCmdDelete));
    ActionContext copy(context);
    if (context.objectActions->actionPerformed(copy, *action))
        copy.setHandled();
    // The action worked on a copy, so its flags have to be brought back for the caller to see the
    // result.
    context.flags = copy.flags;
}

// ---- HashTableUI ----

Ref<VectorObject> HashTableUI::getChildren(ActionContext& context)
{
    auto* table = dynamic_cast<HashTableHelper*>(context.object);
    if (!table)
        return nullptr;
    auto children = make<VectorObject>();
    const Ref<VectorString> names = getColumnNames(context);
    const Ref<VectorObject> values = fieldValuesOf(table);
    // Stops at the shorter list, so a name is never paired with a missing value.
    for (int i = 0; i < values->size() && i < names->size(); ++i)
        children->add(make<ObjectPropString>(names->get(i), values->get(i)->toString()));
    for (int i = 0; i < table->getBucketCount(); ++i) {
        const String label = "[" + String::valueOf(i) + "]";
        const std::vector<HashTableHelper::EntryView> bucket = table->getBucket(i);
        // An empty bucket is shown as a plain 0; skipping it here also makes the front() call
        // below valid.
        if (bucket.empty()) {
            children->add(make<ObjectPropInt>(label, 0));
            continue;
        }
        // The label carries the hash of the bucket's first entry: if that is 977 in bucket 3, it
        // reads "[3] = 977", with one key and value below it per entry.
        auto chain = make<ObjectVector>(label + " = " + String::valueOf(bucket.front().hash));
        for (const HashTableHelper::EntryView& entry : bucket)
            chain->addStringProp(entry.key, entry.value);
        children->add(chain);
    }
    return children;
}

// ---- field lists and descriptors ----

String ObjectFieldsUI::getCaption(ActionContext& context)
{
    auto* fields = dynamic_cast<ObjectFields*>(context.object);
    return fields ? fields->getName() : String();
}

bool ObjectFieldsUI::hasChildren(ActionContext& context)
{
    auto* fields = dynamic_cast<ObjectFields*>(context.object);
    // Has to agree with getChildren, which lists one child for each field counted here.
    return fields && fields->getFieldCount() > 0;
}

Ref<VectorObject> ObjectFieldsUI::getChildren(ActionContext& context)
{
    auto* fields = dynamic_cast<ObjectFields*>(context.object);
    if (!fields)
        return nullptr;
    auto children = make<VectorObject>();
    for (int i = 0; i < fields->getFieldCount(); ++i)
        children->add(Ref<Object>(fields->getField(i)));
    return children;
}

int ObjectFieldsUI::getIconIndex(ActionContext&, int)
{
    return 25;
}

String ClassFieldInfoUI::getCaption(ActionContext& context)
{
    auto* field = dynamic_cast<ClassFieldInfo*>(context.object);
    return field ? fieldDescriptorText(*field) : String();
}

int ClassFieldInfoUI::getIconIndex(ActionContext&, int)
{
    return 20;
}

void registerObjectFieldsUI(ObjectActions* actions)
{
    // Handlers are registered by address, so they are static and outlive this call. Each
    // ObjectActions registered here shares them, so they must not keep state of one view.
    static ObjectFieldsUI fields;
    static ClassFieldInfoUI descriptors;
    if (!actions)
        return;
    actions->registerObjectUI(&ObjectFields::staticClass(), &fields);
    actions->registerObjectUI(&ClassFieldInfo::staticClass(), &descriptors);
}

void registerDataObjectUI(ObjectActions* actions)
{
    static DataObjectUI dataObjects;
    static HashTableUI hashTables;
    // The dialog class is registered before the null check, so it becomes known even when no
    // actions are given; registerObjectFieldsUI does its own check.
    registerClass<DlgDataObject>();
    registerObjectFieldsUI(actions);
    if (!actions)
        return;
    actions->registerObjectUI(&DataObject::staticClass(), &dataObjects);
    actions->registerObjectUI(&HashTableHelper::staticClass(), &hashTables);
}

} // namespace olv::app
