// The C and C++ build engine: turns a target of the build model, or a folder of C files, into
// runs of the current preset's tools (resource compiler, compiler, linker or librarian), reads
// their output into the project log and counts errors and warnings.
//
// A build writes "--------------------Configuration: name - config--------------------", the
// tools' items, "Linking..." or "Creating library...", and a summary "name.exe - 1 error(s),
// 2 warning(s)" ("Build Stopped" when stopped). Every step compiles again: nothing is compared
// by date. The per-file compiles of a target run side by side, as many as the machine has
// processors; each file's items stay together, in file order. A step fails when its tool
// counts an error, exits with a status other than 0, or cannot start; the later steps are
// skipped. Stop Build ends the running tools.
//
// Switches the engine writes itself (object file, output, import library ...) are named for the
// preset that runs; with a GNU preset the project's switches go through GnuSwitchTranslator. A
// link line's machine that is not the preset's is made where gcc can ("-m32" when its 32-bit
// libraries are there). A program of C alone (its files and the projects it depends on) links
// through the preset's C driver, any other through its linker; programs of a Windows preset get
// the MinGW run-time libraries linked in, so that they import only the system's DLLs.
// Paths of the project read "\" as "/", and a file that is not there by its name is looked for
// in its folder without regard to case. Folders are made only inside the project's (or its
// workspace's) folder or the settings' own folders, and Clean deletes only inside the project's
// (or its workspace's) folder: anything else is named in the log and left alone.
#pragma once

#include "build/BuildModel.h"
#include "build/GnuSwitchTranslator.h"
#include "build/SettingsCppCompiler.h"

#include "app/actions/ProjectLog.h"
#include "workspace/FileKind.h"

#include <atomic>
#include <memory>
#include <set>
#include <vector>

namespace olv::workspace {
class FileSet;
class DataFile;
} // namespace olv::workspace

namespace olv::build {

// Whether a build runs, and whether the user asked it to stop; shared by the build commands
// and the engine of the worker.
std::atomic<bool>& buildRunning();
std::atomic<bool>& buildStopRequested();

// Kinds of output, as the file kinds of the workspace name them.
inline constexpr workspace::FileKind kOutputExe = workspace::FileKind::Exe,
                                     kOutputDll = workspace::FileKind::Dll,
                                     kOutputLib = workspace::FileKind::Library,
                                     kOutputNone = workspace::FileKind::Unknown;

// The configuration a build takes when none is named and the settings' current one is not the
// project's: the project's default ("CFG"), else its first; none when it has none.
BuildTarget* defaultTarget(const BuildProject& project);

class CppBuilder {
public:
    // With the settings' current preset (a copy: the settings may change while it builds).
    CppBuilder();
    explicit CppBuilder(Ref<CppCompilerObject> preset);
    ~CppBuilder();
    CppBuilder(const CppBuilder&) = delete;
    CppBuilder& operator=(const CppBuilder&) = delete;

    void setContext(BuildProject* project, const app::LogWriter* log);
    void setBuildDependencies(bool on) { m_buildDependencies = on; }
    // How many per-file compiles may run at once (at least 1).
    void setParallelJobs(int jobs) { m_jobs = jobs < 1 ? 1 : jobs; }

    // Builds the target, or the folder's C files with the target's switches; without a target
    // the settings' current configuration, or the project's default one when it has no such
    // configuration. False when there was nothing to build (no target, no folder) or a step
    // failed.
    bool build(BuildTarget* target, workspace::FileSet* folder);
    // Builds every project of the workspace once, dependencies first, each in the current
    // configuration (or its default one, as `build`). False when a project failed.
    bool buildWorkspace(BuildWorkspace* workspace);
    void clean(BuildTarget* target);
    // The file the target (or the folder build) makes; empty when there is nothing to build.
    String getOutputFile(BuildTarget* target, workspace::FileSet* folder);
    String getTargetOutputFile(BuildTarget* target);
    // What Run starts for a file, a target or a project.
    String getRunFile(Object* object, Object* parent);
    String getDebuggerClassName() const;

    int getErrors() const { return m_errors; }
    int getWarnings() const { return m_warnings; }
    String getIntermediateFolder();

private:
    struct Shared;
    struct ToolRun;
    struct CompileJob;

