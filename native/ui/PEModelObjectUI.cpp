/*
 * Gives the tree nodes of a PE image their children, captions, icons, menus and commands. The
 * handlers keep no state of their own: each call casts the object in the context to the type it
 * serves, and most answer false, null, 0 or nothing at all for another type. Opening a node can
 * start work, since an image still pending is analysed when its children or call graphs are asked
 * for, and a single unsized function is scanned on its own. registerPEModelObjectUI ties the
 * handlers to the model's classes.
 */
#include "native/ui/PEModelObjectUI.h"

#include "native/ui/DecompiledCodeUI.h"

#include "native/CallGraphBuilder.h"
#include "native/DecompilerNodes.h"
#include "native/MethodScan.h"
#include "native/ObjectExe.h"
#include "native/ObjectFilePE.h"
#include "native/PEStatistics.h"
#include "native/X86Instructions.h"

#include "codemodel/Statements.h"

#include "app/actions/ui/DocViewerRegistry.h"
#include "app/actions/ui/FormatCommands.h"
#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectMenus.h"

#include "parsing/TokenDictionaryVector.h"

#include "platform/runtime/ObjectByteArray.h"
#include "platform/ui/Component.h"
#include "platform/ui/TabSheet.h"

#include "platform/runtime/CodeModule.h"
#include "platform/runtime/Collections.h"

