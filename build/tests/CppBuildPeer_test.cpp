// The samples built for real: with the MinGW presets into Windows programs, a DLL and static
// libraries that objdump reads as the machine and subsystem the projects ask for, with their
// imports and resources; the portable console program with the system's gcc and clang, run;
// a failing compile and a failing link reported, counted and ending the build.
#include "build/tests/BuildTestSupport.h"

#include "build/ToolLauncher.h"

#include "testing/Peer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace olv::build {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

std::string objdump(const String& file, const char* what = "-fph")
{
    return ::olv::testing::runPeer({"x86_64-w64-mingw32-objdump", what, file.str()}).out;
}

struct Expected {
    const char* config;
    const char* folder; // of the outputs, in each project's folder
    const char* staticLibrary;
    const char* importLibrary;
};

// Both configurations, each with both MinGW presets: the programs, the DLL and the libraries.
void buildsTheWorkspace(const char* presetName, const char* format)
{
    const Expected configurations[] = {
        {"Win32 Debug", "Debug", "MyLib/Debug/MyLib.lib", "Greet/Debug/Greet.lib"},
        {"GNU Win32 Debug", "Debug/Gnu", "MyLib/Debug/Gnu/libMyLib.a", "Greet/Debug/Gnu/libGreet.a"},
    };
    for (const Expected& e : configurations) {
        SCOPED_TRACE(std::string(presetName) + ", " + e.config);
        testing::SampleWorkspace samples;
        const Ref<CppCompilerObject> preset = testing::presetNamed(presetName);
        const testing::BuildRun app =
            testing::buildWith(preset, samples.project("App"), samples.target("App", e.config));
        ASSERT_TRUE(app.ok) << testing::joined(app.lines);
        EXPECT_EQ(app.errors, 0);
        EXPECT_THAT(app.lines,
                    Contains("App.exe - 0 error(s), " + std::to_string(app.warnings) + " warning(s)"));
        const testing::BuildRun hello =
            testing::buildWith(preset, samples.project("Hello"), samples.target("Hello", e.config));
        ASSERT_TRUE(hello.ok) << testing::joined(hello.lines);

        const String folder = String("/") + e.folder + "/";
        const std::string exe = objdump(samples.path("App" + folder + "App.exe"));
        EXPECT_THAT(exe, HasSubstr(std::string("file format ") + format));
        EXPECT_THAT(exe, HasSubstr("(Windows GUI)"));
        EXPECT_THAT(exe, HasSubstr("DLL Name: Greet.dll"));
        EXPECT_THAT(exe, HasSubstr(".rsrc"));
        const std::string dll = objdump(samples.path("Greet" + folder + "Greet.dll"));
        EXPECT_THAT(dll, HasSubstr(std::string("file format ") + format));
        EXPECT_THAT(dll, HasSubstr("greet_message"));
        const std::string console = objdump(samples.path("Hello" + folder + "Hello.exe"));
        EXPECT_THAT(console, HasSubstr("(Windows CUI)"));
        // The archives hold objects of the same machine.
        const std::string pe = std::string(format) == "pei-i386" ? "pe-i386" : "pe-x86-64";
        EXPECT_THAT(objdump(samples.path(e.staticLibrary), "-f"), HasSubstr("file format " + pe));
        EXPECT_THAT(objdump(samples.path(e.importLibrary), "-f"), HasSubstr("file format " + pe));
    }
}

TEST(CppBuildPeer, WorkspaceWithMinGwI686)
{
    buildsTheWorkspace("MinGW Gcc", "pei-i386");
}

TEST(CppBuildPeer, WorkspaceWithMinGwX86_64)
{
    buildsTheWorkspace("MinGW-w64 x86_64", "pei-x86-64");
    // Where wine is there, the console program runs under it.
    if (findOnPath("wine").isEmpty())
        return;
    testing::SampleWorkspace samples;
    ASSERT_TRUE(testing::buildWith(testing::presetNamed("MinGW-w64 x86_64"), samples.project("Hello"),
                                   samples.target("Hello", "GNU Win32 Debug"))
                    .ok);
    const ::olv::testing::PeerResult run =
        ::olv::testing::runPeer({"wine", samples.path("Hello/Debug/Gnu/Hello.exe").str()});
    EXPECT_THAT(run.out, HasSubstr("Hello from the samples: 2 + 3 = 5 (MyLib)"));
}

