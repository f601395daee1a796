// "JDialog" as a form preview uses it: created by class name, a border layout, the form in
// its centre, sized to the form's preferred size plus its insets, then shown.
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogLayout.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTest>

namespace olv::ui {
namespace {

TEST(JDialog, ShowsAFormSizedByItsPreferredSizeAndInsets)
{
    testing::app();
    Ref<Object> object = createComponent("JDialog");
    // Two interfaces of one object: layout, title and insets go through dialog, bounds and
    // visibility through window.
    Ref<Dialog> dialog = queryInterface<Dialog>(object.get());
    Ref<Component> window = componentOf(object.get());
    ASSERT_TRUE(dialog && window);

    auto form = make<JFormContainer>();
    form->setTitle("Form1");
    form->addLabel("Name");
    form->addTextField(20);
    form->addButton("OK", true, 1);
    form->doLayout();

    dialog->setLayout(make<JBorderLayout>(0, 0).get());
    dialog->add(form.get(), JBorderLayout::CENTER);
    dialog->setTitle(form->getTitle());
    EXPECT_FALSE(window->isVisible());
    // Must prepare the window without showing it, so that the insets can be read and the bounds
    // set before it first appears.
    dialog->addNotify();
    EXPECT_FALSE(window->getWidget()->isVisible());
    const Insets insets = dialog->getInsets();
    const Dimension preferred = form->getPreferredSize();
    // For example, a 200 x 100 form with insets of 4 at the left, right and bottom and 24 at the
    // top needs 208 x 128. The layout has no gaps, so its centre is left with just the preferred
    // size, as checked below.
    window->setBounds({40, 30, preferred.width + insets.left + insets.right,
                       preferred.height + insets.top + insets.bottom});
    window->setVisible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->getWidget()));
    testing::processEvents();

    EXPECT_EQ(dialog->getTitle(), "Form1");
    EXPECT_EQ(window->getWidget()->windowTitle(), QString("Form1"));
    EXPECT_EQ(form->getWidget()->parentWidget(), window->getWidget());
    EXPECT_EQ(form->getWidget()->size(), QSize(preferred.width, preferred.height));
    const QString shot = testing::screenshot(window->getWidget(), "jdialog-form");
    // Shows only that a picture of some substance was written; its content is not compared.
    EXPECT_GT(QFileInfo(shot).size(), 500);

    window->removeNotify();
    EXPECT_FALSE(window->isVisible());
}

} // namespace
} // namespace olv::ui
