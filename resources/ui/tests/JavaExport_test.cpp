// The Java classes exported from dialogs, menus and string tables, line by line over
// hand-made resources and the program's own menu; the literal escaping; class names from file
// names; and the two commands, answered by the file-dialog hook.
#include "resources/ParseRES.h"
#include "resources/ResourceModel.h"
#include "resources/tests/ResourceBytes.h"
#include "resources/tests/TemplateBytes.h"
#include "resources/ui/JavaDialogWriter.h"
#include "resources/ui/JavaSourceFiles.h"
#include "resources/ui/MenuJavaWriter.h"
#include "resources/ui/ResourceCommands.h"
#include "resources/ui/StringTableJava.h"
#include "resources/ui/tests/ResourceActionsSupport.h"

#include "codemodel/CodeWriter.h"

#include "platform/os/ProgramResources.h"
#include "platform/runtime/FileBytes.h"
#include "testing/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace olv::resources {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::ResourceBytes;
using namespace ui::win32;

// The written lines without their CR LF, indentation kept as tabs.
std::vector<std::string> linesOf(const ByteArrayStream& stream)
{
    std::vector<std::string> lines;
    std::string text(stream.bytes().begin(), stream.bytes().end());
    // A line ends at CR LF, so the pair closing the last line adds no empty entry:
    // "a\r\n\r\nb\r\n" gives "a", "" and "b", and an empty stream gives none. Text without a final
    // CR LF still yields its last piece, because substr cuts the oversized count down to what is
    // left.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
}

// Keeps the resources of one test together with the bytes they were made from. Members are
// destroyed in reverse order, so root lets go of its resources while the buffers still exist; keep
// bytes declared first. When bytes grows, the inner vectors are moved and their data stays at the
// same address, but a reference to an inner vector itself does not survive.
struct Held {
    std::vector<std::vector<std::uint8_t>> bytes;
    Ref<ObjectVector> root = make<ObjectVector>("test");
    template <class T>
    T* add(int type, std::vector<std::uint8_t> data, int nameId = 1)
    {
        // The type is the Win32 resource number: 4 for a menu, 5 for a dialog, 6 for a string
        // table, 11 for a message table.
        bytes.push_back(std::move(data));
        ParseRES::createResource(root.get(), type, 0, nameId, bytes.back());
        // The new resource is taken to be root's last child. A T that does not match its class
        // gives null, and the pointer is only lent: root keeps the object, so it must not outlive
        // this Held.
        return dynamic_cast<T*>(root->get(root->size() - 1));
    }
};

std::vector<std::string> dialogJava(const testing::DialogDesign& design, const String& name = "MyDialog")
{
    // The resource lives only as long as this local; the caller gets copied lines and nothing that
    // points back into it.
    Held held;
    auto* dialog = held.add<DialogResource>(5, testing::templateBytes(design));
    const Ref<ByteArrayStream> out = newByteArrayStream();
    exportDialogJava(dialog, name, out.get());
    return linesOf(*out);
}

testing::ControlDesign control(std::uint16_t cls, std::string text, std::uint32_t style, std::uint32_t id = 0)
{
    // Every control gets the same rectangle, 10, 20, 30, 40, and is always visible. A case that
    // needs a hidden control has to fill in its ControlDesign by hand.
    return {cls, "", std::move(text), std::nullopt, WS_CHILD | WS_VISIBLE | style, 0, 10, 20, 30, 40, id};
}

TEST(JavaDialogWriter, OneDefaultButton)
{
    // The numbers of the design come out unconverted: 100 by 50 as the fixed size, 10, 20, 30, 40
    // as the bounds. In addButton, true stands for BS_DEFPUSHBUTTON and 1 is the control's id,
    // while the 0 in setItemBounds is its position among the controls.
    testing::DialogDesign d;
    d.title = "Hello";
    d.typeface = "MS Shell Dlg";
    d.cx = 100;
    d.cy = 50;
    d.controls.push_back(control(testing::kButtonClass, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 1));
    EXPECT_THAT(
        dialogJava(d),
        ElementsAre("import java.awt.*;", "", "class MyDialog extends FixedDialogLayout", "{",
                    "\tpublic MyDialog()", "\t{", "\t\tComponent comp;", "\t\tm_form.setTitle(\"Hello\");",
                    "\t\tm_form.setFont(new Font(\"MS Shell Dlg\", 0, 8));", "\t\t// Button",
                    "\t\tcomp = m_form.addButton(\"OK\", true, 1);", "\t}", "", "\tpublic void layout()",
                    "\t{", "\t\tm_form.setFixedSize(new Dimension(100, 50));",
                    "\t\tm_form.setItemBounds(0, new Rectangle(10, 20, 30, 40));", "\t}", "}"));
}

