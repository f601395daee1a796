// The file table against stat(1): names, sizes (a 5 GiB sparse file among them) and
// modification times of a folder's rows.
#include "workspace/WorkspaceClasses.h"
#include "workspace/ui/FileSetTableViewer.h"
#include "workspace/ui/tests/ViewerTestSupport.h"

#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace olv::workspace::viewertest {
namespace {

// Sets up files with known sizes and times, asks stat(1) about them and compares its lines with
// the table's rows one by one.
class FileViewersPeer : public FileTableTest {};

TEST_F(FileViewersPeer, FileTableRowsMatchStat)
{
    dir.write("notes.txt", "some notes\n");
    dir.write("with space.txt", "x");
    dir.mkdir("sub");
    // truncate sets the length without writing data, so 5 GiB cost hardly any disk space, yet the
    // size does not fit in 32 bits.
    testing::runPeer({"truncate", "-s", "5G", dir.path("huge.bin").str()});
    testing::runPeer({"touch", "-d", "2001-02-03 04:05:06", dir.path("notes.txt").str()});
    // Running in the folder makes stat print bare names, and the arguments stand in the order
    // expected of the rows.
    const std::string out =
        testing::runPeer({"stat", "-c", "%n %s %Y", "huge.bin", "notes.txt", "with space.txt"},
                         dir.path().str())
            .out;

    Ref<RootFileSet> root = folder(dir.path());
    viewer->setObject(root.get());
    // The folder "sub" gets no row.
    ASSERT_EQ(model()->rowCount(), 3);
    std::istringstream in(out);
    int row = 0;
    for (std::string line; std::getline(in, line); ++row) {
        // Fields are split from the right, because a name may hold blanks, as "with space.txt"
        // does.
        const std::size_t timeAt = line.rfind(' ');
        const std::size_t sizeAt = line.rfind(' ', timeAt - 1);
        const std::string name = line.substr(0, sizeAt);
        const std::int64_t size = std::stoll(line.substr(sizeAt + 1, timeAt - sizeAt - 1));
        const std::int64_t mtime = std::stoll(line.substr(timeAt + 1));
        EXPECT_EQ(cell(row, 1), name);
        EXPECT_EQ(cell(row, 3), app::groupDigits(size).str()) << name;
        Ref<VectorObject> values = viewer->getTable()->getRowValues(viewer->getTable()->getRowObject(row));
        auto* modified = dynamic_cast<Date*>(values->get(4));
        ASSERT_NE(modified, nullptr) << name;
        // The table's date counts milliseconds, stat counts seconds.
        EXPECT_EQ(modified->getTime() / 1000, mtime) << name;
        EXPECT_EQ(cell(row, 5), modified->toString().str());
    }
    EXPECT_EQ(row, 3);
}

} // namespace
} // namespace olv::workspace::viewertest
