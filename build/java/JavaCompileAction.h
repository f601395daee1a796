// "build" on a Java source (type code 5): javac on the file, its diagnostics grouped into the
// action's log, the result an Integer, 0 when javac exited with 0, else 1. Runs on the thread
// that performs it and returns when javac has ended. A folder of Java sources builds in one
// javac run of all its sources (compileJavaSources).
#pragma once

#include "app/actions/ActionRegistry.h"

#include "platform/runtime/CodeObject.h"

#include <vector>

namespace olv::build {

class JavaCompileAction : public Extends<JavaCompileAction, CodeObject, app::IObjectAction> {
public:
    static constexpr const char* s_className = "JavaCompileAction";

    String getName() override { return "build"; }
    // The SettingsJavaCompile record.
    Ref<Object> getGlobalOptions() override;
    bool isCacheable(app::ActionContext&) override { return false; }
    int canHandle(app::ActionContext& context) override;
    Ref<Object> perform(app::ActionContext& context) override;
};

// Enters "build" in the registry.
void registerJavaBuildAction(app::IActionRegistry* registry);

// The Java sources of a folder and of the folders below it (hidden ones aside), in name order:
// at most kMaxFolderSources, through at most kMaxFolderDepth levels and kMaxFolders folders.
inline constexpr std::size_t kMaxFolderSources = 100000;
inline constexpr int kMaxFolderDepth = 32;
inline constexpr int kMaxFolders = 20000;
std::vector<String> javaSourcesOf(const String& folder);
// Whether the folder or a folder below it holds a Java source, looked for in at most
// kLookFolders folders kLookDepth levels down; stops at the first one.
inline constexpr int kLookDepth = 4;
inline constexpr int kLookFolders = 64;
bool holdsJavaSources(const String& folder);

// Source lists longer than this many bytes go to javac in an argument file.
inline constexpr std::size_t kArgumentFileBytes = 8192;

// Compiles the sources in one javac run in `folder`, with the compile settings as for one
// file; its diagnostics go through the writer as for one file, each on its file's full path.
// 0 when javac exited with 0 (or there is no source), else 1.
int compileJavaSources(const String& folder, const std::vector<String>& sources, const app::LogWriter& log);

} // namespace olv::build

extern template class olv::ClassRecord<olv::build::JavaCompileAction>;
