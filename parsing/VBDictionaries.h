// The Visual Basic vocabulary: the keyword table (ids 1 to 106, each with the flag word the VB
// parser tests), the operator table (the C-family ids the code model prints, with VB's own flag
// word), the two dictionaries built from them once per process and shared by every
// VBTokenDictionary, and the form designer's word list, whose positions the form preview reads.
//
// The tables hold one spelling per keyword; VB itself reads keywords in any case. The tokenizer
// keeps a word as written (an editor shows and saves the tokens' texts), and findVBKeyword gives
// the keyword a word of any case stands for, which the parser applies as it reads.
#pragma once

#include "parsing/CodeKeywordTables.h"

#include "platform/runtime/TokenDictionary.h"

#include <cstdint>
#include <string_view>

namespace olv::parsing {

enum VBKeywordId : int {
    kVbFor = 1,
    kVbEach = 2,
    kVbIn = 3,
    kVbTo = 4,
    kVbStep = 5,
    kVbNext = 6,
    kVbIf = 7,
    kVbThen = 8,
    kVbElse = 9,
    kVbDo = 10,
    kVbWhile = 11,
    kVbUntil = 12,
    kVbLoop = 13,
    kVbElseIf = 14,
    kVbGoTo = 15,
    kVbExit = 16,
    kVbSelect = 17,
    kVbCase = 18,
    kVbWith = 19,
    kVbWend = 20,
    kVbAnd = 21,
    kVbOr = 22,
    kVbXor = 23,
    kVbEqv = 24,
    kVbImp = 25,
    kVbNot = 26,
    kVbIs = 27,
    kVbLike = 28,
    kVbMod = 29,
    kVbAddressOf = 30,
    kVbTrue = 31,
    kVbFalse = 32,
    kVbNull = 33,
    kVbNothing = 34,
    kVbMe = 35,
    kVbPublic = 36,
    kVbPrivate = 37,
    kVbFriend = 38,
    kVbStatic = 39,
    kVbWithEvents = 40,
    kVbOn = 41,
    kVbError = 42,
    kVbLocal = 43,
    kVbResume = 44,
    kVbSub = 45,
    kVbFunction = 46,
    kVbEvent = 47,
    kVbEnum = 48,
    kVbType = 49,
    kVbDeclare = 50,
    kVbLib = 51,
    kVbAlias = 52,
    kVbEnd = 53,
    kVbImplements = 54,
    kVbAs = 55,
    kVbByVal = 56,
    kVbByRef = 57,
    kVbParamArray = 58,
    kVbDim = 59,
    kVbOptional = 60,
    kVbReDim = 61,
    kVbPreserve = 62,
    kVbConst = 63,
    kVbByte = 64,
    kVbInteger = 65,
    kVbLong = 66,
    kVbBoolean = 67,
    kVbString = 68,
    kVbVariant = 69,
    kVbSingle = 70,
    kVbDouble = 71,
    kVbCurrency = 72,
    kVbDecimal = 73,
    kVbDate = 74,
    kVbOption = 75,
    kVbExplicit = 76,
    kVbAttribute = 77,
    kVbBegin = 78,
    kVbBeginProperty = 79,
    kVbEndProperty = 80,
    kVbVersion = 81,
    kVbHeaderBegin = 82, // "BEGIN" of a class module's header
    kVbHeaderEnd = 83,   // "END" of a class module's header
    kVbProperty = 84,
    kVbSet = 85,
    kVbGet = 86,
    kVbLet = 87,
    kVbNew = 88,
    kVbCall = 91,
    kVbOpen = 92,
    kVbBinary = 93,
    kVbInput = 94,
    kVbOutput = 95,
    kVbAppend = 96,
    kVbRandom = 97,
    kVbAccess = 98,
    kVbLen = 99,
    kVbRead = 100,
    kVbWrite = 101,
    kVbLock = 102,
    kVbShared = 103,
    kVbLine = 104,
    kVbPrint = 105,
    kVbClose = 106,
};

inline constexpr int kLastVBKeywordId = kVbClose;
// The operator ids beyond the C-family table: the type suffixes "$" and "@".
inline constexpr int kVbOpDollar = 63;
inline constexpr int kVbOpAt = 64;
// VB's line comment "'" takes the id of the C family's "//", which the parser bases take out.
inline constexpr int kVbOpComment = kOpLineComment;
inline constexpr int kVbOpHexPrefix = kOpHexPrefix; // "&H"

// Bits of a VB keyword's flag word.
enum : std::uint32_t {
    kVbStatementStart = 0x0001, // starts a statement and ends the expression in progress
    kVbModifier = 0x0004,       // Public, Private, Friend, Static, WithEvents
    kVbBlockWord = 0x0008,
    kVbBuiltInType = 0x0010,
    kVbConstantWord = 0x0020,  // Const
    kVbLiteral = 0x0100,       // True, False, Null, Nothing
    kVbBareArguments = 0x0200, // a statement whose arguments follow without parentheses
    kVbFunctionName = 0x0400,  // a keyword that is also a function: String, Date, Len
    kVbRecordType = 0x0800,    // Type
    kVbFileMode = 0x1000,      // Binary, Input, Output, Append, Random
    kVbFileAccess = 0x2000,    // Read, Write, Shared
};

// Bits of a VB operator's flag word.
enum : std::uint16_t {
    kVbOpArithmetic = 0x01,
    kVbOpAssignment = 0x02,
    kVbOpComparison = 0x04,
    kVbOpBracket = 0x08,
    kVbOpMember = 0x10,
    kVbOpTypeSuffix = 0x20,
};

class VBKeyword : public Extends<VBKeyword, Keyword> {
public:
    static constexpr const char* s_className = "VBKeyword";
    VBKeyword() = default;
    VBKeyword(String text, int id, std::uint32_t flags) : Extends(std::move(text), id), m_flags(flags) {}

