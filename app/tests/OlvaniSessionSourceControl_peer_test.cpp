// Source control in a session: a revision archive converted to a compound file and back, an archive
// server's tree, the "User" page, the archive menus and dialogs of folders and links, a link
// checked out and in with its status and label views, and its revisions as rlog lists them.
#include "app/tests/OlvaniSession.h"

#include "rcs/Project.h"
#include "rcs/RcsClasses.h"
#include "rcs/tests/RcsPeerSupport.h"
#include "workspace/WorkspaceClasses.h"

#include "testing/Peer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace olv::app::sessiontest {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A revision archive that GNU RCS made is converted into a compound file from the file's
// "Tools" commands, shown with its streams listed below its node and converted back;
// GNU co reads every revision of the result as of the original.
TEST_F(OlvaniSession, ConvertsARevisionArchiveBothWays)
{
    const olv::testing::PeerEnv env{{"LOGNAME", "alice"}, {"TZ", "UTC"}};
    const std::string data = m_data.path().str();
    m_data.write("hello.c", "int main(void)\n{\n    return 0;\n}\n");
    olv::testing::runPeer({"ci", "-q", "-l", "-i", "-t-greeting", "-mfirst", "hello.c"}, data, env);
    m_data.write("hello.c", "int main(void)\n{\n    return 1; /* @ */\n}\n");
    olv::testing::runPeer({"ci", "-q", "-u", "-msecond", "hello.c"}, data, env);
    olv::testing::runPeer({"co", "-q", "-l1.1", "-f", "hello.c"}, data, env);
    m_data.write("hello.c", "int main(void) { return 2; }\n");
    olv::testing::runPeer({"ci", "-q", "-mbranch", "hello.c"}, data, env);
    std::filesystem::remove(data + "/hello.c");

    const std::string top = std::filesystem::path(data).filename().string();
    const std::string root = "select $/ > " + top;
    const std::string archive = data + "/hello.c,v";
    const std::string converted = archive + ".stg";
    const std::string back = data + "/back.c,v";
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root + " > hello.c,v; file " +
                converted + "; 1015; " + root + "; 1412; " + root + " > hello.c,v.stg > Storage; pause; " +
                root + " > hello.c,v.stg; file " + back + "; 1016; 57665",
            {"session-8-compound-archive.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    EXPECT_THAT(session.chunks[0].values("log"), Contains("Converted " + archive + " to " + converted))
        << session.transcript();
    // The compound file opens on its root storage, whose streams the folder table lists.
    EXPECT_THAT(session.chunks[0].last("selected"), StartsWith("RootStgFileSet"));
    EXPECT_THAT(session.chunks[0].last("view"), HasSubstr("FileSetTableViewer"));
    EXPECT_THAT(session.chunks[1].values("log"), Contains("Converted " + converted + " to " + back));

    for (const char* revision : {"1.1", "1.2", "1.1.1.1"}) {
        const auto original =
            olv::testing::runPeer({"co", "-q", "-p", std::string("-r") + revision, archive}, data, env);
        const auto result =
            olv::testing::runPeer({"co", "-q", "-p", std::string("-r") + revision, back}, data, env);
        EXPECT_EQ(result.out, original.out) << revision;
    }
}

// A workspace file whose root names the archive server, as the program saves one.
void writeWorkspace(const std::string& file, const std::string& server)
{
    workspace::registerWorkspaceClasses();
    rcs::registerRcsClasses();
    auto root = make<rcs::RootProject>("$/", nullptr);
    root->setServer(String(server), String(), String());
    root->saveObject(String(file));
}

TEST_F(OlvaniSession, ArchivesTabBrowsesTheServersArchiveTree)
{
    // The user's own archive folder, the server "local" of a new server list, holds archives
    // GNU made: w/RCS/a.c,v (locked by its maker) and w/RCS/b.c,v.
    const std::string xdg = m_data.path("xdg").str();
    const std::string archives = xdg + "/olvani-vantrel/archives";
    std::filesystem::create_directories(archives + "/w/RCS");
    m_data.write("xdg/olvani-vantrel/archives/w/a.c", "int a;\n");
    m_data.write("xdg/olvani-vantrel/archives/w/b.c", "int b;\n");
    olv::testing::runPeer({"ci", "-q", "-i", "-t-made by ci", "-mfirst", "a.c", "b.c"}, archives + "/w");
    olv::testing::runPeer({"co", "-q", "-l", "a.c"}, archives + "/w");
    const std::string bound = m_work.path("bound.src").str(), unknown = m_work.path("unknown.src").str();
    writeWorkspace(bound, "local");
    writeWorkspace(unknown, "nowhere");

    const Session session =
        run("file " + bound + "; 57601; pane Archives; select $/ > w > RCS > a.c; pause; file " + unknown +
                "; no; 57601; 57665",
            {"session-8-archives.png"}, {"--source-control"}, {{"XDG_DATA_HOME", xdg}});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    EXPECT_THAT(session.chunks[0].values("log"), Contains("Opened " + bound));
    EXPECT_THAT(session.chunks[0].values("log"), ::testing::Not(Contains(HasSubstr("Archive server"))));
    EXPECT_EQ(session.chunks[0].last("selected"), "FileArchive " + archives + "/w/RCS/a.c");
    // A root naming a server the list lacks binds to nothing, and the log says why.
    EXPECT_THAT(session.chunks[1].values("log"), Contains("No archive server named \"nowhere\""));
}

// Source control is on by default: the "User" page binds a new workspace to the server "local",
// the pages and the archive tree are shown, and a work folder added then binds to its archives.
TEST_F(OlvaniSession, UserPageBindsTheWorkspaceToItsServer)
{
    const std::string xdg = m_data.path("xdg").str();
    const std::string archives = xdg + "/olvani-vantrel/archives";
    std::filesystem::create_directories(archives + "/w/RCS");
    m_data.write("xdg/olvani-vantrel/archives/w/a.c", "int a;\n");
    olv::testing::runPeer({"ci", "-q", "-i", "-t-made by ci", "-mfirst", "a.c"}, archives + "/w");
    m_data.write("w/a.c", "int a;\n");
    const std::string work = m_data.path("w").str();
    const std::string saved = m_work.path("bound.src").str();

    const Session session =
        run("form page User, 3=jim, 7=local, pause, page Servers, pause; 2202; pane Archives; "
            "select $/ > w > RCS > a.c; pause; pane Workspace; select $/; folder " +
                work + "; 1410; select $/ > w; 1412; select $/ > w > a.c; pause; file " + saved +
                "; 57604; 57665",
            {"session-9-user.png", "session-9-servers.png", "session-9-archives.png", "session-9-bound.png"},
            {}, {{"XDG_DATA_HOME", xdg}});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 5u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
        }
    EXPECT_THAT(session.chunks[2].lines, Contains("olvani: form Settings -> ok")) << session.transcript();
    EXPECT_EQ(session.chunks[2].last("selected"), "FileArchive " + archives + "/w/RCS/a.c");
    EXPECT_EQ(session.chunks[3].last("selected"), "SourceFile " + work + "/a.c");
    // The folder was bound to the server's w/RCS when it was added: the saved name says so.
    workspace::registerWorkspaceClasses();
    rcs::registerRcsClasses();
    const auto root = ref_cast<rcs::RootProject>(DataObject::loadObject(String(saved), "RootProject"));
    ASSERT_TRUE(root) << session.transcript();
    EXPECT_EQ(root->getServer(), "local");
    EXPECT_EQ(root->getUserName(), "jim");
    auto* folder = dynamic_cast<rcs::Project*>(root->findFileSet("w"));
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->getArchiveSetName(), "/w/RCS");
}

