// The archive commands of project folders and file links over archives GNU RCS made and
// reads: "Add Archives..." mirrors an archive folder into the workspace, and "Move Archive to
// Project", "Create Archive Directories" and "Delete Archive" leave archives that rlog still
// reads (or none where one was deleted), with ci and co working on in the work folder.
#include "rcs/ui/tests/ProjectUiSupport.h"

#include "platform/ui/MessageBox.h"
#include "testing/Peer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace olv::rcs {
namespace {

using olv::testing::PeerEnv;
using ::testing::HasSubstr;

class SourceControlCommandsPeer : public ::testing::Test, public testing::ProjectFixture {
protected:
    void SetUp() override
    {
        testing::startUi();
        m_env = {{"LOGNAME", "jim"}, {"USER", "jim"}, {"TZ", "UTC"}};
    }
    void TearDown() override { setSourceControlEnabled(false); }

    std::string at(const std::string& folder) { return archives().path(String(folder)).str(); }
    // A writable file in the archive server's folders.
    void writeFile(const std::string& name, const std::string& text)
    {
        archives().writeArchive(String(name), text);
        ::chmod(archives().path(String(name)).c_str(), 0644);
    }
    // A work file checked in by GNU ci into `archive` (relative to the folder), left unlocked.
    void checkIn(const std::string& folder, const std::string& name, const std::string& archive)
    {
        archives().mkdir(String(folder + "/RCS"));
        writeFile(folder + "/" + name, "text of " + name + "\n");
        olv::testing::runPeer({"ci", "-q", "-u", "-t-made by ci", "-mfirst", name, archive}, at(folder),
                              m_env);
    }
    olv::testing::PeerResult rlog(const std::string& archive)
    {
        return olv::testing::runPeerRaw({"rlog", archive}, {}, m_env);
    }
    // Runs the command with every browse dialog taking the node it opens at, and Yes to questions.
    std::uint8_t run(testing::ProjectActions& actions, Object* object, int id, Object* parent)
    {
        ui::ScopedModalHooks hooks;
        hooks->dialog = [](ui::DialogLayout& dialog) {
            dialog.pressButton(ui::DialogLayout::IDOK_ITEM);
        };
        hooks->messageBox = [this](const String& text, const String&, int) {
            boxes.push_back(text.str());
            return ui::IDYES;
        };
        return actions.run(object, id, parent);
    }

