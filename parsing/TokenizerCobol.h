// The tokenizer of COBOL sources (file kind 10: .cbl, .cob, .cpy, .sqb). Its dictionary knows 86
// upper-case words, matched whatever their case, and 15 operators; "-" and "_" stand inside
// names, so "WORKING-STORAGE" and "END-IF" are one word each. Literals in double quotes and in
// apostrophes end at their partner on the row (a doubled quote stands for itself inside), and
// "==" pseudo-text at the next "==" on the row.
//
// Source layout. Fixed form is the default: columns 1 to 6 (sequence area) and 73 onward
// (identification area) are no code and come out as white space; "*" or "/" in column 7 makes
// the row a comment, as do the debugging lines "D" and "d"; "-" in column 7 continues the
// previous row (a line-continuation token), and a literal left open at column 72 of a row that
// the next row continues is one string token to the end of the code area. Tabs advance to the
// next multiple of eight columns. Free form has none of the areas. A file is free form when a
// directive says so (">>SOURCE FORMAT IS FREE", "$SET SOURCEFORMAT"FREE""; ">>SOURCE FIXED"
// switches back) or when some row has in column 7 a character no fixed-form row may have
// there. In both forms "*>" starts a comment to the end of the code area, and a compiler
// directive row (">>" or "$" first) is a comment token. Any other "*" is the operator 30,
// multiplication.
//
// Every token reads back as the file has it, except that a keyword written in lower case reads
// back in the table's spelling. Id 8 reads "REMAINDER"; the table's "REMINDER" and the long form
// "CORRESPONDING" are names to the tokenizer, which the parser reads as 8 and 11.
#pragma once

#include "parsing/TextKindTokenizers.h"

#include <cstdint>
#include <vector>

namespace olv::parsing {

// Operator ids of the COBOL dictionary (the shared C-family numbering).
enum CobolOperatorId : int {
    kCobolNotEqual = 2, // "<>"
    kCobolQuote = 3,    // the double quote, and "==" (pseudo-text)
    kCobolApostrophe = 11,
    kCobolOpenParen = 12,
    kCobolCloseParen = 13,
    kCobolComma = 19,
    kCobolPeriod = 25,
    kCobolStar = 30,
    kCobolColon = 32,
    kCobolLess = 35,
    kCobolLessEqual = 38,
    kCobolEqual = 40,
    kCobolGreater = 41,
    kCobolGreaterEqual = 42,
    kCobolLastOperatorId = 65,
};

// Keyword ids the parser tests by number.
enum CobolWordId : int {
    kCobolAdd = 1,
    kCobolSubtract = 2,
    kCobolDivide = 3,
    kCobolMultiply = 4,
    kCobolGiving = 5,
    kCobolInto = 6,
    kCobolBy = 7,
    kCobolRemainder = 8,
    kCobolCompute = 9,
    kCobolMove = 10,
    kCobolCorr = 11,
    kCobolAnd = 12,
    kCobolOr = 13,
    kCobolEqualWord = 14,
    kCobolEquals = 15,
    kCobolNot = 16,
    kCobolIs = 17,
    kCobolGreaterWord = 18,
    kCobolLessWord = 19,
    kCobolThan = 20,
    kCobolExec = 21,
    kCobolSql = 22,
    kCobolEndExec = 23,
    kCobolBinary = 27,
    kCobolCall = 39,
    kCobolUsing = 40,
    kCobolGo = 41,
    kCobolGoTo = 42,
    kCobolGoback = 43,
    kCobolPerform = 44,
    kCobolEndPerform = 45,
    kCobolThru = 46,
    kCobolUntil = 47,
    kCobolWhile = 48,
    kCobolVarying = 49,
    kCobolWith = 50,
    kCobolTest = 51,
    kCobolBefore = 52,
    kCobolAfter = 53,
    kCobolIf = 54,
    kCobolElse = 55,
    kCobolEndIf = 56,
    kCobolContinue = 57,
    kCobolDisplay = 36,
    kCobolAccept = 37,
    kCobolThen = 64,
    kCobolPic = 65,
    kCobolPointer = 66,
    kCobolValue = 67,
    kCobolOccurs = 68,
    kCobolTimes = 69,
    kCobolSpaces = 71,
    kCobolZeros = 72,
    kCobolZero = 73,
    kCobolLowValues = 74,
    kCobolHighValues = 75,
    kCobolTo = 76,
    kCobolFrom = 77,
    kCobolOf = 78,
    kCobolDivision = 83,
    kCobolIdentification = 84,
    kCobolData = 85,
    kCobolProcedure = 86,
    kCobolSection = 87,
    kCobolLinkage = 88,
    kCobolWorkingStorage = 89,
    kCobolLastWordId = 89,
};

// A word of the COBOL dictionary. Bit 0 of "m_flags" marks the words that begin a statement or
// a division or section header: the parser ends the statement it reads in front of them.
class CobolKeyword : public Extends<CobolKeyword, Keyword> {
public:
    static constexpr const char* s_className = "CobolKeyword";
    static constexpr std::uint32_t kStatementStart = 1;

