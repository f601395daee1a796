// Dialogs and a menu written as a resource script and compiled by the cross resource compiler:
// the walk of each template against what the same compiler prints back from the .res (every
// control's class, style, place and id), then the live form on the offscreen screen, whose
// every widget has the class its control calls for and the pixel rectangle that Windows'
// dialog-unit rule gives with the form's font. Previews and the menu popup are saved as
// screenshots under out/<preset>/screens/dialog-*.png.
#include "resources/NameTables.h"
#include "resources/ParseRES.h"
#include "resources/ResourceModel.h"
#include "resources/tests/PeerResources.h"
#include "resources/ui/DialogBuilder.h"
#include "resources/ui/DialogTemplateWalker.h"
#include "resources/ui/tests/FormRule.h"
#include "resources/ui/tests/RecordingSink.h"

#include "platform/os/ResourceFile.h"
#include "platform/runtime/FileBytes.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>

namespace olv::resources {
namespace {

using namespace testing;

// Self-contained: the constants are spelled out, so no system header is needed.
constexpr const char* kScript = R"(
#define WS_POPUP 0x80000000
#define WS_CAPTION 0x00C00000
#define WS_SYSMENU 0x00080000
#define WS_TABSTOP 0x00010000
#define WS_GROUP 0x00020000
#define WS_BORDER 0x00800000
#define WS_DISABLED 0x08000000
#define WS_VSCROLL 0x00200000
#define WS_HSCROLL 0x00100000
#define WS_EX_TOOLWINDOW 0x80
#define WS_EX_CLIENTEDGE 0x200
#define DS_SETFONT 0x40
#define DS_MODALFRAME 0x80
#define BS_PUSHBUTTON 0
#define BS_DEFPUSHBUTTON 1
#define BS_AUTO3STATE 6
#define BS_USERBUTTON 8
#define SS_BLACKRECT 4
#define SS_ETCHEDHORZ 0x10
#define ES_MULTILINE 4
#define ES_PASSWORD 0x20
#define ES_AUTOVSCROLL 0x40
#define ES_AUTOHSCROLL 0x80
#define ES_READONLY 0x800
#define ES_NUMBER 0x2000
#define LBS_SORT 2
#define LBS_EXTENDEDSEL 0x800
#define CBS_SIMPLE 1
#define CBS_DROPDOWN 2
#define CBS_DROPDOWNLIST 3
#define SBS_HORZ 0
#define SBS_VERT 1
#define TVS_HASLINES 2

LANGUAGE 9, 1

101 DIALOG 0, 0, 260, 200
STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Every statement"
FONT 8, "MS Shell Dlg"
BEGIN
  DEFPUSHBUTTON "OK", 1, 203, 7, 50, 14
  PUSHBUTTON "Cancel", 2, 203, 24, 50, 14
  PUSHBOX "Box", 3, 203, 41, 50, 14
  CHECKBOX "Check", 10, 7, 7, 60, 10
  AUTOCHECKBOX "Auto check", 11, 7, 19, 60, 10
  RADIOBUTTON "Radio", 12, 7, 31, 60, 10
  AUTORADIOBUTTON "Auto radio", 13, 7, 43, 60, 10
  STATE3 "Three", 14, 70, 7, 60, 10
  AUTO3STATE "Auto three", 15, 70, 19, 60, 10
  GROUPBOX "Group", 16, 135, 5, 60, 50
  LTEXT "Left", 20, 7, 60, 40, 8
  CTEXT "Centre", 21, 50, 60, 40, 8
  RTEXT "Right", 22, 93, 60, 40, 8
  ICON 1, 23, 140, 60, 20, 20
  EDITTEXT 30, 7, 75, 100, 12, ES_AUTOHSCROLL
  EDITTEXT 31, 110, 75, 60, 12, ES_PASSWORD | ES_NUMBER
  EDITTEXT 32, 7, 90, 160, 40, ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL
  LISTBOX 40, 7, 135, 80, 40, LBS_SORT | WS_VSCROLL | WS_TABSTOP
  COMBOBOX 41, 95, 135, 80, 60, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP
  COMBOBOX 42, 95, 152, 80, 60, CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP
  SCROLLBAR 43, 240, 80, 10, 60, SBS_VERT
  SCROLLBAR 44, 180, 185, 60, 10
  CONTROL "Custom", 45, "Button", BS_AUTO3STATE | WS_TABSTOP, 180, 100, 50, 10
END

102 DIALOGEX 10, 10, 240, 160
STYLE DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU
EXSTYLE WS_EX_TOOLWINDOW
CAPTION "Common controls"
FONT 10, "MS Shell Dlg", 700, 0, 1
BEGIN
  CONTROL "Push", 1, "BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, 170, 7, 60, 14
  CONTROL "Cancel", 2, "Button", BS_PUSHBUTTON | WS_TABSTOP, 170, 24, 60, 14
  CONTROL "Three", 3, "BUTTON", BS_AUTO3STATE | WS_TABSTOP, 170, 41, 60, 10
  CONTROL "User", 4, "BUTTON", BS_USERBUTTON | WS_TABSTOP, 170, 55, 60, 14
  CONTROL "", 10, "SysTreeView32", TVS_HASLINES | WS_BORDER | WS_TABSTOP, 7, 7, 80, 60
  CONTROL "", 11, "SysListView32", WS_BORDER | WS_TABSTOP, 90, 7, 75, 60
  CONTROL "", 12, "msctls_progress32", WS_BORDER, 7, 72, 100, 10
  CONTROL "", 13, "msctls_trackbar32", WS_TABSTOP, 7, 86, 100, 15
  CONTROL "", 14, "msctls_updown32", 0, 110, 86, 10, 14
  CONTROL "", 15, "RichEdit20A", ES_MULTILINE | WS_BORDER | WS_TABSTOP, 7, 105, 100, 30, WS_EX_CLIENTEDGE
  CONTROL "", 16, "SysTabControl32", 0, 125, 72, 100, 40
  CONTROL "", 17, "Static", SS_ETCHEDHORZ, 7, 140, 220, 1
  CONTROL "Black", 18, "STATIC", SS_BLACKRECT, 7, 145, 20, 8
  CONTROL "Gadget", 19, "MyGadget", WS_TABSTOP, 130, 120, 80, 14
  CONTROL "", 20, "ComboBox", CBS_SIMPLE | WS_TABSTOP, 30, 143, 60, 14
  CONTROL "", 21, "ListBox", LBS_EXTENDEDSEL | WS_VSCROLL, 95, 143, 30, 15
  CONTROL "", 22, "edit", ES_READONLY | WS_BORDER, 130, 143, 50, 12
  CONTROL "", 23, "ScrollBar", SBS_HORZ, 185, 145, 45, 10
END

103 DIALOG 0, 0, 160, 60
STYLE WS_POPUP | WS_CAPTION
CAPTION "Without font"
BEGIN
  LTEXT "Name", -1, 7, 9, 30, 8
  EDITTEXT 1000, 40, 7, 110, 12, ES_AUTOHSCROLL
  DEFPUSHBUTTON "OK", 1, 40, 35, 50, 14
  PUSHBUTTON "Cancel", 2, 100, 35, 50, 14, WS_DISABLED
END

200 MENU
BEGIN
  POPUP "&File"
  BEGIN
    MENUITEM "&Open...\tCtrl+O", 100
    MENUITEM SEPARATOR
    POPUP "&Recent"
    BEGIN
      MENUITEM "one.c", 110
    END
    MENUITEM "E&xit", 101
  END
  POPUP "&Edit"
  BEGIN
    MENUITEM "&Copy\tCtrl+C", 120
  END
END
)";

// Both members come from the same .res, so the project's reading of the binary can be compared
// with an independent reading of it.
struct Compiled {
    std::vector<std::uint8_t> res;
    std::string rc; // what windres prints back from the .res
};

// Runs the compiler twice, once to make the .res and once to print it back, and keeps the result
// in a static, so later calls in the process cost nothing. Both outputs are held in memory before
// the temporary directory goes out of scope.
const Compiled& compiled()
{
    static const Compiled c = [] {
        olv::testing::TempDir dir;
        dir.write("dialogs.rc", kScript);
        olv::testing::runPeer(
            {"x86_64-w64-mingw32-windres", "-O", "res", "-i", "dialogs.rc", "-o", "dialogs.res"},
            dir.path().str());
        Compiled out;
        out.res = readFileBytes(dir.path("dialogs.res"));
        // No -o is given here, so windres prints the script to standard output, which runPeer
        // hands back in `out`.
        out.rc = olv::testing::runPeer({"x86_64-w64-mingw32-windres", "-i", "dialogs.res", "-O", "rc"},
                                       dir.path().str())
                     .out;
        return out;
    }();
    return c;
}

// The resource objects of the compiled file, as the resource parser makes them.
Ref<ResourceObject> resource(std::uint16_t type, std::uint16_t id)
{
    // Static because every test looks up several resources in the same parsed file.
    static const os::ResourceFile file(compiled().res);
    const os::ResourceEntry* entry = file.find(type, id);
    if (!entry)
        return nullptr;
    // createResource delivers its objects by adding them to a parent, so a throwaway vector serves
    // as one. The first child that is a ResourceObject is wrapped in a Ref before the vector goes
    // away; a missing entry or no such child gives null.
    auto parent = make<ObjectVector>();
    ParseRES::createResource(parent.get(), type, entry->language, id, entry->data);
    for (int i = 0; i < parent->size(); ++i)
        if (auto* object = dynamic_cast<ResourceObject*>(parent->get(i)))
            return Ref<ResourceObject>(object);
    return nullptr;
}

// One control as windres prints it.
struct Printed {
    std::string keyword;
    std::string className; // the standard name, or the printed class of a CONTROL statement
    std::string text;      // quoted texts only
    std::int64_t id = 0;
    DialogRect rect;
    std::uint32_t style = 0;
};

// Gives the class that a statement keyword implies, since only CONTROL prints one. Whatever is not
// listed counts as a button, which covers PUSHBUTTON, CHECKBOX, GROUPBOX, STATE3 and the like; a
// statement for another class needs its own line here.
std::string standardOf(const std::string& keyword)
{
    if (keyword == "LTEXT" || keyword == "CTEXT" || keyword == "RTEXT" || keyword == "ICON")
        return "Static";
    if (keyword == "EDITTEXT")
        return "Edit";
    if (keyword == "LISTBOX")
        return "List box";
    if (keyword == "COMBOBOX")
        return "Combo box";
    if (keyword == "SCROLLBAR")
        return "Scroll bar";
    return "Button";
}

// The controls stay in printed order, because the tests pair control i with item i of the
// template. `font` stays empty when the dialog has no FONT statement, as in dialog 103.
struct PrintedDialog {
    std::string caption;
    std::string font; // as printed after FONT
    std::vector<Printed> controls;
};

// Reads one dialog block line by line: caption and font from the header, then one control per line
// between BEGIN and END. Arguments of both statement forms are brought into one order (text, id,
// x, y, cx, cy, style) before they are stored.
PrintedDialog printed(const char* type, const char* name)
{
    static const std::vector<RcBlock> blocks = rcBlocks(compiled().rc);
    PrintedDialog out;
    // Keeps header lines such as STYLE or FONT from being read as controls.
    bool body = false;
    for (const std::string& line : rcBlock(blocks, type, name).lines) {
        const std::string keyword = rcKeyword(line);
        if (keyword == "END")
            break;
        if (keyword == "CAPTION")
            out.caption = rcUnquote(line.substr(line.find('"')));
        if (keyword == "FONT")
            out.font = line.substr(line.find(' ') + 1);
        if (keyword == "BEGIN") {
            body = true;
            continue;
        }
        if (!body)
            continue;
        std::vector<std::string> args = rcArguments(line);
        Printed p;
        p.keyword = keyword;
        // For example "Push", 1, "BUTTON", style, 170, 7, 60, 14 becomes "Push", 1, 170, 7, 60,
        // 14, style. An extended style after the height is dropped.
        if (keyword == "CONTROL") {
            p.className = rcUnquote(args[2]);
            // text, id, class, style, x, y, cx, cy as text, id, x, y, cx, cy, style
            args = {args[0], args[1], args[4], args[5], args[6], args[7], args[3]};
        } else {
            p.className = standardOf(keyword);
            // These statements have no text argument: EDITTEXT 30, 7, 75, ... starts with the id.
            // An empty text put in front moves the id to index 1, as in the other statements.
            if (keyword == "EDITTEXT" || keyword == "LISTBOX" || keyword == "COMBOBOX" ||
                keyword == "SCROLLBAR")
                args.insert(args.begin(), "\"\"");
        }
        // ICON names its picture by number, here 1, so its text stays empty and the text check is
        // skipped for it.
        if (args[0].starts_with("\""))
            p.text = rcUnquote(args[0]);
        p.id = rcNumber(args[1]);
        // The template holds 16-bit signed places, so a coordinate printed as 65535 is read as -1.
        p.rect = {static_cast<std::int16_t>(rcNumber(args[2])), static_cast<std::int16_t>(rcNumber(args[3])),
                  static_cast<std::int16_t>(rcNumber(args[4])), static_cast<std::int16_t>(rcNumber(args[5]))};
        // Relies on windres printing the style even where the script gave none, so that each
        // statement has seven arguments by now.
        p.style = static_cast<std::uint32_t>(rcNumber(args[6]));
        out.controls.push_back(std::move(p));
    }
    return out;
}

// Ignores case because the script writes the same class in several ways, such as "BUTTON" and
// "Button", or "edit".
bool isClass(const Printed& p, const char* name)
{
    return String(p.className).equalsIgnoreCase(name);
}

// The component a control becomes, worked out from what windres printed.
std::string componentOf(const Printed& p)
{
    // The low four bits hold the kind of button. The three-state kinds 5 and 6 fall to the default
    // and count as addButton; widgetOf later separates them from push buttons.
    if (isClass(p, "Button")) {
        switch (p.style & 0xF) {
        case 2:
        case 3:
            return "addCheckbox";
        case 4:
        case 9:
            return "addRadioButton";
        case 7:
        case 11:
            return "addStatic";
        default:
            return "addButton";
        }
    }
    if (isClass(p, "Static"))
        return "addLabel";
    // Bit 4 is ES_MULTILINE: control 32 of dialog 101 has it and becomes a text area, while
    // control 30 becomes a text field.
    if (isClass(p, "Edit"))
        return p.style & 4 ? "addTextArea" : "addTextField";
    // Two spellings are needed: standardOf gives "List box" for a LISTBOX statement, while a
    // CONTROL statement prints "ListBox" as the script wrote it. The combo box and scroll bar
    // below work the same way.
    if (isClass(p, "List box") || isClass(p, "ListBox"))
        return "addListBox";
    if (isClass(p, "Combo box") || isClass(p, "ComboBox"))
        return "addChoice";
    if (isClass(p, "Scroll bar") || isClass(p, "ScrollBar"))
        return "addScrollbar";
    // Classes without a component of their own, such as SysTreeView32 or MyGadget, are labels at
    // this level; widgetOf tells them apart by class name.
    return "addLabel";
}

// The widget a control shows as, worked out from what windres printed.
std::string widgetOf(const Printed& p)
{
    // Builds on componentOf, so the class name matters only for what is left as addLabel: statics,
    // common controls and unknown classes.
    const std::string component = componentOf(p);
    // Kinds 5 and 6 are three-state boxes: they are added as buttons but show as check boxes.
    if (component == "addButton")
        return (p.style & 0xF) == 5 || (p.style & 0xF) == 6 ? "QCheckBox" : "QPushButton";
    if (component == "addCheckbox")
        return "QCheckBox";
    if (component == "addRadioButton")
        return "QRadioButton";
    if (component == "addStatic")
        return "QGroupBox";
    if (component == "addTextArea")
        return "QPlainTextEdit";
    if (component == "addTextField")
        return "QLineEdit";
    if (component == "addListBox")
        return "QListWidget";
    if (component == "addChoice")
        return "QComboBox";
    if (component == "addScrollbar")
        return "QScrollBar";
    if (isClass(p, "Static")) {
        // The low five bits hold the kind of static. SS_BLACKRECT (4) and SS_ETCHEDHORZ (0x10, so
        // 16) fall in the two ranges drawn as frames; text and icon statics are labels.
        const std::uint32_t kind = p.style & 0x1F;
        return (kind >= 4 && kind <= 9) || (kind >= 16 && kind <= 18) ? "QFrame" : "QLabel";
    }
    const std::pair<const char*, const char*> common[] = {
        {"SysTreeView32", "QTreeWidget"},      {"SysListView32", "QTreeWidget"},
        {"msctls_progress32", "QProgressBar"}, {"msctls_trackbar32", "QSlider"},
        {"msctls_updown32", "QSpinBox"},       {"RichEdit20A", "QTextEdit"},
        {"SysTabControl32", "QTabWidget"},
    };
    // A class found neither here nor above, such as MyGadget, ends as a plain QLabel.
    for (const auto& [name, widget] : common)
        if (isClass(p, name))
            return widget;
    return "QLabel";
}

// `type` and `name` find the block in the printed script and `id` finds the resource in the .res,
// so the three must describe the same dialog. An extended template has to be looked up as
// DIALOGEX.
struct Case {
    const char* type;
    const char* name;
    std::uint16_t id;
    const char* screenshot;
};
const Case kCases[] = {{"DIALOG", "101", 101, "dialog-statements"},
                       {"DIALOGEX", "102", 102, "dialog-common-controls"},
                       {"DIALOG", "103", 103, "dialog-without-font"}};

// Keeps the order of the calls, which lets the i-th result be matched with the i-th control. The
// match is by prefix alone, so "add" also catches addNativeWindow.
std::vector<std::string> callsNamed(const std::vector<std::string>& calls, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& call : calls)
        if (call.starts_with(prefix))
            out.push_back(call);
    return out;
}

