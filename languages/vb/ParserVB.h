// The Visual Basic parser: modules, class modules, forms, user controls and designer files
// (file kind 9) into the code model, as an ObjectFileVB. It never rejects a file: what it does
// not model becomes an UnknownExpressionC holding the statement's tokens, or a comment, so every
// line of the source is in the tree.
//
// A statement starting with a keyword goes to that keyword's handler (the handler table), or
// through the modifier path (Public, Private, Friend, Static and the declaration after them). A
// handler that answers none closes the block being read: End ..., Next, Loop, Wend, EndProperty,
// END, and the Case, Else or ElseIf that starts the next part of a block. At file level such a
// statement closes nothing and stays in the tree as an unknown statement.
//
// Tokens are folded once, as they enter the look-ahead buffer (filterToken): words are read as
// keywords in any case; a name followed by "." or "!" and a member becomes one member group (a.b.c
// is ((a . b) . c)); And, Or, Not and Is become the operators "&&", "||", "!" and "=="
// ("<>" for Is Not); Mod stays its keyword, since "%" is also a type suffix; a name or number
// and the type suffix written against it become one group ([x %]); a number, "." and digits
// become one decimal group; a leading "." inside a
// With block refers to the With object; "{" ... "}" and "[" ... "]" become one group each, never
// beyond the line's end. A ":" ends a statement, as VB's statement separator.
#pragma once

#include "parsing/ParserBases.h"
#include "parsing/TokenHandlerTable.h"

#include "codemodel/Calls.h"
#include "codemodel/Classes.h"
#include "codemodel/Conditionals.h"
#include "codemodel/DataTypes.h"
#include "codemodel/Expressions.h"
#include "codemodel/SimpleStatements.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace olv::languages {

class ClassVB;
class ObjectFileVB;

class ParserVB : public Extends<ParserVB, parsing::BufferedTextParser> {
public:
    static constexpr const char* s_className = "ParserVB";
    // Group types of the tokens the folding makes.
    static constexpr int kBracketNameGroup = 23;
    static constexpr int kMemberGroup = 25;
    static constexpr int kBraceGroup = 27;
    static constexpr int kDecimalGroup = 29;
    static constexpr int kCommentGroup = 30;
    // A name or number with its type suffix: [x %].
    static constexpr int kSuffixGroup = 34;
    // Members joined into one group at most: a longer chain is left as its tokens.
    static constexpr int kMaxMemberChain = 256;
    // Parentheses, Not and signs nested in one expression at most.
    static constexpr int kMaxExpressionDepth = 200;

    ParserVB();
    // A helper for the body of a single-line If: reads on from the parent's place, with the
    // parent's handler table (whose handlers run on the parent), file, form and With object.
    explicit ParserVB(ParserVB* parent);
    ~ParserVB() override;

    void addTokenObject(Token token) override;
    Ref<Object> nextObject() override;
    bool handleObject(Object* object) override;
    Token filterToken(Token token) override;

    ObjectFileVB* getFile() const { return m_file.get(); }
    // The form, user control or class module the file describes; none in a standard module.
    ClassVB* getFormObject() const { return m_form.get(); }
    Token getWithObject() const { return m_withObject; }

    // Called with every object placed in the tree and the 0-based line its statement starts on
    // (a comment: the line it stands on); blocks report their last line themselves. For checks
    // that no line of a file is lost.
    using PlacedObject = std::function<void(Object* object, int line)>;
    void setPlacedObjectListener(PlacedObject listener) { m_placed = std::move(listener); }

protected:
    Ref<codemodel::ObjectFileBlock> newFile() override;

private:
    struct WordTokens {
        Token vb, form, control, userControl, init, initStatic, vbName, guid, guidLower, object;
    };

    // A node of the model on this file's dictionary, as every statement and expression is made.
    template <class T>
    Ref<T> newNode() const
    {
        auto made = make<T>();
        made->setDictionary(getDictionary());
        return made;
    }

    // Statement structure.
    Ref<Object> parseKeywordStatement(Token keyword);
    Ref<Object> parseModifier(Token modifier);
    Ref<Object> parseComment(Token apostrophe);
    Ref<Object> parseUnknown(Token first);
    // What a handler's answer of none becomes: the end of the block being read, or at file
    // level the statement itself as an unknown one.
    Ref<Object> closeBlock();
    void placeBlock(codemodel::ObjectBlock* block);
    void reportPlaced(Object* object, int line);

