// The entry of the C-family parser: "parse" makes it by name for C, C++, Java and C# sources
// and gets the file back, its statements and blocks in order, with the comments of each line
// as one comment object before the statement that follows them.
//
// nextObject reads one statement, block head or preprocessor line; handleObject places it and
// reads the body of a block head. Control-flow heads come from ParserConditionalC, directive
// lines from ParserPre, assembly blocks from ParserAsmC. Each branch of an "#if" chain is
// parsed into a block of its own under a BlockIfPre, every branch from the same place; the
// chain then opens or closes the blocks its taken branch does (the first, unless it is
// "#if 0", whose text is kept as tokens and never parsed). Declarations (ParserDeclarationsC.cpp)
// are told from expressions by a few tokens: their prefix of type and modifier words, then
// what follows the name; methods and class heads come from ParserMethodC and ParserClassC.
//
// A "}", "#else", "#elif" or "#endif" that closes nothing stays in the tree as an object of its
// own and parsing goes on.
#pragma once

#include "cparser/ParserHelperC.h"

#include "codemodel/Conditionals.h"
#include "codemodel/ParsedDocumentTree.h"
#include "codemodel/PreprocessorStatements.h"

#include <vector>

namespace olv::codemodel {
class NamespaceC;
class BlockC;
class ClassC;
class EnumC;
class EnumClassC;
class TypedefStatementC;
} // namespace olv::codemodel

namespace olv::cparser {

class ParserMainC : public Extends<ParserMainC, ParserHelperC> {
public:
    static constexpr const char* s_className = "ParserMainC";

    ParserMainC() = default;
    // A copy for the body of a control-flow statement: it shares the comment being filled,
    // its line and the root.
    explicit ParserMainC(ParserMainC* parent)
        : Extends(parent), m_root(parent->m_root), m_comment(parent->m_comment),
          m_commentLine(parent->m_commentLine)
    {}
    // From any parser: a new comment state, the root is the parent's current container
    // (preprocessor branches, anonymous class bodies, macro bodies).
    explicit ParserMainC(ParserC* parent) : Extends(parent), m_root(parent->getCurrentContainer()) {}
    // Reads the array alone (a for header) into the parent's current container.
    ParserMainC(ParserC* parent, TokenArray* tokens)
        : Extends(parent, tokens), m_root(parent->getCurrentContainer())
    {}

    // The file named after the document, its line count set. Throws as TextParser::parse.
    Ref<Object> parse() override;
    // Comments met on one line go into one comment object; a new line starts another.
    void addTokenObject(Token token) override;
    Ref<Object> nextObject() override;
    bool handleObject(Object* object) override;
    // handleObject's placing of the object; true when it closed the container.
    bool placeObject(Object* object);

    // The statements that begin with ";", "{", "}" or a simple-statement keyword.
    Ref<Object> parseSimpleStatement();
    // Reads the next object; a "{" opens the block's body, anything else is dropped.
    void parseBlockBody(codemodel::ObjectBlock* block);
    // The body of a control-flow block, this parser being the copy that fills it. A case label
    // met as the body comes back for the caller to place.
    Ref<Object> parseConditionalBody(codemodel::ConditionalC* conditional);
    Ref<codemodel::BlockC> newNamedBlock(Token name);
    Ref<codemodel::NamespaceC> parseNamespace(Token name);

    // Preprocessor lines.
    // Reads a directive met inside a declaration's braces and adds it to the current container;
    // a conditional line ("#ifdef X", "#endif"), which opens no branch there, is answered for
    // the declaration to keep in its place.
    Ref<codemodel::PreprocessorC> addDirectiveInside(Token directive);
    Ref<Object> parsePreprocessorLine(Token directive);
    bool handleConditionalDirective(codemodel::ObjectBlock* container, codemodel::PreprocessorC* directive);

    // Fills the block with what stands up to the "}" that closes it (its "{" was read).
    void parseBody(codemodel::ObjectBlock* block);

