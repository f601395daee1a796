// What the build commands do: Build and Build (selection only) on a worker thread with a timed
// log item ("build " and the name), Stop Build (which also ends the running tool), Run, Clean,
// Start Debug, Add Dependency, Add Target, Save, Save As, Delete and the project's name; and
// the "build" and "run" actions of project and workspace files and of folders of C files, and
// "build" of folders of Java sources (one javac run of them all).
//
// Run starts a program of this system as it is and a Windows program through wine when wine is
// there; what the program writes on its standard output and error goes into the log, a line an
// item, as it comes. No native debugger is part of the program: Start Debug on a C or C++
// project says so.
#pragma once

#include "build/BuildModel.h"

#include "app/actions/ActionContext.h"
#include "app/actions/ActionRegistry.h"

#include "platform/runtime/CodeObject.h"
#include "platform/runtime/Process.h"
#include "platform/ui/model/Events.h"

#include <mutex>
#include <vector>

namespace olv::app {
class LogWriter;
}

namespace olv::build {

// Command ids of the build commands; the decimal text of an id is its command.
inline constexpr int kCmdAddDependency = 1, kCmdAddTarget = 2, kCmdBuild = 1002, kCmdStopBuild = 1003,
                     kCmdRun = 1005, kCmdClean = 1006, kCmdBuildSelection = 1015, kCmdStartDebug = 1050,
                     kCmdProperties = 1100, kCmdDelete = 1103, kCmdSaveAs = 1107, kCmdSave = 1116,
                     kCmdCopyProject = 1117;

// Stop Build, whatever is selected: enabled while a build runs.
class Action_StopBuild : public Extends<Action_StopBuild, CodeObject, ui::ActionListenerEx> {
public:
    static constexpr const char* s_className = "Action_StopBuild";
    static constexpr bool s_persistable = false;
    // Asks the running build to stop; false when none runs.
    bool stop();
    void actionPerformed(ui::ActionEvent&) override { stop(); }
    // 1 while a build runs, else 3.
    int getActionState(const String& command) override;
};

// Starts a worker that builds the context's target (or project, or the project's folder);
// with dependencies, the projects it depends on first.
void startBuildThread(app::ActionContext& context, bool withDependencies);
// Builds as the worker does, on the calling thread (the worker's body).
void runBuildJob(app::ActionContext& context, bool withDependencies);
// Builds every project of a workspace, each once, on a worker.
void startWorkspaceBuild(app::ActionContext& context, BuildWorkspace* workspace);

void runTargetOutput(app::ActionContext& context);
void runProjectOutput(app::ActionContext& context);
void cleanTarget(app::ActionContext& context);
void startNativeDebugger(app::ActionContext& context);
void addDependencyFromFile(app::ActionContext& context);
void addTargetFromPreset(app::ActionContext& context);
// Writes the project over its file (a temporary file renamed over it); false, with the reason
// in a message box, when it could not.
bool saveProject(app::ActionContext& context);
void saveProjectAs(app::ActionContext& context);
void confirmDeleteTarget(app::ActionContext& context, int command);
void editProjectName(app::ActionContext& context);
void showTargetOptions(app::ActionContext& context);

// Starts a program a build made: directly, or a Windows program through wine, with an empty
// input; a thread puts its output lines into the context's writer (or its log), then its exit
// status when that is not 0. What cannot be started is said there too.
void startProgram(const String& file, app::ActionContext& context);

// The programs Run started that still run; they are ended when the program ends.
class RunningPrograms {
public:
    void add(Process* process);
    void remove(Process* process);
    void stopAll();
    int count() const;

private:
    mutable std::mutex m_lock;
    std::vector<Ref<Process>> m_running;
};
RunningPrograms& runningPrograms();

// The "build" and "run" actions of project and workspace files (each project's default
// configuration when the settings' current one is not the project's) and of folders of C
// files; "build" of folders of Java sources.
void registerBuildActions(app::IActionRegistry* registry);

} // namespace olv::build

extern template class olv::ClassRecord<olv::build::Action_StopBuild>;
