/*
 * Lays out resource files, an icon file, a mapped section and single resource bodies byte by byte
 * in memory, parses them and compares labels, sizes and ids in the resulting objects with values
 * worked out by hand. In the .res tests ResFileBytes and ResourceBytes build the input, parseRes
 * turns it into a root, and childOf and labels pick out a typed node and its texts. Entry 0 of
 * such a root is the empty leading entry, so the first resource added sits at index 1. The file,
 * section, module and reader tests share dialogTemplate, so changing its bytes moves expected
 * values in all of them.
 */
#include "resources/DialogTemplateReader.h"
#include "resources/NameTables.h"
#include "resources/ParseRES.h"
#include "resources/ResourceModel.h"
#include "resources/tests/ResFileBytes.h"
#include "resources/tests/ResourceTree.h"

#include "platform/runtime/CodeModule.h"
#include "platform/runtime/Streams.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::resources {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::ResFileBytes;
using testing::ResourceBytes;
using testing::treeLines;

// The parser is local, so nothing carries over between calls and the returned tree has to stand
// without it. Input that is refused comes back as an empty reference, which callers check before
// they index the root.
Ref<ObjectByteArray> parseRes(const std::vector<std::uint8_t>& bytes)
{
    ParseRES parser;
    // The temporary Ref is released at the end of this statement, so the parser needs its own hold
    // on the stream or its bytes for the parse that follows.
    parser.setSource(Ref<IByteArray>(new MemoryInputStream(bytes)).get());
    return parser.parseResFile("test.res");
}

// Finds the index-th child that casts to T; children of other types are not counted, because index
// is decremented only after a successful cast. Derived classes match too, so asking for a base
// class returns whichever fitting child comes first. The pointer is borrowed from the node, and
// null means there was no such child.
template <class T>
T* childOf(const VectorObject& node, int index = 0)
{
    for (const auto& c : node)
        if (auto* t = dynamic_cast<T*>(c.get()); t && index-- == 0)
            return t;
    return nullptr;
}

// A null list gives an empty result, so a missing child list shows up as a failed comparison
// instead of a crash.
std::vector<std::string> labels(VectorObject* items)
{
    std::vector<std::string> out;
    if (items)
        for (const auto& c : *items)
            out.push_back(c->toString().str());
    return out;
}

// "File Properties" with one "Combo box" control and, with DS_SETFONT, a font.
ResourceBytes dialogTemplate(bool extended, bool font, std::uint16_t items = 1)
{
    // Bit 0x40 is DS_SETFONT: it announces the font block written further down, so the flag and
    // the block must be switched together.
    const std::uint32_t style = 0x80C80080u | (font ? 0x40u : 0u);
    ResourceBytes b;
    // The extended layout opens with the words 1 and 0xFFFF, which tell it from a plain template,
    // and has its style as the last header value; the plain layout starts with the style.
    if (extended)
        b.u16(1).u16(0xFFFF).u32(0).u32(0).u32(style);
    else
        b.u32(style).u32(0);
    // The item count is followed by x 1, y 2, width 186 and height 95, then one zero word each for
    // no menu and the default window class.
    b.u16(items).u16(1).u16(2).u16(186).u16(95).u16(0).u16(0).text("File Properties");
    if (font) {
        b.u16(8);
        // Only the extended font block has a weight, an italic byte and a character set. Italic is
        // set to 1 here, so a reader that skips these four bytes gets both the flag and the
        // typeface wrong.
        if (extended)
            b.u16(400).u8(1).u8(0);
        b.text("MS Shell Dlg");
    }
    for (std::uint16_t i = 0; i < items; ++i) {
        // Each control starts on a 4-byte boundary, whatever length the title, typeface or
        // previous control had.
        b.align4();
        if (extended)
            b.u32(0).u32(0).u32(0x50010003).u16(5).u16(6).u16(100).u16(50).u32(200 + i);
        else
            b.u32(0x50010003).u32(0).u16(5).u16(6).u16(100).u16(50).u16(200 + i);
        // Class ordinal 0x85 is the predefined combo box. The last word is the length of the
        // creation data, here none.
        b.ordinal(0x85).text("").u16(0);
    }
    return b;
}