    std::uint32_t getFlags() const { return m_flags; }
    bool hasFlag(std::uint32_t bit) const { return (m_flags & bit) != 0; }
    static void declareFields(ObjectFields& fields);

private:
    std::uint32_t m_flags = 0;
};

// Builds both tables and both shared dictionaries, once per process (safe from any thread).
void initVBDictionaries();
// The keyword of an id from 1 to 106; none for an empty slot (89, 90) and outside the table.
VBKeyword* getVBKeyword(int id);
// The operator of an id from 1 to 65; none for an id the table does not fill.
CodeOperator* getVBOperator(int id);
// The keyword a word stands for in any case of its letters; 0 for none. "BEGIN" and "END" in
// capitals are the class-module header's words (82, 83), every other spelling of them is
// "Begin" (78) or "End" (53); "VERSION" is a keyword in capitals only.
int findVBKeyword(std::string_view word);
// The keyword's flag word (0 for a token that is no VB keyword).
std::uint32_t vbKeywordFlags(Token token);
// The operator's flag word (0 for a token that is no VB operator).
std::uint16_t vbOperatorFlags(Token token);
// The type keyword a type-suffix character stands for ("&" Long, "$" String, "%" Integer,
// "!" Single, "#" Double, "@" Currency); 0 for any other token.
int vbSuffixType(Token suffix);

// A tokenized document's VB dictionary: the shared keyword and operator dictionaries, names
// numbered from 66 without an upper bound.
class VBTokenDictionary : public Extends<VBTokenDictionary, TokenDictionary> {
public:
    static constexpr const char* s_className = "VBTokenDictionary";
    VBTokenDictionary();
};

// The form designer's 35 words in their fixed order: 0 "init", 1-9 control types, 10-34
// property names ("Caption" at 10, "BorderStyle" at 34).
const VectorString& getVBFormWords();
// The dictionary's tokens of the form words, in list order.
Ref<TokenArray> getVBFormWordTokens(TokenDictionary& dictionary);
// The dictionary's tokens of the runtime's interface macro words, in list order.
Ref<TokenArray> getInterfaceMacroTokens(TokenDictionary& dictionary);

} // namespace olv::parsing

extern template class olv::ClassRecord<olv::parsing::VBKeyword>;
extern template class olv::ClassRecord<olv::parsing::VBTokenDictionary>;
