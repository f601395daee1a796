// The samples built for real: with the MinGW presets into Windows programs, a DLL and static
// libraries that objdump reads as the machine and subsystem the projects ask for, with their
// imports and resources; the portable console program with the system's gcc and clang, run;
// a failing compile and a failing link reported, counted and ending the build.
#include "build/tests/BuildTestSupport.h"

#include "build/ToolLauncher.h"

#include "testing/Peer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

namespace olv::build {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// Runs real compilers and linkers through testing::buildWith and judges the outcome from two
// sides: the log and counts in the BuildRun, and the files themselves. Windows files are read
// through objdump's text; programs that can run here are started and their output compared. Tests
// that expect success assert it before they open an output and print the log if the build failed.
// They also use a fresh folder for each preset and configuration, so an earlier output cannot pass
// for a new one.
std::string objdump(const String& file, const char* what = "-fph")
{
    // The x86_64 objdump also reads the files of the 32-bit preset, so one tool serves both
    // formats.
    return ::olv::testing::runPeer({"x86_64-w64-mingw32-objdump", what, file.str()}).out;
}

// The library paths start at the samples' folder and are written out in full, because file names
// differ as well as folders: MyLib.lib in one configuration, libMyLib.a in the other.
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
        // Dependencies are built too, buildWith's default. That is how the Greet DLL and the
        // libraries examined below come to exist, though no call here names their projects.
        const testing::BuildRun app =
            testing::buildWith(preset, samples.project("App"), samples.target("App", e.config));
        // A failed ASSERT leaves this function but not the test that called it, which goes on with
        // its next statement.
        ASSERT_TRUE(app.ok) << testing::joined(app.lines);
        EXPECT_EQ(app.errors, 0);
        // The number of warnings depends on the installed compiler, so the expected line takes it
        // from the run; errors must be 0.
        EXPECT_THAT(app.lines,
                    Contains("App.exe - 0 error(s), " + std::to_string(app.warnings) + " warning(s)"));
        const testing::BuildRun hello =
            testing::buildWith(preset, samples.project("Hello"), samples.target("Hello", e.config));
        ASSERT_TRUE(hello.ok) << testing::joined(hello.lines);

        // Slashes on both sides let the folder sit between project and file: "App" + "/Debug/Gnu/"
        // + "App.exe".
        const String folder = String("/") + e.folder + "/";
        // The default "-fph" prints the file header, the format's private headers and the
        // sections. The subsystem and the imported DLL come from the private headers, ".rsrc" from
        // the section list.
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
        // objdump calls a linked image "pei-" and a plain object "pe-", so the members of the
        // archives are looked for as "pe-i386" where the programs are "pei-i386".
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
    // The samples built in buildsTheWorkspace were local to it, so the program is built again
    // here.
    testing::SampleWorkspace samples;
    ASSERT_TRUE(testing::buildWith(testing::presetNamed("MinGW-w64 x86_64"), samples.project("Hello"),
                                   samples.target("Hello", "GNU Win32 Debug"))
                    .ok);
    const ::olv::testing::PeerResult run =
        ::olv::testing::runPeer({"wine", samples.path("Hello/Debug/Gnu/Hello.exe").str()});
    // Looks for the text within the output, because a Windows program ends its lines with a
    // carriage return too.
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
            // The project decides folder and name, so the system's compilers also write a
            // "Hello.exe", although it is a native program that runs directly.
            const String program = samples.path(
                std::string(config) == "Win32 Debug" ? "Hello/Debug/Hello.exe" : "Hello/Debug/Gnu/Hello.exe");
            const ::olv::testing::PeerResult run = ::olv::testing::runPeer({program.str()});
            EXPECT_EQ(run.out, "Hello from the samples: 2 + 3 = 5 (MyLib)\n");
        }
}