TEST(ParseRES, FileStartsWithTheEmptyEntryAndEntriesAlignTo4)
{
    // The arguments are type, name and language, as the labels below show: type 10 with name 7
    // becomes "10 - 7".
    const auto file = ResFileBytes()
                          .add(10, 7, 0x409, {1, 2, 3, 4, 5}) // DataSize 5
                          .add(5, 101, 0x409, dialogTemplate(false, false))
                          .add(6, 1, 0, ResourceBytes().u16(0).u16(3).u16('a').u16('b').u16('c').u16(0))
                          .get();
    auto root = parseRes(file);
    ASSERT_TRUE(root);
    EXPECT_THAT(labels(root.get()), ElementsAre("0 - 0", "10 - 7", "5 - 101", "6 - 1"));
    auto* first = root->getAs<ObjectVector>(0);
    // Even the leading entry has a resource object, with no data bytes.
    EXPECT_EQ(childOf<ResourceObject>(*first)->getSize(), 0);
    // The entry after the 5 data bytes starts at the next multiple of 4.
    auto* raw = childOf<ResourceObject>(*root->getAs<ObjectVector>(1));
    EXPECT_EQ(raw->getSize(), 5);
    EXPECT_EQ(raw->getBytes()[4], 5);
    auto* dialog = childOf<DialogResource>(*root->getAs<ObjectVector>(2));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->toString(), "File Properties - English - USA-Default");
    // Block 1 holds the strings 0 to 15: the counts 0, 3, 0 give one string, id 1.
    auto* strings = childOf<StringTableResource>(*root->getAs<ObjectVector>(3));
    EXPECT_THAT(labels(strings->getChildren().get()), ElementsAre("1 = abc"));
}

// Each half of an entry's label is the written name where there is one and the number otherwise,
// so a named type, a named resource and a purely numeric entry have to be told apart in the entry
// header.
TEST(ParseRES, NamedTypesAndNamesAreReadWhereCompilersWriteThem)
{
    const auto file = ResFileBytes()
                          .addNamed("MYDATA", 0, "CONFIG", 0, 0x407, {9, 9})
                          .addNamed("", 6, "", 3, 0x40C, ResourceBytes().u16(2).u16('h').u16('i'))
                          .addNamed("", 5, "ABOUT", 0, 0x409, dialogTemplate(true, true))
                          .get();
    auto root = parseRes(file);
    ASSERT_TRUE(root);
    EXPECT_THAT(labels(root.get()), ElementsAre("0 - 0", "MYDATA - CONFIG", "6 - 3", "5 - ABOUT"));
    auto* custom = root->getAs<ObjectVector>(1);
    EXPECT_EQ(childOf<ResourceObject>(*custom)->getLanguage(), 0x407);
    EXPECT_EQ(childOf<ResourceObject>(*custom)->getSize(), 2);
    EXPECT_THAT(treeLines(*custom), ::testing::Contains("  Type = MYDATA"));
    // Block 3 starts at id 32.
    EXPECT_THAT(labels(childOf<StringTableResource>(*root->getAs<ObjectVector>(2))->getChildren().get()),
                ElementsAre("32 = hi"));
    EXPECT_EQ(childOf<DialogResource>(*root->getAs<ObjectVector>(3))->toString(),
              "File Properties - English - USA-Default");
}

