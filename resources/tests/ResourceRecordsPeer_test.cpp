// Resources compiled by windres, found with ResourceFile and viewed through their records,
// against what windres prints back from the same .res file.
#include "resources/ResRecords.h"
#include "resources/tests/PeerResources.h"
#include "resources/tests/RecordView.h"

#include "platform/os/ResourceFile.h"

#include "platform/runtime/ObjectProperties.h"

#include <gtest/gtest.h>

#include <map>

namespace olv::resources {
namespace {

using namespace testing;
using R = ResRecord;

// Gives each test its own ResourceFile over the shared compiled bytes, and the printed script cut
// into blocks. A test takes one resource from data() and its printed form from block(), then
// compares the two field by field.
class ResourceRecordsPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because the tests ask resRecord and bmpRecord for their records.
        registerResRecords();
        m_peer = &peerResources();
        m_file = std::make_unique<os::ResourceFile>(m_peer->res);
        m_blocks = rcBlocks(m_peer->rc);
    }

    std::span<const std::uint8_t> data(std::uint16_t type, std::uint16_t id) const
    {
        const os::ResourceEntry* e = m_file->find(type, id);
        // EXPECT and not ASSERT, since an ASSERT can't leave a function that returns a value. A
        // missing resource fails here and goes on as an empty span.
        EXPECT_NE(e, nullptr) << "no resource " << type << " " << id;
        return e ? e->data : std::span<const std::uint8_t>();
    }
    const RcBlock& block(std::string_view type, std::string_view name) const
    {
        return rcBlock(m_blocks, type, name);
    }

    const PeerResources* m_peer = nullptr;
    std::unique_ptr<os::ResourceFile> m_file;
    std::vector<RcBlock> m_blocks;
};

// The numbers windres prints in a block's data lines ("0x28L      , 0x10L ...").
std::vector<std::int64_t> dataWords(const RcBlock& b)
{
    std::vector<std::int64_t> words;
    // Only lines with an L-suffixed number count, and of their arguments only those starting with
    // 0x. rcArguments drops the first word as the keyword, so the "x " in front saves the first
    // number from being dropped.
    for (const std::string& line : b.lines)
        if (line.find("L ") != std::string::npos || line.ends_with("L"))
            for (const std::string& arg : rcArguments("x " + line))
                if (arg.starts_with("0x"))
                    words.push_back(rcNumber(arg));
    return words;
}

// Compares the first six 32-bit words of the header. Planes and bit count are 16-bit fields that
// share words[3], planes in the low half: 0x180001 means 1 plane and 24 bits.
void expectBitmapHeader(const VectorObject& view, const std::vector<std::int64_t>& words)
{
    // Leaves this function before a short list is indexed.
    ASSERT_GE(words.size(), 6u);
    EXPECT_EQ(numberAt(view, "biSize"), words[0]);
    EXPECT_EQ(numberAt(view, "biWidth"), words[1]);
    EXPECT_EQ(numberAt(view, "biHeight"), words[2]);
    EXPECT_EQ(numberAt(view, "biPlanes"), words[3] & 0xFFFF);
    EXPECT_EQ(numberAt(view, "biBitCount"), words[3] >> 16);
    EXPECT_EQ(numberAt(view, "biCompression"), words[4]);
    EXPECT_EQ(numberAt(view, "biSizeImage"), words[5]);
}

// The predefined class each keyword of a control statement stands for.
int keywordClass(const std::string& keyword)
{
    // The numbers are the predefined class ordinals, in the order Button, Edit, Static, List box,
    // Scroll bar, Combo box from 0x80. ICON is a Static, like the three text statements.
    if (keyword == "EDITTEXT")
        return 0x81;
    if (keyword == "LTEXT" || keyword == "CTEXT" || keyword == "RTEXT" || keyword == "ICON")
        return 0x82;
    if (keyword == "LISTBOX")
        return 0x83;
    if (keyword == "SCROLLBAR")
        return 0x84;
    if (keyword == "COMBOBOX")
        return 0x85;
    return 0x80; // the button statements
}

