// Project switches, written for Microsoft-style tools or as the GNU templates write them, turned
// into the arguments of gcc, the linker driver, windres and ar: each mapped, dropped, warned
// and refused switch, the switches turned off by a trailing minus, and the machine switch beside
// the machine the build makes code for.
#include "build/tests/DspTestSupport.h"

#include "build/GnuSwitchTranslator.h"

#include <gtest/gtest.h>

namespace olv::build {
namespace {

// Checks how single project switches become arguments, input files, an output name, warnings or a
// refusal for the GNU tools. Most of it is a table: each Case holds a tool role, the switches and
// the expected result, and EachSwitch builds a line from it, translates it with a translator made
// for the row's preset, and compares every part. Two further tests cover what a table row can't
// show: warnings remembered between calls of one translator, and the exact wording of warnings.
// The presets differ in whether they target Windows and in their machine, which decides the fate
// of libraries, subsystems and processor switches.
enum class Preset { I686, X64, Native };

// I686 is a Windows preset for x86 and X64 a Windows preset for x64. Native also makes x64 code
// but has no Windows target, so a row using it can tell a switch dropped for its platform from one
// dropped for its machine.
Ref<CppCompilerObject> presetOf(Preset p)
{
    auto preset = make<CppCompilerObject>();
    preset->m_nCompilerType = kToolchainGnu;
    preset->m_bWindowsTarget = p != Preset::Native;
    preset->m_strMachine = p == Preset::X64 || p == Preset::Native ? kMachineX64 : kMachineX86;
    return preset;
}

// An empty name stands for a word without switch, such as a library or object file, and an empty
// value for a switch given alone. The table fills both with string literals, which last for the
// whole run.
struct Switch {
    const char* name;
    const char* value;
};

// The rows are filled by position, so the order of the fields is part of the table: moving or
// inserting one shifts the meaning of the rows. A row that needs a late field, such as output,
// must also spell out the ones before it, which is why many repeat the default kind and preset.
// Fields left off the end take the defaults below, and these are checked like any written value.
struct Case {
    const char* name;
    ToolRole role;
    std::vector<Switch> switches;
    std::vector<std::string> arguments;
    // The exact number of warnings, not their text; a row that leaves it out demands that nothing
    // is warned about.
    std::size_t warnings = 0;
    int kind = kToolchainMicrosoft;
    // Rows that name no preset are translated for Windows on x86, where processor switches such as
    // G5 apply.
    Preset preset = Preset::I686;
    // False for C sources: GX and GR then give neither an argument nor a warning.
    bool cplusplus = true;
    // Files the translation hands over apart from the arguments, in order: object files, libraries
    // with a folder, and definition files.
    std::vector<std::string> inputs = {};
    // Compared even when empty, so a row without an output name also proves that none was
    // invented.
    std::string output = "";
    // A part of the expected refusal text; empty means the line must not be refused.
    std::string refusal = "";
    // The machine the build makes code for, when not the preset's.
    const char* machine = "";
};

// Turns the project's strings into standard ones, so that whole lists can be compared with the
// table and printed by the test library when they differ.
std::vector<std::string> strings(const std::vector<String>& in)
{
    std::vector<std::string> out;
    for (const String& s : in)
        out.push_back(s.str());
    return out;
}

// The table is built on the first call and stays for the rest of the run, so the reference handed
// out remains valid.
const std::vector<Case>& cases()
{
    using R = ToolRole;
    // Arguments are listed one by one as the tool receives them, so a value with blanks needs no
    // extra quoting: "..\\My Lib" becomes -I and then ../My Lib. One switch may give several, as
    // MDd gives three definitions, or none. An output normally leaves the arguments for its own
    // field, but the librarian needs it right after rcs as well. A map without a value takes its
    // name from the output even when that comes later: Debug/App.exe gives Debug/App.map. After a
    // refused switch nothing more is translated, so W3 behind clr leaves no trace.
    static const std::vector<Case> all = {
        {"CompileOnly", R::Compiler, {{"c", ""}}, {"-c"}},
        {"Definitions",
         R::Compiler,
         {{"D", "WIN32"}, {"U", "X"}, {"D", "GREETING=\"hi there\""}},
         {"-D", "WIN32", "-U", "X", "-D", "GREETING=\"hi there\""}},
        {"IncludeSlashes", R::Compiler, {{"I", "..\\My Lib"}}, {"-I", "../My Lib"}},
        {"Optimisation",
         R::Compiler,
         {{"Od", ""},
          {"O1", ""},
          {"Os", ""},
          {"O2", ""},
          {"Ox", ""},
          {"Ot", ""},
          {"Oy", ""},
          {"Ob0", ""},
          {"Ob2", ""}},
         {"-O0", "-Os", "-Os", "-O2", "-O2", "-O2", "-fomit-frame-pointer", "-fno-inline",
          "-finline-functions"}},
        {"DebugInformation",
         R::Compiler,
         {{"Zi", ""}, {"Z7", ""}, {"ZI", ""}, {"Zd", ""}},
         {"-g", "-g", "-g", "-g1"}},
        {"Warnings",
         R::Compiler,
         {{"W0", ""}, {"W3", ""}, {"W4", ""}, {"WX", ""}},
         {"-w", "-Wall", "-Wall", "-Wextra", "-Werror"}},
        {"ExceptionsAndTypes",
         R::Compiler,
         {{"GX", ""}, {"EHsc", ""}, {"GR", ""}, {"GR", "-"}},
         {"-fexceptions", "-fexceptions", "-frtti", "-fno-rtti"}},
        {"SwitchesTurnedOff",
         R::Compiler,
         {{"GX-", ""},
          {"EHsc-", ""},
          {"GR-", ""},
          {"GR", "-"},
          {"Gy-", ""},
          {"Oy-", ""},
          {"WX-", ""},
          {"Q-", ""}},
         {"-fno-rtti", "-fno-rtti", "-fno-omit-frame-pointer", "-Wno-error"},
         1},
        {"ExceptionsNotForC",
         R::Compiler,
         {{"GX", ""}, {"GR", ""}},
         {},
         0,
         kToolchainMicrosoft,
         Preset::I686,
         false},
        {"CharsAndPacking",
         R::Compiler,
         {{"J", ""}, {"Zp4", ""}, {"Zp16", ""}, {"Zp", ""}, {"Zp3", ""}},
         {"-funsigned-char", "-fpack-struct=4", "-fpack-struct=16", "-fpack-struct"},
         1},
        {"ObjectFile",
         R::Compiler,
         {{"Fo", "Debug\\a.obj"}},
         {},
         0,
         kToolchainMicrosoft,
         Preset::I686,
         true,
         {},
         "Debug/a.obj"},
        {"ProcessorsOnI686",
         R::Compiler,
         {{"G3", ""}, {"G5", ""}, {"G7", ""}, {"Gz", ""}},
         {"-march=i386", "-march=pentium", "-march=pentium4", "-mrtd"}},
        {"ProcessorsElsewhere",
         R::Compiler,
         {{"G6", ""}, {"Gz", ""}},
         {},
         2,
         kToolchainMicrosoft,
         Preset::X64},
        {"RunTimeLibraries",
         R::Compiler,
         {{"ML", ""}, {"MLd", ""}, {"MT", ""}, {"MDd", ""}},
         {"-D", "_DEBUG", "-D", "_MT", "-D", "_MT", "-D", "_DLL", "-D", "_DEBUG"}},
        {"DroppedSilently",
         R::Compiler,
         {{"nologo", ""},
          {"Gm", ""},
          {"Gi", ""},
          {"GZ", ""},
          {"Gy", ""},
          {"Gf", ""},
          {"FD", ""},
          {"Fd", "x.pdb"},
          {"FR", ""}},
         {}},
        {"PrecompiledHeadersWarnOnce",
         R::Compiler,
         {{"Yc", "stdafx.h"}, {"Yu", "stdafx.h"}, {"YX", ""}, {"Fp", "a.pch"}, {"Yu", "other.h"}},
         {},
         4},
        {"ListingsAndOthers",
         R::Compiler,
         {{"FAs", ""}, {"Fa", "x"}, {"Za", ""}, {"Gr", ""}, {"Qwhat", ""}},
         {},
         5},
        {"ManagedCodeRefused",
         R::Compiler,
         {{"c", ""}, {"clr", ""}, {"W3", ""}},
         {"-c"},
         0,
         kToolchainMicrosoft,
         Preset::I686,
         true,
         {},
         "",
         "clr refused"},
        {"GnuTemplate",
         R::Compiler,
         {{"D", "WIN32"}, {"g", ""}, {"O2", ""}, {"std", "c99"}, {"Wshadow", ""}},
         {"-D", "WIN32", "-g", "-O2", "-std", "c99", "-Wshadow"},
         0,
         kToolchainGnu},

        {"Resources",
         R::ResourceCompiler,
         {{"l", "0x409"},
          {"d", "_DEBUG"},
          {"D", "X"},
          {"i", "..\\res"},
          {"I", "inc"},
          {"fo", "Debug\\a.res"}},
         {"--language", "0x409", "-D", "_DEBUG", "-D", "X", "-I", "../res", "-I", "inc", "-O", "coff"},
         0,
         kToolchainMicrosoft,
         Preset::I686,
         true,
         {},
         "Debug/a.res"},
        {"GnuResources",
         R::ResourceCompiler,
         {{"-language", "0x409"}, {"d", "NDEBUG"}, {"-include_dir", "r"}},
         {"--language", "0x409", "-D", "NDEBUG", "-I", "r", "-O", "coff"},
         0,
         kToolchainGnu},

        {"Libraries",
         R::Linker,
         {{"", "kernel32.lib"}, {"", "..\\lib\\my.lib"}, {"", "a.obj"}, {"", "-luser32"}},
         {"-lkernel32", "-luser32"},
         0,
         kToolchainMicrosoft,
         Preset::I686,
         true,
         {"../lib/my.lib", "a.obj"}},
        {"OutputAndDll",
         R::Linker,
         {{"out", "Debug\\App.dll"}, {"dll", ""}},
         {"-shared"},
         0,
         kToolchainMicrosoft,
         Preset::I686,
         true,
         {},
         "Debug/App.dll"},
        {"Subsystems",
         R::Linker,
         {{"subsystem", "windows"}, {"subsystem", "console,4.0"}, {"subsystem", "native"}},
         {"-mwindows", "-mconsole"},
         1},
        {"ImportLibraryAndDefinitions",
         R::Linker,
         {{"implib", "Debug\\a.lib"}, {"def", ".\\a.def"}},
         {"-Wl,--out-implib,Debug/a.lib"},
         0,
         kToolchainMicrosoft,
         Preset::I686,
         true,
         {"./a.def"}},
        {"Folders", R::Linker, {{"libpath", "..\\lib"}}, {"-L", "../lib"}},
        {"ImageOptions",
         R::Linker,
         {{"base", "0x10000000"},
          {"entry", "mainCRTStartup"},
          {"stack", "0x100000,0x1000"},
          {"version", "4.10"},
          {"version", "4"},
          {"map", "a.map"}},
         {"-Wl,--image-base,0x10000000", "-Wl,--entry,mainCRTStartup", "-Wl,--stack,0x100000,0x1000",
          "-Wl,--major-image-version,4", "-Wl,--minor-image-version,10", "-Wl,--major-image-version,4",
          "-Wl,-Map,a.map"}},
        {"MapBesideTheOutput",
         R::Linker,
         {{"map", ""}, {"out", "Debug/App.exe"}},
         {"-Wl,-Map,Debug/App.map"},
         0,
         kToolchainMicrosoft,
         Preset::I686,
         true,
         {},
         "Debug/App.exe"},
        {"DroppedFromLinks",
         R::Linker,
         {{"nologo", ""},
          {"incremental", "no"},
          {"pdb", "x.pdb"},
          {"pdbtype", "sept"},
          {"debug", ""},
          {"machine", "I386"}},
         {}},
        {"WarnedLinkSwitches",
         R::Linker,
         {{"nodefaultlib", "libc.lib"}, {"force", ""}, {"opt", "ref"}},
         {},
         3},
        {"OtherMachineDropped", R::Linker, {{"machine", "IA64"}}, {}, 1},
        {"MachineOfTheX64Preset", R::Linker, {{"machine", "X64"}}, {}, 0, kToolchainMicrosoft, Preset::X64},
        {"X86OnTheX64PresetDropped",
         R::Linker,
         {{"machine", "I386"}},
         {},
         1,
         kToolchainMicrosoft,
         Preset::X64},
        {"X86MadeByTheX64Preset",
         R::Linker,
         {{"machine", "I386"}},
         {},
         0,
         kToolchainMicrosoft,
         Preset::Native,
         true,
         {},
         "",
         "",
         "x86"},
        {"ProcessorsOfX86MadeByTheX64Preset",
         R::Compiler,
         {{"G5", ""}, {"Gz", ""}},
         {"-march=pentium", "-mrtd"},
         0,
         kToolchainMicrosoft,
         Preset::Native,
         true,
         {},
         "",
         "",
         "x86"},
        {"NativeDropsWindowsSwitches",
         R::Linker,
         {{"", "kernel32.lib"},
          {"", "m.lib"},
          {"subsystem", "console"},
          {"implib", "x.lib"},
          {"def", "x.def"},
          {"", "-luser32"}},
         {"-lm"},
         5,
         kToolchainMicrosoft,
         Preset::Native},
        {"GnuTemplateLink",
         R::Linker,
         {{"-subsystem", "windows"},
          {"", "/mingw/lib/crt2.o"},
          {"", "-lmingw32"},
          {"", "-lgcc"},
          {"dll", ""},
          {"-out-implib", "a.a"},
          {"L", "lib"},
          {"o", "x.dll"},
          {"s", ""}},
         {"-mwindows", "-shared", "-Wl,--out-implib,a.a", "-L", "lib", "-s"},
         0,
         kToolchainGnu,
         Preset::I686,
         true,
         {},
         "x.dll"},

        {"Librarian",
         R::Librarian,
         {{"nologo", ""}, {"out", ".\\Debug\\MyLib.lib"}, {"", "extra.obj"}},
         {"rcs", "./Debug/MyLib.lib", "extra.obj"},
         0,
         kToolchainMicrosoft,
         Preset::I686,
         true,
         {},
         "./Debug/MyLib.lib"},
        {"LibrarianWarns",
         R::Librarian,
         {{"o", "libx.a"}, {"verbose", ""}},
         {"rcs", "libx.a"},
         1,
         kToolchainGnu,
         Preset::I686,
         true,
         {},
         "libx.a"},
    };
    return all;
}

TEST(SwitchTranslation, EachSwitch)
{
    // The classes are registered before the first parameter line is made, as in the other tests of
    // this file.
    testing::registerClasses();
    for (const Case& c : cases()) {
        // Adds the row's name to each failure below; the loop goes on after a failed expectation,
        // so one run reports all bad rows.
        SCOPED_TRACE(c.name);
        // The text "X" is the same for all rows, since the tool to translate for is given by the
        // role in the call below.
        auto line = make<BuildParams>("X");
        for (const Switch& s : c.switches)
            line->add(make<BuildParam>(s.name, s.value).get());
        // Each row needs a translator of its own. One that was shared would remember its warnings,
        // and a later row with the same dropped switch would then count too few.
        GnuSwitchTranslator translator(*presetOf(c.preset));
        // An empty machine leaves the preset's in force. With "x86" on the Native preset, machine
        // I386 passes without a warning and G5 becomes -march=pentium, although the preset itself
        // is for x64.
        const SwitchTranslation t = translator.translate(c.role, *line, c.kind, c.cplusplus, c.machine);
        EXPECT_EQ(strings(t.arguments), c.arguments);
        EXPECT_EQ(strings(t.inputs), c.inputs);
        EXPECT_EQ(t.output.str(), c.output);
        // Shows the first warning when the count is wrong; the test for an empty list keeps the
        // message itself from reading past its end.
        EXPECT_EQ(t.warnings.size(), c.warnings)
            << (t.warnings.empty() ? std::string() : t.warnings[0].str());
        // An empty part would be no check at all, as it would be found in any text, so rows
        // without a refusal take the stricter branch that demands an empty one.
        if (c.refusal.empty())
            EXPECT_TRUE(t.refusal.isEmpty()) << t.refusal.str();
        else
            EXPECT_NE(t.refusal.indexOf(String(c.refusal)), -1) << t.refusal.str();
    }
}

// Warnings are remembered per translator: the first translation of a line warns, the second with
// the same translator stays silent, and a new translator, standing for the next build, warns
// again. Code that wants one warning per build must therefore keep a single translator for that
// whole build.
TEST(SwitchTranslation, OneWarningPerSwitchAndBuild)
{
    testing::registerClasses();
    auto line = make<BuildParams>("CPP");
    line->addParam("Yu", "stdafx.h");
    // Dropped without a warning, so it must not raise the count of one expected below.
    line->addParam("nologo", "");
    GnuSwitchTranslator translator(*presetOf(Preset::I686));
    const SwitchTranslation first = translator.translate(ToolRole::Compiler, *line, kToolchainMicrosoft);
    // An assertion rather than an expectation, because the next line reads the first warning and
    // must not run on an empty list.
    ASSERT_EQ(first.warnings.size(), 1u);
    EXPECT_EQ(first.warnings[0], "Switch /Yu dropped: the GNU tools use no precompiled header");
    // The silence is about the warning only; the table row PrecompiledHeadersWarnOnce shows the
    // same rule inside a single line, where five switches with Yu twice give four warnings.
    EXPECT_TRUE(translator.translate(ToolRole::Compiler, *line, kToolchainMicrosoft).warnings.empty());
    GnuSwitchTranslator nextBuild(*presetOf(Preset::I686));
    EXPECT_EQ(nextBuild.translate(ToolRole::Compiler, *line, kToolchainMicrosoft).warnings.size(), 1u);
    // The name is given without .lib, and capitals are accepted. The answer separates libraries
    // that only Windows has from ones such as m, which a native link keeps as -lm.
    EXPECT_TRUE(isWindowsSystemLibrary("KERNEL32"));
    EXPECT_FALSE(isWindowsSystemLibrary("m"));
}

// The warnings name what the project wrote: a library as a library, a machine with its value.
TEST(SwitchTranslation, WarningsNameLibrariesAndMachines)
{
    testing::registerClasses();
    auto line = make<BuildParams>("LINK32");
    line->addParam("", "kernel32.lib");
    // Already in GNU form, yet still recognised as a Windows library; the warning quotes it with
    // its -l as the project wrote it.
    line->addParam("", "-luser32");
    // The preset makes x64 code, so this machine doesn't fit, and the warning includes the value
    // to show which one was asked for.
    line->addParam("machine", "I386");
    // The same library a second time: four entries, but only three warnings are expected.
    line->addParam("", "kernel32.lib");
    GnuSwitchTranslator translator(*presetOf(Preset::Native));
    const SwitchTranslation t = translator.translate(ToolRole::Linker, *line, kToolchainMicrosoft);
    // Compares the whole list, so the warnings must also come in the order of the line's entries.
    EXPECT_EQ(strings(t.warnings),
              (std::vector<std::string>{"Library kernel32.lib dropped: only Windows programs take it",
                                        "Library -luser32 dropped: only Windows programs take it",
                                        "Switch /machine:I386 dropped: the preset makes x64 code"}));
}

} // namespace
} // namespace olv::build