// Checks which class and display kind each type number leads to. The root indexes follow the order
// of the add calls: 1 cursor, 2 icon, 3 type 376, 4 type 42640, 5 version, 6 type 9, 7 PNG icon.
TEST(ParseRES, FactoryByType)
{
    // 308 bytes are a 4-byte hot spot and 304 bytes of bitmap, which is the split checked below.
    std::vector<std::uint8_t> cursor(308, 0);
    cursor[0] = 7;  // hot spot x
    cursor[4] = 40; // the bitmap header's size
    ResFileBytes file;
    // These 12 bytes are the PNG signature and the length of the first chunk, enough to have the
    // icon kept as raw bytes rather than as a bitmap.
    const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
    file.add(1, 1, 0, cursor).add(3, 2, 0, std::vector<std::uint8_t>(40, 0)).add(376, 1, 0, {1});
    file.add(42640, 1, 0, {1}).add(16, 1, 0, {}).add(9, 1, 0, {1, 2}).add(3, 3, 0, png);
    auto root = parseRes(file.get());
    ASSERT_TRUE(root);
    auto* cursorNode = root->getAs<ObjectVector>(1);
    auto* hotSpot = childOf<ResourceObjectEx>(*cursorNode);
    EXPECT_EQ(hotSpot->getRecord()->getName(), "HotSpot");
    EXPECT_EQ(hotSpot->getSize(), 308);
    auto* bitmap = childOf<BitmapResource>(*cursorNode);
    EXPECT_EQ(bitmap->getSize(), 304);
    // Comparing pointers, not contents, shows that the bitmap is a view into the cursor's own
    // bytes and not a copy.
    EXPECT_EQ(bitmap->getData(), hotSpot->getData() + 4);
    // An icon is one object: its image, or for a PNG icon its bytes.
    const auto objectsOf = [](const ObjectVector& node) {
        // Collecting every resource object, not just the first, lets the size checks catch an
        // image that is listed a second time as raw data.
        std::vector<ResourceObject*> objects;
        for (const auto& c : node)
            if (auto* r = dynamic_cast<ResourceObject*>(c.get()))
                objects.push_back(r);
        return objects;
    };
    const auto icon = objectsOf(*root->getAs<ObjectVector>(2));
    ASSERT_EQ(icon.size(), 1u);
    EXPECT_TRUE(dynamic_cast<BitmapResource*>(icon[0]));
    EXPECT_EQ(icon[0]->getSize(), 40);
    const auto pngIcon = objectsOf(*root->getAs<ObjectVector>(7));
    ASSERT_EQ(pngIcon.size(), 1u);
    EXPECT_FALSE(dynamic_cast<BitmapResource*>(pngIcon[0]));
    EXPECT_EQ(pngIcon[0]->getSize(), static_cast<int>(png.size()));
    EXPECT_EQ(childOf<ResourceObject>(*root->getAs<ObjectVector>(3))->getDisplayKind(), 32);
    EXPECT_EQ(childOf<ResourceObject>(*root->getAs<ObjectVector>(4))->getDisplayKind(), 32);
    EXPECT_EQ(childOf<ResourceObjectEx>(*root->getAs<ObjectVector>(5))->getRecord()->getName(), "Version");
    EXPECT_EQ(childOf<ResourceObject>(*root->getAs<ObjectVector>(6))->getDisplayKind(), 0);
}

// The first input is one byte short of the eight that open a resource file. The second has all
// eight but starts with 1 where the empty leading entry has a data size of 0.
TEST(ParseRES, NotAResourceFileGivesNone)
{
    EXPECT_FALSE(parseRes({0, 0, 0, 0, 0x20, 0, 0}));
    EXPECT_FALSE(parseRes({1, 0, 0, 0, 0x20, 0, 0, 0}));
    ParseRES parser;
    // Without a source the parser reports the same empty result instead of failing harder.
    EXPECT_FALSE(parser.parse("x"));
}

