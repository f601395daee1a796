/*
 * Connects the Java log items, the two settings records and jdb's threads to the workspace's
 * generic object handling. Most handlers cast context.object to the record they serve; a wrong or
 * null object gives null or an empty result, and the context stays unhandled so the caller can
 * tell. Both settings handlers go through makeDialog, which feeds the modal command, the live
 * panel and the options page, so each view edits the same record through the same dialog code.
 * registerJavaItemUIs ties each handler to its class and has to run before the views can use them.
 */
#include "build/java/ui/JavaItemUIs.h"

#include "build/debugger/DebuggerModel.h"
#include "build/java/JavaLogItems.h"
#include "build/java/ui/JavaSettingsDialogs.h"

#include "app/actions/ui/ObjectMenus.h"
#include "app/actions/ui/ObjectUI.h"

#include "platform/runtime/CodeObject.h"
#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/Values.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace olv::build {

namespace {

constexpr int kIconJava = 97, kIconJavaRun = 96;

// A settings dialog shown as a panel: no OK or Cancel, and every edit goes into the record
// at once, since nothing would confirm it later.
class SettingsPanel : public Extends<SettingsPanel, CodeObject> {
public:
    static constexpr const char* s_className = "JavaSettingsPanel";
    static constexpr bool s_persistable = false;

    // The order matters: the items are placed, the OK and Cancel items hidden, the form laid out
    // again, the fields filled from the record, and only then are the signals connected.
    explicit SettingsPanel(Ref<ui::DialogLayout> dialog) : m_dialog(std::move(dialog))
    {
        ui::JFormContainer* form = m_dialog->getContainer();
        m_dialog->layout();
        form->setItemVisible(ui::DialogLayout::IDOK_ITEM, false);
        form->setItemVisible(ui::DialogLayout::IDCANCEL_ITEM, false);
        form->doLayout();
        // Filling has to come before the connections, because toggled and currentIndexChanged also
        // fire for changes made by code. With kDeprecation and kVerbose set, ticking the first box
        // would already save, find the Verbose box still unticked and clear kVerbose in the record
        // before it was ever shown.
        m_dialog->updateData(false);
        // The lambdas keep this plain pointer and not a Ref, so they rely on m_dialog to keep the
        // dialog alive.
        ui::DialogLayout* target = m_dialog.get();
        const auto save = [target] {
            target->updateData(true);
        };
        for (int i = 0; i < form->getItemCount(); ++i) {
            // Labels and buttons match none of the three casts and stay unconnected. Any single
            // edit saves the whole form, not just the field that changed.
            QWidget* widget = form->getItemWidget(i);
            if (auto* field = qobject_cast<QLineEdit*>(widget))
                QObject::connect(field, &QLineEdit::textEdited, field, save);
            else if (auto* box = qobject_cast<QCheckBox*>(widget))
                QObject::connect(box, &QCheckBox::toggled, box, save);
            else if (auto* choice = qobject_cast<QComboBox*>(widget))
                QObject::connect(choice, &QComboBox::currentIndexChanged, choice, save);
        }
        // The form's buttons press the dialog's; a panel has no dialog to end.
        form->onButton = [target](int item) {
            // Only items after Cancel pass, such as the "..." buttons 4 and 7, which open a folder
            // dialog.
            if (item > ui::DialogLayout::IDCANCEL_ITEM)
                target->processAction(item);
        };
    }

    Object* getAggregateObject() const { return m_dialog->getContainer(); }
    ui::DialogLayout* getDialog() const { return m_dialog.get(); }

private:
    // The panel's own reference; both getters and the signal lambdas work with plain pointers that
    // depend on it.
    Ref<ui::DialogLayout> m_dialog;
};

// Answers for the icon alone; everything else about a log item comes from the ObjectUI base.
class JavaLogItemUI : public app::ObjectUI {
public:
    int getIconIndex(app::ActionContext& context, int) override
    {
        context.setHandled();
        return kIconJava;
    }
};

// What the two records' handlers share: caption and icon, the popup with "Properties...", the
// dialog on 1100, the panel and the settings page.
class SettingsUI : public app::ObjectUI {
public:
    SettingsUI(const char* caption, int icon) : m_caption(caption), m_icon(icon) {}

