// The walk of a dialog template as the sink receives it: the header calls, one component per
// control with the states and native windows its style bits call for, then the size and the
// places. Templates are made by hand so that each case holds exactly the bits it is about.
#include "resources/tests/TemplateBytes.h"
#include "resources/ui/DialogTemplateWalker.h"
#include "resources/ui/tests/RecordingSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::resources {
namespace {

using namespace ui::win32;
using namespace testing;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Both bits sit in nearly every case because the walk takes them as the normal state. Leaving out
// WS_VISIBLE would add a setVisible(false) call to each expected list.
constexpr std::uint32_t kChild = WS_CHILD | WS_VISIBLE;

// Encodes the design to template bytes, parses them with the real reader and walks the result into
// a recording sink. The strings come back in call order, so a wrong expectation can stem from the
// byte builder, the reader or the walker. The name goes only to beginDialog and plays no part in
// the parsing.
std::vector<std::string> walk(const DialogDesign& design, const std::string& name = "")
{
    auto reader = make<DialogTemplateReader>(templateBytes(design));
    RecordingSink sink;
    DialogTemplateWalker(sink).walk(*reader, name);
    return sink.calls;
}

// The calls a control step made: those between endHeader and endConstructor.
std::vector<std::string> controlCalls(const ControlDesign& control, bool extended = false)
{
    // The design holds just this one control and no title or typeface, so everything recorded
    // between the two markers comes from that control.
    DialogDesign design;
    design.extended = extended;
    design.controls = {control};
    std::vector<std::string> calls = walk(design);
    const auto from = std::find(calls.begin(), calls.end(), "endHeader");
    const auto to = std::find(calls.begin(), calls.end(), "endConstructor");
    // The range starts one past endHeader and stops before endConstructor, so the markers
    // themselves are left out. Both must have been recorded for the range to be valid. A control
    // that made no calls would give an empty list.
    return {from + 1, to};
}

// Pins the whole sequence for a template without controls, which the other tests rely on when they
// pick calls by position or cut between markers. With no typeface in the design the font call
// still comes, as setFont(null). The size arrives in dialog units, 120 by 40, unconverted: pixels
// are the sink's business.
TEST(DialogWalker, AnEmptyTemplateGivesTheHeaderTheSizeAndTheClosingCalls)
{
    DialogDesign design;
    design.title = "Empty";
    design.cx = 120;
    design.cy = 40;
    EXPECT_THAT(walk(design, "MyDialog"),
                ElementsAre("beginDialog(MyDialog)", "setTitle(Empty)", "setFont(null)", "endHeader",
                            "endConstructor", "beginLayout", "setFixedSize(120,40)", "endLayout",
                            "endDialog"));
    // An empty title is still reported, so the title stays at position 1 and the font at position
    // 2 whatever the template holds.
    design.title.clear();
    EXPECT_EQ(walk(design)[1], "setTitle()");
}

// The middle number of setFont is the style: 0 plain, 1 bold, 2 italic, 3 both. Bold begins at
// weight 700, hence the pair of 699 and 700 among the cases.
TEST(DialogWalker, TheTemplateFontBecomesTheFormFont)
{
    struct Case {
        bool extended;
        std::uint16_t weight;
        bool italic;
        const char* expected;
    };
    // The first case asks for weight 700 and italic in a plain template yet expects style 0, since
    // only the extended layout stores those two fields. Weight 900 with italic adds up to 1 + 2 =
    // 3, while 699 with italic leaves just 2.
    for (const Case& c : {Case{false, 700, true, "setFont(MS Sans Serif,0,8)"},
                          Case{true, 400, false, "setFont(MS Sans Serif,0,8)"},
                          Case{true, 700, false, "setFont(MS Sans Serif,1,8)"},
                          Case{true, 900, true, "setFont(MS Sans Serif,3,8)"},
                          Case{true, 699, true, "setFont(MS Sans Serif,2,8)"}}) {
        DialogDesign design;
        design.extended = c.extended;
        design.typeface = "MS Sans Serif";
        design.weight = c.weight;
        design.italic = c.italic;
        // Position 2 follows from the fixed header order: beginDialog, setTitle, setFont.
        EXPECT_EQ(walk(design)[2], c.expected) << c.extended << " " << c.weight;
    }
}

// Checks a full dialog in three passes over one recording: the components added, the layout calls,
// and the native windows. The position of a component in the filtered list must equal the index
// that setItemBounds uses for it.
TEST(DialogWalker, CheckInOptionsGivesOneComponentPerControlInTemplateOrder)
{
    const std::vector<std::string> calls = walk(checkInOptionsDialog());
    std::vector<std::string> added;
    // A native window belongs to the component added just before it and takes no index of its own.
    // Keeping addNativeWindow in this list would shift every later position by one.
    for (const std::string& call : calls)
        if (call.starts_with("add") && !call.starts_with("addNativeWindow"))
            added.push_back(call);
    // The sizes in characters come from the bounds checked below: a field 70 units wide has 70 / 4
    // = 17 columns, remainder dropped, and the text area of 192 by 50 units has 50 / 8 = 6 rows
    // and 192 / 4 = 48 columns.
    EXPECT_THAT(added, ElementsAre("addButton(OK,true,1)", "addButton(Cancel,false,2)",
                                   "addCheckbox(Keep checked out)", "addCheckbox(Remove local copy)",
                                   "addCheckbox(Recursive)", "addLabel(Version,0)", "addTextField(17,0)",
                                   "addLabel(Label,0)", "addTextField(17,0)", "addLabel(Comment,0)",
                                   "addTextArea(6,48)", "addCheckbox(Skip this dialog)"));
    // Component 6 is the field after "Version"; every control is placed under its own index.
    EXPECT_EQ(added[6], "addTextField(17,0)");
    // The compared range skips beginLayout at its start and the closing endDialog at its end. The
    // ASSERT guards the iterator arithmetic that follows, as layout + 1 has no meaning if the call
    // was not found.
    const auto layout = std::find(calls.begin(), calls.end(), "beginLayout");
    ASSERT_NE(layout, calls.end());
    EXPECT_THAT(std::vector<std::string>(layout + 1, calls.end() - 1),
                ElementsAre("setFixedSize(260,150)", "setItemBounds(0,203,7,50,14)",
                            "setItemBounds(1,203,24,50,14)", "setItemBounds(2,7,7,120,10)",
                            "setItemBounds(3,7,19,120,10)", "setItemBounds(4,7,31,120,10)",
                            "setItemBounds(5,7,47,30,8)", "setItemBounds(6,40,45,70,12)",
                            "setItemBounds(7,120,47,24,8)", "setItemBounds(8,146,45,70,12)",
                            "setItemBounds(9,7,62,40,8)", "setItemBounds(10,7,72,192,50)",
                            "setItemBounds(11,7,128,120,10)", "endLayout"));
    // Only the multi-line edit keeps a bit (ES_MULTILINE) for a native window.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& c) { return c.starts_with("addNativeWindow"); }),
              1);
    // The arguments are the class, the style bits left over, the extended style and the mask of
    // the bits that form the control's kind. For an edit that mask is 0.
    EXPECT_THAT(calls, Contains("addNativeWindow(Edit,0x4,0x0,0x0)"));
}

