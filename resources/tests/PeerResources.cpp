/*
 * Produces reference results for the resource parsers by running convert, Python and the MinGW
 * tools on one resource script, then takes the printed script apart for comparison. compile
 * creates the input files in a temporary folder, builds the .res, has windres print it back as
 * text and, if asked, links an .exe; two accessors each keep one such result for the whole
 * process. resourceSection reads the .exe and so needs a peer that was linked. rcBlocks splits the
 * printed text into resources, rcBlock picks one by type and name, and the remaining helpers split
 * and convert the words of a single line.
 */
#include "resources/tests/PeerResources.h"

#include "testing/Peer.h"
#include "testing/TempDir.h"

#include "platform/runtime/FileBytes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <sstream>

namespace olv::resources::testing {

namespace {

// A .cur file from an .ico: the same images with type 2 and a hot spot (3 + i, 5 + i) where an
// icon keeps its planes and bit count.
constexpr const char* kMakeCursor = R"(
import struct, sys
d = bytearray(open('icon.ico', 'rb').read())
struct.pack_into('<H', d, 2, 2)
for i in range(struct.unpack_from('<H', d, 4)[0]):
    struct.pack_into('<HH', d, 6 + 16 * i + 4, 3 + i, 5 + i)
open('cursor.cur', 'wb').write(d)
)";

// A message table of two blocks: ids 1 and 2 (one ANSI, one Unicode entry), then 0x100.
constexpr const char* kMakeMessages = R"(
import struct
def entry(text, unicode):
    b = text.encode('utf-16le') + b'\0\0' if unicode else text.encode('cp1252') + b'\0'
    while len(b) % 4:
        b += b'\0'
    return struct.pack('<HH', len(b) + 4, 1 if unicode else 0) + b
blocks = [(1, 2, [entry('First line\r\n', False), entry('Gr\u00fc\u00dfe\tzwei', True)]),
          (0x100, 0x100, [entry('Third', True)])]
head = struct.pack('<I', len(blocks))
offset = 4 + 12 * len(blocks)
table = b''
body = b''
for low, high, entries in blocks:
    table += struct.pack('<III', low, high, offset + len(body))
    body += b''.join(entries)
open('messages.bin', 'wb').write(head + table + body)
)";

// The file names at the end must match those compile writes into the folder. The three dialogs
// cover a plain template without a font, a plain one with a font and an extended one; menu 300 has
// nested pop-ups and a last item that is itself a pop-up.
constexpr const char* kScript = R"(#include <windows.h>
#pragma code_page(65001)
LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US

100 DIALOG 10, 20, 200, 100
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Without font"
MENU 7
BEGIN
  PUSHBUTTON "OK", 1, 5, 5, 40, 14
  LTEXT "Label", 2, 5, 25, 40, 8
  CONTROL "", 3, "Button", BS_AUTOCHECKBOX | WS_TABSTOP, 5, 40, 40, 10
END

101 DIALOG 0, 0, 120, 60
STYLE DS_SETFONT | WS_POPUP | WS_CAPTION
CAPTION "With font"
FONT 8, "MS Sans Serif"
BEGIN
  EDITTEXT 10, 5, 5, 60, 12, ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN
  CONTROL "Custom", 11, "MyCustomClass", WS_CHILD, 5, 20, 30, 10
END

