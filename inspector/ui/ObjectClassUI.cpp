/*
 * Turns a class node into a table row and carries out the save commands of its popup. The row, the
 * command states and the commands start from the node in the action context and its ClassHelper; a
 * context with another object, or a node without a helper, yields no row, no state and no action.
 * Titles and cells are two separate lists matched by position, so a change to one must be made at
 * the same place in the other. registerProcessObjectUI attaches the one shared handler to the node
 * class.
 */
#include "inspector/ui/ObjectClassUI.h"

#include "inspector/ClassArchive.h"
#include "inspector/ProcessObjects.h"

#include "database/OdbcException.h"
#include "database/OdbcSchemaBuilder.h"

#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/Values.h"
#include "platform/ui/FileDialog.h"

#include <algorithm>

namespace olv::inspector {

namespace {

Ref<Integer> integerCell(long value)
{
    // A count outside the int range shows as the nearest limit instead of wrapping: with a 64-bit
    // long, 3000000000 becomes 2147483647.
    return make<Integer>(static_cast<int>(std::clamp<long>(value, INT32_MIN, INT32_MAX)));
}

ClassHelper* classOfContext(app::ActionContext& context)
{
    auto* node = dynamic_cast<ObjectClass*>(context.object);
    return node ? node->getClassHelper() : nullptr;
}

} // namespace

Ref<VectorString> ObjectClassUI::columnNames()
{
    // Built on the first call and then handed to each caller as the same list, so a caller that
    // alters it alters it for all.
    static const Ref<VectorString> names = [] {
        auto list = make<VectorString>();
        for (const char* name :
             {"Class", "Size", "Count", "Allocs", "Frees", "Base Class", "Schema", "Pointer"})
            list->add(name);
        return list;
    }();
    return names;
}

ObjectString* ObjectClassUI::emptyText()
{
    static const Ref<ObjectString> text = make<ObjectString>();
    return text.get();
}

Ref<VectorString> ObjectClassUI::getColumnNames(app::ActionContext&)
{
    return columnNames();
}

Ref<VectorObject> ObjectClassUI::getRowValues(app::ActionContext& context)
{
    auto* node = dynamic_cast<ObjectClass*>(context.object);
    ClassHelper* cls = node ? node->getClassHelper() : nullptr;
    if (!cls)
        return nullptr;
    const Ref<Object> empty(emptyText());
    // A negative object count marks a class whose objects are not counted, so the allocation and
    // free cells stay empty with it.
    const bool counted = cls->getObjectCount() >= 0;
    auto cells = make<VectorObject>();
    cells->add(make<ObjectString>(cls->getClassName()));
    cells->add(integerCell(static_cast<long>(cls->getObjectSize())));
    cells->add(counted ? integerCell(cls->getObjectCount()) : empty);
    cells->add(counted ? integerCell(cls->getAllocCount()) : empty);
    cells->add(counted ? integerCell(cls->getFreeCount()) : empty);
    cells->add(make<ObjectString>(node->getBaseClassName()));
    cells->add(cls->getSchema() == ClassHelper::kNoSchema ? empty : integerCell(cls->getSchema()));
    cells->add(make<ObjectString>(pointerText(cls)));
    return cells;
}

Ref<ui::Menu> ObjectClassUI::getPopupMenu(app::ActionContext&)
{
    Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
    ui::MenuHelper::addItem(menu.get(), kSaveAsArchive, "Save As Archive...");
    ui::MenuHelper::addItem(menu.get(), kSaveToTable, "Save To Table");
    ui::MenuHelper::addItem(menu.get(), kSaveAsXml, "Save As XML...");
    return menu;
}

int ObjectClassUI::getCommandState(app::ActionContext& context, const String& command)
{
    ClassHelper* cls = classOfContext(context);
    if (!cls)
        return ui::STATE_NONE;
    const bool hasFields = cls->getFields().getFieldCount() > 0;
    if (command == String::valueOf(kSaveAsArchive) || command == String::valueOf(kSaveToTable))
        return hasFields ? ui::STATE_ENABLED : ui::STATE_DISABLED;
    // The program has no XML writer for objects yet.
    if (command == String::valueOf(kSaveAsXml))
        return ui::STATE_DISABLED;
    return ui::STATE_NONE;
}

void ObjectClassUI::doCommand(app::ActionContext& context, int command)
{
    ClassHelper* cls = classOfContext(context);
    if (!cls || (command != kSaveAsArchive && command != kSaveToTable && command != kSaveAsXml))
        return;
    // Set before the work starts, so a save that fails or gets no path still counts as handled.
    context.setHandled();
    if (command == kSaveToTable) {
        try {
            // A failed table creation is shown to the user here; other exception types pass on to
            // the caller.
            database::OdbcSchemaBuilder().createTables(&cls->getFields());
        } catch (const database::OdbcException& failure) {
            failure.showErrorMessage();
        }
    } else if (command == kSaveAsArchive) {
        const String path = ui::askSaveFile(cls->getClassName() + ".arc");
        if (!path.isEmpty())
            saveClassArchive(*cls, liveInstances(*cls), path);
    }
}

void registerProcessObjectUI(app::ObjectActions* actions)
{
    // The registration takes the handler's address, so the object has to outlast this call.
    static ObjectClassUI handler;
    if (actions)
        actions->registerObjectUI(&ObjectClass::staticClass(), &handler);
}

} // namespace olv::inspector
