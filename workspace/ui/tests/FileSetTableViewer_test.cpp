// The file table on the offscreen platform: a folder's own files as rows, the header alone
// for a folder of folders, the recent files, a cleared grid for anything else, and values
// asked only for rows on screen.
#include "workspace/FileLists.h"
#include "workspace/WorkspaceClasses.h"
#include "workspace/ui/FileSetTableViewer.h"
#include "workspace/ui/tests/ViewerTestSupport.h"

#include "app/actions/ui/DataObjectUI.h"
#include "app/actions/ui/RuntimeTypeUI.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

namespace olv::workspace::viewertest {
namespace {

// The rows are read back from the grid's model as text, so the tests compare what the viewer would
// show and not the file objects behind it.
class FileTableView : public FileTableTest {
protected:
    std::vector<std::string> column(int c)
    {
        // Rows are read from top to bottom, so a comparison checks the order as well as the names.
        std::vector<std::string> texts;
        for (int row = 0; row < model()->rowCount(); ++row)
            texts.push_back(cell(row, c));
        return texts;
    }
};

TEST_F(FileTableView, AFolderShowsItsOwnFilesUnderTheSixTitles)
{
    // Written out of order so that the expected a.txt before b.txt is not just the order of the
    // writes.
    dir.write("b.txt", "bb");
    dir.write("a.txt", "a");
    dir.write("sub/inner.txt", "x");
    Ref<RootFileSet> root = folder(dir.path());
    viewer->setObject(root.get());
    // Neither the folder "sub" nor the file in it gets a row.
    EXPECT_EQ(column(1), (std::vector<std::string>{"a.txt", "b.txt"}));
    // Eight columns, numbered 0 to 7: the six titled ones stand between two without a title.
    ASSERT_EQ(model()->columnCount(), 8);
    std::vector<std::string> titles;
    for (int c = 0; c < 8; ++c)
        titles.push_back(model()->headerData(c, Qt::Horizontal).toString().toStdString());
    EXPECT_EQ(titles,
              (std::vector<std::string>{"", "Name", "Diff", "Size", "Type", "Modified", "Created", ""}));
    EXPECT_EQ(viewer->getGrid()->getColumnStyle(3), 6);
    EXPECT_EQ(viewer->getGrid()->getColumnStyle(2), 5);
}

TEST_F(FileTableView, FoldersRecentFilesAndOtherObjects)
{
    dir.write("only/one/x.txt", "x");
    dir.write("only/two/y.txt", "y");
    dir.write("files/r1.txt", "1");
    dir.write("files/r2.txt", "2");
    Ref<RootFileSet> files = folder(dir.path("files"));
    // The children must be loaded before the files can be looked up by name below.
    files->loadChildren();
    auto recent = make<RecentFiles>();
    // r2.txt goes in first, so a list sorted by name would fail the check.
    recent->add(Ref<Object>(files->findDataFile("r2.txt")));
    recent->add(Ref<Object>(files->findDataFile("r1.txt")));

    struct Case {
        const char* what;
        Ref<Object> shown;
        std::vector<std::string> names;
    };
    // All cases use one viewer, so their order counts: the cleared grid follows two rows of recent
    // files, and the last folder shows that the viewer works again after being cleared.
    const Case cases[] = {
        {"a folder of folders shows the header alone", folder(dir.path("only")), {}},
        {"the recent files in their order", recent, {"r2.txt", "r1.txt"}},
        {"any other object clears the grid", make<ObjectString>("text"), {}},
        {"a folder after that", files, {"r1.txt", "r2.txt"}},
    };
    for (const Case& c : cases) {
        viewer->setObject(c.shown.get());
        EXPECT_EQ(column(1), c.names) << c.what;
        // Even with no rows the columns stay.
        EXPECT_EQ(model()->columnCount(), 8) << c.what;
    }
}

// The fields of a compiled resource, listed under its node, are records, not files: they show
// under the titles their handlers give, and a folder shown after them has the file titles again.
TEST_F(FileTableView, RecordsShowUnderTheirOwnTitles)
{
    // The handlers must be registered before the object is shown, since the titles and values of
    // its records come from them.
    app::registerRuntimeTypeUI(actions.get());
    app::registerDataObjectUI(actions.get());
    auto resource = make<ObjectVector>("5 - 101");
    resource->addDwordProp("DataSize", 192);
    resource->addDwordProp("HeaderSize", 32);
    viewer->setObject(resource.get());
    const auto titles = [&] {
        std::vector<std::string> out;
        // The first and the last column are left out as they have no title: with eight columns
        // this reads 1 to 6.
        for (int c = 1; c + 1 < model()->columnCount(); ++c)
            out.push_back(model()->headerData(c, Qt::Horizontal).toString().toStdString());
        return out;
    };
    EXPECT_EQ(titles(), (std::vector<std::string>{"m_name", "m_value"}));
    EXPECT_EQ(column(1), (std::vector<std::string>{"DataSize", "HeaderSize"}));
    // The numeric properties appear as decimal text.
    EXPECT_EQ(column(2), (std::vector<std::string>{"192", "32"}));

    dir.write("a.txt", "a");
    viewer->setObject(folder(dir.path()).get());
    // Showing a folder must also bring back the number of columns, not just the titles.
    EXPECT_EQ(titles(), (std::vector<std::string>{"Name", "Diff", "Size", "Type", "Modified", "Created"}));
    EXPECT_EQ(column(1), std::vector<std::string>{"a.txt"});
}

TEST_F(FileTableView, AHundredThousandFilesAskOnlyForRowsOnScreen)
{
    Ref<RootFileSet> big = folder(hundredThousandFiles());
    viewer->setObject(big.get());
    // The frame gives the table a real size of 800 by 400, so that only part of the rows can be on
    // screen.
    frame = showInFrame(viewer.get(), 800, 400);
    EXPECT_EQ(model()->rowCount(), 100000);
    // At least one row must have been asked for; otherwise the upper limits below would also hold
    // for a table that never drew anything.
    EXPECT_GT(handler.rows, 0);
    EXPECT_LT(handler.rows, 400);
    EXPECT_LT(handler.icons, 400);
    ui::testing::screenshot(frame->window(), "fileset-table");
}

} // namespace
} // namespace olv::workspace::viewertest