// A plain menu: File (Open, separator, Recent (One)), then a last pop-up Help (About).
ResourceBytes plainMenu()
{
    ResourceBytes b;
    // A plain menu starts with two zero words, the version and the extra header size.
    b.u16(0).u16(0);
    // Flag 0x10 marks a pop-up, which has no id word: its text follows the flags directly. An
    // ordinary item has its id in between.
    b.u16(0x10).text("&File");
    b.u16(0).u16(100).text("&Open").u16(0).u16(0).text("");
    // Flag 0x80 ends a level, so 0x90 is a pop-up that is last among its siblings. "One" closes
    // Recent, Recent itself was the last of File, and the next item, Help, is therefore back at
    // the top level.
    b.u16(0x90).text("Recent").u16(0x80).u16(101).text("One");
    b.u16(0x90).text("&Help").u16(0x80).u16(102).text("&About");
    return b;
}

TEST(ParseRES, MenusPlainAndExtended)
{
    ResourceBytes ex; // MENUEX: one pop-up "Edit" holding "Copy" 7 and a separator
    ex.u16(1).u16(4).u32(0);
    // An extended item has type, state and id as 32-bit values, then a flag word in which 1 means
    // pop-up and 0x80 last of its level. After the aligned text a pop-up carries one more 32-bit
    // value, the help id; its children start behind that.
    ex.u32(0).u32(0).u32(0).u16(0x81).text("Edit").align4().u32(0);
    ex.u32(0).u32(0).u32(7).u16(0).text("Copy").align4();
    // Here a separator is marked by type 0x800, while the plain menu writes one as an item with
    // flags, id and text all empty.
    ex.u32(0x800).u32(0).u32(0).u16(0x80).text("").align4();
    auto root = parseRes(ResFileBytes().add(4, 1, 0x409, plainMenu()).add(4, 2, 0x409, ex).get());
    ASSERT_TRUE(root);
    auto* menu = childOf<MenuResource>(*root->getAs<ObjectVector>(1));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->toString(), "English - USA-Default");
    EXPECT_EQ(menu->getSize(), static_cast<int>(plainMenu().size())) << "the resource's own size";
    EXPECT_THAT(labels(menu->getProperties().get()),
                ::testing::Contains("Size = " + std::to_string(plainMenu().size())));
    EXPECT_EQ(menu->getText(), "");
    EXPECT_THAT(labels(menu->getChildren().get()), ElementsAre("&File", "&Help"));
    // Pop-ups are MenuResource nodes with children of their own, and plain entries are
    // MenuItemResource leaves, so the cast has to fit the item.
    auto* file = menu->getChildren()->getAs<MenuResource>(0);
    EXPECT_THAT(labels(file->getChildren().get()), ElementsAre("&Open", std::string(20, '-'), "Recent"));
    auto* separator = file->getChildren()->getAs<MenuItemResource>(1);
    EXPECT_TRUE(separator->isSeparator());
    EXPECT_EQ(file->getChildren()->getAs<MenuItemResource>(0)->getId(), 100u);
    auto* help = menu->getChildren()->getAs<MenuResource>(1);
    EXPECT_THAT(labels(help->getChildren().get()), ElementsAre("&About"));
    EXPECT_THAT(treeLines(*file->getChildren()->get(0)), ::testing::Contains(HasSubstr("mtID = ")));

    auto* extended = childOf<MenuResource>(*root->getAs<ObjectVector>(2));
    ASSERT_NE(extended, nullptr);
    EXPECT_EQ(extended->getSize(), static_cast<int>(ex.size()));
    auto* edit = extended->getChildren()->getAs<MenuResource>(0);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->toString(), "Edit");
    EXPECT_THAT(labels(edit->getChildren().get()), ElementsAre("Copy", std::string(20, '-')));
    EXPECT_EQ(edit->getChildren()->getAs<MenuItemResource>(0)->getId(), 7u);
}