// Brings the different statement forms into one order first (text, id, x, y, cx, cy, style and
// perhaps the extended style), so that one set of comparisons serves them all.
void expectControl(const VectorObject& item, const std::string& line, bool extended)
{
    SCOPED_TRACE(line);
    const std::string keyword = rcKeyword(line);
    std::vector<std::string> args = rcArguments(line);
    std::string text;
    std::string className;
    bool hasText = true;
    if (keyword == "CONTROL") {
        // CONTROL text, id, class, style, x, y, cx, cy[, exstyle, help id]
        className = rcUnquote(args[2]);
        // Takes the class out and moves the style behind the size: "a", 5, "Button", 0x50010000,
        // 10, 20, 30, 40 becomes "a", 5, 10, 20, 30, 40, 0x50010000. An extended style lands at
        // index 7, and a help id is left out.
        std::vector<std::string> reordered = {args[0], args[1], args[4], args[5], args[6], args[7], args[3]};
        if (args.size() > 8)
            reordered.push_back(args[8]);
        args = reordered;
    } else if (keyword == "EDITTEXT" || keyword == "LISTBOX" || keyword == "COMBOBOX" ||
               keyword == "SCROLLBAR") {
        // These statements carry no text. The empty one put in front moves the id to index 1 as in
        // the other forms, and makes the comparison below expect an empty text.
        hasText = false;
        args.insert(args.begin(), "\"\"");
    }
    ASSERT_GE(args.size(), 7u);
    // Without a class name from CONTROL the class must be stored as an ordinal, 0xFFFF and then
    // its number.
    if (className.empty()) {
        EXPECT_EQ(numberAt(item, "class_name/class_tag"), 0xFFFF);
        EXPECT_EQ(numberAt(item, "class_name/class_id"), keywordClass(keyword));
    } else {
        EXPECT_EQ(textAt(item, "class_name"), className);
    }
    if (hasText && !args[0].starts_with("\"")) {
        EXPECT_EQ(numberAt(item, "text/ordinal_id"), rcNumber(args[0])); // an icon by number
    } else {
        EXPECT_EQ(textAt(item, "text"), rcUnquote(args[0]));
    }
    const std::int64_t id = numberAt(item, "id");
    // The id is 32 bits wide in an extended dialog and 16 in a plain one, and is compared as
    // signed: 0xFFFF in a plain dialog counts as -1.
    EXPECT_EQ(extended ? static_cast<std::int32_t>(id) : static_cast<std::int16_t>(id), rcNumber(args[1]));
    EXPECT_EQ(numberAt(item, "pos/x"), rcNumber(args[2]));
    EXPECT_EQ(numberAt(item, "pos/y"), rcNumber(args[3]));
    EXPECT_EQ(numberAt(item, "pos/cx"), rcNumber(args[4]));
    EXPECT_EQ(numberAt(item, "pos/cy"), rcNumber(args[5]));
    EXPECT_EQ(numberAt(item, "style"), rcNumber(args[6]));
    // The extended style is optional in the statement; when it isn't printed, the field is not
    // compared. Its name differs between the two dialog records.
    if (args.size() > 7) {
        EXPECT_EQ(numberAt(item, extended ? "exStyle" : "dwExtendedStyle"), rcNumber(args[7]));
    }
}