200 DIALOGEX 5, 6, 300, 200
STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
EXSTYLE WS_EX_TOOLWINDOW
CAPTION "File Properties"
FONT 9, "Tahoma", 700, 1, 0
BEGIN
  DEFPUSHBUTTON "OK", 1, 10, 10, 50, 14
  PUSHBUTTON "Cancel", 2, 70, 10, 50, 14, WS_DISABLED
  EDITTEXT 101, 10, 30, 100, 12, ES_AUTOHSCROLL | ES_MULTILINE
  LTEXT "Name:", -1, 10, 50, 40, 8
  CTEXT "Centre", 102, 60, 50, 40, 8
  RTEXT "Right", 103, 110, 50, 40, 8
  LISTBOX 104, 10, 60, 80, 40, LBS_SORT | WS_VSCROLL
  COMBOBOX 105, 100, 60, 80, 60, CBS_DROPDOWNLIST | WS_TABSTOP
  SCROLLBAR 106, 10, 110, 100, 10
  CHECKBOX "Check", 107, 10, 125, 50, 10
  AUTOCHECKBOX "Auto", 108, 70, 125, 50, 10
  RADIOBUTTON "Radio", 109, 10, 140, 50, 10
  AUTORADIOBUTTON "AutoR", 110, 70, 140, 50, 10
  GROUPBOX "Group", 111, 5, 155, 200, 40
  STATE3 "Tri", 112, 10, 165, 50, 10
  AUTO3STATE "ATri", 113, 70, 165, 50, 10
  ICON 1, 114, 150, 10, 0, 0
  CONTROL "Custom", 115, "MyCustomClass", WS_CHILD | WS_VISIBLE, 150, 30, 50, 14, WS_EX_CLIENTEDGE
  CONTROL "", 116, "msctls_progress32", WS_CHILD | WS_VISIBLE, 150, 50, 50, 10
  CONTROL "Btn", 117, "Button", BS_PUSHBUTTON | WS_TABSTOP, 150, 70, 50, 14
END

300 MENU
BEGIN
  POPUP "&File"
  BEGIN
    MENUITEM "&Open...\tCtrl+O", 1001
    MENUITEM SEPARATOR
    POPUP "&Recent"
    BEGIN
      MENUITEM "One", 1002, CHECKED
      MENUITEM "Two", 1003, GRAYED
    END
    MENUITEM "E&xit", 1004
  END
  MENUITEM "&Help", 1005, HELP
  POPUP "&Last"
  BEGIN
    MENUITEM "Only", 1006
  END
END

1 VERSIONINFO
FILEVERSION 1,2,3,4
PRODUCTVERSION 5,6,7,8
FILEFLAGSMASK 0x3f
FILEFLAGS VS_FF_DEBUG | VS_FF_PATCHED
FILEOS VOS_NT_WINDOWS32
FILETYPE VFT_DRV
FILESUBTYPE VFT2_DRV_SOUND
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904b0"
    BEGIN
      VALUE "FileDescription", "Peer test"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200
  END
END

1 ICON "icon.ico"
2 CURSOR "cursor.cur"
3 BITMAP "bitmap.bmp"
1 MESSAGETABLE "messages.bin"
)";

// The cast to unsigned char is needed because isspace is undefined for negative values, which
// bytes of UTF-8 text can be where char is signed. Text of nothing but white space gives an empty
// string, since the second loop stops at b.
std::string trim(std::string_view s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return std::string(s.substr(b, e - b));
}

// What the parser's tests add to the records' script: an extended menu, accelerators, string
// tables in two languages, raw data, a named type and a second icon group of three images.
constexpr const char* kParserScript = R"(
7 ICON "icons3.ico"

400 MENUEX
BEGIN
  POPUP "&Edit", 200, MFT_STRING, MFS_ENABLED
  BEGIN
    MENUITEM "&Copy", 201
    MENUITEM "", 0, MFT_SEPARATOR
    POPUP "&More", 202
    BEGIN
      MENUITEM "Deep", 203, MFT_STRING, MFS_CHECKED
    END
  END
END

500 ACCELERATORS
BEGIN
  "^C", 201
  VK_F5, 300, VIRTKEY
END

STRINGTABLE
BEGIN
  1 "One"
  17 "Seventeen\tTab"
  18 "Grüße"
END

LANGUAGE LANG_GERMAN, SUBLANG_GERMAN
STRINGTABLE
BEGIN
  1 "Eins"
END

100 DIALOG 1, 2, 30, 40
STYLE WS_POPUP
CAPTION "Deutsch"
BEGIN
  LTEXT "Text", 1, 1, 1, 10, 8
END

LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US
600 RCDATA
BEGIN
  "raw", 0x1234
END

CONFIG MYTYPE
BEGIN
  "abc"
END
)";

// The program does nothing; it exists so that the linker has something to attach the resource
// section to.
constexpr const char* kMain = "int main(void) { return 0; }\n";

