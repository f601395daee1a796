// Forms, user controls and class modules: every corpus file's classes, "init" properties and
// fields against the table beside the corpus, and the edge cases of Begin blocks, control
// arrays, class headers and the Attribute, Option and Implements lines.
#include "languages/tests/VbCorpus.h"
#include "languages/tests/VbForms.h"

#include <gtest/gtest.h>

namespace olv::languages {
namespace {

using namespace testing;

// Runs whole corpus files through the parser, where the table further down uses short sources
// written for one rule at a time.
TEST(VbForms, EveryFormsClassesPropertiesAndFieldsAsTheTableListsThem)
{
    const auto table = readVBTable("vb_forms.txt");
    // readVBTable gives an empty map when its file cannot be opened, and the loop below would then
    // pass without checking anything. A file added to the table needs this number raised.
    ASSERT_EQ(table.size(), 7u);
    for (const auto& [file, expected] : table) {
        SCOPED_TRACE(file);
        // The lines are compared as a vector, so their order and the blanks that show nesting
        // count too.
        EXPECT_EQ(formOutline(parseVB(readVBFile(file))), expected);
    }
}

// A short source and the lines formOutline must give for it, kept in one string so that a row
// stays readable.
struct FormCase {
    const char* name;
    const char* source;
    const char* outline; // formOutline joined by "|"
};

// Controls that share a name become one ControlVB with an init for each Begin block. The field's
// array length follows the highest Index, not the number of controls: indexes 7 and 2 give 7 + 1 =
// 8, and 0, 1, 2 give 3. In the class header row MultiUse does not appear, because formOutline
// lists methods, controls and fields but not assignments that stand directly in the class.
const FormCase kFormCases[] = {
    {"TwoButtons",
     "Begin VB.Form F\n Caption = \"x\"\n Begin VB.CommandButton a\n  Left = 1\n End\n Begin "
     "VB.CommandButton b\n End\nEnd\n",
     "FormVB F VB.Form|  init: Caption = \"x\";|  ControlVB a VB.CommandButton|    init: Left = 1;|"
     "  ControlVB b VB.CommandButton|    init:|  field a object(a)|  field b object(b)"},
    {"ControlArrayOfThree",
     "Begin VB.Form F\n Begin VB.Label l\n  Index = 0\n End\n Begin VB.Label l\n  Index = 1\n End\n"
     " Begin VB.Label l\n  Index = 2\n End\nEnd\n",
     "FormVB F VB.Form|  init:|  ControlVB l VB.Label|    init: Index = 0;|    init: Index = 1;|    init: "
     "Index = 2;|"
     "  field l array(object(l),3)"},
    {"ControlArrayLengthIsHighestIndex",
     "Begin VB.Form F\n Begin VB.Label l\n  Index = 7\n End\n Begin VB.Label l\n  Index = 2\n End\nEnd\n",
     "FormVB F VB.Form|  init:|  ControlVB l VB.Label|    init: Index = 7;|    init: Index = 2;|  field l "
     "array(object(l),8)"},
    {"UserControl", "Begin VB.UserControl U\n Caption = 1\nEnd\n",
     "UserControlVB U VB.UserControl|  init: Caption = 1;"},
    {"FormWithoutPrefix", "Begin Form F\nEnd\n", "FormVB F Form|  init:"},
    {"LibraryControl", "Begin VB.Form F\n Begin MSComctlLib.TreeView t\n  Style = 7\n End\nEnd\n",
     "FormVB F VB.Form|  init:|  ControlVB t MSComctlLib.TreeView|    init: Style = 7;|  field t object(t)"},
    {"PropertyGroup", "Begin VB.Form F\n BeginProperty Font {0BE35203-8F91}\n  Size = 8\n EndProperty\nEnd\n",
     "FormVB F VB.Form|  init:|    Font.init: {0BE35203-8F91}; Size = 8;"},
    {"HexColourIsALongCast", "Begin VB.Form F\n BackColor = &H8000000F&\nEnd\n",
     "FormVB F VB.Form|  init: BackColor = ( int ) &H8000000F;"},
    {"ClassHeaderNamedByVbName",
     "VERSION 1.0 CLASS\nBEGIN\n MultiUse = -1\nEND\nAttribute VB_Name = \"Account\"\nAttribute VB_Exposed = "
     "True\n"
     "Option Explicit\nImplements IThing\n",
     "ClassVB Account |  init_static: VB_Exposed = true; VB_Name = \"Account\"; Explicit = true;"},
    {"OptionWithAValue", "BEGIN\nEND\nOption Compare Text\nOption Base 1\n",
     "ClassVB  |  init_static: Compare = Text; Base = 1;"},
};

// Adds no state; it only ties the row type to the suite's name.
class VbFormTable : public ::testing::TestWithParam<FormCase> {};

TEST_P(VbFormTable, DescribesTheForm)
{
    std::string joined;
    // The bar goes between lines and not before the first; the indentation of nested lines is kept
    // behind it.
    for (const std::string& line : formOutline(parseVB(GetParam().source)))
        joined += (joined.empty() ? "" : "|") + line;
    EXPECT_EQ(joined, GetParam().outline);
}

INSTANTIATE_TEST_SUITE_P(VbForms, VbFormTable, ::testing::ValuesIn(kFormCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VbForms, ClassModuleListsItsInterfacesAndIsOnceInTheFile)
{
    // The header has no name of its own: it comes from the Attribute line after END, and the
    // interfaces come from two separate lines.
    const ParsedVB parsed =
        parseVB("BEGIN\nEND\nAttribute VB_Name = \"Account\"\nImplements IThing\nImplements IOther\n");
    int classes = 0;
    ClassVB* account = nullptr;
    for (int i = 0; i < parsed.file->getChildCount(); ++i)
        if (auto* c = asKindOf<ClassVB>(parsed.file->getChild(i))) {
            // Counts the classes and keeps the last one found, which is the one meant only if the
            // count is 1.
            ++classes;
            account = c;
        }
    EXPECT_EQ(classes, 1);
    ASSERT_NE(account, nullptr);
    // Both Implements lines add to the same list, in the order of the file.
    EXPECT_EQ(account->getInterfacesText().str(), "IThing, IOther");
    // The name arrives after the class was opened, so this checks that the pool finds the class
    // under it, and finds the same object that stands in the file. The token must come from this
    // file's own dictionary.
    EXPECT_EQ(parsed.file->getObjectPool()->findNamespace(parsed.dictionary().getToken("Account")), account);
}

TEST(VbForms, AStandardModulesHeaderLinesStayAsWritten)
{
    // Without a BEGIN header there is no class to take these lines, so they stay three unknown
    // expressions. Their words are kept, but the blanks around "=" are not.
    EXPECT_EQ(outline(parseVB("Attribute VB_Name = \"Module1\"\nOption Explicit\nImplements IThing\n")),
              "UnknownExpressionC: Attribute VB_Name=\"Module1\"\nUnknownExpressionC: Option Explicit\n"
              "UnknownExpressionC: Implements IThing\n");
}

} // namespace
} // namespace olv::languages