// Each control kind's lines, and the mended ones: no font without DS_SETFONT, the echo
// character on a TextField, the scroll bar's orientation, texts escaped.
TEST(JavaDialogWriter, ControlKindsAndMends)
{
    // Each row needs only the lines of its own control, since title and class are the same for
    // all. The disabled row leaves out WS_VISIBLE, which control() would add, and so expects both
    // setEnabled(false) and setVisible(false). The last two rows hold texts that would end the
    // literal early or break the line if they were written raw.
    const struct {
        const char* name;
        testing::ControlDesign control;
        std::vector<std::string> lines; // after "Component comp;" and the title
    } cases[] = {
        {"password",
         control(testing::kEditClass, "", ES_PASSWORD | WS_TABSTOP),
         {"// EditBox", "comp = m_form.addTextField(7);", "((TextField) comp).setEchoChar('*');"}},
        {"text area",
         control(testing::kEditClass, "", ES_MULTILINE | WS_TABSTOP),
         {"// TextArea", "comp = m_form.addTextArea(5, 7);"}},
        {"vertical scroll bar",
         control(testing::kScrollBarClass, "", SBS_VERT),
         {"// Scrollbar", "comp = m_form.addScrollbar(true);"}},
        {"horizontal scroll bar",
         control(testing::kScrollBarClass, "", 0),
         {"// Scrollbar", "comp = m_form.addScrollbar(false);"}},
        {"combo box",
         control(testing::kComboBoxClass, "", CBS_DROPDOWNLIST | WS_TABSTOP),
         {"// ComboBox", "comp = m_form.addChoice();"}},
        {"list box",
         control(testing::kListBoxClass, "", LBS_EXTENDEDSEL | WS_TABSTOP),
         {"// ListBox", "comp = m_form.addListBox(4, true);"}},
        {"right label",
         control(testing::kStaticClass, "R", SS_RIGHT | WS_GROUP),
         {"// Label", "comp = m_form.addLabel(\"R\", 2);"}},
        {"group box",
         control(testing::kButtonClass, "G", BS_GROUPBOX | WS_GROUP),
         {"// Static", "comp = m_form.addStatic(\"G\", 0);"}},
        {"check box",
         control(testing::kButtonClass, "C", BS_AUTOCHECKBOX | WS_TABSTOP),
         {"// CheckBox", "comp = m_form.addCheckbox(\"C\");"}},
        {"radio",
         control(testing::kButtonClass, "R", BS_AUTORADIOBUTTON | WS_TABSTOP),
         {"// RadioButton", "comp = m_form.addRadioButton(\"R\");"}},
        {"disabled hidden",
         testing::ControlDesign{testing::kButtonClass, "", "B", std::nullopt,
                                WS_CHILD | WS_DISABLED | WS_TABSTOP, 0, 0, 0, 1, 1, 7},
         {"// Button", "comp = m_form.addButton(\"B\", false, 7);", "comp.setEnabled(false);",
          "comp.setVisible(false);"}},
        {"injection",
         control(testing::kButtonClass, "\"); Runtime.getRuntime().exec(\"x\"); //", WS_TABSTOP, 3),
         {"// Button", R"(comp = m_form.addButton("\"); Runtime.getRuntime().exec(\"x\"); //", false, 3);)"}},
        {"backslash and line break",
         control(testing::kStaticClass, "a\\b\r\nc\\u0022", WS_GROUP),
         {"// Label", R"(comp = m_form.addLabel("a\\b\r\nc\\u0022", 0);)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::DialogDesign d; // no DS_SETFONT: no setFont line
        d.title = "T";
        d.controls.push_back(c.control);
        const std::vector<std::string> lines = dialogJava(d);
        // Stops the case before the fixed index and the iterator range below could run past the
        // end of a short output.
        ASSERT_GT(lines.size(), 8u + c.lines.size());
        EXPECT_EQ(lines[7], "\t\tm_form.setTitle(\"T\");");
        std::vector<std::string> body(lines.begin() + 8,
                                      lines.begin() + 8 + static_cast<long>(c.lines.size()));
        // The table is written without indentation, so the leading tabs go before comparing.
        for (std::string& line : body)
            line.erase(0, line.find_first_not_of('\t'));
        EXPECT_EQ(body, c.lines);
        EXPECT_THAT(lines, Not(Contains(HasSubstr("setFont"))));
    }
}

TEST(JavaDialogWriter, TitleBeyondAsciiAndBadTemplates)
{
    testing::DialogDesign d;
    ResourceBytes title;
    // A design without a title still gets its setTitle line, with an empty literal. The other
    // tests count on that line standing at a fixed place.
    EXPECT_THAT(dialogJava(d), Contains("\t\tm_form.setTitle(\"\");"));
    Held held;
    // Three bytes cannot hold even the fixed header of a dialog template. Making the resource does
    // not fail; the error comes as EFormat when the export reads the template, and a null dialog
    // gives the same exception.
    auto* cut = held.add<DialogResource>(5, {1, 2, 3});
    const Ref<ByteArrayStream> out = newByteArrayStream();
    EXPECT_THROW(exportDialogJava(cut, "X", out.get()), EFormat);
    EXPECT_THROW(exportDialogJava(nullptr, "X", out.get()), EFormat);
}

// The program's own menu, as the File menu shows it.
MenuResource* programMenu(Held& held)
{
    // Looks up resource type 4, a menu, with id 129 among the program's resources. Null means it
    // was not found, which the caller must check before exporting. The bytes are copied into held,
    // so the menu does not depend on the entry.
    const os::ResourceEntry* entry = os::programResources().find(4, 129);
    if (!entry)
        return nullptr;
    return held.add<MenuResource>(4, std::vector<std::uint8_t>(entry->data.begin(), entry->data.end()), 129);
}

TEST(MenuJavaWriter, TheProgramsMenu)
{
    Held held;
    MenuResource* menu = programMenu(held);
    ASSERT_NE(menu, nullptr);
    const Ref<ByteArrayStream> out = newByteArrayStream();
    exportMenuJava(menu, "MyMenu", out.get());
    const std::vector<std::string> lines = linesOf(*out);
    // Guards the range of the twelve opening lines taken next.
    ASSERT_GT(lines.size(), 12u);
    EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + 12),
                ElementsAre("import java.awt.*;", "import java.awt.event.KeyEvent;", "", "class MyMenu", "{",
                            "\tpublic static MenuBar init()", "\t{", "\t\tMenuBar menuBar = new MenuBar();",
                            "\t\tMenu menu;", "\t\tMenuItem menuItem;", "\t\tMenuShortcut shortcut;",
                            "\t\t// Sub Menu"));
    std::vector<std::string> methods;
    // The prefix "\tpublic static Menu " is 20 characters long, tab included, so substr(20) leaves
    // just "newMenu1()". The order of the list is the order in which the methods are written,
    // which differs from their numbering.
    for (const std::string& line : lines)
        if (line.rfind("\tpublic static Menu newMenu", 0) == 0)
            methods.push_back(line.substr(20));
    // Recent Workspaces, nested in File, is numbered after the five top pop-ups and follows
    // File's method.
    EXPECT_THAT(methods, ElementsAre("newMenu1()", "newMenu6()", "newMenu2()", "newMenu3()", "newMenu4()",
                                     "newMenu5()"));
    // The whole text is searched here instead of single lines, so that a match also proves the
    // lines follow each other directly. For Exit it shows that no shortcut lines come between the
    // constructor and the action command.
    const std::string text(out->bytes().begin(), out->bytes().end());
    EXPECT_THAT(text,
                HasSubstr("\t\t// MenuItem\r\n\t\tmenuItem = new MenuItem(\"Open Workspace...\");\r\n"
                          "\t\tshortcut = new MenuShortcut(KeyEvent.VK_O, false);\r\n"
                          "\t\tmenuItem.setShortcut(shortcut);\r\n"
                          "\t\tmenuItem.setActionCommand(\"57601\");\r\n\t\tcontainer.add(menuItem);\r\n"));
    EXPECT_THAT(text,
                HasSubstr("menuItem = new MenuItem(\"Exit\");\r\n\t\tmenuItem.setActionCommand(\"57665\");"));
    EXPECT_THAT(text, HasSubstr("\t\t// Separator\r\n\t\tcontainer.addSeparator();\r\n"));
    EXPECT_THAT(lines, Contains("\t\treturn menuBar;"));
    EXPECT_EQ(lines.back(), "}");
}

