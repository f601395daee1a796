/*
 * Creates the two Java settings records and keeps one of each in the module registry. The getters
 * go through ensureJavaSettings, which registers the classes, looks for each record and adds a new
 * one where none is found. A new record takes its tools folder from a search of the environment
 * that is done once and shared by both constructors.
 */
#include "build/java/JavaSettings.h"

#include "platform/runtime/FileSystem.h"
#include "platform/runtime/ModuleRegistry.h"
#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/Path.h"
#include "platform/runtime/Process.h"

#include <climits>
#include <cstdlib>
#include <mutex>

namespace olv::build {

namespace {

// The folder of the file a link chain ends at, or empty.
String realFolderOf(const String& file)
{
    // realpath follows the links, so a javac in /usr/bin that links to /opt/jdk/bin/javac gives
    // the JDK's folder and not /usr/bin. It fails for a file that does not exist.
    char resolved[PATH_MAX];
    if (!::realpath(file.c_str(), resolved))
        return {};
    return Path::getPath(String(resolved));
}

String compileDefaultRoot()
{
    // Worked out on first use and kept for the life of the process, so a later change of JAVA_HOME
    // does not reach new records. The language makes this initialization safe between threads.
    static const String root = defaultJavaToolFolder(EnvironmentBlock::current());
    return root;
}

// Not recursive: code that runs under it, the record constructors included, must not call
// ensureJavaSettings or the getters.
std::mutex s_settingsLock;

} // namespace

String defaultJavaToolFolder(const EnvironmentBlock& environment)
{
    // A JAVA_HOME that is empty, or has no bin folder, counts as unset and the search goes on to
    // PATH.
    if (const std::optional<String> home = environment.get("JAVA_HOME"); home && !home->isEmpty()) {
        const String bin = Path::merge(*home, "bin");
        if (globalFileSystem().isDirectory(bin))
            return bin;
    }
    try {
        return realFolderOf(Runtime::findProgram("javac", &environment));
    } catch (const Throwable&) {
        return {};
    }
}

SettingsJavaCompile::SettingsJavaCompile() : m_strRootDir(compileDefaultRoot()) {}

void SettingsJavaCompile::declareFields(ObjectFields& fields)
{
    fields.addString("m_strRootDir", &SettingsJavaCompile::m_strRootDir);
    fields.addString("m_strClassPath", &SettingsJavaCompile::m_strClassPath);
    fields.addString("m_strCompiler", &SettingsJavaCompile::m_strCompiler);
    fields.addString("m_strDebugger", &SettingsJavaCompile::m_strDebugger);
    fields.addByte("m_flags", &SettingsJavaCompile::m_flags);
}

SettingsJavaRun::SettingsJavaRun() : m_strRootDir(compileDefaultRoot()) {}

void SettingsJavaRun::declareFields(ObjectFields& fields)
{
    fields.addString("m_strRootDir", &SettingsJavaRun::m_strRootDir);
    fields.addString("m_strClassPath", &SettingsJavaRun::m_strClassPath);
    fields.addString("m_strJava", &SettingsJavaRun::m_strJava);
    fields.addString("m_strAppletViewer", &SettingsJavaRun::m_strAppletViewer);
}

void ensureJavaSettings()
{
    // Two threads asking at once would otherwise both add a record.
    const std::lock_guard lock(s_settingsLock);
    // The registry reads a saved record back by its class name.
    registerJavaSettingsClasses();
    ModuleRegistry& registry = globalModuleRegistry();
    if (!registry.findRecord<SettingsJavaCompile>())
        registry.addRecord(make<SettingsJavaCompile>());
    if (!registry.findRecord<SettingsJavaRun>())
        registry.addRecord(make<SettingsJavaRun>());
}

Ref<SettingsJavaCompile> getJavaCompileSettings()
{
    ensureJavaSettings();
    return globalModuleRegistry().findRecord<SettingsJavaCompile>();
}

Ref<SettingsJavaRun> getJavaRunSettings()
{
    ensureJavaSettings();
    return globalModuleRegistry().findRecord<SettingsJavaRun>();
}

void registerJavaSettingsClasses()
{
    registerClass<SettingsJavaCompile>();
    registerClass<SettingsJavaRun>();
}

} // namespace olv::build

template class olv::ClassRecord<olv::build::SettingsJavaCompile>;
template class olv::ClassRecord<olv::build::SettingsJavaRun>;