    // The file being built, or the container a nested parser fills.
    codemodel::ObjectBlock* getRoot() const { return m_root.get(); }

protected:
    Ref<codemodel::ObjectFileBlock> newFile() override;

private:
    // Step 7 of the object rules: what a keyword begins; none to go on as a declaration.
    Ref<Object> keywordStatement(Token keyword, bool& handled);
    Ref<Object> typedefStatement();
    // "using Name = type;" in C++ (after its template head, if any): a typedef; none when the
    // words say something else, the first one read again.
    Ref<Object> usingAlias(Token first);
    // "using namespace N;" or "using A::b;" after its first word: an import of those words.
    Ref<Object> usingDeclaration(Token first);
    // The words up to the ";" (read) or a brace or directive (left), at most `limit` of them.
    void readWordsToSemicolon(std::vector<Token>& words, std::size_t limit);
    Ref<Object> readTypedef();
    // A typedef read again after "typedef" as its words up to the ";": the last name is the
    // one declared, the words before it its type as written; false, with the words read, when
    // they hold no such name.
    bool writtenTypedef(codemodel::TypedefStatementC& statement);
    // The declared name of a declarator: the word inside a function pointer's parentheses.
    Token declaratorName(Token declarator) const;
    Ref<Object> conditionalHead();
    Ref<Object> expressionStatement();
    Ref<Object> returnLike(Token keyword);
    Ref<Object> jumpStatement(Token keyword);
    // Java's "assert c : m;", "assert" read.
    Ref<Object> assertStatement();
    // Java's "yield v;", "yield" read.
    Ref<Object> yieldStatement();
    // The assembly block after "asm {", "__asm {" or "_asm {"; none when no "{" follows.
    Ref<Object> assemblyBlock();
    bool isAssemblyWord(Token token) const;
    // Step 10 of the object rules: the declaration, definition, macro call or expression
    // statement that the first token begins.
    Ref<Object> declarationOrExpression(Token first);
    Ref<codemodel::ObjectTokenArray> tokenRun(const std::vector<Token>& tokens) const;
    // The statement's tokens up to and with its ";", or up to a brace.
    Ref<Object> readRun(Token first);

