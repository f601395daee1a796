/*
 * Checks the lookups that turn language ids, control styles, class ordinals and flags into names.
 * Two tables of cases each feed a parameterized test, which runs once for each row and compares
 * the text exactly. The last two tests call the lookups directly, the final one on small tables of
 * its own, to pin down masking, absent entries and empty names.
 */
#include "resources/NameTables.h"

#include <gtest/gtest.h>

namespace olv::resources {
namespace {

struct LanguageCase {
    const char* name;
    std::uint16_t id;
    const char* text;
};

// The low ten bits of an id are the primary language and the bits above them the sublanguage:
// 0x0809 is language 9 with sublanguage 2, and 0x3809 is language 9 with sublanguage 14, for which
// only the language is named.
const LanguageCase kLanguageCases[] = {
    {"EnglishUs", 0x0409, "English - USA-Default"},
    {"EnglishUk", 0x0809, "English - UK"},
    {"EnglishNeutral", 0x0009, "English - Neutral"},
    {"EnglishBeyondItsTable", 0x3809, "English"},
    {"SpanishModern", 0x0C0A, "Spanish - Modern"},
    {"SpanishPuertoRico", 0x500A, "Spanish - Puerto Rico"},
    {"GermanHasNoSublanguages", 0x0407, "German"},
    {"Neutral", 0x0000, "Neutral"},
    {"UkrainianAsNamed", 0x0422, "Unkrainian"},
    {"Nepali", 0x0461, "Nepali"},
    {"UnfilledPosition", 0x0417, ""},
    {"AboveTheTable", 0x0462, "Unknown"},
    {"PrimaryUsesTenBits", 0x03FF, "Unknown"},
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const LanguageCase& c, std::ostream* os)
{
    *os << c.name;
}

class LanguageNames : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageNames, NameTheLanguageId)
{
    EXPECT_EQ(languageName(GetParam().id).str(), GetParam().text);
}

// The row's name becomes part of the test's name, so it must be unique in its table and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(ResourceNames, LanguageNames, ::testing::ValuesIn(kLanguageCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct StyleCase {
    const char* name;
    const char* className;
    std::uint32_t style;
    const char* text;
};

// Fallbacks differ by class. An unnamed button or combo box kind gives the whole style in decimal
// (0x5000000A is 1342177290), while list boxes and unknown classes give the low 16 bits in hex
// (0x50A00103 is "103").
const StyleCase kStyleCases[] = {
    {"DefaultButtonWithNotify", "Button", 0x1 | 0x4000 | 0x10000, "BS_DEFPUSHBUTTON - BS_NOTIFY"},
    {"PlainPushButton", "Button", 0x50000000, "BS_PUSHBUTTON"},
    {"AbsentButtonKind", "Button", 0x5000000A, "1342177290"},
    {"OwnerDrawFlat", "Button", 0xB | 0x8000 | 0x20, "BS_OWNERDRAW - BS_LEFTTEXT|BS_FLAT"},
    {"EditFlagsInTableOrder", "Edit", 0x1000 | 0x40 | 0x4, "ES_MULTILINE|ES_AUTOVSCROLL|ES_WANTRETURN"},
    {"EditLeftIsEmpty", "Edit", 0x50800000, ""},
    {"ComboKindZeroInDecimal", "Combo box", 0x50000100, "1342177536 - CBS_SORT"},
    {"ComboBoxSpelledTogether", "ComboBox", 0x3 | 0x40, "CBS_DROPDOWNLIST - CBS_AUTOHSCROLL"},
    {"StaticIconSunken", "Static", 0x3 | 0x1000, "SS_ICON - SS_SUNKEN"},
    {"StaticBeyondItsKinds", "Static", 0x1F, "31"},
    {"ListBoxInHex", "List box", 0x50A00103, "103"},
    {"UnknownClassInHex", "MYCLASS", 0x5000ABCD, "abcd"},
};

void PrintTo(const StyleCase& c, std::ostream* os)
{
    *os << c.name;
}

class ControlStyles : public ::testing::TestWithParam<StyleCase> {};

TEST_P(ControlStyles, NameTheStyle)
{
    EXPECT_EQ(controlStyleText(GetParam().className, GetParam().style).str(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(ResourceNames, ControlStyles, ::testing::ValuesIn(kStyleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ResourceNames, ControlClassesByOrdinal)
{
    const char* names[] = {"Button", "Edit", "Static", "List box", "Scroll bar", "Combo box"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(controlClassName(0x80 + i), names[i]);
    // The ordinals on both sides of 0x80 to 0x85 come back as decimal text.
    EXPECT_EQ(controlClassName(0x86), "134");
    EXPECT_EQ(controlClassName(0x7F), "127");
    EXPECT_EQ(controlClassName(5), "5");
    EXPECT_EQ(findConstant(controlClassTable(), 0x83)->key, "LISTBOX");
}

TEST(ResourceNames, TablesTakeTheKeyForAnEmptyNameAndSkipAbsentEntries)
{
    // Only 1 and 3 are filled. For the others constantName falls back to the number, while
    // findConstant answers null.
    ConstantNameTable table(4, 0x3, 0);
    table.set(ConstantName("", "ONE", 1));
    table.set(ConstantName("Three", "THREE", 3));
    EXPECT_EQ(constantName(table, 1), "ONE");
    EXPECT_EQ(constantName(table, 7), "Three"); // masked to 3
    EXPECT_EQ(constantName(table, 2), "2");     // absent
    EXPECT_EQ(findConstant(table, 0), nullptr);
    const FlagNameTable flags = {ConstantName("", "ZERO", 0), ConstantName("", "A", 1),
                                 ConstantName("", "B", 6)};
    // A flag of value 0 is not listed, even for 0. One shared bit is enough for a flag of several
    // bits: 0x4 and 0x3 both meet B, which is 6.
    EXPECT_EQ(joinFlagNames(flags, 0), "");
    EXPECT_EQ(joinFlagNames(flags, 0x4), "B");
    EXPECT_EQ(joinFlagNames(flags, 0x3), "A|B");
}

} // namespace
} // namespace olv::resources
