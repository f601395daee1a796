// The Java exports against javac and java of the JDK: a resource script with every control
// kind, dialogs with and without a font, a standard and an extended menu with nested pop-ups
// and shortcuts, string tables in two languages and a message table, texts holding quotes,
// backslashes, tabs, characters beyond ASCII and a try at code injection, is compiled by
// windres. Every class exported from the .res compiles with -Xlint:all and -Werror; a small
// Java program run under xvfb-run prints what the classes build, which must equal what
// `windres -O rc` prints for the same .res. One exported dialog, running, is saved as
// out/<preset>/screens/java-dialog.png by ImageMagick's import.
#include "resources/ParseRES.h"
#include "resources/ResourceModel.h"
#include "resources/tests/PeerResources.h"
#include "resources/ui/JavaDialogWriter.h"
#include "resources/ui/JavaSourceFiles.h"
#include "resources/ui/MenuJavaWriter.h"
#include "resources/ui/StringTableJava.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/UnicodeString.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

namespace olv::resources {
namespace {

using olv::testing::runPeer;
using olv::testing::runPeerRaw;
using olv::testing::TempDir;

// The raw string hands every backslash and doubled quote to windres untouched, and the code page
// line makes it read the text as UTF-8. The tests repeat the names 101, 102, 200 and 201 and the
// number of tables, so a change here needs one there. Strings are stored in blocks of sixteen, so
// ids 1 and 17 fall into blocks 1 and 2, and id 1 in a second language adds a third table.
constexpr const char* kScript = R"(#pragma code_page(65001)
LANGUAGE 9, 1
101 DIALOGEX 0, 0, 220, 160
STYLE 0x80C80040
CAPTION "Say ""hi"" \\ there ü"
FONT 8, "MS Shell Dlg", 400, 0, 1
BEGIN
  DEFPUSHBUTTON "OK ""quoted""", 1, 160, 7, 50, 14
  PUSHBUTTON "Back\\slash", 2, 160, 24, 50, 14
  EDITTEXT 1000, 7, 7, 80, 12, 0x20
  EDITTEXT 1001, 7, 22, 80, 30, 0x4
  COMBOBOX 1002, 7, 55, 80, 60, 3
  LISTBOX 1003, 7, 70, 80, 30
  SCROLLBAR 1004, 100, 7, 10, 50, 1
  SCROLLBAR 1005, 100, 60, 50, 10
  LTEXT "Left ü€", -1, 7, 105, 40, 8
  CTEXT "Centre", -1, 50, 105, 40, 8
  RTEXT "Right", -1, 95, 105, 40, 8
  GROUPBOX "Group ""G""", -1, 7, 115, 100, 40
  AUTOCHECKBOX "Check", 1006, 12, 125, 40, 10
  AUTORADIOBUTTON """); Runtime.getRuntime().exec(""x""); //", 1007, 12, 138, 90, 10
  CONTROL "", 1008, "msctls_progress32", 0x0, 120, 125, 80, 10
END

102 DIALOG 0, 0, 100, 40
STYLE 0x80C80000
CAPTION "No font"
BEGIN
  PUSHBUTTON "Tab\tTab", 1, 7, 7, 50, 14
END

200 MENU
BEGIN
  POPUP "&File\tCtrl+F"
  BEGIN
    MENUITEM "&Open...\tCtrl+O", 300
    POPUP "&Recent"
    BEGIN
      MENUITEM "First ""one""", 310
    END
    MENUITEM SEPARATOR
    MENUITEM "E&xit\tAlt+F4", 301
    MENUITEM "Zoom\tCtrl+-", 303
    MENUITEM "Save\tCtrl+Shift+S", 304
  END
  POPUP "&Help"
  BEGIN
    MENUITEM "&About\tF1", 302
  END
END

201 MENUEX
BEGIN
  POPUP "&Edit", 400
  BEGIN
    MENUITEM "&Undo\tCtrl+Z", 401
    POPUP "Deeper", 402
    BEGIN
      MENUITEM "Back\\slash ü", 403
    END
  END
END

STRINGTABLE
BEGIN
  1 "Ready"
  2 "Line\tColumn ""q"" \\ end"
  17 "Grüße €"
END

LANGUAGE 7, 1
STRINGTABLE
BEGIN
  1 "Bereit"
END

LANGUAGE 9, 1
1 MESSAGETABLE "messages.bin"
)";

// Prints what the exported classes build, one token per field, every character outside
// printable ASCII (and the backslash) as \uXXXX, so that the C++ side reads exact strings.
constexpr const char* kDump = R"(import java.awt.*;
import java.lang.reflect.Field;

class Dump
{
    static String esc(String s)
    {
        if (s == null)
            return "-";
        StringBuilder b = new StringBuilder();
        for (char c : s.toCharArray())
            b.append(c > 0x20 && c < 0x7F && c != '\\' ? String.valueOf(c) : String.format("\\u%04x", (int) c));
        return b.length() == 0 ? "\\u0000" : b.toString();
    }

