// The project writer: a project read from a project file is written back as that file's lines
// in their order (unchanged lines as written, blank lines aside), edited and new lines in the
// form the reader reads, and what it writes reads back as the same tree; what would not read
// back, or a file that was not read whole, is refused and the file left as it was.
#include "build/tests/DspTestSupport.h"

#include "build/DspWriter.h"
#include "build/SettingsCppCompiler.h"

#include "testing/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>

namespace olv::build {
namespace {

using testing::crlf;
using testing::readProject;

// The lines of a text that are not blank, without the blanks at their ends.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first != std::string::npos)
            out.push_back(line.substr(first, line.find_last_not_of(" \t\r") - first + 1));
    }
    return out;
}

std::string dumpOf(const BuildProject& project)
{
    return testing::dump(&project);
}

// The written text read again, under the file name of the project.
Ref<BuildProject> reread(const BuildProject& project)
{
    const Ref<BuildProject> again = readProject(writeProjectText(project).str(), project.getName());
    again->setFileName(project.getFileName());
    return again;
}

TEST(DspWriter, UnchangedProjectsAreWrittenAsTheirLines)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const String& name : testing::sampleProjects())
        files.emplace_back(name.str(), testing::sampleText(name));
    std::mt19937 random(141);
    for (const int count : {1, 40, 700})
        files.emplace_back("generated " + std::to_string(count), testing::generateProject(random, count));
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        const Ref<BuildProject> project = readProject(text);
        const String written = writeProjectText(*project);
        EXPECT_EQ(lines(written.str()), lines(text));
        EXPECT_EQ(checkProjectText(*project, written), "");
        EXPECT_EQ(dumpOf(*reread(*project)), dumpOf(*project));
    }
}

// Edits as the commands make them: a switch added to a tool line, a value set, a line taken
// out, a configuration added from a preset and one deleted. Each edited line stays where the
// old one stood; the project reads back as edited.
TEST(DspWriter, EditedLinesStayInPlaceAndReadBack)
{
    const Ref<BuildProject> project = readProject(testing::sampleText("App/App.dsp"));
    BuildTarget* debug = project->findTarget("Win32 Debug");
    ASSERT_NE(debug, nullptr);
    int line = -1;
    for (int i = 0; i < debug->getPropertyCount(); ++i)
        if (const auto* cpp = asKindOf<BuildCppParams>(debug->getPropertyAt(i));
            cpp && cpp->getName() == "CPP" && cpp->getAdd() == 1 && !cpp->isBase())
            line = i;
    ASSERT_GE(line, 0);
    const auto edited = make<BuildCppParams>("CPP");
    edited->setHeader("CPP", 1, false);
    edited->addParamsOf(static_cast<const BuildParams*>(debug->getPropertyAt(line)));
    edited->addParam("D", "EXTRA=a b");
    edited->addParam("Fo", "Debug/obj dir/");
    edited->addParam("FR", "");
    debug->replaceProperty(line, edited.get());
    debug->setPropertyValue("Output_Dir", "Debug Out");
    const int base = debug->findProperty("Target_Dir", true);
    ASSERT_GE(base, 0);
    debug->removeProperty(base);
    auto link = make<BuildLinkParams>("LINK32");
    link->setHeader("LINK32", -1, false);
    link->addParam("out", "x y.exe");
    link->addParam("", "extra lib.lib");
    debug->addProperty(link.get());

    project->removeTarget(project->findTarget("GNU Win32 Debug"));
    registerBuildClasses();
    auto added = make<BuildTarget>();
    SettingsCppCompiler::getGlobal()->initBuildTarget(added.get(), 0);
    project->addChild(added.get());

    const String written = writeProjectText(*project);
    EXPECT_EQ(checkProjectText(*project, written), "");
    // The preset's resource line is a plain tool line, which the reader makes a compiler-like
    // one: the same line of the file, another class.
    std::string before = dumpOf(*project), after = dumpOf(*reread(*project));
    for (std::string* dump : {&before, &after})
        for (std::size_t at = dump->find("BuildCppParams ADD RSC"); at != std::string::npos;
             at = dump->find("BuildCppParams ADD RSC", at))
            dump->replace(at, 14, "BuildParams");
    EXPECT_EQ(after, before);
    const std::vector<std::string> out = lines(written.str());
    // The edited compiler line stands where the old one stood, after the BASE line.
    const auto at = [&](std::string_view start) {
        return std::find_if(out.begin(), out.end(),
                            [&](const std::string& l) { return l.starts_with(start); }) -
               out.begin();
    };
    const auto cppLine = std::find_if(out.begin(), out.end(), [](const std::string& l) {
        return l.starts_with("# ADD CPP") && l.find("EXTRA") != std::string::npos;
    });
    ASSERT_NE(cppLine, out.end());
    // The switches it kept read as the file wrote them.
    EXPECT_EQ(*cppLine,
              "# ADD CPP /nologo /W3 /Gm /GX /ZI /Od /I \"..\\MyLib\" /I \"..\\Greet\" /D \"WIN32\" "
              "/D \"_DEBUG\" /D \"_WINDOWS\" /D \"_MBCS\" /Yu\"stdafx.h\" /FD /GZ /c /D \"EXTRA=a b\" "
              "/Fo\"Debug/obj dir/\" /FR");
    EXPECT_EQ(*(cppLine - 1),
              "# ADD BASE CPP /nologo /W3 /Gm /GX /ZI /Od /D \"WIN32\" /D \"_DEBUG\" /D \"_WINDOWS\" "
              "/D \"_MBCS\" /Yu\"stdafx.h\" /FD /GZ /c");
    EXPECT_THAT(out, ::testing::Contains("# PROP Output_Dir \"Debug Out\""));
    EXPECT_THAT(out, ::testing::Contains("# SUBTRACT LINK32 /out:\"x y.exe\" \"extra lib.lib\""));
    // The new configuration joins the others: one block of them, before "# Begin Target".
    EXPECT_EQ(
        std::count_if(out.begin(), out.end(), [](const std::string& l) { return l.starts_with("!IF"); }), 2);
    EXPECT_LT(at("!ENDIF"), at("# Begin Target"));
    EXPECT_EQ(std::count(out.begin(), out.end(), "!ELSEIF  \"$(CFG)\" == \"" + added->getName().str() + "\""),
              1);
}

