// The base of the C-family parser: a buffered text parser whose filter groups the tokens it
// reads first (see TokenGrouping.h), and the two parsers on it alone, for inline assembly and
// preprocessor lines.
//
// Parsers of one source share one token stream. A parser made from a parent reads on from the
// parent's place: the tokens one reads are read for the other, and the tokens one puts back are
// there for the other. A parser made from a parent and a token array reads that array alone (a
// group's tokens) into the parent's current container. A token keeps the grouping of the parser
// that read it first.
#pragma once

#include "cparser/TokenGrouping.h"

#include "parsing/ParserBases.h"

namespace olv::codemodel {
class AsmBlockC;
class DefinePre;
class IncludePre;
class PreprocessorC;
class UnknownAsm;
class UnknownPre;
} // namespace olv::codemodel

namespace olv::cparser {

class ParserC : public Extends<ParserC, parsing::BufferedTextParser> {
public:
    static constexpr const char* s_className = "ParserC";

    ParserC() = default;
    // A parser made from a parent knows the parent's language: the many short-lived parsers of
    // a body do not work it out again.
    explicit ParserC(ParserC* parent)
        : Extends(parent), m_top(parent->m_top), m_languageOf(LanguageLink::borrowed(parent->m_languageOf)),
          m_language(parent->m_language)
    {}
    ParserC(ParserC* parent, TokenArray* tokens)
        : Extends(parent, tokens), m_top(parent->m_top), m_readsArray(true),
          m_languageOf(LanguageLink::borrowed(parent->m_languageOf)), m_language(parent->m_language)
    {}

    Token filterToken(Token token) override { return groupTokens(token, TokenFilter::Grouping); }

    // The language of the source, from its dictionary (see isCLike and isCSharp); the rules
    // ask it for nearly every token, so it is worked out once per dictionary.
    SourceLanguage getLanguage() const
    {
        if (getDictionary() != m_languageOf.get()) [[unlikely]]
            learnLanguage();
        return m_language;
    }
    bool isCLike() const { return getLanguage() == SourceLanguage::C; }
    bool isCSharp() const { return getLanguage() == SourceLanguage::CSharp; }

    // The tokens up to the `close` that matches the `open` just read, which is consumed and
    // not kept; nested pairs stay in. They are neither filtered nor buffered.
    std::vector<Token> collectBalanced(int openOperator, int closeOperator);

    // Puts a declaration's prefix back for its next declarator. In C and C++ the declarators
    // share no stars or references: those of "char *a, b;" leave the prefix, and its words are
    // read again one by one.
    void pushBackSharedPrefix(Token prefix);

    // How many "#if" chains opened before a statement the grouping saw end inside it (their
    // "#else" and "#endif" lines stand inside its parentheses), not yet taken: shared by the
    // parsers of one source.
    int& chainsEndedInside() { return m_top->m_chainsEndedInside; }
    // Made to read a token array alone (a group's tokens), not the source's stream.
    bool readsArray() const { return m_readsArray; }

protected:
    // What `filter` makes of a token the parser has just read.
    Token groupTokens(Token token, TokenFilter filter);

private:
    void learnLanguage() const;

    ParserC* m_top = this;
    int m_chainsEndedInside = 0;
    bool m_readsArray = false;
    // Held, so that another dictionary made in its place is not taken for it.
    using LanguageLink = parsing::SharedLink<TokenDictionary>;
    mutable LanguageLink m_languageOf;
    mutable SourceLanguage m_language = SourceLanguage::Java;
};

// Reads the operator when it comes next; any other token stays to be read (nothing is put
// back at the end of the input).
inline bool takeOperator(parsing::BufferedTextParser& parser, int op)
{
    const Token token = parser.nextToken();
    if (token.isOperator(op))
        return true;
    if (!token.isEmpty())
        parser.ungetTokens(1);
    return false;
}

// Inline assembly after "__asm {": one instruction a line, its name, the operands split at
// the commas and a comment from ";" to the line's end. It reads the parent's lines through the
// skipping reader, where line ends are still seen.
class ParserAsmC : public Extends<ParserAsmC, ParserC> {
public:
    static constexpr const char* s_className = "ParserAsmC";
    using Extends::Extends;

    // Whether the readers stand right after the token read last, with nothing read ahead.
    bool canReadLines() const;
    // The instructions up to the "}" that ends the block (consumed), or the end of the input.
    Ref<codemodel::AsmBlockC> parseBlock();
    Ref<codemodel::UnknownAsm> parseInstruction(Token first);

private:
    // The comment: the first token (unless it is ";") and every raw token to the line's end.
    void readComment(codemodel::UnknownAsm& instruction, Token first);
};

// One preprocessor line. Made from a parser, it reads the rest of the parent's current line at
// once (line continuations joined, "##" pasted) and from then on reads those tokens alone.
class ParserPre : public Extends<ParserPre, ParserC> {
public:
    static constexpr const char* s_className = "ParserPre";
    // Lines longer than this many tokens are cut there; the rest reads as further lines.
    static constexpr int kMaxLineTokens = 1 << 20;

    ParserPre() = default;
    explicit ParserPre(ParserC* parent);

    void readLine();
    // The directive the token begins: "#define" with its body, "#include", a branch of an
    // "#if" chain with its condition, else the line's tokens.
    Ref<codemodel::PreprocessorC> parseDirective(Token directive);
    Ref<codemodel::DefinePre> parseDefine();
    Ref<codemodel::IncludePre> parseInclude();
    // The rest of the line from where the reader stands, left to be read: a macro body as it was
    // written, for printers that give it back token for token.
    Token bodyAsWritten();

private:
    // The tokens left on the line, white space left out.
    Ref<codemodel::UnknownPre> restOfLine();
    // The next raw token that is no white space or comment (the line holds no line ends).
    Token nextRawWord();
    std::vector<Token> m_line;
};

} // namespace olv::cparser

extern template class olv::ClassRecord<olv::cparser::ParserC>;
extern template class olv::ClassRecord<olv::cparser::ParserAsmC>;
extern template class olv::ClassRecord<olv::cparser::ParserPre>;
