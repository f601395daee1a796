/*
 * Holds the fixed Visual Basic vocabulary, keywords and operators with their ids and flags, and
 * answers look-ups by id, by spelling and by token. Two constant row tables are turned once, on
 * first use, into shared objects that sit both in arrays indexed by id and in the dictionaries
 * handed to each VBTokenDictionary. The look-ups go through that one set of tables, so the order
 * in which callers reach them does not matter. Word lists for form files and interface macros are
 * turned into tokens on request, against the dictionary the caller passes in.
 */
#include "parsing/VBDictionaries.h"

#include "platform/runtime/AsciiChar.h"
#include "platform/runtime/ObjectFields.h"

#include <array>
#include <string>
#include <unordered_map>

namespace olv::parsing {

namespace {

// The id is also the slot the keyword takes in Tables, so it must be unique and below
// kKeywordSlots: a second row with the same id would replace the first object, while byLowerCase
// would still map both spellings to that id.
struct KeywordRow {
    int id;
    const char* text;
    std::uint32_t flags;
};

// Short forms of the header's flag bits for the table below, joined with "|" where a word has
// several roles: "For" is S | B, "String" is T | F. Type and Const each carry a further bit that
// has no short form.
constexpr std::uint32_t S = kVbStatementStart;
constexpr std::uint32_t M = kVbModifier;
constexpr std::uint32_t B = kVbBlockWord;
constexpr std::uint32_t T = kVbBuiltInType;
constexpr std::uint32_t L = kVbLiteral;
constexpr std::uint32_t A = kVbBareArguments;
constexpr std::uint32_t F = kVbFunctionName;
constexpr std::uint32_t Fm = kVbFileMode;
constexpr std::uint32_t Fa = kVbFileAccess;

// Ids 89 and 90 have no word.
constexpr KeywordRow kKeywords[] = {
    {1, "For", S | B},
    {2, "Each", 0},
    {3, "In", 0},
    {4, "To", 0},
    {5, "Step", 0},
    {6, "Next", S | B},
    {7, "If", S | B},
    {8, "Then", 0},
    {9, "Else", S | B},
    {10, "Do", S | B},
    {11, "While", B},
    {12, "Until", 0},
    {13, "Loop", S | B},
    {14, "ElseIf", S | B},
    {15, "GoTo", S},
    {16, "Exit", S},
    {17, "Select", S | B},
    {18, "Case", S | B},
    {19, "With", S},
    {20, "Wend", S},
    {21, "And", 0},
    {22, "Or", 0},
    {23, "Xor", 0},
    {24, "Eqv", 0},
    {25, "Imp", 0},
    {26, "Not", 0},
    {27, "Is", 0},
    {28, "Like", 0},
    {29, "Mod", 0},
    {30, "AddressOf", 0},
    {31, "True", L},
    {32, "False", L},
    {33, "Null", L},
    {34, "Nothing", L},
    {35, "Me", 0},
    {36, "Public", S | M},
    {37, "Private", S | M},
    {38, "Friend", S | M},
    {39, "Static", S | M},
    {40, "WithEvents", S | M},
    {41, "On", 0},
    {42, "Error", 0},
    {43, "Local", 0},
    {44, "Resume", 0},
    {45, "Sub", S},
    {46, "Function", S},
    {47, "Event", S},
    {48, "Enum", S},
    {49, "Type", S | kVbRecordType},
    {50, "Declare", S},
    {51, "Lib", 0},
    {52, "Alias", 0},
    {53, "End", S},
    {54, "Implements", 0},
    {55, "As", 0},
    {56, "ByVal", 0},
    {57, "ByRef", 0},
    {58, "ParamArray", 0},
    {59, "Dim", S},
    {60, "Optional", 0},
    {61, "ReDim", S | A},
    {62, "Preserve", 0},
    {63, "Const", kVbConstantWord},
    {64, "Byte", T},
    {65, "Integer", T},
    {66, "Long", T},
    {67, "Boolean", T},
    {68, "String", T | F},
    {69, "Variant", T},
    {70, "Single", T},
    {71, "Double", T},
    {72, "Currency", T},
    {73, "Decimal", T},
    {74, "Date", T | F},
    {75, "Option", 0},
    {76, "Explicit", 0},
    {77, "Attribute", 0},
    {78, "Begin", S},
    {79, "BeginProperty", S},
    {80, "EndProperty", S},
    {81, "VERSION", S},
    {82, "BEGIN", S},
    {83, "END", S},
    {84, "Property", S},
    {85, "Set", 0},
    {86, "Get", 0},
    {87, "Let", 0},
    {88, "New", 0},
    {91, "Call", S},
    {92, "Open", S | A},
    {93, "Binary", Fm},
    {94, "Input", A | Fm},
    {95, "Output", Fm},
    {96, "Append", Fm},
    {97, "Random", Fm},
    {98, "Access", 0},
    {99, "Len", F},
    {100, "Read", Fa},
    {101, "Write", Fa},
    {102, "Lock", 0},
    {103, "Shared", Fa},
    {104, "Line", S | A},
    {105, "Print", S | A},
    {106, "Close", S | A},
};

// The flags are bits and may be combined: "%" and "&" have 0x21, which is the type suffix bit 0x20
// together with the 0x01 that "*" and "+" carry.
struct OperatorRow {
    int id;
    const char* text;
    std::uint16_t flags;
};

// "#" is made twice, as a bracket and then as a type suffix; the second one stays.
constexpr OperatorRow kOperators[] = {
    {12, "(", 0x08},  {13, ")", 0x08}, {48, "[", 0x08},  {51, "]", 0x08},  {54, "{", 0x08},  {58, "}", 0x08},
    {4, "#", 0x08},   {19, ",", 0x08}, {32, ":", 0x08},  {25, ".", 0x10},  {1, "!", 0x20},   {2, "<>", 0x04},
    {3, "\"", 0},     {6, "%", 0x21},  {8, "&", 0x21},   {9, "&&", 0x04},  {14, "*", 0x01},  {16, "+", 0x01},
    {20, "-", 0x01},  {28, "/", 0x01}, {30, "'", 0},     {35, "<", 0x04},  {38, "<=", 0x04}, {39, "=", 0x06},
    {40, "==", 0x04}, {41, ">", 0x04}, {42, ">=", 0x04}, {50, "\\", 0x01}, {52, "^", 0x01},  {57, "||", 0x04},
    {62, "&H", 0},    {4, "#", 0x20},  {63, "$", 0x20},  {64, "@", 0x20},
};

// Ids index the array directly, so slot 0 stays empty, as do 89, 90 and 107. Id 0 can therefore
// mean "no keyword" throughout.
constexpr std::size_t kKeywordSlots = kLastVBKeywordId + 2; // 108: 0 to 107
constexpr std::size_t kOperatorSlots = kLastOperatorDictionaryId + 1;

// Owns every keyword and operator object for the whole run. The arrays and the dictionaries refer
// to the same objects, so a keyword found by spelling is the one its id leads to.
struct Tables {
    std::array<Ref<VBKeyword>, kKeywordSlots> keywords;
    std::array<Ref<CodeOperator>, kOperatorSlots> operators;
    Ref<KeywordDictionary> keywordDictionary;
    Ref<OperatorDictionary> operatorDictionary;
    // Lower-case spelling to id, for words written in another case than the table's.
    std::unordered_map<std::string, int> byLowerCase;
};

// Built on first use; a function-local static makes it safe from any thread.
const Tables& tables()
{
    static const Tables built = [] {
        Tables t;
        for (const KeywordRow& row : kKeywords)
            t.keywords[static_cast<std::size_t>(row.id)] = make<VBKeyword>(row.text, row.id, row.flags);
        // Both "#" rows write slot 4 and the later one wins. The dictionary is filled from the
        // slots further down, not from these rows, so it receives a single "#", the one with flags
        // 0x20.
        for (const OperatorRow& row : kOperators) {
            auto op = make<CodeOperator>(row.text, row.id, row.flags, 0);
            t.operators[static_cast<std::size_t>(row.id)] = op;
        }

        // Filled from the slots in rising id order; the empty ones must be skipped, as they hold
        // null references.
        t.keywordDictionary = make<KeywordDictionary>(128);
        t.keywordDictionary->setIdRange(1, kLastVBKeywordId);
        for (const Ref<VBKeyword>& keyword : t.keywords)
            if (keyword)
                t.keywordDictionary->add(Ref<Keyword>(keyword));
        t.keywordDictionary->setShared(true);

        t.operatorDictionary = make<OperatorDictionary>(64);
        t.operatorDictionary->setIdRange(1, kLastOperatorDictionaryId);
        for (const Ref<CodeOperator>& op : t.operators)
            if (op)
                t.operatorDictionary->add(Ref<Keyword>(op));
        t.operatorDictionary->setIdentifierChars("_");
        t.operatorDictionary->setShared(true);

        // The header's VERSION, BEGIN and END are its words in capitals only.
        for (const KeywordRow& row : kKeywords)
            if (row.id != kVbHeaderBegin && row.id != kVbHeaderEnd && row.id != kVbVersion)
                t.byLowerCase.emplace(asciiLowerCase(row.text), row.id);
        return t;
    }();
    return built;
}

// Gives one token per word in list order, so index i of the result belongs to word i. The tokens
// come from the dictionary passed in and are to be used with it.
Ref<TokenArray> wordTokens(const VectorString& words, TokenDictionary& dictionary)
{
    auto tokens = make<TokenArray>();
    for (const String& word : words)
        tokens->add(dictionary.getToken(word.view()));
    return tokens;
}

} // namespace

void VBKeyword::declareFields(ObjectFields& fields)
{
    fields.addDword("m_flags", &VBKeyword::m_flags);
}

// Builds the tables now instead of at the first look-up; later calls find them built and do
// nothing.
void initVBDictionaries()
{
    tables();
}

// Null for an id outside the table and for the empty slots 0, 89, 90 and 107, so callers must test
// the result. The table keeps ownership of the object.
VBKeyword* getVBKeyword(int id)
{
    return id >= 0 && static_cast<std::size_t>(id) < kKeywordSlots
               ? tables().keywords[static_cast<std::size_t>(id)].get()
               : nullptr;
}

// Null also for ids inside the range that no operator row uses, such as 5 or 7.
CodeOperator* getVBOperator(int id)
{
    return id >= 0 && static_cast<std::size_t>(id) < kOperatorSlots
               ? tables().operators[static_cast<std::size_t>(id)].get()
               : nullptr;
}

// Returns the keyword's id, or 0 for any other word. The exact spelling is tried first, and this
// order tells the header words from the statements: "END" gives 83, while "end" misses the
// dictionary and gives 53 through the lower-case map. "dim" gives 59 the same way, but "Version"
// gives 0, because VERSION counts in capitals only.
int findVBKeyword(std::string_view word)
{
    const Tables& t = tables();
    // The length limit below applies only after this look-up. The longest keyword now is
    // BeginProperty with 13 characters; one longer than 16 would be found in its exact spelling
    // alone unless the limit is raised.
    if (const Keyword* exact = t.keywordDictionary->find(word))
        return exact->getId();
    // Keywords are short: a longer word is a name without a look-up.
    if (word.empty() || word.size() > 16)
        return 0;
    const auto it = t.byLowerCase.find(asciiLowerCase(word));
    return it == t.byLowerCase.end() ? 0 : it->second;
}

// Reads the flags by the token's id, so the token must come from a VB dictionary. Names, operators
// and ids without a keyword give 0, which lets callers test a bit without checking the kind first.
std::uint32_t vbKeywordFlags(Token token)
{
    const VBKeyword* keyword = token.isKeyword() ? getVBKeyword(token.getId()) : nullptr;
    return keyword ? keyword->getFlags() : 0;
}

std::uint16_t vbOperatorFlags(Token token)
{
    const CodeOperator* op = token.isOperator() ? getVBOperator(token.getId()) : nullptr;
    return op ? op->getFlags() : 0;
}

// Maps a type suffix to the keyword id of the type it stands for, so "Count&" reads as Long and
// "Name$" as String. The operator constants are the shared C-family names for the same characters:
// kOpAnd is "&", kOpModulo "%" and kOpNot "!". Any other token gives 0, which is no keyword id. A
// new suffix needs a case here as well as its 0x20 flag in kOperators.
int vbSuffixType(Token suffix)
{
    switch (suffix.isOperator() ? suffix.getId() : 0) {
    case kOpAnd:
        return kVbLong;
    case kVbOpDollar:
        return kVbString;
    case kOpModulo:
        return kVbInteger;
    case kOpNot:
        return kVbSingle;
    case kOpHash:
        return kVbDouble;
    case kVbOpAt:
        return kVbCurrency;
    default:
        return 0;
    }
}

// Every instance works on the same two dictionaries, so a keyword or operator id means the same in
// each, and getVBKeyword and getVBOperator can resolve tokens from any of them.
VBTokenDictionary::VBTokenDictionary() : Extends(tables().keywordDictionary, tables().operatorDictionary)
{
    setNameIdRange(kFirstNameId);
}

// Built once and kept for the run, so the returned reference stays valid. Positions count from 0
// in the order written: "init" is 0, "Form" 1 and "Left" 11. Inserting a word shifts those after
// it, here and in the token array made from the list.
const VectorString& getVBFormWords()
{
    static const Ref<VectorString> words = [] {
        auto list = make<VectorString>();
        for (const char* word :
             {"init",          "Form",      "CommandButton", "Label",        "TextBox",    "CheckBox",
              "OptionButton",  "ListBox",   "Frame",         "PictureBox",   "Caption",    "Left",
              "Top",           "Width",     "Height",        "TabIndex",     "BackColor",  "Enabled",
              "ClientLeft",    "ClientTop", "ClientWidth",   "ClientHeight", "ScaleWidth", "ScaleHeight",
              "Name",          "Size",      "Charset",       "Weight",       "Underline",  "Italic",
              "Strikethrough", "MaxLength", "MultiLine",     "ScrollBars",   "BorderStyle"})
            list->add(word);
        return list;
    }();
    return *words;
}

Ref<TokenArray> getVBFormWordTokens(TokenDictionary& dictionary)
{
    return wordTokens(getVBFormWords(), dictionary);
}

// Makes a new array on each call, as getVBFormWordTokens does, because the tokens depend on the
// dictionary given.
Ref<TokenArray> getInterfaceMacroTokens(TokenDictionary& dictionary)
{
    return wordTokens(getInterfaceMacroWords(), dictionary);
}

} // namespace olv::parsing

// The class records of both types are instantiated here, while registerVBTokenizerClasses in
// TokenizerVB.cpp registers them together with the tokenizer.
template class olv::ClassRecord<olv::parsing::VBKeyword>;
template class olv::ClassRecord<olv::parsing::VBTokenDictionary>;
