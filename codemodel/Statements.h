// The roots of the C-like code model: every statement and expression is a StatementC, every
// block an ObjectBlock of the parsed-document tree. toString gives a construct's source text
// without indentation or terminator, keyword and operator texts taken from the C-family tables
// by id and token texts through the object's own dictionary; the formatters do the layout.
#pragma once

#include "codemodel/ParsedDocumentTree.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace olv::codemodel {

// Hands the parent and the dictionary to every tokenized object of the group (none: nothing).
void setParentOfAll(const ObjectGroup* group, ObjectTokenized* parent, TokenDictionary* dictionary);
// Hands the dictionary to every tokenized object of the group, each keeping its own parent.
void setDictionaryOfAll(const ObjectGroup* group, TokenDictionary* dictionary);
// Appends the texts of the group's objects separated by ", " (an absent entry writes nothing).
void appendList(StringBuffer& out, const ObjectGroup* group);

// The pieces of a statement's source text in order: texts, and objects whose text goes in
// their place. renderText walks the pieces of nested statements with a work list, so an
// expression nested to any depth renders in one pass, in time linear in its text.
class TextParts {
public:
    // An object, a literal, or a text of the statement's own, kept in the render's buffer. Plain
    // data, so the work list moves and reverses pieces without touching strings.
    struct Piece {
        const Object* object = nullptr;
        const char* literal = nullptr;
        std::size_t offset = 0;
        std::size_t length = 0;
    };

    TextParts(std::vector<Piece>& pieces, std::string& texts) : m_pieces(pieces), m_texts(texts) {}

    // A literal that outlives the rendering.
    TextParts& text(const char* literal);
    TextParts& text(const String& text);
    // The object's text in its place; none writes nothing.
    TextParts& object(const Object* object);
    // The objects' texts separated by ", " (an absent entry writes nothing).
    TextParts& list(const ObjectGroup* group);

private:
    std::vector<Piece>& m_pieces;
    std::string& m_texts;
};

// The text of an object: statements by their pieces, any other object by its toString; empty
// for none. A text that grows past kMaxRenderedLength (only a damaged file shares one
// expression often enough for that) ends there with "...".
String renderText(const Object* object);
inline constexpr int kMaxRenderedLength = 16 << 20;

class StatementC : public Extends<StatementC, ObjectTokenized> {
public:
    static constexpr const char* s_className = "StatementC";
    // The statement's name: a name token's text or a fixed keyword; empty here.
    virtual String getName() const { return String(); }
    String toString() const override { return getName(); }
    // The pieces of the text. A class that renders by pieces overrides this and has toString
    // answer renderText(this); every other class gives its toString as one piece.
    virtual void writeParts(TextParts& parts) const { parts.text(toString()); }
};

class ExpressionC : public Extends<ExpressionC, StatementC> {
public:
    static constexpr const char* s_className = "ExpressionC";
};

// Source a builder did not analyse further, held as the tokens that were read.
class UnknownExpressionC : public Extends<UnknownExpressionC, ExpressionC> {
public:
    static constexpr const char* s_className = "UnknownExpressionC";

    // Takes the dictionary; a non-empty array becomes a token group of that dictionary (a
    // copy: the caller keeps its array). No array, an empty one or no dictionary leaves the
    // tokens as they were.
    void setTokens(TokenDictionary* dictionary, const TokenArray* tokens);
    // Takes the dictionary and the token (one token or a group).
    void setToken(TokenDictionary* dictionary, Token token);
    Token getTokens() const { return m_tokens; }
    String toString() const override { return tokenToString(m_tokens); }

    static void declareFields(ObjectFields& fields);

private:
    Token m_tokens;
};

// A named block: the base of namespaces, classes, methods and synchronized blocks.
class BlockC : public Extends<BlockC, ObjectNamedBlock> {
public:
    static constexpr const char* s_className = "BlockC";
    static void declareFields(ObjectFields&) {}
};

// A block without a name, which keeps the line it begins on (not saved).
class UnnamedBlockC : public Extends<UnnamedBlockC, ObjectBlock> {
public:
    static constexpr const char* s_className = "UnnamedBlockC";
    int getLine() const { return m_line; }
    void setLine(int line) { m_line = line; }
    String toString() const override { return String(); }

private:
    int m_line = -1;
};

// A namespace or package. One only known by name is declaration-only, as a new one starts.
class NamespaceC : public Extends<NamespaceC, BlockC> {
public:
    static constexpr const char* s_className = "NamespaceC";
    static constexpr std::uint8_t kDeclarationOnly = 0x01;

    NamespaceC() : m_flags(kDeclarationOnly) {}

    bool isDeclarationOnly() const { return (m_flags & kDeclarationOnly) != 0; }
    void setDeclarationOnly(bool on)
    {
        m_flags =
            static_cast<std::uint8_t>(on ? (m_flags | kDeclarationOnly) : (m_flags & ~kDeclarationOnly));
    }
    // C++'s "inline namespace v1": a namespace's own bit (a class keeps its access code there).
    static constexpr std::uint8_t kInline = 0x02;
    bool isInlineNamespace() const { return (m_flags & kInline) != 0; }
    void setInlineNamespace(bool on)
    {
        m_flags = static_cast<std::uint8_t>(on ? (m_flags | kInline) : (m_flags & ~kInline));
    }
    std::uint8_t getFlags() const { return m_flags; }
    // The keyword "namespace" ("inline namespace"), then a blank and the name when there is one.
    String toString() const override;
    // The types of the variables it holds get the dictionary too.
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;

    static void declareFields(ObjectFields& fields);

protected:
    std::uint8_t m_flags;
};

} // namespace olv::codemodel

extern template class olv::ClassRecord<olv::codemodel::StatementC>;
extern template class olv::ClassRecord<olv::codemodel::ExpressionC>;
extern template class olv::ClassRecord<olv::codemodel::UnknownExpressionC>;
extern template class olv::ClassRecord<olv::codemodel::BlockC>;
extern template class olv::ClassRecord<olv::codemodel::UnnamedBlockC>;
extern template class olv::ClassRecord<olv::codemodel::NamespaceC>;
