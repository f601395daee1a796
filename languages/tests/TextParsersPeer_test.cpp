// The text front ends beside outside readers of the same files:
// - resource scripts compiled by windres, the .res read back by ParseRES: every live top-level
//   named block is a resource of the .res, in order, and each dialog's controls, menu's items
//   and the string tables' entries are as many as the compiled templates hold;
// - INI-style files of the system read by python's configparser: sections, keys and values;
// - SQL written here lexed by pygments, and plain-text licences split into words: the same
//   word and operator boundaries.
#include "languages/tests/LanguageParse.h"

#include "resources/ParseRES.h"
#include "resources/ResourceModel.h"
#include "resources/tests/PeerResources.h"

#include "platform/runtime/FileBytes.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace olv::languages {
namespace {

using codemodel::ObjectBlock;
using codemodel::ObjectNamedBlock;
using codemodel::UnknownExpressionC;
using codemodel::UnknownPre;
using olv::testing::runPeer;

const std::string kPeers = OLV_LANGUAGES_TESTS_DIR "/text_peers.py";

// --- Resource scripts -----------------------------------------------------------------------

// One resource: its type and name as ParseRES labels them ("5" and "100", "MYTYPE" and
// "CONFIG"), and how many controls, menu items or strings it holds (-1: not counted).
struct Resource {
    std::string type;
    std::string name;
    int count = -1;
    // Compares type, name and count in that order. Types are text, so "10" sorts before "5"; that
    // does no harm as both lists are sorted the same way.
    auto operator<=>(const Resource&) const = default;
};

// GoogleTest finds this by its name and signature, and a failed comparison then prints entries
// such as 5/100(6).
void PrintTo(const Resource& r, std::ostream* os)
{
    *os << r.type << "/" << r.name << "(" << r.count << ")";
}

// Resources a script holds as blocks; the rest (icons, cursors, bitmaps, message tables, raw
// data from files) come from single statements, and string tables are counted apart.
bool fromBlock(const std::string& type)
{
    // Type numbers as text, in the form ParseRES labels them. "6" is the string tables, whose
    // entries go to Compiled::strings instead of the resource list.
    static const std::set<std::string> kFromFiles = {"1", "2", "3", "11", "12", "14", "6"};
    return !kFromFiles.contains(type);
}

// A popup counts as one item plus all it holds, at any depth. IDR_MENU in kMain gives 8: File, its
// three plain items, Recent, Recent's two items, and Help. ScriptTree::countStatements must count
// the same way.
int countMenuItems(VectorObject& items)
{
    int n = 0;
    for (const auto& item : items) {
        ++n;
        if (auto* popup = dynamic_cast<resources::MenuResource*>(item.get()))
            n += countMenuItems(*popup->getChildren());
    }
    return n;
}

// The common form both sides are brought to: readRes fills one from the .res, ScriptTree another
// from the parsed script.
struct Compiled {
    std::vector<Resource> resources;
    int strings = 0;
};

// Reads a .res into the list of its block resources and the total of its strings. Type and name
// are taken from each node's label, the counts from the decoded templates beneath it.
Compiled readRes(const std::vector<std::uint8_t>& bytes)
{
    resources::registerParseRESClass();
    resources::ParseRES parser;
    parser.setSource(Ref<IByteArray>(new MemoryInputStream(bytes)).get());
    const Ref<ObjectByteArray> root = parser.parseResFile("peer.res");
    Compiled out;
    if (!root) {
        // The failure is only recorded, so the function still has to return; the caller gets an
        // empty result.
        ADD_FAILURE() << "ParseRES read nothing";
        return out;
    }
    for (const auto& c : *root) {
        const std::string label = c->toString().str();
        const auto dash = label.find(" - ");
        // Skips the empty entry of type 0 and name 0 that opens a 32-bit .res, and nodes whose
        // label is not a type and name pair.
        if (label == "0 - 0" || dash == std::string::npos)
            continue;
        // For "5 - 100" the separator is found at 1, which gives type "5" and, three characters
        // further on, name "100". The count stays -1 unless a dialog or menu is found below.
        Resource r{label.substr(0, dash), label.substr(dash + 3)};
        auto* node = dynamic_cast<VectorObject*>(c.get());
        for (const auto& o : *node) {
            if (auto* dialog = dynamic_cast<resources::DialogResource*>(o.get()))
                r.count = dialog->getChildren()->size();
            else if (auto* menu = dynamic_cast<resources::MenuResource*>(o.get()))
                r.count = countMenuItems(*menu->getChildren());
            else if (auto* strings = dynamic_cast<resources::StringTableResource*>(o.get()))
                out.strings += strings->getChildren()->size();
        }
        // The filter comes after the loop because string tables are dropped from the list here,
        // yet their strings must already have been added to the total.
        if (fromBlock(r.type))
            out.resources.push_back(r);
    }
    return out;
}

std::string upper(std::string s)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char above 127 can have.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string unquote(const std::string& s)
{
    // Takes off one surrounding pair only. The size test keeps a lone quote from counting as both
    // its own start and end.
    return s.size() >= 2 && s.front() == '"' && s.back() == '"' ? s.substr(1, s.size() - 2) : s;
}

// The script's macros as the preprocessor ends with them (`cpp -dM`), windows.h and the local
// headers included.
std::map<std::string, std::string> macros(const std::string& folder, const std::string& script)
{
    // RC_INVOKED is defined because windres defines it too, so windows.h and the script take the
    // same branches in both tools. The language is given outright since cpp does not know the .rc
    // ending.
    const std::string out =
        runPeer({"i686-w64-mingw32-cpp", "-dM", "-E", "-xc", "-DRC_INVOKED", "-I.", script}, folder).out;
    std::map<std::string, std::string> defined;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        // "#define IDC_NAME 1001" splits into the directive, the name and " 1001", whose leading
        // blanks go below. A macro with parameters is stored with its parameter list in the key,
        // so a plain word does not find it.
        std::istringstream words(line);
        std::string define, name, value;
        words >> define >> name;
        std::getline(words, value);
        const auto start = value.find_first_not_of(' ');
        // A macro defined without a value, such as HAVE_EXTRAS, is kept with an empty text: #ifdef
        // must find it, while name() must not turn it into a number.
        defined[name] = start == std::string::npos ? "" : value.substr(start);
    }
    return defined;
}

