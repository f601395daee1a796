// Projects whose paths lead out of their folder: Clean deletes nothing outside the project's
// folder (an absolute path, "..", a link that leads out), and a build makes no folder there.
// find lists the whole temporary tree before and after.
#include "build/tests/BuildTestSupport.h"

#include "testing/Peer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace olv::build {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

std::set<std::string> filesUnder(const String& root)
{
    const ::olv::testing::PeerResult found = ::olv::testing::runPeer({"find", root.str(), "-type", "f"});
    std::set<std::string> files;
    std::istringstream in(found.out);
    for (std::string line; std::getline(in, line);)
        files.insert(line);
    return files;
}

TEST(CppBuildHostile, CleanDeletesNothingOutsideTheProject)
{
    testing::registerClasses();
    ::olv::testing::TempDir tree;
    const std::string outside = tree.path("outside").str();
    // What Clean would delete, were it to follow the project's paths out of its folder.
    for (const char* name :
         {"App.exe", "App.pdb", "App.ilk", "App.lib", "App.exp", "a.obj", "vc60.pdb", "App.pch", "abs.exe",
          "abs.pdb", "abs.lib", "abs.exp", "imp.lib", "imp.exp", "res.res"})
        tree.write(String("outside/") + name, "keep");
    tree.write("proj/a.cpp", "int x;\n");
    tree.write("proj/res.rc", "\n");
    std::filesystem::create_directory_symlink(outside, tree.path("proj/linked").str());
    // Made by an earlier build inside the project: these go.
    tree.write("proj/Debug/App.exe", "made");
    tree.write("proj/Debug/App.pdb", "made");

    const auto readTarget = [&](const std::string& lines) {
        const std::string text =
            testing::crlf("!IF  \"$(CFG)\" == \"App - Win32 Debug\"\n" + lines +
                          "!ENDIF\n# Begin Group \"g\"\n# Begin Source File\nSOURCE=a.cpp\n"
                          "# End Source File\n# Begin Source File\nSOURCE=res.rc\n"
                          "# End Source File\n# End Group\n");
        const String path = tree.write("proj/App.dsp", text);
        Ref<BuildProject> project = testing::readProject(text, "App");
        project->setFileName(path);
        return project;
    };
    const std::vector<std::string> targets = {
        // "..": the intermediate and output folders lead out.
        "# PROP Intermediate_Dir \"..\\outside\"\n# PROP Output_Dir \"..\\outside\"\n# ADD LINK32 /nologo\n",
        // Absolute paths of the outputs.
        "# PROP Intermediate_Dir \"Debug\"\n# ADD LINK32 /out:\"" + outside + "/abs.exe\" /pdb:\"" + outside +
            "/abs.pdb\" /implib:\"" + outside + "/imp.lib\"\n",
        // A folder of the project that is a link to one outside.
        "# PROP Intermediate_Dir \"linked\"\n# PROP Output_Dir \"linked\"\n# ADD LINK32 /nologo\n",
        // Inside: the earlier build's outputs are deleted.
        "# PROP Intermediate_Dir \"Debug\"\n# PROP Output_Dir \"Debug\"\n# ADD LINK32 /nologo\n",
    };
    const std::set<std::string> before = filesUnder(tree.path());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const std::string& lines = targets[i];
        SCOPED_TRACE(lines);
        const Ref<BuildProject> project = readTarget(lines);
        const auto log = make<app::ProjectLog>();
        app::LogWriter writer(log.get());
        CppBuilder engine(testing::presetNamed("MinGW Gcc"));
        engine.setContext(project.get(), &writer);
        engine.clean(project->getTargetAt(0));
        const std::vector<std::string> said = testing::logLines(*log);
        EXPECT_THAT(said, ::testing::Each(HasSubstr("Not deleted (outside the project): ")));
        // The last target's paths all lie inside: nothing to say.
        EXPECT_EQ(said.empty(), i + 1 == targets.size()) << testing::joined(said);
    }
    std::set<std::string> after = filesUnder(tree.path());
    for (const std::string& file : before)
        if (file.find("/outside/") != std::string::npos)
            EXPECT_TRUE(after.count(file)) << file << " was deleted";
    EXPECT_FALSE(after.count(tree.path("proj/Debug/App.exe").str()));
    EXPECT_FALSE(after.count(tree.path("proj/Debug/App.pdb").str()));
    EXPECT_TRUE(after.count(tree.path("proj/a.cpp").str()));
}

TEST(CppBuildHostile, BuildsMakeNoFolderOutside)
{
    testing::registerClasses();
    ::olv::testing::TempDir tree;
    tree.write("proj/a.c", "int main(void) { return 0; }\n");
    const std::string text = testing::crlf(
        "!IF  \"$(CFG)\" == \"App - Win32 Debug\"\n# PROP Intermediate_Dir \"..\\..\\elsewhere\\obj\"\n"
        "# PROP Output_Dir \"" +
        tree.path("away").str() +
        "\"\n# ADD LINK32 /nologo\n!ENDIF\n# Begin Group \"g\"\n# Begin Source File\nSOURCE=a.c\n"
        "# End Source File\n# End Group\n");
    const String path = tree.write("proj/App.dsp", text);
    const Ref<BuildProject> project = testing::readProject(text, "App");
    project->setFileName(path);
    const testing::BuildRun run = testing::buildWith(testing::presetNamed("GNU gcc (this system)"),
                                                     project.get(), project->getTargetAt(0), false);
    EXPECT_FALSE(run.ok);
    EXPECT_THAT(run.lines, Contains(HasSubstr("Folder not made (outside the project): ")));
    EXPECT_FALSE(std::filesystem::exists(tree.path("away").str()));
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::path(tree.path().str()).parent_path() / "elsewhere"));
}

} // namespace
} // namespace olv::build
