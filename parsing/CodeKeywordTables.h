// The C-family vocabulary shared by every C-like language the system reads or writes: the
// keyword table (preprocessor words 0 to 10, keywords 11 to 109, each with category flags)
// and the operator table (ids 1 to 62, each with operator flags and a binding level). The ids
// are a contract between the tokenizers, the parsers, the code model and the decompilers: a
// token's id is its table id, and every token dictionary of the system numbers its operators
// the same way. The tables are built once per process and never change afterwards.
#pragma once

#include "platform/runtime/Collections.h"
#include "platform/runtime/KeywordDictionary.h"

#include <cstdint>

namespace olv::parsing {

// Keyword ids: the preprocessor words, then the C, C++ and Java words in alphabetical order
// (11 to 79), the C# additions (80 to 88), further type names (89 to 96) and the words of the
// structure-definition language (97 to 109).
enum CodeKeywordId : int {
    kPreDefine = 0,
    kPreElif = 1,
    kPreElse = 2,
    kPreEndif = 3,
    kPreError = 4,
    kPreIf = 5,
    kPreIfdef = 6,
    kPreIfndef = 7,
    kPreInclude = 8,
    kPrePragma = 9,
    kPreUndef = 10,
    kKwAbstract = 11,
    kKwAsm = 12,
    kKwAuto = 13,
    kKwBoolean = 14,
    kKwBreak = 15,
    kKwByte = 16,
    kKwCase = 17,
    kKwCatch = 18,
    kKwChar = 19,
    kKwClass = 20,
    kKwConst = 21,
    kKwContinue = 22,
    kKwDefault = 23,
    kKwDelete = 24,
    kKwDo = 25,
    kKwDouble = 26,
    kKwElse = 27,
    kKwEnum = 28,
    kKwExtends = 29,
    kKwExtern = 30,
    kKwFalse = 31,
    kKwFinal = 32,
    kKwFinally = 33,
    kKwFloat = 34,
    kKwFor = 35,
    kKwFriend = 36,
    kKwGoto = 37,
    kKwIf = 38,
    kKwImplements = 39,
    kKwImport = 40,
    kKwInline = 41,
    kKwInstanceof = 42,
    kKwInt = 43,
    kKwInterface = 44,
    kKwLong = 45,
    kKwNamespace = 46,
    kKwNative = 47,
    kKwNew = 48,
    kKwNull = 49,
    kKwOperator = 50,
    kKwPackage = 51,
    kKwPrivate = 52,
    kKwProtected = 53,
    kKwPublic = 54,
    kKwRegister = 55,
    kKwReturn = 56,
    kKwShort = 57,
    kKwSigned = 58,
    kKwSizeof = 59,
    kKwStatic = 60,
    kKwStrictfp = 61,
    kKwStruct = 62,
    kKwSuper = 63,
    kKwSwitch = 64,
    kKwSynchronized = 65,
    kKwTemplate = 66,
    kKwThis = 67,
    kKwThrow = 68,
    kKwThrows = 69,
    kKwTransient = 70,
    kKwTrue = 71,
    kKwTry = 72,
    kKwTypedef = 73,
    kKwUnion = 74,
    kKwUnsigned = 75,
    kKwVirtual = 76,
    kKwVoid = 77,
    kKwVolatile = 78,
    kKwWhile = 79,
    kKwInternal = 80,
    kKwOverride = 81,
    kKwSealed = 82,
    kKwBase = 83,
    kKwUsing = 84,
    kKwGet = 85,
    kKwSet = 86,
    kKwBool = 87,
    kKwString = 88,
    kKwWord = 89,
    kKwDword = 90,
    kKwJchar = 91,
    kKwDate = 92,
    kKwTime = 93,
    kKwTimeStamp = 94,
    kKwDecimal = 95,
    kKwNumeric = 96,
    kKwBitfield = 97,
    kKwSelector = 98,
    kKwZero = 99,
    kKwPrimary = 100,
    kKwIndex = 101,
    kKwNotNull = 102,
    kKwParent = 103,
    kKwUnique = 104,
    kKwAscending = 105,
    kKwInclude = 106,
    kKwVariable = 107,
    kKwPacking = 108,
    kKwPadding = 109,
};

inline constexpr int kLastPreKeywordId = kPreUndef;
inline constexpr int kLastCodeKeywordId = kKwPadding;

// Operator ids. No operator has id 0; the operator dictionaries span 1 to 65, so names of a
// C-family dictionary are numbered from 66.
enum CodeOperatorId : int {
    kOpNone = 0,
    kOpNot = 1,                       // !
    kOpNotEqual = 2,                  // !=
    kOpDoubleQuote = 3,               // "
    kOpHash = 4,                      // #
    kOpHashHash = 5,                  // ##
    kOpModulo = 6,                    // %
    kOpModuloAssign = 7,              // %=
    kOpAnd = 8,                       // &
    kOpLogicalAnd = 9,                // &&
    kOpAndAssign = 10,                // &=
    kOpApostrophe = 11,               // '
    kOpOpenParen = 12,                // (
    kOpCloseParen = 13,               // )
    kOpMultiply = 14,                 // *
    kOpMultiplyAssign = 15,           // *=
    kOpPlus = 16,                     // +
    kOpIncrement = 17,                // ++
    kOpPlusAssign = 18,               // +=
    kOpComma = 19,                    // ,
    kOpMinus = 20,                    // -
    kOpDecrement = 21,                // --
    kOpMinusAssign = 22,              // -=
    kOpArrow = 23,                    // ->
    kOpArrowStar = 24,                // ->*
    kOpDot = 25,                      // .
    kOpDotStar = 26,                  // .*
    kOpEllipsis = 27,                 // ...
    kOpDivide = 28,                   // /
    kOpCommentStart = 29,             // /*
    kOpLineComment = 30,              // //
    kOpDivideAssign = 31,             // /=
    kOpColon = 32,                    // :
    kOpScope = 33,                    // ::
    kOpSemicolon = 34,                // ;
    kOpLess = 35,                     // <
    kOpShiftLeft = 36,                // <<
    kOpShiftLeftAssign = 37,          // <<=
    kOpLessEqual = 38,                // <=
    kOpAssign = 39,                   // =
    kOpEqual = 40,                    // ==
    kOpGreater = 41,                  // >
    kOpGreaterEqual = 42,             // >=
    kOpShiftRight = 43,               // >>
    kOpShiftRightAssign = 44,         // >>=
    kOpUnsignedShiftRight = 45,       // >>>
    kOpUnsignedShiftRightAssign = 46, // >>>=
    kOpQuestion = 47,                 // ?
    kOpOpenBracket = 48,              // [
    kOpBrackets = 49,                 // []
    kOpBackslash = 50,                // a single backslash
    kOpCloseBracket = 51,             // ]
    kOpXor = 52,                      // ^
    kOpXorAssign = 53,                // ^=
    kOpOpenBrace = 54,                // {
    kOpOr = 55,                       // |
    kOpOrAssign = 56,                 // |=
    kOpLogicalOr = 57,                // ||
    kOpCloseBrace = 58,               // }
    kOpComplement = 59,               // ~
    kOpCommentEnd = 60,               // */
    kOpCall = 61,                     // ()
    kOpHexPrefix = 62,                // 0x
};

inline constexpr int kLastCodeOperatorId = kOpHexPrefix;
// The id range of every operator dictionary of the system, and the first id of its names.
inline constexpr int kLastOperatorDictionaryId = 65;
inline constexpr int kFirstNameId = kLastOperatorDictionaryId + 1;

// Keyword categories, bits of CodeKeyword::getFlags.
enum : std::uint32_t {
    kKeywordStatement = 1,
    kKeywordTypeDeclaration = 2,
    kKeywordAccess = 4,
    kKeywordBlockStatement = 8,
    kKeywordPrimitiveType = 16,
    kKeywordStorageModifier = 32,
    kKeywordMethodModifier = 64,
    kKeywordClassModifier = 128,
    kKeywordLiteral = 256,
};

// Operator flags, bits of CodeOperator::getFlags.
enum : std::uint16_t {
    kOperatorBinary = 1,
    kOperatorAssignment = 2,
    kOperatorComparison = 4, // comparison or logical: yields a truth value
    kOperatorSeparator = 8,
    kOperatorMemberAccess = 16,
    kOperatorUnary = 32,
};

// A keyword of the shared table: its categories beside text and id.
class CodeKeyword : public Extends<CodeKeyword, Keyword> {
public:
    static constexpr const char* s_className = "CodeKeyword";
    CodeKeyword() = default;
    CodeKeyword(String text, int id, std::uint32_t flags) : Extends(std::move(text), id), m_flags(flags) {}

