// The "Revisions" viewer over archives GNU RCS made: the rows rlog lists, in its order and
// with its dates, authors, states and lockers; the labels and branches of each; a revision's
// text as co gives it; the work file's differences from a revision; and files it does not
// take (a link without an archive, a plain folder's ",v" file). The file view shows it as
// "Revisions" for a bound link only.
#include "rcs/ui/RevisionViewer.h"

#include "rcs/ui/tests/WorkFolderSupport.h"

#include "app/actions/ui/DocViewerRegistry.h"
#include "app/actions/ui/ObjectTableViewer.h"
#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"
#include "workspace/ui/RevisionDifferences.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::rcs {
namespace {

using ::testing::ElementsAre;

class RevisionViewerPeer : public testing::WorkFolderFixture {
protected:
    void SetUp() override
    {
        WorkFolderFixture::SetUp();
        registerRevisionViewer(nullptr);
        viewer = make<RevisionViewer>();
    }
    // An archive of a.c: 1.1 to 1.3 by two users, a branch 1.2.1 of two revisions, a second
    // branch from 1.1, a label on 1.2 and a lock on 1.3.
    void makeArchive()
    {
        const olv::testing::PeerEnv bob{{"LOGNAME", "bob"}, {"USER", "bob"}, {"TZ", "UTC"}};
        const auto ci = [&](const std::string& text, const std::vector<std::string>& argv,
                            const olv::testing::PeerEnv& env) {
            write("a.c", text);
            olv::testing::runPeer(argv, w(), env);
        };
        ci("one\n", {"ci", "-q", "-i", "-t-", "-d2001/02/03 04:05:06", "-mfirst", "a.c"}, m_env);
        olv::testing::runPeer({"co", "-q", "-l", "a.c"}, w(), m_env);
        ci("one\ntwo\n", {"ci", "-q", "-nREL_1", "-msecond\nin two lines", "a.c"}, m_env);
        olv::testing::runPeer({"rcs", "-q", "-U", "a.c"}, w(), m_env);
        olv::testing::runPeer({"co", "-q", "-l", "a.c"}, w(), bob);
        ci("one\ntwo\nthree\n", {"ci", "-q", "-mthird", "a.c"}, bob);
        olv::testing::runPeer({"co", "-q", "-l1.2", "a.c"}, w(), bob);
        ci("one\nbranch\n", {"ci", "-q", "-f", "-r1.2.1", "-mon a branch", "a.c"}, bob);
        olv::testing::runPeer({"co", "-q", "-l1.2.1.1", "a.c"}, w(), bob);
        ci("one\nbranch two\n", {"ci", "-q", "-f", "-mbranch again", "a.c"}, bob);
        olv::testing::runPeer({"co", "-q", "-l1.1", "a.c"}, w(), bob);
        ci("old\n", {"ci", "-q", "-f", "-r1.1.1", "-mfrom the first", "a.c"}, bob);
        olv::testing::runPeer({"co", "-q", "-l1.3", "a.c"}, w(), bob);
    }
    // "number date author state [locker]" of each revision rlog lists, in its order.
    std::vector<std::string> rlogRows() { return testing::rlogRevisions(gnu({"rlog", "a.c"})); }
    // The same of the viewer's table, read as the grid shows it.
    std::vector<std::string> tableRows()
    {
        std::vector<std::string> rows;
        QAbstractItemModel* model = viewer->getTable()->getGrid()->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            const auto cell = [&](int c) {
                return model->index(r, c).data().toString().toStdString();
            };
            std::string row = cell(1) + " " + cell(2) + " " + cell(3) + " " + cell(4);
            rows.push_back(cell(5).empty() ? row : row + " " + cell(5));
        }
        return rows;
    }

    // The row of a revision, -1 when the table has none.
    int rowOf(const std::string& number)
    {
        for (int r = 0; r < viewer->getRevisionCount(); ++r)
            if (viewer->getRow(r)->toString() == number)
                return r;
        return -1;
    }

    Ref<RevisionViewer> viewer;
};