// The menus and dialogs of source-control folders and links: the "Archives" sub-menu of a
// folder, Insert making a sub-folder through "Folder Properties", "Add Archives..." bringing in
// the links of a GNU-made archive folder, a link's "File Link Properties" and "View Diff".
TEST_F(OlvaniSession, FolderAndFileLinkMenusReachTheArchives)
{
    const std::string xdg = m_data.path("xdg").str();
    const std::string archives = xdg + "/olvani-vantrel/archives";
    std::filesystem::create_directories(archives + "/w/RCS");
    m_data.write("xdg/olvani-vantrel/archives/w/a.c", "int a;\n");
    m_data.write("xdg/olvani-vantrel/archives/w/b.c", "int b;\n");
    olv::testing::runPeer({"ci", "-q", "-i", "-t-made by ci", "-mfirst", "a.c", "b.c"}, archives + "/w");
    m_data.write("w/a.c", "int a = 1;\n");
    m_data.write("w/b.c", "int b;\n");
    const std::string work = m_data.path("w").str();
    const std::string bound = m_work.path("bound.src").str(), saved = m_work.path("saved.src").str();
    writeWorkspace(bound, "local");

    const Session session =
        run("file " + bound + "; 57601; select $/; folder " + work +
                "; 1410; select $/ > w; popup Archives; form 3=lib, pause; key Insert; select $/ > w; form "
                "pause; "
                "popup Archives Administration > Add Archives...; select $/ > w > a.c; form pause; popup "
                "Properties...; "
                "popup File Administration > Archive Administration > View Diff; pause; file " +
                saved + "; 57604; 57665",
            {"session-10-archives-menu.png", "session-10-folder-properties.png",
             "session-10-browse-archives.png", "session-10-link-properties.png", "session-10-view-diff.png"},
            {"--source-control"}, {{"XDG_DATA_HOME", xdg}});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 6u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(HasSubstr("cannot be shown")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
        }
    const std::string all = session.transcript();
    EXPECT_THAT(all, HasSubstr("olvani: form Folder Properties -> ok"));
    EXPECT_THAT(all, HasSubstr("olvani: form Browse -> ok"));
    EXPECT_THAT(all, HasSubstr("olvani: form File Link Properties -> ok"));
    EXPECT_EQ(session.chunks[4].last("selected"), "SourceFile " + work + "/a.c") << all;

    // The saved workspace holds the new folder and the links "Add Archives..." made.
    workspace::registerWorkspaceClasses();
    rcs::registerRcsClasses();
    const auto root = ref_cast<rcs::RootProject>(DataObject::loadObject(String(saved), "RootProject"));
    ASSERT_TRUE(root) << all;
    auto* folder = dynamic_cast<rcs::Project*>(root->findFileSet("w"));
    ASSERT_TRUE(folder) << all;
    EXPECT_TRUE(folder->findFileSet("lib")) << all;
    EXPECT_TRUE(folder->findDataFile("a.c")) << all;
    EXPECT_TRUE(folder->findDataFile("b.c")) << all;
}

