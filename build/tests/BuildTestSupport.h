// Building the samples (or a project written by a test) with a preset, for the engine's tests:
// a copy of the samples in a folder of the test's own, the workspace read from it, and the log
// of a build as lines.
#pragma once

#include "build/tests/DspTestSupport.h"

#include "build/CppBuilder.h"
#include "build/SettingsCppCompiler.h"

#include <filesystem>
#include <string>
#include <vector>

namespace olv::build::testing {

// The samples copied into a temporary folder, read as a workspace.
class SampleWorkspace {
public:
    SampleWorkspace()
    {
        registerClasses();
        std::filesystem::copy(samplesDir().str(), m_dir.path().str(), std::filesystem::copy_options::recursive);
        m_workspace = readWorkspace(m_dir.path("Samples.dsw"));
    }
    BuildWorkspace* workspace() const { return m_workspace.get(); }
    BuildProject* project(const char* name) const { return m_workspace->findProject(name); }
    BuildTarget* target(const char* project, const char* config) const
    {
        return this->project(project)->findTarget(String(project) + " - " + config);
    }
    String path(const String& name) const { return m_dir.path(name); }
    const ::olv::testing::TempDir& dir() const { return m_dir; }

private:
    ::olv::testing::TempDir m_dir;
    Ref<BuildWorkspace> m_workspace;
};

// The preset of that name among the settings' defaults.
inline Ref<CppCompilerObject> presetNamed(const char* name)
{
    registerClasses();
    auto settings = make<SettingsCppCompiler>();
    settings->createDefaults();
    for (int i = 0; i < settings->getCompilerCount(); ++i)
        if (settings->getCompilerAt(i)->m_strName == name)
            return settings->getCompilerAt(i)->copy();
    return nullptr;
}

// Every line of the log, children indented by two blanks each.
inline void logLines(const app::LogItem& item, int depth, std::vector<std::string>& out)
{
    out.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + item.toString().str());
    for (const Ref<app::LogItem>& child : item.getChildren())
        logLines(*child, depth + 1, out);
}

inline std::vector<std::string> logLines(const app::ProjectLog& log)
{
    std::vector<std::string> out;
    for (const Ref<app::LogItem>& item : log.getItems())
        logLines(*item, 0, out);
    return out;
}

inline std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

// Builds the target with the preset, dependencies first; answers the log's lines.
struct BuildRun {
    std::vector<std::string> lines;
    bool ok = false;
    int errors = 0;
    int warnings = 0;
};

inline BuildRun buildWith(const Ref<CppCompilerObject>& preset, BuildProject* project, BuildTarget* target,
                          bool dependencies = true, workspace::FileSet* folder = nullptr)
{
    const auto log = make<app::ProjectLog>();
    app::LogWriter writer(log.get());
    CppBuilder engine(preset);
    engine.setContext(project, &writer);
    engine.setBuildDependencies(dependencies);
    BuildRun run;
    buildStopRequested() = false;
    run.ok = engine.build(target, folder);
    run.errors = engine.getErrors();
    run.warnings = engine.getWarnings();
    run.lines = logLines(*log);
    return run;
}

} // namespace olv::build::testing
