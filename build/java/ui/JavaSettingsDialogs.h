// The edit dialogs of the Java settings records: "Java Compiler" (tool folder, class path,
// compiler, the switches and the debug-information level) and "Java Run" (tool folder, class
// path, the class runner and the applet viewer). OK writes the items back into the record;
// the "..." buttons choose a folder for the field before them. Without their OK and Cancel
// buttons they are the records' panels in the settings views.
#pragma once

#include "build/java/JavaSettings.h"

#include "platform/ui/DialogLayout.h"

namespace olv::build {

class Dlg_SettingsJavaCompile : public Extends<Dlg_SettingsJavaCompile, ui::DialogLayout> {
public:
    static constexpr const char* s_className = "Dlg_SettingsJavaCompile";
    static constexpr int ITEM_ROOT = 3, ITEM_ROOT_BROWSE = 4, ITEM_CLASS_PATH = 6, ITEM_CLASS_PATH_BROWSE = 7,
                         ITEM_COMPILER = 9, ITEM_DEPRECATION = 10, ITEM_NO_WARNINGS = 11, ITEM_VERBOSE = 12,
                         ITEM_OPTIMIZE = 13, ITEM_DEBUG_INFO = 15;

    // On the process's record (made by class name).
    Dlg_SettingsJavaCompile();
    explicit Dlg_SettingsJavaCompile(SettingsJavaCompile* settings);

    bool updateData(bool save) override;
    void processAction(int actionId) override;
    void layout() override;
    SettingsJavaCompile* getSettings() const { return m_settings.get(); }

private:
    Ref<SettingsJavaCompile> m_settings;
};

class Dlg_SettingsJavaRun : public Extends<Dlg_SettingsJavaRun, ui::DialogLayout> {
public:
    static constexpr const char* s_className = "Dlg_SettingsJavaRun";
    static constexpr int ITEM_ROOT = 3, ITEM_ROOT_BROWSE = 4, ITEM_CLASS_PATH = 6, ITEM_CLASS_PATH_BROWSE = 7,
                         ITEM_JAVA = 9, ITEM_APPLET_VIEWER = 11;

    explicit Dlg_SettingsJavaRun(SettingsJavaRun* settings);

    bool updateData(bool save) override;
    void processAction(int actionId) override;
    void layout() override;
    SettingsJavaRun* getSettings() const { return m_settings.get(); }

private:
    Ref<SettingsJavaRun> m_settings;
};

} // namespace olv::build

extern template class olv::ClassRecord<olv::build::Dlg_SettingsJavaCompile>;
extern template class olv::ClassRecord<olv::build::Dlg_SettingsJavaRun>;