    bool prepare(BuildTarget* target, workspace::FileSet* folder);
    // The machine the link line asks for, made where the preset can (gcc's "-m32").
    void chooseMachine();
    // Whether the build compiles C++ or links C++ code: the target's files and those of the
    // projects it depends on, or the folder's files.
    bool hasCppSources(workspace::FileSet* folder);
    // The program's driver: the C compiler's for C alone, so that no C++ library is asked for.
    String linkDriver() const;
    // What every link of a program gets: the machine's option, the run-time libraries of a
    // Windows preset linked in.
    std::vector<String> linkOptions() const;
    void setSwitchNames(int kind);
    bool buildTarget();
    bool buildFolder(workspace::FileSet* folder);
    bool buildDependencies();
    void writeHeader();
    void writeSummary();
    void findSpecialFiles(const BuildC* node);

    // Paths.
    String resolve(const String& path) const;
    String resolveExisting(const String& path) const;
    String folderOf(const char* setting, const String CppTarget::*fallback);
    String outputFolder();
    String libraryFolder();
    String defaultOutputFile();
    String outputExtension() const;
    bool makeFolder(const String& folder);
    bool mayTouch(const String& path) const;
    void deleteInside(const String& path);

    // Switch lists.
    const BuildC* configurationChild(const BuildC* file) const;
    const BuildProperty* fileSetting(const BuildC* file, const char* name) const;
    bool isBuildable(const BuildC* file) const;
    bool createsPrecompiledHeader(const BuildC* file) const;
    String objectFile(const BuildC* file);
    Ref<BuildParams> targetSwitches(const char* tool) const;
    Ref<BuildParams> fileSwitches(const BuildParams& base, const BuildC* file) const;

    // Steps.
    bool compileResources();
    bool compileAll();
    bool compileGroup(const BuildGroup* group, std::vector<const BuildSourceFile*>& files);
    std::unique_ptr<CompileJob> prepareCompile(const BuildParams& base, const BuildSourceFile* file);
    bool runCompileJobs(std::vector<std::unique_ptr<CompileJob>>& jobs);
    bool linkTarget();
    bool linkFolder(const std::vector<String>& objects);
    std::vector<String> dependencyOutputs();
    String dependencyLibrary(const BuildProject& dependency, const String& configName) const;

    // Running a tool: its items through `log`, its counts added; false when the step failed.
    bool runTool(std::vector<String> argv, const String& folder, bool compile, const app::LogWriter& log,
                 int& errors, int& warnings);
    bool runAndCount(const std::vector<String>& argv, const String& folder, bool compile);
    void addError(const app::LogWriter& log, const String& text, int& errors);
    void addWarnings(const std::vector<String>& warnings);
    std::vector<String> toolWords(const String& tool) const;
    bool isGnu() const { return m_compiler && m_compiler->m_nCompilerType == kToolchainGnu; }
    void log(const String& text);

    Ref<CppCompilerObject> m_compiler;
    std::unique_ptr<GnuSwitchTranslator> m_translator;
    String m_objectSwitch, m_pchFileSwitch, m_pdbFileSwitch, m_createPchSwitch, m_objectExt;
    char m_compileSeparator = 0;
    char m_linkSeparator = ':';
    String m_outSwitch, m_defSwitch, m_implibSwitch, m_libpathSwitch;
    Ref<BuildProject> m_project;
    Ref<BuildTarget> m_target;
    // The kind the project's switches are written for (its configuration's).
    int m_projectKind = kToolchainMicrosoft;
    // The machine the build makes code for when it is not the preset's, and its options.
    String m_machine;
    std::vector<String> m_machineOptions;
    bool m_cplusplus = true;
    Ref<CppTarget> m_configuration;
    const app::LogWriter* m_log = nullptr;
    String m_outputName;
    String m_projectDir;
    workspace::FileKind m_outputKind = kOutputNone;
    const BuildSourceFile* m_pchSourceFile = nullptr;
    String m_rcFile;
    String m_defFile;
    bool m_buildDependencies = false;
    int m_errors = 0;
    int m_warnings = 0;
    int m_jobs = 1;
    std::shared_ptr<Shared> m_shared;
};

} // namespace olv::build