    CobolKeyword() = default;
    CobolKeyword(String text, int id, std::uint32_t flags) : Extends(std::move(text), id), m_flags(flags) {}

    std::uint32_t getFlags() const { return m_flags; }
    bool startsStatement() const { return (m_flags & kStatementStart) != 0; }

    static void declareFields(ObjectFields& fields);

private:
    std::uint32_t m_flags = 0;
};

class CobolTokenDictionary : public TextKindDictionary<CobolTokenDictionary> {
public:
    static constexpr const char* s_className = "CobolTokenDictionary";
    // On the shared tables: keywords 1 to 89 matched ignoring case, operators 1 to 65, names
    // from 66.
    CobolTokenDictionary();
};

class TokenizerCobol : public TextKindTokenizer<TokenizerCobol, CobolTokenDictionary> {
public:
    static constexpr const char* s_className = "TokenizerCobol";

    TokenizerCobol();

    Token nextToken() override;
    // Whether the rows read last were taken as free form.
    bool isFreeForm() const { return m_free; }

protected:
    // Every token is this class's own: the areas of a row decide what its text is.
    bool isPlainPlace() const override { return false; }
    // Looks at the whole text once to tell fixed form from free form; the text stays as it is.
    void decodeInput(std::vector<std::uint8_t>& bytes) override;

private:
    // Where the areas of the current row lie, as byte offsets in it.
    struct RowAreas {
        int codeStart = 0; // after the sequence area and the indicator
        int codeEnd = 0;   // before the identification area
        int indicator = -1;
        bool comment = false;   // the whole code area is a comment
        bool directive = false; // a compiler directive from codeStart on
    };
    void enterRow();
    Token areaToken(int end, bool comment);
    Token codeToken();
    Token literalToken(int start, int end);
    // Whether the row after the current one is a fixed-form continuation row.
    bool nextRowContinues();
    // Looks at a directive row for a change of source form.
    void readDirective(std::string_view text);

    const std::vector<std::uint8_t>* m_text = nullptr;
    bool m_freeAtStart = false;
    bool m_free = false;
    // PIC or PICTURE (and IS) came last: the next word is a picture string, read as one name.
    bool m_afterPicture = false;
    std::uint64_t m_rowSerial = ~std::uint64_t{0};
    RowAreas m_areas;
};

// The table's entry of a keyword id (1 to 89), or none: ids 24 to 26 and every id outside the
// table have none.
CobolKeyword* getCobolKeyword(int id);

// Whether the first rows of a text are free-form COBOL, by the rule the tokenizer applies to a
// whole input: a row up to the first form directive has in column 7 what fixed form forbids
// there. A directive switches the form from its own row on.
bool isFreeFormCobol(std::string_view text);

// Registers CobolKeyword with its field, then TokenizerCobol and CobolTokenDictionary. A second
// call changes nothing.
void registerTokenizerCobol();

} // namespace olv::parsing

extern template class olv::ClassRecord<olv::parsing::CobolKeyword>;
extern template class olv::ClassRecord<olv::parsing::CobolTokenDictionary>;
extern template class olv::ClassRecord<olv::parsing::TokenizerCobol>;
