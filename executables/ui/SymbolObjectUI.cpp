/*
 * Gives the object tree its captions, properties, children and icons for the symbols of an image.
 * The handlers hold no state: each call takes the object from the context, casts it to the class
 * it serves, and answers with an empty, false or null result if the cast fails. Symbols are loaded
 * late, when a module or source file is asked for its children and its list is still empty. The
 * registration function at the end ties one handler to each symbol class.
 */
#include "executables/ui/SymbolObjectUI.h"

#include "executables/SymbolModel.h"

#include "app/actions/ui/ObjectActions.h"

#include "platform/runtime/CodeModule.h"
#include "platform/runtime/ObjectProps.h"

namespace olv::executables {

namespace {

// Every declared field of the object, as the generic inspector lists them.
Ref<VectorObject> fieldProperties(DataObject* object)
{
    return ObjectDataObject(Ref<DataObject>(object)).getProperties();
}

// A missing or empty list adds no node, so a module shows only the groups that have something in
// them. The items themselves go under the caption, not copies of them.
void addList(VectorObject& children, const char* caption, const ObjectGroup* list)
{
    if (!list || list->isEmpty())
        return;
    auto node = make<ObjectVector>(caption);
    for (const Ref<Object>& item : *list)
        node->add(item);
    children.add(node);
}

} // namespace

String SymbolPEObjectUI::getCaption(app::ActionContext& context)
{
    auto* symbol = dynamic_cast<SymbolPE*>(context.object);
    return symbol ? symbol->m_name : String();
}

bool SymbolPEObjectUI::hasProperties(app::ActionContext& context)
{
    return dynamic_cast<SymbolPE*>(context.object) != nullptr;
}

Ref<VectorObject> SymbolPEObjectUI::getProperties(app::ActionContext& context)
{
    auto* symbol = dynamic_cast<SymbolPE*>(context.object);
    if (!symbol)
        return nullptr;
    // The symbol's own fields come first and its child symbols are appended to the same list, so
    // nested symbols can be reached from the properties. A symbol without a child group shows its
    // fields alone.
    Ref<VectorObject> properties = fieldProperties(symbol);
    if (const ObjectGroup* children = symbol->getChildSymbols())
        for (const Ref<Object>& child : *children)
            properties->add(child);
    return properties;
}

// Functions are recognized by their class, types by class and then by tag, with 32 for a type of
// any other tag. An object that is neither gets 22.
int SymbolPEObjectUI::getIconIndex(app::ActionContext& context, int)
{
    Object* object = context.object;
    if (dynamic_cast<FunctionPE*>(object))
        return 21;
    if (auto* type = dynamic_cast<TypePE*>(object)) {
        switch (type->m_tag) {
        case TAG_Typedef:
            return 45;
        case TAG_UDT:
            return 24;
        case TAG_Enum:
            return 40;
        case TAG_FunctionType:
            return 23;
        default:
            return 32;
        }
    }
    return 22;
}

String FileLinePEObjectUI::getCaption(app::ActionContext& context)
{
    auto* line = dynamic_cast<FileLinePE*>(context.object);
    return line ? String::valueOf(static_cast<long long>(line->m_line)) : String();
}

bool FileLinePEObjectUI::hasProperties(app::ActionContext& context)
{
    return dynamic_cast<FileLinePE*>(context.object) != nullptr;
}

Ref<VectorObject> FileLinePEObjectUI::getProperties(app::ActionContext& context)
{
    auto* line = dynamic_cast<FileLinePE*>(context.object);
    return line ? fieldProperties(line) : nullptr;
}

String SourceFilePEObjectUI::getCaption(app::ActionContext& context)
{
    auto* file = dynamic_cast<SourceFilePE*>(context.object);
    return file ? file->m_strFileName : String();
}

bool SourceFilePEObjectUI::hasChildren(app::ActionContext& context)
{
    // Answers by class alone and loads nothing. This holds even for a file without lines, because
    // its path is listed as a child.
    return dynamic_cast<SourceFilePE*>(context.object) != nullptr;
}

Ref<VectorObject> SourceFilePEObjectUI::getChildren(app::ActionContext& context)
{
    auto* file = dynamic_cast<SourceFilePE*>(context.object);
    if (!file)
        return nullptr;
    auto children = make<VectorObject>();
    children->add(make<ObjectPropString>("Path", file->m_strPath));
    // An empty list counts as not yet loaded. The lines are read on the first request and reused
    // afterwards, while a file that yields none is asked again each time.
    if (file->getLines()->isEmpty())
        file->loadLines();
    for (const Ref<Object>& line : *file->getLines())
        children->add(line);
    return children;
}

String ModulePEObjectUI::getCaption(app::ActionContext& context)
{
    auto* module = dynamic_cast<ModulePE*>(context.object);
    return module ? module->m_strName : String();
}

bool ModulePEObjectUI::hasChildren(app::ActionContext& context)
{
    // True for a module that has not been loaded, so that asking whether it can be expanded does
    // not start the loading.
    return dynamic_cast<ModulePE*>(context.object) != nullptr;
}

Ref<VectorObject> ModulePEObjectUI::getChildren(app::ActionContext& context)
{
    auto* module = dynamic_cast<ModulePE*>(context.object);
    if (!module)
        return nullptr;
    // The function list alone decides whether to load: a module with no functions is loaded again
    // on each request, whatever its other lists hold.
    if (module->m_functions->isEmpty()) {
        // The wait cursor lives to the end of this block, so it covers the loading and not the
        // building of the list.
        WaitCursor waiting;
        module->load();
    }
    auto children = make<VectorObject>();
    // An error is listed first and does not end the method, so the groups that were filled still
    // appear below it.
    if (!module->getError().isEmpty())
        children->add(make<ObjectPropString>("Error", module->getError()));
    addList(*children, "Source Files", module->m_files.get());
    addList(*children, "Types", module->m_types.get());
    addList(*children, "Exports", module->m_exports.get());
    addList(*children, "Functions", module->m_functions.get());
    addList(*children, "Variables", module->m_data.get());
    return children;
}

void registerSymbolObjectUI(app::ObjectActions* actions)
{
    // The registry is given the addresses of these handlers, so they are static and outlive the
    // call.
    static SymbolPEObjectUI symbol;
    static FileLinePEObjectUI line;
    static SourceFilePEObjectUI file;
    static ModulePEObjectUI module;
    // Comes before the null check, so a caller without an action registry still gets the symbol
    // classes registered.
    registerSymbolClasses();
    if (!actions)
        return;
    actions->registerObjectUI(&SymbolPE::staticClass(), &symbol);
    actions->registerObjectUI(&FileLinePE::staticClass(), &line);
    actions->registerObjectUI(&SourceFilePE::staticClass(), &file);
    actions->registerObjectUI(&ModulePE::staticClass(), &module);
}

} // namespace olv::executables