// One row of the table. The calls are the complete expected list in order, so a call too many
// fails the row as surely as a missing one. The name appears only in the failure message.
struct ControlCase {
    const char* name;
    ControlDesign control;
    std::vector<std::string> calls;
};

// Adds kChild itself, so callers pass only the bits they are about. The default id 7 is the last
// argument of addButton in the table.
ControlDesign button(std::uint32_t style, std::uint32_t id = 7)
{
    return {kButtonClass, "", "B", std::nullopt, kChild | style, 0, 1, 2, 40, 14, id};
}
// Takes the style as it is, without adding kChild, so a caller can leave WS_CHILD or WS_VISIBLE
// out. The default width of 70 units is what gives edits their 17 columns.
ControlDesign of(std::uint16_t cls, std::uint32_t style, std::int16_t cx = 70, std::int16_t cy = 12)
{
    return {cls, "", "T", std::nullopt, style, 0, 0, 0, cx, cy, 9};
}
// Class ordinal 0 goes with a class given by name. The width is 50 units here, so the edit made
// this way has 50 / 4 = 12 columns.
ControlDesign named(const char* cls, std::uint32_t style)
{
    return {0, cls, "T", std::nullopt, style, 0, 0, 0, 50, 12, 9};
}

// The flags of setComponentProps are tab stop, group and border. The call appears only where they
// differ from what is usual for the component: a button is expected to be a tab stop without a
// group, a label to start a group without being a tab stop. An edit's border never causes it.
// addNativeWindow follows when style bits remain that the component cannot express:
// LBS_MULTIPLESEL | LBS_NOTIFY leaves 0x8 | 0x1 = 0x9, while LBS_EXTENDEDSEL becomes the true of
// addListBox and leaves nothing.
const ControlCase kControlCases[] = {
    // Buttons: the kind decides the component; only push buttons carry their id.
    {"DefaultPushButton", button(BS_DEFPUSHBUTTON | WS_TABSTOP | 0x300), {"addButton(B,true,7)"}},
    {"PushButtonWithoutTabStop",
     button(BS_PUSHBUTTON),
     {"addButton(B,false,7)", "setComponentProps(false,false,false)"}},
    {"AutoCheckBox", button(BS_AUTOCHECKBOX | WS_TABSTOP), {"addCheckbox(B)"}},
    {"RadioStartingAGroup",
     button(BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP),
     {"addRadioButton(B)", "setComponentProps(true,true,false)"}},
    {"ThreeStateKeepsItsKindForTheWindow",
     button(BS_3STATE | WS_TABSTOP),
     {"addButton(B,false,0)", "addNativeWindow(Button,0x5,0x0,0xf)"}},
    {"AutoThreeStateWithAlignment",
     button(BS_AUTO3STATE | 0x300 | WS_TABSTOP),
     {"addButton(B,false,0)", "addNativeWindow(Button,0x306,0x0,0xf)"}},
    {"GroupBoxNeverReportsABorder",
     button(BS_GROUPBOX | WS_BORDER),
     {"addStatic(B,0)", "setComponentProps(false,false,false)"}},
    {"GroupBoxStartingAGroup", button(BS_GROUPBOX | WS_GROUP | WS_BORDER), {"addStatic(B,0)"}},
    {"GroupBoxAsATabStop",
     button(BS_GROUPBOX | WS_TABSTOP),
     {"addStatic(B,0)", "setComponentProps(true,false,false)"}},
    {"OwnerDrawIsAStatic", button(BS_OWNERDRAW | WS_GROUP), {"addStatic(B,0)"}},
    // Kinds without a component of their own still add one, so that later indexes hold.
    {"UserButton", button(8 | WS_TABSTOP), {"addButton(B,false,7)", "addNativeWindow(Button,0x8,0x0,0xf)"}},
    {"PushBox", button(10 | WS_TABSTOP), {"addButton(B,false,7)", "addNativeWindow(Button,0xa,0x0,0xf)"}},
    {"UndefinedKind12",
     button(12 | WS_TABSTOP),
     {"addButton(B,false,7)", "addNativeWindow(Button,0xc,0x0,0xf)"}},
    {"UndefinedKind15",
     button(15 | WS_TABSTOP),
     {"addButton(B,false,7)", "addNativeWindow(Button,0xf,0x0,0xf)"}},
    // Statics: text kinds are labels; the other kinds keep their kind for the window.
    {"LeftText", of(kStaticClass, kChild | WS_GROUP), {"addLabel(T,0)"}},
    {"LeftTextAsTabStop",
     of(kStaticClass, kChild | WS_GROUP | WS_TABSTOP),
     {"addLabel(T,0)", "setComponentProps(true,true,false)"}},
    {"CentredTextWithoutGroup",
     of(kStaticClass, kChild | SS_CENTER),
     {"addLabel(T,1)", "setComponentProps(false,false,false)"}},
    {"RightTextWithBorder",
     of(kStaticClass, kChild | SS_RIGHT | WS_GROUP | WS_BORDER),
     {"addLabel(T,2)", "setComponentProps(false,true,true)"}},
    {"Icon",
     of(kStaticClass, kChild | SS_ICON | WS_GROUP),
     {"addLabel(T,0)", "addNativeWindow(Static,0x3,0x0,0x1f)"}},
    {"EtchedLine",
     of(kStaticClass, kChild | SS_ETCHEDHORZ | WS_GROUP),
     {"addLabel(T,0)", "addNativeWindow(Static,0x10,0x0,0x1f)"}},
    // Edits: columns are a quarter of the width, rows an eighth of the height.
    {"PlainEdit", of(kEditClass, kChild | ES_LEFT | WS_BORDER | WS_TABSTOP), {"addTextField(17,0)"}},
    {"EditKeepsAutoScrollForTheWindow",
     of(kEditClass, kChild | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP),
     {"addTextField(17,0)", "addNativeWindow(Edit,0x80,0x0,0x0)"}},
    {"PasswordEdit", of(kEditClass, kChild | ES_PASSWORD | WS_TABSTOP), {"addTextField(17,*)"}},
    {"NarrowEdit", of(kEditClass, kChild | WS_TABSTOP, 3), {"addTextField(0,0)"}},
    {"MultiLineEdit",
     of(kEditClass, kChild | ES_MULTILINE | WS_TABSTOP, 192, 50),
     {"addTextArea(6,48)", "addNativeWindow(Edit,0x4,0x0,0x0)"}},
    {"DisabledReadOnlyEdit",
     of(kEditClass, kChild | ES_READONLY | WS_DISABLED | WS_TABSTOP),
     {"addTextField(17,0)", "setEnabled(false)", "addNativeWindow(Edit,0x800,0x0,0x0)"}},
    // Combo boxes: a drop-down list is all a choice expresses.
    {"DropDownList", of(kComboBoxClass, kChild | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP), {"addChoice"}},
    {"DropDown",
     of(kComboBoxClass, kChild | CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP),
     {"addChoice", "addNativeWindow(Combo box,0x2,0x0,0x3)"}},
    {"Simple",
     of(kComboBoxClass, kChild | CBS_SIMPLE | CBS_SORT | WS_TABSTOP),
     {"addChoice", "addNativeWindow(Combo box,0x101,0x0,0x3)"}},
    // List boxes and scroll bars.
    {"ExtendedSelectionList",
     of(kListBoxClass, kChild | LBS_EXTENDEDSEL | WS_BORDER | WS_TABSTOP),
     {"addListBox(4,true)"}},
    {"MultipleSelectionList",
     of(kListBoxClass, kChild | LBS_MULTIPLESEL | LBS_NOTIFY | WS_TABSTOP),
     {"addListBox(4,false)", "addNativeWindow(List box,0x9,0x0,0x0)"}},
    {"VerticalScrollBar", of(kScrollBarClass, kChild | SBS_VERT | WS_GROUP), {"addScrollbar(true)"}},
    {"HorizontalScrollBarAsTabStop",
     of(kScrollBarClass, kChild | WS_TABSTOP),
     {"addScrollbar(false)", "setComponentProps(true,false,false)"}},
    // A class the form has no item for is a label naming it.
    {"ClassNamedOutsideTheTable",
     named("MyCustomClass", kChild | WS_TABSTOP),
     {"addLabel(MyCustomClass,0)", "addNativeWindow(MyCustomClass,0x0,0x0,0x0)"}},
    // Windows compares class names without case: these are the standard classes.
    {"UpperCaseButton", named("BUTTON", kChild | BS_AUTOCHECKBOX | WS_TABSTOP), {"addCheckbox(T)"}},
    {"CamelListBox", named("ListBox", kChild | WS_TABSTOP), {"addListBox(4,false)"}},
    {"CamelScrollBar", named("ScrollBar", kChild | SBS_VERT | WS_GROUP), {"addScrollbar(true)"}},
    {"CamelComboBox", named("ComboBox", kChild | CBS_DROPDOWNLIST | WS_TABSTOP), {"addChoice"}},
    {"UpperCaseStatic", named("STATIC", kChild | SS_RIGHT | WS_GROUP), {"addLabel(T,2)"}},
    {"LowerCaseEdit", named("edit", kChild | WS_TABSTOP), {"addTextField(12,0)"}},
};