namespace olv::native {

bool StaticObjectPEUI::hasChildren(app::ActionContext& context)
{
    auto* object = dynamic_cast<StaticObjectPE*>(context.object);
    return object && object->hasChildren();
}

Ref<VectorObject> StaticObjectPEUI::getChildren(app::ActionContext& context)
{
    auto* object = dynamic_cast<StaticObjectPE*>(context.object);
    if (!object)
        return nullptr;
    Ref<VectorObject> children = object->getChildren();
    // An exported variable or table shows the name it is exported by first.
    String exportName;
    // The two export classes are tried in turn, as each has its own getExportName. Any other
    // descriptor leaves the name empty and the children as they are.
    if (auto* variable = asKindOf<VariablePEExport>(object->getDescriptor()))
        exportName = variable->getExportName();
    else if (auto* table = asKindOf<VariablePEVftableExport>(object->getDescriptor()))
        exportName = table->getExportName();
    if (!exportName.isEmpty())
        children->add(0, make<ObjectString>(exportName));
    return children;
}

bool VariableDataPEUI::hasChildren(app::ActionContext& context)
{
    auto* view = dynamic_cast<VariableDataPE*>(context.object);
    return view && view->hasChildren();
}

Ref<VectorObject> VariableDataPEUI::getChildren(app::ActionContext& context)
{
    auto* view = dynamic_cast<VariableDataPE*>(context.object);
    return view ? view->getChildren() : nullptr;
}

// This handler serves variables as well as functions, so the caption works for any object. The
// other methods cast to MethodPE and give a variable no children, no icon and no menu.
String ImageMemberUI::getCaption(app::ActionContext& context)
{
    return context.object ? context.object->toString() : String();
}

bool ImageMemberUI::hasChildren(app::ActionContext& context)
{
    auto* function = dynamic_cast<MethodPE*>(context.object);
    return function && function->hasChildren();
}

namespace {

// Where the function at the address may reach: the next object's start on the pages after it,
// else the end of the code part it lies in.
std::uint32_t reachOf(const ObjectFilePE& image, std::uint32_t address)
{
    // Starting from the address itself means that an address outside every code range gets an
    // extent of zero.
    std::uint32_t end = address;
    if (const SectionRange* code = image.getCodeRange(); code && code->contains(address))
        end = code->address + code->size;
    for (const SectionRange& extra : image.getExtraCodeRanges())
        if (extra.contains(address))
            end = extra.address + extra.size;
    const auto& pages = image.getPages();
    // Pages are keyed by address divided by the page size, so the search starts at the page that
    // holds the address, or at the next one present. With pages of 0x1000 bytes, 0x401234 starts
    // at key 0x401.
    for (auto it = pages.lower_bound(address / ObjectFilePE::kPageSize); it != pages.end(); ++it) {
        // The keys rise with the address, so once a page starts at or past the end, no later page
        // can shorten the extent.
        if (it->second->getFirstAddress() >= end)
            break;
        for (const Ref<Object>& object : it->second->getObjects()) {
            // Zeroed for each object, so one whose range is not filled in fails the test below and
            // is passed over.
            std::uint32_t start = 0, size = 0;
            ObjectFilePE::getAddressRange(object.get(), start, size);
            // The first object that starts after the address ends the search, which takes the
            // objects of a page to be in address order. The result never goes past the end of the
            // code: with code up to 0x3000, an object at 0x1080 gives 0x1080 and one at 0x3010
            // gives 0x3000.
            if (start > address)
                return std::min(start, end);
        }
    }
    return end;
}

// A function of an image that is not analysed yet, opened before its extent is known (an
// export or the entry point as the reader made it), is scanned on its own.
void scanWhenUnsized(MethodPE& function)
{
    ObjectFilePE* image = function.getOwner();
    // Only a pending image qualifies, because otherwise the analysis of the whole image is
    // responsible for the sizes. Imports and addresses outside the code have no body here to scan.
    // A size other than zero also ends it, so a function sized below is not scanned again when its
    // node is reopened.
    if (!image || image->getAnalysisState() != ObjectFilePE::kAnalysisPending || function.getSize() != 0 ||
        function.isKindOf(&MethodPEImport::staticClass()) || !image->isCodeAddress(function.getOffset()))
        return;
    // The extent is stored before the scan because the scan is handed nothing but the function. A
    // function at 0x401000 whose next neighbour starts at 0x401080 gets a size of 0x80.
    function.setSize(reachOf(*image, function.getOffset()) - function.getOffset());
    MethodScan scan(&function);
    scan.run(true);
}

// The functions a list links to, in its order.
void appendFunctions(VectorObject& children, const ObjectGroup* list)
{
    if (!list)
        return;
    for (int i = 0; i < list->size(); ++i) {
        Object* item = list->get(i);
        // An entry may be a weak link to a function instead of the function itself; the link is
        // followed so that the child is the real function and can be opened. Entries that turn out
        // not to be functions are left out.
        if (auto* link = dynamic_cast<ObjectAggregateWeak*>(item))
            item = link->getAggregate();
        if (auto* callee = asKindOf<MethodPE>(item))
            children.add(Ref<Object>(callee));
    }
}

// A named list of the model's, left out when empty.
void appendList(VectorObject& children, const char* name, const ObjectGroup* list)
{
    if (!list || list->isEmpty())
        return;
    // The items go into a new node, so the function's own list stays untouched while the objects
    // in it are shared.
    auto node = make<ObjectVector>(name);
    for (const Ref<Object>& item : *list)
        node->add(item);
    children.add(node);
}

// What the function is declared as and linked to: its return type, calling convention and
// modifiers, its export name, its labels and its lists.
void appendDescription(VectorObject& children, const MethodPE& function)
{
    if (const TypeBase* type = function.getReturnType())
        children.add(make<ObjectPropString>("Return Type", type->toString()));
    // The call type is the index into these names, so their order must match its values 0 to 3.
    // Any other value adds no line.
    static const char* const conventions[] = {"stdcall", "C", "fastcall", "objectcall"};
    if (const int kind = function.getCallType(); kind >= 0 && kind < 4)
        children.add(make<ObjectPropString>("Calling Convention", conventions[kind]));
    if (const String modifiers = function.getModifiers(); !modifiers.isEmpty())
        children.add(make<ObjectPropString>("Modifiers", modifiers));
    if (const auto* exported = asKindOf<MethodPEExport>(&function);
        exported && !exported->getExportName().isEmpty())
        children.add(make<ObjectString>(exported->getExportName()));
    if (const IntegerSet* labels = function.getLabels(); labels && !labels->isEmpty())
        children.add(make<ObjectIntegerSet>("Labels", *labels));
    appendList(children, "Externals", function.getExternals());
    appendList(children, "Calls", function.getCalls());
    appendList(children, "External Gotos", function.getExternalGotos());
    appendList(children, "Referenced By", function.getReferences());
    appendList(children, "Callers", function.getCallers());
    appendList(children, "Jumps", function.getJumps());
}

} // namespace

// The function's own children come first, then the functions it calls, those it jumps to, and last
// its description. A function that is both called and jumped to appears once for each.
Ref<VectorObject> ImageMemberUI::getChildren(app::ActionContext& context)
{
    auto* function = dynamic_cast<MethodPE*>(context.object);
    if (!function)
        return nullptr;
    // The scan has to come before anything is read, so that the children and lists below belong to
    // a function whose extent is known.
    scanWhenUnsized(*function);
    Ref<VectorObject> children = function->getChildren();
    // The functions it calls and jumps to, each to be opened in turn.
    if (children) {
        // The "C++" block is shown as the function's C, which needs the function.
        for (int i = 0; i < children->size(); ++i)
            if (auto* block = asKindOf<codemodel::BlockC>(children->get(i)); block && !block->getParent())
                block->setParent(function, function->getDictionary());
        appendFunctions(*children, function->getCalls());
        appendFunctions(*children, function->getExternalGotos());
        // The calls and jumps just added as openable functions show up here again, grouped under
        // "Calls" and "External Gotos" beside the other lists.
        appendDescription(*children, *function);
    }
    return children;
}

int ImageMemberUI::getIconIndex(app::ActionContext& context, int)
{
    auto* function = dynamic_cast<MethodPE*>(context.object);
    if (!function)
        return -1;
    const int kind = function->getCallType();
    const std::uint32_t flags = function->getFlagsPE();
    // Handlers, irregular and undecorated functions get -1. So do functions with final parameters,
    // unless their call type is still unknown: final parameters with an unknown type go on to the
    // choice below.
    if (kind == MethodPE::kCallHandler || kind == MethodPE::kCallIrregular ||
        (flags & MethodPE::kUndecorated) ||
        ((flags & MethodPE::kParametersFinal) && kind != MethodPE::kCallUnknown))
        return -1;
    return function->isStatic() ? 0x200017 : 0x200015;
}

Ref<ui::Menu> ImageMemberUI::getPopupMenu(app::ActionContext& context)
{
    if (!dynamic_cast<MethodPE*>(context.object))
        return nullptr;
    Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
    app::addFormatMenuItems(menu.get());
    ui::MenuHelper::addSeparator(menu.get());
    app::addObjectMenuItems(menu.get(), 0);
    // The state is updated once all items are in the menu, so that the format items and the object
    // items are both covered.
    app::updateMenuState(menu.get(), context);
    context.setHandled();
    return menu;
}

int ImageMemberUI::getCommandState(app::ActionContext& context, const String& command)
{
    return DecompiledCodeUI::formatCommandState(context.object, command);
}

void ImageMemberUI::doCommand(app::ActionContext& context, int id)
{
    DecompiledCodeUI::doFormatCommand(context, id);
}

// Answers from the type alone, so drawing the node does not start the analysis; that waits until
// the children are asked for.
bool ImageCodeUI::hasChildren(app::ActionContext& context)
{
    return dynamic_cast<ObjectFilePE*>(context.object) != nullptr;
}

Ref<VectorObject> ImageCodeUI::getChildren(app::ActionContext& context)
{
    auto* image = dynamic_cast<ObjectFilePE*>(context.object);
    if (!image)
        return nullptr;
    // Only the first opening pays for the analysis. The wait cursor lives in this block and is
    // gone again before the children are gathered.
    if (image->getAnalysisState() == ObjectFilePE::kAnalysisPending) {
        WaitCursor waiting;
        image->ensureAnalyzed();
    }
    Ref<VectorObject> children = image->getChildren();
    // The statistics and totals go in front of the pages, which the image lists last.
    int at = children->size();
    // Walks back over the pages at the end of the list. With ten children of which the last six
    // are pages, the position becomes 4 and the new nodes go in at 4, 5 and 6. Without pages it
    // stays at the end.
    while (at > 0 && asKindOf<PagePE>(children->get(at - 1)))
        --at;
    std::vector<Ref<Object>> nodes{make<FunctionStatisticsPE>(image), make<VariableStatisticsPE>(image)};
    // The total is counted in 64 bits but the property holds an int, so a larger value is shown as
    // INT32_MAX instead of wrapping.
    const std::int64_t padding = paddingTotal(*image);
    nodes.push_back(
        make<ObjectPropInt>("Padding", static_cast<int>(std::min<std::int64_t>(padding, INT32_MAX))));
    // The node appears only when there are switch tables, with one line for each address range,
    // such as "0x401200 - 0x40121f".
    if (const IntegerSet* switches = image->getSwitchTableSet(); switches && !switches->isEmpty()) {
        auto tables = make<ObjectVector>("Switch Tables");
        for (const IntegerSet::Range& range : switches->ranges())
            tables->addString(String::format("0x%x - 0x%x", range.first, range.last));
        nodes.push_back(tables);
    }
    // Moving the position on with each insertion keeps the nodes in the order they were listed; a
    // fixed position would reverse them.
    for (Ref<Object>& node : nodes)
        children->add(at++, std::move(node));
    return children;
}

// Returns true only when the tab was really added. An image without a dictionary, a missing tab
// sheet or a viewer that cannot be created leaves the tabs unchanged.
bool ImageCodeUI::addViewerTabs(app::ActionContext& context, ui::ITabSheet* tabs)
{
    auto* image = dynamic_cast<ObjectFilePE*>(context.object);
    if (!image || !image->getDictionary() || !tabs)
        return false;
    // The viewer is created by its registered name, so its two sides, the object viewer and the
    // visible component, are looked up separately and both must be there.
    Ref<Object> viewer = globalRuntime().createObject("ObjectTreeViewer");
    auto* objectViewer = findInterface<app::IObjectViewer>(viewer.get());
    const Ref<ui::Component> component = ui::componentOf(viewer.get());
    if (!objectViewer || !component)
        return false;
    // The actions go in before the object, so the viewer already has them when it receives its
    // content.
    if (context.objectActions)
        objectViewer->setObjectActions(context.objectActions);
    objectViewer->setObject(
        make<parsing::TokenDictionaryVector>(Ref<TokenDictionary>(image->getDictionary())).get());
    tabs->addTab(component.get(), "Token Dictionary");
    return true;
}

Ref<ui::Menu> ImageCodeUI::getPopupMenu(app::ActionContext& context)
{
    if (!dynamic_cast<ObjectFilePE*>(context.object))
        return nullptr;
    Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
    // These three ids are also tested in getCommandState and doCommand; a new graph command has to
    // be added in all three places.
    ui::MenuHelper::addItem(menu.get(), kCmdCallGraph, "Call Graph");
    ui::MenuHelper::addItem(menu.get(), kCmdCallTree, "Call Tree");
    ui::MenuHelper::addItem(menu.get(), kCmdCallerTree, "Caller Tree");
    ui::MenuHelper::addSeparator(menu.get());
    app::addObjectMenuItems(menu.get(), 0);
    app::updateMenuState(menu.get(), context);
    context.setHandled();
    return menu;
}

int ImageCodeUI::getCommandState(app::ActionContext& context, const String& command)
{
    if (!dynamic_cast<ObjectFilePE*>(context.object))
        return 0;
    // The graph commands are enabled even while the image is still pending, because doCommand
    // completes the analysis first.
    for (int id : {kCmdCallGraph, kCmdCallTree, kCmdCallerTree})
        if (command == String::valueOf(id))
            return 1;
    return 0;
}

void ImageCodeUI::doCommand(app::ActionContext& context, int id)
{
    auto* image = dynamic_cast<ObjectFilePE*>(context.object);
    // The range test relies on the three ids being consecutive, with the call graph first and the
    // caller tree last. Ids outside it return before setHandled, so the other items of the menu
    // remain open to other handlers.
    if (!image || !context.objectActions || id < kCmdCallGraph || id > kCmdCallerTree)
        return;
    // Handled here whatever comes of it: a command left unhandled goes on to the frame's
    // listeners, which hand it back to this node and open a second window.
    context.setHandled();
    // Lasts to the end of the method, so it covers the analysis, the building of the model and the
    // opening of the window.
    WaitCursor waiting;
    if (image->getAnalysisState() == ObjectFilePE::kAnalysisPending)
        image->ensureAnalyzed();
    const CallGraphBuilder builder;
    Ref<Object> model;
    const char* title = "Call Graph";
    if (id == kCmdCallGraph)
        model = builder.buildCallGraph(*image);
    else if (id == kCmdCallTree)
        model = builder.buildCallTree(*image), title = "Call Tree";
    else
        model = builder.buildCallerTree(*image), title = "Caller Tree";
    // Without a model no window opens, yet the command stays marked as handled.
    if (!model)
        return;
    // The call graph is drawn by a graph viewer, while both trees use the object tree viewer. The
    // code below reaches either one through the same interface.
    const Ref<Object> viewer =
        globalRuntime().createObject(id == kCmdCallGraph ? "GraphViewer" : "ObjectTreeViewer");
    auto* objectViewer = findInterface<app::IObjectViewer>(viewer.get());
    const Ref<ui::Component> component = ui::componentOf(viewer.get());
    if (!objectViewer || !component)
        return;
    objectViewer->setObjectActions(context.objectActions);
    objectViewer->setObject(model.get());
    const Ref<Object> frame = context.objectActions->showViewer(component.get(), title);
    // Only the two tree windows get the fixed-width font. The frame may be missing, in which case
    // there is nothing to set.
    if (id != kCmdCallGraph && frame)
        if (const Ref<ui::Component> window = ui::componentOf(frame.get()))
            window->setFont(ui::Font("Courier New", ui::Font::PLAIN, 10));
}

bool ObjectExeObjectUI::hasChildren(app::ActionContext& context)
{
    auto* exe = dynamic_cast<ObjectExe*>(context.object);
    // An image is enough even when the list is empty, because getChildren then still adds the
    // pages node.
    return exe && (exe->size() > 0 || exe->getImage());
}

Ref<VectorObject> ObjectExeObjectUI::getChildren(app::ActionContext& context)
{
    auto* exe = dynamic_cast<ObjectExe*>(context.object);
    if (!exe)
        return nullptr;
    // A new list takes the items, so the pages node is added to this view of the executable and
    // not to the executable itself.
    auto children = make<VectorObject>(exe->items());
    if (ObjectFilePE* image = exe->getImage()) {
        // In front of the image's "Code" node, which stays the last child.
        const int at = children->indexOf(image);
        // If the image stands at position 2, the pages node takes 2 and the image moves to 3. If
        // the image is not among the items, the pages node goes at the end.
        children->add(at < 0 ? children->size() : at, make<PagesCollectionPE>(image));
    }
    return children;
}

bool PagePEObjectUI::hasChildren(app::ActionContext& context)
{
    auto* page = dynamic_cast<PagePE*>(context.object);
    // Relocations alone are enough, so a page without objects can still be opened to show them.
    return page && (!page->isEmpty() || !page->getRelocations().empty());
}

Ref<VectorObject> PagePEObjectUI::getChildren(app::ActionContext& context)
{
    auto* page = dynamic_cast<PagePE*>(context.object);
    if (!page)
        return nullptr;
    // The relocations follow the page's objects, so that the first child is still the first
    // object found on the page.
    auto children = make<VectorObject>(page->getObjects());
    // A page without relocations gives either no list or an empty one; neither adds a node.
    if (Ref<ObjectVector> relocations = makePageRelocations(*page); relocations && !relocations->isEmpty())
        children->add(relocations);
    return children;
}

bool InstructionObjectUI::hasChildren(app::ActionContext& context)
{
    auto* instruction = dynamic_cast<x86::Instruction*>(context.object);
    return instruction && instruction->getLength() > 0;
}

Ref<VectorObject> InstructionObjectUI::getChildren(app::ActionContext& context)
{
    auto* instruction = dynamic_cast<x86::Instruction*>(context.object);
    if (!instruction)
        return nullptr;
    const std::span<const std::uint8_t> bytes = instruction->getBytes();
    // The length is kept between 0 and the bytes at hand: a length of 7 with 3 bytes left shows 3.
    // A negative length is raised to 0 before the cast, since as an unsigned number it would
    // become huge and lose its meaning as a limit.
    const auto length = static_cast<std::uint32_t>(
        std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(std::max(instruction->getLength(), 0))));
    auto children = make<VectorObject>();
    children->add(make<ObjectBinaryVector>("Bytes", bytes.data(), 0, length));
    return children;
}