TEST(ParseRES, IconFileWithThreeImages)
{
    ResourceBytes b;
    b.u16(0).u16(1).u16(3);
    // The header takes 6 bytes and the three entries 16 each, so the images begin at 6 + 48 = 54
    // and, being 40 bytes long, lie at 54, 94 and 134.
    for (int i = 0; i < 3; ++i)
        b.u8(16).u8(16).u8(0).u8(0).u16(1).u16(32).u32(40).u32(54 + 40 * i);
    b.bytes(std::vector<std::uint8_t>(120, 0));
    ParseRES parser;
    parser.setSource(Ref<IByteArray>(new MemoryInputStream(b.get())).get());
    // The type word is 1, so the cursor parser refuses the data. The same parser then reads it as
    // icons, so a refused attempt must leave the source usable.
    EXPECT_FALSE(parser.parseCursorFile("x.cur"));
    auto root = parser.parseIconFile("x.ico");
    ASSERT_TRUE(root);
    // One header plus an entry record and an image for each of three icons make 7; record i is at
    // 1 + 2i and its image at 2 + 2i.
    ASSERT_EQ(root->size(), 7);
    EXPECT_EQ(root->get(0)->toString(), "CursorIconHeader");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(root->get(1 + 2 * i)->toString(), "ICOIcon");
        auto* image = root->getAs<BitmapResource>(2 + 2 * i);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getData(), root->getData() + 54 + 40 * i);
    }
}

// A resource section at address 0x1000 of an image: the root lists one named type ("MYTYPE")
// before the id type 5 (dialog 101 in two languages).
std::vector<std::uint8_t> sectionImage(const std::vector<std::uint8_t>& dialog)
{
    // Directory offsets count from the start of the section. In the first half of an entry the top
    // bit marks a name offset instead of an id, in the second half a subdirectory instead of a
    // data entry.
    ResourceBytes s;
    // 0x00 root: 1 named, 1 id entry
    s.u32(0).u32(0).u16(4).u16(0).u16(1).u16(1);
    s.u32(0x80000000 | 0xC0).u32(0x80000000 | 0x20); // named type -> 0x20
    s.u32(5).u32(0x80000000 | 0x40);                 // dialogs -> 0x40
    // 0x20 names of MYTYPE: no entries
    s.u32(0).u32(0).u16(0).u16(0).u16(0).u16(0);
    // The padding counts up to a fixed offset, so whatever is written before it must end at or
    // below that offset, here 0x40.
    s.bytes(std::vector<std::uint8_t>(0x40 - s.size(), 0));
    // 0x40 names of dialogs: id 101 -> 0x58
    s.u32(0).u32(0).u16(0).u16(0).u16(0).u16(1).u32(101).u32(0x80000000 | 0x58);
    // 0x58 languages: 0x409 -> 0x78, 0x407 -> 0x88
    s.u32(0).u32(0).u16(0).u16(0).u16(0).u16(2).u32(0x409).u32(0x78).u32(0x407).u32(0x88);
    // 0x78, 0x88 data entries
    s.u32(0x1100).u32(static_cast<std::uint32_t>(dialog.size())).u32(0).u32(0);
    // Data entries hold image addresses, not section offsets: 0x1100 is the section at 0x1000 plus
    // 0x100. Both languages point to the same dialog bytes.
    s.u32(0x1100).u32(static_cast<std::uint32_t>(dialog.size())).u32(0).u32(0);
    s.bytes(std::vector<std::uint8_t>(0xC0 - s.size(), 0));
    // A directory name is a length word followed by that many characters, without a terminator.
    s.u16(6).u16('M').u16('Y').u16('T').u16('Y').u16('P').u16('E'); // 0xC0 the type's name
    s.bytes(std::vector<std::uint8_t>(0x100 - s.size(), 0)).bytes(dialog);
    // The zeros in front let an image address serve directly as an index into the vector.
    std::vector<std::uint8_t> image(0x1000, 0);
    image.insert(image.end(), s.get().begin(), s.get().end());
    return image;
}