// Compares the position from the header line, then the statements before BEGIN, and last the
// controls between BEGIN and END, paired with the items by position.
void expectDialog(std::span<const std::uint8_t> bytes, const RcBlock& printed)
{
    SCOPED_TRACE(printed.header);
    auto view = recordView(resRecord(R::DialogTemplateObject), bytes);
    // Stops with the view's own message, before the fields it never reached fail one by one.
    ASSERT_FALSE(hasField(*view, "Error")) << textAt(*view, "Error");
    const VectorObject& dlg = nodeAt(*view, "dlg");
    const bool extended = printed.type == "DIALOGEX";
    EXPECT_EQ(hasField(dlg, "signature"), extended);
    // "200 DIALOGEX MOVEABLE PURE DISCARDABLE 5, 6, 300, 200"
    const std::vector<std::string> place = rcArguments(
        std::string("x").append(printed.header.substr(printed.header.rfind(' ', printed.header.find(',')))));
    // The numbers start at the last space before the first comma, which skips the name, type and
    // memory options. The "x" takes the place of the keyword that rcArguments drops.
    ASSERT_EQ(place.size(), 4u);
    EXPECT_EQ(numberAt(dlg, "pos/x"), rcNumber(place[0]));
    EXPECT_EQ(numberAt(dlg, "pos/y"), rcNumber(place[1]));
    EXPECT_EQ(numberAt(dlg, "pos/cx"), rcNumber(place[2]));
    EXPECT_EQ(numberAt(dlg, "pos/cy"), rcNumber(place[3]));
    std::vector<std::string> controls;
    // Tells the dialog's own statements from its controls, so that a line after BEGIN is collected
    // whatever its keyword is.
    bool inBody = false;
    bool sawFont = false;
    for (const std::string& line : printed.lines) {
        const std::string keyword = rcKeyword(line);
        // What follows the keyword, with any indentation before it cut off as well; a line that is
        // only the keyword gives an empty text.
        const std::string rest =
            line.size() > keyword.size() ? line.substr(line.find(keyword) + keyword.size()) : "";
        if (keyword == "BEGIN") {
            inBody = true;
        } else if (keyword == "END") {
            inBody = false;
        } else if (inBody) {
            controls.push_back(line);
        } else if (keyword == "STYLE") {
            EXPECT_EQ(numberAt(dlg, "style"), rcNumber(rest));
        } else if (keyword == "EXSTYLE") {
            EXPECT_EQ(numberAt(dlg, extended ? "exStyle" : "dwExtendedStyle"), rcNumber(rest));
        } else if (keyword == "CAPTION") {
            EXPECT_EQ(textAt(dlg, "caption"), rcUnquote(rest));
        } else if (keyword == "MENU") {
            EXPECT_EQ(numberAt(dlg, "menu_name/ordinal_id"), rcNumber(rest));
        } else if (keyword == "FONT") {
            sawFont = true;
            // Takes the whole line, as rcArguments removes FONT itself. Weight, italic and charset
            // are compared only for an extended dialog.
            const std::vector<std::string> font = rcArguments(line);
            EXPECT_EQ(numberAt(dlg, extended ? "font/pointsize" : "font_size"), rcNumber(font[0]));
            EXPECT_EQ(textAt(dlg, "font_name"), rcUnquote(font[1]));
            if (extended) {
                EXPECT_EQ(numberAt(dlg, "font/weight"), rcNumber(font[2]));
                EXPECT_EQ(numberAt(dlg, "font/italic"), rcNumber(font[3]));
                EXPECT_EQ(numberAt(dlg, "font/charset"), rcNumber(font[4]));
            }
        }
    }
    // Works both ways: a font in the record without a printed FONT statement fails as well.
    EXPECT_EQ(hasField(dlg, "font_name"), sawFont);
    // The counts must agree before the loop pairs items with lines; without this, an extra item at
    // the end would go unnoticed.
    ASSERT_EQ(nodeAt(dlg, "items").size(), static_cast<int>(controls.size()));
    for (std::size_t i = 0; i < controls.size(); ++i)
        expectControl(nodeAt(dlg, "items/[" + std::to_string(i) + "]"), controls[i], extended);
}

TEST_F(ResourceRecordsPeer, DialogsShowWhatWindresPrints)
{
    for (std::uint16_t id : {100, 101, 200}) {
        const RcBlock& printed = block(id == 200 ? "DIALOGEX" : "DIALOG", std::to_string(id));
        expectDialog(data(os::ResourceType::Dialog, id), printed);
    }
    // A fixed count, so that the comparison can't pass on a body that both sides show as too
    // short. The temporary view lives until the end of the whole expression, which is long enough
    // for the node taken from it.
    EXPECT_EQ(nodeAt(*recordView(resRecord(R::DialogTemplateObject), data(os::ResourceType::Dialog, 200)),
                     "dlg/items")
                  .size(),
              20);
}

