/*
 * Pins the C-family keyword and operator tables to literal copies of their rows, then tests what
 * is built on them. The two row tests look up entries by id and compare their fields, and also
 * probe ids that must have no entry. Later tests tie the numeric flag words to the named bits,
 * check how comparisons are negated, and hold the shared objects to one identity per process. The
 * last test sends three entries through an archive and expects separate objects with the same
 * contents.
 */
#include "parsing/CodeKeywordTables.h"
#include "parsing/ParsingClasses.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>

namespace olv::parsing {
namespace {

// An expected row written with plain numbers rather than the named constants, so the expectation
// does not move when a constant does. Ids start at 0 and run without a gap to 109.
struct KeywordCase {
    int id;
    const char* text;
    // A sum of category bits in decimal: "static" has 96 = 64 + 32, and "final" has 224 = 128 + 64
    // + 32. A word in no category has 0.
    std::uint32_t flags;
};

// The keyword table, row for row.
const KeywordCase kKeywordCases[] = {
    {0, "#define", 0},      {1, "#elif", 0},       {2, "#else", 0},
    {3, "#endif", 0},       {4, "#error", 0},      {5, "#if", 0},
    {6, "#ifdef", 0},       {7, "#ifndef", 0},     {8, "#include", 0},
    {9, "#pragma", 0},      {10, "#undef", 0},     {11, "abstract", 128},
    {12, "asm", 0},         {13, "auto", 32},      {14, "boolean", 16},
    {15, "break", 1},       {16, "byte", 16},      {17, "case", 0},
    {18, "catch", 8},       {19, "char", 16},      {20, "class", 2},
    {21, "const", 32},      {22, "continue", 1},   {23, "default", 0},
    {24, "delete", 1},      {25, "do", 8},         {26, "double", 16},
    {27, "else", 8},        {28, "enum", 2},       {29, "extends", 0},
    {30, "extern", 96},     {31, "false", 256},    {32, "final", 224},
    {33, "finally", 8},     {34, "float", 16},     {35, "for", 8},
    {36, "friend", 1},      {37, "goto", 1},       {38, "if", 8},
    {39, "implements", 0},  {40, "import", 1},     {41, "inline", 64},
    {42, "instanceof", 0},  {43, "int", 16},       {44, "interface", 2},
    {45, "long", 16},       {46, "namespace", 0},  {47, "native", 64},
    {48, "new", 1},         {49, "null", 256},     {50, "operator", 0},
    {51, "package", 1},     {52, "private", 4},    {53, "protected", 4},
    {54, "public", 4},      {55, "register", 32},  {56, "return", 1},
    {57, "short", 16},      {58, "signed", 16},    {59, "sizeof", 0},
    {60, "static", 96},     {61, "strictfp", 128}, {62, "struct", 2},
    {63, "super", 0},       {64, "switch", 8},     {65, "synchronized", 64},
    {66, "template", 0},    {67, "this", 0},       {68, "throw", 1},
    {69, "throws", 0},      {70, "transient", 32}, {71, "true", 256},
    {72, "try", 8},         {73, "typedef", 1},    {74, "union", 2},
    {75, "unsigned", 16},   {76, "virtual", 64},   {77, "void", 16},
    {78, "volatile", 32},   {79, "while", 8},      {80, "internal", 4},
    {81, "override", 224},  {82, "sealed", 224},   {83, "base", 0},
    {84, "using", 1},       {85, "get", 0},        {86, "set", 0},
    {87, "bool", 16},       {88, "string", 16},    {89, "word", 16},
    {90, "dword", 16},      {91, "jchar", 16},     {92, "Date", 16},
    {93, "Time", 16},       {94, "TimeStamp", 16}, {95, "Decimal", 16},
    {96, "Numeric", 16},    {97, "bitfield", 32},  {98, "selector", 32},
    {99, "zero", 256},      {100, "primary", 32},  {101, "index", 32},
    {102, "notNull", 32},   {103, "parent", 32},   {104, "unique", 32},
    {105, "ascending", 32}, {106, "include", 32},  {107, "variable", 128},
    {108, "packing", 128},  {109, "padding", 0},
};

// An expected operator row. Unlike the keywords, ids start at 1, and 0 must find nothing.
struct OperatorCase {
    int id;
    const char* text;
    // Also a sum of bits: "*" has 33 = 32 + 1 because it is both unary and binary, while "!" has
    // 32 alone.
    std::uint16_t flags;
    // A smaller number binds tighter: "*" is 12, "+" 14 and "=" 34. A sign with two uses has one
    // row, ranked by its binary use, so "-" is 14 although the purely unary "!" is 10.
    int precedence;
};

// The operator table, row for row.
const OperatorCase kOperatorCases[] = {
    {1, "!", 32, 10},    {2, "!=", 4, 20},   {3, "\"", 0, 10},   {4, "#", 0, 40},     {5, "##", 0, 40},
    {6, "%", 1, 12},     {7, "%=", 2, 34},   {8, "&", 33, 22},   {9, "&&", 4, 28},    {10, "&=", 2, 34},
    {11, "'", 0, 10},    {12, "(", 8, 10},   {13, ")", 8, 10},   {14, "*", 33, 12},   {15, "*=", 2, 34},
    {16, "+", 33, 14},   {17, "++", 32, 10}, {18, "+=", 2, 34},  {19, ",", 8, 40},    {20, "-", 33, 14},
    {21, "--", 32, 10},  {22, "-=", 2, 34},  {23, "->", 16, 10}, {24, "->*", 16, 10}, {25, ".", 16, 10},
    {26, ".*", 16, 10},  {27, "...", 0, 10}, {28, "/", 1, 12},   {29, "/*", 0, 10},   {30, "//", 0, 10},
    {31, "/=", 2, 34},   {32, ":", 8, 32},   {33, "::", 24, 10}, {34, ";", 8, 40},    {35, "<", 4, 18},
    {36, "<<", 1, 16},   {37, "<<=", 2, 34}, {38, "<=", 4, 18},  {39, "=", 2, 34},    {40, "==", 4, 20},
    {41, ">", 4, 18},    {42, ">=", 4, 18},  {43, ">>", 1, 16},  {44, ">>=", 2, 34},  {45, ">>>", 1, 16},
    {46, ">>>=", 2, 34}, {47, "?", 8, 32},   {48, "[", 0, 10},   {49, "[]", 0, 10},   {50, "\\", 0, 10},
    {51, "]", 0, 10},    {52, "^", 1, 24},   {53, "^=", 2, 34},  {54, "{", 8, 40},    {55, "|", 1, 26},
    {56, "|=", 2, 34},   {57, "||", 4, 30},  {58, "}", 8, 40},   {59, "~", 32, 10},   {60, "*/", 0, 10},
    {61, "()", 8, 10},   {62, "0x", 0, 10},
};

TEST(CodeKeywordTables, KeywordTableHoldsEveryRow)
{
    initCodeKeywordTables();
    // The loop walks the expected rows, not the table itself, so a row dropped from the list above
    // would go unchecked without this count (ids 0 to 109).
    ASSERT_EQ(std::size(kKeywordCases), 110u);
    for (const KeywordCase& c : kKeywordCases) {
        SCOPED_TRACE(c.text);
        const CodeKeyword* k = getCodeKeyword(c.id);
        // Has to be an ASSERT: the lines after it dereference the pointer.
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->getId(), c.id);
        EXPECT_EQ(k->getText(), c.text);
        EXPECT_EQ(k->getFlags(), c.flags);
        EXPECT_EQ(k->getKind(), Token::kKeyword);
        // Ids 0 to 10 are the words that start with "#", and they have a class of their own. Their
        // token kind is still kKeyword, so only the class name tells them apart from "abstract"
        // (11) onwards.
        EXPECT_EQ(k->getClass()->getClassName(), c.id <= 10 ? "PreKeyword" : "CodeKeyword");
        EXPECT_EQ(getKeywordText(c.id), c.text);
    }
    // The ids just outside both ends give null for the object but an empty text for the spelling,
    // so callers of the text lookup need no null check. Id 109 is the last valid one.
    EXPECT_EQ(getCodeKeyword(-1), nullptr);
    EXPECT_EQ(getCodeKeyword(110), nullptr);
    EXPECT_EQ(getKeywordText(110), "");
    EXPECT_EQ(getKeywordText(109), "padding");
}

TEST(CodeKeywordTables, OperatorTableHoldsEveryRow)
{
    for (const OperatorCase& c : kOperatorCases) {
        SCOPED_TRACE(c.text);
        const CodeOperator* op = getCodeOperator(c.id);
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->getId(), c.id);
        EXPECT_EQ(op->getText(), c.text);
        EXPECT_EQ(op->getFlags(), c.flags);
        EXPECT_EQ(op->getPrecedence(), c.precedence);
        // Ties the entry to the token that other code builds from a bare id and kind, as the brace
        // parser's helpers do for the line comment mark.
        EXPECT_EQ(op->getToken(), Token(c.id, Token::kOperator));
        EXPECT_EQ(getOperatorText(c.id), c.text);
    }
    // The operator dictionaries ask for ids 1 to 65: nothing past 62, and no id 0.
    for (const int id : {0, 63, 64, 65, -1, 1000}) {
        // The id is streamed into the message because this loop has no trace to tell which value
        // failed.
        EXPECT_EQ(getCodeOperator(id), nullptr) << id;
        EXPECT_EQ(getOperatorText(id), "") << id;
    }
}

