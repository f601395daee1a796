// ParserCode: the buffered text parser under declaration parsers over the C-family vocabulary.
// It holds the root of the code model being built, the comment object that consecutive comment
// tokens are gathered into with the line it was started on, a stack of context names (the
// enclosing records and namespaces, innermost last), a handler table for dispatching on token
// ids, and the token tests those parsers share.
#pragma once

#include "parsing/ParserBases.h"
#include "parsing/TokenHandlerTable.h"

namespace olv::parsing {

class ParserCode : public Extends<ParserCode, BufferedTextParser> {
public:
    static constexpr const char* s_className = "ParserCode";
    // The group type of a qualified name built from several tokens ("a.b").
    static constexpr int kNameGroup = 25;
    // The group type of a number written as several tokens ("1" "." "5").
    static constexpr int kNumberGroup = 29;

    ParserCode();
    // Reads the array with the dictionary (as BufferedTextParser does).
    ParserCode(TokenDictionary* dictionary, TokenArray* tokens);

    Object* getRoot() const { return m_root.get(); }
    void setRoot(Object* root) { m_root = root; }

    // The comment object being gathered and the parser line it was started on.
    codemodel::ObjectComment* getCommentCollection() const { return m_comment.get(); }
    int getCommentLine() const { return m_commentLine; }
    void clearCommentCollection() { m_comment.reset(); }
    // Gathers a comment token (or a line comment's group) into the comment object of the
    // current line: a comment met on another parser line than the collection's, or with no
    // collection, starts a new ObjectComment in the current container.
    void gatherComment(Token comment);

    // The innermost context name (empty at first) and the enclosing ones, innermost last.
    Token getContextToken() const { return m_contextToken; }
    const TokenArray& getContextStack() const { return *m_contextStack; }
    // A non-empty context token goes onto the stack; the given one becomes the context token.
    void pushContextToken(Token token);
    // The last stacked token becomes the context token; with an empty stack it becomes empty.
    void popContextToken();
    // Appends the token to the context token, which becomes (or stays) a group.
    void addToContextToken(Token token);

    TokenHandlerTable& getHandlers() { return m_handlers; }

    // An identifier, or a qualified name group.
    bool isNameToken(Token token) const;
    // An operator with the binary flag of the C-family operator table.
    bool isBinaryOperatorToken(Token token) const;
    // A number, a number group, a string, or a keyword of the literal category ("true",
    // "false", "null", "zero").
    bool isLiteralToken(Token token) const;

private:
    Ref<Object> m_root;
    Ref<codemodel::ObjectComment> m_comment;
    int m_commentLine = 0;
    Token m_contextToken;
    Ref<TokenArray> m_contextStack = make<TokenArray>();
    TokenHandlerTable m_handlers;
};

} // namespace olv::parsing

extern template class olv::ClassRecord<olv::parsing::ParserCode>;