    // Terminators.
    bool isEndToken(Token token);
    void pushTerminators(std::vector<Token> terminators);
    void popToken();
    // The group of `first` (or the next token when it is empty) and the tokens after it up to
    // the next end token, which stays unread.
    Token readRestOfStatement(Token first);
    // The tokens from the statement's start to the end of its line (or a ":" or a comment),
    // whatever keywords stand in it.
    Token readStatementLine();
    // Whether the statement ends before the next token: a new line, a ":", a comment (which is
    // taken out) or the end.
    bool atStatementEnd();
    bool separates(Token afterColon) const;
    void takeTrailingComment();
    Ref<codemodel::UnknownExpressionC> newUnknown(Token tokens);
    Ref<Object> unknownStatement();
    // The tokens up to the keyword `stop` (read, not kept) or the end of the line.
    Token readHead(int stop, bool* stopped);
    // Whether the line ends before the next token (a ":" does not end it); a comment is taken out.
    bool atLineEnd();
    void parseIfBody(codemodel::IfConditionalC* block);
    Ref<codemodel::ExpressionC> parseCaseValue();
    Ref<codemodel::CallExpressionC> newKeywordCall(int keyword);
    // Else and ElseIf: the first visit closes the block before them, the second opens theirs.
    bool closesOnFirstVisit();

    // Token folding.
    Token foldKeywordCase(Token token) const;
    bool rawAtLineEnd() const;
    int skipRawBlanks(int index) const;
    bool isMemberName(Token token) const;
    Token joinMember(Token object, Token op);
    Token gatherRaw(Token open, int closeOperator, int groupType);
    Token foldIs(Token is);

    // Statement handlers, by keyword.
    Ref<Object> parseIf();
    Ref<Object> parseElse();
    Ref<Object> parseElseIf();
    Ref<Object> parseFor();
    Ref<Object> parseSelect();
    Ref<Object> parseCase();
    Ref<Object> parseNext();
    Ref<Object> parseDo();
    Ref<Object> parseWhile();
    Ref<Object> parseLoop();
    Ref<Object> parseWend();
    Ref<Object> parseResume();
    Ref<Object> parseEnd();
    Ref<Object> parseExit();
    Ref<Object> parseGoTo();
    Ref<Object> parseWith();
    Ref<Object> parseOn();
    Ref<Object> parseCallStatement();
    Ref<Object> parseSetLet();
    Ref<Object> parseOpen();
    Ref<Object> parseLine();
    Ref<Object> parsePrint();
    Ref<Object> parseClose();
    Ref<Object> parseDim();
    Ref<Object> parseReDim();
    Ref<Object> parseConstStatement();
    Ref<Object> parseWithEvents();
    Ref<Object> parseSub();
    Ref<Object> parseFunction();
    Ref<Object> parseEventStatement();
    Ref<Object> parseTypeStatement();
    Ref<Object> parseEnumStatement();
    Ref<Object> parseDeclareStatement();
    Ref<Object> parsePropertyStatement();
    Ref<Object> parseImplements();
    Ref<Object> parseOption();
    Ref<Object> parseAttribute();
    Ref<Object> parseBegin();
    Ref<Object> parseBeginProperty();
    Ref<Object> parseEndProperty();
    Ref<Object> parseClassHeader();
    Ref<Object> parseHeaderEnd();

    // Handlers of the modifier path and of names at a statement's start.
    Ref<Object> parseMethod(Token modifier, bool function);
    Ref<Object> parseProperty(Token modifier);
    Ref<Object> parseEvent(Token modifier);
    Ref<Object> parseDeclare(Token modifier);
    Ref<Object> parseType(Token modifier);
    Ref<Object> parseEnum(Token modifier);
    Ref<Object> parseConst(Token modifier);
    Ref<Object> parseVariable(Token modifier);
    Ref<Object> parseObjectLine();

    // Expressions. Operators bind as VB binds them, left to right within a level.
    Ref<codemodel::ExpressionC> parseAssignment(Token name);
    Ref<codemodel::ExpressionC> parseCallOrAssignment(Token name);
    // A name followed by "(" (already read): a call, an array element or a member of one.
    Ref<codemodel::ExpressionC> parseCallOrIndex(Token name);
    // A statement that starts with a name and no "=" or "(": a call with its arguments
    // written without parentheses ("MsgBox "Hi", 1", "frm.Show").
    Ref<codemodel::ExpressionC> parseNameStatement(Token name);
    // One expression up to the terminator (or another end token); the terminator is read.
    Ref<codemodel::ExpressionC> parseExpression(Token terminator);
    // One expression from `first` (the next token when it is empty); an expression followed by
    // a token it cannot use becomes an unknown expression of the statement's rest.
    Ref<codemodel::ExpressionC> parseBinary(Token first);
    Ref<codemodel::ExpressionC> parseLevel(Token first, int minLevel, bool& failed);
    Ref<codemodel::ExpressionC> parseOperand(Token first, bool& failed);
    Ref<codemodel::ExpressionC> parsePrimary(Token t);
    Ref<codemodel::ExpressionC> parseTerm();
    Ref<codemodel::ExpressionC> parseCall(Token name);
    Ref<ObjectGroup> parseArguments();
    Ref<codemodel::ExpressionC> newAssignment(codemodel::ExpressionC* target);
    Ref<codemodel::ExpressionC> resolveName(Token t);
    Ref<codemodel::ExpressionC> getConstant(Token t);
    bool isLiteral(Token t) const;
    Ref<codemodel::ExpressionC> newSuffixCast(codemodel::ExpressionC* operand, Token suffix);
    Ref<codemodel::ExpressionC> attachObject(codemodel::ExpressionC* object, codemodel::ExpressionC* member);
    Ref<codemodel::ExpressionC> newArrayElement(codemodel::CallExpressionC* call);
    // A token that ends an expression, without the line test (nothing is put back).
    bool isEndWord(Token t);
    bool isSemicolon(Token t) const;
    // The name of a suffixed name ([x %] gives x); any other token as it is.
    Token withoutSuffix(Token t) const;