TEST(ParseRES, SectionTreeNamedTypesFirstAndOneNameWithTwoLanguages)
{
    const auto image = sectionImage(dialogTemplate(true, true));
    ParseRES parser;
    parser.setData(image.data(), static_cast<int>(image.size()));
    auto root = make<ObjectVector>("Resources");
    parser.parseResourceSection(root.get(), 0x1000);
    // The root holds its own directory record and then the two types, with the named one first as
    // in the entry table.
    ASSERT_EQ(root->size(), 3);
    EXPECT_EQ(root->get(0)->toString(), "ResourceDirectory");
    EXPECT_EQ(root->get(1)->toString(), "MYTYPE");
    EXPECT_EQ(root->get(2)->toString(), "Dialog box");
    auto* dialogs = root->getAs<ObjectVector>(2);
    // The names begin at index 1 because the level's directory record comes before them.
    auto* name = dynamic_cast<ResourceNameEntry*>(dialogs->get(1));
    ASSERT_NE(name, nullptr) << ::testing::PrintToString(treeLines(*root));
    EXPECT_EQ(name->toString(), "101");
    // The node reports the class name of a plain vector although its C++ type is
    // ResourceNameEntry.
    EXPECT_EQ(name->getClass()->getClassName(), "ObjectVector");
    // Each language adds a data entry and the resource read through it, in file order: 0x409 stays
    // before 0x407.
    EXPECT_THAT(labels(name), ElementsAre("ResourceData", "File Properties - English - USA-Default",
                                          "ResourceData", "File Properties - German"));
}

TEST(DialogTemplateReader, BothLayouts)
{
    for (bool extended : {false, true})
        for (bool font : {false, true}) {
            SCOPED_TRACE(std::to_string(extended) + std::to_string(font));
            const ResourceBytes b = dialogTemplate(extended, font, 2);
            // The span owns nothing, so b has to stay alive as long as the reader is used.
            auto reader = make<DialogTemplateReader>(std::span<const std::uint8_t>(b.get()));
            EXPECT_EQ(reader->isExtended(), extended);
            // The size covers the template to its last byte, so the reader must have stepped over
            // the empty creation data of the last control too.
            EXPECT_EQ(reader->getSize(), static_cast<int>(b.size()));
            EXPECT_EQ(reader->getTitle(), "File Properties");
            EXPECT_EQ(reader->getRect().cx, 186);
            EXPECT_EQ(reader->getFont().has_value(), font);
            if (font) {
                EXPECT_EQ(reader->getFont()->typeface, "MS Shell Dlg");
                EXPECT_EQ(reader->getFont()->italic, extended);
            }
            ASSERT_EQ(reader->getItemCount(), 2);
            EXPECT_FALSE(reader->getItem(-1));
            EXPECT_FALSE(reader->getItem(2));
            auto item = reader->getItem(1);
            EXPECT_EQ(item->getClassName(), "Combo box");
            EXPECT_EQ(item->getId(), 201u);
            EXPECT_EQ(item->getRect().x, 5);
            EXPECT_EQ(item->getRect().cy, 50);
            // Only the combo box bits of 0x50010003 are named: the low value 3 is
            // CBS_DROPDOWNLIST, and the general window styles are left out.
            EXPECT_EQ(item->getStyleText(), "CBS_DROPDOWNLIST");
        }
}

