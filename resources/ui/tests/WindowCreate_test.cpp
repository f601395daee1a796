// The window creator of template controls: the style merge Windows would see, the widget the
// merged class and bits describe, the images of icon and bitmap statics, and its registration.
#include "resources/tests/ResFileBytes.h"
#include "resources/tests/TemplateBytes.h"
#include "resources/ui/DialogBuilder.h"
#include "resources/ui/Win32WindowCreate.h"
#include "resources/ui/tests/ModuleResources.h"

#include "platform/runtime/ClassHelper.h"
#include "platform/ui/model/WindowStyles.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace olv::resources {
namespace {

using namespace ui::win32;

// These two bits lie outside the kind masks used below, so a merge has to carry them through from
// the caller whatever kind the template stores.
constexpr std::uint32_t kChild = WS_CHILD | WS_VISIBLE;

// The expected rule: when the stored style has bits under the mask, the caller's bits under that
// mask are cleared before the two styles are combined. A plain OR would mix two kinds:
// BS_AUTO3STATE (6) with BS_DEFPUSHBUTTON (1) gives 7, which is BS_GROUPBOX.
TEST(WindowCreate, TheTemplateKindReplacesTheCallersAndOtherBitsAdd)
{
    // A mask of 0 means the class has no kind field to replace, so the stored and caller bits
    // simply add up, as in the two edit rows.
    struct Case {
        std::uint32_t stored, mask, caller, expected;
    };
    // The static row shows the same danger as the buttons: SS_ETCHEDHORZ (0x10) joined with
    // SS_RIGHT (2) would read as SS_ETCHEDFRAME (0x12), so SS_RIGHT has to go.
    for (const Case& c : {
             Case{BS_3STATE, BS_TYPEMASK, BS_PUSHBUTTON | kChild, BS_3STATE | kChild},
             Case{BS_AUTO3STATE | 0x300, BS_TYPEMASK, BS_DEFPUSHBUTTON | kChild,
                  BS_AUTO3STATE | 0x300 | kChild},
             Case{ES_AUTOHSCROLL, 0, ES_LEFT | WS_TABSTOP | kChild, ES_AUTOHSCROLL | WS_TABSTOP | kChild},
             Case{ES_AUTOHSCROLL, 0, ES_PASSWORD, ES_AUTOHSCROLL | ES_PASSWORD},
             // No kind bit stored: the caller's kind stays.
             Case{WS_HSCROLL, CBS_TYPEMASK, CBS_DROPDOWNLIST | kChild,
                  WS_HSCROLL | CBS_DROPDOWNLIST | kChild},
             Case{SS_ETCHEDHORZ, SS_TYPEMASK, SS_RIGHT | kChild, SS_ETCHEDHORZ | kChild},
             Case{0, 0, kChild, kChild},
         })
        EXPECT_EQ(mergeWindowStyle(c.stored, c.mask, c.caller), c.expected) << std::hex << c.stored;
}

// One row of the widget table. The predicate checks both the Qt class and the properties the style
// should have set, and it must cope with a null widget, because creation can fail.
struct WidgetCase {
    const char* className;
    std::uint32_t style;
    std::function<bool(QWidget*)> is;
};

// Builds a predicate for widgets of class W, with an optional further check. Callers name W
// themselves, which lets a plain lambda convert to the second check.
template <class W>
std::function<bool(QWidget*)> isA(std::function<bool(W*)> also = [](W*) { return true; })
{
    // The check is captured by copy because the returned function outlives this call. qobject_cast
    // gives null for a null widget or another class, so a failed creation yields false instead of
    // a crash. It also accepts subclasses: a QLabel passes as a QFrame.
    return [also](QWidget* w) {
        auto* typed = qobject_cast<W*>(w);
        return typed && also(typed);
    };
}

// Class names are matched without regard to case, and names with a space, such as "List box", are
// accepted beside "ListBox". The application object has to exist before the first widget is made.
TEST(WindowCreate, TheWidgetIsTheOneTheClassAndBitsDescribe)
{
    ui::testing::app();
    const WidgetCase cases[] = {
        {"Button", BS_3STATE, isA<QCheckBox>([](QCheckBox* b) { return b->isTristate(); })},
        {"BUTTON", BS_AUTOCHECKBOX, isA<QCheckBox>([](QCheckBox* b) { return !b->isTristate(); })},
        {"button", BS_AUTORADIOBUTTON, isA<QRadioButton>()},
        {"Button", BS_GROUPBOX, isA<QGroupBox>()},
        {"Button", BS_DEFPUSHBUTTON, isA<QPushButton>([](QPushButton* b) { return b->isDefault(); })},
        {"Button", 8, isA<QPushButton>([](QPushButton* b) { return !b->isDefault(); })},
        {"Static", SS_CENTER,
         isA<QLabel>([](QLabel* l) { return (l->alignment() & Qt::AlignHCenter) != 0; })},
        {"Static", SS_ICON, isA<QLabel>([](QLabel* l) { return l->pixmap().isNull(); })},
        {"STATIC", SS_BLACKRECT, isA<QFrame>([](QFrame* f) { return f->autoFillBackground(); })},
        {"Static", SS_GRAYFRAME, isA<QFrame>([](QFrame* f) { return f->frameShape() == QFrame::Box; })},
        {"Static", SS_ETCHEDHORZ, isA<QFrame>([](QFrame* f) {
             return f->frameShape() == QFrame::HLine && f->frameShadow() == QFrame::Sunken;
         })},
        {"Static", SS_ETCHEDVERT, isA<QFrame>([](QFrame* f) { return f->frameShape() == QFrame::VLine; })},
        {"Static", SS_ETCHEDFRAME, isA<QFrame>([](QFrame* f) {
             // The gray frame is expected to be a Box as well, so the sunken shadow is what marks
             // this one as etched.
             return f->frameShape() == QFrame::Box && f->frameShadow() == QFrame::Sunken;
         })},
        {"Edit", ES_READONLY | ES_RIGHT,
         isA<QLineEdit>([](QLineEdit* e) { return e->isReadOnly() && (e->alignment() & Qt::AlignRight); })},
        {"Edit", ES_CENTER | ES_PASSWORD, isA<QLineEdit>([](QLineEdit* e) {
             // Alignment and password mode are separate bits, and setting one must not lose the
             // other.
             return e->echoMode() == QLineEdit::Password && (e->alignment() & Qt::AlignHCenter);
         })},
        {"Edit", ES_MULTILINE | WS_VSCROLL, isA<QPlainTextEdit>([](QPlainTextEdit* e) {
             // With neither ES_AUTOHSCROLL nor WS_HSCROLL the text wraps at the widget's width and
             // there is no horizontal bar; the next row sets both and expects the opposite.
             return e->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn &&
                    e->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
                    e->lineWrapMode() == QPlainTextEdit::WidgetWidth;
         })},
        {"Edit", ES_MULTILINE | ES_AUTOHSCROLL | WS_HSCROLL, isA<QPlainTextEdit>([](QPlainTextEdit* e) {
             return e->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn &&
                    e->lineWrapMode() == QPlainTextEdit::NoWrap;
         })},
        {"List box", LBS_MULTIPLESEL | WS_VSCROLL, isA<QListWidget>([](QListWidget* l) {
             // The same WS_VSCROLL that keeps an edit's bar on permanently gives a list a bar that
             // appears when needed.
             return l->selectionMode() == QAbstractItemView::MultiSelection &&
                    l->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded &&
                    l->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
         })},
        {"ListBox", LBS_EXTENDEDSEL | LBS_SORT, isA<QListWidget>([](QListWidget* l) {
             return l->selectionMode() == QAbstractItemView::ExtendedSelection && l->isSortingEnabled();
         })},
        {"Combo box", CBS_DROPDOWN, isA<QComboBox>([](QComboBox* c) { return c->isEditable(); })},
        {"COMBOBOX", CBS_SIMPLE, isA<QComboBox>([](QComboBox* c) { return c->isEditable(); })},
        {"ComboBox", CBS_DROPDOWNLIST, isA<QComboBox>([](QComboBox* c) { return !c->isEditable(); })},
        {"Scroll bar", SBS_VERT,
         isA<QScrollBar>([](QScrollBar* s) { return s->orientation() == Qt::Vertical; })},
        {"SCROLLBAR", SBS_HORZ,
         isA<QScrollBar>([](QScrollBar* s) { return s->orientation() == Qt::Horizontal; })},
        {"SysTreeView32", TVS_HASLINES,
         isA<QTreeWidget>([](QTreeWidget* t) { return t->rootIsDecorated(); })},
        {"SYSLISTVIEW32", 0, isA<QTreeWidget>([](QTreeWidget* t) { return !t->rootIsDecorated(); })},
        {"MSCTLS_PROGRESS32", PBS_VERTICAL,
         isA<QProgressBar>([](QProgressBar* p) { return p->orientation() == Qt::Vertical; })},
        {"msctls_trackbar32", 0, isA<QSlider>([](QSlider* s) { return s->orientation() == Qt::Horizontal; })},
        {"msctls_updown32", 0, isA<QSpinBox>()},
        {"RichEdit20A", ES_READONLY, isA<QTextEdit>([](QTextEdit* e) { return e->isReadOnly(); })},
        {"SysTabControl32", TCS_BOTTOM,
         isA<QTabWidget>([](QTabWidget* t) { return t->tabPosition() == QTabWidget::South; })},
    };
    for (const WidgetCase& c : cases) {
        std::unique_ptr<QWidget> w(createControlWidget(c.className, c.style | kChild, 0));
        // The widget has no parent here, so the unique_ptr owns it. On failure the message names
        // the Qt class that was really made, or "none".
        EXPECT_TRUE(c.is(w.get())) << c.className << " " << std::hex << c.style << " "
                                   << (w ? w->metaObject()->className() : "none");
    }
    // A class the creator doesn't know gives null, not a placeholder widget, so callers have to
    // test the result.
    EXPECT_EQ(createControlWidget("MyGadget", kChild, 0), nullptr);
    EXPECT_EQ(createControlWidget("", kChild, 0), nullptr);
}

TEST(WindowCreate, EditsTakeOnlyDigitsOrForceTheirCase)
{
    ui::testing::app();
    std::unique_ptr<QWidget> number(createControlWidget("Edit", ES_NUMBER, 0));
    auto* digits = static_cast<QLineEdit*>(number.get());
    // validate() takes the text and the cursor position by reference, so both must be variables.
    int at = 0;
    QString text = "12a";
    EXPECT_NE(digits->validator()->validate(text, at), QValidator::Acceptable);
    text = "1234";
    EXPECT_EQ(digits->validator()->validate(text, at), QValidator::Acceptable);

    for (const auto& [style, expected] : {std::pair{ES_UPPERCASE, "ABC"}, std::pair{ES_LOWERCASE, "abc"}}) {
        std::unique_ptr<QWidget> w(createControlWidget("Edit", style, 0));
        auto* field = static_cast<QLineEdit*>(w.get());
        field->setText("aBc");
        // In Qt, setText() emits textChanged but not textEdited, which stands for typing by the
        // user. The signal is emitted by hand so that the case conversion runs: "aBc" becomes
        // "ABC" or "abc".
        emit field->textEdited(field->text());
        EXPECT_EQ(field->text(), QString(expected));
    }
}

TEST(WindowCreate, CreateMergesStylesAndKeepsTheWindowItMade)
{
    ui::testing::app();
    QWidget parent;
    // The creator's own id, 42, is kept apart from the id given to create(): getId() still returns
    // 42 after the window was made with 7.
    auto creator = make<Win32WindowCreate>("Button", BS_3STATE, 0x200, BS_TYPEMASK, 42);
    QWidget* made = creator->create(&parent, {3, 4, 50, 12}, 7, BS_PUSHBUTTON | kChild, 0);
    ASSERT_TRUE(made);
    EXPECT_EQ(creator->getWindow(), made);
    EXPECT_EQ(made->parentWidget(), &parent);
    EXPECT_EQ(made->geometry(), QRect(3, 4, 50, 12));
    EXPECT_EQ(made->property("olvControlId").toInt(), 7); // the id the caller gives
    EXPECT_EQ(creator->getCreatedStyle(), BS_3STATE | kChild);
    EXPECT_EQ(creator->getId(), 42u);

    // With a parent and an id only: no place, WS_CHILD and no extended style.
    QWidget* second = creator->create(&parent, 8);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->geometry().size(), QSize(0, 0));
    // WS_VISIBLE is absent because the short form adds WS_CHILD alone. The value also shows that
    // the created style is that of the latest window, not the first.
    EXPECT_EQ(creator->getCreatedStyle(), BS_3STATE | WS_CHILD);