    PeerEnv m_env;
    std::vector<std::string> boxes;
};

TEST_F(SourceControlCommandsPeer, AddArchivesBuildsTheFoldersAndLinksOfGnuArchives)
{
    checkIn("w", "a.c", "RCS/a.c,v");
    checkIn("w", "Makefile", "RCS/Makefile,v");
    archives().mkdir("w/RCS/lib");
    checkIn("w", "x.c", "RCS/lib/x.c,v");
    const Ref<RootProject> root = boundRoot();
    // The work folder lies elsewhere and does not exist yet: the command makes it.
    Project* w = folder(root.get(), work().path("w"));
    testing::ProjectActions on(true);
    EXPECT_TRUE(run(on, w, kCmdAddArchives, root.get()) & app::ActionContext::CHILDREN_CHANGED);
    EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
    struct stat st {};
    EXPECT_EQ(::stat(work().path("w").c_str(), &st), 0);
    for (const char* name : {"a.c", "Makefile"}) {
        auto* link = dynamic_cast<SourceFile*>(w->findDataFileExactly(name));
        ASSERT_TRUE(link) << name;
        EXPECT_TRUE(link->resolveArchive(false)) << name;
        EXPECT_EQ(link->getArchive()->getRelativePath(), "/w/RCS/" + String(name));
    }
    EXPECT_EQ(w->findDataFileExactly("x.c"), nullptr);
    auto* lib = dynamic_cast<Project*>(w->findFileSetExactly("lib"));
    ASSERT_TRUE(lib);
    ASSERT_TRUE(lib->getArchiveSet(false));
    EXPECT_EQ(lib->getArchiveSet(false)->getRelativePath(), "/w/RCS/lib");
    auto* x = dynamic_cast<SourceFile*>(lib->findDataFileExactly("x.c"));
    ASSERT_TRUE(x);
    EXPECT_TRUE(x->resolveArchive(false));
    EXPECT_EQ(x->getArchive()->getRelativePath(), "/w/RCS/lib/x.c");
}

TEST_F(SourceControlCommandsPeer, MovedMadeAndDeletedArchivesAreAsGnuSeesThem)
{
    checkIn("w", "a.c", "RCS/a.c,v");
    checkIn("other", "x.c", "RCS/x.c,v");
    archives().mkdir("w2");
    const Ref<RootProject> root = boundRoot();
    // The work folders are the server's own folders, as GNU keeps RCS/ beside the work files.
    Project* w = folder(root.get(), String(at("w")));
    Project* w2 = folder(root.get(), String(at("w2")));
    w->scanDisk(false, false);
    writeFile("w/x.c", "text of x.c\n");
    auto* x = dynamic_cast<SourceFile*>(w->getOrCreateDataFile("x.c").get());
    auto* a = dynamic_cast<SourceFile*>(w->findDataFileExactly("a.c"));
    ASSERT_TRUE(x && a);
    x->setArchivePath("/other/RCS/x.c");
    ASSERT_TRUE(x->getArchive());
    testing::ProjectActions on(true);

    // Move Archive to Project: the archive joins w/RCS, where ci and co find it.
    run(on, x, kCmdMoveArchive, w);
    EXPECT_FALSE(archives().exists("other/RCS/x.c,v"));
    ASSERT_TRUE(archives().exists("w/RCS/x.c,v"));
    EXPECT_THAT(rlog(at("w/RCS/x.c,v")).out, HasSubstr("total revisions: 1"));
    olv::testing::runPeer({"co", "-q", "-f", "-l", "x.c"}, at("w"), m_env);
    olv::testing::runPeer({"sh", "-c", "echo more >> x.c"}, at("w"), m_env);
    olv::testing::runPeer({"ci", "-q", "-u", "-msecond", "x.c"}, at("w"), m_env);
    EXPECT_THAT(rlog(at("w/RCS/x.c,v")).out, HasSubstr("total revisions: 2"));
    EXPECT_EQ(olv::testing::runPeer({"co", "-q", "-p", "x.c"}, at("w"), m_env).out, "text of x.c\nmore\n");

    // Create Archive Directories: w2 gets its RCS folder, which ci then uses.
    EXPECT_FALSE(archives().exists("w2/RCS"));
    run(on, w2, kCmdCreateArchiveDirectories, root.get());
    EXPECT_TRUE(archives().exists("w2/RCS"));
    writeFile("w2/n.c", "new\n");
    olv::testing::runPeer({"ci", "-q", "-u", "-t-new", "-mfirst", "n.c"}, at("w2"), m_env);
    EXPECT_TRUE(archives().exists("w2/RCS/n.c,v"));
    EXPECT_EQ(rlog(at("w2/RCS/n.c,v")).exitCode, 0);

    // Delete Archive: a.c's archive goes after the question; x.c's stays readable.
    ASSERT_TRUE(a->resolveArchive(false));
    run(on, a, kCmdDeleteArchive, w);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_THAT(boxes[0], HasSubstr("with its 1 revisions"));
    EXPECT_FALSE(archives().exists("w/RCS/a.c,v"));
    EXPECT_NE(rlog(at("w/RCS/a.c,v")).exitCode, 0);
    EXPECT_EQ(a->getArchive(), nullptr);
    EXPECT_EQ(rlog(at("w/RCS/x.c,v")).exitCode, 0);
}

} // namespace
} // namespace olv::rcs