    static String label(Component c)
    {
        if (c instanceof Button)
            return ((Button) c).getLabel();
        if (c instanceof Label)
            return ((Label) c).getText();
        if (c instanceof Checkbox)
            return ((Checkbox) c).getLabel();
        if (c instanceof FixedDialogLayout.Form.GroupBox)
            return ((FixedDialogLayout.Form.GroupBox) c).getText();
        if (c instanceof TextField)
            return ((TextField) c).echoCharIsSet() ? String.valueOf(((TextField) c).getEchoChar()) : null;
        if (c instanceof Scrollbar)
            return ((Scrollbar) c).getOrientation() == Scrollbar.VERTICAL ? "V" : "H";
        return null;
    }

    static void menu(MenuItem item, int depth)
    {
        if (item.getLabel().equals("-")) {
            System.out.println(depth + " sep");
            return;
        }
        MenuShortcut s = item.getShortcut();
        String key = s == null ? "-" : (char) s.getKey() + (s.usesShiftModifier() ? "+shift" : "");
        boolean popup = item instanceof Menu;
        System.out.println(depth + " " + esc(item.getLabel()) + " " + key + " " + (popup ? "-" : esc(item.getActionCommand())));
        if (popup)
            for (int i = 0; i < ((Menu) item).getItemCount(); ++i)
                menu(((Menu) item).getItem(i), depth + 1);
    }

    public static void main(String[] args) throws Exception
    {
        for (int a = 1; a < args.length; ++a) {
            Class<?> cls = Class.forName(args[a]);
            if (args[0].equals("dialog")) {
                FixedDialogLayout d = (FixedDialogLayout) cls.getDeclaredConstructor().newInstance();
                d.layout();
                FixedDialogLayout.Form f = d.getForm();
                System.out.println("dialog " + args[a] + " " + esc(f.getTitle()) + " " + f.getFixedSize().width + " " + f.getFixedSize().height);
                for (int i = 0; i < f.getItemCount(); ++i) {
                    Component c = f.getItem(i);
                    Rectangle r = f.getItemBounds(i);
                    System.out.println(c.getClass().getSimpleName() + " " + esc(label(c)) + " " + r.x + " " + r.y + " " + r.width + " " + r.height);
                }
            } else if (args[0].equals("menu")) {
                MenuBar bar = (MenuBar) cls.getMethod("init").invoke(null);
                System.out.println("menu " + args[a]);
                for (int i = 0; i < bar.getMenuCount(); ++i)
                    menu(bar.getMenu(i), 0);
            } else if (args[0].equals("strings")) {
                Object table = cls.getDeclaredConstructor().newInstance();
                for (Field field : cls.getDeclaredFields())
                    System.out.println(field.getName().substring(4) + " " + esc((String) field.get(table)));
            } else if (args[0].equals("shot")) {
                FixedDialogLayout d = (FixedDialogLayout) cls.getDeclaredConstructor().newInstance();
                Frame frame = d.show();
                frame.setLocation(20, 20);
                while (!frame.isShowing())
                    Thread.sleep(50);
                EventQueue.invokeAndWait(() -> {});
                Toolkit.getDefaultToolkit().sync();
                Thread.sleep(500);
                Process p = new ProcessBuilder("import", "-window", "root", "-crop",
                                               frame.getWidth() + "x" + frame.getHeight() + "+20+20", args[a + 1]).inheritIO().start();
                System.exit(p.waitFor());
            }
        }
    }
}
)";