TEST(DialogBuilderPeer, TheWalkOfEachTemplateMatchesWhatWindresPrints)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Ref<ResourceObject> dialog = resource(5, c.id);
        ASSERT_TRUE(dialog);
        const PrintedDialog peer = printed(c.type, c.name);
        const Ref<DialogTemplateReader> reader = dialog->getDialogTemplate();
        RecordingSink sink;
        DialogTemplateWalker(sink).walk(*reader, String(c.name));

        // The walk's opening calls are checked by position: the title is the second call and the
        // font the third, ahead of the calls for controls.
        EXPECT_EQ(sink.calls[1], "setTitle(" + peer.caption + ")");
        if (peer.font.empty()) {
            EXPECT_EQ(sink.calls[2], "setFont(null)");
        } else {
            // rcArguments expects a keyword in front, so FONT is put back. The arguments are size,
            // typeface and, for an extended dialog, weight: dialog 102 gives 10, "MS Shell Dlg",
            // 700 and so expects setFont(MS Shell Dlg,1,10). Dialog 101 has no weight and counts
            // as not bold.
            const std::vector<std::string> font = rcArguments("FONT " + peer.font);
            const bool bold = font.size() > 2 && rcNumber(font[2]) >= 700;
            EXPECT_EQ(sink.calls[2],
                      "setFont(" + rcUnquote(font[1]) + "," + (bold ? "1" : "0") + "," + font[0] + ")");
        }
        ASSERT_EQ(reader->getItemCount(), static_cast<int>(peer.controls.size()));
        const std::vector<std::string> added = callsNamed(sink.calls, "add");
        std::vector<std::string> components;
        // An addNativeWindow call comes on top of a control's component call, so counting it would
        // shift the indices that follow.
        for (const std::string& call : added)
            if (!call.starts_with("addNativeWindow"))
                components.push_back(call);
        ASSERT_EQ(components.size(), peer.controls.size()); // component i is control i
        const std::vector<std::string> bounds = callsNamed(sink.calls, "setItemBounds");
        for (std::size_t i = 0; i < peer.controls.size(); ++i) {
            const Printed& p = peer.controls[i];
            SCOPED_TRACE(p.keyword + " " + std::to_string(p.id));
            const Ref<DialogItemReader> item = reader->getItem(static_cast<int>(i));
            // The reader may name a standard class in another spelling than standardOf does, so
            // two names also match when both resolve to the same standard class.
            EXPECT_TRUE(item->getClassName().equalsIgnoreCase(p.className) ||
                        standardControlClass(item->getClassName()) == standardControlClass(p.className))
                << item->getClassName().str();
            EXPECT_EQ(item->getStyle(), p.style);
            // Compares the low 16 bits as signed: the label with id -1 in dialog 103 matches
            // whether a side holds -1, 65535 or 4294967295.
            EXPECT_EQ(static_cast<std::int16_t>(item->getId()), static_cast<std::int16_t>(p.id));
            // Accepts the bare call name or the name followed by its arguments; the "(" keeps a
            // longer call name with the same beginning from passing.
            EXPECT_TRUE(components[i] == componentOf(p) || components[i].starts_with(componentOf(p) + "("))
                << components[i];
            // Push buttons carry the control id as the last argument of the call; the three-state
            // kinds 5 and 6 are left out of this check.
            if (components[i].starts_with("addButton(") && (p.style & 0xF) != 5 && (p.style & 0xF) != 6) {
                EXPECT_TRUE(components[i].ends_with("," + std::to_string(p.id) + ")")) << components[i];
            }
            // The text has to come first in the argument list. Labels are left out, as is a
            // control without a quoted text.
            if (!p.text.empty() && componentOf(p) != "addLabel") {
                EXPECT_NE(components[i].find("(" + p.text), std::string::npos) << components[i];
            }
            // The sink must get the template's dialog units unconverted: the OK button of dialog
            // 101 expects setItemBounds(0,203,7,50,14).
            EXPECT_EQ(bounds[i], "setItemBounds(" + std::to_string(i) + "," + std::to_string(p.rect.x) + "," +
                                     std::to_string(p.rect.y) + "," + std::to_string(p.rect.cx) + "," +
                                     std::to_string(p.rect.cy) + ")");
        }
    }
}