TEST(MenuJavaWriter, LabelsAndShortcuts)
{
    // The label ends at the tab, loses its single ampersands and keeps one for "&&". A shortcut
    // needs a tab and then a key that is one ASCII letter or digit: F5, the minus sign and é give
    // none, and "Plus+x" has no tab. The key is put in upper case, so "Ctrl+Shift+s" becomes VK_S.
    // The flag is Java's Shift modifier; Alt leaves no trace in the result.
    const struct {
        const char* text;
        const char* label;
        const char* shortcut; // the assignment, or empty for none
    } cases[] = {
        {"&Open Workspace...\tCtrl+O", "Open Workspace...",
         "shortcut = new MenuShortcut(KeyEvent.VK_O, false);"},
        {"E&xit", "Exit", ""},
        {"Run\tCtrl+F5", "Run", ""},
        {"Zoom\tCtrl+-", "Zoom", ""},
        {"A && B\tCtrl+Shift+s", "A & B", "shortcut = new MenuShortcut(KeyEvent.VK_S, true);"},
        {"Go\tAlt+7", "Go", "shortcut = new MenuShortcut(KeyEvent.VK_7, false);"},
        {"Plus+x", "Plus+x", ""},
        {"\tCtrl+\xC3\xA9", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(menuLabel(c.text), c.label);
        const Ref<ByteArrayStream> out = newByteArrayStream();
        {
            // The writer's scope closes before the stream is read, so that anything it does on
            // destruction is part of what is compared.
            MenuJavaWriter writer(out.get());
            // The answer tells whether an assignment was written, so it must agree with the text
            // found in the stream below.
            EXPECT_EQ(writer.writeMenuShortcut(c.text), *c.shortcut != 0);
        }
        const std::vector<std::string> lines = linesOf(*out);
        EXPECT_EQ(lines.empty() ? std::string() : lines[0], c.shortcut);
    }
}

// A pop-up with a shortcut of its own assigns it after its method declared the variables.
TEST(MenuJavaWriter, PopupShortcutAfterTheDeclarations)
{
    ResourceBytes b;
    // A menu template opens with two words, version and header size, both zero here. Then come the
    // entries: an item has flags, id and text, a pop-up has flags and text but no id. 0x80 marks
    // the last entry of a level and 0x10 a pop-up, hence 0x90 for the only pop-up and 0x80 for its
    // only item.
    b.u16(0).u16(0);
    b.u16(0x90).text("&Tools\tCtrl+T"); // the last pop-up
    b.u16(0x80).u16(5).text("\"Quoted\" \\ item");
    Held held;
    auto* menu = held.add<MenuResource>(4, b.get());
    const Ref<ByteArrayStream> out = newByteArrayStream();
    exportMenuJava(menu, "M", out.get());
    const std::vector<std::string> lines = linesOf(*out);
    // Answers the index of the first such line, or lines.size() when there is none. If the method
    // or the declaration is missing, the strict comparisons below see equal values or a wrong
    // order and fail.
    const auto at = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    const auto method = at("\tpublic static Menu newMenu1()");
    // The search starts at the method because init() comes first and declares a shortcut variable
    // of its own, which would otherwise be found.
    const auto declared =
        std::find(lines.begin() + method, lines.end(), "\t\tMenuShortcut shortcut;") - lines.begin();
    EXPECT_LT(method, declared);
    EXPECT_LT(declared, at("\t\tshortcut = new MenuShortcut(KeyEvent.VK_T, false);"));
    EXPECT_THAT(lines, Contains("\t\tmenuItem = new MenuItem(\"\\\"Quoted\\\" \\\\ item\");"));
}

std::vector<std::uint8_t> stringBlock(const std::vector<std::pair<int, std::u16string>>& strings)
{
    // A string block always holds 16 entries, each a length word followed by that many UTF-16
    // units, without a terminator. Slots not named in strings get length 0. The length counts
    // units, not characters, so one beyond the basic plane counts as two.
    ResourceBytes b;
    for (int i = 0; i < 16; ++i) {
        const std::u16string* text = nullptr;
        // The binding must stay a reference: text points into the caller's pairs and is used after
        // this loop. If an index is given twice, the last one wins, and an index outside 0 to 15
        // is never written.
        for (const auto& [index, s] : strings)
            if (index == i)
                text = &s;
        b.u16(text ? static_cast<std::uint32_t>(text->size()) : 0);
        if (text)
            for (char16_t c : *text)
                b.u16(c);
    }
    return b.get();
}

std::vector<std::string> stringJava(Object* table)
{
    // Takes any Object, so that string tables and message tables go through the same entry point.
    const Ref<ByteArrayStream> out = newByteArrayStream();
    writeStringTableJava(table, out.get());
    return linesOf(*out);
}

TEST(StringTableJava, TablesAndValues)
{
    Held held;
    // Block 7 holds ids 96 to 111.
    auto* one = held.add<StringTableResource>(6, stringBlock({{5, u"abc"}}), 7);
    // The field is named after the string's id in decimal: (7 - 1) * 16 + 5 = 101. Empty slots
    // produce no field.
    EXPECT_THAT(stringJava(one),
                ElementsAre("class MyStringTable", "{", "\tpublic String str_101 = \"abc\";", "}"));
    auto* none = held.add<StringTableResource>(6, stringBlock({}), 7);
    EXPECT_THAT(stringJava(none), ElementsAre("class MyStringTable", "{", "}"));
    // Escaped once, from the string itself: a tab, a backslash before an n, a quote, é and
    // a character beyond the basic plane.
    auto* hostile = held.add<StringTableResource>(6, stringBlock({{0, u"a\tb\\n\"\u00e9\U0001F600"}}), 1);
    // Block 1 starts at id 0, hence str_0. U+1F600 is stored as two units and each is escaped by
    // itself: 0xF600 above the basic plane splits into d83d and de00.
    EXPECT_THAT(stringJava(hostile),
                ElementsAre("class MyStringTable", "{",
                            R"(	public String str_0 = "a\tb\\n\"\u00e9\ud83d\ude00";)", "}"));
}

TEST(StringTableJava, MessageBlocksInOrder)
{
    ResourceBytes b;
    // A message table starts with its number of blocks, then the lowest id, highest id and offset
    // of each. The header takes 4 + 2 * 12 = 28 bytes, where the entries of ids 1 and 2 begin;
    // they take 24 bytes, so the block of id 0x10 begins at 52.
    b.u32(2);
    b.u32(1).u32(2).u32(28);
    b.u32(0x10).u32(0x10).u32(28 + 24);
    for (const char* text : {"One\r\n\0\0", "Two\"\0\0\0", "Ten\\\0\0\0"}) {
        // An entry's length includes its own two words: 4 + 8 = 12. Flags 0 means 8-bit text. Each
        // literal fills its 8 bytes only together with the terminator the compiler adds, and the
        // zeros must not show up in the Java text.
        b.u16(12).u16(0);
        for (int i = 0; i < 8; ++i)
            b.u8(static_cast<unsigned char>(text[i]));
    }
    Held held;
    auto* messages = held.add<MessageTableResource>(11, b.get());
    ASSERT_NE(messages, nullptr);
    // Message ids appear in hexadecimal, so 0x10 gives str_10, unlike the decimal ids of string
    // tables.
    EXPECT_THAT(stringJava(messages),
                ElementsAre("class MyStringTable", "{", R"(	public String str_1 = "One\r\n";)",
                            R"(	public String str_2 = "Two\"";)", R"(	public String str_10 = "Ten\\";)",
                            "}"));
}