// A message table of one block with messages 1 and 2, one of them in UTF-16.
std::vector<std::uint8_t> messageTable()
{
    std::vector<std::uint8_t> b;
    // Numbers go in low byte first, as the resource format wants them, whatever the byte order of
    // the host.
    auto u16 = [&](unsigned v) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto u32 = [&](unsigned v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    u32(1);
    // The block covers ids 1 to 2, and its entries start at byte 16: 4 bytes for the block count
    // plus 12 for these three numbers.
    u32(1), u32(2), u32(16);
    const std::string ansi = std::string("Started \"x\"\\\r\n") + '\0' + '\0';
    // An entry's length includes its own 4 bytes of length and flags. The text here is 14
    // characters and two zeros, so the length is 20 and the second entry starts at byte 36.
    u16(static_cast<unsigned>(ansi.size() + 4)), u16(0);
    b.insert(b.end(), ansi.begin(), ansi.end());
    const std::u16string wide = u"Stopp\u00e9\t\u20ac";
    // Flag 1 marks UTF-16. The length counts bytes, not characters: 8 units give 16, plus 4 for
    // the entry's head and 2 for the closing zero, 22 in all.
    u16(static_cast<unsigned>(wide.size() * 2 + 4 + 2)), u16(1);
    for (char16_t c : wide)
        u16(c);
    u16(0);
    return b;
}

// A text as `windres -O rc` prints it, quotes included: "" for a quote, \\, \t, \r, \n,
// \NNN in octal and \xHHHH.
std::u16string rcText(std::string_view quoted)
{
    std::string_view t = quoted;
    // A wide literal has an L before its opening quote; without this step the substr below would
    // cut the L instead of the quote.
    if (!t.empty() && t.front() == 'L')
        t.remove_prefix(1);
    // Anything shorter than two characters cannot hold both quotes, and the size minus 2 below
    // would wrap round.
    if (t.size() < 2)
        return {};
    t = t.substr(1, t.size() - 2);
    std::string utf8;
    std::u16string out;
    // Plain bytes are gathered and decoded together, because a character beyond ASCII spans
    // several of them. Each escape flushes first, so that the text before it lands in the output
    // before it.
    auto flush = [&] {
        out += UnicodeString::fromUtf8(String(utf8)).units();
        utf8.clear();
    };
    for (std::size_t i = 0; i < t.size(); ++i) {
        // A doubled quote stands for one: the extra step of i passes over the second, so a""b
        // gives a"b.
        if (t[i] == '"' && i + 1 < t.size() && t[i + 1] == '"') {
            utf8 += '"';
            ++i;
        } else if (t[i] == '\\' && i + 1 < t.size()) {
            // From here i stands on the character after the backslash, and the branches below
            // count from there.
            const char e = t[++i];
            flush();
            if (e == 't' || e == 'r' || e == 'n' || e == '\\' || e == 'a') {
                out += e == 't' ? u'\t' : e == 'r' ? u'\r' : e == 'n' ? u'\n' : e == 'a' ? u'\a' : u'\\';
            } else if (e == 'x') {
                // Takes at most four hexadecimal digits after the x. In \x20ACb the digits end
                // before b, the unit is 0x20AC, and i is left on the C so that the loop's own step
                // reaches b.
                std::size_t end = i + 1;
                while (end < t.size() && end < i + 5 && std::isxdigit(static_cast<unsigned char>(t[end])))
                    ++end;
                out +=
                    static_cast<char16_t>(std::stoul(std::string(t.substr(i + 1, end - i - 1)), nullptr, 16));
                i = end - 1;
            } else if (e >= '0' && e <= '7') {
                // Here the first digit is at i itself, so the scan starts there and takes at most
                // three: \0101 gives the character 8 followed by a plain 1.
                std::size_t end = i;
                while (end < t.size() && end < i + 3 && t[end] >= '0' && t[end] <= '7')
                    ++end;
                out += static_cast<char16_t>(std::stoul(std::string(t.substr(i, end - i)), nullptr, 8));
                i = end - 1;
            }
        } else {
            utf8 += t[i];
        }
    }
    // The text after the last escape is still waiting in utf8.
    flush();
    return out;
}

// As the dump program prints a text.
std::string dumped(std::u16string_view text)
{
    // The same marker that esc in the Java program prints for an empty string. It keeps the token
    // from vanishing and differs from the "-" printed for null.
    if (text.empty())
        return "\\u0000";
    std::string out;
    for (char16_t c : text) {
        if (c > 0x20 && c < 0x7F && c != '\\')
            out += static_cast<char>(c);
        else
            out += String::format("\\u%04x", static_cast<unsigned>(c)).str();
    }
    return out;
}

std::string dumped(const std::string& utf8)
{
    // The view points into temporaries, which live until the end of this full expression, long
    // enough for the call to build its result.
    return dumped(std::u16string_view(UnicodeString::fromUtf8(String(utf8)).units()));
}

// The statement of an rc line split at commas outside quotes (the keyword stays on the first).
std::vector<std::string> rcFields(const std::string& line)
{
    // The line must hold something other than spaces; for a blank one the search gives npos and
    // substr throws. The callers skip blank lines first.
    std::string rest = line.substr(line.find_first_not_of(' '));
    const std::string keyword = testing::rcKeyword(rest);
    std::vector<std::string> fields = testing::rcArguments(rest);
    // With the keyword at index 0, the arguments count from 1, which the fixed indices in
    // expectedControl and expectedMenu rely on.
    fields.insert(fields.begin(), keyword);
    return fields;
}

// What the dump prints for one control line of the rc dialog.
std::string expectedControl(const std::string& line)
{
    const std::vector<std::string> f = rcFields(line);
    const std::string& kind = f[0];
    // Joins x, y, width and height, starting at the given field. Kinds with a text have them from
    // 3, after text and id; kinds without one from 2; CONTROL from 5, as class and style come
    // before them.
    auto bounds = [&](std::size_t at) {
        return f[at] + " " + f[at + 1] + " " + f[at + 2] + " " + f[at + 3];
    };
    // For kinds without a text, six fields mean that no style was printed and a seventh is the
    // style. Kinds with a text already have seven fields without one, so the value may be their
    // height, but their branches do not use it.
    const std::int64_t style = f.size() > 6 ? testing::rcNumber(f.back()) : 0;
    if (kind == "PUSHBUTTON" || kind == "DEFPUSHBUTTON")
        return "Button " + dumped(rcText(f[1])) + " " + bounds(3);
    // The bit 4 is tested first, so it wins over 0x20. The star is the echo character that label
    // in the Java program reports; an edit field without one gives null there, printed as "-".
    // Control 1000 becomes "TextField * 7 7 80 12".
    if (kind == "EDITTEXT")
        return (style & 4 ? "TextArea - " : style & 0x20 ? "TextField * " : "TextField - ") + bounds(2);
    if (kind == "COMBOBOX")
        return "Choice - " + bounds(2);
    if (kind == "LISTBOX")
        return "List - " + bounds(2);
    // Bit 1 of the style makes the bar vertical: control 1004 gives "Scrollbar V 100 7 10 50", and
    // 1005, without the bit, gives H.
    if (kind == "SCROLLBAR")
        return std::string("Scrollbar ") + (style & 1 ? "V " : "H ") + bounds(2);
    if (kind == "LTEXT" || kind == "CTEXT" || kind == "RTEXT")
        return "Label " + dumped(rcText(f[1])) + " " + bounds(3);
    if (kind == "GROUPBOX")
        return "GroupBox " + dumped(rcText(f[1])) + " " + bounds(3);
    if (kind == "AUTOCHECKBOX" || kind == "AUTORADIOBUTTON")
        return "Checkbox " + dumped(rcText(f[1])) + " " + bounds(3);
    if (kind == "CONTROL") // a class the form lacks shows its name
        return "Label " + dumped(rcText(f[3])) + " " + bounds(5);
    // No line of the dump looks like this, so a keyword not handled above fails the comparison and
    // shows itself in the message.
    return "unexpected " + line;
}

// The menu lines the dump prints, from the rc block: depth, label, shortcut, command.
std::vector<std::string> expectedMenu(const testing::RcBlock& block)
{
    std::vector<std::string> out;
    // The outermost BEGIN raises this to 0, the depth the Java program gives the menus on the bar;
    // each nested pop-up adds one.
    int depth = -1;
    for (const std::string& line : block.lines) {
        if (line.find_first_not_of(' ') == std::string::npos)
            continue;
        const std::vector<std::string> f = rcFields(line);
        if (f[0] == "BEGIN") {
            ++depth;
        } else if (f[0] == "END") {
            // The END that matches the outermost BEGIN takes the depth back to -1, and whatever
            // follows in the block is not read.
            if (--depth < 0)
                break;
        } else if (f[0] == "MENUITEM" && f.size() > 1 && f[1] == "SEPARATOR") {
            out.push_back(std::to_string(depth) + " sep");
        } else if (f[0] == "MENUITEM" || f[0] == "POPUP") {
            // The text is needed in two forms: the untouched one, with its tab, for the shortcut,
            // and UTF-8 for menuLabel.
            const std::u16string text = rcText(f[1]);
            const String utf8 = UnicodeString(text).toUtf8();
            std::string shortcut = "-";
            // A shortcut is expected only with a tab in the text and exactly one letter or digit
            // after the last plus. Ctrl+Shift+S gives "S+shift"; Alt+F4 has two characters after
            // the plus, Ctrl+- ends in a sign and F1 has no plus, so these give "-".
            if (const auto tab = text.find(u'\t'), plus = text.rfind(u'+');
                tab != std::u16string::npos && plus != std::u16string::npos && plus + 2 == text.size() &&
                std::isalnum(static_cast<unsigned char>(text.back())))
                shortcut = std::string(1, static_cast<char>(std::toupper(text.back()))) +
                           (text.find(u"Shift") != std::u16string::npos ? "+shift" : "");
            // For an item the last token is its id, which the class must set as the action
            // command. A pop-up prints "-" even when the extended menu gives it an id, as the Java
            // program does for every Menu.
            out.push_back(std::to_string(depth) + " " + dumped(menuLabel(utf8).str()) + " " + shortcut + " " +
                          (f[0] == "POPUP" ? "-" : dumped(f[2])));
        }
    }
    return out;
}

// A line break at the very end adds no empty entry, so the result compares directly with a list of
// expected lines.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Every object of that class in tree order, not looking inside one found (so a menu's
// pop-ups are not taken for menus).
template <class T>
void collect(Object* object, std::vector<T*>& out, int depth = 0)
{
    // The exact type is compared, so an object of a class derived from T is not collected, but the
    // search goes on inside it.
    if (auto* t = dynamic_cast<T*>(object); t && typeid(*t) == typeid(T)) {
        out.push_back(t);
        return;
    }
    // Bounds the recursion. An object at depth 17 is still compared above, but its children are
    // not visited.
    if (depth > 16)
        return;
    // The Ref holds the list of children for as long as the loop and its recursive calls walk it.
    if (auto* collection = dynamic_cast<ObjectCollection*>(object); collection && collection->hasChildren())
        if (const Ref<VectorObject> children = collection->getChildren())
            for (const Ref<Object>& child : *children)
                collect(child.get(), out, depth + 1);
    if (auto* vector = dynamic_cast<VectorObject*>(object))
        for (const Ref<Object>& child : *vector)
            collect(child.get(), out, depth + 1);
}

// windres runs once for the whole suite, and its files and output are shared through the static
// members. Each test then parses the same bytes into a tree of its own, so nothing a test does to
// the tree reaches another.
class JavaExportPeer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<TempDir>();
        const std::string folder = s_dir->path().str();
        s_dir->write("resources.rc", kScript);
        // Must be in the folder before windres runs, since the last line of the script names this
        // file.
        writeFileAtomically(s_dir->path("messages.bin"), messageTable());
        runPeer({"x86_64-w64-mingw32-windres", "-O", "res", "-i", "resources.rc", "-o", "resources.res"},
                folder);
        // The expected text is printed from the compiled .res, not taken from the script, so both
        // sides of each comparison start from the same bytes.
        s_rc = runPeer({"x86_64-w64-mingw32-windres", "-i", "resources.res", "-O", "rc"}, folder).out;
        s_res = readFileBytes(s_dir->path("resources.res"));
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    void SetUp() override
    {
        // Declared before the parser, which gets only a raw pointer to it, so it is destroyed
        // after the parser.
        auto source = make<MemoryInputStream>(s_res);
        ParseRES parser;
        parser.setSource(source.get());
        m_tree = parser.parseResFile("resources.res");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // tree without checking it.
        ASSERT_TRUE(m_tree);
    }

    // javac -Xlint:all -Werror over the files in the folder: no error, no warning.
    static void compile(const TempDir& dir, const std::vector<std::string>& files)
    {
        // The encoding is fixed so that the locale of the machine does not matter. With no -d,
        // javac puts each class beside its source, where the class path "." of runDump finds it.
        std::vector<std::string> argv = {"javac", "-Xlint:all", "-Werror", "-encoding", "UTF-8"};
        argv.insert(argv.end(), files.begin(), files.end());
        const auto result = runPeerRaw(argv, dir.path().str());
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // Stricter than the exit code: javac also writes notes to this stream, and they do not
        // make it fail.
        EXPECT_EQ(result.err, "");
    }

    static std::string runDump(const TempDir& dir, std::vector<std::string> args)
    {
        // The AWT classes need a display, which xvfb-run supplies; -a picks a free server number.
        // The arguments start with the main class, then the mode, then the names of the classes to
        // load.
        std::vector<std::string> argv = {"xvfb-run", "-a", "java", "-cp", "."};
        argv.insert(argv.end(), args.begin(), args.end());
        return runPeer(argv, dir.path().str()).out;
    }

    static inline std::unique_ptr<TempDir> s_dir;
    static inline std::string s_rc;
    static inline std::vector<std::uint8_t> s_res;
    Ref<Object> m_tree;
};