// A project as Visual C++ 6 writes them, made here: "/machine:I386" on its link line, a definition
// without value ("/D OPT_API="), exceptions turned off ("/GX-"), Windows libraries, and only
// Microsoft configurations; its second file once C, once C++. Built with no configuration named,
// as Build on its file does: its default one. gcc makes 32-bit code where its 32-bit libraries
// for the language are there (what gcc -m32 itself links says) and drops the machine with a
// warning otherwise; the MinGW programs import only the system's DLLs.
TEST(CppBuildPeer, AVisualCpp6ProjectWithTheGnuPresets)
{
    testing::registerClasses();
    // The Debug block stands first, but the CFG line names Release. A build without a target must
    // follow CFG, which shows in the "Configuration:" line and in the output landing in "Release".
    const auto text = [](const char* second) {
        return std::string(
                   "CFG=Opt - Win32 Release\n"
                   "!IF  \"$(CFG)\" == \"Opt - Win32 Debug\"\n"
                   "# PROP Output_Dir \"Debug\"\n# PROP Intermediate_Dir \"Debug\"\n"
                   "# ADD CPP /nologo /W3 /Od /D \"WIN32\" /FD /c\n"
                   "LINK32=link.exe\n# ADD LINK32 kernel32.lib /nologo /subsystem:console /machine:I386\n"
                   "!ELSEIF  \"$(CFG)\" == \"Opt - Win32 Release\"\n"
                   "# PROP Output_Dir \"Release\"\n# PROP Intermediate_Dir \"Release\"\n"
                   "# ADD CPP /nologo /W3 /GX- /GR- /O2 /D \"WIN32\" /D OPT_API= /D \"NDEBUG\" /FD /c\n"
                   "LINK32=link.exe\n"
                   "# ADD LINK32 kernel32.lib user32.lib /nologo /subsystem:console /machine:I386 "
                   "/out:\"Release/Opt.exe\"\n"
                   "!ENDIF\n"
                   "# Begin Target\n# Name \"Opt - Win32 Debug\"\n# Name \"Opt - Win32 Release\"\n"
                   "# Begin Group \"Source Files\"\n"
                   "# Begin Source File\nSOURCE=.\\opt.c\n# End Source File\n"
                   "# Begin Source File\nSOURCE=.\\") +
               second + "\n# End Source File\n# End Group\n# End Target\n";
    };
    // What the system's gcc links with -m32 by itself, for each language.
    ::olv::testing::TempDir probes;
    // The source goes in through standard input, "-" with the language given by -x. Each call
    // writes to the same "probe" file, so a later call replaces the program of an earlier one.
    const auto links32 = [&](const char* driver, const char* language, const char* program) {
        return ::olv::testing::runPeerRaw(
                   {driver, "-m32", "-x", language, "-o", probes.path("probe").str(), "-"},
                   probes.path().str(), {}, program)
                   .exitCode == 0;
    };
    // Must be followed by the trial run before the C++ probe is made, as that one overwrites this
    // program.
    const bool c32 = links32("gcc", "c", "int main(void) { return 0; }\n");
    // A system whose kernel runs no 32-bit programs still links them.
    bool runs32 = false;
    // Starting a program the kernel cannot run may throw instead of giving an exit code; runs32
    // then stays false. Where the link failed nothing is started, since c32 is tested first.
    try {
        runs32 = c32 && ::olv::testing::runPeerRaw({probes.path("probe").str()}).exitCode == 0;
    } catch (const std::exception&) {
    }
    // The program uses std::string so that the link needs the 32-bit C++ library. A system may
    // have the C one without it, hence a separate answer for each language.
    const bool cpp32 =
        links32("g++", "c++", "#include <string>\nint main() { return (int)std::string().size(); }\n");
    // An empty format marks the preset that makes native programs; the others name what objdump
    // must report.
    const std::vector<std::pair<const char*, const char*>> presets = {
        {"GNU gcc (this system)", ""}, {"MinGW Gcc", "pei-i386"}, {"MinGW-w64 x86_64", "pei-x86-64"}};
    for (const auto& [presetName, format] : presets)
        for (const char* second : {"names.c", "names.cpp"}) {
            SCOPED_TRACE(std::string(presetName) + ", " + second);
            ::olv::testing::TempDir dir;
            // OPT_API has to be defined as nothing: passed on without its "=", it would become 1
            // and "1 int opt_value" would not compile. The printed size of a pointer, 4 or 8,
            // shows which machine the code was made for.
            dir.write("opt.c", "#include <stdio.h>\nconst char* name_of(int);\n"
                               "OPT_API int opt_value(void) { return 42; }\n"
                               "int main(void)\n{\n    printf(\"%s %d %d\\n\", name_of(1), opt_value(), "
                               "(int)sizeof(void*));\n    return 0;\n}\n");
            dir.write("names.c", "const char* name_of(int n) { return n ? \"opt\" : \"\"; }\n");
            // The global string needs its constructor run before main and the C++ library at the
            // link, although main is in a C file. extern "C" keeps the name that opt.c calls.
            dir.write("names.cpp", "#include <string>\nstatic std::string g_name(\"opt\");\n"
                                   "extern \"C\" const char* name_of(int) { return g_name.c_str(); }\n");
            const std::string project = testing::crlf(text(second));
            const String file = dir.write("Opt.dsp", project);
            const Ref<BuildProject> read = testing::readProject(project, "Opt");
            read->setFileName(file);
            // The null target leaves the choice of configuration to the engine.
            const testing::BuildRun run =
                testing::buildWith(testing::presetNamed(presetName), read.get(), nullptr);
            ASSERT_TRUE(run.ok) << testing::joined(run.lines);
            EXPECT_THAT(
                run.lines,
                Contains("--------------------Configuration: Opt - Win32 Release--------------------"));
            EXPECT_THAT(run.lines,
                        Contains("Opt.exe - 0 error(s), " + std::to_string(run.warnings) + " warning(s)"));
            // kernel32.lib stands on the link line without a slash and must be taken as a library,
            // not reported as a switch.
            EXPECT_THAT(run.lines, ::testing::Not(Contains(HasSubstr("Switch /kernel32"))));
            const String program = dir.path("Release/Opt.exe");
            // The 64-bit MinGW preset drops the switch in both rounds and the 32-bit one in
            // neither. For the system's gcc it depends on the second file's language: with c32
            // true and cpp32 false, names.c gives a 32-bit program and names.cpp a 64-bit one.
            const bool dropsMachine =
                std::string(format) == "pei-x86-64" ||
                (std::string(format).empty() && !(std::string(second) == "names.c" ? c32 : cpp32));
            if (dropsMachine)
                EXPECT_THAT(run.lines,
                            Contains(HasSubstr("Switch /machine:I386 dropped: the preset makes x64 code")));
            else
                EXPECT_THAT(run.lines, ::testing::Not(Contains(HasSubstr("machine"))));
            if (std::string(format).empty()) {
                // The system's own objdump reads this program, as it is an ELF file and not a
                // Windows one.
                const std::string header = ::olv::testing::runPeer({"objdump", "-f", program.str()}).out;
                EXPECT_THAT(header,
                            HasSubstr(dropsMachine ? "file format elf64-x86-64" : "file format elf32-i386"));
                EXPECT_THAT(run.lines, Contains(HasSubstr(
                                           "Library kernel32.lib dropped: only Windows programs take it")));
                // A 32-bit program is started only if the probe ran here; its format has been
                // checked either way.
                if (dropsMachine || runs32)
                    EXPECT_EQ(::olv::testing::runPeer({program.str()}).out,
                              dropsMachine ? "opt 42 8\n" : "opt 42 4\n");
                continue;
            }
            const std::string pe = objdump(program, "-p");
            EXPECT_THAT(pe, HasSubstr(std::string("file format ") + format));
            std::set<std::string> imports;
            // "DLL Name: " is 10 characters long, so the name begins at at + 10 and its length is
            // the newline's position less at less 10. The search resumes one character on, which
            // finds the next entry.
            for (std::size_t at = pe.find("DLL Name: "); at != std::string::npos;
                 at = pe.find("DLL Name: ", at + 1))
                imports.insert(pe.substr(at + 10, pe.find('\n', at) - at - 10));
            // The whole set must match. A DLL of the compiler's own C++ or support library would
            // fail it, so the names.cpp build must have those linked in. user32.lib is on the link
            // line but nothing calls it, so it adds no import.
            EXPECT_EQ(imports, (std::set<std::string>{"KERNEL32.dll", "msvcrt.dll"})) << pe;
        }
    // What this machine shows of the two ways: 32-bit C where gcc-multilib is there.
    std::printf("gcc -m32 links C: %s, C++: %s; runs here: %s\n", c32 ? "yes" : "no", cpp32 ? "yes" : "no",
                runs32 ? "yes" : "no");
}