// A link of a bound work folder checked out, edited, checked in with a comment and a label,
// got again, and its folder's status and label views; GNU RCS then reads the archive.
TEST_F(OlvaniSession, ChecksALinkOutAndInAndShowsTheStatusAndLabelViews)
{
    const std::string xdg = m_data.path("xdg").str();
    const std::string archives = xdg + "/olvani-vantrel/archives";
    std::filesystem::create_directories(archives + "/w/RCS");
    m_data.write("xdg/olvani-vantrel/archives/w/a.c", "int a;\n");
    olv::testing::runPeer({"ci", "-q", "-i", "-t-made by ci", "-mfirst", "a.c"}, archives + "/w");
    m_data.write("w/a.c", "int a;\n");
    const std::string work = m_data.path("w").str();
    const std::string bound = m_work.path("bound.src").str();
    writeWorkspace(bound, "local");
    // The user edits the checked-out file while the check-out dialog's screenshot is taken.
    m_onPause = [&](std::size_t pause) {
        if (pause == 1)
            m_data.write("w/a.c", "int a = 2;\n");
    };
    const std::string link = "select $/ > w > a.c";
    const Session session =
        run("file " + bound + "; 57601; select $/; folder " + work + "; 1410; select $/ > w; 1412; " + link +
                "; form pause; popup Check Out..; pause; " + link +
                "; form 10=typed in the session, 8=SESSION_1, pause; popup Check In...; " + link +
                "; form pause; popup Get..; select $/ > w; popup Archives > Show Status View...; pause; "
                "select $/ > w; popup Archives > Show Label View...; pause; 57665",
            {"session-11-check-out.png", "session-11-edited.png", "session-11-check-in.png",
             "session-11-get.png", "session-11-status-view.png", "session-11-label-view.png"},
            {"--source-control"}, {{"XDG_DATA_HOME", xdg}});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 7u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(HasSubstr("cannot be shown")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
        }
    const std::string all = session.transcript();
    EXPECT_THAT(all, HasSubstr("olvani: form Check Out Options -> ok"));
    EXPECT_THAT(all, HasSubstr("olvani: form Check In Options -> ok"));
    EXPECT_THAT(all, HasSubstr("olvani: form Get Options -> ok"));
    const std::string log = olv::testing::runPeer({"rlog", "a.c"}, archives + "/w").out;
    EXPECT_THAT(log, HasSubstr("typed in the session"));
    EXPECT_THAT(log, HasSubstr("SESSION_1: 1.2"));
    EXPECT_EQ(olv::testing::runPeer({"co", "-q", "-p", "-r1.2", "a.c"}, archives + "/w").out, "int a = 2;\n");
}