TEST(CppBuildPeer, ConsoleProgramWithTheSystemsCompilers)
{
    for (const char* presetName : {"GNU gcc (this system)", "LLVM clang (this system)"})
        for (const char* config : {"Win32 Debug", "GNU Win32 Debug"}) {
            SCOPED_TRACE(std::string(presetName) + ", " + config);
            testing::SampleWorkspace samples;
            const testing::BuildRun hello = testing::buildWith(
                testing::presetNamed(presetName), samples.project("Hello"), samples.target("Hello", config));
            ASSERT_TRUE(hello.ok) << testing::joined(hello.lines);
            const String program = samples.path(
                std::string(config) == "Win32 Debug" ? "Hello/Debug/Hello.exe" : "Hello/Debug/Gnu/Hello.exe");
            const ::olv::testing::PeerResult run = ::olv::testing::runPeer({program.str()});
            EXPECT_EQ(run.out, "Hello from the samples: 2 + 3 = 5 (MyLib)\n");
        }
}

// A project of its own: a file that calls what no file defines, and one that does not compile.
TEST(CppBuildPeer, FailingStepsEndTheBuild)
{
    testing::registerClasses();
    ::olv::testing::TempDir dir;
    dir.write("main.c", "int missing_function(void);\nint main(void) { return missing_function(); }\n");
    dir.write("bad.c", "int broken(void) { return undefined_name; }\n");
    const auto project = [&](const char* files) {
        return testing::crlf(std::string("CFG=Broken - GNU Win32 Debug\n"
                                         "!IF  \"$(CFG)\" == \"Broken - GNU Win32 Debug\"\n"
                                         "# PROP Output_Dir \"out\"\n# PROP Intermediate_Dir \"obj\"\n"
                                         "# ADD CPP /g\nLINK32=gcc\n# ADD LINK32 /subsystem console\n!ENDIF\n"
                                         "# Begin Target\n# Begin Group \"Source Files\"\n") +
                             files + "# End Group\n# End Target\n");
    };
    const auto readBroken = [&](const char* files) {
        const String path = dir.write("Broken.dsp", project(files));
        Ref<BuildProject> read = testing::readProject(project(files), "Broken");
        read->setFileName(path);
        return read;
    };
    const Ref<BuildProject> linkFails =
        readBroken("# Begin Source File\nSOURCE=.\\main.c\n# End Source File\n");
    const testing::BuildRun link = testing::buildWith(testing::presetNamed("MinGW Gcc"), linkFails.get(),
                                                      linkFails->getTargetAt(0), false);
    EXPECT_FALSE(link.ok);
    EXPECT_GE(link.errors, 2) << testing::joined(link.lines); // the reference and the linker's exit
    EXPECT_THAT(link.lines, Contains(HasSubstr("undefined reference to `missing_function'")));
    EXPECT_THAT(link.lines,
                Contains("Broken.exe - " + std::to_string(link.errors) + " error(s), 0 warning(s)"));

    const Ref<BuildProject> compileFails = readBroken("# Begin Source File\nSOURCE=.\\bad.c\n# End Source "
                                                      "File\n# Begin Source File\nSOURCE=.\\main.c\n# End "
                                                      "Source File\n");
    const testing::BuildRun compile =
        testing::buildWith(testing::presetNamed("GNU gcc (this system)"), compileFails.get(),
                           compileFails->getTargetAt(0), false);
    EXPECT_FALSE(compile.ok);
    EXPECT_THAT(compile.lines,
                Contains(::testing::AllOf(HasSubstr("undefined_name"), HasSubstr("undeclared"))));
    EXPECT_THAT(compile.lines, ::testing::Not(Contains("Linking...")));
    EXPECT_THAT(compile.lines, ::testing::Not(Contains("main.c")));
    EXPECT_THAT(compile.lines, Contains("Broken.exe - 1 error(s), 0 warning(s)"))
        << testing::joined(compile.lines);
}

} // namespace
} // namespace olv::build
