/*
 * Keeps the vocabulary as constant rows and turns them, on first use, into keyword and operator
 * objects that live as long as the process. Lookups by id go through tables(), which builds both
 * arrays in one step, and the text functions build on those lookups. A row's position is its id,
 * so the row order must agree with the enums in the header. The comparison negation and the macro
 * word list stand apart and do not touch the tables.
 */
#include "parsing/CodeKeywordTables.h"

#include "platform/runtime/ObjectFields.h"

#include <array>

namespace olv::parsing {

namespace {

// Carries no id, because the index supplies it: row 11 is "abstract", matching kKwAbstract.
// Inserting a row in the middle shifts the id of each later word, and leaving one out at the end
// compiles but gives the last slot a null text.
struct KeywordRow {
    const char* text;
    std::uint32_t flags;
};

struct OperatorRow {
    const char* text;
    std::uint16_t flags;
    // Smaller numbers bind tighter: "*" has 12 and "+" has 14, so in a + b * c the product is
    // formed first. An operator that is both unary and binary has a single level here, so "-"
    // reads 14 in either role.
    std::uint8_t precedence;
};

// Short aliases keep each row on one line, and they combine as bits: "static" is St | M, 32 + 64 =
// 96, and "final" adds C for 224. A word with 0 belongs to no category.
constexpr std::uint32_t S = kKeywordStatement;
constexpr std::uint32_t T = kKeywordTypeDeclaration;
constexpr std::uint32_t A = kKeywordAccess;
constexpr std::uint32_t B = kKeywordBlockStatement;
constexpr std::uint32_t P = kKeywordPrimitiveType;
constexpr std::uint32_t St = kKeywordStorageModifier;
constexpr std::uint32_t M = kKeywordMethodModifier;
constexpr std::uint32_t C = kKeywordClassModifier;
constexpr std::uint32_t L = kKeywordLiteral;

// Indexed by id.
constexpr std::array<KeywordRow, kLastCodeKeywordId + 1> kKeywords = {{
    {"#define", 0},
    {"#elif", 0},
    {"#else", 0},
    {"#endif", 0},
    {"#error", 0},
    {"#if", 0},
    {"#ifdef", 0},
    {"#ifndef", 0},
    {"#include", 0},
    {"#pragma", 0},
    {"#undef", 0},
    {"abstract", C},
    {"asm", 0},
    {"auto", St},
    {"boolean", P},
    {"break", S},
    {"byte", P},
    {"case", 0},
    {"catch", B},
    {"char", P},
    {"class", T},
    {"const", St},
    {"continue", S},
    {"default", 0},
    {"delete", S},
    {"do", B},
    {"double", P},
    {"else", B},
    {"enum", T},
    {"extends", 0},
    {"extern", St | M},
    {"false", L},
    {"final", St | M | C},
    {"finally", B},
    {"float", P},
    {"for", B},
    {"friend", S},
    {"goto", S},
    {"if", B},
    {"implements", 0},
    {"import", S},
    {"inline", M},
    {"instanceof", 0},
    {"int", P},
    {"interface", T},
    {"long", P},
    {"namespace", 0},
    {"native", M},
    {"new", S},
    {"null", L},
    {"operator", 0},
    {"package", S},
    {"private", A},
    {"protected", A},
    {"public", A},
    {"register", St},
    {"return", S},
    {"short", P},
    {"signed", P},
    {"sizeof", 0},
    {"static", St | M},
    {"strictfp", C},
    {"struct", T},
    {"super", 0},
    {"switch", B},
    {"synchronized", M},
    {"template", 0},
    {"this", 0},
    {"throw", S},
    {"throws", 0},
    {"transient", St},
    {"true", L},
    {"try", B},
    {"typedef", S},
    {"union", T},
    {"unsigned", P},
    {"virtual", M},
    {"void", P},
    {"volatile", St},
    {"while", B},
    {"internal", A},
    {"override", St | M | C},
    {"sealed", St | M | C},
    {"base", 0},
    {"using", S},
    {"get", 0},
    {"set", 0},
    {"bool", P},
    {"string", P},
    {"word", P},
    {"dword", P},
    {"jchar", P},
    {"Date", P},
    {"Time", P},
    {"TimeStamp", P},
    {"Decimal", P},
    {"Numeric", P},
    {"bitfield", St},
    {"selector", St},
    {"zero", L},
    {"primary", St},
    {"index", St},
    {"notNull", St},
    {"parent", St},
    {"unique", St},
    {"ascending", St},
    {"include", St},
    {"variable", C},
    {"packing", C},
    {"padding", 0},
}};

// Flags combine here too: "&" is Bin | Un, 1 + 32 = 33, and "::" is Sep | Mem, 8 + 16 = 24. The
// logical "&&" and "||" are marked Cmp and not Bin, so a test for binary operators alone passes
// over them.
constexpr std::uint16_t Bin = kOperatorBinary;
constexpr std::uint16_t Asg = kOperatorAssignment;
constexpr std::uint16_t Cmp = kOperatorComparison;
constexpr std::uint16_t Sep = kOperatorSeparator;
constexpr std::uint16_t Mem = kOperatorMemberAccess;
constexpr std::uint16_t Un = kOperatorUnary;

// Indexed by id; slot 0 is unused.
constexpr std::array<OperatorRow, kLastCodeOperatorId + 1> kOperators = {{
    {nullptr, 0, 0},     {"!", Un, 10},       {"!=", Cmp, 20},  {"\"", 0, 10},         {"#", 0, 40},
    {"##", 0, 40},       {"%", Bin, 12},      {"%=", Asg, 34},  {"&", Bin | Un, 22},   {"&&", Cmp, 28},
    {"&=", Asg, 34},     {"'", 0, 10},        {"(", Sep, 10},   {")", Sep, 10},        {"*", Bin | Un, 12},
    {"*=", Asg, 34},     {"+", Bin | Un, 14}, {"++", Un, 10},   {"+=", Asg, 34},       {",", Sep, 40},
    {"-", Bin | Un, 14}, {"--", Un, 10},      {"-=", Asg, 34},  {"->", Mem, 10},       {"->*", Mem, 10},
    {".", Mem, 10},      {".*", Mem, 10},     {"...", 0, 10},   {"/", Bin, 12},        {"/*", 0, 10},
    {"//", 0, 10},       {"/=", Asg, 34},     {":", Sep, 32},   {"::", Sep | Mem, 10}, {";", Sep, 40},
    {"<", Cmp, 18},      {"<<", Bin, 16},     {"<<=", Asg, 34}, {"<=", Cmp, 18},       {"=", Asg, 34},
    {"==", Cmp, 20},     {">", Cmp, 18},      {">=", Cmp, 18},  {">>", Bin, 16},       {">>=", Asg, 34},
    {">>>", Bin, 16},    {">>>=", Asg, 34},   {"?", Sep, 32},   {"[", 0, 10},          {"[]", 0, 10},
    {"\\", 0, 10},       {"]", 0, 10},        {"^", Bin, 24},   {"^=", Asg, 34},       {"{", Sep, 40},
    {"|", Bin, 26},      {"|=", Asg, 34},     {"||", Cmp, 30},  {"}", Sep, 40},        {"~", Un, 10},
    {"*/", 0, 10},       {"()", Sep, 10},     {"0x", 0, 10},
}};

// Holds the references that keep the entries alive; the lookup functions hand out plain pointers
// into it. operators[0] stays null, as no operator has id 0.
struct Tables {
    std::array<Ref<CodeKeyword>, kLastCodeKeywordId + 1> keywords;
    std::array<Ref<CodeOperator>, kLastCodeOperatorId + 1> operators;
};

// Built on first use; a function-local static makes the one-time building safe from any
// thread, and entries are never replaced afterwards.
const Tables& tables()
{
    // Should building throw, the static stays uninitialised and the next call starts over, so a
    // half-filled table is never seen.
    static const Tables built = [] {
        Tables t;
        for (int id = 0; id <= kLastCodeKeywordId; ++id) {
            const KeywordRow& row = kKeywords[static_cast<std::size_t>(id)];
            // Ids 0 to 10 become PreKeyword objects, whose constructor sets the flags to 0 itself;
            // a flag written in one of those rows would have no effect.
            t.keywords[static_cast<std::size_t>(id)] = id <= kLastPreKeywordId
                                                           ? make<PreKeyword>(row.text, id)
                                                           : make<CodeKeyword>(row.text, id, row.flags);
        }
        // Starts at 1 because row 0 is a placeholder with a null text.
        for (int id = 1; id <= kLastCodeOperatorId; ++id) {
            const OperatorRow& row = kOperators[static_cast<std::size_t>(id)];
            t.operators[static_cast<std::size_t>(id)] =
                make<CodeOperator>(row.text, id, row.flags, row.precedence);
        }
        return t;
    }();
    return built;
}

} // namespace

// The field call has to fit the member's width: a dword for the 32-bit flags here, a word and a
// byte for the 16-bit flags and 8-bit level of CodeOperator.
void CodeKeyword::declareFields(ObjectFields& fields)
{
    fields.addDword("m_flags", &CodeKeyword::m_flags);
}

void CodeOperator::declareFields(ObjectFields& fields)
{
    fields.addWord("m_flags", &CodeOperator::m_flags);
    fields.addByte("m_precedence", &CodeOperator::m_precedence);
}

void initCodeKeywordTables()
{
    // The result is dropped on purpose; the call matters only for building the tables. Later calls
    // find them ready.
    tables();
}

// Both bounds are checked before indexing, so -1 and 110 give null. The pointer is borrowed: the
// table keeps its own reference, and callers must not delete the entry.
CodeKeyword* getCodeKeyword(int id)
{
    return id >= 0 && id <= kLastCodeKeywordId ? tables().keywords[static_cast<std::size_t>(id)].get()
                                               : nullptr;
}

// Id 0 is refused although its slot exists. buildTables relies on the null for ids above 62 when
// it walks the wider dictionary range.
CodeOperator* getCodeOperator(int id)
{
    return id >= 1 && id <= kLastCodeOperatorId ? tables().operators[static_cast<std::size_t>(id)].get()
                                                : nullptr;
}

String getKeywordText(int id)
{
    // Going through the checked lookup makes a bad id harmless: 110 gives an empty String instead
    // of reading past the array.
    const CodeKeyword* k = getCodeKeyword(id);
    return k ? k->getText() : String();
}

String getOperatorText(int id)
{
    const CodeOperator* op = getCodeOperator(id);
    return op ? op->getText() : String();
}

// Pairs each comparison with its opposite: not (a < b) becomes a >= b, so 35 gives 42 and 42 gives
// 35. Applying it twice returns the id it started from.
int negateComparisonOperator(int operatorId)
{
    switch (operatorId) {
    case kOpNotEqual:
        return kOpEqual;
    case kOpEqual:
        return kOpNotEqual;
    case kOpLess:
        return kOpGreaterEqual;
    case kOpGreaterEqual:
        return kOpLess;
    case kOpLessEqual:
        return kOpGreater;
    case kOpGreater:
        return kOpLessEqual;
    // "&&" and "||" end up here although they carry the comparison flag, since no single operator
    // negates them. Callers have to check for kOpNone before using the result.
    default:
        return kOpNone;
    }
}

// The list is filled on the first call and held by a static reference, so the returned reference
// remains valid. Positions follow the order below, with "Public_Interface" at index 0; these are
// plain strings without keyword ids.
const VectorString& getInterfaceMacroWords()
{
    static const Ref<VectorString> words = [] {
        auto list = make<VectorString>();
        for (const char* word :
             {"Public_Interface", "Private_Interface", "Declare_Object", "Declare_Serial_Object",
              "Declare_ObjectMemory", "Declare_New_Delete", "Declare_Interface_Object",
              "Declare_Interface_Support", "Declare_Interface_Derived", "Begin_Interface_Map",
              "Begin_Interface_Map_Derived", "Interface", "InterfaceEx", "Aggregate", "End_Interface_Map"})
            list->add(word);
        return list;
    }();
    return *words;
}

} // namespace olv::parsing

// Instantiates the class records that the header declares extern, so other sources including it
// link against these.
template class olv::ClassRecord<olv::parsing::CodeKeyword>;
template class olv::ClassRecord<olv::parsing::PreKeyword>;
template class olv::ClassRecord<olv::parsing::CodeOperator>;