// The menu walked through its item records, printed as windres prints it (without options).
void printMenu(std::span<const std::uint8_t> bytes, std::size_t& at, int depth, std::vector<std::string>& out)
{
    // Prints one level of the menu and calls itself for each popup. The position is shared by
    // reference, so after a popup's level returns, the caller goes on behind its last child.
    const std::string indent(2 * static_cast<std::size_t>(depth), ' ');
    out.push_back(indent + "BEGIN");
    for (bool last = false; !last && at < bytes.size();) {
        const std::uint16_t option = bytes[at] | (bytes[at + 1] << 8);
        // Bit 0x10 marks a popup and bit 0x80 the last item of its level. An option of 0x90 is
        // both: its children are still printed, and then this level ends.
        const bool popup = (option & 0x10) != 0;
        last = (option & 0x80) != 0;
        ObjectFields* type = resRecord(popup ? R::PopupMenuItem : R::MenuItem);
        auto item = recordView(type, bytes.subspan(at));
        // Measures the same bytes the view was made from and steps over them. This must come
        // before the recursion, because a popup's children start right behind its own record.
        at += static_cast<std::size_t>(VariableObject(*type, RecordData(bytes.subspan(at), false)).getSize());
        std::string text;
        // A tab is spelled as a backslash and a t, the way the script prints it.
        for (char c : textAt(*item, "mtString"))
            text += c == '\t' ? std::string("\\t") : std::string(1, c);
        if (popup) {
            out.push_back(indent + "  POPUP \"" + text + "\"");
            printMenu(bytes, at, depth + 1, out);
        } else if (text.empty() && numberAt(*item, "mtID") == 0) {
            // A separator has no mark of its own here: it is an item with an empty text and id 0.
            out.push_back(indent + "  MENUITEM SEPARATOR");
        } else {
            out.push_back(indent + "  MENUITEM \"" + text + "\", " + std::to_string(numberAt(*item, "mtID")));
        }
    }
    out.push_back(indent + "END");
}

TEST_F(ResourceRecordsPeer, MenuItemsShowWhatWindresPrints)
{
    const auto bytes = data(os::ResourceType::Menu, 300);
    auto header = recordView(resRecord(R::MenuHeader), bytes);
    EXPECT_EQ(numberAt(*header, "versionNumber"), 0);
    // The offset counts from the end of the 4-byte header, so an offset of 0 puts the first item
    // at byte 4.
    std::size_t at = 4 + static_cast<std::size_t>(numberAt(*header, "offset"));
    std::vector<std::string> ours;
    printMenu(bytes, at, 0, ours);
    // The walk must use up the resource exactly, with no bytes left behind the last item.
    EXPECT_EQ(at, bytes.size());
    std::vector<std::string> theirs;
    for (const std::string& line : block("MENU", "300").lines) {
        // Cuts trailing blanks. For a line of blanks only, npos + 1 wraps to 0 and the line
        // becomes empty, to be left out below.
        std::string l = line.substr(0, line.find_last_not_of(' ') + 1);
        // Options (CHECKED, GRAYED, HELP) come after the id.
        if (rcKeyword(l) == "MENUITEM" && rcArguments(l).size() > 2)
            l = l.substr(0, l.find(',', l.find(',') + 1));
        if (!l.empty())
            theirs.push_back(l);
        // Only the outermost END has no indentation, so the ends of popups don't stop the loop.
        if (l == "END")
            break;
    }
    EXPECT_EQ(ours, theirs);
}

