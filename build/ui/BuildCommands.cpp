/*
 * Carries out the commands on build projects: building, running, cleaning and editing them. A
 * build sets buildRunning() on the calling thread, then a worker goes through runJob, which drives
 * the engine or javac and clears the flag at the end; the actions read that flag to refuse a
 * second build. Programs go through startProgram, which logs their output from a worker and keeps
 * the process in runningPrograms() until it ends. The action classes at the end turn a file or
 * folder into a project and a parent in an ActionContext, then call the same functions.
 */
#include "build/ui/BuildCommands.h"

#include "build/CppBuilder.h"
#include "build/DspWriter.h"
#include "build/SettingsCppCompiler.h"
#include "build/ToolLauncher.h"
#include "build/ui/BuildDialogs.h"
#include "build/ui/CppTargetOptionsSheet.h"

#include "build/java/JavaCompileAction.h"

#include "app/actions/FileAction.h"
#include "app/actions/ProjectLog.h"
#include "app/actions/ui/ActionThread.h"
#include "app/actions/ui/ObjectActions.h"

#include "workspace/DataFile.h"
#include "workspace/FileSet.h"
#include "workspace/FileType.h"

#include "platform/runtime/CodeModule.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/ModuleRegistry.h"
#include "platform/runtime/Path.h"
#include "platform/runtime/TextReaders.h"
#include "platform/ui/FileDialog.h"

#include <fstream>