TEST(DialogTemplateReader, OrdinalTextsAndClassesAndCutItems)
{
    ResourceBytes b;
    // Three controls are declared, and the title is given as ordinal 42 instead of text, which is
    // shown as "#42".
    b.u32(0x80C80000).u32(0).u16(3).u16(0).u16(0).u16(10).u16(10).u16(0).u16(0).ordinal(42);
    b.align4().u32(0x50000003).u32(0).u16(1).u16(1).u16(1).u16(1).u16(7).ordinal(0x82).ordinal(5).u16(0);
    // 0x99 is no predefined control class, so the class name falls back to the decimal number 153.
    b.align4().u32(0).u32(0).u16(1).u16(1).u16(1).u16(1).u16(8).ordinal(0x99).text("x").u16(0);
    b.align4().u32(0).u32(0).u16(1); // the third control is cut
    auto reader = make<DialogTemplateReader>(std::span<const std::uint8_t>(b.get()));
    EXPECT_EQ(reader->getTitle(), "#42");
    // The declared count stays at 3 while only controls that were read whole are listed, so loops
    // over items must use getItemCount.
    EXPECT_EQ(reader->getDeclaredItemCount(), 3);
    ASSERT_EQ(reader->getItemCount(), 2);
    EXPECT_THAT(reader->getError().str(), HasSubstr("dialog control"));
    EXPECT_EQ(reader->getItem(0)->getText(), "#5");
    EXPECT_EQ(reader->getItem(1)->getClassName(), "153");
    EXPECT_LT(reader->getSize(), static_cast<int>(b.size()));
}

TEST(ResourceModel, LabelsAndProperties)
{
    EXPECT_EQ(resourceTypeDescription(24), "Unknown");
    EXPECT_EQ(resourceTypeDescription(-1), "Unknown");
    EXPECT_EQ(resourceTypeDescription(23), "HTML document");
    EXPECT_EQ(resourceTypeDescription(10), "Application-defined resource (raw data)");

    // With no data and language 0 the label is just the language, and the property list is empty
    // rather than filled with zeros.
    auto empty = make<DialogResource>();
    EXPECT_EQ(empty->toString(), "Neutral");
    EXPECT_THAT(labels(empty->getProperties().get()), ElementsAre());

    ResourceBytes group; // an icon group of two entries
    group.u16(0).u16(1).u16(2);
    // An entry takes 14 bytes and ends with the image size and a 16-bit id, so the group is 6 + 2
    // * 14 = 34 bytes. 0x468 and 0x10A8 are the 1128 and 4264 of the label.
    group.u8(16).u8(16).u8(0).u8(0).u16(1).u16(32).u32(0x468).u16(1);
    group.u8(32).u8(32).u8(0).u8(0).u16(1).u16(32).u32(0x10A8).u16(2);
    auto icon = make<IconResource>();
    icon->setData(group.get().data(), static_cast<int>(group.size()), 0);
    EXPECT_EQ(icon->toString(), "Icon 1 (1128 bytes), 2 (4264 bytes)") << "each entry's own id and size";
    const auto props = labels(icon->getProperties().get());
    // Two general properties and three header fields come first, then eight fields per entry. The
    // first entry therefore fills indexes 5 to 12, and the second starts at 13.
    ASSERT_GE(props.size(), 2u + 3 + 2 * (4 + 4));
    EXPECT_EQ(props[1], "Size = 34");
    EXPECT_EQ(props[2], "Reserved = 0x0000 (0)");
    EXPECT_THAT(props[5], HasSubstr("Width = 0x10"));
    EXPECT_THAT(props[13], HasSubstr("Width = 0x20"));
    EXPECT_THAT(props[12], HasSubstr("Id = 0x0001"));

    ResourceBytes strings; // counts 0, 3, 0 under block 7 (ids 96 to 111), a tab and an umlaut
    strings.u16(0).u16(3).u16('a').u16('\t').u16(0xFC).u16(0);
    // The constructor takes the id of the block's first string, (7 - 1) * 16 = 96, not the block
    // number.
    auto table = make<StringTableResource>(96);
    table->setData(strings.get().data(), static_cast<int>(strings.size()), 0x409);
    EXPECT_THAT(labels(table->getChildren().get()), ElementsAre("97 = a\\t\xC3\xBC"));

    ResourceBytes messages; // one block, ids 1 and 2, entries 12 and 8 bytes long
    // One block with ids 1 to 2, whose entries start at 16: 4 bytes for the count and 12 for the
    // block's record.
    messages.u32(1).u32(1).u32(2).u32(16);
    // An entry's length includes its own 4 header bytes: 4 + 4 characters + 4 zeros = 12. The
    // second word is 0 for 8-bit text and 1 for UTF-16.
    messages.u16(12).u16(0).u8('O').u8('n').u8('e').u8('\n').u32(0);
    messages.u16(8).u16(1).u16(0xE9).u16(0);
    auto table2 = make<MessageTableResource>();
    table2->setData(messages.get().data(), static_cast<int>(messages.size()), 0);
    auto blocks = table2->getChildren();
    ASSERT_EQ(blocks->size(), 1);
    EXPECT_EQ(blocks->get(0)->toString(), "Offset = 0x10");
    EXPECT_THAT(labels(blocks->getAs<VectorObject>(0)), ElementsAre("1 = One\\n", "2 = \xC3\xA9"));
}