    // Dropping the creator leaves the window to its parent.
    QPointer<QWidget> kept = second;
    // A QPointer turns null when its widget is deleted, so it can tell whether releasing the
    // creator took the window along.
    creator = nullptr;
    EXPECT_TRUE(kept);

    auto unknown = make<Win32WindowCreate>("MyGadget", 0, 0, 0, 1);
    EXPECT_EQ(unknown->create(&parent, 1), nullptr);
    EXPECT_EQ(unknown->getWindow(), nullptr);
}

// A 2 x 3 bitmap of 24 bits (rows bottom up, padded to 4 bytes) and a 2 x 2 icon of 32 bits
// with its mask, as resources hold them.
std::vector<std::uint8_t> dibHeader(std::int32_t width, std::int32_t height, std::uint16_t bits)
{
    testing::ResourceBytes b;
    // The fields add up to the 40 bytes announced first: three of 4 bytes, two of 2 (planes and
    // bit depth), then six zeros of 4, the first meaning no compression.
    b.u32(40).u32(static_cast<std::uint32_t>(width)).u32(static_cast<std::uint32_t>(height)).u16(1).u16(bits);
    b.u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
    return b.get();
}

// The module is built on the first call and shared by later ones, so tests using it must not
// change it.
CodeModule& imageModule()
{
    static CodeModule& module = []() -> CodeModule& {
        testing::ResourceBytes bitmap;
        bitmap.bytes(dibHeader(2, 3, 24));
        // Pixels are stored blue, green, red. Two of them take 6 bytes, so two more fill the row
        // to 8. The three rows are alike, so row order can't affect the colour test.
        for (int row = 0; row < 3; ++row)
            bitmap.u8(0).u8(0).u8(255).u8(0).u8(255).u8(0).u8(0).u8(0); // red, green, padding
        testing::ResourceBytes icon;
        icon.bytes(dibHeader(2, 4, 32)); // twice the height: image and mask
        for (int i = 0; i < 4; ++i)
            icon.u32(0xFF0000FF);
        // The mask has one bit per pixel, and zero bits leave the pixel opaque. Two pixels need 2
        // bits, but a row still fills 4 bytes.
        icon.u32(0).u32(0); // mask rows, 4 bytes each
        testing::ResourceBytes group;
        group.u16(0).u16(1).u16(1);
        // The group entry ends with the byte count and the id of the icon image. That 7 must match
        // the id under which the image is added below, or the group leads nowhere.
        group.u8(2).u8(2).u8(0).u8(0).u16(1).u16(32).u32(static_cast<std::uint32_t>(icon.size())).u16(7);
        testing::ResFileBytes res;
        // The first argument is the standard resource type: 2 for a bitmap, 3 for an icon image,
        // 14 for an icon group and 5 for a dialog.
        res.add(2, 30, 0x409, bitmap.get());
        res.add(3, 7, 0x409, icon.get());
        res.add(14, 31, 0x409, group.get());
        res.add(14, 32, 0x409, {1, 0}); // a group cut short
        testing::DialogDesign pictures;
        pictures.cx = 60;
        pictures.cy = 30;
        // The order of these three controls fixes the item order that the template test compares
        // with its list of sizes. No image has id 99.
        for (const auto& [kind, image] :
             {std::pair{SS_BITMAP, 30}, std::pair{SS_ICON, 31}, std::pair{SS_ICON, 99}})
            pictures.controls.push_back({testing::kStaticClass, "", "", static_cast<std::uint16_t>(image),
                                         kChild | kind, 0, 1, 1, 20, 20, 1});
        res.add(5, 302, 0x409, testing::templateBytes(pictures));
        return testing::resourceModule(res.get());
    }();
    return module;
}