namespace olv::build {

using app::ActionContext;

namespace {

// The context's own ObjectActions come before the global ones, even if their log is null. The
// result can be null, so callers test it or hand it to a LogWriter.
app::ProjectLog* logOf(const ActionContext& context)
{
    if (context.objectActions)
        return context.objectActions->getLog();
    app::ObjectActions* global = app::ObjectActions::getGlobal();
    return global ? global->getLog() : nullptr;
}

// Writes to the context's writer if it leads anywhere, else straight to the log. With neither, the
// text is dropped.
void say(ActionContext& context, const String& text)
{
    if (context.logWriter && !context.logWriter->isNull()) {
        context.logWriter->addText(text);
        return;
    }
    if (app::ProjectLog* log = logOf(context))
        log->addText(text);
}

void postUpdate(const ActionContext& context)
{
    if (context.objectActions)
        context.objectActions->postUpdate();
}

// For a target the project is its parent, so a target that is not yet in a project gives null, as
// does an object of another class.
BuildProject* projectOf(Object* object)
{
    if (auto* target = asKindOf<BuildTarget>(object))
        return asKindOf<BuildProject>(target->getParent());
    return asKindOf<BuildProject>(object);
}

// Whether the file starts as a Windows program does.
bool isWindowsProgram(const String& file)
{
    // A file that cannot be opened or is shorter than two bytes fails the read and counts as no
    // Windows program.
    char magic[2] = {};
    std::ifstream in(file.str(), std::ios::binary);
    return in.read(magic, 2) && magic[0] == 'M' && magic[1] == 'Z';
}

// The dialog is created by class name at run time, so the result can be null and callers check it
// before use.
Ref<ui::FileDialog> newFileDialog()
{
    return queryInterface<ui::FileDialog>(globalRuntime().createObject("JFileDialog"));
}

// A build job: its timed item, its engine, the writer under the item.
void runJob(app::ProjectLog* log, const String& name, const std::function<void(const app::LogWriter&)>& build,
            app::ObjectActions* actions)
{
    auto item = make<app::TimeLogItem>("build " + name);
    item->start();
    const app::LogWriter writer(log, item.get());
    // A stop asked for during the previous job would otherwise end this one at once.
    buildStopRequested() = false;
    try {
        build(writer);
    } catch (const Exception& e) {
        // The failure becomes a line under the job's item and goes no further, so the steps below
        // still run.
        writer.addText("Build failed: " + e.getMessage());
    }
    // Has to be reached after a failed build too: while the flag is set, the build actions refuse
    // to start.
    buildRunning() = false;
    item->finish();
    // Sent after finish(), so that the log shows the item in its final state.
    writer.notifyChanged(item.get());
    if (actions)
        actions->postUpdate();
}

} // namespace

// --- Action_StopBuild ---------------------------------------------------------------------

bool Action_StopBuild::stop()
{
    // Only leaves a request; the running build has to notice it and end by itself. Without a build
    // nothing is set and the answer is false.
    if (!buildRunning())
        return false;
    buildStopRequested() = true;
    return true;
}

int Action_StopBuild::getActionState(const String&)
{
    return buildRunning() ? ui::STATE_ENABLED : ui::STATE_DISABLED;
}

// --- Building -----------------------------------------------------------------------------

void runBuildJob(ActionContext& context, bool withDependencies)
{
    // The object may be a target or a project. With a project the target stays null and is passed
    // to the engine that way.
    BuildTarget* target = asKindOf<BuildTarget>(context.object);
    BuildProject* project = projectOf(context.object);
    // A folder counts only if no target was chosen and the project stands outside a workspace.
    // This is how a folder build arrives: the template project as object, the folder as parent.
    workspace::FileSet* folder = nullptr;
    if (!target && project && !project->getParent())
        folder = dynamic_cast<workspace::FileSet*>(context.parent);
    if (!project) {
        // startBuildThread has already set the flag, and runJob, which would clear it, is not
        // reached on this path.
        buildRunning() = false;
        return;
    }
    const String name = folder ? folder->toString() : project->getName();
    // Holds the project for the whole build, even if its tree lets go of it meanwhile.
    const Ref<BuildProject> keep(project);
    runJob(
        logOf(context), name,
        [&](const app::LogWriter& writer) {
            CppBuilder engine;
            engine.setContext(project, &writer);
            engine.setBuildDependencies(withDependencies);
            engine.build(target, folder);
        },
        context.objectActions);
}

void startBuildThread(ActionContext& context, bool withDependencies)
{
    // Set here and not in the worker, so that a second build asked for before the thread gets
    // going is refused.
    buildRunning() = true;
    // The worker uses the context the thread hands it, not the caller's reference, which may be
    // gone by then.
    auto thread = make<app::ActionThread>(
        nullptr, [withDependencies](Object&, ActionContext& kept) { runBuildJob(kept, withDependencies); });
    thread->start(context);
    // Lets the commands show their new state, with Stop enabled and Build refused.
    postUpdate(context);
}

void startWorkspaceBuild(ActionContext& context, BuildWorkspace* workspace)
{
    // Has to come before the flag is set, since no job would follow to clear it.
    if (!workspace)
        return;
    buildRunning() = true;
    // Captured by value in the worker: the caller's own reference to a freshly parsed workspace
    // ends when the action returns.
    const Ref<BuildWorkspace> keep(workspace);
    auto thread = make<app::ActionThread>(nullptr, [keep](Object&, ActionContext& kept) {
        runJob(
            logOf(kept), keep->getName(),
            [&](const app::LogWriter& writer) {
                CppBuilder engine;
                // No single project is set; buildWorkspace gets the whole workspace instead.
                engine.setContext(nullptr, &writer);
                engine.buildWorkspace(keep.get());
            },
            kept.objectActions);
    });
    thread->start(context);
    postUpdate(context);
}

// --- Run, clean, debug --------------------------------------------------------------------

void startProgram(const String& file, ActionContext& context)
{
    if (!globalFileSystem().exists(file)) {
        say(context, "Cannot run " + file + ": it has not been built");
        return;
    }
    // The argument list starts as {file}. For a Windows program it becomes {wine, file}, so the
    // file turns into wine's first argument.
    std::vector<String> argv{file};
    if (isWindowsProgram(file)) {
        const String wine = findOnPath("wine");
        if (wine.isEmpty()) {
            say(context, "Cannot run a Windows program: wine is not installed");
            return;
        }
        argv.insert(argv.begin(), wine);
    }
    Ref<Process> process;
    // The program starts in the folder of its own file. If it cannot start, the reason is logged
    // and nothing is registered.
    try {
        // Both output streams in one pipe, in the order the program writes them.
        process = Runtime::getRuntime().exec(argv, Path::getPath(file), false, nullptr, true);
    } catch (const Exception& e) {
        say(context, "Cannot run " + file + ": " + e.getMessage());
        return;
    }
    // The program reads no input: it sees the end of its input at once.
    if (const Ref<OutputStream> input = process->getOutputStream())
        input->close();
    // Added before the worker starts; a short program could otherwise be removed before it was
    // added, and would then stay in the list.
    runningPrograms().add(process.get());
    // Process and file name are captured by value, because the worker goes on after this function
    // has returned.
    auto thread = make<app::ActionThread>(nullptr, [process, file](Object&, ActionContext& kept) {
        // Declared outside the choice below because log is a reference that may refer to it until
        // the worker ends.
        app::LogWriter fallback;
        if (!kept.logWriter || kept.logWriter->isNull())
            fallback.setLog(logOf(kept));
        const app::LogWriter& log = kept.logWriter && !kept.logWriter->isNull() ? *kept.logWriter : fallback;
        LineNumberReader reader{process->getInputStream()};
        // Reads on even when there is no log: a program whose output pipe is full would block and
        // not end.
        while (!reader.isEndOfFile()) {
            const String line = reader.readLine();
            // Empty lines of the output are left out of the log.
            if (!line.isEmpty() && !log.isNull())
                log.addText(line);
        }
        // Comes after the output has ended, so the status line follows the program's last line.
        const int status = process->waitFor();
        // Taken off only once it has ended, so that stopAll reaches it as long as it runs.
        runningPrograms().remove(process.get());
        // Success stays silent; a status of 3 from "bin/app" gives "app ended with exit status 3".
        if (status != 0 && !log.isNull())
            log.addText(
                String::format("%s ended with exit status %d", Path::getFileName(file).c_str(), status));
    });
    thread->start(context);
}

RunningPrograms& runningPrograms()
{
    // Made once, on first use, together with its exit handler. The object is not deleted, so the
    // pointer the handler holds stays valid however late it runs.
    static RunningPrograms* programs = [] {
        auto* made = new RunningPrograms;
        // Programs still running when the program ends go with it.
        globalModuleRegistry().addAtExit([made] { made->stopAll(); });
        return made;
    }();
    return *programs;
}

void RunningPrograms::add(Process* process)
{
    // Programs are added on the caller's thread and removed on their workers, so each access to
    // the list takes the lock.
    const std::lock_guard guard(m_lock);
    m_running.emplace_back(process);
}

void RunningPrograms::remove(Process* process)
{
    const std::lock_guard guard(m_lock);
    // Compares by identity; a process that is not in the list changes nothing.
    std::erase_if(m_running, [process](const Ref<Process>& p) { return p.get() == process; });
}

void RunningPrograms::stopAll()
{
    const std::lock_guard guard(m_lock);
    // Destroys the processes but leaves them in the list. A worker that wants to remove its own
    // waits for the lock, so the list does not change during the loop.
    for (const Ref<Process>& process : m_running)
        process->destroy();
}

int RunningPrograms::count() const
{
    const std::lock_guard guard(m_lock);
    return static_cast<int>(m_running.size());
}

void runTargetOutput(ActionContext& context)
{
    CppBuilder engine;
    const String file = engine.getTargetOutputFile(asKindOf<BuildTarget>(context.object));
    // Without an output file nothing happens and nothing is said, unlike runProjectOutput, which
    // logs a line.
    if (!file.isEmpty())
        startProgram(file, context);
}

void runProjectOutput(ActionContext& context)
{
    CppBuilder engine;
    // The parent decides as well: a folder action passes its folder here, a project file passes
    // null.
    const String file = engine.getRunFile(context.object, context.parent);
    if (file.isEmpty()) {
        say(context, "Unknown target");
        return;
    }
    startProgram(file, context);
}

void cleanTarget(ActionContext& context)
{
    auto* target = asKindOf<BuildTarget>(context.object);
    BuildProject* project = projectOf(context.object);
    // A target outside a project is not cleaned, as the engine takes its context from the project.
    if (!target || !project)
        return;
    // Runs on the calling thread and without the running flag, so Stop does not apply to it.
    const app::LogWriter writer(logOf(context));
    CppBuilder engine;
    engine.setContext(project, &writer);
    engine.clean(target);
}

void startNativeDebugger(ActionContext& context)
{
    // No native debugger ("Win32Debugger", "GdbDebugger") is part of the program.
    const Ref<Object> debugger = globalRuntime().createObject(CppBuilder().getDebuggerClassName());
    if (!debugger)
        say(context, "No native debugger: debugging C and C++ programs is not available");
    // Marked as handled whether or not a debugger was found, so the command goes no further.
    context.setHandled();
}

// --- Editing the project ------------------------------------------------------------------

void addDependencyFromFile(ActionContext& context)
{
    BuildProject* project = projectOf(context.object);
    const Ref<ui::FileDialog> dialog = newFileDialog();
    if (!project || !dialog)
        return;
    dialog->setDirectory(Path::getPath(project->getFileName()));
    // Pairs of shown text and pattern, separated by bars, with a double bar at the end.
    dialog->setFilter(
        "Olvani Project (*.olvproj)|*.olvproj|Microsoft Project (*.dsp)|*.dsp|All Files (*.*)|*.*||");
    // A cancelled dialog and an empty choice both leave the project as it was.
    if (!dialog->show() || dialog->getFile().isEmpty())
        return;
    project->addDependency(String(), dialog->getFile());
    project->setModified();
    // Tells the caller to read the project's children anew, which now include the dependency.
    context.flags |= ActionContext::CHILDREN_CHANGED;
}

void addTargetFromPreset(ActionContext& context)
{
    BuildProject* project = projectOf(context.object);
    if (!project)
        return;
    auto dialog = make<Dlg_SelectTarget>();
    // 1 is the dialog's accepting result; anything else leaves the project unchanged.
    if (dialog->doModal() != 1)
        return;
    auto target = make<BuildTarget>();
    // Gives the target its name, its CompilerType and empty tool lines from the chosen
    // configuration, before the project gets it.
    SettingsCppCompiler::getGlobal()->initBuildTarget(target.get(), dialog->getSelected());
    project->addChild(target.get());
    project->setModified();
    context.flags |= ActionContext::CHILDREN_CHANGED;
}

bool saveProject(ActionContext& context)
{
    BuildProject* project = projectOf(context.object);
    // A project that has no file yet is not saved here, and the answer is false without a message.
    if (!project || project->getFileName().isEmpty())
        return false;
    try {
        // Written beside the file and renamed over it: a failed save leaves the old file. A
        // project read from a project file stays one.
        if (isProjectTextFile(project->getFileName())) {
            saveProjectText(*project, project->getFileName());
            // Comes after the project's own text: if that cannot be written, the exception skips
            // this step and the dependencies stay as they were.
            saveWorkspaceDependencies(*project);
        } else {
            project->saveObject(project->getFileName());
        }
    } catch (const Exception& e) {
        globalCodeModule().messageBox("Cannot save " + project->getFileName() + ": " + e.getMessage());
        // Leaves before the marks are cleared, so a project whose save failed still counts as
        // modified.
        return false;
    }
    project->clearModified();
    // Targets carry modified marks of their own, which clearing the project's mark is not relied
    // on to reach.
    for (int i = 0; i < project->getTargetCount(); ++i)
        project->getTargetAt(i)->clearModified();
    postUpdate(context);
    return true;
}

void saveProjectAs(ActionContext& context)
{
    BuildProject* project = projectOf(context.object);
    const Ref<ui::FileDialog> dialog = newFileDialog();
    if (!project || !dialog)
        return;
    dialog->setMode(ui::FileDialog::SAVE);
    dialog->setFilter("Olvani Project File (*.olvproj)|*.olvproj|All Files (*.*)|*.*||");
    // Offers the present name as the starting point for the new one.
    dialog->setFile(project->getFileName());
    if (!dialog->show() || dialog->getFile().isEmpty())
        return;
    try {
        // Writes the project under the chosen name. The modified marks are not cleared here,
        // unlike in saveProject.
        project->saveObject(dialog->getFile());
    } catch (const Exception& e) {
        globalCodeModule().messageBox("Cannot save " + dialog->getFile() + ": " + e.getMessage());
    }
}

void confirmDeleteTarget(ActionContext& context, int command)
{
    // Marked first, so the command counts as handled even if it is another command or the user
    // declines.
    context.setHandled();
    BuildProject* project = projectOf(context.object);
    // The target to delete comes in context.extra, while context.object leads to its project.
    if (command != kCmdDelete || !project || !context.extra)
        return;
    // No and Cancel have the same effect: just Yes goes on.
    if (globalCodeModule().messageBox("Are you sure you want to delete the selected target?",
                                      kMbYesNoCancel) != kIdYes)
        return;
    // The project is marked and the removal reported only if the target really was one of its own.
    if (project->removeTarget(context.extra)) {
        project->setModified();
        context.flags |= ActionContext::REMOVED;
    }
}

void editProjectName(ActionContext& context)
{
    BuildProject* project = projectOf(context.object);
    if (!project)
        return;
    auto dialog = make<Dlg_BuildProject>(project);
    // The dialog was given the project itself, so after it is accepted only the display has to be
    // refreshed.
    if (dialog->doModal() == 1)
        postUpdate(context);
}

void showTargetOptions(ActionContext& context)
{
    auto* target = asKindOf<BuildTarget>(context.object);
    if (!target)
        return;
    // From here the command is handled, also when the sheet is cancelled. An object that is no
    // target returns earlier and leaves it open to others.
    context.setHandled();
    auto sheet = make<CppTargetOptionsSheet>(target);
    if (sheet->doModal() != 1)
        return;
    // The target's lines are new objects: its node shows them anew.
    context.flags |= ActionContext::CHILDREN_CHANGED;
    postUpdate(context);
}

// --- The actions of files and folders -----------------------------------------------------

namespace {

bool isProjectFile(const Object* object)
{
    // A null object fails this cast as well, so callers need not check for one.
    const auto* file = dynamic_cast<const workspace::DataFile*>(object);
    if (!file)
        return false;
    const int kind = workspace::FileType::forObject(*file)->getKind();
    return kind == 12 || kind == 13;
}

// The project or workspace a file holds, through its "parse".
Ref<Object> parsedModel(ActionContext& context)
{
    app::IActionRegistry* registry = context.objectActions ? context.objectActions->getRegistry() : nullptr;
    if (!registry)
        return nullptr;
    // Parsing works on a copy, so flags it sets do not show up in the caller's context.
    ActionContext inner(context);
    return registry->performAction("parse", inner);
}

// For a workspace this is the project at index 0, the one that "run" then starts.
BuildProject* firstProject(Object* model)
{
    if (auto* project = asKindOf<BuildProject>(model))
        return project;
    if (auto* workspace = asKindOf<BuildWorkspace>(model))
        return workspace->getProjectAt(0);
    return nullptr;
}

// "build" for project and workspace files. It parses the file and hands a workspace to
// startWorkspaceBuild and a project to startBuildThread. If parsing gives neither, nothing starts
// and the running flag stays clear.
class FileBuildAction : public Extends<FileBuildAction, app::StaticAction> {
public:
    static constexpr const char* s_className = "FileBuildAction";
    explicit FileBuildAction(app::IActionRegistry* registry) : Extends(registry, "build") {}
    // The toolchains are the build's settings: "C/C++ Toolchains" in the settings view.
    Ref<Object> getGlobalOptions() override { return Ref<Object>(SettingsCppCompiler::getGlobal()); }
    int canHandle(ActionContext& context) override
    {
        return isProjectFile(context.object) && !buildRunning() ? 1 : 0;
    }
    Ref<Object> perform(ActionContext& context) override
    {
        const Ref<Object> model = parsedModel(context);
        if (auto* workspace = asKindOf<BuildWorkspace>(model.get())) {
            startWorkspaceBuild(context, workspace);
        } else if (auto* project = asKindOf<BuildProject>(model.get())) {
            // The project's own configuration and files, not the folder that holds its file.
            ActionContext on(project, context);
            on.parent = nullptr;
            // The project's dependencies are built too, which a folder build leaves out.
            startBuildThread(on, true);
        }
        return nullptr;
    }
};

// "run" for the same files. Unlike "build" it stays available during a build, as canHandle does
// not look at the running flag.
class FileRunAction : public Extends<FileRunAction, app::StaticAction> {
public:
    static constexpr const char* s_className = "FileRunAction";
    explicit FileRunAction(app::IActionRegistry* registry) : Extends(registry, "run") {}
    int canHandle(ActionContext& context) override { return isProjectFile(context.object) ? 1 : 0; }
    Ref<Object> perform(ActionContext& context) override
    {
        const Ref<Object> model = parsedModel(context);
        if (BuildProject* project = firstProject(model.get())) {
            ActionContext on(project, context);
            on.parent = nullptr;
            runProjectOutput(on);
        }
        return nullptr;
    }
};

// Whether the folder holds C or C++ sources.
bool holdsSources(const workspace::FileSet* folder)
{
    // Looks at the folder's direct entries only, with the extension compared without case, so
    // "MAIN.CPP" counts. A folder that cannot be listed counts as one without sources.
    try {
        for (const FolderEntry& entry : globalFileSystem().listNames(folder->getPath()))
            if (!entry.directory && (Path::getExtension(entry.name).equalsIgnoreCase("c") ||
                                     Path::getExtension(entry.name).equalsIgnoreCase("cpp")))
                return true;
    } catch (const Exception&) {
    }
    return false;
}

// A folder builds with the current template's configuration (the settings' current project).
Ref<BuildProject> folderProject()
{
    SettingsCppCompiler* settings = SettingsCppCompiler::getGlobal();
    // Index and template are read under one lock, so they belong together. The returned reference
    // keeps the project after the lock is released.
    const std::lock_guard guard(settings->lock());
    return Ref<BuildProject>(settings->getProjectTemplateAt(settings->m_nCurrentProject));
}

// A folder of Java sources builds in one javac run, on a worker as a C build does.
void startJavaFolderBuild(ActionContext& context, workspace::FileSet* folder)
{
    // Set before the worker starts, as in startBuildThread; runJob clears it again.
    buildRunning() = true;
    const Ref<workspace::FileSet> keep(folder);
    auto thread = make<app::ActionThread>(nullptr, [keep](Object&, ActionContext& kept) {
        runJob(
            logOf(kept), keep->toString(),
            [&](const app::LogWriter& writer) {
                // The sources are listed on the worker, within the job, so a failure there ends up
                // in the log as a failed build.
                const std::vector<String> sources = javaSourcesOf(keep->getPath());
                writer.addText(String::format("javac: %zu source(s)", sources.size()));
                compileJavaSources(keep->getPath(), sources, writer);
            },
            kept.objectActions);
    });
    thread->start(context);
    postUpdate(context);
}

// "build" (Build (selection only): the folder's files, nothing else) and "run" of a folder of
// C files, with the current template's configuration; "build" of a folder of Java sources.
class FolderAction : public Extends<FolderAction, CodeObject, app::IFileSetAction> {
public:
    static constexpr const char* s_className = "BuildFolderAction";
    explicit FolderAction(bool build) : m_build(build) {}
    String getName() override { return m_build ? "build" : "run"; }
    Ref<Object> getGlobalOptions() override { return nullptr; }
    int canPerform(ActionContext& context) override
    {
        auto* folder = dynamic_cast<workspace::FileSet*>(context.object);
        // A running build refuses "build" only; "run" stays possible.
        if (!folder || (m_build && buildRunning()))
            return 0;
        // C or C++ sources allow both commands, Java sources only "build": a folder with nothing
        // but Java gives 1 for "build" and 0 for "run".
        return holdsSources(folder) || (m_build && holdsJavaSources(folder->getPath())) ? 1 : 0;
    }
    int perform(ActionContext& context) override
    {
        auto* folder = dynamic_cast<workspace::FileSet*>(context.object);
        // C and C++ sources take precedence, so a folder that also has Java files goes to the C
        // engine.
        if (m_build && folder && !holdsSources(folder)) {
            startJavaFolderBuild(context, folder);
            return 1;
        }
        const Ref<BuildProject> project = folderProject();
        // Without a current template there is no configuration to build with, and 0 reports that
        // nothing was done.
        if (!project)
            return 0;
        ActionContext on(project.get(), context);
        // The folder as parent is what makes runBuildJob build the folder's files instead of the
        // template's own.
        on.parent = context.object;
        if (m_build)
            startBuildThread(on, false);
        else
            runProjectOutput(on);
        return 1;
    }

private:
    bool m_build;
};

} // namespace

void registerBuildActions(app::IActionRegistry* registry)
{
    if (!registry)
        return;
    registry->registerAction(make<FileBuildAction>(registry).get());
    registry->registerAction(make<FileRunAction>(registry).get());
    // These references end with their statements, so the registry has to hold its own. The first
    // action is "build", the second "run".
    registry->registerFileSetAction(make<FolderAction>(true).get());
    registry->registerFileSetAction(make<FolderAction>(false).get());
}

} // namespace olv::build

// Explicit instantiation creates the record's members here even though no code above names them.
// It stands outside olv::build because it must be in a namespace that encloses the template's own.
template class olv::ClassRecord<olv::build::Action_StopBuild>;