TEST(CodeKeywordTables, CombinedCategories)
{
    // Compares the whole flag word, so an extra bit fails as well as a missing one. These three
    // words carry 224; extern and static below carry 96, which lacks the class modifier bit, 128.
    for (const int id : {kKwFinal, kKwOverride, kKwSealed})
        EXPECT_EQ(getCodeKeyword(id)->getFlags(),
                  kKeywordStorageModifier | kKeywordMethodModifier | kKeywordClassModifier);
    for (const int id : {kKwExtern, kKwStatic})
        EXPECT_EQ(getCodeKeyword(id)->getFlags(), kKeywordStorageModifier | kKeywordMethodModifier);
    EXPECT_TRUE(getCodeOperator(kOpMultiply)->hasFlag(kOperatorBinary));
    EXPECT_TRUE(getCodeOperator(kOpMultiply)->hasFlag(kOperatorUnary));
    EXPECT_FALSE(getCodeOperator(kOpNot)->hasFlag(kOperatorBinary));
    EXPECT_EQ(getCodeOperator(kOpScope)->getFlags(), kOperatorSeparator | kOperatorMemberAccess);
}

TEST(CodeKeywordTables, NegatesComparisons)
{
    // Each of the six comparisons appears in both directions, so negating twice must give back the
    // first operator. "&&" shares flag 4 with the comparisons yet has no single-operator negation,
    // so the flag alone cannot decide the answer. Other operators and ids outside the table, such
    // as 99, give kOpNone.
    const std::pair<int, int> cases[] = {
        {kOpLess, kOpGreaterEqual},
        {kOpGreaterEqual, kOpLess},
        {kOpLessEqual, kOpGreater},
        {kOpGreater, kOpLessEqual},
        {kOpEqual, kOpNotEqual},
        {kOpNotEqual, kOpEqual},
        {kOpLogicalAnd, kOpNone},
        {kOpAssign, kOpNone},
        {kOpNone, kOpNone},
        {kOpHexPrefix, kOpNone},
        {99, kOpNone},
    };
    for (const auto& [op, negated] : cases)
        EXPECT_EQ(negateComparisonOperator(op), negated) << op;
}