// Runs each row through the plain and the extended template layout and expects identical calls
// from both. EXPECT_THAT rather than ASSERT_THAT lets the remaining rows run after a failure.
TEST(DialogWalker, EachControlGivesTheCallsItsClassAndStyleCallFor)
{
    for (const ControlCase& c : kControlCases) {
        EXPECT_THAT(controlCalls(c.control), ElementsAreArray(c.calls)) << c.name;
        // The extended layout reads the same fields from other offsets.
        EXPECT_THAT(controlCalls(c.control, true), ElementsAreArray(c.calls)) << c.name << " (extended)";
    }
}

TEST(DialogWalker, StatesAndExtendedStylesOfAControl)
{
    ControlDesign hidden = button(BS_PUSHBUTTON | WS_TABSTOP);
    // button() has already put WS_VISIBLE in, so it has to be cleared afterwards.
    hidden.style &= ~WS_VISIBLE;
    EXPECT_THAT(controlCalls(hidden), ElementsAre("addButton(B,false,7)", "setVisible(false)"));
    // Hidden and disabled are states with sink calls of their own, so neither bit counts as left
    // over and no native window is asked for.
    ControlDesign disabled = button(BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED);
    EXPECT_THAT(controlCalls(disabled), ElementsAre("addButton(B,false,7)", "setEnabled(false)"));
    // Any extended style needs the native window; the stored style is what is left.
    ControlDesign edged = of(kEditClass, kChild | WS_TABSTOP);
    edged.exStyle = 0x200; // WS_EX_CLIENTEDGE
    EXPECT_THAT(controlCalls(edged, true),
                ElementsAre("addTextField(17,0)", "addNativeWindow(Edit,0x0,0x200,0x0)"));
    // Bits the walk does not know stay for the window; WS_CHILD never does.
    EXPECT_THAT(controlCalls(of(kStaticClass, WS_VISIBLE | WS_GROUP | 0x100)),
                ElementsAre("addLabel(T,0)", "addNativeWindow(Static,0x100,0x0,0x1f)"));
}

// A control whose text is an ordinal hands the sink that number after a # sign. The walk does not
// look the string up itself.
TEST(DialogWalker, TextsAndTitlesGivenAsOrdinalsComeFromTheStringTable)
{
    DialogDesign design;
    ControlDesign icon = of(kStaticClass, kChild | SS_ICON | WS_GROUP);
    // of() has also set the text "T"; the ordinal takes its place, as the expected label shows.
    icon.textOrdinal = 1005;
    design.controls = {icon};
    // Contains is enough here because the icon style also brings an addNativeWindow call, which
    // the table above already covers.
    EXPECT_THAT(walk(design), Contains("addLabel(#1005,0)"));
}

} // namespace
} // namespace olv::resources