TEST_F(JavaExportPeer, DialogsAndMenusCompileAndBuildWhatWindresPrints)
{
    std::vector<DialogResource*> dialogs;
    std::vector<MenuResource*> menus;
    // Tree order matters from here on: the first dialog or menu found is exported under the first
    // name in the lists below, and its dump is compared with the rc block of that name.
    collect(m_tree.get(), dialogs);
    collect(m_tree.get(), menus);
    ASSERT_EQ(dialogs.size(), 2u);
    TempDir out;
    out.write("FixedDialogLayout.java", fixedDialogLayoutSource().str());
    out.write("Dump.java", kDump);
    std::vector<std::string> files = {"FixedDialogLayout.java", "Dump.java"};
    std::vector<std::string> dialogClasses, menuClasses;
    const char* dialogNames[] = {"101", "102"};
    for (std::size_t i = 0; i < dialogs.size(); ++i) {
        const std::string name = std::string("Dialog") + dialogNames[i];
        String error;
        ASSERT_TRUE(exportDialogJavaFile(dialogs[i], out.path(name + ".java"), &error)) << error.str();
        files.push_back(name + ".java");
        dialogClasses.push_back(name);
    }
    const std::vector<MenuResource*>& whole = menus;
    const char* menuNames[] = {"200", "201"};
    ASSERT_EQ(whole.size(), 2u);
    for (std::size_t i = 0; i < whole.size(); ++i) {
        const std::string name = std::string("Menu") + menuNames[i];
        String error;
        ASSERT_TRUE(exportMenuJavaFile(whole[i], out.path(name + ".java"), &error)) << error.str();
        files.push_back(name + ".java");
        menuClasses.push_back(name);
    }
    // All sources go to javac in one run, as the exported dialogs and Dump both refer to
    // FixedDialogLayout.
    compile(out, files);

    const std::vector<testing::RcBlock> blocks = testing::rcBlocks(s_rc);
    std::vector<std::string> expected;
    for (const char* name : dialogNames) {
        // The extended dialog and the plain one are printed under different keywords, and a block
        // is looked up by keyword and name together.
        const testing::RcBlock& block =
            testing::rcBlock(blocks, std::string(name) == "101" ? "DIALOGEX" : "DIALOG", name);
        std::string title = "-", size;
        const std::vector<std::string> header = testing::rcArguments(block.header);
        // The last two numbers of the header are width and height, so dialog 101 gives "220 160".
        size = header[header.size() - 2] + " " + header.back();
        std::vector<std::string> controls;
        // Lines before BEGIN, such as STYLE and FONT, describe no control; of these only the
        // caption is used.
        bool inside = false;
        for (const std::string& line : block.lines) {
            if (line.find_first_not_of(' ') == std::string::npos)
                continue;
            const std::string keyword = testing::rcKeyword(line.substr(line.find_first_not_of(' ')));
            if (keyword == "CAPTION")
                title = dumped(rcText(line.substr(line.find(' ', line.find("CAPTION")) + 1)));
            else if (keyword == "BEGIN")
                inside = true;
            else if (keyword == "END")
                break;
            else if (inside)
                controls.push_back(expectedControl(line));
        }
        expected.push_back("dialog Dialog" + std::string(name) + " " + title + " " + size);
        expected.insert(expected.end(), controls.begin(), controls.end());
    }
    std::vector<std::string> args = {"Dump", "dialog"};
    args.insert(args.end(), dialogClasses.begin(), dialogClasses.end());
    // The lists are compared in order, so the controls must also come out in the order of the
    // resource.
    EXPECT_EQ(splitLines(runDump(out, args)), expected);

    expected.clear();
    for (std::size_t i = 0; i < 2; ++i) {
        expected.push_back("menu " + menuClasses[i]);
        const auto lines = expectedMenu(testing::rcBlock(blocks, i == 0 ? "MENU" : "MENUEX", menuNames[i]));
        expected.insert(expected.end(), lines.begin(), lines.end());
    }
    args = {"Dump", "menu"};
    args.insert(args.end(), menuClasses.begin(), menuClasses.end());
    EXPECT_EQ(splitLines(runDump(out, args)), expected);

    // One exported dialog as it runs.
    const std::string screens = OLV_SCREENS_DIR;
    std::filesystem::create_directories(screens);
    const std::string shot = screens + "/java-dialog.png";
    // An image left by an earlier run would otherwise satisfy identify below even if this run
    // saved nothing.
    std::filesystem::remove(shot);
    // In this mode the argument after the class is the path of the image. The Java program exits
    // within the first turn of its loop, so it never tries to load the path as a class.
    runDump(out, {"Dump", "shot", "Dialog101", shot});
    runPeer({"identify", shot});
}

