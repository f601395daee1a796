// Declarations into the code model: each declared name of the declarations file with its scope
// code, flags and type as the table beside the corpus lists them, and the edge cases of variables,
// constants, arrays, procedures, records and enumerations.
#include "languages/tests/VbCorpus.h"
#include "languages/tests/VbDeclarations.h"

#include "codemodel/NewExpressions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>

namespace olv::languages {
namespace {

using namespace testing;

// Both lists are sorted before they are compared, so neither the order of the table nor that of
// the tree matters, while a name listed twice on one side only still fails. A table that cannot be
// opened gives no lines, and the test then fails as soon as the corpus file declares anything.
TEST(VbDeclarations, EveryDeclaredNameAsTheTableListsIt)
{
    std::vector<std::string> table;
    std::ifstream in(OLV_VB_DATA_DIR "/../vb_declarations.txt");
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            table.push_back(line);
    std::vector<std::string> found = declarationsOf(parseVB(readVBFile("Declarations.cls")));
    std::sort(table.begin(), table.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, table);
}

struct DeclarationCase {
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    const char* source;
    const char* declarations; // what declarationsOf lists, joined by "; "
};

// An array's count is upper bound minus lower bound plus one: a(10) counts from 0 and has 11
// elements, a(5) under Option Base 1 has 5, and B(2) in a record has 3. Scope and flags move
// together: an unmarked constant is 1 and 0x29, a Private one 3 and 0x2b. An enumerator without a
// value is one more than the last, so B after A = 1 is 2, and it has no known value after an
// expression.
const DeclarationCase kDeclarationCases[] = {
    {"IntegerIsShort", "Dim a As Integer\n", "var a 1 0x1 short"},
    {"LongIsInt", "Dim b As Long\n", "var b 1 0x1 int"},
    {"VariantStaysWritten", "Dim c As Variant\n", "var c 1 0x1 written(Variant)"},
    {"DollarNameIsCharacterPointer", "Dim s$\n", "var s$ 1 0x1 pointer(char)"},
    {"ArrayCountsFromZero", "Dim a(10) As Integer\n", "var a 1 0x1 array(short,11)"},
    {"OptionBaseOne", "Option Base 1\nDim a(5) As Integer\n", "var a 1 0x1 array(short,5)"},
    {"LowerAndUpperBound", "Dim a(1 To 10) As Long\n", "var a 1 0x1 array(int,10)"},
    {"OpenDimension", "Dim a() As Long\n", "var a 1 0x1 array(int,0)"},
    {"BoundThatIsNoNumberKeepsItsTokens", "Dim a(N + 1) As Long\n", "var a 1 0x1 written(Long[N+1])"},
    {"UntypedArray", "Dim a(3)\n", "var a 1 0x1 array(written(Variant),4)"},
    {"EveryDeclarator", "Dim a As Long, b As String\n", "var a 1 0x1 int; var b 1 0x1 String"},
    {"UntypedDeclaratorIsVariant", "Dim a, b As Long\n", "var a 1 0x1 written(Variant); var b 1 0x1 int"},
    {"SuffixTypesAName", "Dim i%, n&, d#, f!, c@\n",
     "var i 1 0x1 short; var n 1 0x1 int; var d 1 0x1 double; var f 1 0x1 float; var c 1 0x1 Decimal"},
    {"FixedLengthString", "Dim t As String * 40\n", "var t 1 0x1 array(char,40)"},
    {"StaticLocal", "Sub S()\nStatic n As Long\nEnd Sub\n", "method S 1 0x1 -; var n 0 0x8 int"},
    {"LocalScope", "Sub S()\nIf a Then\nDim n As Long\nEnd If\nEnd Sub\n",
     "method S 1 0x1 -; var n 5 0x5 int"},
    {"DoubleConstant", "Const Pi = 3.14\n", "var Pi 1 0x29 double"},
    {"LongConstant", "Const N = 5\n", "var N 1 0x29 int"},
    {"StringConstant", "Const S = \"a\"\n", "var S 1 0x29 String"},
    {"SuffixCastConstant", "Const X = 5&\n", "var X 1 0x29 int"},
    {"TypedConstant", "Private Const Y As Byte = 2\n", "var Y 3 0x2b byte"},
    {"ByRefStringIsPointer", "Sub F(ByRef s As String, ByVal n As Long, m As Integer)\nEnd Sub\n",
     "method F 1 0x1 - s:pointer(String) n:int m:short"},
    {"OptionalAndParamArray",
     "Function F(Optional o As Integer = 3, ParamArray p()) As Boolean\nEnd Function\n",
     "method F 1 0x1 boolean o:short p:array(written(Variant),0)"},
    {"DeclareWithLibAndAlias", "Declare Function F Lib \"k\" Alias \"G\" (ByVal n As Long) As Long\n",
     "method F 1 0x1001 int n:int"},
    {"Event", "Private Event E(ByVal v As Long)\n", "method E 3 0x1003 - v:int"},
    {"PropertyAccessors",
     "Public Property Get P() As Long\nEnd Property\nPrivate Property Let P(v As Long)\nEnd Property\n",
     "method P 1 0x1 int; method P 3 0x3 - v:int"},
    {"FunctionSuffix", "Function F$()\nEnd Function\n", "method F$ 1 0x1 String"},
    {"RecordType", "Private Type T\nA As Long\nB(2) As Byte\nEnd Type\n",
     "type T 3; var A 1 0x1 int; var B 1 0x1 array(byte,3)"},
    {"EnumWithGaps", "Enum E\nA = 1\nB\nC = 3\nD\nEnd Enum\n", "enum E A=1 B=2 C=3 D=4"},
    {"EnumFromZero", "Enum E: A: B: End Enum\n", "enum E A=0 B=1"},
    {"EnumAfterAnExpression", "Enum E\nA = B Or C\nD\nEnd Enum\n", "enum E A=B || C D=?"},
};

class VbDeclarationTable : public ::testing::TestWithParam<DeclarationCase> {};

// The lines are joined in the order of the walk, unsorted, so a case must expect a procedure
// before its locals and a record before its fields.
TEST_P(VbDeclarationTable, EntersTheModel)
{
    std::string joined;
    for (const std::string& line : declarationsOf(parseVB(GetParam().source)))
        joined += (joined.empty() ? "" : "; ") + line;
    EXPECT_EQ(joined, GetParam().declarations);
}

// Without the name function a failing case would be reported by its index in the table only.
INSTANTIATE_TEST_SUITE_P(VbDeclarations, VbDeclarationTable, ::testing::ValuesIn(kDeclarationCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Covers what the one-line listing leaves out: the kind of statement a declaration turns into. A
// bound without a lower part is filled in with 0, so ReDim b(1 To n, 4) passes 1, n, 0, 4, and the
// call for ReDim Preserve a(5) shows just 0, 5.
TEST(VbDeclarations, StatementsTheyBecome)
{
    EXPECT_EQ(outline(parseVB("Dim x As New Collection\nDim a(1 To 10) As Long\nReDim Preserve a(5)\n"
                              "ReDim b(1 To n, 4) As Long\n")),
              "VariableInitializerC: Object x = new Object\nVariableConstructorC: int[10] a(1, 10)\n"
              "ObjectCallC: a . ReDim(0, 5)\nObjectCallC: b . ReDim(1, n, 0, 4)\n");
    // The outline prints the new object's type as plain Object, so the class name has to be
    // checked on the tree itself.
    const ParsedVB parsed = parseVB("Dim x As New Collection\n");
    // The source's single statement is expected at index 1 of the file's children, not at 0.
    const auto* initializer = asKindOf<codemodel::VariableInitializerC>(parsed.file->getChild(1));
    ASSERT_NE(initializer, nullptr);
    const auto* creation = asKindOf<codemodel::NewObjectExpressionC>(initializer->getExpression());
    ASSERT_NE(creation, nullptr);
    EXPECT_EQ(describeType(creation->getDataType()), "object(Collection)");
    // The same basic type everywhere: the runtime's shared one.
    EXPECT_EQ(initializer->getVariable()->getType(), creation->getDataType());
}

// Each procedure as "name@object": the namespace an event procedure joins, or the form or
// class the file describes; "-" for none.
std::string proceduresOf(const ParsedVB& parsed)
{
    std::string out;
    // An event procedure can be met twice, as a child of the file and of the namespace it joins,
    // and must be listed once.
    std::set<const Object*> seen;
    // A std::function, because the lambda has to call itself by name.
    const std::function<void(const Object*)> walk = [&](const Object* object) {
        if (const auto* method = asKindOf<codemodel::MethodC>(object); method && seen.insert(method).second) {
            const std::string name = method->getName().str();
            // The tree can hold methods of these two names that the case's source does not write.
            // A VB procedure called init would be dropped as well, so no case should use that
            // name.
            if (name != "init" && name != "init_static")
                out += (out.empty() ? "" : "; ") + name + "@" +
                       (method->getNamespace() ? method->getNamespace()->getName().str() : "-");
        }
        // Only methods are remembered, not blocks. A block reached by two paths is walked again
        // but adds no name a second time.
        if (const auto* block = asKindOf<codemodel::ObjectBlock>(object))
            for (int i = 0; i < block->getChildCount(); ++i)
                walk(block->getChild(i));
    };
    walk(parsed.file.get());
    return out;
}

struct EventCase {
    // Also picks the header put before the source, by how the name starts; see JoinTheirObject.
    const char* name;
    const char* source;
    // What proceduresOf returns, in the order of its walk.
    const char* procedures;
};

// A form with two controls. The name txt_Name has an underscore of its own, so txt_Name_Change
// must be split at the last underscore, not the first.
constexpr const char* kForm = "VERSION 5.00\nBegin VB.Form Form1\n   Begin VB.CommandButton cmdOK\n   End\n"
                              "   Begin VB.TextBox txt_Name\n   End\nEnd\n";
// The VB_Name attribute names the class, so its ordinary procedures show as @Shape.
constexpr const char* kClass =
    "VERSION 1.0 CLASS\nBEGIN\n  MultiUse = -1\nEND\nAttribute VB_Name = \"Shape\"\n";

// An object_event name is an event procedure only where that object is one the file has: a
// control, the form or class the file describes, an object declared WithEvents or an interface
// the class implements. Anywhere else the underscore is part of the name.
const EventCase kEventCases[] = {
    {"ModuleProcedureKeepsItsName", "Sub get_user_name()\nEnd Sub\nSub Form_Load()\nEnd Sub\n",
     "get_user_name@-; Form_Load@-"},
    {"ControlEvent", "Private Sub cmdOK_Click()\nEnd Sub\nPrivate Sub get_user_name()\nEnd Sub\n",
     "Click@cmdOK; get_user_name@Form1"},
    {"FormEvent", "Private Sub Form_Load()\nEnd Sub\nPrivate Sub cmdCancel_Click()\nEnd Sub\n",
     "Load@Form1; cmdCancel_Click@Form1"},
    {"ControlNameWithAnUnderscore", "Private Sub txt_Name_Change()\nEnd Sub\n", "Change@txt_Name"},
    {"WithEventsObject",
     "Private WithEvents m_timer As Timer\nPrivate Sub m_timer_Timer()\nEnd Sub\nSub m_other_Timer()\nEnd "
     "Sub\n",
     "m_other_Timer@Shape; Timer@m_timer"},
    {"ImplementedInterface", "Implements IShape\nPrivate Function IShape_Area() As Double\nEnd Function\n",
     "Area@IShape"},
    {"ClassEvent", "Private Sub Class_Initialize()\nEnd Sub\nPrivate Sub Form_Load()\nEnd Sub\n",
     "Initialize@Shape; Form_Load@Shape"},
};

class VbEventProcedures : public ::testing::TestWithParam<EventCase> {};

// With m_timer declared WithEvents in the class, m_timer_Timer becomes Timer@m_timer, while
// m_other_Timer, whose object is declared nowhere, keeps its whole name and stays with Shape.
TEST_P(VbEventProcedures, JoinTheirObject)
{
    const std::string name = GetParam().name;
    // Names starting with WithEvents, Implemented or Class get the class header, those starting
    // with Control or Form the form header. Any other name is parsed as a bare module, so a new
    // case must be named to match the header it needs.
    const bool inClass =
        name.starts_with("WithEvents") || name.starts_with("Implemented") || name.starts_with("Class");
    const bool inForm = name.starts_with("Control") || name.starts_with("Form");
    const std::string source = std::string(inClass ? kClass : inForm ? kForm : "") + GetParam().source;
    EXPECT_EQ(proceduresOf(parseVB(source)), GetParam().procedures);
}

INSTANTIATE_TEST_SUITE_P(VbDeclarations, VbEventProcedures, ::testing::ValuesIn(kEventCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An event procedure is the event's method in the control's namespace of the file's pool, and
// a child of that namespace.
TEST(VbDeclarations, EventProceduresJoinTheirObject)
{
    const ParsedVB parsed = parseVB(std::string(kForm) + "Private Sub cmdOK_Click()\nEnd Sub\n");
    const codemodel::MethodC* method = nullptr;
    // Looks only at the file's direct children, which shows that the procedure stays in the file's
    // own list as well as joining its control.
    for (int i = 0; i < parsed.file->getChildCount(); ++i)
        if (const auto* m = asKindOf<codemodel::MethodC>(parsed.file->getChild(i));
            m && m->getName() == "Click")
            method = m;
    // Stops the test here, since the checks below go through the pointer.
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(method->getName().str(), "Click");
    // Scope code 3 is that of the Private written in the source.
    EXPECT_EQ(method->getScope(), 3);
    // The pool is searched by token, so the name is turned into one with the dictionary of this
    // same parse.
    codemodel::NamespaceC* control =
        parsed.file->getObjectPool()->findNamespace(parsed.dictionary().getToken("cmdOK"));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(method->getNamespace(), control);
    // The link has two directions: the method names its namespace, checked above, and the
    // namespace lists the method among its children, checked here.
    bool child = false;
    for (int i = 0; i < control->getChildCount(); ++i)
        child = child || control->getChild(i) == method;
    EXPECT_TRUE(child);

    // The same for the form itself, which is both the class and the namespace of its procedures.
    // The variable stands after a procedure and must still become a field of the form.
    const ParsedVB form = parseVB("Begin VB.Form Form1\nEnd\nSub Form_Load()\nEnd Sub\nPrivate x As Long\n");
    ClassVB* formObject = nullptr;
    // Ends at the first form found.
    for (int i = 0; i < form.file->getChildCount() && !formObject; ++i)
        formObject = asKindOf<FormVB>(form.file->getChild(i));
    ASSERT_NE(formObject, nullptr);
    // The method is found as Load, without the Form_ it is written with.
    const auto* load = formObject->findMethod(form.dictionary().getToken("Load"));
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->getNamespace(), formObject);
    ASSERT_NE(formObject->getFieldList(), nullptr);
    EXPECT_EQ(formObject->getFieldList()->getField(0)->getName().str(), "x");
}

} // namespace
} // namespace olv::languages