TEST_F(ResourceRecordsPeer, VersionFixedInfoShowsWhatWindresPrints)
{
    auto view = recordView(resRecord(R::Version), data(os::ResourceType::Version, 1));
    EXPECT_EQ(textAt(*view, "szKey"), "VS_VERSION_INFO");
    EXPECT_EQ(numberAt(*view, "file_info/dwSignature"), 0xFEEF04BD);
    int seen = 0;
    for (const std::string& line : block("VERSIONINFO", "1").lines) {
        const std::string keyword = rcKeyword(line);
        const std::vector<std::string> args = rcArguments(line);
        // Packs four printed 16-bit parts into two 32-bit fields: 1, 2, 3, 4 must be stored as
        // 0x00010002 and 0x00030004.
        auto pair = [&](const char* ms, const char* ls) {
            EXPECT_EQ(numberAt(*view, std::string("file_info/") + ms),
                      rcNumber(args[0]) << 16 | rcNumber(args[1]));
            EXPECT_EQ(numberAt(*view, std::string("file_info/") + ls),
                      rcNumber(args[2]) << 16 | rcNumber(args[3]));
        };
        const std::map<std::string, const char*> single = {{"FILEFLAGSMASK", "dwFileFlagsMask"},
                                                           {"FILEFLAGS", "dwFileFlags"},
                                                           {"FILEOS", "dwFileOS"},
                                                           {"FILETYPE", "dwFileType"},
                                                           {"FILESUBTYPE", "dwFileSubtype"}};
        if (keyword == "FILEVERSION")
            pair("dwFileVersionMS", "dwFileVersionLS");
        else if (keyword == "PRODUCTVERSION")
            pair("dwProductVersionMS", "dwProductVersionLS");
        else if (single.count(keyword))
            EXPECT_EQ(numberAt(*view, std::string("file_info/") + single.at(keyword)), rcNumber(args[0]));
        else
            continue;
        // Reached only by lines that were compared, since the others continue.
        ++seen;
    }
    // Two version statements and five single values. Without this count, a statement that is not
    // printed or not recognized would go unchecked.
    EXPECT_EQ(seen, 7);
    EXPECT_NE(textAt(*view, "file_info/dwFileOS").find("OS_NT_WINDOWS32"), std::string::npos);
    EXPECT_NE(textAt(*view, "file_info/dwFileType").find("FT_DRV"), std::string::npos);
}

// "\020\020\000\000" as the four bytes it spells.
std::vector<int> octalBytes(const std::string& quoted)
{
    std::vector<int> out;
    const std::string s = rcUnquote(quoted);
    // Each escape takes four characters, a backslash and three octal digits, so "\020" gives 16.
    // The loop ends at the first character that is no escape, or when fewer than four are left.
    for (std::size_t i = 0; i + 4 <= s.size() && s[i] == '\\'; i += 4)
        out.push_back(std::stoi(s.substr(i + 1, 3), nullptr, 8));
    return out;
}

