// The "Java Compiler" and "Java Run" dialogs: their items, the data exchange with the records
// (the flag byte above all), OK and Cancel through the modal hooks, the folder buttons, the
// handlers that show the records, and the records' panels, which write every edit at once.
#include "build/debugger/DebuggerModel.h"
#include "build/java/JavaLogItems.h"
#include "build/java/ui/JavaItemUIs.h"
#include "build/java/ui/JavaSettingsDialogs.h"

#include "app/actions/ui/ObjectMenus.h"

#include "platform/runtime/ObjectProps.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>

namespace olv::build {
namespace {

using ::testing::ElementsAre;

// Checks how the two settings records travel through their dialogs, handlers and panels. A test
// installs a callback in the modal hooks, and doModal hands it the open dialog, so the callback
// plays the user and has to press a button to finish. Values go from the record into the items
// when the dialog opens and come back on OK, while Cancel leaves the record alone; a panel made by
// the handlers has no such step and writes at once. The fixture gives each test new records and
// its own ObjectActions with the Java handlers registered.
class JavaSettingsDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is made, so this comes first.
        ui::testing::app();
        registerJavaItemUIs(actions.get());
        // A new record takes its folder from the environment; fixed values keep the expected texts
        // the same on every machine.
        compile->m_strRootDir = "/jdk/bin";
        compile->m_strClassPath = "classes";
        run->m_strRootDir = "/jdk/bin";
    }

    // Answers the property rows as "name = value" texts. A missing list becomes one telling row,
    // so a comparison fails readably instead of dereferencing null.
    std::vector<std::string> properties(Object* object)
    {
        app::ActionContext context = actions->makeContext(object);
        std::vector<std::string> out;
        const Ref<VectorObject> all = actions->getProperties(context);
        if (!all)
            return {"no properties"};
        for (const Ref<Object>& p : *all)
            out.push_back(p->toString().str());
        return out;
    }

    Ref<app::ObjectActions> actions = make<app::ObjectActions>();
    Ref<SettingsJavaCompile> compile = make<SettingsJavaCompile>();
    Ref<SettingsJavaRun> run = make<SettingsJavaRun>();
};

TEST_F(JavaSettingsDialogs, CompileDialogStoresTheBitsItsItemsShow)
{
    compile->m_flags = 0x07; // deprecation, no warnings, verbose; debug level 0
    ui::ScopedModalHooks hooks;
    // Must be set before doModal, which runs it while the dialog is open.
    hooks->dialog = [](ui::DialogLayout& d) {
        EXPECT_EQ(d.getTitle(), "Java Compiler");
        EXPECT_TRUE(d.getBoolean(Dlg_SettingsJavaCompile::ITEM_DEPRECATION));
        EXPECT_TRUE(d.getBoolean(Dlg_SettingsJavaCompile::ITEM_NO_WARNINGS));
        EXPECT_FALSE(d.getBoolean(Dlg_SettingsJavaCompile::ITEM_OPTIMIZE));
        EXPECT_EQ(d.getText(Dlg_SettingsJavaCompile::ITEM_CLASS_PATH), "classes");
        for (int item : {Dlg_SettingsJavaCompile::ITEM_DEPRECATION, Dlg_SettingsJavaCompile::ITEM_NO_WARNINGS,
                         Dlg_SettingsJavaCompile::ITEM_VERBOSE})
            d.setBoolean(item, false);
        d.setBoolean(Dlg_SettingsJavaCompile::ITEM_OPTIMIZE, true);
        d.setSel(Dlg_SettingsJavaCompile::ITEM_DEBUG_INFO, 3); // "Source"
        d.setText(Dlg_SettingsJavaCompile::ITEM_COMPILER, "javac17");
        d.pressButton(ui::DialogLayout::IDOK_ITEM);
    };
    EXPECT_EQ(make<Dlg_SettingsJavaCompile>(compile.get())->doModal(), 1);
    // The three low bits of 0x07 were cleared, Optimize set 0x08, and selection 3 is stored in
    // bits 4 and 5 as 0x30, which makes 0x38.
    EXPECT_EQ(compile->m_flags, 0x38);
    EXPECT_EQ(compile->m_strCompiler, "javac17");

    hooks->dialog = [](ui::DialogLayout& d) {
        d.setBoolean(Dlg_SettingsJavaCompile::ITEM_OPTIMIZE, false);
        d.setSel(Dlg_SettingsJavaCompile::ITEM_DEBUG_INFO, 0); // "All"
        d.pressButton(ui::DialogLayout::IDOK_ITEM);
    };
    make<Dlg_SettingsJavaCompile>(compile.get())->doModal();
    // Storing has to clear bits as well as set them: 0x38 loses 0x08 for Optimize and 0x30 for
    // level 0.
    EXPECT_EQ(compile->m_flags, 0);

    hooks->dialog = [](ui::DialogLayout& d) {
        d.setBoolean(Dlg_SettingsJavaCompile::ITEM_VERBOSE, true);
        d.setText(Dlg_SettingsJavaCompile::ITEM_ROOT, "/elsewhere");
        d.pressButton(ui::DialogLayout::IDCANCEL_ITEM);
    };
    // doModal answers 2 for Cancel and 1 for OK.
    EXPECT_EQ(make<Dlg_SettingsJavaCompile>(compile.get())->doModal(), 2);
    EXPECT_EQ(compile->m_flags, 0) << "Cancel changes nothing";
    EXPECT_EQ(compile->m_strRootDir, "/jdk/bin");
}