// The order of the steps matters: the cursor is derived from icon.ico, the script needs every
// image and the message table in place, and both the printed text and the object file are made
// from peer.res.
std::unique_ptr<PeerResources> compile(const std::string& script, bool link)
{
    // The directory object is shared with the result at the end, so it lives as long as the paths
    // stored there.
    auto dir = std::make_shared<olv::testing::TempDir>();
    using olv::testing::runPeer;
    const std::string folder = dir->path().str();
    runPeer({"/usr/bin/convert", "-size", "16x16", "xc:red", "-size", "32x32", "xc:green", "icon.ico"},
            folder);
    runPeer({olv::testing::kPython, "-c", kMakeCursor}, folder);
    runPeer({olv::testing::kPython, "-c", kMakeMessages}, folder);
    runPeer({"/usr/bin/convert", "-size", "8x6", "xc:blue", "BMP3:bitmap.bmp"}, folder);
    runPeer({"/usr/bin/convert", "-size", "16x16", "xc:navy", "-size", "24x24", "xc:gold", "-size", "48x48",
             "xc:teal", "icons3.ico"},
            folder);
    dir->write("peer.rc", script);
    runPeer({"i686-w64-mingw32-windres", "-O", "res", "-o", "peer.res", "peer.rc"}, folder);
    auto peer = std::make_unique<PeerResources>();
    peer->folder = folder;
    peer->res = readFileBytes(dir->path("peer.res"));
    // The text is printed from the binary .res and not copied from the script, so it shows what
    // windres itself reads out of the bytes the parser is given.
    peer->rc = runPeer({"i686-w64-mingw32-windres", "-i", "peer.res", "-O", "rc"}, folder).out;
    // The object file comes from the same peer.res, so the .exe carries the resources that the
    // .res holds. Without link, exe is not set.
    if (link) {
        dir->write("main.c", kMain);
        runPeer({"i686-w64-mingw32-windres", "-i", "peer.res", "-O", "coff", "-o", "peer_res.o"}, folder);
        runPeer({"i686-w64-mingw32-gcc", "-o", "peer.exe", "main.c", "peer_res.o"}, folder);
        peer->exe = dir->path("peer.exe").str();
    }
    peer->keep = dir;
    return peer;
}

} // namespace

// The static is filled on the first call and reused afterwards, so the external tools run once per
// process and the reference stays valid for all tests. This peer has no .exe.
const PeerResources& peerResources()
{
    static const std::unique_ptr<PeerResources> peer = compile(kScript, false);
    return *peer;
}

const PeerResources& parserPeerResources()
{
    // The second script is appended to the first and inherits its English LANGUAGE setting until
    // it changes it. Dialog 100 then appears again in German, which gives one name two languages.
    static const std::unique_ptr<PeerResources> peer = compile(std::string(kScript) + kParserScript, true);
    return *peer;
}

// Returns the section's bytes behind as many zeros as its address relative to the image base, so
// that such addresses index the vector directly. With a base of 0x400000 and a section at
// 0x408000, address becomes 0x8000 and the bytes start at that index.
ImageSection resourceSection(const PeerResources& peer, const std::string& objdump)
{
    using olv::testing::runPeer;
    const std::string headers = runPeer({objdump, "-h", peer.exe}, peer.folder).out;
    const std::string privateHeaders = runPeer({objdump, "-p", peer.exe}, peer.folder).out;
    const auto base = privateHeaders.find("ImageBase");
    EXPECT_NE(base, std::string::npos);
    // The 9 skips the word "ImageBase" itself; stoul passes over the blanks after it and reads the
    // number as hexadecimal, which objdump prints without a prefix.
    const std::uint32_t imageBase =
        base == std::string::npos
            ? 0
            : static_cast<std::uint32_t>(std::stoul(privateHeaders.substr(base + 9), nullptr, 16));
    std::istringstream in(headers);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string index, name, size, vma, lma, offset;
        // In a section row the second word is the name. Headings and flag rows have something else
        // there and are skipped by the comparison below.
        words >> index >> name >> size >> vma >> lma >> offset;
        if (name != ".rsrc")
            continue;
        const auto file = readFileBytes(peer.exe);
        ImageSection s;
        s.address = static_cast<std::uint32_t>(std::stoul(vma, nullptr, 16)) - imageBase;
        const std::size_t length = std::stoul(size, nullptr, 16);
        const std::size_t from = std::stoul(offset, nullptr, 16);
        s.image.assign(s.address, 0);
        // The bytes come from the file offset, which differs from the address the section has in
        // memory.
        s.image.insert(s.image.end(), file.begin() + static_cast<std::ptrdiff_t>(from),
                       file.begin() + static_cast<std::ptrdiff_t>(from + length));
        return s;
    }
    // A missing section is recorded as a test failure, and the caller goes on with an empty
    // result.
    ADD_FAILURE() << "objdump shows no .rsrc in " << peer.exe;
    return {};
}

