// The toolchain settings of C and C++ builds: the presets (which tools, of which kind, with
// which folders), the configurations (a configuration name's toolchain kind and default
// folders), the project templates of new targets, and which of each is current. One record per
// process, kept in the module registry between runs.
//
// Toolchain kind 0 names Microsoft-style tools (the Microsoft and Intel compilers), which cannot
// run on this system and stay as data; kind 1 the GNU tools. Besides the eight presets of the
// original system ("MinGW Gcc" made of the i686-w64-mingw32 cross tools) there are "MinGW-w64
// x86_64" and the system's own gcc and clang, which make programs of this system rather than
// Windows programs. A new system starts with "MinGW Gcc" and "GNU Win32 Debug" current.
#pragma once

#include "build/BuildModel.h"

#include <mutex>

namespace olv::build {

inline constexpr int kToolchainMicrosoft = 0;
inline constexpr int kToolchainGnu = 1;

// The machines the presets make code for, as the linker's "machine" switch names them.
inline constexpr const char* kMachineX86 = "x86";
inline constexpr const char* kMachineX64 = "x64";

class CppCompilerObject : public Extends<CppCompilerObject, DataObject> {
public:
    static constexpr const char* s_className = "CppCompilerObject";

    String m_strName;
    int m_nCompilerType = kToolchainMicrosoft;
    String m_strCppTool;
    String m_strLinkTool;
    String m_strLibTool;
    String m_strRcTool;
    String m_strIdlTool;
    String m_strPath;
    String m_strLibraryPath;
    String m_strIncludePath;
    String m_strSourcePath;
    // Whether the tools make Windows programs (a native preset makes programs of this system).
    bool m_bWindowsTarget = true;
    // The machine the tools make code for (kMachineX86, kMachineX64).
    String m_strMachine = kMachineX86;

    // Microsoft-style tools exist only on Windows.
    bool canRunHere() const { return m_nCompilerType != kToolchainMicrosoft; }
    Ref<CppCompilerObject> copy() const;
    String toString() const override { return m_strName; }
    static void declareFields(ObjectFields& fields);
};

class CppTarget : public Extends<CppTarget, DataObject> {
public:
    static constexpr const char* s_className = "CppTarget";

    String m_strName;
    int m_nCompilerType = kToolchainMicrosoft;
    String m_strOutputBinDir;
    String m_strOutputLibDir;
    String m_strIntermediateDir;
    String m_strIncludePath;

    Ref<CppTarget> copy() const;
    String toString() const override { return m_strName; }
    static void declareFields(ObjectFields& fields);
};

class SettingsCppCompiler : public Extends<SettingsCppCompiler, DataObject> {
public:
    static constexpr const char* s_className = "SettingsCppCompiler";

    SettingsCppCompiler();

    // The process's record: the module registry's (read from the settings folder) or a new one
    // with the defaults, registered there. Callers do not release it.
    static SettingsCppCompiler* getGlobal();
    static void initGlobal();
    // Lets go of the process's record (at shutdown; the registry keeps and saves it).
    static void releaseGlobal();

    // Replaces everything by the defaults: presets, configurations, templates, current choices.
    void createDefaults();

    // The current preset, or none when the index is outside the list (a damaged record).
    CppCompilerObject* getCurrentCompiler() const;
    // A copy of the current preset, taken under the settings' lock (for a build on a worker).
    Ref<CppCompilerObject> snapshotCurrentCompiler() const;
    String getCurrentTargetName() const;
    int findCompilerOfType(int type) const;
    int findTargetOfType(int type) const;
    // The first configuration of exactly that name, or none.
    CppTarget* findTarget(const String& name) const;
    // Makes the preset current; the current configuration follows its kind.
    void selectCompiler(CppCompilerObject* preset);
    // Fills a new target from the configuration at the index ("Add Target...").
    void initBuildTarget(BuildTarget* target, int index) const;

    int getCompilerCount() const { return m_compilers ? m_compilers->size() : 0; }
    CppCompilerObject* getCompilerAt(int index) const;
    int getTargetCount() const { return m_cppTargets ? m_cppTargets->size() : 0; }
    CppTarget* getTargetAt(int index) const;
    int getProjectTemplateCount() const { return m_projectTemplates ? m_projectTemplates->size() : 0; }
    BuildProject* getProjectTemplateAt(int index) const;

    // Edits (the settings dialogs) and reads on workers take this lock.
    std::recursive_mutex& lock() const { return m_lock; }

    String m_strPath;
    String m_strLibraryPath;
    String m_strIncludePath;
    Ref<ObjectGroup> m_projectTemplates;
    Ref<ObjectGroup> m_cppTargets;
    Ref<ObjectGroup> m_compilers;
    int m_nCurrentProject = 0;
    int m_nCurrentTarget = 0;
    int m_nCurrentCompiler = 0;

    static void declareFields(ObjectFields& fields);

private:
    mutable std::recursive_mutex m_lock;
};

// The environment variables of a toolchain kind: "PATH"; "INCLUDE" or "CPATH"; "LIB" or
// "LIBRARY_PATH". Empty for another kind.
String getPathVariableName(int type);
String getIncludeVariableName(int type);
String getLibraryVariableName(int type);

void registerToolchainClasses();

} // namespace olv::build

extern template class olv::ClassRecord<olv::build::CppCompilerObject>;
extern template class olv::ClassRecord<olv::build::CppTarget>;
extern template class olv::ClassRecord<olv::build::SettingsCppCompiler>;