TEST_F(JavaSettingsDialogs, FolderButtonsFillTheirFieldOnlyOnOk)
{
    ui::ScopedModalHooks hooks;
    std::vector<std::string> starts;
    String answer;
    // Stands in for the folder dialog: it notes the folder it was opened at and returns whatever
    // `answer` holds when the button is pressed, since both are captured by reference.
    hooks->dirDialog = [&](const String& start) {
        starts.push_back(start.str());
        return answer;
    };
    hooks->dialog = [&](ui::DialogLayout& d) {
        // An empty answer means the folder dialog was cancelled, and the field must keep its text.
        answer = "";
        d.pressButton(Dlg_SettingsJavaRun::ITEM_ROOT_BROWSE);
        EXPECT_EQ(d.getText(Dlg_SettingsJavaRun::ITEM_ROOT), "/jdk/bin") << "a cancelled folder dialog";
        answer = "/opt/jdk17/bin";
        d.pressButton(Dlg_SettingsJavaRun::ITEM_ROOT_BROWSE);
        // Changes the field but not the record, to show that the button starts from the text now
        // in the field.
        d.setText(Dlg_SettingsJavaRun::ITEM_CLASS_PATH, "/start here");
        answer = "/my classes";
        d.pressButton(Dlg_SettingsJavaRun::ITEM_CLASS_PATH_BROWSE);
        d.setText(Dlg_SettingsJavaRun::ITEM_APPLET_VIEWER, "viewer");
        d.pressButton(ui::DialogLayout::IDOK_ITEM);
    };
    EXPECT_EQ(make<Dlg_SettingsJavaRun>(run.get())->doModal(), 1);
    // One entry for each press. The second is still "/jdk/bin" because the cancelled first one
    // changed nothing.
    EXPECT_THAT(starts, ElementsAre("/jdk/bin", "/jdk/bin", "/start here"));
    EXPECT_EQ(run->m_strRootDir, "/opt/jdk17/bin");
    EXPECT_EQ(run->m_strClassPath, "/my classes");
    EXPECT_EQ(run->m_strJava, "java");
    EXPECT_EQ(run->m_strAppletViewer, "viewer");
}

TEST_F(JavaSettingsDialogs, HandlersShowTheRecords)
{
    // 0x35 is 0x30 + 0x04 + 0x01: debug level 3, verbose and deprecation, with the bits for no
    // warnings and optimize clear. The rows below show just that.
    compile->m_flags = 0x35;
    app::ActionContext onCompile = actions->makeContext(compile.get());
    EXPECT_EQ(actions->getCaption(onCompile), "Java Compiler");
    EXPECT_EQ(actions->getIconIndex(onCompile, 0), 97);
    // The match is exact in order and number, so a new property needs a row here. The record's
    // debugger name has no row.
    EXPECT_THAT(properties(compile.get()),
                ElementsAre("Root Directory = /jdk/bin", "Class Path = classes", "Compiler = javac",
                            "Show Depricated APIs = 1", "No Warnings = 0", "Verbose = 1", "Optimize = 0",
                            "Debug Info = 3"));
    app::ActionContext onRun = actions->makeContext(run.get());
    EXPECT_EQ(actions->getCaption(onRun), "Java Run");
    EXPECT_EQ(actions->getIconIndex(onRun, 0), 96);
    EXPECT_THAT(properties(run.get()), ElementsAre("Root Directory = /jdk/bin", "Class Path = ",
                                                   "Run Java = java", "Applet Viewer = appletviewer"));
    EXPECT_EQ(actions->getObjectCommandState(onRun, "1100"), 1);
    const Ref<ui::Menu> menu = actions->getPopupMenu(onRun);
    ASSERT_TRUE(menu);
    EXPECT_TRUE(ui::MenuHelper::findItem(menu.get(), app::kCmdProperties)->isEnabled());

    // A thread of jdb: its row and caption, also with neither class nor name.
    auto thread = make<JavaThreadData>();
    thread->m_id = 3;
    thread->m_priority = 5;
    app::ActionContext onThread = actions->makeContext(thread.get());
    // The caption is the id in brackets, then class, name and priority with a blank before each.
    // With class and name empty, their blanks remain, hence three before the 5.
    EXPECT_EQ(actions->getCaption(onThread), "[3]   5");
    thread->m_strClassName = "java.lang.Thread";
    thread->m_strName = "main";
    thread->m_strState = "running";
    EXPECT_EQ(actions->getCaption(onThread), "[3] java.lang.Thread main 5");
    EXPECT_THAT(properties(thread.get()),
                ElementsAre("Id = 3", "Priority = 5", "Group = ", "Name = main", "Class = java.lang.Thread",
                            "State = running", "Sub State = "));

    const auto item = make<NoteLogItem>("n");
    app::ActionContext onItem = actions->makeContext(item.get());
    EXPECT_EQ(actions->getIconIndex(onItem, 0), 97) << "found through the class chain";

    // Properties... opens the record's dialog.
    ui::ScopedModalHooks hooks;
    std::string shown;
    hooks->dialog = [&](ui::DialogLayout& d) {
        shown = d.getTitle().str();
        d.setText(Dlg_SettingsJavaRun::ITEM_JAVA, "java17");
        d.pressButton(ui::DialogLayout::IDOK_ITEM);
    };
    // The dialog is modal, so the callback has run and OK has stored the edit by the time this
    // returns.
    actions->doCommand(onRun, app::kCmdProperties);
    EXPECT_EQ(shown, "Java Run");
    EXPECT_EQ(run->m_strJava, "java17");
}

