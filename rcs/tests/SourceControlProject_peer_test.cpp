// A work folder whose RCS/ archives GNU RCS made, opened as a workspace bound to the archive
// server above it: every link binds to its archive, locks GNU takes and gives back show
// between two refreshes, and the revisions and differences a link reads are GNU's own.
#include "rcs/Project.h"
#include "rcs/tests/ProjectTestSupport.h"
#include "rcs/tests/RcsPeerSupport.h"

#include "platform/runtime/Streams.h"

#include <gtest/gtest.h>

namespace olv::rcs {
namespace {

using olv::testing::PeerEnv;

class SourceControlProjectPeer : public ::testing::Test, public testing::ProjectFixture {
protected:
    void SetUp() override
    {
        registerRcsClasses();
        m_env = {{"LOGNAME", systemUserName().str()}, {"USER", systemUserName().str()}, {"TZ", "UTC"}};
        archives().mkdir("w/RCS");
    }
    std::string w() const { return const_cast<SourceControlProjectPeer*>(this)->archives().path("w").str(); }
    std::string gnu(const std::vector<std::string>& argv) const
    {
        return olv::testing::runPeer(argv, w(), m_env).out;
    }
    void write(const std::string& name, const std::string& text)
    {
        archives().writeArchive(String("w/" + name), text);
        ::chmod(archives().path(String("w/" + name)).c_str(), 0644);
    }
    // The work folder "w" opened below a root bound to the server, its files scanned.
    Project* openWorkFolder(const Ref<RootProject>& root)
    {
        Project* folder = ProjectFixture::folder(root.get(), String(w()));
        EXPECT_TRUE(folder);
        if (folder)
            folder->scanDisk(false, false);
        return folder;
    }
    static std::string text(const Ref<InputStream>& in)
    {
        if (!in)
            return "(none)";
        const std::vector<std::uint8_t> bytes = readAll(*in);
        return std::string(bytes.begin(), bytes.end());
    }

    PeerEnv m_env;
};

TEST_F(SourceControlProjectPeer, EveryLinkBindsToItsGnuArchive)
{
    const std::vector<std::string> names = {"a.c", "b.h", "Makefile", "notes.txt"};
    for (const std::string& name : names) {
        write(name, "text of " + name + "\n");
        gnu({"ci", "-q", "-u", "-t-made by ci", "-mfirst", name});
    }
    write("loose.c", "no archive\n");
    const Ref<RootProject> root = boundRoot();
    root->setServer(server(), systemUserName(), String());
    Project* folder = openWorkFolder(root);
    ASSERT_TRUE(folder);
    ASSERT_EQ(folder->getFileCount(), static_cast<int>(names.size()) + 1);
    for (int i = 0; i < folder->getFileCount(); ++i) {
        auto* link = dynamic_cast<SourceFile*>(folder->getFile(i));
        ASSERT_TRUE(link);
        link->refreshStatus();
        if (link->getFileName() == "loose.c") {
            EXPECT_EQ(link->getStatus(), SourceFile::kNoArchive);
            continue;
        }
        ASSERT_TRUE(link->getArchive()) << link->getFileName().str();
        EXPECT_EQ(link->getArchive()->getRelativePath(), "/w/RCS/" + link->getFileName());
        EXPECT_EQ(link->getArchiveName(), "");
        EXPECT_FALSE(link->isLocked());
    }
    EXPECT_EQ(folder->getArchiveSet(false)->getRelativePath(), "/w/RCS");
}

TEST_F(SourceControlProjectPeer, LocksFollowGnuBetweenRefreshes)
{
    write("a.c", "one\n");
    gnu({"ci", "-q", "-u", "-t-made by ci", "-mfirst", "a.c"});
    const Ref<RootProject> root = boundRoot();
    root->setServer(server(), systemUserName(), String());
    auto* link = dynamic_cast<SourceFile*>(openWorkFolder(root)->findDataFile("a.c"));
    ASSERT_TRUE(link);
    for (const auto& [command, locked] : std::vector<std::pair<std::string, bool>>{
             {"", false}, {"-l", true}, {"-u", false}, {"-l", true}, {"-u", false}}) {
        if (!command.empty())
            gnu({"rcs", "-q", command, "a.c"});
        link->refreshStatus();
        EXPECT_EQ(link->isLocked(), locked) << "after rcs " << command;
    }
    // Locks of another user are not the project user's.
    gnu({"rcs", "-q", "-l", "a.c"});
    root->setServer(server(), "somebody-else", String());
    link->refreshStatus();
    EXPECT_FALSE(link->isLocked());
}

TEST_F(SourceControlProjectPeer, RevisionsAndDifferencesAreGnus)
{
    std::string body = "first line\n$Revision$ by $Author$\n";
    write("a.c", body);
    gnu({"ci", "-q", "-u", "-t-made by ci", "-m1", "a.c"});
    for (int rev = 2; rev <= 4; ++rev) {
        gnu({"co", "-q", "-l", "a.c"});
        body += "line of revision " + std::to_string(rev) + "\n";
        if (rev == 3)
            body.replace(0, 5, "FIRST");
        write("a.c", body);
        gnu({"ci", "-q", "-u", "-m" + std::to_string(rev), "a.c"});
    }
    const Ref<RootProject> root = boundRoot();
    root->setServer(server(), systemUserName(), String());
    auto* link = dynamic_cast<SourceFile*>(openWorkFolder(root)->findDataFile("a.c"));
    ASSERT_TRUE(link && link->resolveArchive(false));
    for (const char* rev : {"1.1", "1.2", "1.3", "1.4"})
        EXPECT_EQ(text(link->openRevision(rev)), gnu({"co", "-q", "-p", std::string("-r") + rev, "a.c"}))
            << rev;

    // Unchanged, there is no difference; changed, the edit script is rcsdiff's, and the file
    // view's comparison the one that turns the work file into the tip, as diff -n gives it.
    EXPECT_EQ(link->openRevision(""), nullptr);
    EXPECT_EQ(link->openDiff(), nullptr);
    const std::string tip = gnu({"co", "-q", "-p", "a.c"});
    // The work file as GNU left it, keywords expanded, then edited.
    std::string changed = tip;
    changed.replace(changed.find("line of revision 2"), 18, "a changed line");
    changed += "and one more\n";
    ::chmod(archives().path("w/a.c").c_str(), 0644);
    write("a.c", changed);
    const olv::testing::PeerResult diff =
        olv::testing::runPeerRaw({"rcsdiff", "-q", "-n", "a.c"}, w(), m_env);
    EXPECT_EQ(diff.exitCode, 1) << diff.err;
    EXPECT_EQ(text(link->openDiff()), diff.out);
    write("tip.txt", tip);
    const olv::testing::PeerResult back =
        olv::testing::runPeerRaw({"diff", "-a", "-n", "a.c", "tip.txt"}, w(), m_env);
    EXPECT_EQ(back.exitCode, 1) << back.err;
    EXPECT_EQ(text(link->openRevision("")), back.out);
    // A revision the archive lacks fails quietly: no text, and the state is unknown.
    EXPECT_EQ(link->openRevision("9.9"), nullptr);
    EXPECT_EQ(link->getStatus(), SourceFile::kUnknown);
}

} // namespace
} // namespace olv::rcs
