// The toolchain settings: the presets, configurations and templates they start with, the
// current choices, new targets from a configuration, and the record kept between runs.
#include "build/tests/DspTestSupport.h"

#include "build/SettingsCppCompiler.h"

#include "testing/TempDir.h"

#include "platform/runtime/ModuleRegistry.h"

#include <gtest/gtest.h>

namespace olv::build {
namespace {

// Writes a line's switches as "name=value" joined by spaces, so that one string checks both
// content and order. A switch without a name shows as "=value", and null params give "", the same
// as a line without switches.
std::string switchesOf(const BuildParams* params)
{
    std::string out;
    for (int i = 0; params && i < params->getParamCount(); ++i) {
        if (!out.empty())
            out += ' ';
        const BuildParam* p = params->getParamAt(i);
        out += p->getName().str();
        if (!p->getValue().isEmpty())
            out += "=" + p->getValue().str();
    }
    return out;
}

// Null when the target has no such property or when the property is not a parameter line.
const BuildParams* lineOf(const BuildTarget& target, const char* name)
{
    return asKindOf<BuildParams>(target.getProperty(name, false));
}

// Fills a fresh object rather than the process-wide record, so a test can change what it gets
// without touching the others.
Ref<SettingsCppCompiler> defaults()
{
    testing::registerClasses();
    auto settings = make<SettingsCppCompiler>();
    settings->createDefaults();
    return settings;
}

TEST(Toolchains, Presets)
{
    const Ref<SettingsCppCompiler> s = defaults();
    struct Row {
        const char* name;
        int type;
        const char* cpp;
        const char* link;
        const char* lib;
        const char* rc;
        bool windows;
    };
    // The order matters: presets are chosen by index, and the other tests count on 0 for Visual
    // Studio 98, 7 and 8 for the MinGW pair, and 9 and 10 for this system's compilers.
    const Row rows[] = {
        {"Microsoft Visual Studio 98", 0, "cl.exe", "link.exe", "link.exe -lib", "rc.exe", true},
        {"Microsoft Visual C++ Toolkit 2003", 0, "cl.exe", "link.exe", "link.exe -lib", "rc.exe", true},
        {"Microsoft Visual Studio .NET", 0, "cl.exe", "link.exe", "link.exe -lib", "rc.exe", true},
        {"Mix : Visual C++ Toolkit 2003 with Visual Studio 98", 0, "cl.exe", "link.exe", "link.exe -lib",
         "rc.exe", true},
        {"Mix : Intel 8.0 Compiler with Visual Studio 98", 0, "icl.exe", "xilink.exe", "xilink.exe -lib",
         "rc.exe", true},
        {"Mix : Intel 8.0 Compiler with Visual C++ Toolkit 2003", 0, "icl.exe", "xilink.exe",
         "xilink.exe -lib", "rc.exe", true},
        {"Mix : Intel 8.0 Compiler with Visual Studio .NET", 0, "icl.exe", "xilink.exe", "xilink.exe -lib",
         "rc.exe", true},
        {"MinGW Gcc", 1, "i686-w64-mingw32-gcc", "i686-w64-mingw32-g++", "i686-w64-mingw32-ar",
         "i686-w64-mingw32-windres", true},
        {"MinGW-w64 x86_64", 1, "x86_64-w64-mingw32-gcc", "x86_64-w64-mingw32-g++", "x86_64-w64-mingw32-ar",
         "x86_64-w64-mingw32-windres", true},
        {"GNU gcc (this system)", 1, "gcc", "g++", "ar", "", false},
        {"LLVM clang (this system)", 1, "clang", "clang++", "llvm-ar", "", false},
    };
    // Asserted, not just expected, because the loop below indexes both the presets and the rows up
    // to 10.
    ASSERT_EQ(s->getCompilerCount(), 11);
    for (int i = 0; i < 11; ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.name);
        const CppCompilerObject* p = s->getCompilerAt(i);
        EXPECT_EQ(p->m_strName, r.name);
        EXPECT_EQ(p->m_nCompilerType, r.type);
        EXPECT_EQ(p->m_strCppTool, r.cpp);
        EXPECT_EQ(p->m_strLinkTool, r.link);
        EXPECT_EQ(p->m_strLibTool, r.lib);
        EXPECT_EQ(p->m_strRcTool, r.rc);
        EXPECT_EQ(p->m_bWindowsTarget, r.windows);
        // What decides is the kind of toolchain, not the target: the two MinGW presets build
        // Windows programs and still run here.
        EXPECT_EQ(p->canRunHere(), r.type == 1);
        if (i >= 7)
            EXPECT_TRUE(p->m_strPath.isEmpty() && p->m_strLibraryPath.isEmpty() &&
                        p->m_strIncludePath.isEmpty());
    }
    EXPECT_EQ(s->getCompilerAt(0)->m_strPath,
              "c:/Program Files/Microsoft Visual Studio/VC98/bin;c:/Program Files/Microsoft Visual "
              "Studio/Common/MSDev98/bin");
    // The mixed preset of Toolkit 2003 with Visual Studio 98 takes its library folders from the
    // plain Visual Studio 98 preset.
    EXPECT_EQ(s->getCompilerAt(3)->m_strLibraryPath, s->getCompilerAt(0)->m_strLibraryPath);
    EXPECT_EQ(s->getCompilerAt(2)->m_strSourcePath, "");
    EXPECT_EQ(s->getCompilerAt(7)->m_strMachine, "x86");
    EXPECT_EQ(s->getCompilerAt(8)->m_strMachine, "x64");
    // A new system starts with the MinGW preset and its debug configuration.
    EXPECT_EQ(s->getCurrentCompiler()->m_strName, "MinGW Gcc");
    EXPECT_EQ(s->getCurrentTargetName(), "GNU Win32 Debug");
}

TEST(Toolchains, ConfigurationsAndTemplates)
{
    const Ref<SettingsCppCompiler> s = defaults();
    ASSERT_EQ(s->getTargetCount(), 4);
    // Debug comes before Release within each kind, with kind 0 at indices 0 and 1 and kind 1 at 2
    // and 3.
    const char* const names[] = {"Win32 Debug", "Win32 Release", "GNU Win32 Debug", "GNU Win32 Release"};
    const char* const folders[] = {"Debug", "Release", "Debug/Gnu", "Release/Gnu"};
    for (int i = 0; i < 4; ++i) {
        const CppTarget* t = s->getTargetAt(i);
        EXPECT_EQ(t->m_strName, names[i]);
        EXPECT_EQ(t->m_nCompilerType, i < 2 ? 0 : 1);
        EXPECT_EQ(t->m_strOutputBinDir, folders[i]);
        EXPECT_EQ(t->m_strOutputLibDir, folders[i]);
        EXPECT_EQ(t->m_strIntermediateDir, folders[i]);
        EXPECT_EQ(t->m_strIncludePath, "");
    }
    EXPECT_EQ(s->findTarget("Win32 Debug"), s->getTargetAt(0));
    // Names are compared with case.
    EXPECT_EQ(s->findTarget("win32 debug"), nullptr);
    // The lookups by kind give the first match: preset 7 is the first of kind 1, configuration 2
    // likewise. A kind that no entry has gives -1.
    EXPECT_EQ(s->findCompilerOfType(1), 7);
    EXPECT_EQ(s->findTargetOfType(1), 2);
    EXPECT_EQ(s->findTargetOfType(5), -1);

    ASSERT_EQ(s->getProjectTemplateCount(), 3);
    const BuildProject* exe = s->getProjectTemplateAt(0);
    const BuildProject* dll = s->getProjectTemplateAt(1);
    const BuildProject* lib = s->getProjectTemplateAt(2);
    EXPECT_EQ(exe->getName(), "Win32 EXE");
    EXPECT_EQ(dll->getName(), "Win32 DLL");
    EXPECT_EQ(lib->getName(), "Win32 LIB");
    ASSERT_EQ(exe->getTargetCount(), 4);
    const BuildTarget* exeDebug = exe->getTargetAt(0);
    EXPECT_EQ(exeDebug->getName(), "Win32 Debug");
    // The switches shared by both configurations come first ("nologo W3 D=WIN32 c"), then those of
    // Debug. The Release line below starts with the same four.
    EXPECT_EQ(switchesOf(lineOf(*exeDebug, "CPP")), "nologo W3 D=WIN32 c Zi MDd Gm Od D=_DEBUG");
    EXPECT_EQ(switchesOf(lineOf(*exeDebug, "RSC")), "l=0x409 d=_DEBUG");
    EXPECT_EQ(switchesOf(lineOf(*exeDebug, "LINK32")), "nologo subsystem=windows debug");
    EXPECT_EQ(switchesOf(lineOf(*exe->getTargetAt(1), "CPP")), "nologo W3 D=WIN32 c MD O2 D=NDEBUG");
    // "dll" goes between the common switches and "debug", so the DLL template is not simply the
    // EXE line with a word added at the end.
    EXPECT_EQ(switchesOf(lineOf(*dll->getTargetAt(0), "LINK32")), "nologo subsystem=windows dll debug");
    EXPECT_EQ(switchesOf(lineOf(*dll->getTargetAt(1), "LINK32")), "nologo subsystem=windows dll");
    const BuildTarget* gnuDebug = exe->getTargetAt(2);
    EXPECT_EQ(gnuDebug->getName(), "GNU Win32 Debug");
    EXPECT_EQ(switchesOf(lineOf(*gnuDebug, "CPP")), "D=WIN32 g D=_DEBUG");
    // The dash here belongs to the stored name, while names such as "nologo" are stored without
    // any leading mark.
    EXPECT_EQ(switchesOf(lineOf(*gnuDebug, "RSC")), "-language=0x409 d=_DEBUG");
    // The object file and the libraries are parameters with an empty name and the whole word as
    // value, which is why they show with a leading "=". Their order is checked because a linker
    // reads its inputs in order.
    EXPECT_EQ(switchesOf(lineOf(*gnuDebug, "LINK32")),
              "-subsystem=windows =/mingw/lib/crt2.o =-lmingw32 =-lgcc");
    EXPECT_EQ(switchesOf(lineOf(*exe->getTargetAt(3), "CPP")), "D=WIN32 O2 D=NDEBUG");
    EXPECT_EQ(switchesOf(lineOf(*dll->getTargetAt(3), "LINK32")),
              "-subsystem=windows =/mingw/lib/crt2.o =-lmingw32 =-lgcc dll");
    // A library has a compiler and a librarian line, nothing else.
    ASSERT_EQ(lib->getTargetCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const BuildTarget* t = lib->getTargetAt(i);
        // A count of two rules out an RSC or LINK32 line, which the two checks below could not
        // show.
        EXPECT_EQ(t->getPropertyCount(), 2);
        EXPECT_NE(lineOf(*t, "CPP"), nullptr);
        EXPECT_NE(lineOf(*t, "LIB32"), nullptr);
        // The parent link is what leads from a target back to its project.
        EXPECT_EQ(t->getParent(), lib);
    }
    EXPECT_EQ(switchesOf(lineOf(*lib->getTargetAt(0), "LIB32")), "nologo");
    // The line is there but has no switches. The string alone could not tell that from a missing
    // line, hence the null check in the loop above.
    EXPECT_EQ(switchesOf(lineOf(*lib->getTargetAt(2), "LIB32")), "");
    EXPECT_EQ(lineOf(*exeDebug, "CPP")->getAdd(), 1);
    // The strings above read parameters through their base class; the casts show that each line
    // holds parameters of its own class.
    EXPECT_NE(dynamic_cast<const CppParam*>(lineOf(*exeDebug, "CPP")->getParamAt(0)), nullptr);
    EXPECT_NE(dynamic_cast<const LinkParam*>(lineOf(*exeDebug, "LINK32")->getParamAt(0)), nullptr);
}

TEST(Toolchains, SelectingAPresetFollowsItsKind)
{
    const Ref<SettingsCppCompiler> s = defaults();
    // Configuration 0 is of kind 0 and preset 7 of kind 1, so selecting the preset has to move the
    // configuration to index 2, the first of kind 1.
    s->m_nCurrentTarget = 0; // "Win32 Debug"
    s->selectCompiler(s->getCompilerAt(7));
    EXPECT_EQ(s->m_nCurrentCompiler, 7);
    EXPECT_EQ(s->getCurrentTargetName(), "GNU Win32 Debug");
    // The configuration is now of kind 0 while the current preset is still 7. Selecting preset 0
    // finds the kinds already equal and keeps Release instead of going back to the first of the
    // kind, Debug.
    s->m_nCurrentTarget = 1;
    s->selectCompiler(s->getCompilerAt(0));
    EXPECT_EQ(s->getCurrentTargetName(), "Win32 Release");
    s->selectCompiler(s->getCompilerAt(0));
    EXPECT_EQ(s->getCurrentTargetName(), "Win32 Release"); // same kind: kept
    // A preset that is not in the list has no index, so the selection stays at 0.
    auto stranger = make<CppCompilerObject>();
    s->selectCompiler(stranger.get());
    EXPECT_EQ(s->m_nCurrentCompiler, 0);
    // A damaged record's indices reach nothing.
    s->m_nCurrentCompiler = 99;
    // One index is past the end and the other negative, so both bounds are tried. The getters
    // answer with null or an empty name instead of reaching into the lists.
    s->m_nCurrentTarget = -3;
    EXPECT_EQ(s->getCurrentCompiler(), nullptr);
    EXPECT_EQ(s->snapshotCurrentCompiler(), nullptr);
    EXPECT_EQ(s->getCurrentTargetName(), "");
    s->selectCompiler(s->getCompilerAt(9));
    EXPECT_EQ(s->getCurrentTargetName(), "GNU Win32 Debug"); // a missing configuration counts as another kind
}

TEST(Toolchains, NewTargetFromAConfiguration)
{
    const Ref<SettingsCppCompiler> s = defaults();
    auto target = make<BuildTarget>();
    // Index 3 is "GNU Win32 Release", of kind 1; its name and kind are copied to the new target.
    s->initBuildTarget(target.get(), 3);
    EXPECT_EQ(target->getName(), "GNU Win32 Release");
    EXPECT_EQ(target->getPropertyValue("CompilerType", false), "1");
    // The four properties are CompilerType at index 0, then the compiler, resource and linker
    // lines.
    ASSERT_EQ(target->getPropertyCount(), 4);
    EXPECT_NE(dynamic_cast<const BuildCppParams*>(target->getPropertyAt(1)), nullptr);
    EXPECT_EQ(target->getPropertyAt(2)->getName(), "RSC");
    EXPECT_NE(dynamic_cast<const BuildLinkParams*>(target->getPropertyAt(3)), nullptr);
    // Starts at 1 because index 0 holds CompilerType, which is a plain value; the static_cast
    // below needs a parameter line.
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(target->getPropertyAt(i)->getAdd(), 1);
        EXPECT_EQ(static_cast<const BuildParams*>(target->getPropertyAt(i))->getParamCount(), 0);
    }
    auto none = make<BuildTarget>();
    // With four configurations, index 4 is one past the last: the target is left without
    // properties and nothing is thrown.
    s->initBuildTarget(none.get(), 4);
    EXPECT_EQ(none->getPropertyCount(), 0);
}

