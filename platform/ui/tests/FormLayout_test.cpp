// Form items' keyboard and look (tab stops, radio groups, borders), nested frames, cutting a
// dialog's height below an item, and opening a dialog at an offset from its window.
#include "platform/ui/DialogLayout.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QRadioButton>
#include <QTest>

namespace olv::ui {
namespace {

// The cast is unchecked, so the item must really be a radio button.
QRadioButton* radio(JFormContainer& form, int item)
{
    return static_cast<QRadioButton*>(form.getItemWidget(item));
}

TEST(FormItems, GroupMarksSplitRadioButtonsIntoExclusiveGroups)
{
    testing::app();
    auto form = make<JFormContainer>();
    form->addRadioButton("Text");   // 0: starts group one
    form->addRadioButton("Binary"); // 1
    form->addLabel("Line ends");    // 2: starts group two
    form->addRadioButton("LF");     // 3
    form->addRadioButton("CRLF");   // 4
    // The flags after the item are tab stop, group start and border. Here item 0 opens the first
    // group.
    form->setComponentProps(0, true, true, false);
    // A group may start at an item that is no radio button: the label opens it, and items 3 and 4
    // fall into it.
    form->setComponentProps(2, false, true, false);

    radio(*form, 0)->click();
    radio(*form, 3)->click();
    EXPECT_TRUE(radio(*form, 0)->isChecked()); // another group: left alone
    // Within the group the click moves the mark from item 0 to item 1, while item 3 in the other
    // group keeps its own.
    radio(*form, 1)->click();
    EXPECT_FALSE(radio(*form, 0)->isChecked());
    EXPECT_TRUE(radio(*form, 3)->isChecked());
    radio(*form, 4)->click();
    EXPECT_FALSE(radio(*form, 3)->isChecked());

    // A radio button added later joins the last group.
    const int late = form->addRadioButton("CR");
    // Item 4 was checked before this and loses its mark to the new button; item 1 in the first
    // group stays checked.
    radio(*form, late)->click();
    EXPECT_FALSE(radio(*form, 4)->isChecked());
    EXPECT_TRUE(radio(*form, 1)->isChecked());
}

TEST(FormItems, TabStopsAndBorders)
{
    testing::app();
    auto form = make<JFormContainer>();
    const int field = form->addTextField(10);
    const int label = form->addLabel("Name");
    form->setComponentProps(field, false, false, false);
    // The focus policy is a set of bits and only the tab bit is tested, so focus by mouse is left
    // open.
    EXPECT_FALSE(form->getItemWidget(field)->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(static_cast<QLineEdit*>(form->getItemWidget(field))->hasFrame());
    form->setComponentProps(field, true, false, true);
    EXPECT_TRUE(form->getItemWidget(field)->focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(static_cast<QLineEdit*>(form->getItemWidget(field))->hasFrame());

    auto* text = static_cast<QLabel*>(form->getItemWidget(label));
    EXPECT_EQ(text->frameShape(), QFrame::NoFrame);
    form->setBorder(label);
    EXPECT_EQ(text->frameShape(), QFrame::Box);
    EXPECT_EQ(form->getMargins().left, JFormContainer::kMargin);
}

TEST(FormItems, AFrameIsANestedFormPlacedWithTheOthers)
{
    testing::app();
    auto form = make<JFormContainer>();
    form->addLabel("Options");
    const int frame = form->addFrame("Frame1");
    // Item 0 is the label, and asking for the frame of an item that is not one gives null.
    EXPECT_FALSE(form->getFrame(0));
    JFormContainer* nested = form->getFrame(frame);
    ASSERT_TRUE(nested);
    EXPECT_EQ(static_cast<QGroupBox*>(nested->getWidget())->title(), QString("Frame1"));
    // The nested form numbers its own items, so this index is valid only with nested, not with
    // form.
    const int check = nested->addCheckbox("Recursive");
    form->setItemBounds(frame, {7, 20, 120, 40});
    nested->setItemBounds(check, {6, 12, 80, 10});
    // The bounds above are in dialog units; the pixel positions are checked after this call.
    form->doLayout();
    EXPECT_EQ(nested->getWidget()->parentWidget(), form->getWidget());
    EXPECT_EQ(nested->getItemWidget(check)->parentWidget(), nested->getWidget());
    const Dimension at = form->dialogUnitsToPixels(7, 20);
    EXPECT_EQ(nested->getWidget()->pos(), QPoint(at.width, at.height));
    // A widget's position is relative to its parent, so the frame's own 20 units do not enter
    // here, only the 12 inside the frame.
    EXPECT_EQ(nested->getItemWidget(check)->pos().y(), nested->dialogUnitsToPixels(0, 12).height);
    EXPECT_FALSE(make<JFormContainer>("", 1)->getWidget()->inherits("QGroupBox"));
}

// Four rows of fields; the lower two are advanced settings that a short dialog leaves out.
class DlgAdvanced : public Extends<DlgAdvanced, DialogLayout> {
public:
    static constexpr const char* s_className = "TestDlgAdvanced";
    DlgAdvanced()
    {
        JFormContainer* form = getContainer();
        form->setTitle("Get");
        form->addOkCancelButtons();
        for (int i = 0; i < 4; ++i)
            form->addTextField(20); // items 2 to 5
    }
    void layout() override
    {
        JFormContainer* form = getContainer();
        // The fields are 12 high and start at 7, 27, 47 and 67; the heights expected by the tests
        // below follow from these numbers.
        for (int i = 2; i < 6; ++i)
            form->setItemBounds(i, {7, 7 + (i - 2) * 20, 100, 12});
    }
};

TEST(DialogHeight, CutBelowAnItemAndPutBack)
{
    testing::app();
    auto dialog = make<DlgAdvanced>();
    ScopedModalHooks hooks;
    std::vector<int> heights; // dialog units, then pixels of the window
    hooks->dialog = [&](DialogLayout& d) {
        // Measured inside the hook, while the window is open. The hook presses no button, so
        // doModal simply returns once it is done and its result is not used.
        const int full = d.getDialogHeight();
        const int fullPixels = d.dialog()->height();
        // Item 3 is the second field, so the cut leaves out items 4 and 5.
        d.setDialogHeightUpTo(3);
        heights = {full, d.getDialogHeight()};
        EXPECT_LT(d.dialog()->height(), fullPixels);
        EXPECT_LE(d.getContainer()->getWidget()->height(),
                  d.getContainer()->dialogUnitsToPixels(0, 46).height);
        // Takes dialog units, as getDialogHeight returns them; the window must come back to
        // exactly its former pixel height.
        d.setDialogHeight(full);
        heights.push_back(d.getDialogHeight());
        EXPECT_EQ(d.dialog()->height(), fullPixels);
    };
    dialog->doModal();
    // The last field ends at 67 + 12; item 3 ends at 27 + 12; the margin is 7 below either.
    EXPECT_EQ(heights, (std::vector<int>{86, 46, 86}));

    // Cut before showing: the dialog opens short.
    auto shortOne = make<DlgAdvanced>();
    // No window exists yet, so the height is kept and applied when doModal opens the dialog.
    shortOne->setDialogHeightUpTo(3);
    // Replaces the first hook on the same object, which would have cut and restored the height
    // again.
    hooks->dialog = [&](DialogLayout& d) {
        heights = {d.getDialogHeight()};
    };
    shortOne->doModal();
    EXPECT_EQ(heights, std::vector<int>{46});
}

TEST(DialogOffset, OpensAtTheOffsetFromItsWindow)
{
    testing::app();
    QMainWindow owner;
    owner.setGeometry(100, 80, 600, 400);
    owner.show();
    owner.activateWindow();
    // The dialog is not told its owner, so the window has to be active and exposed before doModal
    // for the offset to count from it.
    QApplication::setActiveWindow(&owner);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));

    auto dialog = make<DlgAdvanced>();
    dialog->setOffset(64, 48, 4);
    ScopedModalHooks hooks;
    QPoint at;
    // The position is taken while the dialog is open and compared after it has closed.
    hooks->dialog = [&](DialogLayout& d) {
        at = d.dialog()->pos();
    };
    dialog->doModal();
    const Dimension offset = dialog->getContainer()->dialogUnitsToPixels(64, 48);
    // The offset was given in dialog units and is converted before it is added to the window's top
    // left corner at 100, 80.
    EXPECT_EQ(at, owner.geometry().topLeft() + QPoint(offset.width, offset.height));
}

} // namespace
} // namespace olv::ui