// Counts a parsed script the way readRes counts a compiled one. The constructor walks the file's
// children in order: directives update a stack of conditions, and blocks met while the top of that
// stack is true go into the result.
class ScriptTree {
public:
    ScriptTree(codemodel::ObjectFileBlock& file, std::map<std::string, std::string> macros)
        : m_macros(std::move(macros))
    {
        // One entry for each open conditional above a base entry that is true and is not popped.
        // The top says whether the present place is compiled.
        std::vector<bool> live{true};
        for (int i = 0; i < file.getChildCount(); ++i) {
            Object* child = file.getChild(i);
            if (auto* pre = dynamic_cast<UnknownPre*>(child)) {
                directive(*pre, live);
            } else if (auto* block = dynamic_cast<ObjectNamedBlock*>(child); block && live.back()) {
                // State 0 is expected of a block that met its END or closing brace. Blocks in dead
                // branches are neither checked nor added.
                EXPECT_EQ(block->getState(), 0) << block->getName().str() << " never closed";
                add(*block);
            }
        }
    }
    // Filled completely by the constructor. The caller sorts its resources in place before
    // comparing.
    Compiled compiled;

private:
    // Flattens a token to its texts: one for a single token, one for each member of a group, none
    // for an empty token. Groups are opened one level deep.
    std::vector<std::string> words(const codemodel::ObjectTokenized& object, Token token) const
    {
        std::vector<std::string> out;
        const TokenDictionary* d = object.getDictionary();
        if (token.isGroup()) {
            for (const Token t : d->getGroupTokens(token))
                out.push_back(d->toString(t).str());
        } else if (!token.isEmpty()) {
            out.push_back(d->toString(token).str());
        }
        return out;
    }
    // Follows macro names until a text starts with a digit: IDD_MAIN leads to "100" and so to 100.
    // Unknown names count as 0, as they do in a preprocessor condition.
    long value(const std::string& text, int depth = 0) const
    {
        if (text.empty())
            return 0;
        // Base 0 accepts hexadecimal and octal as C writes them, and conversion stops at a suffix,
        // so "0x3fL" gives 63.
        if (std::isdigit(static_cast<unsigned char>(text[0])))
            return std::stol(text, nullptr, 0);
        const auto m = m_macros.find(text);
        // The depth limit ends macros that name each other; such a chain yields 0 instead of
        // recursing for ever.
        return m == m_macros.end() || depth > 8 ? 0 : value(m->second, depth + 1);
    }
    // #if, #ifdef, #ifndef, #elif, #else and #endif over what the preprocessor defined: the
    // scripts here test names, numbers and defined().
    void directive(UnknownPre& pre, std::vector<bool>& live) const
    {
        const std::string d = pre.tokenToString(pre.getPreKeyword()).str();
        const std::vector<std::string> rest = words(pre, pre.getTokens());
        // Decides on the first word that is not "!", "defined" or a parenthesis. For "!defined(X)"
        // the negation is set first, and the result is true when X is not in the macros. For "0"
        // the value is 0 and the branch is dead. With no word to test the answer is false.
        auto condition = [&] {
            const bool usesDefined = std::find(rest.begin(), rest.end(), "defined") != rest.end();
            bool negate = false;
            for (const std::string& w : rest) {
                if (w == "!")
                    negate = !negate;
                else if (w != "defined" && w != "(" && w != ")")
                    return negate != (usesDefined ? m_macros.contains(w) : value(w) != 0);
            }
            return false;
        };
        // Each opening directive also requires the enclosing branch to be live, so a conditional
        // inside a dead branch stays dead, and #else looks at the entry below the top for the same
        // reason. The size tests keep a stray #else or #endif from touching the base entry. Other
        // directives leave the stack as it is.
        if (d == "#ifdef")
            live.push_back(live.back() && !rest.empty() && m_macros.contains(rest.front()));
        else if (d == "#ifndef")
            live.push_back(live.back() && !rest.empty() && !m_macros.contains(rest.front()));
        else if (d == "#if")
            live.push_back(live.back() && condition());
        else if (d == "#else" && live.size() > 1)
            live.back() = live[live.size() - 2] && !live.back();
        else if (d == "#endif" && live.size() > 1)
            live.pop_back();
    }
    // Brings a resource's name to the form ParseRES shows: numbers in decimal, so "0x64" becomes
    // "100", and other names without quotes and in capitals, so the script's "Quoted" becomes
    // QUOTED.
    std::string name(const std::string& word) const
    {
        if (std::isdigit(static_cast<unsigned char>(word[0])))
            return std::to_string(value(word));
        // Only a macro with a value stands for a number; a word defined as empty remains a name.
        if (const auto m = m_macros.find(word); m != m_macros.end() && !m->second.empty())
            return std::to_string(value(word));
        return upper(unquote(word));
    }
    // Counts the statements directly in a block. With nested set, each inner block adds one for
    // itself and then its own contents, which matches countMenuItems; without it inner blocks add
    // nothing. Children of other kinds are passed over.
    static int countStatements(ObjectBlock& block, bool nested)
    {
        int n = 0;
        for (int i = 0; i < block.getChildCount(); ++i) {
            Object* child = block.getChild(i);
            if (dynamic_cast<UnknownExpressionC*>(child))
                ++n;
            else if (auto* inner = dynamic_cast<ObjectNamedBlock*>(child); inner && nested)
                n += 1 + countStatements(*inner, true);
        }
        return n;
    }
    void add(ObjectNamedBlock& block)
    {
        const std::vector<std::string> header = words(block, block.getNameToken());
        // A string table has no name before its keyword, so the keyword is the first word. All
        // tables add to one total: kMain's two hold 4 and 1, giving 5.
        if (header.front() == "STRINGTABLE") {
            compiled.strings += countStatements(block, false);
            return;
        }
        // Keywords with a numbered type, mapped to the label ParseRES gives. Plain and extended
        // forms share a number, since the compiled type is the same.
        static const std::map<std::string, std::string> kTypes = {
            {"DIALOG", "5"},       {"DIALOGEX", "5"},  {"MENU", "4"},
            {"MENUEX", "4"},       {"RCDATA", "10"},   {"ACCELERATORS", "9"},
            {"VERSIONINFO", "16"}, {"DLGINIT", "240"}, {"HTML", "23"},
        };
        // A fatal assertion returns from the function, which must therefore be void. It protects
        // the use of header[1] below.
        ASSERT_GE(header.size(), 2u) << block.getName().str();
        const auto known = kTypes.find(header[1]);
        // A type without a number, such as MYTYPE, is compared by its name in capitals. The count
        // is left at -1, as readRes leaves it for anything but dialogs and menus.
        Resource r{known != kTypes.end() ? known->second : upper(unquote(header[1])), name(header[0])};
        if (r.type == "5")
            r.count = countStatements(block, false);
        else if (r.type == "4")
            r.count = countStatements(block, true);
        compiled.resources.push_back(r);
    }