// The settings views show a record's dialog without OK and Cancel; an edit there is kept at once.
TEST_F(JavaSettingsDialogs, APanelWritesEveryEditIntoTheRecord)
{
    const Ref<Object> panel = actions->createViewer(compile.get());
    const Ref<ui::Component> component = ui::componentOf(panel.get());
    ASSERT_TRUE(component);
    auto* form = dynamic_cast<ui::JFormContainer*>(component.get());
    ASSERT_TRUE(form);
    // Without an OK button nothing would store the edits later, so each one has to reach the
    // record by itself.
    EXPECT_FALSE(form->isItemVisible(ui::DialogLayout::IDOK_ITEM));
    auto* root = qobject_cast<QLineEdit*>(form->getItemWidget(Dlg_SettingsJavaCompile::ITEM_ROOT));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->text(), "/jdk/bin");
    root->setFocus();
    // insert replaces only the selected text; without this the new folder would be put into the
    // old one.
    root->selectAll();
    root->insert("/usr/lib/jvm/bin");
    EXPECT_EQ(compile->m_strRootDir, "/usr/lib/jvm/bin");
    qobject_cast<QCheckBox*>(form->getItemWidget(Dlg_SettingsJavaCompile::ITEM_VERBOSE))->setChecked(true);
    qobject_cast<QComboBox*>(form->getItemWidget(Dlg_SettingsJavaCompile::ITEM_DEBUG_INFO))
        ->setCurrentIndex(2);
    // Index 2 gives 0x20 and Verbose 0x04; the flags of a new record start at 0.
    EXPECT_EQ(compile->m_flags, 0x24);
}

// Draws both dialogs side by side into one picture file. Only the number of dialogs shown and the
// saving are checked, not what the picture looks like.
TEST_F(JavaSettingsDialogs, Screenshot)
{
    ui::ScopedModalHooks hooks;
    QImage pictures[2];
    int shot = 0;
    hooks->dialog = [&](ui::DialogLayout& d) {
        // The picture has to be taken before the button press closes the dialog. `shot` then moves
        // on, so the compile dialog fills the first picture and the run dialog the second.
        pictures[shot++] = d.dialog()->grab().toImage();
        d.pressButton(ui::DialogLayout::IDCANCEL_ITEM);
    };
    // 0x29 is debug level 2 with optimize and deprecation, so the picture has both ticked and
    // empty boxes.
    compile->m_flags = 0x29;
    make<Dlg_SettingsJavaCompile>(compile.get())->doModal();
    make<Dlg_SettingsJavaRun>(run.get())->doModal();
    ASSERT_EQ(shot, 2);
    QImage both(pictures[0].width() + pictures[1].width() + 8,
                std::max(pictures[0].height(), pictures[1].height()), QImage::Format_RGB32);
    // A new QImage has undefined pixels, and the gap of 8 and the space below the shorter dialog
    // are not drawn over.
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawImage(0, 0, pictures[0]);
    painter.drawImage(pictures[0].width() + 8, 0, pictures[1]);
    // Ends painting before the image is saved.
    painter.end();
    // Saving does not create missing folders.
    QDir().mkpath(OLV_SCREENS_DIR);
    EXPECT_TRUE(both.save(QString(OLV_SCREENS_DIR) + "/java-settings.png"));
}

} // namespace
} // namespace olv::build