TEST(CodeKeywordTables, BuildsOnceAndKeepsTheFirstObjects)
{
    // The pointers are taken before the repeated builds. Callers hold such raw pointers, so a
    // later call must leave the existing entries in place instead of replacing them with equal
    // ones.
    const CodeKeyword* before = getCodeKeyword(kKwIf);
    const CodeOperator* op = getCodeOperator(kOpArrow);
    initCodeKeywordTables();
    initCodeKeywordTables();
    EXPECT_EQ(getCodeKeyword(kKwIf), before);
    EXPECT_EQ(getCodeOperator(kOpArrow), op);
}

TEST(CodeKeywordTables, InterfaceMacroWordsInOrder)
{
    // Order is part of the contract: the words' tokens are handed out in list order, so a moved
    // word would change what a position means.
    const VectorString& words = getInterfaceMacroWords();
    const char* expected[] = {"Public_Interface",
                              "Private_Interface",
                              "Declare_Object",
                              "Declare_Serial_Object",
                              "Declare_ObjectMemory",
                              "Declare_New_Delete",
                              "Declare_Interface_Object",
                              "Declare_Interface_Support",
                              "Declare_Interface_Derived",
                              "Begin_Interface_Map",
                              "Begin_Interface_Map_Derived",
                              "Interface",
                              "InterfaceEx",
                              "Aggregate",
                              "End_Interface_Map"};
    // Stops the test before the loop can index past the end of a shorter list.
    ASSERT_EQ(words.size(), 15);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(words.get(i), expected[i]);
    // Equal addresses show that one shared list is returned, not a new one per call.
    EXPECT_EQ(&getInterfaceMacroWords(), &words);
}