TEST(ResourceModel, ModuleResourcesFindTheirBytesThroughTheModule)
{
    CodeModule module("test");
    const ResourceBytes strings = ResourceBytes().u16(2).u16('h').u16('i');
    const ResourceBytes dialog = dialogTemplate(false, false);
    // The lambda captures the two byte builders by reference, so they must live as long as
    // resources may still ask the module. A null result stands for a resource the module does not
    // have.
    module.setResourceProvider([&](int type, int id, int) -> SharedBytes {
        if (type == 6 && id == 1)
            return std::make_shared<const std::vector<std::uint8_t>>(strings.get());
        if (type == 5 && id == 101)
            return std::make_shared<const std::vector<std::uint8_t>>(dialog.get());
        return nullptr;
    });
    auto table = make<StringTableResource>(0);
    table->setModuleResource(module, 6, 1, 0x409);
    EXPECT_EQ(table->getSize(), 6);
    EXPECT_THAT(labels(table->getChildren().get()), ElementsAre("0 = hi"));
    auto in = table->openInputStream();
    EXPECT_EQ(readAll(*in), strings.get());
    auto missing = make<DialogResource>();
    missing->setModuleResource(module, 5, 7, 0);
    // A resource the module cannot supply reads as null data of size 0 and does not throw.
    EXPECT_EQ(missing->getData(), nullptr);
    EXPECT_EQ(missing->getSize(), 0);
    auto found = make<DialogResource>();
    found->setModuleResource(module, 5, 101, 0);
    // Language 0 adds nothing to a label that already has a title.
    EXPECT_EQ(found->toString(), "File Properties");
    EXPECT_EQ(found->getDialogTemplate()->getItem(0)->getClassName(), "Combo box");
}

// The workspace may keep a node longer than the root of its parse: the resource still reads
// its own bytes (under asan a freed buffer would show).
TEST(ParseRES, AResourceOutlivesTheRootOfItsParse)
{
    ResourceBytes dib;
    // A bare 40-byte bitmap header, 3 by 2 pixels with 1 plane and 24 bits, and no pixel data
    // behind it.
    dib.u32(40).u32(3).u32(2).u16(1).u16(24).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
    Ref<Object> kept;
    {
        // The root is declared inside the block so that its last reference here is gone before
        // kept is read.
        Ref<ObjectByteArray> root = parseRes(ResFileBytes().add(2, 1, 0x409, dib.get()).get());
        ASSERT_TRUE(root);
        for (const Ref<Object>& entry : *root)
            if (auto* vector = dynamic_cast<VectorObject*>(entry.get()))
                for (const Ref<Object>& o : *vector)
                    if (dynamic_cast<BitmapResource*>(o.get()))
                        kept = o;
    }
    ASSERT_TRUE(kept);
    EXPECT_THAT(kept->toString().str(), ::testing::StartsWith("Bitmap 3, 2, 1, 24"));
    EXPECT_EQ(dynamic_cast<BitmapResource*>(kept.get())->getSize(), 40);
}

} // namespace
} // namespace olv::resources
