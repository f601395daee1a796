// The build model: property and switch texts, how ADD, SUBTRACT and BASE lines combine, the
// node operations, sharing of equal lines, and saving a read project and loading it back.
#include "build/tests/DspTestSupport.h"

#include "testing/TempDir.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/ObjectProps.h"

#include <gtest/gtest.h>

namespace olv::build {
namespace {

using testing::crlf;

// Exercises the build model's lines, switches and nodes in memory, and then writes and reads
// archives. Tests of tool lines go through two helpers: toolLine makes a line from a tool name, a
// mode and name-value pairs, and switchesOf turns a list into one text, so that order, duplicates
// and values are compared together. The mode is 1 for ADD, -1 for SUBTRACT and 0 for a plain line;
// BASE is a flag beside it. Several tests compare addresses as well as texts, because equal lines
// and switches are one shared object and an edit in one place must not show in another.
struct Switch {
    const char* name;
    const char* value;
};

// The line is a BuildCppParams whatever the tool, so "RSC" here is just the header's name. A test
// that needs the behaviour of a plain list makes a BuildParams itself.
Ref<BuildParams> toolLine(const char* tool, int add, bool base, std::initializer_list<Switch> switches)
{
    auto line = make<BuildCppParams>();
    line->setHeader(tool, add, base);
    for (const Switch& s : switches)
        line->addParam(s.name, s.value);
    return line;
}

// Joins the switches' own texts with one blank in list order: a "D" with value B followed by a
// bare "c" gives "D = B c". An empty list gives empty text.
std::string switchesOf(const BuildParams& params)
{
    std::string out;
    for (int i = 0; i < params.getParamCount(); ++i) {
        if (!out.empty())
            out += ' ';
        out += params.getParamAt(i)->toString().str();
    }
    return out;
}

TEST(BuildModel, PropertyTexts)
{
    struct Case {
        int add;
        bool base;
        const char* name;
        const char* value;
        const char* text;
    };
    // The text is built from optional parts in a fixed order: the mode word, BASE, the name, then
    // " = " and the value if there is one. Mode -1 with "CPP" and no value gives "SUBTRACT CPP";
    // mode 0 writes no word, so a plain BASE line begins with BASE.
    const Case cases[] = {
        {1, true, "Output_Dir", "Debug", "ADD BASE Output_Dir = Debug"},
        {-1, false, "CPP", "", "SUBTRACT CPP"},
        {0, false, "Intermediate_Dir", "Release", "Intermediate_Dir = Release"},
        {0, true, "Target_Dir", "", "BASE Target_Dir"},
        {1, false, "Exclude_From_Build", "1", "ADD Exclude_From_Build = 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BuildProperty(c.name, c.value, c.add, c.base).toString(), c.text);
    }
    EXPECT_EQ(BuildParam("D", "_DEBUG").toString(), "D = _DEBUG");
    EXPECT_EQ(BuildParam("nologo").toString(), "nologo");
    // A switch without a name, as a library on a link line is held, keeps the " = " and so begins
    // with a blank.
    EXPECT_EQ(BuildParam("", "kernel32.lib").toString(), " = kernel32.lib");

    // A tool line shows its one switch; with none or two only the line's own text.
    EXPECT_EQ(toolLine("CPP", 0, false, {{"D", "_DEBUG"}})->toString(), "CPP = D = _DEBUG");
    EXPECT_EQ(toolLine("CPP", 0, false, {})->toString(), "CPP");
    EXPECT_EQ(toolLine("CPP", 1, false, {{"D", "_DEBUG"}, {"c", ""}})->toString(), "ADD CPP");
}

TEST(BuildModel, AddParamTrimsAndSharesSwitches)
{
    // Blanks and tabs around the value go before equal switches are looked for; otherwise the two
    // lines would hold different objects for the same "_DEBUG".
    const Ref<BuildParams> a = toolLine("CPP", 1, false, {{"D", "  _DEBUG \t"}});
    const Ref<BuildParams> b = toolLine("CPP", 1, false, {{"D", "_DEBUG"}});
    EXPECT_EQ(a->getParamValue("D"), "_DEBUG");
    EXPECT_EQ(a->getParamAt(0), b->getParamAt(0)); // one shared switch
    EXPECT_EQ(a->indexOfParam("d", 0), -1);        // case counts
    // An absent switch answers empty text and not an error; indexOfParam with its -1 is the way to
    // ask whether a name is there.
    EXPECT_EQ(a->getParamValue("missing"), "");
}

TEST(BuildModel, ApplyPropertiesCombinesLines)
{
    struct Case {
        const char* name;
        std::vector<Ref<BuildParams>> lines;
        const char* switches;
    };
    // BASE lines count while the tool has no line of its own, and the last BASE line replaces the
    // earlier ones. Any other line of the tool hides them, even a SUBTRACT or a plain line that
    // contributes no switch itself. SUBTRACT goes by name and takes one switch: from "D = A", "D =
    // B" and "c", subtracting "D = Z" removes the first D and leaves "D = B c". ADD lines append
    // without dropping duplicates, and tool names are compared with case, so "cpp" is another
    // tool.
    const Case cases[] = {
        {"AddReplacesBase",
         {toolLine("CPP", 1, true, {{"W3", ""}}), toolLine("CPP", 1, false, {{"W4", ""}})},
         "W4"},
        {"BaseAlone", {toolLine("CPP", 1, true, {{"W3", ""}})}, "W3"},
        {"SubtractAloneHidesBase",
         {toolLine("CPP", 1, true, {{"W3", ""}}), toolLine("CPP", -1, false, {{"W3", ""}})},
         ""},
        {"SubtractIgnoresValue",
         {toolLine("CPP", 1, false, {{"D", "A"}, {"D", "B"}, {"c", ""}}),
          toolLine("CPP", -1, false, {{"D", "Z"}})},
         "D = B c"},
        {"SameSwitchTwice",
         {toolLine("CPP", 1, false, {{"c", ""}}), toolLine("CPP", 1, false, {{"c", ""}})},
         "c c"},
        {"PlainLineCountsAsApplied",
         {toolLine("CPP", 1, true, {{"W3", ""}}), toolLine("CPP", 0, false, {{"", "cl.exe"}})},
         ""},
        {"LastBaseWins",
         {toolLine("CPP", 1, true, {{"W1", ""}}), toolLine("CPP", 1, true, {{"W2", ""}})},
         "W2"},
        {"OtherToolsIgnored",
         {toolLine("RSC", 1, false, {{"l", "0x409"}}), toolLine("cpp", 1, false, {{"x", ""}}),
          toolLine("CPP", 1, false, {{"O2", ""}})},
         "O2"},
        {"NoLines", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto group = make<ObjectGroup>();
        for (const Ref<BuildParams>& line : c.lines)
            group->add(line);
        // Each case starts from an empty list, so what switchesOf shows came from the group's
        // lines.
        auto params = make<BuildCppParams>("CPP");
        params->applyProperties(group.get(), "CPP");
        EXPECT_EQ(switchesOf(*params), c.switches);
    }
    // A null group is allowed and adds nothing.
    auto params = make<BuildParams>("CPP");
    params->applyProperties(nullptr, "CPP");
    EXPECT_EQ(params->getParamCount(), 0);
}

TEST(BuildModel, CreateHeaderTakesTheUseHeadersNameWithoutChangingSharedSwitches)
{
    const Ref<BuildParams> fileLine = toolLine("CPP", 1, false, {{"Yc", ""}});
    // The raw pointer stays good because fileLine holds the switch to the end of the test.
    BuildParam* sharedYc = fileLine->getParamAt(0);

    auto params = make<BuildCppParams>("CPP");
    // "Yu" is in the list before the file's switches arrive; its value is what the bare "Yc"
    // takes. The list must then hold a switch of its own, since writing the name into the shared
    // one would change the file's line too.
    params->addParam("Yu", "stdafx.h");
    params->addParamsOf(fileLine.get());
    EXPECT_EQ(switchesOf(*params), "Yu = stdafx.h Yc = stdafx.h");
    // The switch of the file's line, shared with every other line that holds it, is unchanged.
    EXPECT_EQ(sharedYc->getValue(), "");
    EXPECT_EQ(fileLine->getParamAt(0)->getValue(), "");
    // A new line with a bare "Yc" still gets the same object, so sharing still finds it under its
    // empty value.
    EXPECT_EQ(toolLine("CPP", 1, false, {{"Yc", ""}})->getParamAt(0), sharedYc);

    // Without a "Yu" the switch is appended as it is; a plain list does not apply the rule.
    auto alone = make<BuildCppParams>("CPP");
    alone->addParamsOf(fileLine.get());
    EXPECT_EQ(switchesOf(*alone), "Yc");
    auto plain = make<BuildParams>("CPP");
    plain->addParam("Yu", "stdafx.h");
    plain->addParamsOf(fileLine.get());
    EXPECT_EQ(switchesOf(*plain), "Yu = stdafx.h Yc");
}

TEST(BuildModel, PutParamReplacesOnlyInSubtractMode)
{
    auto params = make<BuildParams>("LINK32");
    params->addParam("out", "a.exe");
    // Mode -1 puts the new switch in the place of the one at index 0, turning a.exe into b.exe.
    // Mode 1 with the same index leaves b.exe alone and appends c.exe.
    params->putParam(make<BuildParam>("out", "b.exe").get(), 0, -1);
    params->putParam(make<BuildParam>("out", "c.exe").get(), 0, 1);
    EXPECT_EQ(switchesOf(*params), "out = b.exe out = c.exe");
}

TEST(BuildModel, EditingASharedLineLeavesOtherNodesAlone)
{
    auto debug = make<BuildTarget>();
    auto release = make<BuildTarget>();
    // addProperty answers the object the node really holds, which need not be the one passed in:
    // the second call gets the first node's line back. Callers must go on with the answer.
    BuildProperty* a = debug->addProperty(make<BuildProperty>("Output_Dir", "Out", 0, false).get());
    BuildProperty* b = release->addProperty(make<BuildProperty>("Output_Dir", "Out", 0, false).get());
    ASSERT_EQ(a, b); // equal lines are one object

    // The edit has to give this node another line instead of writing into the shared one, or the
    // release target would change with it.
    BuildProperty* edited = debug->setPropertyValue("Output_Dir", "Elsewhere");
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(debug->getPropertyValue("Output_Dir", false), "Elsewhere");
    EXPECT_EQ(release->getPropertyValue("Output_Dir", false), "Out");
    EXPECT_EQ(b->getValue(), "Out");
    // Setting a name the node lacks answers null and adds no line, so the count stays at 1.
    EXPECT_EQ(debug->setPropertyValue("Missing", "x"), nullptr);
    EXPECT_EQ(debug->getPropertyCount(), 1);
}

TEST(BuildModel, LargeLinesAreNotShared)
{
    // A value this long keeps a line out of the sharing, so equal texts stay two objects. Both
    // targets live through the comparison, so the second line cannot land at a freed address of
    // the first.
    const String big(std::string(10000, 'x'));
    auto a = make<BuildTarget>();
    auto b = make<BuildTarget>();
    EXPECT_NE(a->addProperty(make<BuildProperty>("Name", big, 0, false).get()),
              b->addProperty(make<BuildProperty>("Name", big, 0, false).get()));
}

TEST(BuildModel, FindsPropertiesByNameAndBase)
{
    auto node = make<BuildTarget>();
    node->addProperty(make<BuildProperty>("Output_Dir", "Base", 0, true).get());
    node->addProperty(make<BuildProperty>("Output_Dir", "Mine", 0, false).get());
    // A BASE line and a plain one of the same name stand side by side. The flag selects between
    // them, and the answer is the index in the node's list.
    EXPECT_EQ(node->findProperty("Output_Dir", true), 0);
    EXPECT_EQ(node->findProperty("Output_Dir", false), 1);
    EXPECT_EQ(node->getPropertyValue("Output_Dir", false), "Mine");
    EXPECT_EQ(node->getPropertyValue("output_dir", false), "");
    EXPECT_EQ(node->getProperty("Intermediate_Dir", false), nullptr);
}

TEST(BuildModel, ConfigurationNames)
{
    struct Case {
        const char* name;
        const char* config;
    };
    // The configuration is what follows the first dash, skipping the dash and one more character,
    // if anything is left there; otherwise it is the whole name. In "a-bc" the dash is at 1, so
    // the text from 3 on is "c". In "a-b" position 3 is already the end, and the name comes back
    // whole.
    const Case cases[] = {
        {"App - Win32 Release", "Win32 Release"},
        {"Win32 Debug", "Win32 Debug"},
        {"a-b", "a-b"},
        {"ab-", "ab-"},
        {"a-bc", "c"},
        {"My-App - GNU Win32 Debug", "pp - GNU Win32 Debug"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildTarget target;
        target.setName(c.name);
        EXPECT_EQ(target.getConfigName(), c.config);
    }
}

TEST(BuildModel, ProjectRoutesItsChildren)
{
    auto project = make<BuildProject>();
    project->init(nullptr, "C:\\src\\App.dsp", "/src/App.dsp");
    EXPECT_EQ(project->getName(), "App");
    auto debug = make<BuildTarget>();
    debug->setName("App - GNU Win32 Debug");
    auto release = make<BuildTarget>();
    release->setName("App - Win32 Debug");
    auto group = make<BuildGroup>("Source Files");
    auto file = make<BuildSourceFile>();
    file->setName(".\\src\\main.cpp");
    auto comment = make<codemodel::ObjectComment>();
    // One addChild takes every kind of node and sorts by type: targets, groups and dependencies go
    // to lists of their own, anything else stays among the plain children.
    project->addChild(debug.get());
    project->addChild(release.get());
    project->addChild(group.get());
    project->addChild(make<BuildDependency>("MyLib", "").get());
    project->addChild(file.get());
    project->addChild(comment.get());

    EXPECT_EQ(project->getTargetCount(), 2);
    EXPECT_EQ(project->getGroups()->size(), 1);
    EXPECT_EQ(project->getDependencies()->size(), 1);
    EXPECT_EQ(project->getChildCount(), 2); // the file outside any group and the comment
    EXPECT_EQ(debug->getParent(), project.get());
    EXPECT_EQ(group->getParent(), project.get());
    // A source file shows the last part of its path, also when the path is written with
    // backslashes.
    EXPECT_EQ(file->toString(), "main.cpp");
    EXPECT_EQ(project->findTarget("Debug"), debug.get()); // the first that holds the text
    EXPECT_EQ(project->findTarget("Release"), nullptr);

    EXPECT_EQ(project->getActiveConfig(), "");
    project->addProperty(make<BuildProperty>("CFG", "App - Win32 Debug", 0, true).get());
    // A BASE line does not set the active configuration; the plain CFG line added next does, cut
    // like a target's name from "App - Win32 Debug" to "Win32 Debug".
    EXPECT_EQ(project->getActiveConfig(), "");
    project->addProperty(make<BuildProperty>("CFG", "App - Win32 Debug", 0, false).get());
    EXPECT_EQ(project->getActiveConfig(), "Win32 Debug");
    project->setPropertyValue("CFG", "Release");
    EXPECT_EQ(project->getActiveConfig(), "Release");

    // With an empty project name the dependency takes one from the file, "Greet" from
    // "/proj/Lib/Greet.dsp". It is at index 1 because "MyLib" was added before.
    project->addDependency("", "/proj/Lib/Greet.dsp");
    const auto* added = dynamic_cast<const BuildDependency*>(project->getDependencies()->get(1));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->getProject(), "Greet");
    EXPECT_EQ(added->getFileName(), "/proj/Lib/Greet.dsp");
    EXPECT_TRUE(project->removeTarget(debug.get()));
    EXPECT_EQ(project->getTargetCount(), 1);
}

TEST(BuildModel, GroupsAndWorkspacesShowTheirChildren)
{
    BuildGroup loaded; // as an archive makes it, before its fields are read
    EXPECT_FALSE(loaded.hasChildren());
    // A group without fields still answers a list, an empty one, so callers need no null check.
    EXPECT_EQ(loaded.getChildren()->size(), 0);

    auto group = make<BuildGroup>("Source Files");
    auto inner = make<BuildGroup>("Generated");
    auto file = make<BuildSourceFile>();
    file->setName("a.c");
    EXPECT_FALSE(group->hasChildren());
    group->addChild(inner.get()); // a group holding only a group is not shown empty
    EXPECT_TRUE(group->hasChildren());
    group->addChild(file.get());
    const Ref<VectorObject> children = group->getChildren();
    ASSERT_EQ(children->size(), 2);
    EXPECT_EQ(children->get(0), inner.get());
    EXPECT_EQ(children->get(1), file.get());
    // Counts the group's files and not its inner groups: one file here, against two children.
    EXPECT_EQ(group->getFileCount(), 1);
    EXPECT_EQ(file->getParent(), group.get());

    auto workspace = make<BuildWorkspace>("/w/Samples.dsw", "/w/Samples.dsw");
    EXPECT_EQ(workspace->getName(), "Samples");
    EXPECT_FALSE(workspace->hasChildren());
    auto project = make<BuildProject>();
    project->init(nullptr, "App", "/w/App.dsp");
    workspace->addChild(project.get());
    workspace->addChild(make<codemodel::ObjectComment>().get());
    EXPECT_EQ(workspace->getChildren()->size(), 1); // its comments are not shown
    EXPECT_EQ(workspace->findProject("App"), project.get());
    EXPECT_EQ(workspace->findProject("app"), nullptr);
    EXPECT_EQ(project->getWorkspace(), workspace.get());
}

TEST(BuildModel, SwitchWriterTextAndArguments)
{
    auto params = make<BuildLinkParams>("LINK32");
    params->addParam("", "kernel32.lib");
    params->addParam("nologo", "");
    // The blank in the path is what makes the writer quote this value; kernel32.lib, without one,
    // stays bare.
    params->addParam("out", "Debug/My App.exe");
    EXPECT_EQ(SwitchWriter(params.get()).toString(), "kernel32.lib -nologo -out \"Debug/My App.exe\"");
    EXPECT_EQ(SwitchWriter(params.get(), '-', ':', '"').toString(),
              "kernel32.lib -nologo -out:\"Debug/My App.exe\"");
    // A 0 for the separator joins the value to the name, and a 0 for the quote leaves quotes out
    // even around a blank.
    EXPECT_EQ(SwitchWriter(params.get(), '-', 0, 0).toString(), "kernel32.lib -nologo -outDebug/My App.exe");
    // Arguments carry no quotes, since each is a text of its own. The default separator splits
    // "-out" and its value into two arguments; a colon or no separator keeps them in one.
    const std::vector<String> blank = SwitchWriter(params.get()).toArguments();
    EXPECT_EQ(blank, (std::vector<String>{"kernel32.lib", "-nologo", "-out", "Debug/My App.exe"}));
    const std::vector<String> colon = SwitchWriter(params.get(), '-', ':', '"').toArguments();
    EXPECT_EQ(colon, (std::vector<String>{"kernel32.lib", "-nologo", "-out:Debug/My App.exe"}));
    const std::vector<String> joined = SwitchWriter(params.get(), '-', 0, '"').toArguments();
    EXPECT_EQ(joined.back(), "-outDebug/My App.exe");
    EXPECT_EQ(SwitchWriter(nullptr).toString(), "");
}

// Every node, line, switch, dependency and parent of a read project comes back from an archive.
TEST(BuildModel, SavedProjectLoadsAsAnEqualTree)
{
    for (const String& name : testing::sampleProjects()) {
        SCOPED_TRACE(name.str());
        const Ref<BuildProject> project =
            testing::readProject(testing::sampleText(name), Path::getName(name));
        ASSERT_NE(project, nullptr);
        // Gives each sample a dependency with a path outside its folder, so that the comparison
        // covers one.
        project->addDependency("Other", "/elsewhere/Other.dsp");
        ::olv::testing::TempDir dir;
        const String file = dir.path("saved.olvproj");
        // The project takes the archive's path as its file name before it is saved, the name the
        // loaded project must have as well.
        project->setFileName(file);
        project->saveObject(file);
        const Ref<BuildProject> loaded = ref_cast<BuildProject>(DataObject::loadObject(file, "BuildProject"));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(testing::dump(loaded.get()), testing::dump(project.get()));
        EXPECT_EQ(loaded->getFileName(), file);
        // Filling in the fields while loading must not leave the project marked as changed.
        EXPECT_FALSE(loaded->isModified());
    }
}

TEST(BuildModel, ArchiveOwnerBecomesTheParentlessProjectsOwner)
{
    // The classes must be known first, since the archive makes its objects by class name.
    testing::registerClasses();
    auto project = make<BuildProject>();
    project->init(nullptr, "Lib", "");
    Archive out("a.olvproj");
    out.writeObject(project.get());
    const std::vector<std::uint8_t> bytes = out.takeBytes();
    auto owner = make<ObjectString>("owner");
    // The bytes are read under another path than they were written with. The loaded project must
    // take its file name from this one, although it was saved with an empty name.
    Archive in("/x/a.olvproj", bytes);
    // The owner is set before reading, because the project gets it while it is being loaded.
    in.setOwner(owner.get());
    const Ref<BuildProject> loaded = ref_cast<BuildProject>(in.readObject("BuildProject"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getOwner(), owner.get());
    EXPECT_EQ(loaded->getFileName(), "/x/a.olvproj");
}

} // namespace
} // namespace olv::build
