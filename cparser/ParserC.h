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

namespace olv::cparser {

class ParserC : public Extends<ParserC, parsing::BufferedTextParser> {
public:
    static constexpr const char* s_className = "ParserC";

    ParserC() = default;
    explicit ParserC(ParserC* parent) : Extends(parent) {}
    ParserC(ParserC* parent, TokenArray* tokens) : Extends(parent, tokens) {}

    Token filterToken(Token token) override { return groupTokens(token, TokenFilter::Grouping); }

    // The language of the source, from its dictionary (see isCLike and isCSharp).
    SourceLanguage getLanguage() const { return sourceLanguageOf(getDictionary()); }
    bool isCLike() const { return getLanguage() == SourceLanguage::C; }
    bool isCSharp() const { return getLanguage() == SourceLanguage::CSharp; }

    // The tokens up to the `close` that matches the `open` just read, which is consumed and
    // not kept; nested pairs stay in. They are neither filtered nor buffered.
    std::vector<Token> collectBalanced(int openOperator, int closeOperator);

protected:
    // What `filter` makes of a token the parser has just read.
    Token groupTokens(Token token, TokenFilter filter);
};

// Inline assembly lines.
class ParserAsmC : public Extends<ParserAsmC, ParserC> {
public:
    static constexpr const char* s_className = "ParserAsmC";
    using Extends::Extends;
};

// Preprocessor lines.
class ParserPre : public Extends<ParserPre, ParserC> {
public:
    static constexpr const char* s_className = "ParserPre";
    using Extends::Extends;
};

} // namespace olv::cparser
