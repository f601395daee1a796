// The two settings records of the Java tools: SettingsJavaCompile (where javac and jdb are,
// the class path and output folder, the compiler switches) and SettingsJavaRun (where java
// and the applet viewer are, the class path of runs). One of each lives in the module
// registry, which keeps them from one run of the program to the next.
#pragma once

#include "platform/runtime/CommandLine.h"
#include "platform/runtime/DataObject.h"

#include <cstdint>

namespace olv::build {

class SettingsJavaCompile : public Extends<SettingsJavaCompile, DataObject> {
public:
    static constexpr const char* s_className = "SettingsJavaCompile";
    // Bits of m_flags; bits 4 and 5 hold the debug-information level.
    static constexpr std::uint8_t kDeprecation = 0x01, kNoWarnings = 0x02, kVerbose = 0x04, kOptimize = 0x08;
    static constexpr int kDebugShift = 4;
    static constexpr std::uint8_t kDebugMask = 0x30;
    // Debug-information levels: all, lines, variables, source.
    static constexpr int kDebugAll = 0, kDebugLines = 1, kDebugVars = 2, kDebugSource = 3;

    // A new record with the defaults; its root is the JDK's tool folder of this machine.
    SettingsJavaCompile();

    int getDebugLevel() const { return (m_flags >> kDebugShift) & 3; }
    void setDebugLevel(int level)
    {
        m_flags = static_cast<std::uint8_t>((m_flags & ~kDebugMask) | ((level & 3) << kDebugShift));
    }
    void setFlag(std::uint8_t bit, bool on)
    {
        m_flags = static_cast<std::uint8_t>(on ? (m_flags | bit) : (m_flags & ~bit));
    }

    static void declareFields(ObjectFields& fields);

    String m_strRootDir;
    String m_strClassPath;
    String m_strCompiler = "javac";
    String m_strDebugger = "jdb";
    std::uint8_t m_flags = 0;
};

class SettingsJavaRun : public Extends<SettingsJavaRun, DataObject> {
public:
    static constexpr const char* s_className = "SettingsJavaRun";
    static constexpr const char* kDefaultAppletViewer = "appletviewer";

    SettingsJavaRun();
    static void declareFields(ObjectFields& fields);

    String m_strRootDir;
    String m_strClassPath;
    String m_strJava = "java";
    String m_strAppletViewer = kDefaultAppletViewer;
};

// The folder a new record names for the JDK's tools: $JAVA_HOME/bin when it exists, else the
// real folder of the javac that PATH finds, else empty (the tools are then looked up on PATH).
String defaultJavaToolFolder(const EnvironmentBlock& environment);

// Makes sure the module registry holds one record of each class, adding new ones with the
// defaults when it has none. Safe from any thread.
void ensureJavaSettings();
// The records of the registry (ensureJavaSettings first).
Ref<SettingsJavaCompile> getJavaCompileSettings();
Ref<SettingsJavaRun> getJavaRunSettings();

// Registers both classes with their field lists; a second call changes nothing.
void registerJavaSettingsClasses();

} // namespace olv::build

extern template class olv::ClassRecord<olv::build::SettingsJavaCompile>;
extern template class olv::ClassRecord<olv::build::SettingsJavaRun>;