TEST(StringTableJava, HugeValuesJoinPieces)
{
    Held held;
    // Each of these characters takes 3 bytes in a class file, 120000 in all, while one string
    // constant may have at most 65535. Joining at run time avoids the limit; literals added with +
    // would be folded back into one constant by the Java compiler.
    auto* big = held.add<StringTableResource>(6, stringBlock({{0, std::u16string(40000, u'\u4e2d')}}), 1);
    const std::vector<std::string> lines = stringJava(big);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].rfind("\tpublic String str_0 = String.join(\"\", \"", 0), 0u);
    auto count = [&](const std::string& part) {
        std::size_t n = 0;
        for (std::size_t at = lines[2].find(part); at != std::string::npos; at = lines[2].find(part, at + 1))
            ++n;
        return n;
    };
    // All 40000 escapes are found whole, so none was lost or cut in two where the pieces meet.
    EXPECT_EQ(count("\\u4e2d"), 40000u);
    EXPECT_EQ(count(", \""), 3u); // three pieces, each within a literal's limit
    EXPECT_EQ(lines[2].substr(lines[2].size() - 3), "\");");
}

TEST(JavaExport, ClassNamesAndLiterals)
{
    // The folder and the extension go, and each character Java does not allow in a name becomes
    // one underscore, é too although it is two bytes. A leading digit gets an underscore in front
    // and a keyword one behind; "_" alone is a keyword in newer Java, so it becomes "__". In
    // ".java" the dot starts the name, so nothing is cut off as an extension.
    const std::pair<const char*, const char*> names[] = {
        {"dir/Login.java", "Login"},
        {"my-dialog.java", "my_dialog"},
        {"1st.java", "_1st"},
        {"class.java", "class_"},
        {"a b.c.java", "a_b_c"},
        {".java", "_java"},
        {"_.java", "__"},
        {"\xC3\xA9t\xC3\xA9.java", "_t_"},
        {"x$y.java", "x$y"},
    };
    for (const auto& [path, name] : names)
        EXPECT_EQ(javaClassName(path), name) << path;
    codemodel::StringEscaper escaper;
    const std::pair<std::u16string, const char*> literals[] = {
        {u"", R"("")"},
        {u"plain", R"("plain")"},
        {u"\"\\", R"("\"\\")"},
        {u"\\u0022", R"("\\u0022")"},
        {std::u16string(1, u'\0') + u"\x01\x7F", R"("\u0000\u0001\u007f")"},
        {u"\r\n\t", R"("\r\n\t")"},
        {u"\u00fc\u20ac", R"("\u00fc\u20ac")"},
    };
    for (const auto& [text, literal] : literals)
        EXPECT_EQ(escaper.quoteJava(text), literal);
    // A String is read as UTF-8: the two bytes become the one character ü and one escape, not two.
    EXPECT_EQ(escaper.quoteJava(String("\xC3\xBC")), "\"\\u00fc\"");
    // quote keeps its rule for everything but the quote and the backslash.
    EXPECT_EQ(escaper.quote("a\"b\\c\td"), R"("a\"b\\c\td")");
}