    // Declarations.
    // The type and modifier words in front of a declarator: one token, or an untyped group.
    Token readDeclarationPrefix(Token first);
    // After a type-declaration keyword: whether it names a variable's type (struct X y;) rather
    // than starting a definition. Every token read is put back.
    bool isElaboratedTypeUse();
    Ref<Object> parseDeclaration(Token prefix);
    Ref<Object> parseTypeAndName(Token prefix, Token name);
    Ref<Object> parseNameAndParentheses(Token name, Token parentheses);
    Ref<Object> parseNameAndToken(Token name, Token next);
    Ref<Object> parseTypeNameAndParentheses(Token prefix, Token name, Token parentheses);
    Ref<Object> parseVariable(Token prefix, Token name, Token next);
    // "void (*f(int a))(void)" read as its prefix, declarator group and last parameters: the
    // function f; none when the declarator is no such function.
    Ref<Object> functionReturningPointer(Token prefix, Token declarator, Token parameters);
    Ref<Object> parseMethod(Token prefix, Token name, Token parameters);
    Ref<Object> parseClassDefinition(Token extra, Token prefix, Token keyword);
    // "template <class T>\n#if X\nstruct A<T, void>\n#else\nstruct A<T>\n#endif\n{ ... };":
    // an "#if" chain whose branches each write the head of one class, its body after the
    // "#endif". The class, the chain among its children, its lines from `line`; none (nothing
    // read) for any other chain.
    Ref<Object> classChosenByBranches(Token prefix, Token directive, int line);
    // Whether the chain after the "#if" just read is such a one; reads nothing.
    bool branchesHoldClassHeads(bool templateHeadRead);
    Ref<Object> parseEnum(bool isTypedef, Token prefix = Token());
    // A macro's call ending its line without a ";" at file level stays as the tokens written.
    Ref<Object> macroCall(Token name, Token arguments, bool endsLine = false);
    // The declarators after a class body: "} a, b;" and the names of anonymous structs.
    void readClassTail(codemodel::ClassC& c, Token prefix);
    // "} *p, q[4];" after a class body, its "*" read: the declarators get the class's type.
    void readPointerDeclaratorsAfterBody(codemodel::ClassC& c, Token prefix);
    // The storage words of the prefix of "static struct { } s;", put back for the declarators
    // read after the body.
    void pushBackStorageWords(Token prefix);
    // A Java record: its components become fields.
    Ref<Object> parseRecord(Token prefix);
    // A Java enum, "enum" read: an EnumClassC with its constants and members.
    Ref<Object> parseJavaEnum(Token prefix);
    // The constants of a Java enum, its "{" read; true when its "}" ended them, false at the
    // ";" that its members follow.
    bool readEnumConstants(codemodel::EnumClassC& owner, codemodel::EnumC& values);
    bool isParameterList(Token parentheses) const;
    // Whether the words end in a function's name after its type, so that a macro's word and
    // these parentheses after them are the function's own ("T min MACRO (params)").
    bool isNameBeforeMacroAndParameters(const std::vector<Token>& words, Token parentheses) const;
    bool startsStatement(Token token, Token before) const;
    // "record Name(" in Java, the word read last.
    bool isRecordStart(Token word);
    // Java's "<T>" before a method's return type, its "<" read; an untyped group.
    Token readTypeParameters(Token open);
    // "@Name" or "@Name(...)", its "@" read; an untyped group.
    Token readAnnotation(Token at);
    bool isAnnotationStart(Token token);
    bool isAnnotationOrTypeParameters(Token token);
    // In a C or C++ class body, a word in capitals alone on its line ("Q_OBJECT"): a macro's
    // use, read as a statement of its own.
    bool isStandaloneMacroWord(Token word);
    // A macro's word alone on its line in a function's body, before a declaration.
    bool isStatementMacroWord(Token word);
    // In an "#if" branch of a class body: a label sets the class's access, a member takes it.
    void applyClassAccess(Object* object);
    // The container a declaration is placed in, "#if" branches passed through.
    codemodel::ObjectBlock* declarationScope() const;
    // "[[nodiscard]]" in C and C++.
    bool isAttributeGroup(Token token) const;
    // A directive token ("#include", or a "#" standing apart) first on its line, in C or C++.
    bool isDirectiveStart(Token token, bool firstOfInput) const;
    // Whether an enclosing block (not the file, nor a directive's body) is open to be closed.
    bool isInsideBlock() const;
    // How many enclosing blocks a "}" could close (directive bodies and the file aside).
    int closableDepth() const;
    // Whether an "#if" branch is being read, so that an "#else" or "#endif" ends it.
    bool isInsideBranch() const;
    void handleConditional(codemodel::ConditionalC* conditional);
    // The if-block rule: the whole chain, or the shared "}" when the taken branch closed the
    // enclosing block.
    Ref<Object> readIfChain(codemodel::IfPre* directive);
    const codemodel::ObjectBlockPre* takenBranch(const codemodel::BlockIfPre& chain) const;
    // An "#if 0" branch read as its tokens, up to the directive that ends it (the pending
    // object); false for any other branch, which is parsed.
    bool readExcludedBranch(const codemodel::ConditionalPre& conditional, codemodel::ObjectBlockPre& branch);
    // The blocks a branch leaves open less those of the enclosing code it closes.
    static int braceBalance(const codemodel::ObjectBlock* branch);
    // The line the token reader stands on: that of the comment being read.
    int readerLine() const;
    void finishComment();

    Ref<codemodel::ObjectBlock> m_root;
    Ref<codemodel::ObjectComment> m_comment;
    int m_commentLine = -1;
    // No statement of the input has been read yet.
    bool m_atInputStart = false;
    // The declaration read last put its prefix back for a further declarator, and the one
    // being read is that declarator.
    bool m_declaratorFollows = false;
    bool m_furtherDeclarator = false;
    // The declaration's prefix began "@interface".
    bool m_annotationType = false;
    std::vector<Token> m_run; // kept for its storage
    // The chain of heads of the class being read, and the line its declaration starts on.
    Ref<codemodel::BlockIfPre> m_headChain;
    int m_headChainLine = -1;
    // The end of a chain whose "#endif" a statement's parentheses hold: it ends the branch
    // being read, standing in for the "#endif" line, and is no line of its own.
    Ref<codemodel::EndifPre> m_chainEndInside;
};

} // namespace olv::cparser

extern template class olv::ClassRecord<olv::cparser::ParserMainC>;
