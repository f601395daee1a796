/*
 * Supplies the captions, icons, child rows, table columns and menu commands for the debugger's
 * records, with one ObjectUI class for each kind of record. The actions framework passes the
 * record in a context; a method casts it to its own type, and marks the context handled once it
 * has an answer. The classes hold no state of their own: what they show comes from the record, and
 * whatever needs a live debugger goes through suspendedDebugger, which gives none while the
 * program runs. registerDebuggerItemUIs ties the classes to the record types and sets up the rest
 * of the debugger's windows.
 */
#include "build/debugger/ui/DebuggerItemUIs.h"

#include "build/debugger/DebuggerModel.h"
#include "build/debugger/ui/DebugState.h"
#include "build/debugger/ui/DebuggerDialogs.h"
#include "build/debugger/ui/EditorBreakpoints.h"

#include "app/actions/ui/ObjectMenus.h"
#include "app/actions/ui/ObjectUI.h"

#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/Values.h"

namespace olv::build {

namespace {

constexpr int kIconFrame = 9, kIconActiveThread = 42, kIconField = 20, kIconVariable = 24;
// getCommandState compares these ids as decimal text, so a changed number must be changed there
// too.
constexpr int kCmdSuspend = 1063, kCmdResume = 1064, kCmdSetActive = 1065;

// The running debugger while it is suspended, else none.
Ref<IDebugger> suspendedDebugger()
{
    Ref<IDebugger> debugger = ObjectDebugger::getGlobal()->getDebugger();
    return debugger && debugger->isSuspended() && !debugger->isFinished() ? debugger : nullptr;
}

class CallStackItemUI : public app::ObjectUI {
public:
    String getCaption(app::ActionContext& context) override
    {
        auto* f = dynamic_cast<CallStackItem*>(context.object);
        if (!f)
            return {};
        StringBuffer text(128);
        // The module stands in for the source: it is shown only when the frame names no file.
        if (!f->m_strModuleName.isEmpty() && f->m_strFileName.isEmpty())
            text.append(f->m_strModuleName).append(String(" "));
        if (!f->m_strClassName.isEmpty())
            text.append(f->m_strClassName).append(String("."));
        if (!f->m_strMethodName.isEmpty()) {
            text.append(f->m_strMethodName);
            // A line of zero or less counts as unknown and is left out, as is the line of a frame
            // without a method name.
            if (f->m_line > 0)
                text.append(String(" line ")).append(String::valueOf(f->m_line));
        }
        if (f->m_address != 0)
            text.append(String(" 0x")).append(Integer::toHexString(static_cast<int>(f->m_address)));
        context.setHandled();
        return text.toString();
    }
    int getIconIndex(app::ActionContext& context, int) override
    {
        context.setHandled();
        return kIconFrame;
    }
};

// The headings of the thread table, built on first use and shared by later calls. Their order must
// match the values getColumnValues adds, since a value belongs to a heading by position alone.
const Ref<VectorString>& threadColumns()
{
    static const Ref<VectorString> names = [] {
        auto list = make<VectorString>();
        for (const char* name : {"Id", "Priority", "Suspend", "Function"})
            list->add(name);
        return list;
    }();
    return names;
}

// Shows a thread as a caption, as named properties and as a table row, and carries out the thread
// commands. Reading a record works at any time, but the menu, the commands and the active thread's
// icon need a suspended debugger.
class ThreadDataUI : public app::ObjectUI {
public:
    String getCaption(app::ActionContext& context) override
    {
        auto* t = dynamic_cast<ThreadData*>(context.object);
        if (!t)
            return {};
        context.setHandled();
        return "[" + String::valueOf(t->m_id) + "] " + String::valueOf(t->m_priority);
    }
    bool hasProperties(app::ActionContext& context) override
    {
        return dynamic_cast<ThreadData*>(context.object);
    }
    Ref<VectorObject> getProperties(app::ActionContext& context) override
    {
        auto* t = dynamic_cast<ThreadData*>(context.object);
        if (!t)
            return nullptr;
        auto out = make<VectorObject>();
        out->add(make<ObjectPropInt>("Id", t->m_id));
        out->add(make<ObjectPropInt>("Priority", t->m_priority));
        out->add(make<ObjectPropInt>("Suspend", t->m_suspendCount));
        out->add(make<ObjectPropString>("Function", t->m_strFunctionName));
        context.setHandled();
        return out;
    }
    Ref<VectorString> getColumnNames(app::ActionContext& context) override
    {
        context.setHandled();
        return threadColumns();
    }
    Ref<VectorObject> getColumnValues(app::ActionContext& context) override
    {
        auto* t = dynamic_cast<ThreadData*>(context.object);
        if (!t)
            return nullptr;
        // Id, priority, suspend count and function, in the order of threadColumns.
        auto out = make<VectorObject>();
        out->add(make<Integer>(t->m_id));
        out->add(make<Integer>(t->m_priority));
        out->add(make<Integer>(t->m_suspendCount));
        out->add(make<ObjectString>(t->m_strFunctionName));
        context.setHandled();
        return out;
    }
    int getIconIndex(app::ActionContext& context, int) override
    {
        context.setHandled();
        const Ref<IDebugger> debugger = suspendedDebugger();
        const Ref<ThreadData> active = debugger ? debugger->getActiveThread() : nullptr;
        // The active thread is recognised by object identity, not by its id, so a separate record
        // of the same thread gets the plain icon.
        return active && active.get() == context.object ? kIconActiveThread : kIconFrame;
    }
    Ref<ui::Menu> getPopupMenu(app::ActionContext& context) override
    {
        const Ref<IDebugger> debugger = suspendedDebugger();
        // Only debuggers that declare kThreadMenu get this menu; for the others the context stays
        // unhandled.
        if (!debugger || !(debugger->getFlags() & IDebugger::kThreadMenu))
            return nullptr;
        const Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
        ui::MenuHelper::addItem(menu.get(), kCmdSuspend, "Suspend");
        ui::MenuHelper::addItem(menu.get(), kCmdResume, "Resume");
        ui::MenuHelper::addItem(menu.get(), kCmdSetActive, "Set Active");
        ui::MenuHelper::addSeparator(menu.get());
        app::addObjectMenuItems(menu.get(), 0);
        // Runs after both groups of items are in the menu, so that it covers the general object
        // commands as well as the three thread commands.
        app::updateMenuState(menu.get(), context);
        context.setHandled();
        return menu;
    }
    int getCommandState(app::ActionContext&, const String& command) override
    {
        return command == "1063" || command == "1064" || command == "1065" ? 1 : 0;
    }
    void doCommand(app::ActionContext& context, int id) override
    {
        auto* t = dynamic_cast<ThreadData*>(context.object);
        // Looked up again instead of relying on the menu having been shown, because the program
        // may have resumed or ended since. In that case the command does nothing and stays
        // unhandled.
        const Ref<IDebugger> debugger = suspendedDebugger();
        if (!t || !debugger)
            return;
        if (id == kCmdSuspend)
            debugger->suspendThread(t);
        else if (id == kCmdResume)
            debugger->resumeThread(t);
        else if (id == kCmdSetActive)
            debugger->setActiveThread(t);
        else
            return;
        context.setHandled();
    }
};

// Shows an object variable whose fields are fetched from the debugger on demand, when its children
// are first asked for.
class VarDataObjectUI : public app::ObjectUI {
public:
    String getCaption(app::ActionContext& context) override
    {
        auto* v = dynamic_cast<VarDataObject*>(context.object);
        if (!v)
            return {};
        String text = (v->m_varName ? v->m_varName->getQualifiedName() : String()) + " ";
        if (!v->m_strTypePackage.isEmpty())
            text = text + v->m_strTypePackage + ".";
        if (!v->m_strTypeClassName.isEmpty())
            text = text + " : " + v->m_strTypeClassName;
        context.setHandled();
        return text + " id = " + String::valueOf(v->m_id);
    }
    bool hasChildren(app::ActionContext& context) override
    {
        // True even before any field is known, so that the row can be opened; opening it is what
        // fetches the fields.
        return dynamic_cast<VarDataObject*>(context.object);
    }
    Ref<VectorObject> getChildren(app::ActionContext& context) override
    {
        auto* v = dynamic_cast<VarDataObject*>(context.object);
        if (!v)
            return nullptr;
        // The debugger is asked once per record. m_expanded keeps an object that really has no
        // fields from being asked for again, and it stays false while no suspended debugger is
        // there, so a later opening can still fetch them.
        if (v->m_fields->isEmpty() && !v->m_expanded)
            if (const Ref<IDebugger> debugger = suspendedDebugger()) {
                v->m_expanded = true;
                debugger->expand(v);
            }
        // A fresh list joins the entries of m_type, which may be null, with the fields after them;
        // the record's own lists are left unchanged.
        auto out = make<VectorObject>();
        for (const VectorObject* list : {v->m_type.get(), v->m_fields.get()})
            if (list)
                for (const Ref<Object>& o : *list)
                    out->add(o);
        context.setHandled();
        return out;
    }
    int getIconIndex(app::ActionContext& context, int) override
    {
        auto* v = dynamic_cast<VarDataObject*>(context.object);
        context.setHandled();
        // A name with a parent is a member of another variable and gets the field icon; a name
        // without one gets the variable icon.
        return v && v->m_varName && v->m_varName->m_parent ? kIconField : kIconVariable;
    }
};

// Shows a variable that carries its value as text. Its children, if it has some, are already in
// m_type, so opening it needs no debugger.
class VarDataOtherUI : public app::ObjectUI {
public:
    String getCaption(app::ActionContext& context) override
    {
        auto* v = dynamic_cast<VarDataOther*>(context.object);
        if (!v)
            return {};
        context.setHandled();
        return (v->m_varName ? v->m_varName->getQualifiedName() : String()) + " = " + v->m_strValue;
    }
    bool hasChildren(app::ActionContext& context) override
    {
        auto* v = dynamic_cast<VarDataOther*>(context.object);
        return v && v->m_type && !v->m_type->isEmpty();
    }
    Ref<VectorObject> getChildren(app::ActionContext& context) override
    {
        auto* v = dynamic_cast<VarDataOther*>(context.object);
        if (!v || !v->m_type)
            return nullptr;
        context.setHandled();
        return make<VectorObject>(v->m_type->items());
    }
    int getIconIndex(app::ActionContext& context, int) override
    {
        context.setHandled();
        return kIconField;
    }
};

} // namespace

void registerDebuggerItemUIs(app::ObjectActions* actions)
{
    // Static because the actions object is given their addresses, which must stay valid after this
    // function returns.
    static CallStackItemUI frameUI;
    static ThreadDataUI threadUI;
    static VarDataObjectUI objectUI;
    static VarDataOtherUI otherUI;
    registerDebuggerModelClasses();
    registerDebugStateClasses();
    registerClass<Dlg_Memory>();
    registerClass<Dlg_ConsoleApp>();
    installDebuggerConsole();
    registerEditorBreakpoints();
    // Without an actions object the classes, the console and the breakpoints above are still
    // registered; only the record displays are skipped.
    if (!actions)
        return;
    actions->registerObjectUI(&CallStackItem::staticClass(), &frameUI);
    actions->registerObjectUI(&ThreadData::staticClass(), &threadUI);
    actions->registerObjectUI(&VarDataObject::staticClass(), &objectUI);
    actions->registerObjectUI(&VarDataOther::staticClass(), &otherUI);
}

} // namespace olv::build