// Runs the commands through the registered handlers, as a menu choice would, with the files going
// to a temporary folder.
class JavaExportCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::registerCommandViewers();
        registerResourceObjectUI(m_actions.get());
    }
    // Runs before the fixture's members are destroyed, so windows close while the actions and
    // resources they were opened for still exist.
    void TearDown() override { testing::closeAllWindows(); }
    std::uint8_t run(Object* object, int command)
    {
        // Each command gets a fresh context, so no state is carried from one run to the next.
        app::ActionContext context = m_actions->makeContext(object);
        return m_actions->doCommand(context, command);
    }
    std::string read(const char* name)
    {
        const auto bytes = readFileBytes(m_dir.path(name));
        return std::string(bytes.begin(), bytes.end());
    }

    Ref<app::ObjectActions> m_actions = make<app::ObjectActions>();
    olv::testing::TempDir m_dir;
    Held m_held;
};

TEST_F(JavaExportCommands, SaveNamesTheClassAfterTheFileButForStrings)
{
    testing::DialogDesign d;
    d.title = "Login";
    auto* dialog = m_held.add<DialogResource>(5, testing::templateBytes(d));
    auto* strings = m_held.add<StringTableResource>(6, stringBlock({{1, u"x"}}), 1);
    ResourceBytes menuBytes;
    menuBytes.u16(0).u16(0).u16(0x80).u16(9).text("Go");
    auto* menu = m_held.add<MenuResource>(4, menuBytes.get());
    {
        // The answers are used up in order, one for each save, so the runs below must keep the
        // order of these paths. The names the commands proposed are collected in answers.proposed.
        testing::FileAnswers answers({m_dir.path("Login.java").str(), m_dir.path("Texts.java").str(),
                                      m_dir.path("my-menu.java").str()});
        EXPECT_EQ(run(dialog, kResSaveAsJava), app::ActionContext::HANDLED);
        EXPECT_EQ(run(strings, kResSaveAsJava), app::ActionContext::HANDLED);
        EXPECT_EQ(run(menu, kResSaveAsJava), app::ActionContext::HANDLED);
        EXPECT_THAT(answers.proposed, ElementsAre("MyDialog.java", "MyStringTable.java", "MyMenu.java"));
    }
    // The dialog's class extends FixedDialogLayout, so its save also puts that source beside it.
    // The hyphen of my-menu becomes an underscore in the class name, while the string table keeps
    // MyStringTable although its file is Texts.java.
    EXPECT_THAT(read("Login.java"), HasSubstr("\r\nclass Login extends FixedDialogLayout\r\n"));
    EXPECT_EQ(read("FixedDialogLayout.java"), fixedDialogLayoutSource().str());
    EXPECT_EQ(read("Texts.java").rfind("class MyStringTable\r\n", 0), 0u);
    EXPECT_THAT(read("my-menu.java"), HasSubstr("\r\nclass my_menu\r\n"));
    EXPECT_TRUE(testing::logLines(*m_actions).empty());

    // A FixedDialogLayout.java of the user's own stays; cancelling writes nothing.
    m_dir.write("FixedDialogLayout.java", "mine");
    {
        // One path for two runs: the first writes Other.java, the second finds no answer left and
        // counts as cancelled.
        testing::FileAnswers answers({m_dir.path("Other.java").str()});
        run(dialog, kResSaveAsJava);
        run(dialog, kResSaveAsJava);
    }
    EXPECT_EQ(read("FixedDialogLayout.java"), "mine");
    EXPECT_THAT(read("Other.java"), HasSubstr("class Other extends"));
}

