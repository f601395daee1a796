/*
 * Runs the library's modal dialogs, message boxes, popup menus and file dialogs with no user
 * present. A test sets callbacks on a ScopedModalHooks, and the modal call hands control to the
 * matching callback, which fills items, presses buttons or returns an answer; the test then checks
 * the result and the values left behind. The hooks have to be set before the modal call and stay
 * in scope until it returns, because without one the call throws. DlgName is the sample form, used
 * both alone and as a page of a tab dialog.
 */
#include "platform/runtime/CodeModule.h"
#include "platform/runtime/Throwable.h"
#include "platform/ui/DialogLayout.h"
#include "platform/ui/DlgFind.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TextFileViewer.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

namespace olv::ui {
namespace {

// A name dialog as the workspace builds its folder dialogs: items 0 OK, 1 Cancel, 2 label,
// 3 the name, 4 label, 5 the path (read only), 6 "Browse..." with action 6.
class DlgName : public Extends<DlgName, DialogLayout> {
public:
    static constexpr const char* s_className = "TestDlgName";
    DlgName()
    {
        // Items are numbered in the order they are added, and addOkCancelButtons takes the first
        // two numbers. Adding a control in between would shift the indexes used in layout,
        // updateData and the tests.
        JFormContainer* form = getContainer();
        form->setTitle("Directory Properties");
        form->addOkCancelButtons();
        form->addLabel("Name");
        form->addTextField(20);
        form->addLabel("Path");
        form->addTextField(20);
        form->addButton("Browse...", false, 6);
        form->setFocusItem(3);
    }
    // Items are placed against one another: 4 goes below 2, 5 below 3, 1 below 0 and 6 below 1, so
    // moving an item also moves those aligned to it.
    void layout() override
    {
        JFormContainer* form = getContainer();
        form->setDefaultBounds(2);
        form->alignRight(3, 2, 1);
        form->alignBelow(4, 2, 8);
        form->alignBelow(5, 3, 8);
        form->setItemBounds(0, {-4, 7, 50, 14});
        form->alignBelow(1, 0, 4);
        form->alignBelow(6, 1, 4);
        // Disabling the path field stops typing but not the program: updateData still writes and
        // reads it.
        form->setEnabled(5, false);
    }
    // Copies between the items and the fields: true takes the typed text into name and path, false
    // shows the held values again. It does not refuse anything itself; that is left to
    // validateData.
    bool updateData(bool save) override
    {
        if (save) {
            name = getText(3);
            path = getText(5);
        } else {
            setText(3, name);
            setText(5, path);
        }
        return true;
    }
    // Looks at the held name, not at the text item, so it judges the typed text only once
    // updateData(true) has copied it over.
    bool validateData() override { return !name.isEmpty(); }
    // Records the id, then lets the user pick a directory, starting from the held path. After a
    // choice updateData(false) rewrites both text items, so a name typed but not yet saved goes
    // back to the held one.
    void processAction(int id) override
    {
        actions.push_back(id);
        DirDialog dir(path);
        if (dir.doModal() == 1) {
            path = dir.getDirectory();
            updateData(false);
        }
    }
    String name = "src";
    String path = "/home/user/src";
    std::vector<int> actions;
};

TEST(Dialog, OkReturnsOneWithTheTextTyped)
{
    testing::app();
    auto dialog = make<DlgName>();
    // Set only inside the hook, so the last expectation also fails if the hook never ran.
    bool shot = false;
    ScopedModalHooks hooks;
    hooks->dialog = [&](DialogLayout& d) {
        EXPECT_TRUE(d.isShown());
        EXPECT_EQ(d.getText(3), "src"); // updateData(false) ran before showing
        auto* field = static_cast<QLineEdit*>(d.getContainer()->getItemWidget(3));
        // The field is emptied first because the typed keys would otherwise be added to "src". Key
        // events go to the widget itself, as from a keyboard, and not through setText.
        field->clear();
        QTest::keyClicks(field, "sources");
        shot = QFileInfo(testing::screenshot(d.dialog(), "form-dialog")).size() > 1000;
        d.pressButton(DialogLayout::IDOK_ITEM);
    };
    EXPECT_EQ(dialog->doModal(), 1);
    EXPECT_EQ(dialog->name, "sources");
    // The items can still be read after the dialog has closed.
    EXPECT_EQ(dialog->getText(3), "sources");
    EXPECT_EQ(dialog->path, "/home/user/src");
    EXPECT_TRUE(shot);
}

TEST(Dialog, CancelAndRefusedDataGiveTwo)
{
    testing::app();
    auto dialog = make<DlgName>();
    {
        // The inner scope ends these hooks before the second half installs its own.
        ScopedModalHooks hooks;
        hooks->dialog = [](DialogLayout& d) {
            d.pressButton(DialogLayout::IDCANCEL_ITEM);
        };
        EXPECT_EQ(dialog->doModal(), 2);
    }
    {
        // An empty name fails validation: OK leaves the dialog open, and the hook gives up.
        ScopedModalHooks hooks;
        hooks->dialog = [](DialogLayout& d) {
            d.setText(3, "");
            d.pressButton(DialogLayout::IDOK_ITEM);
            // The press has already returned here, so a dialog still shown means that OK was
            // refused.
            EXPECT_TRUE(d.isShown());
        };
        // A hook that returns without closing the dialog gives the same result as Cancel.
        EXPECT_EQ(dialog->doModal(), 2);
    }
}

TEST(Dialog, ButtonsWithActionIdsReachProcessAction)
{
    testing::app();
    auto dialog = make<DlgName>();
    ScopedModalHooks hooks;
    hooks->dialog = [](DialogLayout& d) {
        d.setText(3, "typed");
        // This 6 is the item index of the Browse button; the 6 that processAction receives is the
        // action id given when the button was added. The two merely happen to be equal.
        d.pressButton(6);
        EXPECT_EQ(d.getText(3), "src"); // shown again from the held name
        EXPECT_EQ(d.getText(5), "/tmp/chosen");
        d.pressButton(DialogLayout::IDOK_ITEM);
    };
    // Takes the place of the directory dialog: it is handed the starting directory and its return
    // value counts as the user's choice.
    hooks->dirDialog = [](const String& start) {
        EXPECT_EQ(start, "/home/user/src");
        return String("/tmp/chosen");
    };
    EXPECT_EQ(dialog->doModal(), 1);
    // OK was pressed as well but is not in the list: it closes the dialog without passing through
    // processAction.
    EXPECT_EQ(dialog->actions, std::vector<int>{6});
    EXPECT_EQ(dialog->path, "/tmp/chosen");
}

TEST(Dialog, ItemsAreAddressedByIndexAndPlacedInDialogUnits)
{
    testing::app();
    auto form = make<JFormContainer>();
    form->addOkCancelButtons();
    const int choice = form->addChoice();
    form->add(choice, "Debug");
    form->add(choice, "Release");
    // Selections count from 0, so 1 is "Release".
    form->setSel(choice, 1);
    EXPECT_EQ(form->getText(choice), "Release");
    const int check = form->addCheckbox("Read-only");
    form->setBoolean(check, true);
    EXPECT_TRUE(form->getBoolean(check));
    form->setItemBounds(check, {10, 20, 40, 8});
    form->alignBelow(choice, check, 3);
    // The check box starts at 20 and is 8 high, and the gap is 3: 20 + 8 + 3 = 31. The x of 10 is
    // taken over from the check box.
    EXPECT_EQ(form->getItemBounds(choice).y, 31);
    EXPECT_EQ(form->getItemBounds(choice).x, 10);
    // The form has four items, 0 to 3, so index 9 must throw.
    EXPECT_THROW(form->getText(9), IndexOutOfBoundsException);
}

TEST(Dialog, WithoutAHookADisplaylessRunRefusesToWait)
{
    testing::app();
    auto dialog = make<DlgName>();
    // Nobody could answer the dialog, so waiting would hang the run; both modal calls throw
    // instead.
    EXPECT_THROW(dialog->doModal(), IllegalStateException);
    EXPECT_THROW(messageBox("Work file not modified."), IllegalStateException);
}

TEST(Dialog, TabDialogLoadsAndSavesEveryPage)
{
    testing::app();
    auto sheet = make<JTabDialog>("Settings");
    auto first = make<DlgName>();
    auto second = make<DlgName>();
    // Changed before the sheet opens, so that the hook can tell the second page's own value from
    // the default "src".
    second->name = "lib";
    sheet->add("General", first.get());
    sheet->add("Other", second.get());
    ScopedModalHooks hooks;
    // The hook is given the sheet, so the page is reached through the captured reference. The test
    // never turns to the second tab, yet its text is loaded and, after OK, saved.
    hooks->dialog = [&](DialogLayout& d) {
        EXPECT_EQ(second->getText(3), "lib");
        second->setText(3, "library");
        d.pressButton(DialogLayout::IDOK_ITEM);
    };
    EXPECT_EQ(sheet->doModal(), 1);
    EXPECT_EQ(second->name, "library");
    EXPECT_EQ(first->name, "src");
}

TEST(Dialog, FindAndEditorOptionDialogsExchangeTheirValues)
{
    testing::app();
    DlgFind find(1);
    find.setFindText("main");
    ScopedModalHooks hooks;
    // One hook serves both dialogs below, so its item numbers are applied to the find dialog and
    // then to the editor options.
    hooks->dialog = [](DialogLayout& d) {
        EXPECT_TRUE(d.getContainer()->isItemVisible(DlgFind::ITEM_RECURSIVE));
        // A search over files says what a whole word is.
        if (dynamic_cast<DlgFind*>(&d)) {
            EXPECT_TRUE(d.getContainer()->isItemVisible(DlgFind::ITEM_WORD_RULE));
            // The sentence is split over two neighbouring items and is joined here with a space.
            EXPECT_EQ(d.getText(DlgFind::ITEM_WORD_RULE) + " " + d.getText(DlgFind::ITEM_WORD_RULE + 1),
                      "Whole words: names, numbers and operators, and the words of comments and strings.");
        }
        d.setBoolean(DlgFind::ITEM_CASE, true);
        d.setText(DlgEditorTabs::ITEM_TAB_SIZE, "8"); // on the find dialog: the text item
        d.pressButton(DialogLayout::IDOK_ITEM);
    };
    EXPECT_EQ(find.doModal(), 1);
    // The tab size item's number is that of the find text on this dialog, so the "8" replaced
    // "main".
    EXPECT_EQ(find.getFindText(), "8");
    EXPECT_TRUE(find.getMatchCase());

    auto options = make<TextViewerOptions>();
    // The dialog is given a plain pointer to the options, which the test's own reference keeps
    // alive.
    DlgEditorTabs tabs(options.get());
    EXPECT_EQ(tabs.doModal(), 1);
    EXPECT_EQ(options->m_nTabSize, 8);
}

TEST(MessageBox, AnsweredByTheHook)
{
    testing::app();
    ScopedModalHooks hooks;
    hooks->messageBox = [](const String& text, const String& caption, int type) {
        EXPECT_EQ(caption, "Olvani Vantrel");
        // A wrong text or type answers IDNO, so the mismatch shows in the returned value.
        return text == "Delete?" && type == MB_YESNOCANCEL ? IDYES : IDNO;
    };
    EXPECT_EQ(messageBox("Delete?", "Olvani Vantrel", MB_YESNOCANCEL), IDYES);
}

// The program's code module shows its message boxes through the window library.
TEST(MessageBox, TheCodeModulesMessageBoxesComeHere)
{
    testing::app();
    String seen;
    ScopedModalHooks hooks;
    hooks->messageBox = [&](const String& text, const String& caption, int type) {
        seen = caption + ": " + text;
        return type == MB_YESNOCANCEL ? IDYES : IDOK;
    };
    // Called with text only: the code module adds the caption, and the type is not the
    // yes/no/cancel one, so the hook answers IDOK.
    EXPECT_EQ(globalCodeModule().messageBox("File Close"), kIdOk);
    EXPECT_EQ(seen, "Olvani Vantrel: File Close");
    EXPECT_EQ(globalCodeModule().messageBox("Delete?", kMbYesNoCancel), kIdYes);
    EXPECT_TRUE(globalCodeModule().findResource(2, 1005)); // the toolbar strip
}

TEST(PopupMenu, TheHooksChoiceReachesTheListener)
{
    testing::app();
    auto listener = make<testing::CommandRecorder>();
    Ref<Menu> menu = MenuHelper::newPopup();
    MenuHelper::addItem(menu.get(), 1100, "Properties...");
    MenuHelper::addSeparator(menu.get());
    MenuHelper::addCheckItem(menu.get(), 2201, "Recursive");
    ScopedModalHooks hooks;
    hooks->popupMenu = [](Menu& m) {
        // The separator counts as an item.
        EXPECT_EQ(m.getItemCount(), 3);
        return 2201;
    };
    // The chosen command comes back as the return value and is also sent to the listener.
    EXPECT_EQ(MenuHelper::show(menu.get(), nullptr, -1, -1, listener.get()), 2201);
    EXPECT_EQ(listener->commands, std::vector<std::string>{"2201"});
    // The listener was only lent for the call.
    EXPECT_EQ(MenuHelper::show(menu.get(), nullptr, -1, -1), 2201);
    EXPECT_EQ(listener->commands.size(), 1u);
}

TEST(FileDialog, FilterAndChoiceGoThroughTheHook)
{
    testing::app();
    // The filter string alternates descriptions and patterns and ends with a double bar. Only the
    // descriptions are kept, as they already carry the pattern in brackets, the form Qt expects.
    EXPECT_EQ(JFileDialog::toNameFilters("Workspace Files (*.src)|*.src|All Files (*.*)|*.*||"),
              (QStringList{"Workspace Files (*.src)", "All Files (*.*)"}));
    auto dialog = ref_cast<JFileDialog>(globalRuntime().createObject("JFileDialog"));
    ASSERT_TRUE(dialog);
    dialog->setMode(FileDialog::SAVE);
    dialog->setFile("work.src");
    ScopedModalHooks hooks;
    hooks->fileDialog = [](FileDialog& d) {
        EXPECT_EQ(d.getMode(), FileDialog::SAVE);
        // The returned path becomes the dialog's file, and getDirectory then gives the part before
        // the last slash.
        return "/home/user/" + d.getFile();
    };
    EXPECT_TRUE(dialog->show());
    EXPECT_EQ(dialog->getFile(), "/home/user/work.src");
    EXPECT_EQ(dialog->getDirectory(), "/home/user");
}

} // namespace
} // namespace olv::ui
