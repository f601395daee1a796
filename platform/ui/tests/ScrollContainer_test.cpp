// Panes of a split text view follow each other: the panes of one row share their top row,
// the panes of one column their left column, and a pane that follows tells no one.
#include "platform/ui/Splitter.h"
#include "platform/ui/TextFileViewer.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>

namespace olv::ui {
namespace {

String longText()
{
    StringBuffer text;
    for (int i = 0; i < 400; ++i)
        text.append("row ").append(String::valueOf(i)).append(String(std::string(300, 'x'))).append("\n");
    return text.toString();
}

TEST(ScrollContainer, PanesOfARowShareTheTopRowAndOfAColumnTheLeftColumn)
{
    testing::app();
    auto splitter = ref_cast<JSplitter>(createComponent("JSplitter"));
    splitter->setup(2, 2, nullptr);
    auto data = make<TextData>();
    std::vector<Ref<TextFileEditor>> panes;
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c) {
            auto pane = ref_cast<TextFileEditor>(createComponent("TextFileEditor"));
            pane->setTextData(data.get());
            pane->setScrollContainer(splitter.get());
            splitter->setPane(r, c, pane.get());
            panes.push_back(pane);
        }
    }
    panes[0]->setText(longText());
    QWidget* w = splitter->getWidget();
    w->resize(600, 400);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    testing::processEvents();

    // (0, 0) scrolls down and right: (0, 1) takes its top row, (1, 0) its left column.
    panes[0]->scrollTo(0, 0);
    panes[0]->setTopRow(120);
    panes[0]->editor()->horizontalScrollBar()->setValue(panes[0]->editor()->horizontalScrollBar()->maximum() /
                                                        2);
    const int left = panes[0]->getScrollLeftColumn();
    EXPECT_GT(left, 0);
    EXPECT_EQ(panes[1]->getTopRow(), 120);
    EXPECT_EQ(panes[1]->getScrollLeftColumn(), 0);
    EXPECT_EQ(panes[2]->getTopRow(), 0);
    EXPECT_EQ(panes[2]->getScrollLeftColumn(), left);
    EXPECT_EQ(panes[3]->getTopRow(), 0); // neither its row nor its column
    EXPECT_EQ(panes[3]->getScrollLeftColumn(), 0);

    // The pane of the other corner moves the two others, not the first.
    panes[3]->setTopRow(40);
    EXPECT_EQ(panes[2]->getTopRow(), 40);
    EXPECT_EQ(panes[1]->getTopRow(), 120);
    EXPECT_EQ(panes[0]->getTopRow(), 120);

    // Without a container a pane scrolls alone.
    panes[0]->setScrollContainer(nullptr);
    panes[0]->setTopRow(200);
    EXPECT_EQ(panes[1]->getTopRow(), 120);
}

} // namespace
} // namespace olv::ui
