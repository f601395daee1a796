// "View Formatted" and "Save Formatted...": the formatted text shown in a text viewer, and
// saved through a temporary file that replaces the chosen one only on success.
#include "app/actions/tests/FileActionsTestSupport.h"
#include "app/actions/ui/FormatCommands.h"
#include "app/actions/ui/ObjectActions.h"

#include "platform/ui/Component.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Frame.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include <filesystem>

namespace olv::app {
namespace {

namespace fs = std::filesystem;
using FormaterCpp = testing::StandInFormater<"FormaterCpp">;

class FormatCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::app();
        registerDocViewerRegistryClasses();
        registerClass<FormaterCpp>();
        FormaterCpp::answer = true;
        FormaterCpp::fail = false;
        actions->setDocViewerRegistry(nullptr);
    }
    Ref<ObjectActions> actions = make<ObjectActions>();
    Ref<ObjectString> model = make<ObjectString>("class A");
    ::olv::testing::TempDir dir;
};

TEST_F(FormatCommands, ViewFormattedShowsTheText)
{
    ActionContext context = actions->makeContext(model.get());
    auto formatter = make<FormaterCpp>();
    const Ref<Object> frame = viewFormatted(context, formatter.get());
    ASSERT_TRUE(frame);
    const Ref<ui::Component> window = ui::componentOf(frame.get());
    ASSERT_TRUE(window);
    const auto editors = window->getWidget()->findChildren<QPlainTextEdit*>();
    ASSERT_FALSE(editors.isEmpty());
    EXPECT_EQ(editors.first()->toPlainText().toStdString(), "FormaterCpp: class A\n");
    if (auto f = queryInterface<ui::Frame>(frame.get()))
        f->close();
}

TEST_F(FormatCommands, RefusedFormatShowsNothing)
{
    FormaterCpp::answer = false;
    ActionContext context = actions->makeContext(model.get());
    auto formatter = make<FormaterCpp>();
    EXPECT_FALSE(viewFormatted(context, formatter.get()));
}

TEST_F(FormatCommands, SaveFormattedReplacesTheFileOnlyOnSuccess)
{
    const String target = dir.write("A.cpp", "old text\n");
    ui::ScopedModalHooks hooks;
    int asked = 0;
    hooks->fileDialog = [&](ui::FileDialog& d) {
        ++asked;
        EXPECT_EQ(d.getMode(), ui::FileDialog::SAVE);
        return target;
    };
    ActionContext context = actions->makeContext(model.get());
    auto formatter = make<FormaterCpp>();

    FormaterCpp::answer = false;
    EXPECT_FALSE(saveFormatted(context, formatter.get()));
    EXPECT_EQ(dir.read("A.cpp"), "old text\n");
    FormaterCpp::answer = true;
    FormaterCpp::fail = true;
    EXPECT_ANY_THROW(saveFormatted(context, formatter.get()));
    EXPECT_EQ(dir.read("A.cpp"), "old text\n");
    FormaterCpp::fail = false;
    EXPECT_TRUE(saveFormatted(context, formatter.get()));
    EXPECT_EQ(dir.read("A.cpp"), "FormaterCpp: class A\n");
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(fs::exists((target + ".part").str()));
}

TEST_F(FormatCommands, CancelledDialogWritesNothing)
{
    ui::ScopedModalHooks hooks;
    hooks->fileDialog = [](ui::FileDialog&) {
        return String();
    };
    ActionContext context = actions->makeContext(model.get());
    auto formatter = make<FormaterCpp>();
    EXPECT_FALSE(saveFormatted(context, formatter.get()));
    EXPECT_TRUE(fs::is_empty(dir.path().str()));
}

} // namespace
} // namespace olv::app
