// Containers and archives in a session: a mailbox, a cabinet, and compound files (one made, a
// folder's backup, a message, chains that share sectors).
#include "app/tests/OlvaniSession.h"

#include "archives/tests/DbxFixtures.h"
#include "archives/tests/StgSharedChains.h"

#include "platform/runtime/FileBytes.h"
#include "testing/Peer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace olv::app::sessiontest {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A mailbox selected in the workspace shows its folder on the "Objects" tab and its records on
// "Binary"; its "Outlook Express" folder lists a file per message under it, a message opens as
// text, and the viewer's "Save As..." writes the message's text.
TEST_F(OlvaniSession, BrowsesAMailboxAndSavesAMessage)
{
    archives::testing::DbxSpec spec = archives::testing::dbxSampleSpec(3);
    spec.messages[0].text = archives::testing::dbxSampleMessage(0, 20);
    m_data.writeBytes("mail.dbx", archives::testing::writeDbxFixture(spec).bytes);
    const std::string data = m_data.path().str();
    const std::string saved = m_work.path("saved.mail").str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const std::string folder = root + " > mail.dbx > Outlook Express (3)";
    const Session session =
        run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + root +
                " > mail.dbx; tab Objects; pause; tab Binary; pause; " + folder + "; pause; " + folder +
                " > e-mail0.mail; tab View; pause; file " + saved + "; 57857; 57665",
            {"dbx-objects.png", "dbx-records.png", "dbx-folder.png", "dbx.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 5u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    EXPECT_THAT(session.linesWith("Error : "), ::testing::IsEmpty());
    EXPECT_EQ(session.chunks[0].last("selected"), "SourceFile " + data + "/mail.dbx") << session.transcript();
    EXPECT_EQ(session.chunks[0].last("tab"), "Objects");
    // The parse lists the folder; the record view comes up on "Binary".
    EXPECT_EQ(session.chunks[0].last("item"), "Outlook Express (3)");
    EXPECT_EQ(session.chunks[1].last("tab"), "Binary");
    EXPECT_THAT(session.chunks[1].last("view"), HasSubstr("TreeViewer")) << session.transcript();
    EXPECT_EQ(session.chunks[2].last("selected"), "RootDbxFileSet Outlook Express");
    EXPECT_EQ(session.chunks[3].last("selected"), "DbxDataFile Outlook Express/e-mail0.mail");
    EXPECT_EQ(session.chunks[3].last("tab"), "View");
    // "Save As..." writes the message's text as the mailbox holds it.
    EXPECT_EQ(m_work.read("saved.mail").str(), spec.messages[0].text);
    EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/dbx.png")));
}

// A cabinet gcab made, selected in the workspace: its records on the "Binary" tab; its
// members browse as a folder under the file, one opens on its tab, and "View Decompressed"
// from its popup opens the entry as a memory file.
TEST_F(OlvaniSession, BrowsesAndDecompressesACabinet)
{
    m_data.write("in/readme.txt", "A cabinet made by gcab.\n");
    m_data.write("in/docs/guide.txt", "Guide: every line of this member is read back from MSZIP blocks.\n");
    olv::testing::runPeer({"gcab", "-c", "-z", m_data.path("a.cab").str(), "readme.txt", "docs/guide.txt"},
                          m_data.path("in").str());
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const std::string member = root + " > a.cab > a.cab (2) > docs (1) > guide.txt";
    const Session session = run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + root +
                                    " > a.cab; tab Binary; key Right; pause; " + member + "; pause; " +
                                    member + "; popup Tools > View Decompressed; pause; 2206; 57665",
                                {"cab-tree.png", "cab-member.png", "cab.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 4u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(HasSubstr("Error : ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
        }
    EXPECT_EQ(session.chunks[0].last("selected"), "SourceFile " + data + "/a.cab") << session.transcript();
    EXPECT_EQ(session.chunks[0].last("tab"), "Binary");
    EXPECT_EQ(session.chunks[1].last("selected"), "CabDataFile a.cab/docs/guide.txt") << session.transcript();
    EXPECT_THAT(session.transcript(), HasSubstr("View Decompressed"));
    for (const char* screen : {"cab-tree.png", "cab-member.png", "cab.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

// A compound file gsf made, selected in the workspace: its "Storage" folder opens under it, its
// structure view comes up on "Binary" and "Enable Compression" from the file's popup marks it
// on disk; a folder's "Backup..." writes a compound file the dialog names, and a .msg that
// gsf made opens in the compound-document browser, where a stream opens into dump lines.
TEST_F(OlvaniSession, ShowsACompoundFileBacksUpAFolderAndBrowsesAMessage)
{
    m_data.write("in/Stream1", "A stream that gsf wrote.\n");
    m_data.write("in/Storage1/Small", "tiny");
    m_data.write("in/Storage1/Big", std::string(5000, 'b'));
    for (const char* name : {"made.stg", "made.msg"})
        olv::testing::runPeer({"gsf", "createole", m_data.path(name).str(), "Stream1", "Storage1"},
                              m_data.path("in").str());
    m_data.write("src/a.txt", "top\n");
    m_data.write("src/one/a.txt", "inner\n");
    const std::string data = m_data.path().str();
    const std::string backup = m_work.path("src-backup.stg").str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session = run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + root +
                                    " > made.stg > Storage > Storage1; " + root +
                                    " > made.stg; tab Binary; key Right; popup Enable Compression; pause; " +
                                    root + " > src; file " + backup + "; popup Tools > Backup...; " + root +
                                    " > made.msg; tab Custom; key Right; key Down; key Right; pause; 57665",
                                {"stg-view.png", "stg-browser.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(HasSubstr("Error : ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
        }
    EXPECT_EQ(session.chunks[0].last("selected"), "SourceFile " + data + "/made.stg") << session.transcript();
    EXPECT_EQ(session.chunks[0].last("tab"), "Binary");
    EXPECT_THAT(session.chunks[0].values("selected"), Contains(HasSubstr("Storage1")));
    // "Enable Compression" reached the file on disk; the backup holds the folder's tree.
    EXPECT_EQ(static_cast<unsigned char>(m_data.read("made.stg").str()[26]), 9u);
    EXPECT_TRUE(std::filesystem::exists(backup)) << session.transcript();
    EXPECT_EQ(session.chunks[1].last("tab"), "Custom");
    EXPECT_THAT(session.chunks[1].last("view"), HasSubstr("StgDocViewer")) << session.transcript();
    EXPECT_THAT(session.chunks[1].last("item"), StartsWith("Stream1 (25 bytes)")) << session.transcript();
    for (const char* screen : {"stg-view.png", "stg-browser.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

// A compound file gsf made, its mini stream's chain patched to run on into the chain of "Big"
// as a common spreadsheet writer leaves it: selected in the workspace, its storage opens, the
// log names the shared sectors, "Enable Compression" is refused with the reason in the log and
// the file left as it was, and its structure view shows the warning row after the header.
TEST_F(OlvaniSession, ReadsACompoundFileWhoseChainsShareSectors)
{
    m_data.write("in/Small", "tiny");
    m_data.write("in/Big", std::string(5000, 'b'));
    const String path = m_data.path("shared.stg");
    olv::testing::runPeer({"gsf", "createole", path.str(), "Small", "Big"}, m_data.path("in").str());
    const archives::testing::SharedChains joined = archives::testing::runMiniStreamInto(path, "Big");
    ASSERT_FALSE(joined.shared.empty());
    m_data.writeBytes("shared.stg", joined.bytes);
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session =
        run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + root +
                " > shared.stg > Storage; " + root +
                " > shared.stg; tab Binary; key Right; popup Enable Compression; key Down; "
                "key Down; pause; 57665",
            {"stg-shared.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    EXPECT_THAT(session.chunks[0].values("selected"), Contains(HasSubstr("Storage"))) << session.transcript();
    EXPECT_THAT(session.chunks[0].last("item"), StartsWith("Warning: sectors ")) << session.transcript();
    EXPECT_THAT(session.chunks[0].last("item"), HasSubstr("are shared by stream Root Entry and stream Big"));
    const std::vector<std::string> log = session.chunks[0].values("log");
    EXPECT_THAT(log, Contains(StartsWith("shared.stg: sectors "))) << session.transcript();
    EXPECT_THAT(log, Contains(HasSubstr("is not changed: sectors "))) << session.transcript();
    EXPECT_TRUE(readFileBytes(path) == joined.bytes);
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/stg-shared.png"));
}

} // namespace
} // namespace olv::app::sessiontest