TEST(DspWriter, WhatWouldNotReadBackIsRefusedAndTheFileKept)
{
    ::olv::testing::TempDir dir;
    const std::string original = testing::sampleText("Hello/Hello.dsp");
    const String path = dir.write("Hello.dsp", original);
    const Ref<BuildProject> project = readProject(original, "Hello");
    project->setFileName(path);

    // A name with a blank in a "# PROP" line reads back as another name.
    auto odd = make<BuildProperty>("Out Dir", "x", 0, false);
    project->getTargetAt(0)->addProperty(odd.get());
    EXPECT_EQ(checkProjectText(*project, writeProjectText(*project)),
              "\"line Out Dir = x\" would be read back as \"line Out = Dir \"x\"\"");
    try {
        saveProjectText(*project, path);
        ADD_FAILURE() << "saved";
    } catch (const Exception& e) {
        EXPECT_THAT(e.getMessage().str(), ::testing::HasSubstr("would not read back as the same project"));
    }
    EXPECT_EQ(dir.read("Hello.dsp"), original);

    // A file the reader stopped in is not written over.
    std::string deep;
    for (int i = 0; i <= ParserDsp::kMaxNesting; ++i)
        deep += "# Begin Group \"g\"\n";
    const Ref<BuildProject> cut = readProject(original + deep, "Hello");
    EXPECT_THAT(whyNotWritable(*cut).str(), ::testing::StartsWith("Error: blocks nested deeper than"));
    EXPECT_THROW(saveProjectText(*cut, path), Exception);
    EXPECT_EQ(dir.read("Hello.dsp"), original);

    // Otherwise the file is written over, keeping who may read it, and a file that cannot be
    // written says why.
    namespace fs = std::filesystem;
    const fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    fs::permissions(path.str(), ownerOnly);
    project->getTargetAt(0)->removeProperty(project->getTargetAt(0)->getPropertyCount() - 1);
    saveProjectText(*project, path);
    EXPECT_EQ(lines(dir.read("Hello.dsp").str()), lines(original));
    EXPECT_EQ(fs::status(path.str()).permissions() & fs::perms::mask, ownerOnly);
    EXPECT_THROW(saveProjectText(*project, dir.path("no such folder/Hello.dsp")), Exception);
    EXPECT_TRUE(isProjectTextFile("a/b.DSP"));
    EXPECT_FALSE(isProjectTextFile("a/b.olvproj"));
}

// A dependency added to a project of a workspace goes into the project's block of the
// workspace file, as the files list them; the rest of the file stays, and a second save adds
// nothing.
TEST(DspWriter, AddedDependenciesGoIntoTheWorkspaceFile)
{
    ::olv::testing::TempDir dir;
    std::filesystem::copy(testing::samplesDir().str(), dir.path("Samples").str(),
                          std::filesystem::copy_options::recursive);
    const String path = dir.path("Samples/Samples.dsw");
    const String original = dir.read("Samples/Samples.dsw");
    const Ref<BuildWorkspace> workspace = testing::readWorkspace(path);
    BuildProject* greet = workspace->findProject("Greet");
    ASSERT_NE(greet, nullptr);
    greet->addDependency(String(), dir.path("Samples/Hello/Hello.dsp"));
    greet->addDependency(String(), dir.path("Samples/MyLib/MyLib.dsp"));
    namespace fs = std::filesystem;
    const fs::perms shared = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(path.str(), shared);
    saveWorkspaceDependencies(*greet);
    const String saved = dir.read("Samples/Samples.dsw");
    EXPECT_EQ(fs::status(path.str()).permissions() & fs::perms::mask, shared);
    const Ref<BuildWorkspace> again = testing::readWorkspace(path);
    std::vector<std::string> names;
    for (const Ref<Object>& d : again->findProject("Greet")->getDependencies()->items())
        names.push_back(static_cast<const BuildDependency*>(d.get())->getProject().str());
    EXPECT_EQ(names, (std::vector<std::string>{"Hello", "MyLib"}));
    EXPECT_EQ(lines(saved.str()).size(), lines(original.str()).size() + 6);
    EXPECT_EQ(again->findProject("App")->getDependencies()->size(), 2);
    saveWorkspaceDependencies(*greet);
    EXPECT_EQ(dir.read("Samples/Samples.dsw"), saved);
    // A project of no workspace, or one with nothing added, writes nothing.
    saveWorkspaceDependencies(*workspace->findProject("Hello"));
    EXPECT_EQ(dir.read("Samples/Samples.dsw"), saved);
}

} // namespace
} // namespace olv::build
