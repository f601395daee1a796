// The toolchain settings dialogs on the offscreen platform: the current preset and configuration
// following each other's kind, a preset's folder lists (kinds switched without losing edits,
// joined with ";", the list buttons), a configuration's folders, the choice dialogs, and the
// "C/C++ Toolchains" entry of the settings with its lists, its panel and its Properties.
#include "build/ui/BuildDialogs.h"
#include "build/ui/ToolchainDialogs.h"
#include "build/ui/tests/OptionsUiSupport.h"

#include "workspace/ui/tests/FileSetTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>

namespace olv::build {
namespace {

using ::testing::ElementsAre;

// Each test gets its own settings filled with the defaults, so edits to presets and configurations
// do not reach the next test. This object is not the one SettingsCppCompiler::getGlobal() answers;
// tests that need the global one ask for it.
class ToolchainDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::startOptionsUi();
        settings = make<SettingsCppCompiler>();
        settings->createDefaults();
    }
    void TearDown() override { ui::testing::closeFrames(); }

    // Answers the first match, or -1 when no preset has the name. The position in the settings is
    // also the entry number in the dialog's choice, which is why the result can go straight to
    // pick().
    int compilerIndex(const char* name) const
    {
        for (int i = 0; i < settings->getCompilerCount(); ++i)
            if (settings->getCompilerAt(i)->m_strName == name)
                return i;
        return -1;
    }
    int targetIndex(const char* name) const
    {
        for (int i = 0; i < settings->getTargetCount(); ++i)
            if (settings->getTargetAt(i)->m_strName == name)
                return i;
        return -1;
    }
    // The user picks an entry of a choice.
    static void pick(ui::DialogLayout& dialog, int item, int index)
    {
        // Qt emits activated() only when the user chooses an entry, not when setCurrentIndex() is
        // called. It is therefore emitted by hand, after the index is set, so that slots reading
        // the box see the new entry.
        auto* box = qobject_cast<QComboBox*>(dialog.getContainer()->getItemWidget(item));
        // A fatal assertion returns from pick() alone; the calling test goes on.
        ASSERT_NE(box, nullptr);
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    Ref<SettingsCppCompiler> settings;
};

TEST_F(ToolchainDialogs, CurrentPresetAndConfigurationFollowEachOthersKind)
{
    const int gcc = compilerIndex("GNU gcc (this system)");
    const int clang = compilerIndex("LLVM clang (this system)");
    // Checked up front because -1 would clear the choice in pick() instead of selecting a preset.
    ASSERT_GE(gcc, 0);
    ASSERT_GE(clang, 0);
    ui::ScopedModalHooks hooks;
    // Runs inside doModal(), while the dialog is open. The cast to a reference throws if a dialog
    // of another class comes up.
    hooks->dialog = [&](ui::DialogLayout& dialog) {
        auto& d = dynamic_cast<Dlg_SettingsCppCompiler&>(dialog);
        EXPECT_EQ(testing::choiceText(d, Dlg_SettingsCppCompiler::ITEM_COMPILER), "MinGW Gcc");
        EXPECT_EQ(testing::choiceText(d, Dlg_SettingsCppCompiler::ITEM_TARGET), "GNU Win32 Debug");
        // A Microsoft configuration takes the first Microsoft preset with it, and back.
        pick(d, Dlg_SettingsCppCompiler::ITEM_TARGET, targetIndex("Win32 Release"));
        EXPECT_EQ(d.getSel(Dlg_SettingsCppCompiler::ITEM_COMPILER),
                  settings->findCompilerOfType(kToolchainMicrosoft));
        // The configuration is a Microsoft one at this point, so picking clang, a GNU preset,
        // moves it to the first GNU configuration.
        pick(d, Dlg_SettingsCppCompiler::ITEM_COMPILER, clang);
        EXPECT_EQ(d.getSel(Dlg_SettingsCppCompiler::ITEM_TARGET), settings->findTargetOfType(kToolchainGnu));
        // From clang to gcc the kind stays GNU, so the configuration must not move.
        pick(d, Dlg_SettingsCppCompiler::ITEM_COMPILER, gcc);
        EXPECT_EQ(d.getSel(Dlg_SettingsCppCompiler::ITEM_TARGET), settings->findTargetOfType(kToolchainGnu))
            << "kinds that agree leave the other choice";
        d.setText(Dlg_SettingsCppCompiler::ITEM_PATH, "/opt/tools/bin");
        ui::testing::screenshot(d.dialog(), "toolchain-settings");
        d.pressButton(ui::DialogLayout::IDOK_ITEM);
    };
    EXPECT_EQ(make<Dlg_SettingsCppCompiler>(settings.get())->doModal(), 1);
    // OK has written the choices back as positions in the settings' lists.
    EXPECT_EQ(settings->m_nCurrentCompiler, gcc);
    EXPECT_EQ(settings->m_strPath, "/opt/tools/bin");
    EXPECT_EQ(settings->getTargetAt(settings->m_nCurrentTarget)->m_nCompilerType, kToolchainGnu);

    // Cancel changes nothing.
    hooks->dialog = [&](ui::DialogLayout& dialog) {
        pick(dialog, Dlg_SettingsCppCompiler::ITEM_COMPILER, 0);
        dialog.pressButton(ui::DialogLayout::IDCANCEL_ITEM);
    };
    make<Dlg_SettingsCppCompiler>(settings.get())->doModal();
    EXPECT_EQ(settings->m_nCurrentCompiler, gcc);
}

TEST_F(ToolchainDialogs, APresetsFolderListsKeepEditsAcrossKinds)
{
    // Both directions drop empty entries, so "a;;b;" splits into a and b and joins again as "a;b".
    EXPECT_EQ(Dlg_CppCompilerObject::joinList({"a", "b", "c"}), "a;b;c");
    EXPECT_EQ(Dlg_CppCompilerObject::joinList({"", "b"}), "b");
    EXPECT_THAT(Dlg_CppCompilerObject::splitList("a;;b;"), ElementsAre("a", "b"));

    CppCompilerObject* preset = settings->getCompilerAt(compilerIndex("GNU gcc (this system)"));
    preset->m_strIncludePath = "/inc/one;/inc/two";
    preset->m_strPath = "/bin";
    ui::ScopedModalHooks hooks;
    // The answer shows what the dialog started from: a button that passes no folder gets
    // "/inc/new", one that passes "/inc/one" gets "/inc/one/x".
    hooks->dirDialog = [](const String& start) {
        return start.isEmpty() ? String("/inc/new") : start + "/x";
    };
    hooks->dialog = [&](ui::DialogLayout& dialog) {
        auto& d = dynamic_cast<Dlg_CppCompilerObject&>(dialog);
        EXPECT_EQ(d.getText(Dlg_CppCompilerObject::ITEM_CPP), "gcc");
        EXPECT_THAT(d.getEntries(), ElementsAre("/bin"));
        // Entry 0 of the kinds shows m_strPath, entry 1 m_strIncludePath.
        pick(d, Dlg_CppCompilerObject::ITEM_LIST_KIND, 1);
        EXPECT_THAT(d.getEntries(), ElementsAre("/inc/one", "/inc/two"));
        // A new folder goes to the end: one, two, new.
        d.pressButton(21); // Add...
        d.setSel(Dlg_CppCompilerObject::ITEM_LIST, 0);
        d.pressButton(25); // Up: the first stays
        // The selection moves along with the entry: one changes places with two and stays
        // selected, so Edit... below works on it in second place.
        d.pressButton(24); // Down
        EXPECT_THAT(d.getEntries(), ElementsAre("/inc/two", "/inc/one", "/inc/new"));
        d.pressButton(22); // Edit... the selected, now second
        EXPECT_THAT(d.getEntries(), ElementsAre("/inc/two", "/inc/one/x", "/inc/new"));
        // Leaving the include list must keep its edits in the dialog, since the preset itself is
        // written only on OK.
        pick(d, Dlg_CppCompilerObject::ITEM_LIST_KIND, 0);
        EXPECT_THAT(d.getEntries(), ElementsAre("/bin"));
        d.setSel(Dlg_CppCompilerObject::ITEM_LIST, 0);
        // Takes out the only entry, which also leaves nothing selected for the second press.
        d.pressButton(23); // Remove
        d.pressButton(23); // nothing selected: nothing happens
        pick(d, Dlg_CppCompilerObject::ITEM_LIST_KIND, 1);
        EXPECT_THAT(d.getEntries(), ElementsAre("/inc/two", "/inc/one/x", "/inc/new")) << "the edits stay";
        d.setText(Dlg_CppCompilerObject::ITEM_NAME, "My gcc");
        d.pressButton(ui::DialogLayout::IDOK_ITEM);
    };
    EXPECT_EQ(make<Dlg_CppCompilerObject>(preset)->doModal(), 1);
    EXPECT_EQ(preset->m_strName, "My gcc");
    EXPECT_EQ(preset->m_strIncludePath, "/inc/two;/inc/one/x;/inc/new");
    // Removing the last folder has to reach the preset as well, rather than leaving the old "/bin"
    // there.
    EXPECT_EQ(preset->m_strPath, "");
}

TEST_F(ToolchainDialogs, AConfigurationsFoldersAndTheChoiceDialogs)
{
    CppTarget* configuration = settings->getTargetAt(targetIndex("GNU Win32 Release"));
    ui::ScopedModalHooks hooks;
    // Only a dialog that starts from the configuration's own output folder gets an answer, so
    // "/out" below also proves that button 8 passed "Release/Gnu". Any other start counts as
    // cancelled.
    hooks->dirDialog = [](const String& start) {
        return start == "Release/Gnu" ? String("/out") : String();
    };
    hooks->dialog = [&](ui::DialogLayout& dialog) {
        EXPECT_EQ(dialog.getText(Dlg_CppTarget::ITEM_NAME), "GNU Win32 Release");
        EXPECT_EQ(testing::choiceText(dialog, Dlg_CppTarget::ITEM_KIND), "GNU C/C++");
        dialog.pressButton(8);  // Output Bin Directory
        dialog.pressButton(17); // Include Path: cancelled
        dialog.pressButton(ui::DialogLayout::IDOK_ITEM);
    };
    EXPECT_EQ(make<Dlg_CppTarget>(configuration)->doModal(), 1);
    EXPECT_EQ(configuration->m_strOutputBinDir, "/out");
    EXPECT_EQ(configuration->m_strIncludePath, "");

    // The choice dialogs open on the current entry and leave it current.
    SettingsCppCompiler* global = SettingsCppCompiler::getGlobal();
    const int current = global->m_nCurrentProject;
    hooks->dialog = [&](ui::DialogLayout& dialog) {
        EXPECT_EQ(dialog.getTitle(), "Select Project");
        EXPECT_EQ(dialog.getContainer()->getText(2), "Projects:");
        EXPECT_EQ(dialog.getSel(Dlg_SelectTarget::ITEM_TARGETS), current);
        dialog.setSel(Dlg_SelectTarget::ITEM_TARGETS, 2);
        dialog.pressButton(ui::DialogLayout::IDOK_ITEM);
    };
    // Kept in a variable because the choice is read after the dialog has closed. OK does not store
    // it in the settings: the caller has to fetch it with getSelected().
    auto select = make<Dlg_SelectProject>();
    EXPECT_EQ(select->doModal(), 1);
    EXPECT_EQ(select->getSelected(), 2);
    EXPECT_EQ(global->m_nCurrentProject, current);
}

TEST_F(ToolchainDialogs, TheSettingsEntryWithItsListsPanelAndProperties)
{
    // startOptionsUi() registers with a null pointer, so this fresh set of actions needs a
    // registration of its own.
    auto actions = make<app::ObjectActions>();
    registerBuildItemUIs(actions.get());
    bool listed = false;
    const Ref<VectorObject> options = actions->getGlobalOptions();
    // Compares addresses: the entry must be the global settings object itself, not an equal one.
    for (const Ref<Object>& option : *options)
        listed = listed || option.get() == SettingsCppCompiler::getGlobal();
    EXPECT_TRUE(listed) << "the settings view lists the toolchains";

    app::ActionContext context = actions->makeContext(settings.get());
    EXPECT_EQ(actions->getCaption(context), "C/C++ Toolchains");
    const Ref<VectorObject> lists = actions->getChildren(context);
    ASSERT_TRUE(lists);
    std::vector<std::string> names;
    for (const Ref<Object>& list : *lists)
        names.push_back(list->toString().str());
    EXPECT_THAT(names, ElementsAre("Compilers", "Targets", "Projects"));
    auto* compilers = dynamic_cast<VectorObject*>(lists->get(0));
    ASSERT_NE(compilers, nullptr);
    EXPECT_EQ(compilers->size(), settings->getCompilerCount());
    // The list holds the same objects as the settings, so an edit made through it changes the
    // preset itself.
    EXPECT_EQ(compilers->get(0), settings->getCompilerAt(0)) << "the settings' own presets";

    // The panel: OK applies, Cancel shows the settings again.
    const Ref<Object> viewer = actions->createViewer(settings.get());
    auto* panel = dynamic_cast<ToolchainSettingsPanel*>(viewer.get());
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(ui::componentOf(viewer.get()));
    Dlg_SettingsCppCompiler* form = panel->getDialog();
    form->setText(Dlg_SettingsCppCompiler::ITEM_INCLUDE_PATH, "/usr/local/include");
    // The panel is not modal, so there is no doModal() and no hook; the buttons are pressed on the
    // form's container. Cancel drops the typed path, which is why it is entered again before OK.
    form->getContainer()->onButton(ui::DialogLayout::IDCANCEL_ITEM);
    EXPECT_EQ(form->getText(Dlg_SettingsCppCompiler::ITEM_INCLUDE_PATH), "");
    form->setText(Dlg_SettingsCppCompiler::ITEM_INCLUDE_PATH, "/usr/local/include");
    form->getContainer()->onButton(ui::DialogLayout::IDOK_ITEM);
    EXPECT_EQ(settings->m_strIncludePath, "/usr/local/include");

    // A preset's Properties opens its dialog.
    app::ActionContext onPreset = actions->makeContext(settings->getCompilerAt(0));
    EXPECT_THAT(workspace::testing::menuLines(actions->getPopupMenu(onPreset).get()),
                ::testing::Contains("1100 Properties..."));
    ui::ScopedModalHooks hooks;
    std::string shown;
    hooks->dialog = [&](ui::DialogLayout& dialog) {
        // Notes which dialog came up and cancels it. The one hook serves both commands below, and
        // the second overwrites the name, which tells a preset's dialog from a configuration's.
        shown = dialog.getClass()->getClassName();
        dialog.pressButton(ui::DialogLayout::IDCANCEL_ITEM);
    };
    actions->doCommand(onPreset, app::kCmdProperties);
    EXPECT_EQ(shown, "Dlg_CppCompilerObject");
    app::ActionContext onConfiguration = actions->makeContext(settings->getTargetAt(0));
    actions->doCommand(onConfiguration, app::kCmdProperties);
    EXPECT_EQ(shown, "Dlg_CppTarget");
}

} // namespace
} // namespace olv::build