// A project of its own: a file that calls what no file defines, and one that does not compile.
TEST(CppBuildPeer, FailingStepsEndTheBuild)
{
    testing::registerClasses();
    ::olv::testing::TempDir dir;
    // This file compiles, since the function is declared, and fails at the link; bad.c below
    // already fails in the compiler. Together they reach both steps.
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
    // Both projects are written to the same Broken.dsp, the second over the first. By then the
    // first has been read and built, so it no longer needs its text. The file name set here gives
    // the relative source paths their folder.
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
    // The uneven quotes are the GNU linker's own way of writing a name and must stay as they are.
    EXPECT_THAT(link.lines, Contains(HasSubstr("undefined reference to `missing_function'")));
    EXPECT_THAT(link.lines,
                Contains("Broken.exe - " + std::to_string(link.errors) + " error(s), 0 warning(s)"));

    // bad.c comes before main.c, so the missing "main.c" line in the log shows that the build
    // stopped at the first failure.
    const Ref<BuildProject> compileFails = readBroken("# Begin Source File\nSOURCE=.\\bad.c\n# End Source "
                                                      "File\n# Begin Source File\nSOURCE=.\\main.c\n# End "
                                                      "Source File\n");
    const testing::BuildRun compile =
        testing::buildWith(testing::presetNamed("GNU gcc (this system)"), compileFails.get(),
                           compileFails->getTargetAt(0), false);
    EXPECT_FALSE(compile.ok);
    // Both words must be in one line of the log, which ties the compiler's message to this name.
    EXPECT_THAT(compile.lines,
                Contains(::testing::AllOf(HasSubstr("undefined_name"), HasSubstr("undeclared"))));
    // Given plain text, Contains compares whole lines, so a message that merely mentions linking
    // or main.c does not count.
    EXPECT_THAT(compile.lines, ::testing::Not(Contains("Linking...")));
    EXPECT_THAT(compile.lines, ::testing::Not(Contains("main.c")));
    // One undeclared name gives exactly one error; the compiler's failing exit is not counted on
    // top, as the linker's is above.
    EXPECT_THAT(compile.lines, Contains("Broken.exe - 1 error(s), 0 warning(s)"))
        << testing::joined(compile.lines);
}

} // namespace
} // namespace olv::build
