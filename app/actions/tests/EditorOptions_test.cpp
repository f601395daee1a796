// The editor options as an object: caption, icon, four properties, its popup, and its dialog
// through command 1100, which writes all four values back on OK and nothing on Cancel.
#include "app/actions/ui/EditorOptions.h"
#include "app/actions/ui/ObjectMenus.h"

#include "platform/runtime/ObjectProps.h"
#include "platform/ui/DlgFind.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TextFileViewer.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace olv::app {
namespace {

// Exercises the editor options object through the object-action layer instead of calling its own
// methods. The fixture registers the options' UI with a fresh action set and gives the object four
// known values; the tests then ask for caption, icon, properties, popup and dialog through an
// ActionContext. The two dialog tests install a modal hook that edits the controls and presses a
// button, then read the property lines again to see what was written back. The last test goes
// through the document-viewer registry and checks that it collects the options object the text
// viewer shares.
class EditorOptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::app();
        registerEditorOptionsObjectUI(actions.get());
        // The starting values differ from every value the dialog tests enter (4 to 8, 2 to 6,
        // false to true, true to false), so a field that is not written back shows up.
        options->m_nTabSize = 4;
        options->m_nLeftMargin = 2;
        options->m_bLineNumbers = false;
        options->m_bAutoIndent = true;
    }
    // Builds a new context on each call and reads through the action layer, so a second call shows
    // the object's current values. Booleans print as 0 or 1.
    std::vector<std::string> properties()
    {
        ActionContext context = actions->makeContext(options.get());
        std::vector<std::string> out;
        const Ref<VectorObject> all = actions->getProperties(context);
        for (const Ref<Object>& p : *all)
            out.push_back(p->toString().str());
        return out;
    }

    Ref<ObjectActions> actions = make<ObjectActions>();
    Ref<ui::TextViewerOptions> options = make<ui::TextViewerOptions>();
};

TEST_F(EditorOptions, ShownAsAnObjectWithFourProperties)
{
    ActionContext context = actions->makeContext(options.get());
    EXPECT_EQ(actions->getCaption(context), "Editor");
    EXPECT_EQ(actions->getIconIndex(context, 0), 3);
    EXPECT_EQ(properties(), (std::vector<std::string>{"Tab Size = 4", "Left Margin = 2",
                                                      "Show Line Numbers = 0", "Auto Indent = 1"}));
    EXPECT_EQ(actions->getObjectCommandState(context, "1100"), 1);
    const Ref<ui::Menu> menu = actions->getPopupMenu(context);
    ASSERT_TRUE(menu);
    EXPECT_EQ(ui::MenuHelper::getItemCount(menu.get()), 4);
    EXPECT_TRUE(ui::MenuHelper::findItem(menu.get(), kCmdProperties)->isEnabled());
}

TEST_F(EditorOptions, CancelChangesNothing)
{
    ui::ScopedModalHooks hooks;
    // The hook has to be in place before doCommand, because the modal dialog opens and closes
    // inside that call.
    hooks->dialog = [](ui::DialogLayout& d) {
        d.setText(ui::DlgEditorTabs::ITEM_TAB_SIZE, "8");
        d.setBoolean(ui::DlgEditorTabs::ITEM_LINE_NUMBERS, true);
        d.pressButton(ui::DialogLayout::IDCANCEL_ITEM);
    };
    ActionContext context = actions->makeContext(options.get());
    // The result is a set of flags: a cancelled dialog still counts as a handled command.
    EXPECT_TRUE(actions->doCommand(context, kCmdProperties) & ActionContext::HANDLED);
    EXPECT_EQ(properties(), (std::vector<std::string>{"Tab Size = 4", "Left Margin = 2",
                                                      "Show Line Numbers = 0", "Auto Indent = 1"}));
}

TEST_F(EditorOptions, OkWritesAllFour)
{
    // Stays false if the hook never runs, so the last check also proves that the dialog opened.
    bool shot = false;
    ui::ScopedModalHooks hooks;
    hooks->dialog = [&](ui::DialogLayout& d) {
        EXPECT_EQ(d.getText(ui::DlgEditorTabs::ITEM_TAB_SIZE), "4");
        d.setText(ui::DlgEditorTabs::ITEM_TAB_SIZE, "8");
        d.setText(ui::DlgEditorTabs::ITEM_LEFT_MARGIN, "6");
        d.setBoolean(ui::DlgEditorTabs::ITEM_LINE_NUMBERS, true);
        d.setBoolean(ui::DlgEditorTabs::ITEM_AUTO_INDENT, false);
        // Taken before OK is pressed, while the dialog is still open. QFileInfo gives size 0 for a
        // file that does not exist, so a failed screenshot fails here too.
        shot = QFileInfo(ui::testing::screenshot(d.dialog(), "editor-options")).size() > 1000;
        d.pressButton(ui::DialogLayout::IDOK_ITEM);
    };
    ActionContext context = actions->makeContext(options.get());
    actions->doCommand(context, kCmdProperties);
    EXPECT_EQ(properties(), (std::vector<std::string>{"Tab Size = 8", "Left Margin = 6",
                                                      "Show Line Numbers = 1", "Auto Indent = 0"}));
    EXPECT_TRUE(shot);
}

TEST_F(EditorOptions, TextEditorFactoryBringsTheSharedOptions)
{
    // The class must be registered first, since the next statement creates it by its name.
    registerDocViewerRegistryClasses();
    auto registry =
        queryInterface<IDocViewerRegistryConfig>(globalRuntime().createObject("DocViewerRegistryImpl"));
    ASSERT_TRUE(registry);
    registerTextFileEditorViewer(registry.get());
    registerBinaryFileViewer(registry.get());
    auto lookup = queryInterface<IDocViewerRegistry>(objectOf(registry.get()));
    auto shared = make<VectorObject>();
    lookup->getGlobalOptions(*shared);
    // Two viewers are registered, yet one options object is expected in the list.
    ASSERT_EQ(shared->size(), 1);
    EXPECT_EQ(shared->get(0), ui::TextFileViewer::getGlobalOptions());
}

} // namespace
} // namespace olv::app