TEST(DialogBuilderPeer, EveryWidgetHasItsClassAndThePixelsOfTheRule)
{
    ui::testing::app();
    // Point sizes turn into pixels through this value (8 points are about 10.7 pixels at 96 dpi),
    // so on another screen the pixel comparisons below would rest on other font sizes.
    ASSERT_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const PrintedDialog peer = printed(c.type, c.name);
        const Ref<ui::JFormContainer> form = buildFormFromResource(resource(5, c.id).get());
        ASSERT_TRUE(form);
        // The layout has to run before the widgets' geometry is compared.
        form->doLayout();
        const QFont font = form->getWidget()->font();
        if (!peer.font.empty()) {
            const std::vector<std::string> printedFont = rcArguments("FONT " + peer.font);
            EXPECT_EQ(font.pointSize(), rcNumber(printedFont[0]));
            EXPECT_EQ(font.bold(), printedFont.size() > 2 && rcNumber(printedFont[2]) >= 700);
        }
        // Built from the font the form really uses, so the rule also covers dialog 103, which
        // names no font.
        const PixelRule rule(font);
        ASSERT_EQ(form->getItemCount(), static_cast<int>(peer.controls.size()));
        for (int i = 0; i < form->getItemCount(); ++i) {
            const Printed& p = peer.controls[static_cast<std::size_t>(i)];
            SCOPED_TRACE(p.keyword + " " + std::to_string(p.id));
            QWidget* widget = form->getItemWidget(i);
            // This is an exact comparison of the meta-object's class name: a subclass that
            // declares Q_OBJECT would not pass for its base.
            EXPECT_EQ(widget->metaObject()->className(), widgetOf(p));
            EXPECT_EQ(widget->geometry(), rule.widgetRect(*widget, p.rect));
            // The class alone does not tell a three-state box from an ordinary check box, so the
            // third state is checked separately.
            if (isClass(p, "Button") && ((p.style & 0xF) == 5 || (p.style & 0xF) == 6)) {
                EXPECT_TRUE(static_cast<QCheckBox*>(widget)->isTristate());
            }
        }
    }
}