TEST_F(ResourceRecordsPeer, IconAndCursorDirectoriesShowWhatWindresPrints)
{
    for (bool cursor : {false, true}) {
        SCOPED_TRACE(cursor ? "cursor" : "icon");
        const auto group =
            data(cursor ? os::ResourceType::GroupCursor : os::ResourceType::GroupIcon, cursor ? 2 : 1);
        auto header = recordView(resRecord(R::CursorIconHeader), group);
        std::vector<std::vector<std::string>> printed;
        // Keeps only the lines with these remarks and cuts the remark off. The first is the
        // directory's header, the next two are its entries.
        for (const std::string& line : block(cursor ? "12" : "14", cursor ? "2" : "1").lines)
            if (line.find("/* Element") != std::string::npos || line.find("/* Having") != std::string::npos ||
                line.find("/* Has") != std::string::npos)
                printed.push_back(rcArguments("x " + line.substr(0, line.find("/*"))));
        ASSERT_EQ(printed.size(), 3u);
        EXPECT_EQ(numberAt(*header, "Reserved"), rcNumber(printed[0][0]));
        EXPECT_EQ(numberAt(*header, "ResType"), rcNumber(printed[0][1]));
        EXPECT_EQ(numberAt(*header, "ResCount"), rcNumber(printed[0][2]));
        for (std::size_t i = 0; i < 2; ++i) {
            // Entries of 14 bytes follow the 6-byte header, so the second starts at byte 20.
            const auto entry = group.subspan(6 + 14 * i, 14);
            // The same entry is viewed through two records: the size fields differ between icons
            // and cursors, while CursorIcon reads the fields that both share.
            auto size = recordView(resRecord(cursor ? R::CursorDir : R::IconResDir), entry);
            auto rest = recordView(resRecord(R::CursorIcon), entry);
            const std::vector<std::string>& p = printed[i + 1];
            // Index of the first shared field among the printed arguments. A cursor prints width
            // and height as two numbers; an icon packs its size bytes into one octal string, so
            // there it is 1.
            std::size_t next = 2;
            if (cursor) {
                EXPECT_EQ(numberAt(*size, "Width"), rcNumber(p[0]));
                EXPECT_EQ(numberAt(*size, "Height"), rcNumber(p[1]));
            } else {
                const std::vector<int> wh = octalBytes(p[0]);
                ASSERT_EQ(wh.size(), 4u);
                EXPECT_EQ(numberAt(*size, "Width"), wh[0]);
                EXPECT_EQ(numberAt(*size, "Height"), wh[1]);
                EXPECT_EQ(numberAt(*size, "ColorCount"), wh[2]);
                next = 1;
            }
            EXPECT_EQ(numberAt(*rest, "Planes"), rcNumber(p[next]));
            EXPECT_EQ(numberAt(*rest, "BitCount"), rcNumber(p[next + 1]));
            EXPECT_EQ(numberAt(*rest, "BytesInRes"), rcNumber(p[next + 2]));
            EXPECT_EQ(numberAt(*rest, "Id"), rcNumber(p[next + 3]));
            // Each image's own header, and a cursor's hot spot before it.
            const std::uint16_t id = static_cast<std::uint16_t>(numberAt(*rest, "Id"));
            // The entry's Id is the number of the image resource, which leads from the directory
            // to the image itself.
            const auto image = data(cursor ? os::ResourceType::Cursor : os::ResourceType::Icon, id);
            const RcBlock& imageBlock = block(cursor ? "1" : "3", std::to_string(id));
            std::span<const std::uint8_t> dib = image;
            // A cursor image starts with its hot spot, 4 bytes that have to be skipped to reach
            // the bitmap header. An icon image starts with the header.
            if (cursor) {
                auto hotSpot = recordView(resRecord(R::HotSpot), image);
                const std::vector<std::string> xy = rcArguments("x " + imageBlock.lines.at(1));
                EXPECT_EQ(numberAt(*hotSpot, "xHotSpot"), rcNumber(xy[0]));
                EXPECT_EQ(numberAt(*hotSpot, "yHotSpot"), rcNumber(xy[1]));
                dib = image.subspan(4);
            }
            expectBitmapHeader(*recordView(bmpRecord(BmpRecord::BitmapInfoHeader), dib),
                               dataWords(imageBlock));
        }
    }
}

TEST_F(ResourceRecordsPeer, BitmapAndMessageTableShowWhatWindresPrints)
{
    expectBitmapHeader(*recordView(bmpRecord(BmpRecord::BitmapInfoHeader), data(os::ResourceType::Bitmap, 3)),
                       dataWords(block("2", "3")));

    std::vector<std::int64_t> printedIds;
    for (const std::string& line : block("11", "1").lines)
        if (line.find("MessageId = ") != std::string::npos)
            printedIds.push_back(rcNumber(line.substr(line.find('=') + 1)));
    auto table = recordView(resRecord(R::ResourceMessageTable), data(11, 1));
    std::vector<std::int64_t> ids;
    // Each block stands for a range of ids with both ends included: LowId 1 and HighId 2 add 1 and
    // 2.
    for (int b = 0; b < numberAt(*table, "NumberOfBlocks"); ++b) {
        const std::string path = "Blocks/[" + std::to_string(b) + "]/";
        for (std::int64_t id = numberAt(*table, path + "LowId"); id <= numberAt(*table, path + "HighId");
             ++id)
            ids.push_back(id);
    }
    EXPECT_EQ(ids, printedIds);
    // Keeps two empty lists from passing as equal.
    EXPECT_EQ(ids.size(), 3u);
}

} // namespace
} // namespace olv::resources