int InstructionObjectUI::getIconIndex(app::ActionContext&, int)
{
    return 40;
}

bool GotoMethodPEObjectUI::hasChildren(app::ActionContext& context)
{
    auto* jump = dynamic_cast<GotoMethodPE*>(context.object);
    // A jump whose target function is not known has nothing to open.
    return jump && jump->getMethod();
}

Ref<VectorObject> GotoMethodPEObjectUI::getChildren(app::ActionContext& context)
{
    auto* jump = dynamic_cast<GotoMethodPE*>(context.object);
    if (!jump || !jump->getMethod())
        return nullptr;
    auto children = make<VectorObject>();
    // The target function itself is the child, so opening it goes on through ImageMemberUI, the
    // handler registered for functions.
    children->add(Ref<Object>(jump->getMethod()));
    return children;
}

Ref<ui::Menu> FilterVectorPEObjectUI::getPopupMenu(app::ActionContext& context)
{
    Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
    app::addFormatMenuItems(menu.get());
    ui::MenuHelper::addSeparator(menu.get());
    app::addObjectMenuItems(menu.get(), 0);
    app::updateMenuState(menu.get(), context);
    context.setHandled();
    return menu;
}

// Just two of the four format commands that a function offers are enabled for a filter list; the
// Java and C++ forms give 0.
int FilterVectorPEObjectUI::getCommandState(app::ActionContext& context, const String& command)
{
    if (!dynamic_cast<FilterVectorPE*>(context.object))
        return 0;
    // Both format items: a disabled "Save Formatted..." would leave the menu's item dead.
    return command == String::valueOf(app::kCmdViewFormatted) ||
                   command == String::valueOf(app::kCmdSaveFormatted)
               ? 1
               : 0;
}