TEST(DialogBuilderPeer, PreviewsAndTheMenuPopupAreSavedAsScreenshots)
{
    ui::testing::app();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Ref<ui::Dialog> preview = createDialogPreview(resource(5, c.id).get());
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->getTitle(), printed(c.type, c.name).caption);
        const Ref<ui::Component> window = queryInterface<ui::Component>(preview);
        window->setVisible(true);
        // Waits until the window is on the screen, so that the screenshot does not catch it before
        // its first painting.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window->getWidget()));
        ui::testing::processEvents();
        // QFileInfo gives size 0 for a file that does not exist, so the lower bound catches a
        // missing screenshot as well as a nearly empty one.
        EXPECT_GT(QFileInfo(ui::testing::screenshot(window->getWidget(), c.screenshot)).size(), 1000);
        window->removeNotify();
    }

    const Ref<ResourceObject> menu = resource(4, 200);
    ASSERT_TRUE(menu);
    const Ref<ui::Menu> popup = createMenuPopup(ref_cast<MenuResource>(menu).get());
    QMenu* top = popup->getQMenu();
    // The two top entries are File and Edit; each carries its items in a submenu.
    ASSERT_EQ(top->actions().size(), 2);
    QMenu* file = top->actions()[0]->menu();
    ASSERT_TRUE(file);
    std::vector<std::string> texts;
    // A separator is recorded as "-", and a nested popup such as Recent appears under its own
    // title.
    for (QAction* a : file->actions())
        texts.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    EXPECT_EQ(texts, (std::vector<std::string>{"&Open...\tCtrl+O", "-", "&Recent", "E&xit"}));
    // Item 110 lies two levels down, in Recent under File, so this also shows that findItem
    // searches nested menus.
    EXPECT_EQ(ui::MenuHelper::findItem(popup.get(), 110)->getLabel(), "one.c");
    EXPECT_EQ(ui::MenuHelper::findItem(popup.get(), 120)->getLabel(), "&Copy\tCtrl+C");
    // popup() returns at once, where exec() would wait for the user to choose.
    file->popup(QPoint(20, 20));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
    ui::testing::processEvents();
    EXPECT_GT(QFileInfo(ui::testing::screenshot(file, "dialog-menu")).size(), 500);
    file->hide();
}

} // namespace
} // namespace olv::resources
