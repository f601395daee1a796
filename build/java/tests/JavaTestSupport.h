// Shared by the Java tools' tests: a workspace folder on disk, stand-in tools (shell scripts in
// a folder that the settings name as the JDK's), settings records in a folder of the test's
// own, and the project log as lines.
#pragma once

#include "build/java/JavaCompileAction.h"
#include "build/java/JavaSettings.h"
#include "build/java/ui/JavaRunAction.h"

#include "app/actions/tests/ActionTestSupport.h"

#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"
#include "workspace/WorkspaceClasses.h"

#include "platform/runtime/ModuleRegistry.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <sys/stat.h>

namespace olv::build::testing {

using app::testing::logLines;

// A folder with a workspace root over it ("ws"), a tools folder for stand-ins ("tools"), and
// the Java settings kept in a settings folder of its own ("config"), pointed at the tools.
class JavaToolsFixture : public ::testing::Test {
protected:
    JavaToolsFixture()
    {
        workspace::registerWorkspaceClasses();
        m_dir.mkdir("ws");
        m_dir.mkdir("tools");
        m_savedFolder = globalModuleRegistry().getSettingsFolder();
        globalModuleRegistry().setSettingsFolder(m_dir.mkdir("config"));
        m_root = make<workspace::RootFileSet>(m_dir.path("ws"), make<workspace::DirFileSetType>());
        // Fresh records for each test, in place of any an earlier test left.
        registerJavaSettingsClasses();
        globalModuleRegistry().addRecord(compile = make<SettingsJavaCompile>());
        globalModuleRegistry().addRecord(run = make<SettingsJavaRun>());
        compile->m_strRootDir = run->m_strRootDir = m_dir.path("tools");
        compile->m_strClassPath = run->m_strClassPath = String();
        compile->m_flags = 0;
    }
    ~JavaToolsFixture() override { globalModuleRegistry().setSettingsFolder(m_savedFolder); }

    // Writes the file under ws/ (folders on the way are made) and answers its node.
    workspace::DataFile* add(const String& name, const String& content)
    {
        m_dir.write("ws/" + name, content);
        return m_root->getOrCreateDataFileByPath(name).get();
    }
    // The node of a file that is there already.
    workspace::DataFile* node(const String& name) { return m_root->getOrCreateDataFileByPath(name).get(); }
    // A stand-in tool: a shell script of that name in tools/.
    void tool(const String& name, const std::string& script)
    {
        const String path = m_dir.write("tools/" + name, String("#!/bin/sh\n" + script + "\n"));
        ::chmod(path.c_str(), 0755);
    }
    String path(const String& name) const { return m_dir.path(name); }
    const olv::testing::TempDir& dir() const { return m_dir; }

    // Waits (polling) until the condition holds, for at most `seconds`.
    static bool waitUntil(const std::function<bool()>& condition, int seconds = 30)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    Ref<SettingsJavaCompile> compile;
    Ref<SettingsJavaRun> run;

private:
    olv::testing::TempDir m_dir;
    String m_savedFolder;
    Ref<workspace::RootFileSet> m_root;
};

// The fixture with "build" and "run" in a registry of the test's own, and a log they write to.
class JavaActionsFixture : public JavaToolsFixture {
protected:
    JavaActionsFixture() : registry(make<app::ActionRegistryImpl>(path("cache")))
    {
        registerJavaBuildAction(registry.get());
        registerJavaRunDebugActions(registry.get());
    }
    ~JavaActionsFixture() override
    {
        getJavaRunAction()->stopRuns();
        waitUntil([] { return getJavaRunAction()->getRunCount() == 0; });
    }

    Ref<Object> perform(const char* name, Object* file)
    {
        app::ActionContext context(file, nullptr);
        app::LogWriter writer(log.get());
        context.logWriter = &writer;
        return registry->performAction(name, context);
    }
    // The lines under the one timed item the registry adds for a run ("build A.java (12 ms)"),
    // which must name the action and the file.
    std::vector<std::string> underStep(const std::string& step) const
    {
        std::vector<std::string> lines = logLines(*log);
        if (lines.empty() || lines.front() != step + " (ms)")
            return {"no step " + step};
        lines.erase(lines.begin());
        for (std::string& line : lines)
            line = line.substr(line.rfind("  ", 0) == 0 ? 2 : 0);
        return lines;
    }
    // Runs the file (the log cleared first) and waits for its last line and, unless the program
    // stays, for its end; answers the lines under the run's step.
    std::vector<std::string> runToEnd(workspace::DataFile* file, const std::string& lastLine,
                                      bool ends = true)
    {
        log->clear();
        perform("run", file);
        const std::string step = "run " + file->getFileName().str();
        EXPECT_TRUE(waitUntil([&] {
            const auto lines = underStep(step);
            return !lines.empty() && lines.back() == lastLine;
        })) << ::testing::PrintToString(logLines(*log));
        if (ends)
            EXPECT_TRUE(waitUntil([] { return getJavaRunAction()->getRunCount() == 0; }));
        return underStep(step);
    }

    Ref<app::ActionRegistryImpl> registry;
    Ref<app::ProjectLog> log = make<app::ProjectLog>();
};

} // namespace olv::build::testing
