// The small dialogs of the build commands: a project's name ("Properties..." of a project
// without groups) and the choice of a configuration for "Add Target...".
#pragma once

#include "build/BuildModel.h"

#include "platform/ui/DialogLayout.h"

#include <vector>

namespace olv::build {

class Dlg_BuildProject : public Extends<Dlg_BuildProject, ui::DialogLayout> {
public:
    static constexpr const char* s_className = "Dlg_BuildProject";
    static constexpr int ITEM_NAME = 3;

    Dlg_BuildProject() : Dlg_BuildProject(nullptr) {}
    explicit Dlg_BuildProject(BuildProject* project);
    void layout() override;
    // Loading shows the name; confirming gives it to the project (which is then modified).
    bool updateData(bool save) override;

private:
    Ref<BuildProject> m_project;
};

// "Select Target": the configurations of the settings; OK answers the one chosen. The current
// configuration of the settings stays as it was.
class Dlg_SelectTarget : public Extends<Dlg_SelectTarget, ui::DialogLayout> {
public:
    static constexpr const char* s_className = "Dlg_SelectTarget";
    static constexpr int ITEM_TARGETS = 3;

    Dlg_SelectTarget();
    void layout() override;
    bool updateData(bool save) override;
    // The index of the entry chosen (the current one until the user picks another).
    int getSelected() const { return m_selected; }

protected:
    // A choice of the entries under the label, starting at `current`.
    Dlg_SelectTarget(const String& title, const String& label, const std::vector<String>& entries,
                     int current);

private:
    int m_selected = 0;
};

// "Select Project": the project templates of the settings, as "Select Target" shows the
// configurations.
class Dlg_SelectProject : public Extends<Dlg_SelectProject, Dlg_SelectTarget> {
public:
    static constexpr const char* s_className = "Dlg_SelectProject";
    Dlg_SelectProject();
};

// OK at the top right, Cancel below it, as every form of the build places them.
void placeOkCancel(ui::JFormContainer* form);

void registerBuildDialogClasses();

} // namespace olv::build

extern template class olv::ClassRecord<olv::build::Dlg_BuildProject>;
extern template class olv::ClassRecord<olv::build::Dlg_SelectTarget>;
extern template class olv::ClassRecord<olv::build::Dlg_SelectProject>;
