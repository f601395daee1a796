#include "build/CppBuilder.h"

#include "build/CppOutput.h"
#include "build/ToolLauncher.h"

#include "workspace/DataFile.h"
#include "workspace/FileSet.h"

#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Path.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <future>
#include <optional>
#include <thread>

namespace olv::build {

namespace {

constexpr const char* kDashes = "--------------------";
constexpr int kCompilerVersion = 6;

bool isRelative(const String& path)
{
    return path.isEmpty() ||
           !(path.charAt(0) == '/' || path.charAt(0) == '\\' || (path.length() > 1 && path.charAt(1) == ':'));
}

// A setting's value without the double quotes around it.
String unquoted(const String& value)
{
    String v = value.trim();
    if (v.length() >= 2 && v.startsWith("\"") && v.endsWith("\""))
        v = v.substring(1, v.length() - 1);
    return v;
}

bool hasExtension(const String& name, std::initializer_list<const char*> extensions)
{
    const String ext = Path::getExtension(name).toLowerCase();
    for (const char* e : extensions)
        if (ext == e)
            return true;
    return false;
}

// The real path of an existing folder; none when it does not exist.
std::optional<String> realFolder(const String& folder)
{
    char resolved[PATH_MAX];
    if (!::realpath(folder.c_str(), resolved))
        return std::nullopt;
    return String(resolved);
}

// Projects a build looks through for C++ sources, and group levels: no file sets its own bound.
constexpr std::size_t kMaxProjectsLooked = 256;
constexpr int kMaxGroupDepth = 64;

// Whether the group, or a group in it, holds a C++ source (any source but a ".c" one).
bool groupHasCpp(const BuildGroup* group, int depth)
{
    if (depth > kMaxGroupDepth)
        return false;
    if (const ObjectGroup* own = group->getObjects())
        for (const Ref<Object>& child : own->items())
            if (const auto* inner = asKindOf<BuildGroup>(child.get()); inner && groupHasCpp(inner, depth + 1))
                return true;
    if (group->getFiles())
        for (const Ref<Object>& object : group->getFiles()->items())
            if (const auto* file = asKindOf<BuildSourceFile>(object.get());
                file && hasExtension(file->getName(), {"cpp", "cxx", "cc"}))
                return true;
    return false;
}

} // namespace

BuildTarget* defaultTarget(const BuildProject& project)
{
    const String active = project.getActiveConfig();
    for (int i = 0; i < project.getTargetCount() && !active.isEmpty(); ++i)
        if (BuildTarget* target = project.getTargetAt(i); target && target->getConfigName() == active)
            return target;
    return project.getTargetCount() > 0 ? project.getTargetAt(0) : nullptr;
}

std::atomic<bool>& buildRunning()
{
    static std::atomic<bool> running{false};
    return running;
}

std::atomic<bool>& buildStopRequested()
{
    static std::atomic<bool> stop{false};
    return stop;
}

// What the engines of one job share: the projects visited, the chain of projects being built
// (to find cycles), the cycles said, and the translator whose warnings are said once a job.
struct CppBuilder::Shared {
    std::vector<String> built;
    std::vector<String> chain;
    std::set<String> cycles;
    std::unique_ptr<GnuSwitchTranslator> translator;
};

// One compile of the target's files: the command, and what it said once run.
struct CppBuilder::CompileJob {
    std::vector<String> argv;
    String folder;
    String echo;
    String refusal;
    std::vector<String> warnings;
    Ref<app::ProjectLog> log = make<app::ProjectLog>();
    int errors = 0;
    int warningCount = 0;
    bool ok = false;
    // Not run: a file compiled at the same time failed first.
    bool skipped = false;
};

CppBuilder::CppBuilder() : CppBuilder(SettingsCppCompiler::getGlobal()->snapshotCurrentCompiler()) {}

CppBuilder::CppBuilder(Ref<CppCompilerObject> preset)
    : m_compiler(std::move(preset)), m_shared(std::make_shared<Shared>())
{
    const unsigned cores = std::thread::hardware_concurrency();
    m_jobs = cores > 0 ? static_cast<int>(cores) : 1;
    setSwitchNames(m_compiler ? m_compiler->m_nCompilerType : kToolchainMicrosoft);
    if (m_compiler && isGnu())
        m_shared->translator = std::make_unique<GnuSwitchTranslator>(*m_compiler);
}

CppBuilder::~CppBuilder() = default;

void CppBuilder::setContext(BuildProject* project, const app::LogWriter* log)
{
    m_project = project;
    m_log = log;
}

void CppBuilder::setSwitchNames(int kind)
{
    m_objectSwitch = "Fo";
    m_pchFileSwitch = "Fp";
    m_pdbFileSwitch = "Fd";
    m_createPchSwitch = "Yc";
    m_objectExt = "obj";
    m_compileSeparator = 0;
    m_linkSeparator = ':';
    m_outSwitch = "out";
    m_defSwitch = "def";
    m_implibSwitch = "implib";
    m_libpathSwitch = "libpath";
    if (kind != kToolchainGnu)
        return;
    m_objectSwitch = "o";
    m_objectExt = "o";
    m_compileSeparator = ' ';
    m_linkSeparator = ' ';
    m_outSwitch = "o";
    m_defSwitch = "d";
    m_implibSwitch = "-out-implib";
    m_libpathSwitch = "L";
}

void CppBuilder::log(const String& text)
{
    if (m_log && !m_log->isNull())
        m_log->addText(text);
}

// --- Preparing ----------------------------------------------------------------------------

bool CppBuilder::prepare(BuildTarget* target, workspace::FileSet* folder)
{
    if (!m_project || !m_compiler)
        return false;
    SettingsCppCompiler* settings = SettingsCppCompiler::getGlobal();
    m_target = target;
    if (!m_target) {
        const String name = settings->getCurrentTargetName();
        if (!name.isEmpty())
            m_target = m_project->findTarget(name);
    }
    // A project written elsewhere names configurations of its own: its default one.
    if (!m_target)
        m_target = defaultTarget(*m_project);
    if (!m_target)
        return false;
    // A DLL says so among the switches its lines give, not in the line that names the linker.
    m_outputKind = kOutputNone;
    if (m_target->getProperty("LINK32", false)) {
        auto link = make<BuildLinkParams>("LINK32");
        link->applyProperties(m_project->getPropertyGroup(), "LINK32");
        link->applyProperties(m_target->getPropertyGroup(), "LINK32");
        m_outputKind = link->indexOfParam("dll", 0) >= 0 ? kOutputDll : kOutputExe;
    } else if (m_target->getProperty("LIB32", false)) {
        m_outputKind = kOutputLib;
    }
    {
        const std::lock_guard guard(settings->lock());
        const CppTarget* config = settings->findTarget(m_target->getConfigName());
        m_configuration = config ? config->copy() : nullptr;
    }
    // The project's switches are written for its configuration's kind (or the kind the target
    // says it was made for); the engine's own switches for the preset that runs.
    m_projectKind = m_configuration ? m_configuration->m_nCompilerType : kToolchainMicrosoft;
    const String declared = m_target->getPropertyValue("CompilerType", false).trim();
    if (declared == "0" || declared == "1")
        m_projectKind = declared == "1" ? kToolchainGnu : kToolchainMicrosoft;
    setSwitchNames(m_compiler->m_nCompilerType);
    if (!folder) {
        if (m_project->getGroups()->size() > 0) {
            m_projectDir = Path::getPath(m_project->getFileName());
            m_outputName = m_project->getName();
            return true;
        }
        auto* file = dynamic_cast<workspace::DataFile*>(m_project->getOwner());
        folder = file ? file->getParent() : nullptr;
        if (!folder)
            return false;
    }
    m_projectDir = folder->getPath();
    m_outputName = Path::getFileName(m_projectDir);
    return true;
}

// --- Paths --------------------------------------------------------------------------------

String CppBuilder::resolve(const String& path) const
{
    const String p = path.replace('\\', '/');
    return isRelative(p) ? Path::merge(m_projectDir, p) : Path::cleanupPath(p);
}

String CppBuilder::resolveExisting(const String& path) const
{
    const String resolved = resolve(path);
    if (globalFileSystem().exists(resolved))
        return resolved;
    // Written on a system that does not tell "StdAfx.cpp" from "stdafx.cpp".
    const String folder = Path::getPath(resolved);
    const String name = Path::getFileName(resolved);
    try {
        for (const FolderEntry& entry : globalFileSystem().listNames(folder.isEmpty() ? String(".") : folder))
            if (!entry.directory && entry.name.equalsIgnoreCase(name))
                return Path::merge(folder, entry.name);
    } catch (const Exception&) {
    }
    return resolved;
}

String CppBuilder::folderOf(const char* setting, const String CppTarget::*fallback)
{
    const String value = m_target ? unquoted(m_target->getPropertyValue(setting, false)) : String();
    if (!value.isEmpty())
        return resolve(value);
    return resolve(m_configuration ? m_configuration.get()->*fallback : String());
}

String CppBuilder::getIntermediateFolder()
{
    const String value =
        m_target ? unquoted(m_target->getPropertyValue("Intermediate_Dir", false)) : String();
    const String folder = !value.isEmpty()
                              ? resolve(value)
                              : resolve(m_configuration ? m_configuration->m_strIntermediateDir : String()) +
                                    "/" + m_outputName;
    makeFolder(folder);
    return folder;
}

String CppBuilder::outputFolder()
{
    return folderOf("Output_Dir", &CppTarget::m_strOutputBinDir);
}

String CppBuilder::libraryFolder()
{
    return folderOf("OutputLib_Dir", &CppTarget::m_strOutputLibDir);
}

String CppBuilder::outputExtension() const
{
    return m_outputKind == kOutputDll ? "dll" : m_outputKind == kOutputLib ? "lib" : "exe";
}

String CppBuilder::defaultOutputFile()
{
    return (m_outputKind == kOutputLib ? libraryFolder() : outputFolder()) + "/" + m_outputName + "." +
           outputExtension();
}

bool CppBuilder::mayTouch(const String& path) const
{
    std::vector<String> roots{m_projectDir};
    if (const BuildWorkspace* workspace = m_project ? m_project->getWorkspace() : nullptr)
        roots.push_back(Path::getPath(workspace->getFileName()));
    // The nearest folder that exists, as the system sees it (links followed).
    String existing = Path::getPath(path);
    std::optional<String> real;
    while (!existing.isEmpty() && !(real = realFolder(existing))) {
        const String up = Path::getPath(existing);
        if (up == existing)
            break;
        existing = up;
    }
    if (!real)
        return false;
    const String rest = path.substring(std::min(existing.length(), path.length()));
    const String target = Path::cleanupPath(*real + rest);
    for (const String& root : roots) {
        if (root.isEmpty())
            continue;
        if (const std::optional<String> realRoot = realFolder(root))
            if (Path::isParentChild(*realRoot, target))
                return true;
    }
    return false;
}

bool CppBuilder::makeFolder(const String& folder)
{
    if (folder.isEmpty() || globalFileSystem().exists(folder))
        return true;
    bool allowed = mayTouch(folder + "/.");
    if (!allowed) {
        SettingsCppCompiler* settings = SettingsCppCompiler::getGlobal();
        const std::lock_guard guard(settings->lock());
        for (int i = 0; i < settings->getTargetCount() && !allowed; ++i)
            for (const String* own :
                 {&settings->getTargetAt(i)->m_strOutputBinDir, &settings->getTargetAt(i)->m_strOutputLibDir,
                  &settings->getTargetAt(i)->m_strIntermediateDir})
                if (!isRelative(*own) && Path::isParentChild(Path::cleanupPath(*own), folder))
                    allowed = true;
    }
    if (!allowed) {
        log("Folder not made (outside the project): " + folder);
        return false;
    }
    try {
        globalFileSystem().makeDirectories(folder);
    } catch (const Exception&) {
        return false;
    }
    return true;
}

void CppBuilder::deleteInside(const String& path)
{
    if (path.isEmpty() || !globalFileSystem().exists(path))
        return;
    if (!mayTouch(path)) {
        log("Not deleted (outside the project): " + path);
        return;
    }
    try {
        globalFileSystem().deleteFile(path);
    } catch (const Exception&) {
    }
}

// --- Switch lists -------------------------------------------------------------------------

const BuildC* CppBuilder::configurationChild(const BuildC* file) const
{
    if (!file || !m_target)
        return nullptr;
    const String config = m_target->getConfigName();
    for (int i = 0; i < file->getChildCount(); ++i)
        if (const auto* child = asKindOf<BuildTarget>(file->getChild(i));
            child && child->getConfigName() == config)
            return child;
    return nullptr;
}

const BuildProperty* CppBuilder::fileSetting(const BuildC* file, const char* name) const
{
    for (const BuildC* node : {file, configurationChild(file)}) {
        if (!node)
            continue;
        for (int i = 0; i < node->getPropertyCount(); ++i) {
            const BuildProperty* p = node->getPropertyAt(i);
            if (p && p->getName() == name && !p->isBase() && p->getAdd() != -1)
                return p;
        }
    }
    return nullptr;
}

bool CppBuilder::isBuildable(const BuildC* file) const
{
    if (!hasExtension(file->getName(), {"cpp", "c", "cxx", "cc"}))
        return false;
    const BuildProperty* excluded = fileSetting(file, "Exclude_From_Build");
    return !excluded || excluded->getValue().trim() != "1";
}

bool CppBuilder::createsPrecompiledHeader(const BuildC* file) const
{
    if (m_createPchSwitch.isEmpty() || isGnu() || !isBuildable(file))
        return false;
    const auto* cpp = asKindOf<BuildParams>(fileSetting(file, "CPP"));
    return cpp && cpp->indexOfParam(m_createPchSwitch, 0) >= 0;
}

String CppBuilder::objectFile(const BuildC* file)
{
    return getIntermediateFolder() + "/" + Path::getName(file->getName().replace('\\', '/')) + "." +
           m_objectExt;
}

Ref<BuildParams> CppBuilder::targetSwitches(const char* tool) const
{
    auto params = make<BuildCppParams>(tool);
    params->applyProperties(m_project->getPropertyGroup(), tool);
    if (m_target)
        params->applyProperties(m_target->getPropertyGroup(), tool);
    return params;
}

Ref<BuildParams> CppBuilder::fileSwitches(const BuildParams& base, const BuildC* file) const
{
    auto params = make<BuildCppParams>("CPP");
    params->addParamsOf(&base);
    params->applyProperties(file->getPropertyGroup(), "CPP");
    if (const BuildC* child = configurationChild(file))
        params->applyProperties(child->getPropertyGroup(), "CPP");
    return params;
}

std::vector<String> CppBuilder::toolWords(const String& tool) const
{
    return splitCommandLine(tool);
}

// --- Running tools ------------------------------------------------------------------------

void CppBuilder::addError(const app::LogWriter& log, const String& text, int& errors)
{
    auto item = make<CppErrorLogItem>(String(), String(), String(), text);
    if (!log.isNull())
        log.add(item.get());
    ++errors;
}

void CppBuilder::addWarnings(const std::vector<String>& warnings)
{
    for (const String& text : warnings) {
        if (m_log && !m_log->isNull())
            m_log->add(make<CppWarningLogItem>(String(), String(), String(), " " + text).get());
        ++m_warnings;
    }
}

bool CppBuilder::runTool(std::vector<String> argv, const String& folder, bool compile,
                         const app::LogWriter& log, int& errors, int& warnings)
{
    if (buildStopRequested() || argv.empty())
        return false;
    const String program = argv.front();
    argv.erase(argv.begin());
    Ref<Process> process;
    try {
        process = execWithCompilerEnvironment(quoteArgument(program), argv, folder, m_compiler.get());
    } catch (const Exception& e) {
        if (!m_compiler->canRunHere())
            addError(log, program + " cannot run on this system; choose a MinGW or GNU preset", errors);
        else
            addError(log, program + " cannot be started: " + e.getMessage(), errors);
        return false;
    }
    // Stop Build ends the tool: a watcher kills it and the reading below comes to the end.
    std::atomic<bool> done{false};
    std::thread watcher([&] {
        while (!done.load()) {
            if (buildStopRequested()) {
                process->destroy();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    std::unique_ptr<CppOutputParser> parser;
    if (isGnu())
        parser = std::make_unique<GnuCppOutputParser>();
    else
        parser = std::make_unique<MsCppOutputParser>();
    parser->setWorkingFolder(folder);
    // Both streams are drained as the tool writes them: reading one after the other loses nothing.
    app::LogWriter writer = log;
    if (writer.isNull())
        writer.setLog(make<app::ProjectLog>().get());
    parser->parseOutput(process->getInputStream().get(), writer, compile);
    parser->parseOutput(process->getErrorStream().get(), writer, compile);
    const int status = process->waitFor();
    done = true;
    watcher.join();
    errors += parser->m_errors;
    warnings += parser->m_warnings;
    if (buildStopRequested())
        return false;
    if (status != 0 && parser->m_errors == 0) {
        addError(log, String::format("%s failed with exit status %d", program.c_str(), status), errors);
        return false;
    }
    return status == 0 && parser->m_errors == 0;
}

bool CppBuilder::runAndCount(const std::vector<String>& argv, const String& folder, bool compile)
{
    app::LogWriter null;
    return runTool(argv, folder, compile, m_log ? *m_log : null, m_errors, m_warnings);
}

// --- Building -----------------------------------------------------------------------------

bool CppBuilder::build(BuildTarget* target, workspace::FileSet* folder)
{
    if (!prepare(target, folder)) {
        if (m_project && !target && !folder && m_project->getTargetCount() == 0)
            log("Nothing to build: " + m_project->getName() + " has no configuration");
        return false;
    }
    if (isGnu()) {
        m_cplusplus = hasCppSources(folder);
        chooseMachine();
    }
    return folder ? buildFolder(folder) : buildTarget();
}

bool CppBuilder::hasCppSources(workspace::FileSet* folder)
{
    if (folder) {
        try {
            for (const FolderEntry& entry : globalFileSystem().listNames(folder->getPath()))
                if (!entry.directory && hasExtension(entry.name, {"cpp"}))
                    return true;
        } catch (const Exception&) {
        }
        return false;
    }
    // The libraries of the projects it depends on are linked in with it: theirs count too.
    std::vector<const BuildProject*> projects{m_project.get()};
    const BuildWorkspace* workspace = m_project->getWorkspace();
    for (std::size_t i = 0; i < projects.size() && i < kMaxProjectsLooked; ++i) {
        for (const Ref<Object>& group : projects[i]->getGroups()->items())
            if (groupHasCpp(static_cast<const BuildGroup*>(group.get()), 0))
                return true;
        if (!workspace)
            continue;
        for (const Ref<Object>& object : projects[i]->getDependencies()->items()) {
            const BuildProject* other =
                workspace->findProject(static_cast<const BuildDependency*>(object.get())->getProject());
            if (other && std::find(projects.begin(), projects.end(), other) == projects.end())
                projects.push_back(other);
        }
    }
    return false;
}

void CppBuilder::chooseMachine()
{
    m_machine = String();
    m_machineOptions.clear();
    const String asked =
        targetSwitches(m_outputKind == kOutputLib ? "LIB32" : "LINK32")->getParamValue("machine");
    const String machine = machineOf(asked);
    if (asked.isEmpty() || machine == m_compiler->m_strMachine)
        return;
    // gcc makes 32-bit x86 code beside x64 code when its 32-bit libraries are there; otherwise
    // the switch is dropped with a warning where the link meets it.
    if (machine == kMachineX86 && m_compiler->m_strMachine == kMachineX64 &&
        compilerLinksWith(*m_compiler, "-m32", m_cplusplus)) {
        m_machine = kMachineX86;
        m_machineOptions = {"-m32"};
    }
}

String CppBuilder::linkDriver() const
{
    return m_cplusplus || m_compiler->m_strCppTool.isEmpty() ? m_compiler->m_strLinkTool
                                                             : m_compiler->m_strCppTool;
}

std::vector<String> CppBuilder::linkOptions() const
{
    std::vector<String> options = m_machineOptions;
    // The MinGW run-time DLLs are not on a Windows system: their code goes into the program.
    if (m_compiler->m_bWindowsTarget)
        options.insert(options.end(), {"-static-libgcc", "-static-libstdc++"});
    return options;
}

bool CppBuilder::buildWorkspace(BuildWorkspace* workspace)
{
    if (!workspace)
        return false;
    bool ok = true;
    for (int i = 0; i < workspace->getProjectCount() && !buildStopRequested(); ++i) {
        BuildProject* project = workspace->getProjectAt(i);
        if (std::find(m_shared->built.begin(), m_shared->built.end(), project->getName()) !=
            m_shared->built.end())
            continue;
        CppBuilder engine(m_compiler);
        engine.m_shared = m_shared;
        engine.m_jobs = m_jobs;
        engine.setContext(project, m_log);
        engine.setBuildDependencies(true);
        ok = engine.build(nullptr, nullptr) && ok;
        m_errors += engine.m_errors;
        m_warnings += engine.m_warnings;
    }
    return ok && !buildStopRequested();
}

void CppBuilder::writeHeader()
{
    log(String(kDashes) + "Configuration: " + m_outputName + " - " + m_target->getConfigName() + kDashes);
}

void CppBuilder::writeSummary()
{
    if (buildStopRequested()) {
        log("Build Stopped");
        return;
    }
    log(String::format("%s.%s - %d error(s), %d warning(s)", m_outputName.c_str(), outputExtension().c_str(),
                       m_errors, m_warnings));
}

void CppBuilder::findSpecialFiles(const BuildC* node)
{
    const auto visitFile = [&](const Object* object) {
        const auto* file = asKindOf<BuildSourceFile>(object);
        if (!file)
            return;
        if (!m_pchSourceFile && createsPrecompiledHeader(file))
            m_pchSourceFile = file;
        else if (hasExtension(file->getName(), {"rc"}))
            m_rcFile = resolveExisting(file->getName());
    };
    if (const ObjectGroup* own = node->getObjects())
        for (const Ref<Object>& child : own->items()) {
            if (const auto* group = asKindOf<BuildGroup>(child.get()))
                findSpecialFiles(group);
            else
                visitFile(child.get());
        }
    if (const auto* group = asKindOf<BuildGroup>(node); group && group->getFiles())
        for (const Ref<Object>& file : group->getFiles()->items())
            visitFile(file.get());
}

bool CppBuilder::buildTarget()
{
    m_shared->chain.push_back(m_project->getName());
    if (m_buildDependencies && std::find(m_shared->built.begin(), m_shared->built.end(),
                                         m_project->getName()) == m_shared->built.end())
        m_shared->built.push_back(m_project->getName());
    bool ok = true;
    if (m_buildDependencies)
        buildDependencies();
    if (!buildStopRequested()) {
        writeHeader();
        for (const Ref<Object>& group : m_project->getGroups()->items())
            findSpecialFiles(static_cast<const BuildC*>(group.get()));
        findSpecialFiles(m_project.get());
        getIntermediateFolder();
        ok = (m_rcFile.isEmpty() || compileResources()) && compileAll() && linkTarget();
    } else {
        ok = false;
    }
    writeSummary();
    m_shared->chain.pop_back();
    return ok && m_errors == 0;
}

bool CppBuilder::buildDependencies()
{
    const BuildWorkspace* workspace = m_project->getWorkspace();
    if (!workspace)
        return true;
    for (const Ref<Object>& object : m_project->getDependencies()->items()) {
        const auto* dependency = static_cast<const BuildDependency*>(object.get());
        BuildProject* other = workspace->findProject(dependency->getProject());
        if (!other)
            continue;
        const String name = other->getName();
        const auto inChain = std::find(m_shared->chain.begin(), m_shared->chain.end(), name);
        if (inChain != m_shared->chain.end()) {
            StringBuffer cycle;
            cycle.append("Dependency cycle: ");
            for (auto it = inChain; it != m_shared->chain.end(); ++it)
                cycle.append(*it).append(" -> ");
            cycle.append(name);
            if (m_shared->cycles.insert(cycle.toString()).second)
                log(cycle.toString());
            continue;
        }
        if (std::find(m_shared->built.begin(), m_shared->built.end(), name) != m_shared->built.end())
            continue;
        m_shared->built.push_back(name);
        BuildTarget* target = other->findTarget(m_target->getConfigName());
        if (!target)
            target = defaultTarget(*other);
        if (!target)
            continue;
        CppBuilder engine(m_compiler);
        engine.m_shared = m_shared;
        engine.m_jobs = m_jobs;
        engine.setContext(other, m_log);
        engine.setBuildDependencies(true);
        engine.build(target, nullptr);
        if (buildStopRequested())
            return false;
    }
    return true;
}

bool CppBuilder::compileResources()
{
    const Ref<BuildParams> switches = targetSwitches("RSC");
    String compiled = getIntermediateFolder() + "/" + Path::getName(m_rcFile) + ".res";
    if (isGnu()) {
        compiled = compiled + "." + m_objectExt;
        if (m_compiler->m_strRcTool.isEmpty()) {
            addWarnings(
                {"No resource compiler in the preset: " + Path::getFileName(m_rcFile) + " is not compiled"});
            m_rcFile = String();
            return true;
        }
        SwitchTranslation t =
            m_shared->translator->translate(ToolRole::ResourceCompiler, *switches, m_projectKind);
        addWarnings(t.warnings);
        if (!t.refusal.isEmpty()) {
            app::LogWriter null;
            addError(m_log ? *m_log : null, t.refusal, m_errors);
            return false;
        }
        std::vector<String> argv = toolWords(m_compiler->m_strRcTool);
        argv.insert(argv.end(), t.arguments.begin(), t.arguments.end());
        argv.insert(argv.end(), {"-o", compiled, m_rcFile});
        return runAndCount(argv, m_projectDir, true);
    }
    std::vector<String> argv = toolWords(m_compiler->m_strRcTool);
    const std::vector<String> own = SwitchWriter(switches.get(), '-', m_compileSeparator, 0).toArguments();
    argv.insert(argv.end(), own.begin(), own.end());
    argv.push_back("-" + m_objectSwitch + compiled);
    argv.push_back(m_rcFile);
    return runAndCount(argv, m_projectDir, true);
}

std::unique_ptr<CppBuilder::CompileJob> CppBuilder::prepareCompile(const BuildParams& base,
                                                                   const BuildSourceFile* file)
{
    auto job = std::make_unique<CompileJob>();
    const String source = resolveExisting(file->getName());
    const String object = objectFile(file);
    job->folder = m_projectDir;
    job->echo = Path::getFileName(source);
    const Ref<BuildParams> switches = fileSwitches(base, file);
    if (isGnu()) {
        const bool cplusplus = !hasExtension(source, {"c"});
        SwitchTranslation t = m_shared->translator->translate(ToolRole::Compiler, *switches, m_projectKind,
                                                              cplusplus, m_machine);
        job->warnings = std::move(t.warnings);
        job->refusal = t.refusal;
        job->argv = toolWords(m_compiler->m_strCppTool);
        job->argv.insert(job->argv.end(), m_machineOptions.begin(), m_machineOptions.end());
        job->argv.insert(job->argv.end(), t.arguments.begin(), t.arguments.end());
        // Each file is compiled on its own, never linked here; the object goes where the link
        // looks for it.
        if (std::find(t.arguments.begin(), t.arguments.end(), String("-c")) == t.arguments.end())
            job->argv.push_back("-c");
        job->argv.insert(job->argv.end(), {"-fdiagnostics-color=never", "-o", object, source});
        return job;
    }
    switches->addParam(m_objectSwitch, object);
    job->argv = toolWords(m_compiler->m_strCppTool);
    const std::vector<String> own = SwitchWriter(switches.get(), '-', m_compileSeparator, 0).toArguments();
    job->argv.insert(job->argv.end(), own.begin(), own.end());
    job->argv.push_back(source);
    return job;
}

bool CppBuilder::runCompileJobs(std::vector<std::unique_ptr<CompileJob>>& jobs)
{
    // Compiles run side by side, the next file starting as soon as any compile ends; their
    // items are added in file order, each file's together. After a file fails no more start,
    // and what ran after it is not reported.
    const auto run = [this](CompileJob* job) {
        app::LogWriter writer(job->log.get());
        if (!job->refusal.isEmpty()) {
            addError(writer, job->refusal, job->errors);
            return;
        }
        if (buildStopRequested())
            return;
        // The Microsoft compiler names the file it compiles itself; gcc says nothing of it.
        if (isGnu())
            writer.addText(job->echo);
        try {
            job->ok = runTool(job->argv, job->folder, true, writer, job->errors, job->warningCount);
        } catch (const std::exception& e) {
            // A worker must not end by an exception: it is this file's error.
            addError(writer, String(e.what()), job->errors);
        }
    };
    std::vector<std::promise<void>> done(jobs.size());
    std::vector<std::future<void>> answered;
    for (std::promise<void>& promise : done)
        answered.push_back(promise.get_future());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> halt{false};
    // Every file is taken and answered, so the wait below ends; once one fails, the rest are
    // answered without running.
    const auto worker = [&] {
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            CompileJob& job = *jobs[i];
            if (halt)
                job.skipped = true;
            else
                run(&job);
            if (!job.skipped && (!job.ok || buildStopRequested()))
                halt = true;
            done[i].set_value();
        }
    };
    std::vector<std::thread> workers;
    const std::size_t count = std::min(jobs.size(), static_cast<std::size_t>(m_jobs));
    for (std::size_t i = 0; i < count; ++i)
        workers.emplace_back(worker);
    bool failed = false;
    for (std::size_t i = 0; i < jobs.size() && !failed; ++i) {
        answered[i].wait();
        CompileJob& job = *jobs[i];
        if (job.skipped)
            continue;
        addWarnings(job.warnings);
        if (m_log && !m_log->isNull())
            for (const Ref<app::LogItem>& item : job.log->getItems())
                m_log->add(item.get());
        m_errors += job.errors;
        m_warnings += job.warningCount;
        failed = !job.ok || buildStopRequested();
    }
    for (std::thread& thread : workers)
        thread.join();
    failed = failed || halt;
    return !failed;
}

bool CppBuilder::compileGroup(const BuildGroup* group, std::vector<const BuildSourceFile*>& files)
{
    if (const ObjectGroup* own = group->getObjects())
        for (const Ref<Object>& child : own->items())
            if (const auto* inner = asKindOf<BuildGroup>(child.get()))
                compileGroup(inner, files);
    if (group->getFiles())
        for (const Ref<Object>& object : group->getFiles()->items()) {
            const auto* file = asKindOf<BuildSourceFile>(object.get());
            if (file && file != m_pchSourceFile && isBuildable(file))
                files.push_back(file);
        }
    return true;
}

bool CppBuilder::compileAll()
{
    auto base = make<BuildCppParams>("CPP");
    base->applyProperties(m_project->getPropertyGroup(), "CPP");
    base->applyProperties(m_target->getPropertyGroup(), "CPP");
    if (!isGnu()) {
        // Without "Intermediate_Dir" the defaulted folder, never the root.
        String d = unquoted(m_target->getPropertyValue("Intermediate_Dir", false));
        if (d.isEmpty())
            d = getIntermediateFolder();
        if (!m_pchFileSwitch.isEmpty() && base->indexOfParam(m_pchFileSwitch, 0) < 0)
            base->addParam(m_pchFileSwitch, d + "/" + m_outputName + ".pch");
        if (!m_pdbFileSwitch.isEmpty() && base->indexOfParam(m_pdbFileSwitch, 0) < 0)
            base->addParam(m_pdbFileSwitch, d + String::format("/vc%d0.pdb", kCompilerVersion));
    }
    if (m_pchSourceFile) {
        std::vector<std::unique_ptr<CompileJob>> first;
        first.push_back(prepareCompile(*base, m_pchSourceFile));
        if (!runCompileJobs(first))
            return false;
    }
    std::vector<const BuildSourceFile*> files;
    for (const Ref<Object>& group : m_project->getGroups()->items())
        compileGroup(static_cast<const BuildGroup*>(group.get()), files);
    if (buildStopRequested())
        return false;
    std::vector<std::unique_ptr<CompileJob>> jobs;
    for (const BuildSourceFile* file : files)
        jobs.push_back(prepareCompile(*base, file));
    return runCompileJobs(jobs);
}

String CppBuilder::dependencyLibrary(const BuildProject& dependency, const String& configName) const
{
    BuildTarget* target =
        dependency.findTarget(configName.isEmpty() ? dependency.getActiveConfig() : configName);
    if (!target)
        return String();
    auto link = make<BuildLinkParams>("LINK32");
    link->applyProperties(target->getPropertyGroup(), "LINK32");
    String path;
    if (target->getProperty("LINK32", false)) {
        // The import library, by the name its own kind gives the switch.
        path = link->getParamValue("implib");
        if (path.isEmpty())
            path = link->getParamValue("-out-implib");
    } else if (target->getProperty("LIB32", false)) {
        auto lib = make<BuildLinkParams>("LIB32");
        lib->applyProperties(target->getPropertyGroup(), "LIB32");
        path = lib->getParamValue("out");
        if (path.isEmpty())
            path = lib->getParamValue("o");
    } else {
        return String();
    }
    if (path.isEmpty()) {
        const String folder = unquoted(target->getPropertyValue("Intermediate_Dir", false));
        if (folder.isEmpty())
            return String();
        path = folder + "/" + dependency.getName() + ".lib";
    }
    path = path.replace('\\', '/');
    // Relative to the project that makes it.
    return isRelative(path) ? Path::merge(Path::getPath(dependency.getFileName()), path) : path;
}

std::vector<String> CppBuilder::dependencyOutputs()
{
    std::vector<String> out;
    const BuildWorkspace* workspace = m_project->getWorkspace();
    for (const Ref<Object>& object : m_project->getDependencies()->items()) {
        const auto* dependency = static_cast<const BuildDependency*>(object.get());
        if (!workspace) {
            out.push_back(dependency->getProject() + ".lib");
            continue;
        }
        if (const BuildProject* other = workspace->findProject(dependency->getProject())) {
            const String library = dependencyLibrary(*other, m_target->getConfigName());
            if (!library.isEmpty())
                out.push_back(library);
        }
    }
    return out;
}

bool CppBuilder::linkTarget()
{
    const char* tool = m_outputKind == kOutputLib ? "LIB32" : "LINK32";
    const Ref<BuildParams> switches = targetSwitches(tool);
    std::vector<String> objects;
    std::vector<const BuildSourceFile*> files;
    for (const Ref<Object>& group : m_project->getGroups()->items())
        compileGroup(static_cast<const BuildGroup*>(group.get()), files);
    if (m_pchSourceFile)
        files.insert(files.begin(), m_pchSourceFile);
    for (const BuildSourceFile* file : files)
        objects.push_back(objectFile(file));
    String compiledResources;
    if (!m_rcFile.isEmpty() && m_outputKind != kOutputLib)
        compiledResources = getIntermediateFolder() + "/" + Path::getName(m_rcFile) + ".res" +
                            (isGnu() ? "." + m_objectExt : String());
    const std::vector<String> dependencies = dependencyOutputs();
    log(m_outputKind == kOutputLib ? "Creating library..." : "Linking...");

    if (isGnu()) {
        const ToolRole role = m_outputKind == kOutputLib ? ToolRole::Librarian : ToolRole::Linker;
        SwitchTranslation t =
            m_shared->translator->translate(role, *switches, m_projectKind, true, m_machine);
        addWarnings(t.warnings);
        if (!t.refusal.isEmpty()) {
            app::LogWriter null;
            addError(m_log ? *m_log : null, t.refusal, m_errors);
            return false;
        }
        // The link names its output, so Run finds the file the build made.
        const String output = t.output.isEmpty() ? defaultOutputFile() : resolve(t.output);
        makeFolder(Path::getPath(output));
        std::vector<String> argv;
        if (role == ToolRole::Librarian) {
            argv = toolWords(m_compiler->m_strLibTool);
            argv.insert(argv.end(), {"rcs", output});
            argv.insert(argv.end(), objects.begin(), objects.end());
            // What the switch list names besides its output: further objects to archive.
            argv.insert(argv.end(), t.arguments.begin() + (t.output.isEmpty() ? 1 : 2), t.arguments.end());
            // An archive is made anew: what an earlier build put in it stays out.
            deleteInside(output);
        } else {
            argv = toolWords(linkDriver());
            const std::vector<String> options = linkOptions();
            argv.insert(argv.end(), options.begin(), options.end());
            argv.insert(argv.end(), objects.begin(), objects.end());
            if (!compiledResources.isEmpty())
                argv.push_back(compiledResources);
            for (const String& input : t.inputs)
                argv.push_back(isRelative(input) ? resolve(input) : input);
            argv.insert(argv.end(), dependencies.begin(), dependencies.end());
            argv.insert(argv.end(), t.arguments.begin(), t.arguments.end());
            argv.insert(argv.end(), {"-o", output});
            for (const String& arg : t.arguments)
                if (arg.startsWith("-Wl,--out-implib,"))
                    makeFolder(Path::getPath(resolve(arg.substring(17))));
        }
        return runAndCount(argv, m_projectDir, false);
    }

    if (m_outputKind != kOutputLib && switches->indexOfParam("pdb", 0) < 0)
        switches->addParam("pdb", getIntermediateFolder() + "/" + m_outputName + ".pdb");
    for (const String& name : {m_implibSwitch, m_outSwitch})
        if (const String value = switches->getParamValue(name); !value.isEmpty())
            makeFolder(Path::getPath(resolve(value)));
    std::vector<String> argv =
        toolWords(m_outputKind == kOutputLib ? m_compiler->m_strLibTool : m_compiler->m_strLinkTool);
    const std::vector<String> own = SwitchWriter(switches.get(), '-', m_linkSeparator, 0).toArguments();
    argv.insert(argv.end(), own.begin(), own.end());
    argv.insert(argv.end(), dependencies.begin(), dependencies.end());
    argv.insert(argv.end(), objects.begin(), objects.end());
    if (!compiledResources.isEmpty())
        argv.push_back(compiledResources);
    return runAndCount(argv, m_projectDir, false);
}

bool CppBuilder::buildFolder(workspace::FileSet* folder)
{
    m_shared->chain.push_back(m_project->getName());
    if (m_buildDependencies)
        buildDependencies();
    if (buildStopRequested()) {
        writeSummary();
        m_shared->chain.pop_back();
        return false;
    }
    std::vector<String> sources;
    std::vector<FolderEntry> entries;
    try {
        entries = globalFileSystem().listNames(folder->getPath());
    } catch (const Exception& e) {
        log("Cannot read " + folder->getPath() + ": " + e.getMessage());
    }
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name.compareTo(b.name) < 0; });
    for (const FolderEntry& entry : entries) {
        if (entry.directory)
            continue;
        const String path = Path::merge(folder->getPath(), entry.name);
        if (hasExtension(entry.name, {"c", "cpp"}))
            sources.push_back(path);
        else if (hasExtension(entry.name, {"rc"}))
            m_rcFile = path;
        else if (hasExtension(entry.name, {"def"}))
            m_defFile = path;
    }
    const String intermediate = getIntermediateFolder();
    writeHeader();
    bool ok = m_rcFile.isEmpty() || compileResources();
    std::vector<String> objects;
    if (ok) {
        const Ref<BuildParams> switches = targetSwitches("CPP");
        // Include folders are taken against the folder, the compile runs in the intermediate one.
        auto resolved = make<BuildCppParams>("CPP");
        for (int i = 0; i < switches->getParamCount(); ++i) {
            const BuildParam* p = switches->getParamAt(i);
            if (p->getName() == "I" && isRelative(p->getValue()))
                resolved->add(BuildParam::create(*p->getClass(), "I", resolve(p->getValue())).get());
            else
                resolved->add(const_cast<BuildParam*>(p));
        }
        std::vector<String> argv = toolWords(m_compiler->m_strCppTool);
        if (isGnu()) {
            SwitchTranslation t = m_shared->translator->translate(ToolRole::Compiler, *resolved,
                                                                  m_projectKind, true, m_machine);
            addWarnings(t.warnings);
            argv.insert(argv.end(), m_machineOptions.begin(), m_machineOptions.end());
            argv.insert(argv.end(), t.arguments.begin(), t.arguments.end());
            if (std::find(argv.begin(), argv.end(), String("-c")) == argv.end())
                argv.push_back("-c");
            argv.push_back("-fdiagnostics-color=never");
        } else {
            if (resolved->indexOfParam("c", 0) < 0)
                resolved->addParam("c", "");
            const std::vector<String> own =
                SwitchWriter(resolved.get(), '-', m_compileSeparator, 0).toArguments();
            argv.insert(argv.end(), own.begin(), own.end());
        }
        argv.insert(argv.end(), sources.begin(), sources.end());
        for (const String& source : sources)
            objects.push_back(intermediate + "/" + Path::getName(source) + "." + m_objectExt);
        ok = sources.empty() || runAndCount(argv, intermediate, true);
    }
    if (ok)
        ok = linkFolder(objects);
    writeSummary();
    m_shared->chain.pop_back();
    return ok && m_errors == 0;
}

bool CppBuilder::linkFolder(const std::vector<String>& objects)
{
    const char* tool = m_outputKind == kOutputLib ? "LIB32" : "LINK32";
    const Ref<BuildParams> all = targetSwitches(tool);
    const String output = defaultOutputFile();
    makeFolder(Path::getPath(output));
    makeFolder(libraryFolder());
    std::vector<String> compiled = objects;
    if (!m_rcFile.isEmpty() && m_outputKind != kOutputLib)
        compiled.push_back(getIntermediateFolder() + "/" + Path::getName(m_rcFile) + ".res" +
                           (isGnu() ? "." + m_objectExt : String()));
    const std::vector<String> dependencies = dependencyOutputs();
    log(m_outputKind == kOutputLib ? "Creating library..." : "Linking...");
    std::vector<String> argv;
    if (isGnu()) {
        const ToolRole role = m_outputKind == kOutputLib ? ToolRole::Librarian : ToolRole::Linker;
        SwitchTranslation t = m_shared->translator->translate(role, *all, m_projectKind, true, m_machine);
        addWarnings(t.warnings);
        const String out = t.output.isEmpty() ? output : resolve(t.output);
        if (role == ToolRole::Librarian) {
            argv = toolWords(m_compiler->m_strLibTool);
            argv.insert(argv.end(), {"rcs", out});
            argv.insert(argv.end(), compiled.begin(), compiled.end());
            deleteInside(out);
        } else {
            argv = toolWords(linkDriver());
            const std::vector<String> options = linkOptions();
            argv.insert(argv.end(), options.begin(), options.end());
            argv.insert(argv.end(), compiled.begin(), compiled.end());
            if (!m_defFile.isEmpty())
                argv.push_back(m_defFile);
            argv.insert(argv.end(), t.inputs.begin(), t.inputs.end());
            argv.insert(argv.end(), dependencies.begin(), dependencies.end());
            argv.insert(argv.end(), t.arguments.begin(), t.arguments.end());
            if (m_outputKind == kOutputDll &&
                std::none_of(t.arguments.begin(), t.arguments.end(),
                             [](const String& a) { return a.startsWith("-Wl,--out-implib,"); }))
                argv.push_back("-Wl,--out-implib," + libraryFolder() + "/" + m_outputName + ".lib");
            argv.insert(argv.end(), {"-o", out});
        }
        return runAndCount(argv, m_projectDir, false);
    }
    argv = toolWords(m_outputKind == kOutputLib ? m_compiler->m_strLibTool : m_compiler->m_strLinkTool);
    const std::vector<String> own = SwitchWriter(all.get(), '-', m_linkSeparator, 0).toArguments();
    argv.insert(argv.end(), own.begin(), own.end());
    if (all->indexOfParam(m_outSwitch, 0) < 0)
        argv.push_back("-" + m_outSwitch + String::valueOf(m_linkSeparator) + output);
    if (m_outputKind != kOutputLib && all->indexOfParam("pdb", 0) < 0)
        argv.push_back("-pdb:" + getIntermediateFolder() + "/" + m_outputName + ".pdb");
    if (!m_defFile.isEmpty() && all->indexOfParam(m_defSwitch, 0) < 0)
        argv.push_back("-" + m_defSwitch + ":" + m_defFile);
    if (m_outputKind == kOutputDll && all->indexOfParam(m_implibSwitch, 0) < 0)
        argv.push_back("-" + m_implibSwitch + ":" + libraryFolder() + "/" + m_outputName + ".lib");
    argv.push_back("-" + m_libpathSwitch + ":" + libraryFolder());
    argv.insert(argv.end(), compiled.begin(), compiled.end());
    argv.insert(argv.end(), dependencies.begin(), dependencies.end());
    return runAndCount(argv, m_projectDir, false);
}

// --- Clean, outputs, run ------------------------------------------------------------------

void CppBuilder::clean(BuildTarget* target)
{
    if (!prepare(target, nullptr))
        return;
    const String intermediate = getIntermediateFolder();
    std::vector<const BuildSourceFile*> files;
    for (const Ref<Object>& group : m_project->getGroups()->items()) {
        findSpecialFiles(static_cast<const BuildC*>(group.get()));
        compileGroup(static_cast<const BuildGroup*>(group.get()), files);
    }
    if (m_pchSourceFile)
        files.push_back(m_pchSourceFile);
    for (const BuildSourceFile* file : files)
        deleteInside(objectFile(file));
    if (!m_rcFile.isEmpty())
        deleteInside(intermediate + "/" + Path::getName(m_rcFile) + ".res" +
                     (isGnu() ? "." + m_objectExt : String()));
    for (const char* name : {"vc60.pdb", "vc60.idb", "vc70.pdb", "vc70.idb"})
        deleteInside(intermediate + "/" + name);
    deleteInside(intermediate + "/" + m_outputName + ".pch");
    const Ref<BuildParams> own = make<BuildLinkParams>("LINK32");
    own->applyProperties(m_target->getPropertyGroup(), m_outputKind == kOutputLib ? "LIB32" : "LINK32");
    const String pdb = own->getParamValue("pdb");
    deleteInside(!pdb.isEmpty() && pdb != "none" ? resolve(pdb)
                                                 : outputFolder() + "/" + m_outputName + ".pdb");
    String out = own->getParamValue("out");
    if (out.isEmpty())
        out = own->getParamValue("o");
    const String output =
        !out.isEmpty() ? resolve(out) : outputFolder() + "/" + m_outputName + "." + outputExtension();
    deleteInside(output);
    if (m_outputKind != kOutputLib) {
        const String stem = Path::stripExtension(output);
        for (const char* ext : {"pdb", "ilk", "lib", "exp"})
            deleteInside(stem + "." + ext);
        for (const char* name : {"implib", "-out-implib"})
            if (const String implib = own->getParamValue(name); !implib.isEmpty()) {
                deleteInside(resolve(implib));
                deleteInside(Path::stripExtension(resolve(implib)) + ".exp");
            }
    }
    deleteInside(libraryFolder() + "/" + m_outputName + ".lib");
}

String CppBuilder::getOutputFile(BuildTarget* target, workspace::FileSet* folder)
{
    if (!prepare(target, folder))
        return String();
    auto own = make<BuildLinkParams>("LINK32");
    own->applyProperties(m_target->getPropertyGroup(), m_outputKind == kOutputLib ? "LIB32" : "LINK32");
    String out = own->getParamValue("out");
    if (out.isEmpty())
        out = own->getParamValue("o");
    return !out.isEmpty() ? resolve(out) : defaultOutputFile();
}

String CppBuilder::getTargetOutputFile(BuildTarget* target)
{
    if (!target)
        return String();
    m_project = asKindOf<BuildProject>(target->getParent());
    return getOutputFile(target, nullptr);
}

String CppBuilder::getRunFile(Object* object, Object* parent)
{
    if (auto* file = dynamic_cast<workspace::DataFile*>(object))
        return file->getPath();
    if (auto* target = asKindOf<BuildTarget>(object))
        return getTargetOutputFile(target);
    auto* project = asKindOf<BuildProject>(object);
    if (!project)
        return String();
    m_project = project;
    workspace::FileSet* folder = nullptr;
    if (!project->getParent())
        folder = dynamic_cast<workspace::FileSet*>(parent);
    return getOutputFile(nullptr, folder);
}

String CppBuilder::getDebuggerClassName() const
{
    return m_compiler && m_compiler->m_nCompilerType != kToolchainMicrosoft ? "GdbDebugger" : "Win32Debugger";
}

} // namespace olv::build