    // Kept by value for value(), directive() and name(). It is moved in before the constructor's
    // body runs, which already needs it.
    std::map<std::string, std::string> m_macros;
};

// Compiles the script in its folder with windres and compares.
void compareWithWindres(const std::string& folder, const std::string& script)
{
    SCOPED_TRACE(script);
    // The script is named relative to its folder, where windres runs, so includes and files it
    // refers to are found there. The output lands in the same folder, which must be writable.
    runPeer({"i686-w64-mingw32-windres", "-I.", "-O", "res", "-o", "peer-out.res", script}, folder);
    const Compiled theirs = readRes(readFileBytes(folder + "/peer-out.res"));
    // Read as binary so that our parser sees the line endings exactly as they are in the file.
    std::ifstream in(folder + "/" + script, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto file = testing::parseRc(text);
    ASSERT_TRUE(file);
    ScriptTree ours(*file, macros(folder, script));
    // windres writes the resources sorted by type, name and language, not in the script's order.
    std::sort(ours.compiled.resources.begin(), ours.compiled.resources.end());
    // A copy, because theirs is const. Sorting keeps repeated entries, so the same type and name
    // in two languages must appear twice on both sides.
    std::vector<Resource> sorted = theirs.resources;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(ours.compiled.resources, sorted);
    EXPECT_EQ(ours.compiled.strings, theirs.strings);
    // Without this, two empty lists would agree and the comparison would prove nothing.
    EXPECT_FALSE(theirs.resources.empty());
}

// Scripts written for this test: every kind of block, directives and comments everywhere.
constexpr const char* kHeader = R"(// Names of the scripts' resources.
#define IDD_MAIN      100
#define IDD_SETTINGS  101
#define IDR_MENU      200
#define IDC_NAME      1001 /* an edit box */
#define HAVE_EXTRAS
)";