    String getCaption(app::ActionContext& context) override
    {
        context.setHandled();
        return m_caption;
    }
    int getIconIndex(app::ActionContext& context, int) override
    {
        context.setHandled();
        return m_icon;
    }
    bool hasProperties(app::ActionContext&) override { return true; }
    // Builds a new menu on each call. The items have to be in it before updateMenuState can set
    // their state from the context.
    Ref<ui::Menu> getPopupMenu(app::ActionContext& context) override
    {
        const Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
        app::addObjectMenuItems(menu.get(), app::kMenuWithProperties);
        app::updateMenuState(menu.get(), context);
        context.setHandled();
        return menu;
    }
    // Commands arrive here as text, while doCommand gets a number. Text other than these two gives
    // 0.
    int getCommandState(app::ActionContext&, const String& command) override
    {
        return command == "1100" || command == "1" ? 1 : 0;
    }
    void doCommand(app::ActionContext& context, int id) override
    {
        if (id != app::kCmdProperties)
            return;
        // No dialog means the object is not this handler's record, and the context stays
        // unhandled. Once the dialog has been shown, the command counts as handled whichever
        // button closed it.
        if (const Ref<ui::DialogLayout> dialog = makeDialog(context.object)) {
            dialog->doModal();
            context.setHandled();
        }
    }
    // Makes a fresh dialog for each viewer and hands it to the panel, which then holds it.
    Ref<Object> createViewer(app::ActionContext& context) override
    {
        const Ref<ui::DialogLayout> dialog = makeDialog(context.object);
        if (!dialog)
            return nullptr;
        context.setHandled();
        return make<SettingsPanel>(dialog);
    }
    // Gives out the dialog itself without the SettingsPanel wrapping, so no edit saves by itself:
    // the record changes when updateData(true) is called.
    Ref<Object> createOptionsPage(app::ActionContext& context) override { return makeDialog(context.object); }

protected:
    // Returns a new dialog bound to the object, or null when the object is not the subclass's
    // record. Callers must expect the null.
    virtual Ref<ui::DialogLayout> makeDialog(Object* object) = 0;

private:
    // Only the pointer is kept, so the text must outlive the handler; both subclasses pass string
    // literals.
    const char* m_caption;
    int m_icon;
};

class SettingsJavaCompileUI : public SettingsUI {
public:
    SettingsJavaCompileUI() : SettingsUI("Java Compiler", kIconJava) {}
    Ref<VectorObject> getProperties(app::ActionContext& context) override
    {
        auto* s = dynamic_cast<SettingsJavaCompile*>(context.object);
        if (!s)
            return nullptr;
        auto out = make<VectorObject>();
        out->add(make<ObjectPropString>("Root Directory", s->m_strRootDir));
        out->add(make<ObjectPropString>("Class Path", s->m_strClassPath));
        out->add(make<ObjectPropString>("Compiler", s->m_strCompiler));
        // Each flag becomes its own 0 or 1 entry. With only kVerbose and kOptimize set, the four
        // read 0, 0, 1, 1.
        const std::pair<const char*, std::uint8_t> bits[] = {
            {"Show Depricated APIs", SettingsJavaCompile::kDeprecation},
            {"No Warnings", SettingsJavaCompile::kNoWarnings},
            {"Verbose", SettingsJavaCompile::kVerbose},
            {"Optimize", SettingsJavaCompile::kOptimize}};
        for (const auto& [name, bit] : bits)
            out->add(make<ObjectPropInt>(name, (s->m_flags & bit) ? 1 : 0));
        // The level is a position in the dialog's choice: 0 is All, 1 Lines, 2 Vars and 3 Source.
        out->add(make<ObjectPropInt>("Debug Info", s->getDebugLevel()));
        context.setHandled();
        return out;
    }

protected:
    Ref<ui::DialogLayout> makeDialog(Object* object) override
    {
        auto* s = dynamic_cast<SettingsJavaCompile*>(object);
        // The dialog edits this very record, not a copy, so a save shows in the next
        // getProperties.
        return s ? make<Dlg_SettingsJavaCompile>(s) : nullptr;
    }
};

class SettingsJavaRunUI : public SettingsUI {
public:
    SettingsJavaRunUI() : SettingsUI("Java Run", kIconJavaRun) {}
    // Lists the four strings in the order of the dialog's fields.
    Ref<VectorObject> getProperties(app::ActionContext& context) override
    {
        auto* s = dynamic_cast<SettingsJavaRun*>(context.object);
        if (!s)
            return nullptr;
        auto out = make<VectorObject>();
        out->add(make<ObjectPropString>("Root Directory", s->m_strRootDir));
        out->add(make<ObjectPropString>("Class Path", s->m_strClassPath));
        out->add(make<ObjectPropString>("Run Java", s->m_strJava));
        out->add(make<ObjectPropString>("Applet Viewer", s->m_strAppletViewer));
        context.setHandled();
        return out;
    }

protected:
    Ref<ui::DialogLayout> makeDialog(Object* object) override
    {
        auto* s = dynamic_cast<SettingsJavaRun*>(object);
        return s ? make<Dlg_SettingsJavaRun>(s) : nullptr;
    }
};

// A thread as jdb lists it: "[id] class name priority", its properties and its table row.
class JavaThreadDataUI : public app::ObjectUI {
public:
    String getCaption(app::ActionContext& context) override
    {
        auto* t = dynamic_cast<JavaThreadData*>(context.object);
        if (!t)
            return {};
        context.setHandled();
        // Thread 1 of class java.lang.Thread, named main with priority 5, reads "[1]
        // java.lang.Thread main 5". An empty part still leaves its blank.
        return "[" + String::valueOf(t->m_id) + "] " + t->m_strClassName + " " + t->m_strName + " " +
               String::valueOf(t->m_priority);
    }
    // Unlike the settings handlers, this one looks at the object, so a foreign or null object has
    // no properties.
    bool hasProperties(app::ActionContext& context) override
    {
        return dynamic_cast<JavaThreadData*>(context.object);
    }
    Ref<VectorObject> getProperties(app::ActionContext& context) override
    {
        auto* t = dynamic_cast<JavaThreadData*>(context.object);
        if (!t)
            return nullptr;
        auto out = make<VectorObject>();
        out->add(make<ObjectPropInt>("Id", t->m_id));
        out->add(make<ObjectPropInt>("Priority", t->m_priority));
        // The table points at the record's strings to avoid copying them; it is used only while t
        // is at hand.
        const std::pair<const char*, const String*> texts[] = {{"Group", &t->m_strGroup},
                                                               {"Name", &t->m_strName},
                                                               {"Class", &t->m_strClassName},
                                                               {"State", &t->m_strState},
                                                               {"Sub State", &t->m_strSubState}};
        for (const auto& [name, text] : texts)
            out->add(make<ObjectPropString>(name, *text));
        context.setHandled();
        return out;
    }
    Ref<VectorString> getColumnNames(app::ActionContext& context) override
    {
        // Built on the first call and then shared: every caller gets the same list, so changing a
        // returned list would change the titles for all tables.
        static const Ref<VectorString> names = [] {
            auto list = make<VectorString>();
            for (const char* name : {"Id", "Priority", "Group", "Name", "Class", "State", "Sub State"})
                list->add(name);
            return list;
        }();
        // The titles belong to the class: a table asks for them before it has a row.
        context.setHandled();
        return names;
    }
    // The values must stay in the order of getColumnNames: id, priority, group, name, class,
    // state, sub state. A column added to one has to be added to the other at the same place.
    Ref<VectorObject> getColumnValues(app::ActionContext& context) override
    {
        auto* t = dynamic_cast<JavaThreadData*>(context.object);
        if (!t)
            return nullptr;
        auto out = make<VectorObject>();
        out->add(make<Integer>(t->m_id));
        out->add(make<Integer>(t->m_priority));
        for (const String* text :
             {&t->m_strGroup, &t->m_strName, &t->m_strClassName, &t->m_strState, &t->m_strSubState})
            out->add(make<ObjectString>(*text));
        context.setHandled();
        return out;
    }
};

} // namespace

void registerJavaItemUIs(app::ObjectActions* actions)
{
    // The registry is given the addresses of these handlers, so they are static and last until the
    // process ends. A second call registers the same four objects again.
    static JavaLogItemUI logItemUI;
    static SettingsJavaCompileUI compileUI;
    static SettingsJavaRunUI runUI;
    static JavaThreadDataUI threadUI;
    // The classes are registered before the null test, so a call without an action table still
    // makes them known.
    registerJavaLogItemClasses();
    registerDebuggerModelClasses();
    registerJavaSettingsClasses();
    registerClass<Dlg_SettingsJavaCompile>();
    if (!actions)
        return;
    actions->registerObjectUI(&JavaLogItem::staticClass(), &logItemUI);
    actions->registerObjectUI(&SettingsJavaCompile::staticClass(), &compileUI);
    actions->registerObjectUI(&SettingsJavaRun::staticClass(), &runUI);
    actions->registerObjectUI(&JavaThreadData::staticClass(), &threadUI);
}

} // namespace olv::build
