// The small dialogs of the build commands: a project's name ("Properties..." of a project
// without groups) and the choice of a configuration for "Add Target...".
#pragma once

#include "build/BuildModel.h"

#include "platform/ui/DialogLayout.h"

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
    // The index of the configuration chosen (the current one until the user picks another).
    int getSelected() const { return m_selected; }

private:
    int m_selected = 0;
};

void registerBuildDialogClasses();

} // namespace olv::build

extern template class olv::ClassRecord<olv::build::Dlg_BuildProject>;
extern template class olv::ClassRecord<olv::build::Dlg_SelectTarget>;
