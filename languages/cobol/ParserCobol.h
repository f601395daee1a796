// The COBOL parser: programs and copybooks (file kind 10) into the C-like code model, as an
// ObjectFileC. It never rejects a file: what it does not model becomes an UnknownExpressionC
// holding the statement's tokens, or a comment, so every word of the source is in the tree.
//
// Data division: a level-numbered entry with subordinate entries (a higher level follows it)
// becomes a ClassC named by its data name, its level (or level, OCCURS, count, TIMES) as its
// "other" token; an elementary entry a VariableC typed with the whole picture string (TypePIC) or
// a pointer, whose "other" token is the group of its level and clause tokens, shown before it as a
// comment; with VALUE a VariableInitializerC. Levels 77 and 78 stand at the top like 01; levels
// 66 and 88 never open or close a group. A lower or equal level, a section or division header, or
// an FD/SD entry closes the open groups. A level number is one only first in a sentence outside
// the procedure division; an entry whose level a reserved word follows (in the screen section
// also a screen clause word) is a FILLER. Level 78 and "01 name CONSTANT AS value" entries are
// constants (a const VariableC), whose values size the pictures ("X(MAX-LEN)") and the OCCURS
// counts that name them; a separate sign takes a position of its own.
//
// Procedure division: a paragraph header, a user word standing alone as a sentence (after a "."
// and before one, no reserved word: "EXIT." and "END-READ." are statements), becomes a MethodC at
// file level; a section header, and END DECLARATIVES, an unknown statement at file level. IF/ELSE become
// IfConditionalC and a sibling ElseConditionalC, closed by END-IF, by the ELSE of their IF, and, as COBOL has
// it, by the "." that ends their sentence. PERFORM of a paragraph gives a call, or with UNTIL or WHILE a loop
// holding the call (UNTIL negates the whole condition, AND and OR by De Morgan); an inline
// PERFORM holds its statements up to END-PERFORM. MOVE, ADD, SUBTRACT, MULTIPLY, DIVIDE and
// COMPUTE become assignments, CALL, DISPLAY and ACCEPT calls, GOBACK a return, EXEC ...
// END-EXEC a named block. Conditions read AND before OR, NOT and parentheses.
//
// Tokens are folded once, as they enter the look-ahead buffer (filterToken): "GO" "TO" is the
// keyword "GO TO"; IDENTIFICATION, DATA and PROCEDURE not followed by DIVISION are names;
// comparison phrases ([IS] [NOT] EQUAL/GREATER/LESS [THAN|TO], "GREATER THAN
// OR EQUAL TO", "NOT" before "=", ">" or "<") become one operator; "a OF b" becomes the name
// "b . a".
#pragma once

#include "parsing/ParserBases.h"

#include "codemodel/Conditionals.h"
#include "codemodel/Expressions.h"
#include "codemodel/ObjectPool.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace olv::languages {

class ParserCobol : public Extends<ParserCobol, parsing::BufferedTextParser> {
public:
    static constexpr const char* s_className = "ParserCobol";
    // Group types of the tokens the parser makes.
    static constexpr int kQualifiedNameGroup = 25;
    static constexpr int kClauseGroup = 31;
    // Parentheses and NOT nested in one condition or expression at most.
    static constexpr int kMaxExpressionDepth = 200;
    // Operands joined in one chain at most (a chain is as deep as it is long); the rest of the
    // statement is read as a statement of its own.
    static constexpr int kMaxOperands = 1000;

    ParserCobol();
    ~ParserCobol() override;

    Ref<Object> parse() override;
    void addTokenObject(Token token) override;
    Ref<Object> nextObject() override;
    bool handleObject(Object* object) override;
    Token filterToken(Token token) override;

    codemodel::ObjectFileC* getFile() const { return m_file.get(); }

    // The level a level-number token stands for: its digits read as a number, at most 99.
    int getLevelNumber(Token number) const;

protected:
    Ref<codemodel::ObjectFileBlock> newFile() override;

private:
    using ExpressionC = codemodel::ExpressionC;
    using ExpressionRef = Ref<ExpressionC>;

    // A new object of the code model that renders through the document's dictionary.
    template <class T>
    Ref<T> newObject()
    {
        auto object = make<T>();
        object->setDictionary(getDictionary());
        return object;
    }
    bool atFileLevel() const;
    bool inConditional() const;
    // Closes the blocks up to file level: back to the mark, and none.
    Ref<Object> closeBlocks();
    Ref<Object> parseKeywordStatement(Token keyword);
    Ref<Object> parseStatement(Token first);
    Ref<Object> parseSentence(Token first);
    bool isStatementEnd(Token token);
    // Reads the rest of the statement, to its end, and drops it.
    void skipToStatementEnd();
    Ref<Object> newUnknownExpression(const TokenArray& tokens);