// The entries travel through an archive with their own fields, as a saved keyword table holds them.
TEST(CodeKeywordTables, EntriesRoundTripThroughAnArchive)
{
    // The classes are registered before the archive is used, since the entries have to be
    // recreated as their own classes on reading.
    registerRuntimeClasses();
    registerParsingClasses();
    auto list = make<VectorObject>();
    // One entry for each of the three classes. The second is fetched as a CodeKeyword but is
    // really a PreKeyword, so the archive has to record the object's actual class.
    list->add(Ref<Object>(getCodeKeyword(kKwFinal)));
    list->add(Ref<Object>(getCodeKeyword(kPreIfdef)));
    list->add(Ref<Object>(getCodeOperator(kOpShiftLeftAssign)));

    Archive out("keywords");
    out.writeObject(list.get());
    const std::vector<std::uint8_t> bytes = out.takeBytes();
    Archive in("keywords", bytes);
    Ref<VectorObject> read = ref_cast<VectorObject>(in.readObject("VectorObject"));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 3);
    auto* final = read->getAs<CodeKeyword>(0);
    ASSERT_NE(final, nullptr);
    // The loaded entry must be a new object. Code that compares entries by pointer cannot match a
    // loaded keyword with the table's; id and text still agree.
    EXPECT_NE(final, getCodeKeyword(kKwFinal));
    EXPECT_EQ(final->getText(), "final");
    EXPECT_EQ(final->getFlags(), 224u);
    auto* pre = read->getAs<PreKeyword>(1);
    ASSERT_NE(pre, nullptr);
    EXPECT_EQ(pre->getId(), kPreIfdef);
    auto* op = read->getAs<CodeOperator>(2);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->getText(), "<<=");
    EXPECT_EQ(op->getFlags(), kOperatorAssignment);
    // Precedence is a field of the operator besides its flags, so it is checked separately: 34 is
    // the value in the "<<=" row above.
    EXPECT_EQ(op->getPrecedence(), 34);
    EXPECT_EQ(op->getKind(), Token::kOperator);
}

} // namespace
} // namespace olv::parsing