// A line that starts with a digit opens a block, and other lines are added to the latest one.
// Lines before the first block, such as leading comments, are dropped.
std::vector<RcBlock> rcBlocks(const std::string& rc)
{
    std::vector<RcBlock> blocks;
    std::size_t start = 0;
    while (start < rc.size()) {
        std::size_t end = rc.find('\n', start);
        // A last line without a line break still counts, and setting end to the size also ends the
        // loop.
        if (end == std::string::npos)
            end = rc.size();
        const std::string line = rc.substr(start, end - start);
        start = end + 1;
        // A resource starts at the line's first column with its name, then its type.
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) {
            const std::size_t space = line.find(' ');
            const std::size_t typeEnd = line.find(' ', space + 1);
            RcBlock block;
            block.name = line.substr(0, space);
            // In "100 DIALOG 10, 20" the spaces are at 3 and 10, so the type is the 10 - 3 - 1 = 6
            // characters from 4. With no second space the type runs to the end of the line.
            block.type = line.substr(space + 1,
                                     typeEnd == std::string::npos ? std::string::npos : typeEnd - space - 1);
            block.header = line;
            blocks.push_back(std::move(block));
        } else if (!blocks.empty()) {
            blocks.back().lines.push_back(line);
        }
    }
    return blocks;
}

// The reference points into the given vector, which must outlive it. If a name occurs in several
// languages, the first one printed wins. A miss fails the test but returns an empty static block,
// so the caller can carry on.
const RcBlock& rcBlock(const std::vector<RcBlock>& blocks, std::string_view type, std::string_view name)
{
    for (const RcBlock& b : blocks)
        if (b.type == type && b.name == name)
            return b;
    ADD_FAILURE() << "windres printed no " << type << " " << name;
    static const RcBlock none;
    return none;
}

std::string rcKeyword(std::string_view line)
{
    const std::string t = trim(line);
    return t.substr(0, t.find(' '));
}

// Splits what follows the keyword at commas outside quotes and keeps the quotes, so PUSHBUTTON "a,
// b", 1 gives "a, b" in its quotes and then 1. A line of one word has no arguments.
std::vector<std::string> rcArguments(std::string_view line)
{
    const std::string t = trim(line);
    const std::size_t space = t.find(' ');
    std::vector<std::string> args;
    if (space == std::string::npos)
        return args;
    std::string current;
    bool quoted = false;
    for (std::size_t i = space + 1; i < t.size(); ++i) {
        const char c = t[i];
        // A doubled quote inside a text flips the state twice and leaves it unchanged, so commas
        // after it are still protected.
        if (c == '"')
            quoted = !quoted;
        if (c == ',' && !quoted) {
            args.push_back(trim(current));
            current.clear();
        } else {
            current += c;
        }
    }
    // The last argument has no comma behind it and is added here; after a trailing comma this is
    // an empty string.
    args.push_back(trim(current));
    return args;
}

// Drops trailing L suffixes and commas before converting, so "0x10L," gives 16 and "-0x1" gives
// -1. Text that does not begin with a number makes stoll throw.
std::int64_t rcNumber(std::string_view text)
{
    std::string t = trim(text);
    while (!t.empty() && (t.back() == 'L' || t.back() == ','))
        t.pop_back();
    return std::stoll(t, nullptr, t.starts_with("0x") || t.starts_with("-0x") ? 16 : 10);
}

std::string rcUnquote(std::string_view text)
{
    const std::string t = trim(text);
    // The length check keeps a lone quote from counting as both ends. One outer pair is removed,
    // and quotes or escapes inside stay as printed.
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"')
        return t.substr(1, t.size() - 2);
    return t;
}

} // namespace olv::resources::testing