TEST_F(RevisionViewerPeer, ListsTheRevisionsRlogListsInItsOrder)
{
    makeArchive();
    SourceFile* a = open("a.c");
    ASSERT_TRUE(a);
    viewer->setObject(a);
    ASSERT_EQ(viewer->getObject(), a);
    const std::vector<std::string> expected = rlogRows();
    ASSERT_EQ(expected.size(), 6u);
    EXPECT_EQ(tableRows(), expected);

    // Labels, branches and the first line of the log, by revision.
    std::map<std::string, std::vector<std::string>> extra;
    QAbstractItemModel* model = viewer->getTable()->getGrid()->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        const auto cell = [&](int c) {
            return model->index(r, c).data().toString().toStdString();
        };
        extra[cell(1)] = {cell(6), cell(7), cell(8)};
    }
    EXPECT_THAT(extra["1.2"], ElementsAre("REL_1", "1.2.1", "second ..."));
    EXPECT_THAT(extra["1.1"], ElementsAre("", "1.1.1", "first"));
    EXPECT_THAT(extra["1.2.1.2"], ElementsAre("", "", "branch again"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Revision");
}

TEST_F(RevisionViewerPeer, ShowsARevisionsTextAndItsDifferencesFromTheWorkFile)
{
    makeArchive();
    SourceFile* a = open("a.c");
    viewer->setObject(a);
    ASSERT_GT(viewer->getRevisionCount(), 3);
    // The head's text comes up with the file; another row shows its own, as co gives them.
    EXPECT_EQ(viewer->getShownRow(), 0);
    EXPECT_EQ(viewer->getTextView()->getText(), gnu({"co", "-q", "-p", "a.c"}));
    const int branch = rowOf("1.2.1.1");
    ASSERT_GE(branch, 0);
    viewer->getTable()->getGrid()->setCurrentCell(branch + 1, 1);
    EXPECT_EQ(viewer->getShownRow(), branch);
    EXPECT_EQ(viewer->getTextView()->getText(), gnu({"co", "-q", "-p", "-r1.2.1.1", "a.c"}));
    EXPECT_TRUE(viewer->getTextView()->isReadOnly());

    // The work file against 1.1 ("one"): "two" and "four" are the work file's own, marked.
    ::chmod(path("a.c").c_str(), 0644);
    write("a.c", "one\ntwo\nfour\n");
    ASSERT_TRUE(viewer->showDifferences(rowOf("1.1")));
    EXPECT_TRUE(viewer->isShowingDifferences());
    EXPECT_EQ(viewer->getTextView()->getText(), "one\ntwo\nfour\n");
    EXPECT_FALSE(viewer->getTextView()->hasInsertedRows());
    EXPECT_EQ(viewer->getTextView()->getTextData()->getMarkedRows(), (std::vector<int>{1, 2}));
    // Against 1.3 ("three" in place of "four"): "four" is marked, "three" comes in read-only.
    ASSERT_TRUE(viewer->showDifferences(rowOf("1.3")));
    EXPECT_TRUE(viewer->getTextView()->hasInsertedRows());
    EXPECT_EQ(viewer->getTextView()->getTextData()->getMarkedRows(), std::vector<int>{2});
    EXPECT_EQ(viewer->getTextView()->getRowString(3), "three");
    EXPECT_TRUE(viewer->getTextView()->getTextData()->isRowReadOnly(3));
    // Selecting a row shows texts again.
    viewer->getTable()->getGrid()->setCurrentCell(1, 1);
    EXPECT_FALSE(viewer->isShowingDifferences());
    EXPECT_EQ(viewer->getTextView()->getText(), gnu({"co", "-q", "-p", "-r1.3", "a.c"}));
}

TEST_F(RevisionViewerPeer, TakesOnlyFilesWithAnArchive)
{
    makeArchive();
    write("plain.c", "int x;\n");
    SourceFile* plain = open("plain.c");
    ASSERT_TRUE(plain);
    viewer->setObject(plain);
    EXPECT_EQ(viewer->getObject(), nullptr);
    EXPECT_EQ(viewer->getRevisionCount(), 0);

    // A ",v" file of a plain folder is a file like any other.
    olv::testing::TempDir elsewhere;
    elsewhere.write("a.c,v", read("RCS/a.c,v"));
    auto root = make<workspace::RootFileSet>(elsewhere.path(), make<workspace::DirFileSetType>());
    root->loadChildren();
    viewer->setObject(root->findDataFile("a.c,v"));
    EXPECT_EQ(viewer->getObject(), nullptr);

    // An archive of the archive tree shows its revisions, with nothing to compare them with.
    SourceFile* a = open("a.c");
    ASSERT_TRUE(a->resolveArchive(false));
    viewer->setObject(a->getArchive());
    EXPECT_EQ(viewer->getObject(), a->getArchive());
    EXPECT_EQ(viewer->getRevisionCount(), 6);
    EXPECT_FALSE(viewer->showDifferences(0));
    viewer->setObject(nullptr);
    EXPECT_EQ(viewer->getObject(), nullptr);
}

// The file view asks the registry for the viewer of exactly the file's class: a link's and an
// archive's is this one, a plain file's none.
TEST_F(RevisionViewerPeer, TheRegistryGivesItForLinksAndArchives)
{
    app::registerDocViewerRegistryClasses();
    auto registry =
        queryInterface<app::IDocViewerRegistry>(globalRuntime().createObject("DocViewerRegistryImpl"));
    ASSERT_TRUE(registry);
    registerRevisionViewer(queryInterface<ui::IDocViewerRegistryConfig>(registry.get()).get());
    EXPECT_TRUE(dynamic_cast<RevisionViewer*>(
        registry->createViewerForClass(&SourceFile::staticClass(), false).get()));
    EXPECT_TRUE(dynamic_cast<RevisionViewer*>(
        registry->createViewerForClass(&FileArchive::staticClass(), false).get()));
    EXPECT_FALSE(registry->createViewerForClass(&workspace::DataFile::staticClass(), false));
}

// The file view's comparison of a link with its archive's tip: the work file's own line is
// marked, the tip's missing line comes in read-only at its place.
TEST_F(RevisionViewerPeer, TheFileViewsComparisonShowsTheTipsLines)
{
    write("c.c", "one\ntwo\nthree\n");
    gnu({"ci", "-q", "-u", "-i", "-t-", "-mfirst", "c.c"});
    ::chmod(path("c.c").c_str(), 0644);
    write("c.c", "one\ntwo\nfour\n");
    SourceFile* c = open("c.c");
    ASSERT_TRUE(c->resolveArchive(false));
    const Ref<InputStream> script = c->openRevision(String());
    ASSERT_TRUE(script);
    auto view = make<ui::TextFileViewer>();
    view->setText("one\ntwo\nfour\n");
    workspace::showRevisionDifferences(*view, script);
    std::vector<std::string> rows;
    for (int r = 0; r < view->getRowCount(); ++r)
        rows.push_back((view->getTextData()->isRowReadOnly(r) ? "+" : "") + view->getRowString(r).str());
    EXPECT_THAT(rows, ElementsAre("one", "two", "four", "+three", ""));
    EXPECT_EQ(view->getTextData()->getMarkedRows(), std::vector<int>{2});
}

} // namespace
} // namespace olv::rcs
