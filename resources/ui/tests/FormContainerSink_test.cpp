// Live forms from dialog templates: the items a template's controls become, their states and
// windows, their pixels under the template's font, the dialogs built on template ids, their
// buttons, previews in a dialog window, and menu resources as popups.
#include "resources/ResourceModel.h"
#include "resources/tests/ResFileBytes.h"
#include "resources/tests/TemplateBytes.h"
#include "resources/ui/DialogBuilder.h"
#include "resources/ui/DialogTemplateWalker.h"
#include "resources/ui/FormContainerSink.h"
#include "resources/ui/Win32DialogLayout.h"
#include "resources/ui/Win32WindowCreate.h"
#include "resources/ui/tests/FormRule.h"
#include "resources/ui/tests/ModuleResources.h"

#include "platform/runtime/ClassHelper.h"
#include "platform/runtime/Throwable.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace olv::resources {
namespace {

using namespace ui::win32;
using namespace testing;
using Kind = ui::JFormContainer::Kind;

// Controls built with these bits start out visible. The hidden one further down uses WS_CHILD
// alone to get its state.
constexpr std::uint32_t kChild = WS_CHILD | WS_VISIBLE;

// Builds a form straight from template bytes, without a module behind it, so anything a template
// refers to by ordinal cannot be found. The application object has to exist first, because Qt
// allows no widgets without one.
Ref<ui::JFormContainer> formOf(const DialogDesign& design)
{
    ui::testing::app();
    auto resource = make<ResourceObject>();
    const std::vector<std::uint8_t> bytes = templateBytes(design);
    resource->setData(bytes.data(), static_cast<int>(bytes.size()), 0x409);
    return buildFormFromResource(resource.get());
}

// Dialogs 139 (check-in options) and 301 (buttons in another order) of the test module.
CodeModule& dialogModule()
{
    // The static reference is set up by the lambda on the first call, and later calls return the
    // same module. Tests call the function for that effect alone: the templates must be loaded
    // before a dialog is made by id.
    static CodeModule& module = []() -> CodeModule& {
        DialogDesign buttons;
        buttons.title = "Buttons";
        buttons.typeface = "MS Sans Serif";
        buttons.cx = 200;
        buttons.cy = 60;
        // The order is deliberate. Items are addressed by position, so Cancel is 0, Apply 1, the
        // edit 2 and OK 3, while their ids are 2, 1010, 1000 and 1. A mix-up of index and id, or a
        // guess that the first button is OK, shows up at once.
        buttons.controls = {
            {kButtonClass, "", "Cancel", std::nullopt, kChild | BS_PUSHBUTTON | WS_TABSTOP, 0, 140, 24, 50,
             14, 2},
            {kButtonClass, "", "Apply", std::nullopt, kChild | BS_PUSHBUTTON | WS_TABSTOP, 0, 140, 41, 50, 14,
             1010},
            {kEditClass, "", "", std::nullopt, kChild | WS_BORDER | WS_TABSTOP, 0, 7, 7, 100, 12, 1000},
            {kButtonClass, "", "OK", std::nullopt, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 140, 7, 50, 14,
             1},
        };
        ResFileBytes res;
        res.add(5, 139, 0x409, templateBytes(checkInOptionsDialog()));
        res.add(5, 301, 0x409, templateBytes(buttons));
        return resourceModule(res.get());
    }();
    return module;
}

// Follows a template from the module to live widgets. Items are reached by their position in the
// template, through the form and through the dialog alike, and the control ids serve only as the
// action ids of buttons.
TEST(FormContainerSink, CheckInOptionsIsAFormAddressedByTemplateIndex)
{
    ui::testing::app();
    dialogModule();
    auto dialog = make<Win32DialogLayout>(139);
    ui::JFormContainer* form = dialog->getContainer();
    EXPECT_EQ(dialog->getResourceId(), 139);
    EXPECT_EQ(dialog->getTitle(), "Check In Options");
    const std::vector<Kind> kinds = {Kind::Button,    Kind::Button, Kind::Checkbox,  Kind::Checkbox,
                                     Kind::Checkbox,  Kind::Label,  Kind::TextField, Kind::Label,
                                     Kind::TextField, Kind::Label,  Kind::TextArea,  Kind::Checkbox};
    // The count is asserted before the loop because the loop indexes the list of expected kinds by
    // item number.
    ASSERT_EQ(form->getItemCount(), static_cast<int>(kinds.size()));
    for (int i = 0; i < form->getItemCount(); ++i)
        EXPECT_EQ(form->getItemKind(i), kinds[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(form->getActionId(0), 1);
    EXPECT_EQ(form->getActionId(1), 2);
    // The default state comes from BS_DEFPUSHBUTTON in the template; nothing in the test sets it.
    EXPECT_TRUE(static_cast<QPushButton*>(form->getItemWidget(0))->isDefault());
    EXPECT_EQ(form->getText(5), "Version");
    // Values are written through the dialog and read back from the Qt widget, which shows that
    // both refer to the same item.
    dialog->setText(6, "1.4");
    dialog->setBoolean(2, true);
    EXPECT_EQ(static_cast<QLineEdit*>(form->getItemWidget(6))->text(), QString("1.4"));
    EXPECT_TRUE(dialog->getBoolean(2));
    // The multi-line edit kept ES_MULTILINE for its window: a text area made by the creator.
    ASSERT_NE(form->getWindowCreator(10), nullptr);
    EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(form->getItemWidget(10)));
    // The single-line field has no style bits left over, so it keeps the widget the form made and
    // gets no creator.
    EXPECT_EQ(form->getWindowCreator(6), nullptr);
}

// The same missing id fails in two ways: the dialog's constructor throws an error naming it, while
// buildFormFromModule answers with null and leaves the decision to its caller.
TEST(FormContainerSink, AMissingTemplateIsAnErrorNamingItsId)
{
    ui::testing::app();
    // With the module loaded the lookup has real templates to search, so the error is about the id
    // alone.
    dialogModule();
    // Creating an object by class name needs the class to be registered. The createObject call
    // below depends on this.
    registerDialogBuilderClasses();
    try {
        // The constructor has to throw here; reaching FAIL means that it returned normally.
        make<Win32DialogLayout>(4711);
        FAIL() << "no error";
    } catch (const IllegalArgumentException& e) {
        EXPECT_EQ(e.getMessage(), "dialog template 4711 is not in the program's resources");
    }
    EXPECT_EQ(buildFormFromModule(4711), nullptr);
    // Made by class name, as a derived dialog's base is: an empty form.
    Ref<Object> byName = globalRuntime().createObject("Win32DialogLayout");
    ASSERT_TRUE(byName);
    EXPECT_TRUE(byName->isKindOf("DialogLayout"));
    // Without a template id there is nothing to build from: the container exists but holds no
    // items, and the resource id stays 0.
    EXPECT_EQ(ref_cast<Win32DialogLayout>(byName)->getContainer()->getItemCount(), 0);
    EXPECT_EQ(ref_cast<Win32DialogLayout>(byName)->getResourceId(), 0);
}

// Records the updates and actions a template dialog receives.
class DlgButtons : public Extends<DlgButtons, Win32DialogLayout> {
public:
    // The name this class has for the runtime, separate from its C++ name.
    static constexpr const char* s_className = "TestDlgButtons";
    // Hands the template id to the base, which builds the form from dialog 301 during
    // construction.
    DlgButtons() : Extends(301) {}
    // The flag gives the direction: false fills the dialog from the data when it opens, true takes
    // the data back when OK is pressed.
    bool updateData(bool save) override
    {
        events.push_back(save ? "save" : "load");
        return true;
    }
    void processAction(int id) override { events.push_back("action " + std::to_string(id)); }
    std::vector<std::string> events;
};

// Runs one dialog object four times, so doModal must be able to start again after it has ended.
// Its result is 1 for OK and 2 for Cancel, whichever way the button was triggered.
TEST(FormContainerSink, ButtonsOfIdsOneAndTwoAreOkAndCancelWhereverTheyStand)
{
    ui::testing::app();
    dialogModule();
    // The hook is called with the open dialog while doModal runs and plays the user's part.
    // Without it the call would wait for input that never comes.
    ui::ScopedModalHooks hooks;
    auto dialog = make<DlgButtons>();
    hooks->dialog = [](ui::DialogLayout& d) {
        d.pressButton(1); // "Apply": its id goes to processAction
        d.pressButton(3); // "OK"
    };
    EXPECT_EQ(dialog->doModal(), 1);
    // The three entries trace the run: loading on opening, the action of Apply, which leaves the
    // dialog open, then saving through OK. Ids 1 and 2 do not arrive at processAction.
    EXPECT_EQ(dialog->events, (std::vector<std::string>{"load", "action 1010", "save"}));

    // Emptied so that the next comparison sees the second run only.
    dialog->events.clear();
    hooks->dialog = [](ui::DialogLayout& d) {
        // Item 0 is Cancel, with id 2. The dialog closes without saving, so "load" stays the only
        // event.
        d.pressButton(0);
    };
    EXPECT_EQ(dialog->doModal(), 2);
    EXPECT_EQ(dialog->events, std::vector<std::string>{"load"});

    hooks->dialog = [](ui::DialogLayout& d) {
        // Escape has to end like a press on Cancel, though no button is named here.
        QTest::keyClick(d.dialog(), Qt::Key_Escape);
    };
    EXPECT_EQ(dialog->doModal(), 2);
    hooks->dialog = [](ui::DialogLayout& d) {
        // Return goes to the default button. That is OK because of its BS_DEFPUSHBUTTON style,
        // even though it is the last control in the template.
        QTest::keyClick(d.dialog(), Qt::Key_Return);
    };
    EXPECT_EQ(dialog->doModal(), 1); // the default button is OK
}

// Compares each widget's geometry with a conversion worked out separately by PixelRule. At a base
// width of 6, for example, a button of 50 units must be 50 * 6 / 4 = 75 pixels wide.
TEST(FormContainerSink, ItemsTakeTheirTemplatePlacesInPixelsOfTheTemplateFont)
{
    for (const bool extended : {false, true}) {
        SCOPED_TRACE(extended);
        DialogDesign design = checkInOptionsDialog();
        design.extended = extended;
        design.typeface = "MS Shell Dlg";
        // The two layouts get different sizes, so a size that was not read from the template would
        // fail one of the rounds.
        design.pointSize = extended ? 10 : 8;
        // The weight is set in both rounds but stored only by the extended layout, which is why
        // bold is expected to equal the extended flag.
        design.weight = 700;
        const Ref<ui::JFormContainer> form = formOf(design);
        const ui::Dimension size = form->doLayout();
        const QFont font = form->getWidget()->font();
        EXPECT_EQ(font.pointSize(), design.pointSize);
        EXPECT_EQ(font.bold(), extended);
        // Built from the font the form really has, so the expected pixels hold whichever font the
        // system puts in place of the requested typeface.
        const PixelRule rule(font);
        EXPECT_EQ(QSize(size.width, size.height), rule.rect({0, 0, design.cx, design.cy}).size());
        EXPECT_EQ(form->getWidget()->size(), QSize(size.width, size.height));
        // A second parse supplies the expected rectangles in dialog units, independent of what the
        // form has stored.
        auto reader = make<DialogTemplateReader>(templateBytes(design));
        for (int i = 0; i < form->getItemCount(); ++i)
            EXPECT_EQ(form->getItemWidget(i)->geometry(),
                      rule.widgetRect(*form->getItemWidget(i), reader->getItem(i)->getRect()))
                << i;
    }
}

// Places left of or above the dialog must not be clamped to zero. Halves round away from zero on
// the negative side too: at a base height of 13, y = -4 gives -4 * 13 / 8 = -6.5 and so -7.
TEST(FormContainerSink, NegativePlacesStayWhereTheTemplatePutsThem)
{
    DialogDesign design;
    design.cx = 100;
    design.cy = 50;
    design.controls = {{kStaticClass, "", "Off", std::nullopt, kChild, 0, -10, -4, 30, 8, 5}};
    const Ref<ui::JFormContainer> form = formOf(design);
    form->doLayout();
    const PixelRule rule(form->getWidget()->font());
    EXPECT_EQ(form->getItemWidget(0)->geometry(), rule.rect({-10, -4, 30, 8}));
}

TEST(FormContainerSink, WindowsOfNativeControlsTakeTheItemsPlaceTextAndStates)
{
    DialogDesign design;
    design.cx = 200;
    design.cy = 120;
    // The ids run from 11 to 18 in item order, so an item's index is its id less 11. The first
    // control leaves WS_VISIBLE out on purpose, and the last takes its text from ordinal 1.
    design.controls = {
        {kButtonClass, "", "Maybe", std::nullopt, WS_CHILD | BS_AUTO3STATE | WS_TABSTOP, 0, 5, 5, 60, 10, 11},
        {kComboBoxClass, "", "", std::nullopt, kChild | CBS_DROPDOWN | WS_DISABLED | WS_TABSTOP, 0, 5, 20, 60,
         40, 12},
        {0, "MyGadget", "ignored", std::nullopt, kChild, 0, 5, 40, 60, 10, 13},
        {kEditClass, "", "Read me", std::nullopt, kChild | ES_READONLY | WS_TABSTOP, 0, 5, 55, 60, 12, 14},
        {0, "msctls_progress32", "", std::nullopt, kChild, 0, 5, 70, 60, 8, 15},
        {kStaticClass, "", "", std::nullopt, kChild | SS_ETCHEDHORZ, 0, 5, 85, 100, 1, 16},
        {0, "SysTreeView32", "", std::nullopt, kChild | WS_TABSTOP, 0, 110, 5, 60, 40, 17},
        {kStaticClass, "", "", 1, kChild | SS_ICON, 0, 110, 50, 20, 20, 18},
    };
    const Ref<ui::JFormContainer> form = formOf(design);
    ASSERT_EQ(form->getItemCount(), 8);
    // Geometry is only meaningful after the layout, so this comes before the comparisons below.
    form->doLayout();

    auto* maybe = qobject_cast<QCheckBox*>(form->getItemWidget(0));
    ASSERT_TRUE(maybe);
    EXPECT_TRUE(maybe->isTristate());
    EXPECT_EQ(maybe->text(), QString("Maybe"));
    EXPECT_TRUE(maybe->isHidden()); // no WS_VISIBLE
    // The kind still names the component that was added. Only the widget showing it was replaced
    // by the native window's.
    EXPECT_EQ(form->getItemKind(0), Kind::Button);

    auto* combo = qobject_cast<QComboBox*>(form->getItemWidget(1));
    ASSERT_TRUE(combo);
    EXPECT_TRUE(combo->isEditable());
    EXPECT_FALSE(combo->isEnabled());
    // Adding through the form must reach the replacement combo box, not the choice it took the
    // place of.
    form->add(1, "first");
    EXPECT_EQ(combo->count(), 1);

    // A class nobody makes a window for keeps the label that names it.
    auto* gadget = qobject_cast<QLabel*>(form->getItemWidget(2));
    ASSERT_TRUE(gadget);
    EXPECT_EQ(gadget->text(), QString("MyGadget"));
    ASSERT_NE(form->getWindowCreator(2), nullptr);
    // The creator is there, because the walk asked for a window, but it produced none for this
    // class. A creator alone therefore does not prove that an item was replaced.
    EXPECT_EQ(form->getWindowCreator(2)->getWindow(), nullptr);

    auto* readOnly = qobject_cast<QLineEdit*>(form->getItemWidget(3));
    ASSERT_TRUE(readOnly);
    EXPECT_TRUE(readOnly->isReadOnly());
    EXPECT_TRUE(readOnly->text().isEmpty()); // a field is added without the template's text
    EXPECT_TRUE(qobject_cast<QProgressBar*>(form->getItemWidget(4)));
    auto* line = qobject_cast<QFrame*>(form->getItemWidget(5));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->frameShape(), QFrame::HLine);
    // A tree that is a tab stop takes the focus, though the label before it did not.
    auto* tree = qobject_cast<QTreeWidget*>(form->getItemWidget(6));
    ASSERT_TRUE(tree);
    EXPECT_TRUE(tree->focusPolicy() & Qt::TabFocus);
    // An icon without a module to find it in shows nothing, not the text naming it.
    auto* icon = qobject_cast<QLabel*>(form->getItemWidget(7));
    ASSERT_TRUE(icon);
    EXPECT_TRUE(icon->text().isEmpty());

    const PixelRule rule(form->getWidget()->font());
    auto reader = make<DialogTemplateReader>(templateBytes(design));
    // Every item is checked, replaced or not: its widget must be a child of the form's own widget,
    // or its geometry would be relative to something else.
    for (int i = 0; i < form->getItemCount(); ++i) {
        QWidget* w = form->getItemWidget(i);
        EXPECT_EQ(w->parentWidget(), form->getWidget()) << i;
        EXPECT_EQ(w->geometry(), rule.widgetRect(*w, reader->getItem(i)->getRect())) << i;
    }
    // 40 units cover the dropped list: the closed box is as tall as its field.
    EXPECT_LT(combo->height(), rule.rect(reader->getItem(1)->getRect()).height());
    // The cast gives access to what the creator received: id, kind mask and style.
    auto* creator = objectAs<Win32WindowCreate>(form->getWindowCreator(0));
    ASSERT_TRUE(creator);
    EXPECT_EQ(creator->getId(), 11u);
    EXPECT_EQ(creator->getKindMask(), BS_TYPEMASK);
    // WS_VISIBLE is in the created style although the template lacks it. Hiding the control is a
    // separate state of the item, checked above through isHidden.
    EXPECT_EQ(creator->getCreatedStyle(), BS_AUTO3STATE | WS_CHILD | WS_VISIBLE | WS_TABSTOP);
}

// Drives the sink by hand, without a walker, to reach orders and values that a template would not
// produce.
TEST(FormContainerSink, FontBackgroundAndTheCurrentComponent)
{
    ui::testing::app();
    auto form = make<ui::JFormContainer>();
    const QFont before = form->getWidget()->font();
    FormContainerSink sink(*form);
    // Calls such as setComponentProps act on the component added last; -1 means that there is none
    // yet.
    EXPECT_EQ(sink.getCurrent(), -1);
    sink.setComponentProps(true, true, true); // no component yet: nothing to apply to
    // A null font stands for a template that names none, and the form keeps the font it had.
    sink.setFont(nullptr);
    EXPECT_EQ(form->getWidget()->font(), before);
    // The colour is packed as red, green, blue from the high byte down: 0x102030 gives 0x10, 0x20
    // and 0x30.
    sink.setBackground(0x102030);
    EXPECT_EQ(form->getWidget()->palette().color(QPalette::Window), QColor(0x10, 0x20, 0x30));
    EXPECT_TRUE(form->getWidget()->autoFillBackground());
    // A nonzero second argument is the echo character and turns the field into a password field; 0
    // leaves it plain.
    sink.addTextField(10, '*');
    EXPECT_EQ(static_cast<QLineEdit*>(form->getItemWidget(0))->echoMode(), QLineEdit::Password);
    sink.addLabel("Name", 2);
    EXPECT_EQ(sink.getCurrent(), 1);
    EXPECT_TRUE(static_cast<QLabel*>(form->getItemWidget(1))->alignment() & Qt::AlignRight);
    // A field keeps its frame whatever the border flag says: the walk never reports one.
    sink.addTextField(10, 0);
    sink.setComponentProps(false, true, false);
    EXPECT_TRUE(static_cast<QLineEdit*>(form->getItemWidget(2))->hasFrame());
    EXPECT_FALSE(form->getItemWidget(2)->focusPolicy() & Qt::TabFocus);
    // Laid out once, a new font lays the form out again at once.
    form->setItemBounds(2, {10, 10, 40, 12});
    form->doLayout();
    // Measured under the old font. The bounds stay at 40 units, so any later change of width comes
    // from the font alone.
    const int narrow = form->getItemWidget(2)->width();
    const ui::Font large("Sans", ui::Font::PLAIN, 20);
    sink.setFont(&large);
    // There is no second doLayout call in between, so the growth shows that setFont did the layout
    // itself.
    EXPECT_GT(form->getItemWidget(2)->width(), narrow);
    sink.setItemBounds(7, {0, 0, 1, 1}); // no such component: ignored
}

// The window must be larger than the form by exactly its insets, with the form placed at the top
// left inset.
TEST(FormContainerSink, APreviewShowsTheFormInADialogSizedWithItsInsets)
{
    ui::testing::app();
    const std::vector<std::uint8_t> bytes = templateBytes(checkInOptionsDialog());
    auto resource = make<ResourceObject>();
    EXPECT_EQ(createDialogPreview(resource.get()), nullptr); // no bytes, no preview
    resource->setData(bytes.data(), static_cast<int>(bytes.size()), 0x409);
    Ref<ui::Dialog> preview = createDialogPreview(resource.get());
    ASSERT_TRUE(preview);
    Ref<ui::Component> window = queryInterface<ui::Component>(preview);
    EXPECT_EQ(preview->getTitle(), "Check In Options");
    // The preview is created hidden, and showing it is left to the caller.
    EXPECT_FALSE(window->isVisible());
    window->setVisible(true);
    // Sizes are compared only once the window is really on screen, since frame and layout may
    // still change before that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->getWidget()));
    ui::testing::processEvents();
    const ui::Insets insets = preview->getInsets();
    // Takes the first child widget found, which must therefore be the form.
    auto* form = window->getWidget()->findChild<QWidget*>();
    ASSERT_TRUE(form);
    EXPECT_EQ(window->getWidget()->size(),
              form->size() + QSize(insets.left + insets.right, insets.top + insets.bottom));
    EXPECT_EQ(form->pos(), QPoint(insets.left, insets.top));
    window->removeNotify();
}

// Item ids stay usable for lookup at every level of the popup, and an item's text, tab and
// shortcut included, passes through unchanged.
TEST(FormContainerSink, MenuResourcesBecomePopupsWithSubMenusAndSeparators)
{
    ui::testing::app();
    auto menu = make<MenuResource>();
    auto open = make<MenuItemResource>();
    open->setItem("&Open\tCtrl+O", 100);
    auto separator = make<MenuItemResource>();
    // An item with empty text and id 0 is what becomes a separator.
    separator->setItem("", 0);
    auto recent = make<MenuResource>();
    recent->setText("&Recent");
    auto first = make<MenuItemResource>();
    first->setItem("First", 201);
    recent->add(first);
    menu->add(open);
    menu->add(separator);
    menu->add(recent);

    Ref<ui::Menu> popup = createMenuPopup(menu.get());
    const QList<QAction*> actions = popup->getQMenu()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QString("&Open\tCtrl+O"));
    EXPECT_EQ(ui::MenuHelper::findItem(popup.get(), 100)->getLabel(), "&Open\tCtrl+O");
    EXPECT_TRUE(actions[1]->isSeparator());
    ASSERT_TRUE(actions[2]->menu());
    EXPECT_EQ(actions[2]->text(), QString("&Recent"));
    // Item 201 lies in the sub menu but is found from the top popup, so the search goes down
    // through the levels.
    EXPECT_EQ(ui::MenuHelper::findItem(popup.get(), 201)->getLabel(), "First");

    // A hand-made chain deeper than any parsed menu stops where the parser would.
    auto top = make<MenuResource>();
    // Only a plain pointer moves down the chain. Each new menu is kept alive by the parent it was
    // added to, and the whole chain by top.
    MenuResource* at = top.get();
    for (int i = 0; i < 40; ++i) {
        auto next = make<MenuResource>();
        next->setText("Level");
        at->add(next);
        at = next.get();
    }
    Ref<ui::Menu> deep = createMenuPopup(top.get());
    int depth = 0;
    // Follows the first action of each menu and counts the menus that have one. The loop needs the
    // chain to end in an empty menu rather than in an action without a menu.
    for (QMenu* m = deep->getQMenu(); !m->actions().isEmpty(); m = m->actions()[0]->menu())
        ++depth;
    // Of the 40 nested levels, the top menu and 16 below it have an entry; the menu under those is
    // left empty.
    EXPECT_EQ(depth, 17);
}

} // namespace
} // namespace olv::resources