// Nine resources are live: dialogs 100, 101 and 102 with 6, 2 and 2 controls, menus 200 and 201
// with 8 and 5 items, accelerators 300, the version block, CONFIG and "Quoted". Blocks 301, 999
// and 998 stand in dead branches and must appear on neither side.
constexpr const char* kMain = R"(/* The main script:
   dialogs, menus, strings. */
#include <windows.h>
#include "ids.h"

LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US // the default

IDD_MAIN DIALOGEX 0, 0, 240, 120 // the main window
STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP |
      WS_CAPTION | WS_SYSMENU
EXSTYLE WS_EX_TOOLWINDOW
CAPTION "Main"
FONT 8, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    // the name
    LTEXT           "Name:", -1, 7, 7, 40, 8
    EDITTEXT        IDC_NAME, 50, 5, 120, 14, ES_AUTOHSCROLL /* grows */
    CONTROL         "", 1002, "Button", BS_AUTOCHECKBOX |
                    WS_TABSTOP, 7, 30, 100, 10
    /* two
       buttons */
    DEFPUSHBUTTON   "OK", IDOK, 130, 100, 50, 14
    PUSHBUTTON      "Cancel", IDCANCEL, 185, 100, 50, 14
    COMBOBOX        1003, 7, 50, 100, 60, CBS_DROPDOWNLIST | WS_VSCROLL
END

IDD_SETTINGS DIALOG 0, 0, 100, 40
STYLE WS_POPUP
MENU IDR_MENU
FONT 8, "MS Sans Serif"
{
    GROUPBOX "Options", -1, 2, 2, 96, 36
    AUTORADIOBUTTON "One", 1101, 6, 12, 40, 10
}

102 DIALOGEX 0, 0, 50, 20
#ifdef HAVE_EXTRAS
STYLE WS_POPUP | WS_CAPTION
CAPTION "Extras"
#else
STYLE WS_POPUP
#endif
BEGIN
    LTEXT "x", 1, 1, 1, 10, 8
    /* a comment before a statement */ LTEXT "y", 2, 1, 10, 10, 8
END

IDR_MENU MENU
BEGIN
    POPUP "&File"
    BEGIN
        MENUITEM "&Open...\tCtrl+O", 40001
        MENUITEM SEPARATOR // a line
        POPUP "Recent"
        BEGIN
            MENUITEM "One", 40010, GRAYED
            MENUITEM "Two", 40011, CHECKED
        END
        MENUITEM "E&xit", 40002
    END
    MENUITEM "&Help", 40003, HELP
END

201 MENUEX
BEGIN
    POPUP "&Edit", 300, MFT_STRING, MFS_ENABLED
    BEGIN
        MENUITEM "&Copy", 301
        MENUITEM "", 0, MFT_SEPARATOR
        POPUP "&More", 302
        BEGIN
            MENUITEM "Deep", 303, MFT_STRING, MFS_CHECKED
        END
    END
END

STRINGTABLE
BEGIN
    1 "One"
    2, "Two" // with a comma
    40 "Forty"
    IDC_NAME "Name"
END

#ifdef HAVE_EXTRAS
300 ACCELERATORS
BEGIN
    "^C", 301
    VK_F5, 40001, VIRTKEY, CONTROL
    "a", 40002, ASCII, ALT
END
#else
301 ACCELERATORS
BEGIN
    "^X", 301
END
#endif

#if 0
999 MENU
BEGIN
    MENUITEM "dead", 1
END
#endif

#ifndef HAVE_EXTRAS
998 RCDATA
BEGIN
    1
END
#endif

1 VERSIONINFO
 FILEVERSION 1,2,3,4
 PRODUCTVERSION 1,2,0,0
 FILEFLAGSMASK 0x3fL
 FILEFLAGS 0x0L
 FILEOS 0x40004L
 FILETYPE 0x1L
 FILESUBTYPE 0x0L
BEGIN
    BLOCK "StringFileInfo"
    BEGIN
        BLOCK "040904b0"
        BEGIN
            VALUE "CompanyName", "Peer"
            VALUE "FileVersion", "1.2.3.4"
        END
    END
    BLOCK "VarFileInfo"
    BEGIN
        VALUE "Translation", 0x409, 1200
    END