TEST(WindowCreate, IconAndBitmapStaticsShowTheModulesImage)
{
    ui::testing::app();
    CodeModule& module = imageModule();
    EXPECT_EQ(moduleBitmap(module, 30).size(), QSize(2, 3));
    // Red at the corner shows that the stored blue, green, red order was not swapped.
    EXPECT_EQ(moduleBitmap(module, 30).pixelColor(0, 0), QColor(255, 0, 0));
    // The header says height 4, but the mask half is not part of the picture, so the icon is 2 x
    // 2.
    EXPECT_EQ(moduleIcon(module, 31).size(), QSize(2, 2));
    EXPECT_TRUE(moduleIcon(module, 32).isNull());
    EXPECT_TRUE(moduleIcon(module, 99).isNull());
    // Id 31 exists as an icon group, yet the bitmap lookup finds nothing: ids count within their
    // own resource type.
    EXPECT_TRUE(moduleBitmap(module, 31).isNull());

    QWidget parent;
    for (const auto& [kind, id, size] :
         {std::tuple{SS_BITMAP, 30, QSize(2, 3)}, std::tuple{SS_ICON, 31, QSize(2, 2)}}) {
        auto creator = make<Win32WindowCreate>("Static", kind, 0, SS_TYPEMASK, 5);
        creator->setImageSource(&module, static_cast<std::uint16_t>(id));
        // SS_LEFT is 0 and the stored kind replaces the caller's in the merge, so the label still
        // becomes a bitmap or icon static.
        auto* label = qobject_cast<QLabel*>(creator->create(&parent, {}, 5, SS_LEFT | kChild, 0));
        ASSERT_TRUE(label);
        EXPECT_EQ(label->pixmap().size(), size);
    }
}

