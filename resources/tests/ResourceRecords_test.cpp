/*
 * Builds resource bytes by hand, lays the registered record descriptions over them and checks the
 * fields a viewer would show. res() registers the descriptions and hands one to recordView, and
 * numberAt, textAt, nodeAt and hasField then reach into the view by slash paths such as
 * "items/[1]/id". VariableObject measures the same records through getSize, which throws on cut
 * input where the view keeps an "Error" field instead. The byte helpers append in call order, so
 * the order of the chained calls is the layout under test. The registration tests check the shared
 * "Res" and "Bmp" namespaces.
 */
#include "resources/ResRecords.h"
#include "resources/tests/RecordView.h"
#include "resources/tests/ResourceBytes.h"

#include "platform/runtime/Namespace.h"
#include "platform/runtime/ObjectByteArray.h"
#include "platform/runtime/ObjectProperties.h"
#include "platform/runtime/RecordTypes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>

namespace olv::resources {
namespace {

using testing::findField;
using testing::hasField;
using ::testing::HasSubstr;
using testing::nodeAt;
using testing::numberAt;
using testing::recordView;
using testing::ResourceBytes;
using testing::textAt;
using R = ResRecord;

// Registers before the look-up, so a test needs no set-up of its own and can run alone. Calling it
// several times in one test relies on registration being repeatable, which
// SecondCallDeclaresNothing checks.
ObjectFields* res(R r)
{
    registerResRecords();
    return resRecord(r);
}

// ctest runs every test in a process of its own, so this one sees the "Bmp" pair declared
// by a bitmap reader before any resource record.
TEST(ResourceRecordsRegistration, BmpPairDeclaredFirstIsNotDeclaredAgain)
{
    // The bitmap pair has to be registered first here: the point is that registerResRecords finds
    // it in place and leaves it as it is.
    registerBmpRecords();
    ObjectFields* info = bmpRecord(BmpRecord::BitmapInfoHeader);
    ObjectFields* file = bmpRecord(BmpRecord::FileHeader);
    // Without these two checks, look-ups that gave null both before and after would compare equal
    // below and the test would pass for nothing.
    ASSERT_NE(info, nullptr);
    ASSERT_NE(file, nullptr);
    registerResRecords();
    EXPECT_EQ(bmpRecord(BmpRecord::BitmapInfoHeader), info);
    EXPECT_EQ(bmpRecord(BmpRecord::FileHeader), file);
    // Equal pointers alone would not show a second declaration under the same namespace; the count
    // of 2 does.
    EXPECT_EQ(Namespace::getNamespace("Bmp")->getTypeCount(), 2);
    EXPECT_EQ(Namespace::getNamespace("Res")->getTypeCount(), kResRecordCount);
}

TEST(ResourceRecordsRegistration, SecondCallDeclaresNothing)
{
    registerResRecords();
    // Keeps the description pointers of the first registration, since views and other records may
    // be tied to them and a second call must give the same ones. The loop relies on the R values
    // running from 0 to kResRecordCount - 1 without gaps.
    std::array<ObjectFields*, kResRecordCount> first{};
    for (int i = 0; i < kResRecordCount; ++i) {
        first[i] = resRecord(static_cast<R>(i));
        ASSERT_NE(first[i], nullptr) << i;
        EXPECT_EQ(first[i]->getName(), resRecordName(static_cast<R>(i)));
    }
    // Held by value, so that what the second call might add to the namespace cannot change the
    // list it is compared with.
    const std::vector<Ref<TypeBase>> types = Namespace::getNamespace("Res")->getTypes();
    const int enums = Namespace::getNamespace("Res")->getEnumCount();
    registerResRecords();
    for (int i = 0; i < kResRecordCount; ++i)
        EXPECT_EQ(resRecord(static_cast<R>(i)), first[i]);
    EXPECT_EQ(Namespace::getNamespace("Res")->getTypes().size(), types.size());
    EXPECT_EQ(Namespace::getNamespace("Res")->getEnumCount(), enums);
    // Declared in dependency order: the namespace lists them as declared.
    ASSERT_EQ(types.size(), static_cast<std::size_t>(kResRecordCount));
    // The index serves as both the enumerator and the place in the namespace, so a new record has
    // to take the same position in the enumeration as in the order of declaration.
    for (int i = 0; i < kResRecordCount; ++i)
        EXPECT_EQ(types[i]->getName(), resRecordName(static_cast<R>(i)));
}

// Several constants share a value: ENABLED, UNCHECKED, STRING and UNHILITE are all 0, and HILITE
// and END are both 0x80. The pairs are therefore compared as an ordered list; a map keyed by value
// would keep only ten of the fifteen.
TEST(ResourceRecords, MenuItemOptionsKeepsAllFifteenConstants)
{
    res(R::MenuItem);
    const Enum* options = Namespace::getNamespace("Res")->getEnum("MenuItemOptions");
    ASSERT_NE(options, nullptr);
    std::vector<std::pair<std::string, std::int64_t>> values;
    for (const auto& v : options->getValues())
        values.emplace_back(v.name.str(), v.value);
    EXPECT_EQ(values, (std::vector<std::pair<std::string, std::int64_t>>{{"ENABLED", 0},
                                                                         {"GRAYED", 1},
                                                                         {"DISABLED", 2},
                                                                         {"UNCHECKED", 0},
                                                                         {"CHECKED", 8},
                                                                         {"USECHECKBITMAPS", 0x200},
                                                                         {"STRING", 0},
                                                                         {"BITMAP", 4},
                                                                         {"OWNERDRAW", 0x100},
                                                                         {"POPUP", 0x10},
                                                                         {"MENUBARBREAK", 0x20},
                                                                         {"MENUBREAK", 0x40},
                                                                         {"UNHILITE", 0},
                                                                         {"HILITE", 0x80},
                                                                         {"END", 0x80}}));
}

TEST(ResourceRecords, ContainerViews)
{
    // Eight bytes are supplied, yet the view is to show no fields for this record; the filler 0xAB
    // makes a field that did appear easy to notice.
    auto entry = recordView(res(R::ResourceEntry), std::vector<std::uint8_t>(8, 0xAB));
    EXPECT_TRUE(entry->isEmpty());

    // A count of zero must still give a "Blocks" node, one without elements, rather than leave the
    // field out.
    auto table = recordView(res(R::ResourceMessageTable), ResourceBytes().u32(0));
    EXPECT_EQ(numberAt(*table, "NumberOfBlocks"), 0);
    EXPECT_TRUE(nodeAt(*table, "Blocks").isEmpty());

    // The count 2 is followed by two blocks of three numbers each, (1, 2, 28) and (7, 7, 40).
    // "Blocks/[1]" thus starts at byte 4 + 12 = 16, and its third number is the offset 40.
    auto blocks = recordView(res(R::ResourceMessageTable),
                             ResourceBytes().u32(2).u32(1).u32(2).u32(28).u32(7).u32(7).u32(40));
    EXPECT_EQ(numberAt(*blocks, "Blocks/[1]/LowId"), 7);
    EXPECT_EQ(numberAt(*blocks, "Blocks/[1]/OffsetToEntries"), 40);

    // The length 3 counts characters without a terminator. text() appends one all the same, and
    // the string must stop before it.
    auto name = recordView(res(R::DirectoryUString), ResourceBytes().u16(3).text("ABC"));
    EXPECT_EQ(textAt(*name, "NameString"), "ABC");
}

TEST(ResourceRecords, VersionHeadShowsKeyAndFixedInfoAtByte40)
{
    // The first number is the length of the whole block: 40 bytes up to the fixed info plus 13
    // numbers of 4 bytes make 92. The second, 52, is the length of the fixed info alone.
    ResourceBytes v;
    v.u16(92).u16(52).u16(0);
    v.text("VS_VERSION_INFO").u16(0); // 16 characters, then Padding1
    // Three 2-byte numbers take 6 bytes, the key with its terminator 32 and the padding 2,
    // together 40. A wrong start would shift every fixed-info field checked below, so the test
    // stops here.
    ASSERT_EQ(v.size(), 40u);
    v.u32(0xFEEF04BD).u32(0x10000).u32(0x10002).u32(0x30004).u32(0x10002).u32(0x30004);
    v.u32(0x3F).u32(0x3).u32(0x40004).u32(3).u32(4).u32(0).u32(0);
    auto view = recordView(res(R::Version), v);
    EXPECT_EQ(textAt(*view, "szKey"), "VS_VERSION_INFO");
    EXPECT_EQ(numberAt(*view, "file_info/dwSignature"), 0xFEEF04BD);
    EXPECT_EQ(numberAt(*view, "file_info/dwFileVersionMS"), 0x10002);
    EXPECT_THAT(textAt(*view, "file_info/dwFileOS"), HasSubstr("OS_NT_WINDOWS32"));
    // The flags value 0x3 is 1 | 2, so both names have to appear, joined by a bar and in rising
    // order of their bits.
    EXPECT_THAT(textAt(*view, "file_info/dwFileFlags"), HasSubstr("FF_DEBUG|FF_PRERELEASE"));
    EXPECT_THAT(textAt(*view, "file_info/dwFileType"), HasSubstr("FT_DRV"));
    // No enumeration is bound to the subtype, not even for a driver.
    EXPECT_EQ(textAt(*view, "file_info/dwFileSubtype"), "0x00000004 (4)");
    EXPECT_EQ(numberAt(*view, "Padding2"), 0);
}

// A control header: style, extended style, place and size, then an id of two or four bytes.
ResourceBytes& control(ResourceBytes& b, std::uint32_t style, std::uint16_t x, std::uint32_t id,
                       bool extended)
{
    // The two layouts differ in order as well as in size. The extended one starts with two zero
    // numbers, help id and extended style, and puts the style third; the plain one has the style
    // first and the extended style after it. The header is 24 bytes long when extended and 18 when
    // plain.
    if (extended)
        b.u32(0).u32(0);
    b.u32(style);
    if (!extended)
        b.u32(0);
    b.u16(x).u16(2).u16(30).u16(10);
    return extended ? b.u32(id) : b.u16(id);
}

TEST(ResourceRecords, DialogItemClassesTextsAndCreationData)
{
    ResourceBytes b;
    control(b, 0x50010000, 1, 7, false).ordinal(0x80).text("OK").u16(0);
    // The first control takes 18 bytes of header, 4 for the class ordinal, 6 for "OK" with its
    // terminator and 2 for the creation-data count, 30 in all. Rounding up gives (30 + 3) & ~3 =
    // 32, the start of the second. It is computed before align4() so that it does not lean on the
    // helper.
    const std::size_t second = (b.size() + 3) & ~std::size_t{3};
    b.align4();
    // Swaps the forms of the first control: the class is now a name and the text an ordinal, and
    // three bytes of creation data follow their count.
    control(b, 0x50000003, 2, 8, false).text("MyClass").ordinal(5).u16(3).u8(1).u8(2).u8(3);
    auto first = recordView(res(R::DialogItemAll), b);
    EXPECT_EQ(numberAt(*first, "class_name/class_tag"), 0xFFFF);
    EXPECT_THAT(textAt(*first, "class_name/class_id"), HasSubstr("PUSHBUTTON"));
    EXPECT_EQ(textAt(*first, "text"), "OK");
    EXPECT_EQ(numberAt(*first, "extra_size"), 0);
    // One number is shown twice: "window_style" gives the names of its bits, while "style" gives
    // the plain value.
    EXPECT_THAT(textAt(*first, "window_style"), AllOf(HasSubstr("WS_VISIBLE"), HasSubstr("WS_TABSTOP")));
    EXPECT_EQ(numberAt(*first, "style"), 0x50010000);
    // The control ends at the next multiple of 4 after its creation data.
    EXPECT_EQ(VariableObject(*res(R::DialogItemAll), RecordData(b.get(), false)).getSize(),
              static_cast<int>(second));

    auto next = recordView(res(R::DialogItemAll), std::span(b.get()).subspan(second));
    EXPECT_EQ(textAt(*next, "class_name"), "MyClass");
    EXPECT_EQ(numberAt(*next, "text/ordinal_id"), 5);
    EXPECT_EQ(numberAt(*next, "extra_size"), 3);
    // The creation data has to be a binary vector, not a list of numbers. On failure the message
    // prints the whole view, which shows where the reading went astray.
    auto* extra = dynamic_cast<const ObjectBinaryVector*>(findField(*next, "extra_bytes"));
    ASSERT_NE(extra, nullptr) << ::testing::PrintToString(testing::viewLines(*next));
    EXPECT_EQ(extra->getLength(), 3u);

    ResourceBytes ex;
    // The id 0x12345 needs more than 16 bits, so reading it as two bytes would give 0x2345 and
    // also shift the class and text behind it.
    control(ex, 0x50000000, 3, 0x12345, true).ordinal(0x85).text("").u16(0);
    auto extended = recordView(res(R::DialogItemExAll), ex);
    EXPECT_EQ(numberAt(*extended, "id"), 0x12345);
    EXPECT_THAT(textAt(*extended, "class_name/class_id"), HasSubstr("COMBOBOX"));
    EXPECT_EQ(textAt(*extended, "text"), "");
}

// A plain template: style, no extended style, three controls, menu, class, title, and with
// DS_SETFONT its font; each control on its 4-byte boundary.
ResourceBytes plainTemplate(std::uint32_t style, std::uint16_t menu)
{
    ResourceBytes b;
    b.u32(style).u32(0).u16(3).u16(10).u16(20).u16(200).u16(100);
    // A menu given by number is an ordinal; a template without a menu has a single zero in its
    // place. The field cannot be left out, because the class and the title are found by reading on
    // from it.
    if (menu)
        b.ordinal(menu);
    else
        b.u16(0);
    b.u16(0).text("Title");
    // The font fields are present only when the style bit says so. Writing them without the bit
    // would make a reader take the point size for the start of the first control.
    if (style & kDsSetFont)
        b.u16(8).text("MS Sans Serif");
    // Each control gets an x of i and an id of 100 + i, so a test can tell from the values alone
    // that item i was read from its own place.
    for (std::uint16_t i = 0; i < 3; ++i) {
        b.align4();
        control(b, 0x50000000, i, 100 + i, false).ordinal(0x82).text("Label").u16(0);
    }
    return b;
}

TEST(ResourceRecords, PlainTemplateFontOnlyWithSetFontAndItemsAligned)
{
    // With menu 7 the header, menu, class and title end at byte 36, already a multiple of 4. The
    // font adds 2 + 28 bytes and ends at 66, so the first control moves to 68; only the second
    // style shows that the reader skips the gap.
    for (std::uint32_t style : {0x80C80000u, 0x80C80000u | kDsSetFont}) {
        SCOPED_TRACE(style);
        const ResourceBytes b = plainTemplate(style, 7);
        auto view = recordView(res(R::DialogTemplateObject), b);
        EXPECT_FALSE(hasField(*view, "Error")) << textAt(*view, "Error");
        const VectorObject& dlg = nodeAt(*view, "dlg");
        EXPECT_FALSE(hasField(dlg, "dlgVer"));
        EXPECT_EQ(numberAt(dlg, "menu_name/ordinal_id"), 7);
        EXPECT_EQ(textAt(dlg, "caption"), "Title");
        EXPECT_EQ(hasField(dlg, "font_size"), (style & kDsSetFont) != 0);
        EXPECT_EQ(hasField(dlg, "font_name"), (style & kDsSetFont) != 0);
        // The count of creation data belongs to each control, so it must not turn up among the
        // fields of the template itself.
        EXPECT_FALSE(hasField(dlg, "extra_size"));
        ASSERT_EQ(nodeAt(dlg, "items").size(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(numberAt(dlg, "items/[" + std::to_string(i) + "]/id"), 100 + i);
            EXPECT_EQ(numberAt(dlg, "items/[" + std::to_string(i) + "]/pos/x"), i);
        }
        EXPECT_EQ(numberAt(dlg, "pos/cx"), 200);
    }
    // Menu 0 covers the other form of the menu field: it must read as an empty text, and the
    // fields after it must still be found.
    auto font = recordView(res(R::DialogTemplateObject), plainTemplate(0x80C80000u | kDsSetFont, 0));
    EXPECT_EQ(numberAt(*font, "dlg/font_size"), 8);
    EXPECT_EQ(textAt(*font, "dlg/font_name"), "MS Sans Serif");
    EXPECT_EQ(textAt(*font, "dlg/menu_name"), "");
}

TEST(ResourceRecords, ExtendedTemplateIsPickedBySignatureAndListsItsItems)
{
    ResourceBytes b;
    // The 1 and 0xFFFF in front are what marks the extended form; a plain template has its style
    // there. In the style 0x80C800C0 the low byte is 0x40 | 0x80, DS_SETFONT and DS_MODALFRAME,
    // both looked for below.
    b.u16(1).u16(0xFFFF).u32(0).u32(0).u32(0x80C800C0).u16(2).u16(0).u16(0).u16(186).u16(95);
    b.u16(0).u16(0).text("File Properties").u16(8).u16(400).u8(1).u8(1).text("MS Shell Dlg");
    for (std::uint32_t id : {1u, 2u}) {
        b.align4();
        control(b, 0x50010000, 5, id, true).ordinal(0x80).text("OK").u16(0);
    }
    auto view = recordView(res(R::DialogTemplateObject), b);
    // The extended template is reached as "dlg" as well, so callers use one path for both forms
    // and tell them apart by fields such as "signature".
    const VectorObject& dlg = nodeAt(*view, "dlg");
    EXPECT_EQ(numberAt(dlg, "signature"), 0xFFFF);
    EXPECT_EQ(numberAt(dlg, "font/pointsize"), 8);
    EXPECT_EQ(numberAt(dlg, "font/italic"), 1);
    EXPECT_EQ(textAt(dlg, "font_name"), "MS Shell Dlg");
    EXPECT_EQ(numberAt(dlg, "items/[1]/id"), 2);
    EXPECT_THAT(textAt(dlg, "dialog_style"), AllOf(HasSubstr("DS_SETFONT"), HasSubstr("DS_MODALFRAME")));

    // The plain alternative has a name of its own, so a look-up by name finds it.
    ObjectFields* both = res(R::DialogTemplateObjectUnion);
    EXPECT_EQ(static_cast<const TypeRecord*>(both->findField("dlg")->getType())->getDefinition(),
              res(R::DialogTemplateVar));
    EXPECT_EQ(static_cast<const TypeRecord*>(both->findField("dlgEx")->getType())->getDefinition(),
              res(R::DialogTemplateExVar));
}

TEST(ResourceRecords, MenuItemsAndPopups)
{
    auto item = recordView(res(R::MenuItem), ResourceBytes().u16(0x80).u16(101).text("&Open"));
    EXPECT_THAT(textAt(*item, "mtOption"), HasSubstr("HILITE"));
    EXPECT_EQ(numberAt(*item, "mtID"), 101);
    EXPECT_EQ(textAt(*item, "mtString"), "&Open");
    // A popup entry has no id: its text follows the option directly. Comparing all the lines shows
    // that no "mtID" appears and that the option stays a bare number here, without names.
    auto popup = recordView(res(R::PopupMenuItem), ResourceBytes().u16(0x10).text("&File"));
    EXPECT_EQ(testing::viewLines(*popup),
              (std::vector<std::string>{"mtOption = 0x0010 (16)", "mtString = &File"}));
}

// A record cut by the end shows what fits and says why it stops; nothing past the bytes is
// read (AddressSanitizer watches the copies).
TEST(ResourceRecords, CutRecordsShowAsFarAsTheyGo)
{
    struct Case {
        const char* name;
        R record;
        std::vector<std::uint8_t> bytes;
        const char* shown;   // a field that fits
        const char* missing; // a field that does not
    };
    // With no menu and with a font the controls start at byte 64 and take 36 bytes each, 172 in
    // all. The case that drops 6 bytes loses the last control's creation-data count, its
    // terminator and the final letter of "Label", so the third text never ends while the second is
    // whole.
    const ResourceBytes dialog = plainTemplate(0x80C80000u | kDsSetFont, 0);
    const Case cases[] = {
        {"FixedHeaderCut", R::Header, ResourceBytes().u32(5).u32(32).u16(0xFFFF), "HeaderSize", "Name"},
        {"KeyWithoutTerminator", R::MenuItem, ResourceBytes().u16(0).u16(5).u16('A').u16('B'), "mtID",
         "mtString"},
        {"CountBeyondBytes", R::ResourceMessageTable, ResourceBytes().u32(1000).u32(1), "NumberOfBlocks",
         "Blocks"},
        {"NameLongerThanBytes", R::DirectoryUString, ResourceBytes().u16(40).u16('A'), "Length",
         "NameString"},
        {"ThirdItemCut", R::DialogTemplateObject,
         std::vector<std::uint8_t>(dialog.get().begin(), dialog.get().end() - 6), "dlg/items/[1]/text",
         "dlg/items/[2]/text"},
        {"FixedInfoCut", R::Version, std::vector<std::uint8_t>(60, 0), "file_info/dwFileVersionMS",
         "file_info/dwFileOS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copied so that the buffer holds just these bytes: a read beyond the record then leaves
        // the allocation instead of landing in spare room.
        const std::vector<std::uint8_t> exact(c.bytes);
        auto view = recordView(res(c.record), exact);
        EXPECT_TRUE(hasField(*view, c.shown));
        EXPECT_FALSE(hasField(*view, c.missing));
        EXPECT_TRUE(hasField(*view, "Error"));
        // Measuring is stricter than viewing: a record whose end cannot be found has no size, so
        // getSize throws where the view above kept the fields that fit.
        EXPECT_THROW(VariableObject(*res(c.record), RecordData(exact, false)).getSize(), EFormat);
    }
}

TEST(ResourceRecords, BitmapHeaders)
{
    registerBmpRecords();
    ResourceBytes b;
    // The height is stored as the unsigned pattern of -32 and must come back negative; a negative
    // height marks a bitmap whose rows run from the top down.
    b.u32(40)
        .u32(16)
        .u32(static_cast<std::uint32_t>(-32))
        .u16(1)
        .u16(4)
        .u32(2)
        .u32(0)
        .u32(0)
        .u32(0)
        .u32(16)
        .u32(0);
    auto view = recordView(bmpRecord(BmpRecord::BitmapInfoHeader), b);
    EXPECT_EQ(numberAt(*view, "biHeight"), -32);
    EXPECT_THAT(textAt(*view, "biCompression"), HasSubstr("BI_RLE4"));
    auto file =
        recordView(bmpRecord(BmpRecord::FileHeader), ResourceBytes().u16(0x4D42).u32(118).u32(0).u32(54));
    EXPECT_EQ(numberAt(*file, "bfOffBits"), 54);
}

} // namespace
} // namespace olv::resources
