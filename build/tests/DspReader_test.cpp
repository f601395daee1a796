// The project and workspace readers: the words of the files, the line grammar (configuration
// blocks, groups, source files, tool lines and their switch lists, workspace projects and
// dependencies), the samples, and the encodings the files come in.
#include "build/tests/DspTestSupport.h"

#include "build/ProjectFileText.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <thread>

namespace olv::build {
namespace {

using codemodel::ObjectComment;
using testing::commentTexts;
using testing::crlf;
using testing::readProject;

// Finds the first switch-list line of a node with this tool name, sign and BASE flag, or null if
// there is none. The sign is 1 for ADD and -1 for SUBTRACT, so "# ADD BASE CPP" is ("CPP", 1,
// true). The pointer is borrowed from the node, which must outlive it.
const BuildParams* toolLine(const BuildC& node, const char* name, int add, bool base = false)
{
    for (int i = 0; i < node.getPropertyCount(); ++i) {
        const auto* line = dynamic_cast<const BuildParams*>(node.getPropertyAt(i));
        // The cast gives null for a property that holds no switch list, so such a property is
        // passed over even when its name matches.
        if (line && line->getName() == name && line->getAdd() == add && line->isBase() == base)
            return line;
    }
    return nullptr;
}

// Writes a line's parameters as "[name][value]" in file order, so that a failed comparison shows
// both parts: /W3 gives "[W3][]", a library gives "[][kernel32.lib]". A null line gives an empty
// list, so a line toolLine did not find fails the comparison and does not crash.
std::vector<std::string> switches(const BuildParams* line)
{
    std::vector<std::string> out;
    for (int i = 0; line && i < line->getParamCount(); ++i)
        out.push_back("[" + line->getParamAt(i)->getName().str() + "][" +
                      line->getParamAt(i)->getValue().str() + "]");
    return out;
}

TEST(DspReader, WordsOfTheFiles)
{
    struct Word {
        const char* text;
        int type;
        // -1 means that the id is not compared, for words whose type alone is fixed here.
        int id;
    };
    // Case matters: "Source" and "SOURCE" are two keywords with ids of their own, while "source"
    // is a plain identifier. The ids are fixed numbers, so a keyword or operator inserted in the
    // middle of its table shows up here.
    const Word words[] = {
        {"IF", Token::kKeyword, 0},      {"Source", Token::kKeyword, 8},
        {"SOURCE", Token::kKeyword, 24}, {"Project_Dep_Name", Token::kKeyword, 15},
        {"BSC32", Token::kKeyword, 30},  {"!", Token::kOperator, 1},
        {"\"", Token::kOperator, 3},     {"\\", Token::kOperator, 50},
        {"$", Token::kOperator, 63},     {"{{{", Token::kOperator, 66},
        {"}}}", Token::kOperator, 67},   {"==", Token::kOperator, 40},
        {"-", Token::kSymbol, -1},       {"source", Token::kIdentifier, -1},
    };
    for (const Word& w : words) {
        SCOPED_TRACE(w.text);
        const Ref<TokenizeObject> doc = testing::tokenizeDsp(w.text);
        // The text has to come out as one token: "{{{" is not three braces, and the underscores do
        // not split "Project_Dep_Name".
        ASSERT_EQ(doc->getTokens()->getCount(), 1);
        const Token t = doc->getTokens()->get(0);
        EXPECT_EQ(t.getType(), w.type);
        if (w.id >= 0)
            EXPECT_EQ(t.getId(), w.id);
    }
    DspTokenDictionary d;
    // A word that is in neither table is numbered from kDspFirstNameId up.
    EXPECT_GE(d.getToken("Greet").getId(), kDspFirstNameId);
    // Every dictionary holds the same two tables, built once however many threads ask first.
    std::vector<std::thread> threads;
    // Sized before the threads start, so that each thread writes only its own element and the
    // vector never moves under them. The index is captured by value because the loop goes on
    // changing it.
    std::vector<Ref<DspTokenDictionary>> made(4);
    for (std::size_t i = 0; i < made.size(); ++i)
        threads.emplace_back([&made, i] { made[i] = make<DspTokenDictionary>(); });
    // The joins must come before the comparison below, which reads what the threads wrote.
    for (std::thread& t : threads)
        t.join();
    for (const Ref<DspTokenDictionary>& other : made) {
        EXPECT_EQ(other->getKeywords(), d.getKeywords());
        EXPECT_EQ(other->getOperators(), d.getOperators());
    }
}

TEST(DspReader, ConfigurationBlocksBecomeTargets)
{
    const Ref<BuildProject> project = readProject(crlf(R"dsp(CFG=App - Win32 Debug
!IF  "$(CFG)" == "App - Win32 Release"

# PROP Output_Dir "Release"
# ADD BASE CPP /nologo /W3
# ADD CPP /nologo /W4
# SUBTRACT CPP /YX

!ELSEIF  "$(CFG)" == "App - Win32 Debug"

# PROP BASE Output_Dir "Debug"
# PROP Output_Dir "Debug"

!ENDIF 
)dsp"));
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->getName(), "App");
    // The active configuration is the CFG text without the project's part: "App - Win32 Debug"
    // leaves "Win32 Debug".
    EXPECT_EQ(project->getActiveConfig(), "Win32 Debug");
    // One !IF chain gives two targets, in file order: the !ELSEIF ends the Release block and opens
    // the Debug one, and the !ENDIF ends that.
    ASSERT_EQ(project->getTargetCount(), 2);
    const BuildTarget* release = project->getTargetAt(0);
    const BuildTarget* debug = project->getTargetAt(1);
    // getName keeps the whole quoted text of the condition, while getConfigName drops the "App - "
    // before it.
    EXPECT_EQ(release->getName(), "App - Win32 Release");
    EXPECT_EQ(release->getConfigName(), "Win32 Release");
    EXPECT_EQ(debug->getName(), "App - Win32 Debug");
    EXPECT_EQ(release->getPropertyValue("Output_Dir", false), "Release");
    // The Release block has three CPP lines, and they stay three separate properties, not one
    // merged list; only the sign and the BASE flag tell them apart.
    EXPECT_EQ(switches(toolLine(*release, "CPP", 1, true)),
              (std::vector<std::string>{"[nologo][]", "[W3][]"}));
    EXPECT_EQ(switches(toolLine(*release, "CPP", 1)), (std::vector<std::string>{"[nologo][]", "[W4][]"}));
    EXPECT_EQ(switches(toolLine(*release, "CPP", -1)), (std::vector<std::string>{"[YX][]"}));
    // The flag picks the BASE line when true and the plain line when false, as it does for
    // toolLine.
    EXPECT_EQ(debug->getPropertyValue("Output_Dir", true), "Debug");
    EXPECT_EQ(debug->getPropertyValue("Output_Dir", false), "Debug");
    EXPECT_EQ(debug->getParent(), project.get());
    // The lines of the !IF chain and the blank lines between them are used up by the reader and
    // leave no comment behind.
    EXPECT_TRUE(commentTexts(*project).empty());
}

TEST(DspReader, SourceFilesWithTheirOwnConfigurations)
{
    const Ref<BuildProject> project = readProject(crlf(R"dsp(# Begin Target
# Name "App - Win32 Debug"
# Begin Group "Source Files"

# PROP Default_Filter "cpp;c"
# Begin Group "Generated"
# Begin Source File

SOURCE="..\gen\my file.cpp"
# End Source File
# End Group
# Begin Source File

SOURCE=.\StdAfx.cpp

!IF  "$(CFG)" == "App - Win32 Release"

# ADD CPP /Yc"stdafx.h"

!ELSEIF  "$(CFG)" == "App - Win32 Debug"

# ADD CPP /Yc"stdafx.h"
# PROP Exclude_From_Build 1

!ENDIF 

# End Source File
# End Group
# Begin Source File

SOURCE=.\loose.c
# End Source File
# End Target
# End Project
)dsp"));
    // Only the outermost group is listed by the project. "Generated" hangs below it, and loose.c,
    // which follows the last "# End Group", lies in no group.
    ASSERT_EQ(project->getGroups()->size(), 1);
    const auto* sources = static_cast<const BuildGroup*>(project->getGroups()->get(0));
    EXPECT_EQ(sources->getName(), "Source Files");
    EXPECT_EQ(sources->getPropertyValue("Default_Filter", false), "cpp;c");
    // A group keeps its subgroups and its source files in two lists: "Generated" is the one child,
    // and StdAfx.cpp the one entry of getFiles.
    ASSERT_EQ(sources->getChildCount(), 1);
    const auto* generated = dynamic_cast<const BuildGroup*>(sources->getChild(0));
    ASSERT_NE(generated, nullptr);
    EXPECT_EQ(generated->getName(), "Generated");
    ASSERT_EQ(sources->getFileCount(), 1);
    const auto* stdafx = static_cast<const BuildSourceFile*>(sources->getFiles()->get(0));
    // The name is the path as the file writes it, ".\" included; toString gives just its last
    // part.
    EXPECT_EQ(stdafx->getName(), ".\\StdAfx.cpp");
    EXPECT_EQ(stdafx->toString(), "StdAfx.cpp");
    // An !IF chain inside a source file makes targets too, but they become children of that file
    // and not targets of the project. Index 1 is the !ELSEIF block.
    ASSERT_EQ(stdafx->getChildCount(), 2);
    const auto* debug = dynamic_cast<const BuildTarget*>(stdafx->getChild(1));
    ASSERT_NE(debug, nullptr);
    EXPECT_EQ(debug->getName(), "App - Win32 Debug");
    // The opening quote ends the switch's name, so /Yc"stdafx.h" splits into Yc and stdafx.h, and
    // the quotes are dropped.
    EXPECT_EQ(switches(toolLine(*debug, "CPP", 1)), (std::vector<std::string>{"[Yc][stdafx.h]"}));
    EXPECT_EQ(debug->getPropertyValue("Exclude_From_Build", false), "1");
    // The files come in the order of their lines, across groups. The path with a blank in it loses
    // its quotes but keeps the blank.
    EXPECT_EQ(testing::sourceFiles(*project),
              (std::vector<std::string>{"..\\gen\\my file.cpp", ".\\StdAfx.cpp", ".\\loose.c"}));
    // The lines around the groups stay, as comments or the "Name" line.
    EXPECT_EQ(project->getPropertyValue("Name", false), "App - Win32 Debug");
    EXPECT_EQ(commentTexts(*project),
              (std::vector<std::string>{"Begin Target", "End Target", "End Project"}));
    // Lines are counted from 0 and include both ends: the "# Begin Source File" of StdAfx.cpp is
    // the twelfth line of the text, hence 11, and its "# End Source File" the twenty-seventh,
    // hence 26.
    EXPECT_EQ(stdafx->getLineFirst(), 11);
    EXPECT_EQ(stdafx->getLineLast(), 26);
}

TEST(DspReader, SwitchLists)
{
    struct Case {
        const char* name;
        const char* line;
        std::vector<std::string> switches;
    };
    // Text without a switch in front has an empty name. A value may follow a colon, a quote or a
    // blank: /l 0x409 gives [l][0x409]. Quotes around a whole value go, but those inside one stay,
    // as in GREETING="hi there". Parentheses hold a value together across blanks up to the one
    // that closes the first. A minus at the end belongs to the name, as in GX-. At the end of a
    // line a lone slash adds nothing, while a lone colon stays as a nameless parameter.
    const Case cases[] = {
        {"LibrariesThenSwitches",
         "# ADD LINK32 kernel32.lib ..\\lib\\my.lib /nologo /subsystem:windows /machine:I386",
         {"[][kernel32.lib]", "[][..\\lib\\my.lib]", "[nologo][]", "[subsystem][windows]",
          "[machine][I386]"}},
        {"ColonAndQuotedPath",
         "# ADD LINK32 /out:\"Debug/My App.exe\" /pdb:none",
         {"[out][Debug/My App.exe]", "[pdb][none]"}},
        {"BlankBeforeValue",
         "# ADD CPP /nologo /D \"_DEBUG\" /Fo\"Debug/\" /c",
         {"[nologo][]", "[D][_DEBUG]", "[Fo][Debug/]", "[c][]"}},
        {"NameEqualsValue",
         "# ADD CPP /D VERSION=3 /D GREETING=\"hi there\"",
         {"[D][VERSION=3]", "[D][GREETING=\"hi there\"]"}},
        {"ColonAtLineEnd", "# ADD LINK32 /map:", {"[map][]", "[][:]"}},
        {"SlashAtLineEnd", "# ADD CPP /W3 /", {"[W3][]"}},
        {"ResourceLanguage",
         "# ADD RSC /l 0x409 /d \"NDEBUG\" /i \"..\\res\"",
         {"[l][0x409]", "[d][NDEBUG]", "[i][..\\res]"}},
        {"QuotedLibrary", "# ADD LINK32 \"my lib.lib\" /nologo", {"[][my lib.lib]", "[nologo][]"}},
        {"ToolAndSwitch", "LIB32=link.exe -lib", {"[][link.exe]", "[][-lib]"}},
        {"EmptyQuotedValue", "# ADD CPP /Fp\"\" /c", {"[Fp][]", "[c][]"}},
        {"Parentheses", "# ADD CPP /D (a (b \"c d\")) /c", {"[D][(a (b \"c d\"))]", "[c][]"}},
        {"EmptyDefinition",
         "# ADD CPP /nologo /D GETOPT_API= /FD /c",
         {"[nologo][]", "[D][GETOPT_API=]", "[FD][]", "[c][]"}},
        {"EmptyDefinitionAtLineEnd", "# ADD CPP /D NAME=", {"[D][NAME=]"}},
        {"SwitchesTurnedOff",
         "# ADD CPP /GX- /GR- /Gy- /W3 /D \"A-B\"",
         {"[GX-][]", "[GR-][]", "[Gy-][]", "[W3][]", "[D][A-B]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ref<BuildProject> project = readProject(crlf(std::string(c.line) + "\n"));
        // However many switches it has, a tool line is one property, and its parameters hang below
        // it.
        ASSERT_EQ(project->getPropertyCount(), 1);
        const auto* line = dynamic_cast<const BuildParams*>(project->getPropertyAt(0));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(switches(line), c.switches);
    }
}

TEST(DspReader, PropertyLines)
{
    const Ref<BuildProject> project = readProject(crlf(R"dsp(# PROP BASE Use_MFC 0
# PROP Scc_ProjName ""
# PROP Cmd_Line "NMAKE /f  makefile"
# SUBTRACT BASE CPP /YX
# ADD BASE RSC /l 0x409
CPP=cl.exe
LINK32=link.exe
MTL=midl.exe
# Name "App - Win32 Debug"
Weird line without equals
)dsp"));
    // Nine of the ten lines become properties; the last has neither a known form nor an equals
    // sign and ends up as a comment.
    ASSERT_EQ(project->getPropertyCount(), 9);
    const BuildProperty* mfc = project->getPropertyAt(0);
    EXPECT_EQ(mfc->toString(), "BASE Use_MFC = 0");
    EXPECT_EQ(project->getPropertyValue("Scc_ProjName", false), "");
    // Quoted text is taken as it stands, so the two blanks before "makefile" survive.
    EXPECT_EQ(project->getPropertyValue("Cmd_Line", false), "NMAKE /f  makefile");
    // The word after SUBTRACT is always the name, even "BASE".
    const BuildProperty* subtract = project->getPropertyAt(3);
    EXPECT_EQ(subtract->getName(), "BASE");
    EXPECT_EQ(subtract->getAdd(), -1);
    // The type follows the tool's name: LINK32 has its own class, while MTL shares the one of CPP.
    // The CPP found here is the "CPP=cl.exe" line, since the SUBTRACT line above goes by the name
    // "BASE".
    EXPECT_NE(dynamic_cast<const BuildCppParams*>(project->getProperty("CPP", false)), nullptr);
    EXPECT_NE(dynamic_cast<const BuildLinkParams*>(project->getProperty("LINK32", false)), nullptr);
    EXPECT_NE(dynamic_cast<const BuildCppParams*>(project->getProperty("MTL", false)), nullptr);
    // After ADD, unlike after SUBTRACT, the word BASE is a flag and the tool's name follows it.
    EXPECT_EQ(switches(toolLine(*project, "RSC", 1, true)), (std::vector<std::string>{"[l][0x409]"}));
    EXPECT_EQ(project->getPropertyValue("Name", false), "App - Win32 Debug");
    EXPECT_EQ(commentTexts(*project), (std::vector<std::string>{"Weird line without equals"}));
}

TEST(DspReader, UnreadLinesStayAsComments)
{
    // Comments keep a line's text without the blanks at its end, as "!MESSAGE " shows. The custom
    // build lines lose their "# ", while the header, "# Begin Project" and the stray "# End Source
    // File" keep it.
    const Ref<BuildProject> project =
        readProject(crlf(R"dsp(# Microsoft Developer Studio Project File - Name="App" - Package Owner=<4>
!MESSAGE This is not a valid makefile.
!MESSAGE 
# Begin Project
# Begin Custom Build - Performing registration
# End Custom Build
42 is a number
!ENDIF 
# End Source File
!ELSE
# PROP Output_Dir "After"
!ENDIF
)dsp"));
    // An end that closes nothing is a comment and reading goes on; an ELSE outside any block opens one.
    EXPECT_EQ(commentTexts(*project),
              (std::vector<std::string>{
                  "# Microsoft Developer Studio Project File - Name=\"App\" - Package Owner=<4>",
                  "!MESSAGE This is not a valid makefile.", "!MESSAGE", "# Begin Project",
                  "Begin Custom Build - Performing registration", "End Custom Build", "42 is a number",
                  "!ENDIF", "# End Source File"}));
    // The !ELSE has no condition to take a name from, so its target is nameless. The last !ENDIF
    // closes it, which is why the comments above hold only the first one.
    ASSERT_EQ(project->getTargetCount(), 1);
    EXPECT_EQ(project->getTargetAt(0)->getName(), "");
    EXPECT_EQ(project->getTargetAt(0)->getPropertyValue("Output_Dir", false), "After");
}

TEST(DspReader, ConfigurationNamesKeepTheirText)
{
    // On a tool line a slash starts a switch; inside the quoted name it is plain text, as are the
    // dots. The block is empty and still makes a target.
    const Ref<BuildProject> project = readProject(crlf(R"dsp(!IF  "$(CFG)" == "Lib - Win32 Debug v1.2/x"
!ENDIF
)dsp"));
    ASSERT_EQ(project->getTargetCount(), 1);
    EXPECT_EQ(project->getTargetAt(0)->getName(), "Lib - Win32 Debug v1.2/x");
}

TEST(DspReader, SampleProjects)
{
    struct Expected {
        const char* name;
        std::vector<std::string> files;
        // Counts the project's outermost groups only.
        std::size_t groups;
    };
    const Expected expected[] = {
        {"App/App.dsp", {".\\App.cpp", ".\\App.rc", ".\\StdAfx.cpp", ".\\resource.h", ".\\StdAfx.h"}, 3},
        {"Greet/Greet.dsp", {".\\greet.c", ".\\greet.def", ".\\greet.h"}, 2},
        {"Hello/Hello.dsp", {".\\hello.c"}, 2},
        {"MyLib/MyLib.dsp", {".\\mylib.c", ".\\mylib.h"}, 2},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        const Ref<BuildProject> project = readProject(testing::sampleText(e.name), Path::getName(e.name));
        EXPECT_EQ(testing::sourceFiles(*project), e.files);
        EXPECT_EQ(static_cast<std::size_t>(project->getGroups()->size()), e.groups);
        ASSERT_EQ(project->getTargetCount(), 3);
        const String name = project->getName();
        EXPECT_EQ(project->getTargetAt(0)->getName(), name + " - Win32 Release");
        EXPECT_EQ(project->getTargetAt(1)->getName(), name + " - Win32 Debug");
        EXPECT_EQ(project->getTargetAt(2)->getName(), name + " - GNU Win32 Debug");
        EXPECT_EQ(project->getActiveConfig(), "Win32 Debug");
        EXPECT_EQ(project->getPropertyValue("CPP", false), "");
        // The compiler switches are kept per configuration, so a plain ADD line for CPP is looked
        // for in each target, not in the project.
        for (int i = 0; i < project->getTargetCount(); ++i)
            EXPECT_NE(toolLine(*project->getTargetAt(i), "CPP", 1), nullptr);
    }
    const Ref<BuildProject> app = readProject(testing::sampleText("App/App.dsp"), "App");
    // The leading "- " matters: "App - GNU Win32 Debug" also ends in "Win32 Debug", but has "GNU"
    // after its dash and so does not fit.
    const BuildTarget* debug = app->findTarget("- Win32 Debug");
    ASSERT_NE(debug, nullptr);
    auto compile = make<BuildCppParams>("CPP");
    // Fills an empty line from the target's properties for the named tool; single switches are
    // then looked up by name, without the slash.
    compile->applyProperties(debug->getPropertyGroup(), "CPP");
    EXPECT_EQ(compile->getParamValue("Yu"), "stdafx.h");
    EXPECT_EQ(compile->getParamValue("I"), "..\\MyLib");
    auto link = make<BuildLinkParams>("LINK32");
    link->applyProperties(debug->getPropertyGroup(), "LINK32");
    EXPECT_EQ(link->getParamValue("out"), ".\\Debug\\App.exe");
    EXPECT_EQ(link->getParamValue("subsystem"), "windows");
}

TEST(DspReader, SampleWorkspace)
{
    const Ref<BuildWorkspace> workspace = testing::readWorkspace(testing::samplesDir() + "/Samples.dsw");
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(workspace->getName(), "Samples");
    ASSERT_EQ(workspace->getProjectCount(), 4);
    const BuildProject* app = workspace->findProject("App");
    ASSERT_NE(app, nullptr);
    // The path in the workspace is resolved against the workspace's folder, and the project file
    // found there is read as well, which is where the three targets come from.
    EXPECT_EQ(app->getFileName(), testing::samplesDir() + "/App/App.dsp");
    EXPECT_EQ(app->getWorkspace(), workspace.get());
    EXPECT_EQ(app->getTargetCount(), 3);
    ASSERT_EQ(app->getDependencies()->size(), 2);
    // A dependency holds the other project's name, and the list keeps the order of the file.
    EXPECT_EQ(static_cast<const BuildDependency*>(app->getDependencies()->get(0))->getProject(), "MyLib");
    EXPECT_EQ(static_cast<const BuildDependency*>(app->getDependencies()->get(1))->getProject(), "Greet");
    EXPECT_EQ(workspace->findProject("Hello")->getDependencies()->size(), 1);
    EXPECT_EQ(workspace->findProject("MyLib")->getDependencies()->size(), 0);
    // The section's own lines stay with the project; nothing says it lies outside.
    for (const std::string& text : commentTexts(*app))
        EXPECT_EQ(text.find("outside"), std::string::npos) << text;
    // Lines that belong to no project's section stay as comments of the workspace itself.
    const std::vector<std::string> top = commentTexts(*workspace);
    EXPECT_NE(std::find(top.begin(), top.end(), "Global:"), top.end());
    EXPECT_NE(std::find(top.begin(), top.end(), "{{{"), top.end());
    EXPECT_NE(std::find(top.begin(), top.end(), "Package=<5>"), top.end());
}

TEST(DspReader, WorkspaceListsProjectsItCannotRead)
{
    ::olv::testing::TempDir dir;
    const String path =
        dir.write("w.dsw", crlf(R"dsp(Microsoft Developer Studio Workspace File, Format Version 6.00
Project: "Gone"=.\gone\Gone.dsp - Package Owner=<4>
Package=<4>
{{{
    Begin Project Dependency
    Project_Dep_Name Lib - 2
    End Project Dependency
}}}
###############################################################################
Project: "Next"=Next.dsp - Package Owner=<4>
)dsp"));
    const Ref<BuildWorkspace> workspace = testing::readWorkspace(path);
    // A project whose file cannot be read is still listed. The second one is the last line of the
    // text, with no section and no row of "#" after it, and counts too.
    ASSERT_EQ(workspace->getProjectCount(), 2);
    const BuildProject* gone = workspace->getProjectAt(0);
    EXPECT_EQ(gone->getName(), "Gone");
    // The backslashes become slashes, the leading ".\" goes, and the path starts from the
    // workspace's folder.
    EXPECT_EQ(gone->getFileName(), dir.path("gone/Gone.dsp"));
    EXPECT_EQ(gone->getTargetCount(), 0);
    // The section's own lines are read although the project file is missing. The dependency's name
    // runs to the end of its line, so "Lib - 2" keeps its blanks and dash.
    ASSERT_EQ(gone->getDependencies()->size(), 1);
    EXPECT_EQ(static_cast<const BuildDependency*>(gone->getDependencies()->get(0))->getProject(), "Lib - 2");
    const std::vector<std::string> notes = commentTexts(*gone);
    ASSERT_FALSE(notes.empty());
    // The note about the failed read comes first, ahead of comments made from the section's lines.
    EXPECT_NE(notes[0].find("Cannot read the project file"), std::string::npos) << notes[0];
    EXPECT_EQ(workspace->getProjectAt(1)->getName(), "Next");
}

TEST(DspReader, Encodings)
{
    const std::string text = crlf("# Begin Group \"Fichiers sources \xC3\xA9t\xC3\xA9\"\n# End Group\n");
    // Gives a fixed text when the group was not recognized, so a wrong decoding fails as a
    // mismatch and does not index an empty list.
    const auto groupName = [](const std::string& bytes) {
        const Ref<BuildProject> project = readProject(bytes);
        return project->getGroups()->size() == 1
                   ? static_cast<const BuildGroup*>(project->getGroups()->get(0))->getName().str()
                   : std::string("(no group)");
    };
    const std::string expected = "Fichiers sources \xC3\xA9t\xC3\xA9";
    EXPECT_EQ(groupName(text), expected);
    // The three-byte mark has to go before the lines are read, or the first line would not begin
    // with "#".
    EXPECT_EQ(groupName("\xEF\xBB\xBF" + text), expected);
    // The same text in the code page of the machine that wrote it.
    EXPECT_EQ(groupName(crlf("# Begin Group \"Fichiers sources \xE9t\xE9\"\n# End Group\n")), expected);
    // UTF-16, little- and big-endian, by their marks.
    std::string le = "\xFF\xFE", be = "\xFE\xFF";
    // Every character here lies below U+0100, so its UTF-16 unit is the byte and a zero: "#" is 23
    // 00 in little-endian order and 00 23 in big-endian.
    for (const char c :
         std::string("# Begin Group \"Fichiers sources ") + "\xE9t\xE9" + "\"\r\n# End Group\r\n") {
        le += c;
        le += '\0';
        be += '\0';
        be += c;
    }
    EXPECT_EQ(groupName(le), expected);
    EXPECT_EQ(groupName(be), expected);
}

TEST(DspReader, DecodesEveryByte)
{
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    // The UTF-16 inputs give their length because they hold a zero byte, which would end a plain
    // literal early. Units D83D and DE00 join to 10000 + (3D << 10) + 200 = 1F600 in hex, which is
    // F0 9F 98 80. A half without its partner and a single byte left at the end each become
    // U+FFFD, EF BF BD. C0 AF is an overlong form, so both bytes are read as 1252 characters. 81
    // and 8D have no character in that page and keep their number, as C2 81 and C2 8D.
    const Case cases[] = {
        {"Utf8Stays", "a\xC3\xA9", "a\xC3\xA9"},
        {"MarkDropped", "\xEF\xBB\xBFx", "x"},
        {"Cp1252Euro", "\x80", "\xE2\x82\xAC"},
        {"Cp1252Unused", "\x81\x8D", "\xC2\x81\xC2\x8D"},
        {"OverlongIsNotUtf8", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"Utf16Surrogates", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},
        {"Utf16LoneHalfAndOddByte", std::string("\xFF\xFE\x00\xD8\x41", 5), "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"Empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes(c.in.begin(), c.in.end());
        // Decodes in place, and the vector may grow: the single byte 80 comes back as three.
        decodeProjectText(bytes);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.out);
    }
}

} // namespace
} // namespace olv::build