    // Whether the token is a name COBOL reserves.
    bool isReservedWord(Token token) const;
    Ref<Object> parseDataItem(Token level);
    // After "01 name CONSTANT": [GLOBAL] [IS] [AS] value, a constant.
    Ref<Object> parseConstant(Token level, Token name);
    // A constant of the entry's value: a const VariableC, with a VariableInitializerC for it.
    Ref<Object> newConstant(Token name, int line, const TokenArray& clauses, const TokenArray& value);
    // The value of the constant of that name, or -1 when the file declares none.
    long long constantValue(Token name) const;
    // The character positions of a picture, its repeat counts read through the constants.
    int picturePositions(std::string_view picture) const;
    Ref<Object> parseGroupItem(Token name, Token level, Token occurs, int effectiveLevel);

    ExpressionRef parseOperand(Token token);
    bool isFigurativeLiteral(Token token) const;
    ExpressionRef parseOperandList(int op);
    Ref<ObjectGroup> parseArgumentList();
    ExpressionRef parseValueOrCall(Token token);
    ExpressionRef parseSourceValue();
    Ref<codemodel::ExpressionC> binary(Ref<codemodel::BinaryExpressionC> e, ExpressionC* left, int op,
                                       ExpressionC* right);
    ExpressionRef arithmetic(ExpressionC* left, int op, ExpressionC* right);
    ExpressionRef assignment(ExpressionC* left, int op, ExpressionC* right);

    Ref<Object> givingAssignment(ExpressionC* value);
    // A "." ends the sentence; any other token but the end is read again.
    void stepBackUnlessEnd(Token token);
    Ref<Object> parseMove();
    Ref<Object> parseAddSubtract(int op);
    Ref<Object> parseMultiply();
    Ref<Object> parseDivide();
    Ref<Object> parseCompute(Token verb);
    Ref<Object> parseCall();
    Ref<Object> parseDisplay(Token verb);
    Ref<Object> parseAccept(Token verb);
    Ref<Object> parseIf();
    Ref<Object> parseElse();
    Ref<Object> parsePerform(Token verb);
    Ref<Object> parseExec();

    // Conditions: OR of ANDs of [NOT] comparisons, parenthesised conditions and lone operands.
    ExpressionRef parseCondition();
    // OR (`word` kCobolOr) or AND (kCobolAnd) of the operands below it.
    ExpressionRef parseLogical(int depth, int word);
    ExpressionRef parseNot(int depth);
    ExpressionRef parseComparison(int depth);
    // Whether the token ends a condition (stepped back, or consumed for THEN and ".").
    bool endsCondition(Token token);
    // A word of a class or sign test: IS, NOT, NUMERIC, ALPHABETIC, POSITIVE, NEGATIVE, ZERO.
    bool isTestWord(Token token) const;
    // The opposite of a condition: comparisons by their opposite operator, AND and OR by De
    // Morgan, anything else under "!".
    ExpressionRef negateCondition(ExpressionC* condition);
    // A sum (`sum`) or a product of operands.
    ExpressionRef parseArithmetic(int depth, bool sum);
    ExpressionRef parseFactor(int depth);

    Token readUnfilteredToken() { return readUnfiltered(); }
    Token makeQualifiedName(Token first);
    Token comparisonAfter(Token first);

    Ref<codemodel::ObjectFileC> m_file;
    std::vector<int> m_levels;
    // The token read before the object being read (empty at the start): a "." there starts a
    // sentence, where a paragraph name or a data entry may stand.
    Token m_beforeObject;
    // Inside the screen section, whose entries have clause words of their own.
    bool m_screenSection = false;
    // The values of the constants declared so far (01 ... CONSTANT, 78), by upper-case name.
    std::unordered_map<std::string, long long> m_constants;
    int m_division = 0;
    bool m_elseFlag = false;
    // A "." ended the sentence: the IF and ELSE blocks open in it close.
    bool m_sentenceEnded = false;
    Ref<codemodel::ObjectComment> m_pendingComment;
    int m_pendingCommentLine = -1;
    const Object* m_pendingCommentContainer = nullptr;
    // PERFORM loops written inline, whose statements run to END-PERFORM.
    std::unordered_set<const Object*> m_inlineLoops;
};

} // namespace olv::languages

extern template class olv::ClassRecord<olv::languages::ParserCobol>;