void FilterVectorPEObjectUI::doCommand(app::ActionContext& context, int id)
{
    auto* filter = dynamic_cast<FilterVectorPE*>(context.object);
    if (!filter)
        return;
    // The list goes to the formatter as a vector, so each of its objects passes the image's
    // format step; named as the node, which titles the printed text's window.
    auto listed = make<ObjectVector>(filter->toString());
    // Without children the list stays empty, and the format command still runs on it.
    if (const Ref<VectorObject> children = filter->getChildren())
        for (const Ref<Object>& child : children->items())
            listed->add(child);
    // The formatter works on the object in its context, so the list gets a context of its own,
    // built from the caller's.
    app::ActionContext each(listed.get(), context);
    app::doFormatCommand(each, id);
    // Flags set while formatting land in the inner context and would be lost with it. Merging them
    // back lets the caller see them, and the flags it already had are kept.
    context.flags |= each.flags;
}

// The handlers are registered by address, so they are static and live until the program ends.
// Further calls pass the same handlers to other action sets, which works because everything about
// the current node comes in through the context.
void registerPEModelObjectUI(app::ObjectActions* actions)
{
    static StaticObjectPEUI staticObject;
    static VariableDataPEUI dataView;
    static ImageMemberUI members;
    static ImageCodeUI image;
    static DecompiledCodeUI decompiled;
    static ObjectExeObjectUI exe;
    static PagePEObjectUI page;
    static InstructionObjectUI instruction;
    static GotoMethodPEObjectUI jump;
    static FilterVectorPEObjectUI filter;
    if (!actions)
        return;
    // The model's classes are registered before any handler is attached to them.
    registerPEModelClasses();
    actions->registerObjectUI(&MethodPE::staticClass(), &members);
    actions->registerObjectUI(&VariablePE::staticClass(), &members);
    actions->registerObjectUI(&StaticObjectPE::staticClass(), &staticObject);
    actions->registerObjectUI(&VariableDataPE::staticClass(), &dataView);
    actions->registerObjectUI(&ObjectFilePE::staticClass(), &image);
    actions->registerObjectUI(&codemodel::BlockC::staticClass(), &decompiled);
    actions->registerObjectUI(&ObjectExe::staticClass(), &exe);
    actions->registerObjectUI(&PagePE::staticClass(), &page);
    actions->registerObjectUI(&x86::Instruction::staticClass(), &instruction);
    actions->registerObjectUI(&GotoMethodPE::staticClass(), &jump);
    actions->registerObjectUI(&FilterVectorPE::staticClass(), &filter);
}

} // namespace olv::native