END

CONFIG MYTYPE
BEGIN
    "abc", 0x1234
END

"Quoted" RCDATA
BEGIN
    1, 2, 3
END

LANGUAGE LANG_GERMAN, SUBLANG_GERMAN
STRINGTABLE DISCARDABLE
LANGUAGE LANG_GERMAN, SUBLANG_GERMAN
BEGIN
    1 "Eins"
END
)";

TEST(ResourceScriptPeer, ScriptsWrittenHere)
{
    olv::testing::TempDir dir;
    // The header must be written under this name beside the script, since main.rc includes it and
    // both tools search the folder they run in.
    dir.write("ids.h", kHeader);
    dir.write("main.rc", kMain);
    compareWithWindres(dir.path().str(), "main.rc");
}

// The resources suites' script, with icons, cursors, bitmaps and message tables beside.
TEST(ResourceScriptPeer, ResourcesSuitesScript)
{
    const auto& peer = resources::testing::parserPeerResources();
    compareWithWindres(peer.folder, "peer.rc");
}

// The program's own script and the sample project's.
TEST(ResourceScriptPeer, ProgramAndSampleScripts)
{
    // The scripts are copied to a temporary folder because compareWithWindres writes its output
    // next to them.
    olv::testing::TempDir dir;
    const std::string folder = dir.path().str();
    std::filesystem::copy_file(OLV_LANGUAGES_TESTS_DIR "/../../platform/os/resources/Program.rc",
                               folder + "/Program.rc");
    // Gives windres a bitmap to read under this name. Its picture does not matter, as bitmaps are
    // left out of the comparison by fromBlock.
    runPeer({"/usr/bin/convert", "-size", "16x16", "xc:red", "BMP3:toolbar.bmp"}, folder);
    compareWithWindres(folder, "Program.rc");
    const std::string sample = OLV_LANGUAGES_TESTS_DIR "/../../build/tests/data/Samples/App";
    for (const char* name : {"App.rc", "resource.h"})
        std::filesystem::copy_file(sample + "/" + name, folder + "/" + name);
    // The folder is used again, so this run writes over the peer-out.res of the one before, which
    // has already been read.
    compareWithWindres(folder, "App.rc");
}

// --- Python readers ----------------------------------------------------------------------

std::string unhex(std::string_view hex)
{
    std::string out;
    // Two digits make one byte: "6b3d" gives "k=". An odd digit at the end is ignored, and stoi
    // throws if a pair does not start with a hexadecimal digit.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return out;
}

// The records text_peers.py writes, by file: each record's line without its file's "F" and "E".
std::map<std::string, std::vector<std::string>> readPeers(const char* mode,
                                                          const std::vector<std::string>& paths)
{
    std::string input;
    // The paths go in through standard input, one a line, so thousands of them do not run into the
    // limit on a command line's length.
    for (const std::string& p : paths)
        input += p + "\n";
    const std::string out = runPeer({olv::testing::kPython, kPeers, mode}, {}, {}, input).out;
    std::map<std::string, std::vector<std::string>> records;
    std::istringstream in(out);
    // Points into the map. That is valid while more files are added, because inserting into a
    // std::map does not move its elements.
    std::vector<std::string>* current = nullptr;
    for (std::string line; std::getline(in, line);) {
        // An "F" line opens a file's list and creates it even when no record follows, so such a
        // file is still compared. Lines before the first "F" are dropped.
        if (line.starts_with("F "))
            current = &records[line.substr(2)];
        else if (line != "E" && current)
            current->push_back(line);
    }
    return records;
}

