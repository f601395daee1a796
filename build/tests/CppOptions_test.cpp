// The option records: each tool line read into its record and written back, as tables of a
// line, the line written back and the "Custom options:" text; the emitters on records set by
// hand; the custom text's quoting; and the machine and subsystem tables.
#include "build/tests/OptionsTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::build {
namespace {

using ::testing::ElementsAre;

// One row of a table. config names the configuration, which decides whether the line is read as a
// Microsoft or a GNU one. The resource table leaves custom empty and does not compare it.
struct LineCase {
    const char* config;
    const char* line;
    // The switches after store(), without slashes and with a value after "=". A word that has no
    // switch shows as "=kernel32.lib". The order is the emitter's, not that of the line read.
    const char* written;
    const char* custom;
};

// Reads the line into the records of its target and writes them back.
struct RoundTrip {
    // Declared before options, so it is destroyed after them. target() asks the project anew on
    // each call and needs at least one target in it.
    Ref<BuildProject> project;
    std::unique_ptr<CppTargetOptions> options;
    BuildTarget& target() const { return *project->getTargetAt(0); }
};

// Builds a project of one configuration from the four tool texts. An empty text leaves that tool
// without a line: the store test below loads only a compiler text and finds no LINK32 line.
RoundTrip load(const char* config, const std::string& cpp, const std::string& link = "",
               const std::string& rsc = "", const std::string& mtl = "")
{
    testing::registerClasses();
    RoundTrip trip;
    trip.project = testing::optionsProject(config, cpp, link, rsc, mtl);
    // Constructing the options reads the target's lines into the records. Edits made to the
    // records afterwards reach the target only through store().
    trip.options = std::make_unique<CppTargetOptions>(trip.project->getTargetAt(0));
    return trip;
}

// Checks both directions for each row. What the record has a field for is written in the emitter's
// order, and what it can't hold goes to the custom text and comes back after the rest: "/MDx"
// becomes "-MDx" and is written as MDx.
TEST(CppOptions, CompilerLinesReadAndWrittenBack)
{
    // For a single choice the last switch wins, so "/Zp4 /Zp16" leaves Zp16. Default choices are
    // not written: "/W0 /W1" ends at level 1 and gives an empty line, as do /Zp8 and /vd1. The
    // define "VERSION=1,2" stays custom because the defines field is a comma-separated list, which
    // would split it in two.
    const LineCase cases[] = {
        {"Win32 Debug", "/nologo /W3 /Gm /GX /Zi /Od /D \"_DEBUG\" /c /Wall",
         "nologo c W3 GX Gm Zi Od D=_DEBUG Wall", "-Wall"},
        {"Win32 Debug", "/ML", "ML", ""},
        {"Win32 Debug", "/MDd", "MDd", ""},
        {"Win32 Debug", "/MDx", "MDx", "-MDx"},
        {"Win32 Debug", "/MT /MD", "MD", ""},
        // An optimization flag goes with "Customize" alone; beside O2 it stays as it was.
        {"Win32 Debug", "/Ox /Oy", "Oy Ox", ""},
        {"Win32 Debug", "/Oy /O2", "O2 Oy", "-Oy"},
        {"Win32 Debug", "/Ob1 /Ob0", "Ob1 Ob0", "-Ob0"},
        {"Win32 Debug", "/Yc\"stdafx.h\"", "Yc=stdafx.h", ""},
        {"Win32 Debug", "/YX /Fp\"Debug/App.pch\"", "Fp=Debug/App.pch YX", ""},
        {"Win32 Debug", "/Zp4 /Zp16", "Zp16", ""},
        {"Win32 Debug", "/Zp8", "", ""},
        {"Win32 Debug", "/Zp3 /Zp", "Zp3 Zp", "-Zp3 -Zp"},
        {"Win32 Debug", "/W0 /W1", "", ""},
        {"Win32 Debug", "/W0", "W0", ""},
        {"Win32 Debug", "/FAc", "FAc", ""},
        {"Win32 Debug", "/FAs", "FAs", ""},
        {"Win32 Debug", "/FAsc", "FAcs", ""},
        {"Win32 Debug", "/FAx", "FAx", "-FAx"},
        {"Win32 Debug", "/vd0", "vd0", ""},
        {"Win32 Debug", "/vd1", "", ""},
        {"Win32 Debug", "/GB /Gd /G6 /Gz", "G6 Gz", ""},
        // What no emitter writes back stays as it was.
        {"Win32 Debug", "/FR /Fr\"x.sbr\" /Fo\"Debug/\" /Fd\"Debug/\" /FD",
         "FR Fd=Debug/ FD Fr=x.sbr Fo=Debug/", "-Fr x.sbr -Fo Debug/"},
        {"Win32 Release", "/D \"VERSION=1,2\" /D \"A\" /I \"..\\inc\"", "D=A I=..\\inc D=VERSION=1,2",
         "-D VERSION=1,2"},
        {"Win32 Debug", "/GZ /showIncludes /Wp64 /wd4996", "GZ showIncludes Wp64 wd4996",
         "-GZ -showIncludes -Wp64 -wd4996"},
        // On a GNU target only what has a value is read.
        {"GNU Win32 Debug", "/D \"WIN32\" /g /O2", "D=WIN32 g O2", "-g -O2"},
        {"GNU Win32 Debug", "/c /I \"..\\MyLib\"", "I=..\\MyLib c", "-c"},
        // A configuration the settings do not know reads as a Microsoft one.
        {"Other Build", "/W4", "W4", ""},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        RoundTrip trip = load(c.config, c.line);
        // Compared before store(), so a wrong reading shows up apart from a wrong writing.
        EXPECT_EQ(trip.options->compile->m_strCustomOptions, c.custom);
        trip.options->store();
        EXPECT_EQ(testing::lineText(trip.target(), "CPP"), c.written);
    }
}

// The number fields hold the position of a choice, not the number in the switch: /Zp4 reads as 2,
// /G5 as 3 and /O1 as 2, while /W4 and /Ob2 happen to match. A change in the order of choices
// breaks these values.
TEST(CppOptions, CompilerFieldsOfTheReader)
{
    RoundTrip trip =
        load("Win32 Debug", "/MDd /Zp4 /Yc\"stdafx.h\" /W4 /WX /G5 /Gr /Zi /O1 /Ob2 /U \"X\" /u /X");
    const CppCompileOptions& o = *trip.options->compile;
    EXPECT_EQ(o.m_nRuntimeLibrary, 6);
    EXPECT_EQ(o.m_nStructAlignment, 2);
    // /Yc fills two fields, the kind of use and the header's name. The emitter test below sets the
    // same pair by hand and gets "Yc=stdafx.h" back.
    EXPECT_EQ(o.m_nPrecompiledHeaders, 3);
    EXPECT_EQ(o.m_strThroughHeader, "stdafx.h");
    EXPECT_EQ(o.m_nWarningLevel, 4);
    EXPECT_TRUE(o.m_bWarningsAsErrors);
    EXPECT_EQ(o.m_nProcessor, 3);
    EXPECT_EQ(o.m_nCallingConvention, 1);
    EXPECT_EQ(o.m_nDebugInfo, 3);
    EXPECT_EQ(o.m_nOptimization, 2);
    EXPECT_EQ(o.m_nInlineExpansion, 2);
    // Case matters here: /U with a value adds to the undefines, while /u alone sets the flag that
    // undefines everything.
    EXPECT_EQ(o.m_strUndefines, "X");
    EXPECT_TRUE(o.m_bUndefineAll);
    EXPECT_TRUE(o.m_bIgnoreStandardIncludes);
    // An empty custom text shows that each switch of the line found a field. One that did not
    // would be listed here.
    EXPECT_EQ(o.m_strCustomOptions, "");
}

TEST(CppOptions, EmittersOfRecordsSetByHand)
{
    testing::registerClasses();
    // Makes a fresh line for each call, so the text holds just what that one emitter wrote. The
    // line is named "CPP" for the linker and resource emitters too, as only its switches are
    // compared.
    const auto written = [](const auto& emit) {
        auto line = make<BuildCppParams>("CPP");
        emit(*line);
        return testing::switchesText(line.get());
    };
    CppCompileOptions compile;
    EXPECT_EQ(written([&](BuildParams& out) { compile.emitCompileSwitches(out); }), "")
        << "reset writes nothing";
    // With choice 3 the frame pointer flag is held back and O2 stands alone. With choice 4,
    // "Customize", the same flag is written as Oy and the choice itself writes nothing.
    compile.m_nOptimization = 3;
    compile.m_bFramePointerOmission = true;
    EXPECT_EQ(written([&](BuildParams& out) { compile.emitCompileSwitches(out); }), "O2");
    compile.m_nOptimization = 4;
    EXPECT_EQ(written([&](BuildParams& out) { compile.emitCompileSwitches(out); }), "Oy");
    // Clears the optimization choice and its flag, which would otherwise appear in the
    // expectations that follow.
    compile.reset();
    compile.m_nPrecompiledHeaders = 3;
    compile.m_strThroughHeader = "stdafx.h";
    compile.m_nListingType = 4;
    compile.m_bDisableConstructionDisplacements = true;
    // The empty piece between the two commas is skipped, so two defines are written and not three.
    compile.m_strDefines = "A,,B";
    EXPECT_EQ(written([&](BuildParams& out) { compile.emitCompileSwitches(out); }),
              "vd0 FAcs Yc=stdafx.h D=A D=B");
    // An edited custom text is read as switches, quotes keeping blanks together.
    compile.m_strCustomOptions = "-Fo \"my objs/\" /Gs kernel32.lib -x \"a \"\"b\"\"\"";
    // The custom switches follow those of the fields. A word without a switch mark becomes the
    // value of the switch before it, so /Gs takes kernel32.lib. Inside quotes a doubled quote
    // stands for one, which turns "a ""b""" into a "b".
    EXPECT_EQ(written([&](BuildParams& out) { compile.emitCompileSwitches(out); }),
              "vd0 FAcs Yc=stdafx.h D=A D=B Fo=my objs/ Gs=kernel32.lib x=a \"b\"");

    CppLinkOptions link;
    link.m_bIgnoreDefaultLibraries = true;
    // The flag that ignores every default library overrides this list: one bare nodefaultlib is
    // written and neither library name appears.
    link.m_strIgnoreLibraries = "libc.lib,libcd.lib";
    link.m_nOutputType = 1;
    link.m_nSubsystem = 3;
    EXPECT_EQ(written([&](BuildParams& out) { link.emitLinkSwitches(out); }),
              "nodefaultlib dll subsystem=windows");
    // Indices outside the tables write nothing.
    link.m_nMachine = 99;
    link.m_nSubsystem = -1;
    link.m_nOutputType = 7;
    // The flag for default libraries is still set on this record, yet nothing is written, because
    // emitOutputSwitches covers only part of what emitLinkSwitches writes.
    EXPECT_EQ(written([&](BuildParams& out) { link.emitOutputSwitches(out); }), "");

    CppResourceOptions gnu;
    // The GNU compiler type switches the emitter to the long names language and include_dir. Of
    // the four flags set below only the verbose one is written for it, as v.
    gnu.m_nCompilerType = kToolchainGnu;
    // An index, not a language number: position 0 stands for 0x409, as the languageId checks at
    // the end show.
    gnu.m_nLanguage = 0;
    gnu.m_strIncludeDirs = "res";
    gnu.m_bNullTerminate = gnu.m_bWarnings = gnu.m_bIgnoreStandardIncludes = gnu.m_bVerbose = true;
    EXPECT_EQ(written([&](BuildParams& out) { gnu.emitResourceSwitches(out); }),
              "v -language=0x409 -include_dir=res");
}

// Values are kept in fields only when the field can give them back. "/version:4,10" splits into
// two numbers, but "/version:4," has an empty second part and stays custom. The same goes for
// "/stack:big" and for "/machine:I386", whose name is not in the machine table.
TEST(CppOptions, LinkerLinesReadAndWrittenBack)
{
    // Defaults vanish here too: x86 and console are read and then not written. /map sets a flag,
    // so "/map" fits the field while "/map:\"x.map\"" carries a file name and goes to the custom
    // text.
    const LineCase cases[] = {
        {"Win32 Debug", "kernel32.lib user32.lib /subsystem:windows /machine:arm",
         "=kernel32.lib =user32.lib machine=arm subsystem=windows", ""},
        {"Win32 Debug", "/dll /machine:x86 /subsystem:windows", "dll subsystem=windows", ""},
        {"Win32 Debug", "/subsystem:console /machine:I386", "machine=I386", "-machine I386"},
        {"Win32 Debug", "/version:4,10", "version=4,10", ""},
        {"Win32 Debug", "/version:4", "version=4", ""},
        {"Win32 Debug", "/version:4,", "version=4,", "-version 4,"},
        {"Win32 Debug", "/stack:0x100000,0x1000", "stack=0x100000,0x1000", ""},
        {"Win32 Debug", "/stack:1048576", "stack=1048576", ""},
        {"Win32 Debug", "/stack:big", "stack=big", "-stack big"},
        {"Win32 Debug", "/nodefaultlib /nodefaultlib:libc.lib", "nodefaultlib", ""},
        {"Win32 Debug", "/nodefaultlib:libc.lib /force:_main /libpath:\"..\\lib\"",
         "nodefaultlib=libc.lib force=_main libpath=..\\lib", ""},
        {"Win32 Release",
         "/NOLOGO /incremental:no /map:\"x.map\" /debug /pdbtype:sept /out:\"Release/App.exe\"",
         "nologo debug out=Release/App.exe incremental=no map=x.map pdbtype=sept",
         "-incremental no -map x.map -pdbtype sept"},
        {"Win32 Debug", "/incremental:yes /profile /map /base:0x400000 /entry:start",
         "incremental=yes profile map base=0x400000 entry=start", ""},
        // A GNU target: the output and the words without switch only.
        {"GNU Win32 Debug", "/subsystem windows -luser32 /o \".\\Debug\\Gnu\\App.exe\"",
         "o=.\\Debug\\Gnu\\App.exe =-luser32 subsystem=windows", "-subsystem windows"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        RoundTrip trip = load(c.config, "", c.line);
        EXPECT_EQ(trip.options->link->m_strCustomOptions, c.custom);
        trip.options->store();
        EXPECT_EQ(testing::lineText(trip.target(), "LINK32"), c.written);
    }
    // Looks at the fields behind the written text: machine and subsystem are positions in the name
    // tables, and the version is split at its comma.
    RoundTrip trip =
        load("Win32 Debug", "", "kernel32.lib user32.lib /subsystem:windows /machine:ebc /version:4,10");
    // Words without a switch are gathered into one comma-separated text. store() takes it apart
    // again and writes one unnamed switch for each module.
    EXPECT_EQ(trip.options->link->m_strModules, "kernel32.lib,user32.lib");
    EXPECT_EQ(trip.options->link->m_nSubsystem, 3);
    EXPECT_EQ(trip.options->link->m_nMachine, 4);
    EXPECT_EQ(trip.options->link->m_strVersionMajor, "4");
    EXPECT_EQ(trip.options->link->m_strVersionMinor, "10");
}

TEST(CppOptions, ResourceAndInterfaceLines)
{
    // The written names can differ from those read: /d and /i come back as D and I, and 0x0407
    // loses its leading zero. On the GNU target /n is written after the other switches.
    const LineCase resources[] = {
        {"Win32 Debug", "/l 0x409 /d \"_DEBUG\" /i \"res\" /n /v /x", "v n x l=0x409 D=_DEBUG I=res", ""},
        {"Win32 Debug", "/l 0x0407 /u \"X\"", "l=0x407 U=X", ""},
        {"Win32 Debug", "/l 0x809", "l=0x809", ""},
        {"GNU Win32 Debug", "/l 0x40c /d \"_DEBUG\" /n", "D=_DEBUG l=0x40c n", ""},
    };
    for (const LineCase& c : resources) {
        SCOPED_TRACE(c.line);
        RoundTrip trip = load(c.config, "", "", c.line);
        trip.options->store();
        EXPECT_EQ(testing::lineText(trip.target(), "RSC"), c.written);
    }
    RoundTrip midl =
        load("Win32 Debug", "", "", "",
             "/nologo /D \"NDEBUG\" /mktyplib203 /win32 /Oicf /h \"a.h\" /tlb \"a.tlb\" /o \"NUL\"");
    EXPECT_TRUE(midl.options->midl->m_bNoLogo);
    // The field names do not repeat the switches: /mktyplib203 sets this one and /Oicf sets
    // m_bGenerateProxy.
    EXPECT_TRUE(midl.options->midl->m_bTypeLib);
    EXPECT_TRUE(midl.options->midl->m_bGenerateProxy);
    EXPECT_EQ(midl.options->midl->m_strHeaderFile, "a.h");
    midl.options->store();
    EXPECT_EQ(testing::lineText(midl.target(), "MTL"),
              "nologo mktyplib203 Oicf D=NDEBUG h=a.h tlb=a.tlb win32 o=NUL");

    // setMidlFlag answers whether it knows the name, and the whole name must match: "Oi" and "Oif"
    // are refused although they resemble Oicf.
    CppMidlOptions flags;
    EXPECT_FALSE(flags.setMidlFlag("Oi"));
    EXPECT_FALSE(flags.setMidlFlag("Oif"));
    EXPECT_TRUE(flags.setMidlFlag("no_def_idir"));
    EXPECT_TRUE(flags.m_bIgnoreStandardIncludes);

    // A GNU target has no interface compiler's record.
    EXPECT_EQ(load("GNU Win32 Debug", "/g").options->midl, nullptr);
}

TEST(CppOptions, StoreWritesOnlyTheLinesTheTargetHasAndMarksItModified)
{
    RoundTrip trip = load("Win32 Debug", "/W3");
    const std::string before = testing::dump(trip.project.get());
    trip.options->compile->m_nWarningLevel = 4;
    // There is no LINK32 line for this edit to go to. store() must drop it rather than add a line
    // to the project.
    trip.options->link->m_strOutputFile = "x.exe";
    // Editing a record touches neither the target nor its mark. The mark appears with store() and
    // reaches the project as well.
    EXPECT_FALSE(trip.target().isModified());
    trip.options->store();
    EXPECT_EQ(testing::lineText(trip.target(), "CPP"), "W4");
    EXPECT_EQ(getToolLine(trip.target(), "LINK32"), nullptr) << "no line is made";
    EXPECT_TRUE(trip.target().isModified());
    EXPECT_TRUE(trip.project->isModified());
    EXPECT_NE(testing::dump(trip.project.get()), before);

    // The directory lines that exist take the edited folders.
    const Ref<BuildProject> project = testing::readProject(
        testing::crlf("!IF  \"$(CFG)\" == \"P - Win32 Debug\"\n# PROP Output_Dir \"Debug\"\n# PROP BASE "
                      "Intermediate_Dir \"Base\"\n# ADD LINK32 /nologo\n!ENDIF\n"),
        "P");
    // Built directly and not through load(), because this project needs PROP lines that load() has
    // no parameter for.
    CppTargetOptions options(project->getTargetAt(0));
    EXPECT_EQ(options.link->m_strOutputBinDir, "Debug");
    EXPECT_EQ(options.link->m_strIntermediateDir, "") << "the BASE line is not the target's";
    options.link->m_strOutputBinDir = "Out Dir";
    // Only a BASE line exists for this folder, so the edit must leave no trace: the target's own
    // property is still not found, and the BASE value is unchanged. The second argument of the
    // lookups chooses between the two.
    options.link->m_strIntermediateDir = "Obj";
    options.store();
    EXPECT_EQ(project->getTargetAt(0)->getPropertyValue("Output_Dir", false), "Out Dir");
    EXPECT_EQ(project->getTargetAt(0)->findProperty("Intermediate_Dir", false), -1);
    EXPECT_EQ(project->getTargetAt(0)->getPropertyValue("Intermediate_Dir", true), "Base");
}

// Text and switches must convert both ways without loss. An empty value is written as "" when a
// plain word follows, since otherwise "-x kernel32.lib" would read the library as the value of x.
// Values that begin with a dash or slash are quoted so that they are not taken for switches.
TEST(CppOptions, CustomTextGivesBackTheSwitchesItWasMadeOf)
{
    testing::registerClasses();
    const std::vector<std::pair<std::string, std::string>> switches = {
        {"Fo", "my objs/"}, {"x", ""}, {"", "kernel32.lib"}, {"q", "say \"hi\""}, {"I", "/usr/include"},
        {"", "-lfoo"},      {"", ""},  {"w", "-"},           {"y", ""},           {"", "a,b"}};
    auto group = make<ObjectGroup>();
    for (const auto& [name, value] : switches)
        group->add(make<BuildParam>(String(name), String(value)));
    const String text = customOptionsText(*group);
    EXPECT_EQ(
        text,
        "-Fo \"my objs/\" -x \"\" kernel32.lib -q \"say \"\"hi\"\"\" -I \"/usr/include\" \"-lfoo\" \"\" "
        "-w \"-\" -y \"\" a,b");
    auto line = make<BuildCppParams>("CPP");
    addCustomSwitches(text, *line);
    // Stops the test on a different count, because the loop below uses the line's count to index
    // the expected list.
    ASSERT_EQ(line->getParamCount(), static_cast<int>(switches.size())) << testing::switchesText(line.get());
    for (int i = 0; i < line->getParamCount(); ++i) {
        EXPECT_EQ(line->getParamAt(i)->getName(), switches[i].first);
        EXPECT_EQ(line->getParamAt(i)->getValue(), switches[i].second);
    }
}

TEST(CppOptions, MachineAndSubsystemTables)
{
    // The records store positions in these tables, so a name inserted in the middle would change
    // the meaning of the stored numbers. The sizes and a few positions are pinned for that reason.
    EXPECT_EQ(machineNames().size(), 16);
    EXPECT_EQ(machineNames().get(4), "ebc");
    EXPECT_EQ(machineNames().get(15), "thumb");
    EXPECT_EQ(subsystemNames().size(), 9);
    EXPECT_EQ(subsystemNames().get(3), "windows");
    EXPECT_EQ(subsystemCaption(0), "console*");
    EXPECT_EQ(subsystemCaption(6), "efi boot service driver");
    // With nine names the last position is 8. One past it gives an empty caption instead of an
    // error.
    EXPECT_EQ(subsystemCaption(9), "");
    EXPECT_THAT(std::vector<int>({languageId(0), languageId(1), languageId(2), languageId(3), languageId(4)}),
                ElementsAre(0x409, 0x40c, 0x407, 0x419, 0x40a));
}

} // namespace
} // namespace olv::build