// A link of a bound work folder whose archive GNU RCS made with a branch, a label and a lock:
// its "Revisions" tab lists what rlog lists, in rlog's order, and shows the work file's
// differences from a revision from its popup.
TEST_F(OlvaniSession, ShowsALinksRevisionsAsRlogListsThem)
{
    const std::string xdg = m_data.path("xdg").str();
    const std::string archives = xdg + "/olvani-vantrel/archives";
    std::filesystem::create_directories(archives + "/w/RCS");
    const olv::testing::PeerEnv env{{"LOGNAME", "alice"}, {"TZ", "UTC"}};
    const auto ci = [&](const std::string& text, const std::vector<std::string>& argv) {
        m_data.write("xdg/olvani-vantrel/archives/w/a.c", text);
        olv::testing::runPeer(argv, archives + "/w", env);
    };
    ci("one\n", {"ci", "-q", "-i", "-t-", "-d2001/02/03 04:05:06", "-mfirst", "a.c"});
    olv::testing::runPeer({"co", "-q", "-l", "a.c"}, archives + "/w", env);
    ci("one\ntwo\n", {"ci", "-q", "-nREL_1", "-msecond", "a.c"});
    olv::testing::runPeer({"co", "-q", "-l", "a.c"}, archives + "/w", env);
    ci("one\ntwo\nthree\n", {"ci", "-q", "-mthird", "a.c"});
    olv::testing::runPeer({"co", "-q", "-l1.2", "a.c"}, archives + "/w", env);
    ci("one\nbranch\n", {"ci", "-q", "-f", "-r1.2.1", "-mon a branch", "a.c"});
    olv::testing::runPeer({"co", "-q", "-l1.3", "a.c"}, archives + "/w", env);
    m_data.write("w/a.c", "one\ntwo\nfour\n");
    const std::string work = m_data.path("w").str();
    const std::string bound = m_work.path("bound.src").str();
    writeWorkspace(bound, "local");

    const Session session =
        run("file " + bound + "; 57601; select $/; folder " + work + "; 1410; select $/ > w; 1412; " +
                "select $/ > w > a.c; tab Revisions; pause; popup Differences from Work File; pause; 57665",
            {"session-revisions.png", "session-revisions-differences.png"}, {"--source-control"},
            {{"XDG_DATA_HOME", xdg}});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    EXPECT_EQ(session.chunks[0].last("tab"), "Revisions") << session.transcript();

    // "number date author state [locker]" of each row against rlog's listing.
    const std::vector<std::string>& lines0 = session.chunks[0].lines;
    const auto lastStep = std::find_if(lines0.rbegin(), lines0.rend(), [](const std::string& line) {
                              return line.rfind("olvani: step ", 0) == 0;
                          }).base();
    std::vector<std::string> listed;
    for (auto line = lastStep; line != lines0.end(); ++line) {
        if (line->rfind("olvani: row ", 0) != 0)
            continue;
        std::vector<std::string> cells;
        const std::string row = line->substr(12);
        for (std::size_t at = 0;;) {
            const std::size_t bar = row.find(" | ", at);
            cells.push_back(row.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
            if (bar == std::string::npos)
                break;
            at = bar + 3;
        }
        ASSERT_GE(cells.size(), 5u) << row;
        const std::string entry = cells[0] + " " + cells[1] + " " + cells[2] + " " + cells[3];
        listed.push_back(cells[4].empty() ? entry : entry + " " + cells[4]);
    }
    const std::vector<std::string> rlog =
        rcs::testing::rlogRevisions(olv::testing::runPeer({"rlog", "a.c"}, archives + "/w", env).out);
    ASSERT_EQ(rlog.size(), 4u);
    EXPECT_EQ(listed, rlog) << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-revisions-differences.png"));
}

} // namespace
} // namespace olv::app::sessiontest