std::string readText(const std::string& path)
{
    // Binary mode keeps every byte, which the span comparison depends on: its offsets count bytes
    // from the start of the file.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// --- INI files ------------------------------------------------------------------------------

// Sections in order with their keys and values ("\x01" for a key without one), duplicates
// merged as configparser merges them: a section or key keeps its first place, a key its last
// value.
using IniKeys = std::vector<std::pair<std::string, std::string>>;
using IniFile = std::vector<std::pair<std::string, IniKeys>>;
constexpr const char* kNoValue = "\x01";

// Both readings are built through this one function, so they merge duplicates alike. "[s] k=1 k=2
// [t] x=1 [s] j=3" becomes s with k=2 and j=3, then t with x=1. A null key only makes sure that
// the section exists.
void put(IniFile& file, const std::string& section, const std::string* key, const std::string& value)
{
    auto s = std::find_if(file.begin(), file.end(), [&](const auto& e) { return e.first == section; });
    if (s == file.end())
        s = file.insert(section == "DEFAULT" ? file.begin() : file.end(), {section, {}});
    if (!key)
        return;
    auto k = std::find_if(s->second.begin(), s->second.end(), [&](const auto& e) { return e.first == *key; });
    if (k == s->second.end())
        s->second.push_back({*key, value});
    else
        k->second = value;
}

IniFile ourIni(const std::string& text)
{
    IniFile out;
    const auto file = testing::parseIni(text);
    // A null tree yields an empty result, which then shows up as a mismatch if configparser found
    // any section.
    for (int i = 0; file && i < file->getChildCount(); ++i) {
        auto* section = dynamic_cast<ObjectNamedBlock*>(file->getChild(i));
        if (!section)
            continue;
        const std::string name = section->getName().str();
        // Entered before its lines are read, so that a section without keys is still listed.
        put(out, name, nullptr, "");
        for (int j = 0; j < section->getChildCount(); ++j) {
            Object* line = section->getChild(j);
            // A line with a value is a property; a line without one is an array of tokens whose
            // whole text is the key. Other children, such as comments, are passed over.
            if (auto* prop = dynamic_cast<codemodel::ObjectTokenProp*>(line)) {
                const std::string key = prop->tokenToString(prop->getNameToken()).str();
                put(out, name, &key, prop->tokenToString(prop->getValueToken()).str());
            } else if (auto* array = dynamic_cast<codemodel::ObjectTokenArray*>(line)) {
                const std::string key = array->toString().str();
                put(out, name, &key, kNoValue);
            }
        }
    }
    return out;
}

IniFile theirIni(const std::vector<std::string>& records)
{
    IniFile out;
    std::string section;
    for (const std::string& r : records) {
        // Names and values arrive as hexadecimal, so blanks inside them do not disturb the
        // splitting into words. An empty value leaves b empty and gives an empty string, while "-"
        // marks a key without a value.
        std::istringstream words(r);
        std::string kind, a, b;
        words >> kind >> a >> b;
        if (kind == "S") {
            // Stays in force for the "K" records that follow, up to the next "S".
            section = unhex(a);
            put(out, section, nullptr, "");
        } else if (kind == "K") {
            const std::string key = unhex(a);
            put(out, section, &key, b == "-" ? kNoValue : unhex(b));
        }
    }
    return out;
}

// Files the peer excludes are counted only under their reason, not in read. The reasons that end
// in "(read)" are notes on files that are compared as well.
struct IniTally {
    int read = 0;
    int agreed = 0;
    std::map<std::string, int> otherwise; // configparser's reading differs: by reason
    std::vector<std::string> mismatches;
};

IniTally compareIni(const std::vector<std::string>& paths)
{
    IniTally tally;
    for (const auto& [path, records] : readPeers("ini", paths)) {
        const auto excluded = std::find_if(records.begin(), records.end(),
                                           [](const std::string& r) { return r.starts_with("X "); });
        // The text after "X " is the reason. Such a file is not parsed by us at all.
        if (excluded != records.end()) {
            ++tally.otherwise[excluded->substr(2)];
            continue;
        }
        ++tally.read;
        // "D" and "B" do not exclude a file; they only record that it exercised merging or blanks
        // in a section name.
        if (std::find(records.begin(), records.end(), "D") != records.end())
            ++tally.otherwise["duplicates merged (read)"];
        if (std::find(records.begin(), records.end(), "B") != records.end())
            ++tally.otherwise["blanks around a section name (read)"];
        if (ourIni(readText(path)) == theirIni(records))
            ++tally.agreed;
        else
            tally.mismatches.push_back(path);
    }
    return tally;
}

std::string describe(const IniTally& t)
{
    std::ostringstream out;
    out << t.agreed << " of " << t.read << " files agree;";
    for (const auto& [reason, n] : t.otherwise)
        out << " " << reason << ": " << n << ";";
    for (const std::string& m : t.mismatches)
        out << "\n  differs: " << m;
    return out.str();
}

// Eight files. Six are compared, while continued.ini and headless.ini are there to be excluded,
// each for its own reason.
constexpr std::pair<const char*, const char*> kIniFiles[] = {
    {"plain.ini", "[one]\na = 1\nb=two words  \n\n[two]\nempty =\nurl = http://host/path // not a comment\n"
                  "; comment\n  # indented comment\nlonely key\nmath a+=1\n"},
    {"default.ini", "[DEFAULT]\nshared = yes\n[s]\nk = \"quoted value\" 'and more'\n"},
    {"duplicates.ini", "[s]\nk=1\nk=2\n[t]\nx=1\n[s]\nj=3\n"},
    {"crlf.ini", "[s]\r\nk=v\r\n\r\nj = w x\r\n"},
    {"brackets.ini", "[a]b]\nk=[1, 2]\n[c] trailing\nv=]\n"},
    {"continued.ini", "[s]\nk = first\n  second\n"},
    {"headless.ini", "k=v\n[s]\n"},
    {"dollars.ini",
     "[Service]\nExecStart = $HOME/bin/run --dir=${STATE_DIRECTORY}\nLibs=-L${libdir} -lnpymath\n"
     "k = a$b\n"},
};

TEST(IniParserPeer, FilesWrittenHere)
{
    olv::testing::TempDir dir;
    std::vector<std::string> paths;
    for (const auto& [name, text] : kIniFiles)
        paths.push_back(dir.write(name, text).str());
    const IniTally tally = compareIni(paths);
    EXPECT_EQ(tally.agreed, tally.read) << describe(tally);
    // Eight files less the two excluded. This keeps the equality above from passing because the
    // peer turned files away.
    EXPECT_EQ(tally.read, 6) << describe(tally);
    // at() throws when the reason was not reported, which also fails the test.
    EXPECT_EQ(tally.otherwise.at("continuation"), 1) << describe(tally);
    EXPECT_EQ(tally.otherwise.at("no-section-header"), 1) << describe(tally);
}

// Every INI-style file that configparser reads among those the packages of scripts/setup install
// in /etc and /usr/share.
TEST(IniParserPeer, SystemFiles)
{
    static const std::set<std::string> kExtensions = {".ini", ".inf", ".conf", ".cfg", ".desktop", ".theme"};
    std::vector<std::string> paths;
    for (const char* root : {"/etc/", "/usr/share/"})
        for (const std::string& path : olv::testing::setupPackageFiles(root)) {
            // With an error code, file_size returns the largest value on failure, so a path that
            // cannot be examined fails the size test instead of throwing. Files of 1 MiB and more,
            // or not readable by this user, are left out.
            std::error_code error;
            if (kExtensions.contains(std::filesystem::path(path).extension().string()) &&
                std::filesystem::file_size(path, error) < (1 << 20) && access(path.c_str(), R_OK) == 0)
                paths.push_back(path);
        }
    ASSERT_GT(paths.size(), 50u);
    const IniTally tally = compareIni(paths);
    std::cout << "[ INI peer ] " << paths.size() << " files: " << describe(tally) << "\n";
    // At least 21 files must really be compared, or the agreement below could hold for an empty
    // set.
    EXPECT_GT(tally.read, 20);
    EXPECT_EQ(tally.agreed, tally.read) << describe(tally);
}

// --- Words and operators -------------------------------------------------------------------

// Where a token stands in the text: [start, end) and 'W' for a word (name, keyword, number) or
// 'O' for an operator or stray character.
struct Span {
    std::size_t start;
    std::size_t end;
    char kind;
    // Orders by start, then end, then kind. The sorting and the set differences in compareSpans
    // rely on it.
    auto operator<=>(const Span&) const = default;
};

// Our tokens' spans, found by adding up their texts; operators cut into their characters when
// asked (pygments' SQL lexer reads operator characters one by one).
std::vector<Span> ourSpans(Ref<Tokenizer> tokenizer, const std::string& text, bool splitOperators)
{
    const auto doc = testing::tokenize(text, tokenizer);
    std::vector<Span> spans;
    // Byte offset of the present token. Every token moves it on, including blanks, strings and
    // comments that produce no span.
    std::size_t at = 0;
    const TokenDictionary& d = *doc->getDictionary();
    for (const Token t : *doc->getTokens()) {
        // A newline's length comes from its kind: 2 for a CRLF, otherwise 1.
        const std::size_t length =
            t.isNewline() ? (t.getId() == Token::kNewlineCRLF ? 2 : 1) : d.getText(t).size();
        if (t.isIdentifier() || t.isKeyword() || t.isNumber()) {
            spans.push_back({at, at + length, 'W'});
        } else if (t.isOperator() || t.isSymbol()) {
            // With splitting, ">=" at offset 10 becomes 10-11 and 11-12; without it, the single
            // span 10-12.
            if (splitOperators)
                for (std::size_t i = 0; i < length; ++i)
                    spans.push_back({at + i, at + i + 1, 'O'});
            else
                spans.push_back({at, at + length, 'O'});
        }
        at += length;
    }
    // If one token's text differed in length from its source, all later spans would be shifted.
    // This check reports that cause directly.
    EXPECT_EQ(at, text.size()) << "the tokens cover the text";
    return spans;
}

struct SpanTally {
    int files = 0;
    int agreed = 0;
    // Counts the peer's spans, not ours, so a test can demand that the peer really delivered some.
    std::size_t spans = 0;
    std::vector<std::string> mismatches;
};

// Compares our spans with the peer's outside the places it skips ('Q': strings, comments).
void compareSpans(const std::string& path, const std::vector<std::string>& records, std::vector<Span> ours,
                  SpanTally& tally)
{
    // Records have the form of a kind letter, a start and an end. Those marked "Q" become areas to
    // ignore, and the others are spans to match.
    std::vector<Span> theirs;
    std::vector<std::pair<std::size_t, std::size_t>> skipped;
    for (const std::string& r : records) {
        std::istringstream words(r);
        char kind = 0;
        std::size_t start = 0, end = 0;
        words >> kind >> start >> end;
        if (kind == 'Q')
            skipped.push_back({start, end});
        else
            theirs.push_back({start, end, kind});
    }
    // Both ranges are half open, so touching is not overlapping: with 10-20 skipped, 18-22 is
    // dropped and 20-22 stays. The list came by value and can be cut down here.
    std::erase_if(ours, [&](const Span& s) {
        return std::any_of(skipped.begin(), skipped.end(),
                           [&](const auto& q) { return s.start < q.second && q.first < s.end; });
    });
    // A peer that reports no operators at all is taken to compare words only, so ours are dropped
    // as well.
    if (std::none_of(theirs.begin(), theirs.end(), [](const Span& s) { return s.kind == 'O'; }))
        std::erase_if(ours, [](const Span& s) { return s.kind == 'O'; });
    // Equality needs one common order, and set_difference requires sorted input.
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    ++tally.files;
    tally.spans += theirs.size();
    if (ours == theirs) {
        ++tally.agreed;
        return;
    }
    std::vector<Span> onlyOurs, onlyTheirs;
    // Worked out only for a mismatch, to name the counts and the first difference on each side
    // without printing whole lists.
    std::set_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(), std::back_inserter(onlyOurs));
    std::set_difference(theirs.begin(), theirs.end(), ours.begin(), ours.end(),
                        std::back_inserter(onlyTheirs));
    std::ostringstream out;
    out << path << ": " << onlyOurs.size() << " spans only ours, " << onlyTheirs.size() << " only theirs";
    if (!onlyOurs.empty())
        out << ", first ours " << onlyOurs.front().kind << onlyOurs.front().start << "-"
            << onlyOurs.front().end;
    if (!onlyTheirs.empty())
        out << ", first theirs " << onlyTheirs.front().kind << onlyTheirs.front().start << "-"
            << onlyTheirs.front().end;
    tally.mismatches.push_back(out.str());
}