TEST_F(JavaExportCommands, FailureLeavesTheFileAndIsLogged)
{
    Held held;
    auto* cut = m_held.add<DialogResource>(5, {1, 2, 3});
    m_dir.write("Kept.java", "old");
    {
        // Two ways to fail: a template that cannot be read, aimed at a file that exists, and a
        // sound string table aimed at a folder that does not.
        testing::FileAnswers answers({m_dir.path("Kept.java").str(), m_dir.path("no/such/A.java").str()});
        run(cut, kResSaveAsJava);
        auto* strings = m_held.add<StringTableResource>(6, stringBlock({{1, u"x"}}), 1);
        run(strings, kResSaveAsJava);
    }
    // The old content must survive a failed export. Each failure adds one log line that names its
    // target, in the order of the runs, and the missing folders are not created on the way.
    EXPECT_EQ(read("Kept.java"), "old");
    const std::vector<std::string> log = testing::logLines(*m_actions);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_THAT(log[0], HasSubstr("Kept.java"));
    EXPECT_THAT(log[1], HasSubstr("no/such/A.java"));
    std::error_code ignored;
    EXPECT_FALSE(std::filesystem::exists(m_dir.path("no").str(), ignored));
}

TEST_F(JavaExportCommands, ViewOpensTheClassInTheTextViewer)
{
    auto* strings = m_held.add<StringTableResource>(6, stringBlock({{5, u"abc"}}), 7);
    EXPECT_EQ(run(strings, kResViewAsJava), app::ActionContext::HANDLED);
    // Pending window events are handled before the frame is looked for.
    ui::testing::processEvents();
    EXPECT_NE(testing::lastFrame(), nullptr);
    EXPECT_TRUE(testing::logLines(*m_actions).empty());
}

} // namespace
} // namespace olv::resources