    // Declarations.
    int getScope(Token modifier) const;
    Ref<TypeBase> toRuntimeType(const codemodel::DataTypeC& type) const;
    // The type a declaration stores: a descriptor shared within the file where descriptors
    // tell each other apart, else the type itself.
    Ref<TypeBase> internType(TypeBase* type);
    Ref<TypeBase> newDataType(Token typeName, int dimensions);
    // The bounds and "As" clause after a declared name; none when nothing types it.
    Ref<codemodel::DataTypeC> parseAsClause(Token name, Ref<codemodel::ExpressionC>* lowerBound,
                                            bool* newInstance);
    Ref<codemodel::DataTypeC> newDataTypeC(Token typeName);
    void parseBounds(codemodel::DataTypeC& type, Ref<codemodel::ExpressionC>* lowerBound);
    void parseParameters(codemodel::MethodC* method);
    Ref<Object> declareVariable(Token modifier, bool constant);
    void addToFormObject(Object* object);
    void addEventSource(std::string_view name);
    // Where an event procedure's name splits into its object and its event: after the object
    // the file has of the longest such prefix; npos for a procedure of its own.
    std::size_t eventSplit(std::string_view name) const;
    bool isInMethod() const;

    // Form structure.
    int getVBFormKind(Token type) const;
    Ref<ClassVB> newVBClass(Token type);
    bool isDesignerBlock(const codemodel::ObjectBlock* block) const;
    Ref<codemodel::MethodC> newInitMethod(bool isStatic);
    // The "init_static" method of the class the file describes (made when missing); none in a
    // standard module.
    codemodel::MethodC* getStaticInit();
    void noteControlIndex(codemodel::MethodC* init);

    void initStatementHandlers();
    void initWordTokens();
    bool isName(Token token) const;
    bool atFileLevel() const;

    Ref<ObjectFileVB> m_file;
    Ref<ClassVB> m_form;
    bool m_lineMode = true;
    Ref<codemodel::ObjectComment> m_pendingComment;
    // Whether the pending comment stands alone on its lines, and the tokens seen when it was
    // last extended: a comment joins it only when no token came between.
    bool m_pendingAlone = false;
    int m_pendingTokensSeen = -1;
    int m_tokensSeen = 0;
    std::vector<Token> m_terminators;
    std::vector<std::vector<Token>> m_terminatorStack;
    bool m_elseFlag = false;
    Token m_withObject;
    // The With objects of the enclosing With blocks, innermost last.
    std::vector<Token> m_withOuter;
    std::shared_ptr<parsing::TokenHandlerTable> m_handlers;
    WordTokens m_words;
    // Returned by handlers whose statement adds nothing; never placed.
    Ref<codemodel::EmptyStatementC> m_empty;
    // Returned for a statement that ends the block being read; never placed.
    Ref<codemodel::BlockEndC> m_blockEnd;
    PlacedObject m_placed;
    // Objects whose events the file's procedures may handle (object_event), lower case: its
    // controls, objects declared WithEvents and the interfaces the class implements.
    std::shared_ptr<std::unordered_set<std::string>> m_eventSources =
        std::make_shared<std::unordered_set<std::string>>();
    // The buffer's read position at the start of the statement being read.
    int m_statementStart = -1;
    // Operands being read inside each other (see kMaxExpressionDepth).
    int m_expressionDepth = 0;
    struct DepthGuard {
        explicit DepthGuard(int& depth) : m_depth(depth) { ++m_depth; }
        ~DepthGuard() { --m_depth; }
        DepthGuard(const DepthGuard&) = delete;
        DepthGuard& operator=(const DepthGuard&) = delete;
        int& m_depth;
    };
    // "Option Base 1": arrays count from 1.
    int m_arrayBase = 0;
};

} // namespace olv::languages

extern template class olv::ClassRecord<olv::languages::ParserVB>;