// Covers operators of two characters, arithmetic without blanks, both comment forms, a doubled
// quote inside a string, and names in brackets or double quotes.
constexpr const char* kSqlFiles[] = {
    "CREATE TABLE person (\n  id INTEGER PRIMARY KEY,\n  name VARCHAR(40) NOT NULL,\n  boss INTEGER "
    "REFERENCES "
    "person(id)\n);\n",
    "SELECT p.name, COUNT(*) FROM person p WHERE p.id >= 10 AND p.boss != 3 OR p.id <= 2\n"
    "  GROUP BY p.name ORDER BY 2 DESC;\n",
    "-- a comment\nINSERT INTO person VALUES (1, 'Ann', NULL); /* block\n comment */\n"
    "UPDATE person SET name = 'Bo''b' WHERE id = 1 || 2;\n",
    "select a.x+b.y*c.z/2-1%3 from t1 a, t2 b where a.k=b.k and not (a.v<b.v) and c.w>0;\n",
    "CREATE TABLE t ([key] CHAR(1), \"Quoted Name\" VARCHAR(5));\nDROP TABLE t;\n",
};

TEST(TextKindTokenizersPeer, SqlBesidePygments)
{
    olv::testing::TempDir dir;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < std::size(kSqlFiles); ++i)
        paths.push_back(dir.write(String::format("q%zu.sql", i), kSqlFiles[i]).str());
    SpanTally tally;
    // Each file gets a fresh tokenizer. Operators are split to fit pygments, so the "||" in the
    // third text is compared as two characters.
    for (const auto& [path, records] : readPeers("sql", paths))
        compareSpans(path, records, ourSpans(make<parsing::TokenizerSQL>(), readText(path), true), tally);
    EXPECT_EQ(tally.agreed, tally.files) << ::testing::PrintToString(tally.mismatches);
    EXPECT_GT(tally.spans, 100u);
}

TEST(TextKindTokenizersPeer, LicenceWords)
{
    std::vector<std::string> paths;
    // The file test follows links, so a link to a licence is read as one more file under its own
    // path.
    for (const auto& entry : std::filesystem::directory_iterator("/usr/share/common-licenses"))
        if (entry.is_regular_file())
            paths.push_back(entry.path().string());
    // Guards against a folder with too few licences to make the comparison meaningful.
    ASSERT_GT(paths.size(), 5u);
    SpanTally tally;
    for (const auto& [path, records] : readPeers("words", paths))
        compareSpans(path, records, ourSpans(make<parsing::TokenizerText>(), readText(path), false), tally);
    std::cout << "[ words peer ] " << tally.agreed << " of " << tally.files << " licences, " << tally.spans
              << " words\n";
    EXPECT_EQ(tally.agreed, tally.files) << ::testing::PrintToString(tally.mismatches);
}

} // namespace
} // namespace olv::languages