    std::uint32_t getFlags() const { return m_flags; }
    bool hasFlag(std::uint32_t category) const { return (m_flags & category) != 0; }
    static void declareFields(ObjectFields& fields);

private:
    std::uint32_t m_flags = 0;
};

// A preprocessor word ("#define"): a keyword without categories.
class PreKeyword : public Extends<PreKeyword, CodeKeyword> {
public:
    static constexpr const char* s_className = "PreKeyword";
    PreKeyword() = default;
    PreKeyword(String text, int id) : Extends(std::move(text), id, 0) {}
};

// An operator of the shared table with its flags and binding level (a smaller level binds
// tighter). Its kind byte is the runtime's operator kind, so that its token is an operator.
class CodeOperator : public Extends<CodeOperator, Keyword> {
public:
    static constexpr const char* s_className = "CodeOperator";
    CodeOperator() { setKind(kOperatorKind); }
    CodeOperator(String text, int id, std::uint16_t flags, std::uint8_t precedence)
        : Extends(std::move(text), id, kOperatorKind), m_flags(flags), m_precedence(precedence)
    {}

    std::uint16_t getFlags() const { return m_flags; }
    bool hasFlag(std::uint16_t flag) const { return (m_flags & flag) != 0; }
    int getPrecedence() const { return m_precedence; }
    static void declareFields(ObjectFields& fields);

private:
    std::uint16_t m_flags = 0;
    std::uint8_t m_precedence = 0;
};

// Builds the keyword table, then the operator table, each once. Safe from several threads.
void initCodeKeywordTables();
// The entry of a keyword id from 0 to 109 (a PreKeyword for 0 to 10); none outside.
CodeKeyword* getCodeKeyword(int id);
// The entry of an operator id from 1 to 62; none for 0 and every other id.
CodeOperator* getCodeOperator(int id);
// The texts by id; empty when the table has no entry for the id.
String getKeywordText(int id);
String getOperatorText(int id);
// The comparison that is true exactly when the given one is false ("==" and "!=", "<" and
// ">=", "<=" and ">"), both ways; 0 for every other id.
int negateComparisonOperator(int operatorId);
// The object runtime's class- and interface-declaration macros, in their fixed order, which
// the C++ side recognises and writes.
const VectorString& getInterfaceMacroWords();

} // namespace olv::parsing

extern template class olv::ClassRecord<olv::parsing::CodeKeyword>;
extern template class olv::ClassRecord<olv::parsing::PreKeyword>;
extern template class olv::ClassRecord<olv::parsing::CodeOperator>;