TEST(WindowCreate, StaticsOfATemplateShowTheImagesTheirTextsName)
{
    ui::testing::app();
    // Called for its effect alone: the dialog below is looked up by id with no module passed, so
    // the module must exist first.
    imageModule();
    const Ref<ui::JFormContainer> form = buildFormFromModule(302);
    ASSERT_TRUE(form);
    ASSERT_EQ(form->getItemCount(), 3);
    // A null pixmap has size 0 x 0. The missing icon therefore leaves an empty label in its place
    // and does not drop the item or fail the form.
    const QSize sizes[] = {QSize(2, 3), QSize(2, 2), QSize(0, 0)}; // icon 99 is missing
    for (int i = 0; i < 3; ++i) {
        auto* label = qobject_cast<QLabel*>(form->getItemWidget(i));
        ASSERT_TRUE(label) << i;
        EXPECT_EQ(label->pixmap().size(), sizes[i]) << i;
        EXPECT_TRUE(label->text().isEmpty()) << i; // the text names the image: never shown
    }
}

TEST(WindowCreate, IsRegisteredAndAnswersItsInterface)
{
    ui::testing::app();
    // Registration has to come before createObject(), which finds the class by its name.
    registerDialogBuilderClasses();
    Ref<Object> object = globalRuntime().createObject("Win32WindowCreate");
    ASSERT_TRUE(object);
    EXPECT_TRUE(object->isKindOf("CodeObject"));
    EXPECT_TRUE(queryInterface<ui::IWindowCreate>(object.get()));
    EXPECT_EQ(globalRuntime().findClass("Win32DialogLayout")->getBaseClass()->getClassName(), "DialogLayout");
}

} // namespace
} // namespace olv::resources