TEST(Toolchains, VariableNames)
{
    EXPECT_EQ(getPathVariableName(0), "PATH");
    EXPECT_EQ(getPathVariableName(1), "PATH");
    EXPECT_EQ(getIncludeVariableName(0), "INCLUDE");
    EXPECT_EQ(getIncludeVariableName(1), "CPATH");
    EXPECT_EQ(getLibraryVariableName(0), "LIB");
    EXPECT_EQ(getLibraryVariableName(1), "LIBRARY_PATH");
    // Kinds outside 0 and 1, negative ones included, have no variable and give an empty name.
    EXPECT_EQ(getPathVariableName(2), "");
    EXPECT_EQ(getLibraryVariableName(-1), "");
}

TEST(Toolchains, SettingsAreKeptBetweenRuns)
{
    ::olv::testing::TempDir dir;
    const Ref<SettingsCppCompiler> s = defaults();
    // Preset 10 is of kind 1 like the starting configuration, so the configuration stays "GNU
    // Win32 Debug", as read back below.
    s->selectCompiler(s->getCompilerAt(10));
    s->m_strPath = "/opt/tools/bin";
    // A change inside one preset, next to one in the settings themselves, shows that nested
    // objects are written as well.
    s->getCompilerAt(8)->m_strIncludePath = "/opt/x64/include";
    {
        // This registry ends with the block, before the second one exists, so what the second
        // finds can only come from the folder.
        ModuleRegistry first;
        first.setSettingsFolder(dir.path());
        first.addRecord(s);
        first.saveRecords();
    }
    ModuleRegistry second;
    // The folder has to be set before the record is asked for, since the file is looked up there.
    second.setSettingsFolder(dir.path());
    const Ref<SettingsCppCompiler> read = second.findRecord<SettingsCppCompiler>();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getCurrentCompiler()->m_strName, "LLVM clang (this system)");
    EXPECT_EQ(read->getCurrentTargetName(), "GNU Win32 Debug");
    EXPECT_EQ(read->m_strPath, "/opt/tools/bin");
    EXPECT_EQ(read->getCompilerAt(8)->m_strIncludePath, "/opt/x64/include");
    // A false flag has to survive too, and not come back as a default.
    EXPECT_FALSE(read->getCompilerAt(9)->m_bWindowsTarget);
    ASSERT_EQ(read->getProjectTemplateCount(), 3);
    // A loaded project takes the archive's name as its file: the templates' says where they were kept.
    EXPECT_EQ(read->getProjectTemplateAt(1)->getFileName(), second.getRecordFile("SettingsCppCompiler"));
    // The file name is the one expected difference; with it cleared, the two templates must dump
    // to the same text.
    read->getProjectTemplateAt(1)->setFileName(String());
    EXPECT_EQ(testing::dump(read->getProjectTemplateAt(1)), testing::dump(s->getProjectTemplateAt(1)));
}

TEST(Toolchains, TheProcessRecordComesFromTheRegistry)
{
    testing::registerClasses();
    // Drops what an earlier test may have left, so that getGlobal() has to go through the registry
    // here.
    SettingsCppCompiler::releaseGlobal();
    SettingsCppCompiler* first = SettingsCppCompiler::getGlobal();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(SettingsCppCompiler::getGlobal(), first);
    // The registry holds the very same object, not a copy, so a change made through either is seen
    // by both.
    EXPECT_EQ(globalModuleRegistry().findRecord<SettingsCppCompiler>().get(), first);
    // Released and asked again: the registry's record is used as it is.
    first->m_strLibraryPath = "/kept";
    SettingsCppCompiler::releaseGlobal();
    EXPECT_EQ(SettingsCppCompiler::getGlobal()->m_strLibraryPath, "/kept");
    // The registry outlives this test, so the mark is taken off again for the tests that follow.
    SettingsCppCompiler::getGlobal()->m_strLibraryPath = "";
}

} // namespace
} // namespace olv::build
