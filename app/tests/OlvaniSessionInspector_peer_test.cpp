// The runtime inspector in a session: the "Process" tab's memory and classes.
#include "app/tests/OlvaniSession.h"

#include "testing/Peer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace olv::app::sessiontest {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The "Process" tab's memory: "Memory Map" with its timed "Memory Test", the pool nodes it
// opens listed under "Allocated Objects" with the file and line that made each, the pool table
// of "Fixed Memory", and "Virtual Memory" > "All" from the first region on.
TEST_F(OlvaniSession, ShowsTheMemoryOfTheProcessTab)
{
    const Session session =
        run("pane Process; select Memory Map > Memory Test; key Right; key Down; pause; "
            "select Memory Map > Objects; key Right; select Allocated Objects > ObjectFixedMemory; pause; "
            "select Memory Map > Fixed Memory; pause; select Virtual Memory > All; key Right; key Down; "
            "pause; 57665",
            {"process-memory-test.png", "process-pool-instances.png", "process-fixed-memory.png",
             "process-virtual-memory.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 5u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    // The first of the five timed lines.
    EXPECT_THAT(session.chunks[0].last("item"), ::testing::MatchesRegex("Object Random 64 = [0-9]+ msec"))
        << session.transcript();
    // The instance table of the pool nodes, with where each was made.
    EXPECT_THAT(session.chunks[1].last("view"), HasSubstr("DataObjectTableViewer")) << session.transcript();
    EXPECT_THAT(session.chunks[1].values("columns"), Contains("Object | File Name | Line | Pointer | "))
        << session.transcript();
    EXPECT_THAT(session.chunks[2].last("view"), HasSubstr("FixedMemoryTableViewer")) << session.transcript();
    EXPECT_THAT(session.chunks[2].values("columns"),
                Contains(StartsWith("Name | Element Size | Object Count | Alloc Calls | Free Calls")))
        << session.transcript();
    // The region at address 0 is the free gap below the program.
    EXPECT_THAT(session.chunks[3].last("item"), StartsWith("null, Size = ")) << session.transcript();
    EXPECT_THAT(session.chunks[3].last("item"), HasSubstr(", State = Free")) << session.transcript();
    for (const char* name : {"process-memory-test.png", "process-pool-instances.png",
                             "process-fixed-memory.png", "process-virtual-memory.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + name)) << name;
}

// The "Process" tab: "Classes" shows the class table beside the tree, a class of the
// inheritance forest is found under its bases, and a class's "Save To Table" creates its table
// on "TestDatabase".
TEST_F(OlvaniSession, ShowsTheClassesOfTheProcessTab)
{
    std::string database;
    const auto env = odbcConfig(m_work, &database);
    const Session session = run("pane Process; select Classes; pause; "
                                "select Inheritance > Object > DataObject > ObjectString; pause; "
                                "select Classes > ObjectString; popup Save To Table; 57665",
                                {"process-classes.png", "process-inheritance.png"}, {}, env);
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    EXPECT_THAT(session.chunks[0].last("selected"), StartsWith("ObjectClasses Classes("))
        << session.transcript();
    EXPECT_THAT(session.chunks[0].last("view"), HasSubstr("ClassTableViewer")) << session.transcript();
    EXPECT_EQ(session.chunks[1].last("selected"), "ObjectClass2 ObjectString") << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/process-classes.png"));
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/process-inheritance.png"));
    EXPECT_EQ(olv::testing::runPeer({"sqlite3", database, ".schema ObjectString"}).out,
              "CREATE TABLE IF NOT EXISTS \"ObjectString\" (\n\"m_value\" varchar(255)\n);\n");
}

} // namespace
} // namespace olv::app::sessiontest
