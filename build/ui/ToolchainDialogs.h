// The toolchain settings as the user edits them: the current preset, configuration and project
// template with the extra path lists (Dlg_SettingsCppCompiler), one preset (Dlg_CppCompilerObject)
// and one configuration (Dlg_CppTarget); the lists of presets, configurations and templates as
// nodes ("Compilers", "Targets", "Projects"); and the "C/C++ Toolchains" entry of the settings,
// whose panel is Dlg_SettingsCppCompiler and whose children are the three lists.
//
// The dialogs write into the settings under their lock, so that a build starting meanwhile
// takes either the old or the new values.
#pragma once

#include "build/SettingsCppCompiler.h"

#include "app/actions/ui/ObjectUI.h"

#include "platform/ui/DialogLayout.h"

#include <vector>

namespace olv::app {
class ObjectActions;
}

namespace olv::build {

// The toolchain kinds as the choices show them.
inline constexpr const char* kToolchainKindNames[] = {"Microsoft/Intel C/C++", "GNU C/C++"};

class Dlg_CppTarget : public Extends<Dlg_CppTarget, ui::DialogLayout> {
public:
    static constexpr const char* s_className = "Dlg_CppTarget";
    static constexpr int ITEM_NAME = 3, ITEM_KIND = 5, ITEM_OUTPUT_BIN = 7, ITEM_INCLUDE_PATH = 16;

    Dlg_CppTarget() : Dlg_CppTarget(nullptr) {}
    explicit Dlg_CppTarget(CppTarget* target);
    void layout() override;
    bool updateData(bool save) override;
    // The "..." buttons: a folder for the field before the button.
    void processAction(int actionId) override;

private:
    Ref<CppTarget> m_target;
};

class Dlg_SettingsCppCompiler : public Extends<Dlg_SettingsCppCompiler, ui::DialogLayout> {
public:
    static constexpr const char* s_className = "Dlg_SettingsCppCompiler";
    static constexpr int ITEM_COMPILER = 3, ITEM_TARGET = 5, ITEM_PROJECT = 7, ITEM_PATH = 9,
                         ITEM_LIBRARY_PATH = 12, ITEM_INCLUDE_PATH = 15;

    Dlg_SettingsCppCompiler() : Dlg_SettingsCppCompiler(nullptr) {}
    // The process's settings when none is given.
    explicit Dlg_SettingsCppCompiler(SettingsCppCompiler* settings);
    void layout() override;
    bool updateData(bool save) override;
    void processAction(int actionId) override;
    // The user chose in choice 3 (a preset) or 5 (a configuration): the other follows when the
    // kinds differ.
    void choiceChanged(int item);

private:
    Ref<SettingsCppCompiler> m_settings;
};

class Dlg_CppCompilerObject : public Extends<Dlg_CppCompilerObject, ui::DialogLayout> {
public:
    static constexpr const char* s_className = "Dlg_CppCompilerObject";
    static constexpr int ITEM_NAME = 3, ITEM_KIND = 5, ITEM_CPP = 8, ITEM_IDL = 16, ITEM_LIST_KIND = 18,
                         ITEM_LIST = 20;
    // The list buttons' action ids.
    static constexpr int ACTION_ADD = 10, ACTION_EDIT = 11, ACTION_REMOVE = 12, ACTION_DOWN = 13,
                         ACTION_UP = 14;

    Dlg_CppCompilerObject() : Dlg_CppCompilerObject(nullptr) {}
    explicit Dlg_CppCompilerObject(CppCompilerObject* preset);
    void layout() override;
    bool updateData(bool save) override;
    void processAction(int actionId) override;
    // Choice 18 changed: the entries so far go back to their list, the chosen list shows.
    void listKindChanged();

    // "a;b;c" into its entries, and back ("" entries add no ";" before the first text).
    static std::vector<String> splitList(const String& list);
    static String joinList(const std::vector<String>& entries);
    const std::vector<String>& getEntries() const { return m_entries; }

private:
    String& listOf(int kind);
    void loadList();
    void storeList();
    void showEntries(int selected = -1);
    int selectedEntry() const;

    Ref<CppCompilerObject> m_preset;
    String m_path;
    String m_libraryPath;
    String m_includePath;
    String m_sourcePath;
    std::vector<String> m_entries;
    int m_listKind = 0;
};

// The settings' lists as nodes: their entries are the settings' own objects.
class Vector_CppCompilerObject : public Extends<Vector_CppCompilerObject, ObjectVector> {
public:
    static constexpr const char* s_className = "Vector_CppCompilerObject";
    static constexpr bool s_persistable = false;
    Vector_CppCompilerObject() : Extends("Compilers") {}
};

class Vector_CppTarget : public Extends<Vector_CppTarget, ObjectVector> {
public:
    static constexpr const char* s_className = "Vector_CppTarget";
    static constexpr bool s_persistable = false;
    Vector_CppTarget() : Extends("Targets") {}
};

class Vector_BuildProject : public Extends<Vector_BuildProject, ObjectVector> {
public:
    static constexpr const char* s_className = "Vector_BuildProject";
    static constexpr bool s_persistable = false;
    Vector_BuildProject() : Extends("Projects") {}
};

// The panel of "C/C++ Toolchains" in the settings view: Dlg_SettingsCppCompiler's form, whose
// OK applies and Cancel shows the settings again.
class ToolchainSettingsPanel : public Extends<ToolchainSettingsPanel, CodeObject> {
public:
    static constexpr const char* s_className = "ToolchainSettingsPanel";
    static constexpr bool s_persistable = false;

    explicit ToolchainSettingsPanel(SettingsCppCompiler* settings);
    ~ToolchainSettingsPanel() override;
    Object* getAggregateObject() const { return m_dialog->getContainer(); }
    Dlg_SettingsCppCompiler* getDialog() const { return m_dialog.get(); }

private:
    Ref<Dlg_SettingsCppCompiler> m_dialog;
};

// A preset or a configuration of the lists: "Properties..." opens its dialog.
class ToolchainEntryUI : public app::ObjectUI {
public:
    Ref<ui::Menu> getPopupMenu(app::ActionContext& context) override;
    int getCommandState(app::ActionContext& context, const String& command) override;
    void doCommand(app::ActionContext& context, int id) override;
};

// "C/C++ Toolchains": its caption, its three lists, its panel and its Properties dialog.
class SettingsCppCompilerUI : public ToolchainEntryUI {
public:
    String getCaption(app::ActionContext& context) override;
    bool hasChildren(app::ActionContext& context) override;
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
    Ref<Object> createViewer(app::ActionContext& context) override;
    Ref<Object> createOptionsPage(app::ActionContext& context) override;
    void doCommand(app::ActionContext& context, int id) override;
};

// Registers the dialogs and vectors, and enters the handlers with the ObjectActions.
void registerToolchainDialogs(app::ObjectActions* actions);

} // namespace olv::build

extern template class olv::ClassRecord<olv::build::Dlg_CppTarget>;
extern template class olv::ClassRecord<olv::build::Dlg_SettingsCppCompiler>;
extern template class olv::ClassRecord<olv::build::Dlg_CppCompilerObject>;
extern template class olv::ClassRecord<olv::build::Vector_CppCompilerObject>;
extern template class olv::ClassRecord<olv::build::Vector_CppTarget>;
extern template class olv::ClassRecord<olv::build::Vector_BuildProject>;
extern template class olv::ClassRecord<olv::build::ToolchainSettingsPanel>;