TEST_F(JavaExportPeer, StringAndMessageTablesCompileAndHoldTheStrings)
{
    std::vector<StringTableResource*> tables;
    std::vector<MessageTableResource*> messages;
    collect(m_tree.get(), tables);
    collect(m_tree.get(), messages);
    ASSERT_EQ(tables.size(), 3u); // block 1 in two languages, block 2
    ASSERT_EQ(messages.size(), 1u);
    // Each table's class renamed, so that one javac and one java run serve them all.
    std::vector<Object*> all(tables.begin(), tables.end());
    // Added last, so the message table becomes Table3 after the three string tables.
    all.push_back(messages[0]);
    TempDir out;
    out.write("Dump.java", kDump);
    // No dialog is shown here, but Dump.java names this class and would not compile without it.
    out.write("FixedDialogLayout.java", fixedDialogLayoutSource().str());
    std::vector<std::string> files = {"Dump.java", "FixedDialogLayout.java"};
    std::vector<std::string> args = {"Dump", "strings"};
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Ref<ByteArrayStream> stream = newByteArrayStream();
        writeStringTableJava(all[i], stream.get());
        std::string text(stream->bytes().begin(), stream->bytes().end());
        // The replacement below counts on the class line being the very start of the text.
        ASSERT_EQ(text.rfind("class MyStringTable\r\n", 0), 0u);
        const std::string name = "Table" + std::to_string(i);
        // 19 is the length of "class MyStringTable"; the line break after it stays.
        text.replace(0, 19, "class " + name);
        out.write(name + ".java", text);
        files.push_back(name + ".java");
        args.push_back(name);
    }
    compile(out, files);
    // Reflection promises no order of fields, so the order is ignored. Duplicates must still
    // count: id 1 occurs in both languages and in the message table. Every declared field prints a
    // line, so a class with an extra field fails as well.
    std::multiset<std::string> fromJava;
    for (const std::string& line : splitLines(runDump(out, args)))
        fromJava.insert(line);
    std::multiset<std::string> fromRc;
    bool inside = false;
    for (const std::string& line : splitLines(s_rc)) {
        if (line.rfind("STRINGTABLE", 0) == 0)
            inside = true;
        else if (line == "END")
            inside = false;
        else if (inside && line != "BEGIN") {
            // The first comma ends the id, so commas inside the text do no harm.
            const std::size_t comma = line.find(',');
            ASSERT_NE(comma, std::string::npos) << line;
            const std::string id =
                line.substr(line.find_first_not_of(' '), comma - line.find_first_not_of(' '));
            fromRc.insert(id + " " + dumped(rcText(line.substr(line.find_first_not_of(' ', comma + 1)))));
        }
    }
    // The message table's strings as written into it, up to their zero.
    fromRc.insert("1 " + dumped(std::u16string(u"Started \"x\"\\\r\n")));
    // The message strings are given by hand because the loop above reads only STRINGTABLE blocks.
    // They must match what messageTable writes, including the line break that ends message 1.
    fromRc.insert("2 " + dumped(std::u16string(u"Stopp\u00e9\t\u20ac")));
    EXPECT_EQ(fromJava, fromRc);
}

} // namespace
} // namespace olv::resources
