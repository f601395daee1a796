/*
 * Supplies the tree, table, popup and commands for a parsed object, reading what it needs from the
 * action context passed to each call. Children come from the object itself once it proves to be an
 * ObjectTokenized; the icon comes from a chain of kind tests, after any member references have
 * been followed to their end. Popup commands go to the shared format and table functions, and
 * marking the context handled records that this handler dealt with the request. The handler keeps
 * no state between calls but its font, so one static instance serves all objects.
 * registerTokenObjectActions has to run before an ObjectActions can find it.
 */
#include "codemodel/ui/CodeBrowserUI.h"

#include "codemodel/Calls.h"
#include "codemodel/Classes.h"
#include "codemodel/Conditionals.h"
#include "codemodel/Methods.h"
#include "codemodel/ParsedDocumentTree.h"
#include "codemodel/PreprocessorStatements.h"
#include "codemodel/SimpleStatements.h"
#include "codemodel/ui/CodeModelUI.h"

#include "app/actions/ui/DataObjectUI.h"
#include "app/actions/ui/DocViewerRegistry.h"
#include "app/actions/ui/FormatCommands.h"
#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectMenus.h"

#include "platform/runtime/Collections.h"
#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/TokenizeObject.h"

namespace olv::codemodel {

namespace {

// Asked of every row of an opened code tree: the class record answers in a few pointer steps
// where a dynamic_cast compares type names along the class chain.
ObjectTokenized* tokenizedOf(const app::ActionContext& context)
{
    return asKindOf<ObjectTokenized>(context.object);
}

// Icons of the shared image list.
enum : int {
    kIconFolder = 0,
    kIconFolderOpen = 1,
    kIconInclude = 3,
    kIconDefault = 9,
    kIconTokenProp = 20,
    kIconInterfaceEntry = 26,
    kIconBlock = 28,
    kIconStatement = 40,
    kIconAssignment = 41,
    kIconCall = 42,
    kIconMacro = 43,
    kIconTypedef = 45,
    kIconLabel = 46,
    kIconConstant = 49,
};

// The icon of one object that is no member reference.
int iconOfKind(const Object* object, int flags)
{
    // The first match wins, so the order decides for an object that satisfies several tests. Keep
    // the narrow kinds ahead of the broad ones: an assignment, a constant or a call placed after
    // ExpressionC would show the default icon if it is also an expression.
    if (asKindOf<ConditionalC>(object) || asKindOf<BlockC>(object) || asKindOf<UnnamedBlockC>(object))
        return kIconBlock;
    if (asKindOf<ClassInterfaceC>(object))
        return kIconInterfaceEntry;
    if (asKindOf<ObjectBlock>(object))
        return flags != 0 ? kIconFolderOpen : kIconFolder;
    if (asKindOf<MacroC>(object))
        return kIconMacro;
    if (asKindOf<AssignmentExpressionC>(object))
        return kIconAssignment;
    if (asKindOf<ConstantC>(object))
        return kIconConstant;
    if (asKindOf<CallExpressionC>(object))
        return kIconCall;
    if (asKindOf<ExpressionC>(object))
        return kIconDefault;
    if (asKindOf<IncludePre>(object))
        return kIconInclude;
    if (asKindOf<TypedefStatementC>(object))
        return kIconTypedef;
    // A goto is excluded here so that it goes on to the statement test below instead of showing as
    // a label.
    if (asKindOf<LabelStatementC>(object) && !asKindOf<GotoStatementC>(object))
        return kIconLabel;
    if (asKindOf<StatementC>(object))
        return kIconStatement;
    if (asKindOf<ObjectTokenProp>(object))
        return kIconTokenProp;
    return kIconDefault;
}

const Object* rightOf(const Object* object)
{
    const auto* reference = asKindOf<ReferenceExpressionC>(object);
    return reference ? reference->getRight() : nullptr;
}

} // namespace

CodeBrowserUI::CodeBrowserUI() : m_font("Courier New", 0, 10) {}

// Follows right-hand sides until something other than a member reference is reached, then picks
// the icon by that object's kind. A reference with no right side ends the loop with null and gives
// the default icon.
int CodeBrowserUI::iconOf(const Object* object, int flags)
{
    // "a.b.c()" shows as the call. Chains are walked in a loop, as long as a damaged archive
    // makes them; one that runs into itself (the slow pointer is met) has nothing at its end.
    const Object* slow = object;
    bool step = false;
    // The slow pointer moves on every second pass. For r1 -> r2 -> r1 the pair (object, slow) runs
    // (r2, r1), (r1, r2), (r2, r2), and the third pass returns; a reference to itself is caught on
    // the first.
    while (asKindOf<ReferenceExpressionC>(object)) {
        object = rightOf(object);
        if (step)
            slow = rightOf(slow);
        step = !step;
        if (object && object == slow)
            return kIconDefault;
    }
    return object ? iconOfKind(object, flags) : kIconDefault;
}

bool CodeBrowserUI::hasChildren(app::ActionContext& context)
{
    ObjectTokenized* object = tokenizedOf(context);
    return object && object->hasChildren();
}

// Null, not an empty list, is returned for an object that is no ObjectTokenized.
Ref<VectorObject> CodeBrowserUI::getChildren(app::ActionContext& context)
{
    ObjectTokenized* object = tokenizedOf(context);
    return object ? object->getChildren() : nullptr;
}

Ref<VectorString> CodeBrowserUI::getColumnNames(app::ActionContext&)
{
    auto titles = make<VectorString>();
    titles->add("Text");
    return titles;
}

Ref<VectorObject> CodeBrowserUI::getColumnValues(app::ActionContext& context)
{
    // This test also guards the dereference of context.object in the fallback below.
    if (!tokenizedOf(context))
        return nullptr;
    auto values = make<VectorObject>();
    // The caption is asked of the registered handlers when the context carries them, so a table
    // row reads like the tree node; without them the object's own text is used.
    values->add(make<ObjectString>(context.objectActions ? context.objectActions->getCaption(context)
                                                         : context.object->toString()));
    return values;
}

Ref<Object> CodeBrowserUI::createViewer(app::ActionContext& context)
{
    // The viewer is made by name, so this code needs only the IObjectViewer interface and not the
    // viewer's class. If the interface isn't found, the result is returned as created, with no
    // object set.
    Ref<Object> viewer = globalRuntime().createObject("CppJavaTreeViewer");
    if (auto* shows = findInterface<app::IObjectViewer>(viewer.get())) {
        // The actions go in before the object, so that they are already in place when setObject
        // runs.
        shows->setObjectActions(context.objectActions ? context.objectActions
                                                      : app::ObjectActions::getGlobal());
        shows->setObject(context.object);
    }
    return viewer;
}

Ref<ui::Menu> CodeBrowserUI::getPopupMenu(app::ActionContext& context)
{
    // Other kinds get null with the context left unhandled.
    if (!asKindOf<ObjectBlock>(context.object) && !asKindOf<EnumC>(context.object))
        return nullptr;
    Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
    app::addFormatMenuItems(menu.get());
    ui::MenuHelper::addSeparator(menu.get());
    app::addObjectMenuItems(menu.get(), 0);
    if (asKindOf<ClassC>(context.object))
        app::addCreateTablesItem(menu.get());
    // Runs after the last item is added, because an item added later would miss the update.
    app::updateMenuState(menu.get(), context);
    context.setHandled();
    return menu;
}

ui::Font CodeBrowserUI::getFont(app::ActionContext&)
{
    return m_font;
}

int CodeBrowserUI::getIconIndex(app::ActionContext& context, int flags)
{
    context.setHandled();
    return iconOf(context.object, flags);
}

// The command arrives as text and is compared with the decimal form of each id, so 1110 matches
// "1110". An unknown command gives 0, as does the create-tables command on anything but a class.
int CodeBrowserUI::getCommandState(app::ActionContext& context, const String& command)
{
    const auto is = [&command](int id) {
        return command == String::valueOf(id);
    };
    if (is(app::kCmdCreateTables))
        return asKindOf<ClassC>(context.object) ? app::createTablesState() : 0;
    if (is(app::kCmdViewFormatted) || is(app::kCmdSaveFormatted))
        return 1;
    if (is(app::kCmdViewFormattedJava) || is(app::kCmdViewFormattedCpp))
        return 3;
    return 0;
}

void CodeBrowserUI::doCommand(app::ActionContext& context, int command)
{
    // 1108 is accepted and does nothing.
    constexpr int kCmdAccepted = 1108;
    // One default step serves all the format commands. It lives on this stack frame, and the Java
    // and C++ views receive its address.
    FormatStep plain;
    switch (command) {
    case kCmdAccepted:
        break;
    case app::kCmdViewFormatted:
        app::viewFormattedChosen(plain, context);
        break;
    // getCommandState reports this view and the C++ one as disabled, but doCommand does not
    // consult that state: a caller that sends the id still gets the view.
    case app::kCmdViewFormattedJava:
        app::viewFormattedJava(context, &plain);
        break;
    case app::kCmdViewFormattedCpp:
        app::viewFormattedCpp(context, &plain);
        break;
    case app::kCmdSaveFormatted:
        app::saveFormattedChosen(plain, context);
        break;
    case app::kCmdCreateTables:
        if (asKindOf<ClassC>(context.object))
            app::runCreateTables(context);
        // Returns past the setHandled below, whether or not the object was a class.
        return;
    default:
        return;
    }
    context.setHandled();
}

void registerTokenObjectActions(app::ObjectActions* actions)
{
    // The handlers are registered by address, so they are static in order to outlive this call.
    // Repeated calls pass the same three instances.
    static CodeBrowserUI handler;
    static ObjectCommentUI comments;
    static TokenizeObjectUI documents;
    if (actions) {
        actions->registerObjectUI(&ObjectTokenized::staticClass(), &handler);
        actions->registerObjectUI(&ObjectComment::staticClass(), &comments);
        actions->registerObjectUI(&TokenizeObject::staticClass(), &documents);
    }
    // Outside the test on purpose: with null actions the tree's classes are still registered with
    // the runtime.
    registerParsedDocumentClasses();
}

} // namespace olv::codemodel
