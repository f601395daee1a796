// The token reader of the XML, HTML and DTD parsers: the document's raw tokens (white space and
// line ends included) read through a TokenParser, significant tokens on top of them, and the
// groups these languages build from several tokens (quoted strings, comments, parenthesised
// lists, compound names, unquoted values). A copy reads on from the same place: the DTD parser
// takes one from the XML parser. Nothing here throws on bad input; the end of the input is the
// empty token, and every group ends there at the latest.
#pragma once

#include "parsing/TokenReaders.h"

#include "platform/runtime/TokenDictionary.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace olv::languages {

// The groups a document's names, blanks, end tags and entity references made, by their tokens
// and type: an open table over one buffer of keys (the type, then each token's word), so that a
// group met before costs a look-up and a new one no allocation of its own.
class XmlGroupIndex {
public:
    // The group of these tokens and type, when one was noted.
    Token find(std::span<const Token> tokens, int type) const;
    void add(std::span<const Token> tokens, int type, Token group);

    // The tokens of the quoted string or comment being read and of the name being read, kept
    // for their storage.
    std::vector<Token> run;
    std::vector<Token> parts;

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t offset = 0;
        std::uint32_t length = 0; // key words; 0 for a free slot
        Token group;
    };
    static std::uint32_t hashOf(std::span<const Token> tokens, int type);
    std::size_t slotOf(std::span<const Token> tokens, int type, std::uint32_t hash) const;
    bool sameKey(const Slot& slot, std::span<const Token> tokens, int type) const;
    void grow();

    std::vector<Slot> m_slots;
    std::vector<std::uint32_t> m_keys;
    std::size_t m_count = 0;
};

class XmlTokenReader {
public:
    XmlTokenReader() = default;
    XmlTokenReader(Ref<parsing::TokenParser> raw, TokenDictionary* dictionary)
        : m_raw(std::move(raw)), m_dictionary(dictionary)
    {}

    TokenDictionary* getDictionary() const { return m_dictionary; }
    parsing::TokenParser* getRaw() const { return m_raw.get(); }
    // Line ends passed so far.
    int getLineCount() const { return m_raw ? m_raw->getLineCount() : 0; }
    // Where the raw reader stands, and going back there.
    int getPosition() const { return m_raw ? m_raw->getReadIndex() : 0; }
    void moveTo(int position);

    // The next significant token without grouping; the empty token at the end.
    Token nextPlain();
    // The next significant token without taking it.
    Token peekPlain() const;
    bool hasMoreTokens() const { return !peekPlain().isEmpty(); }
    // Whether white space or a line end comes before the next token.
    bool isSpaceNext() const;

    // The next significant token, grouped: a quote starts a quoted string (type 28), "<!--" a
    // comment (type 30), "(" a parenthesised list (type 22) whose items are read the same way;
    // every other token comes back as it is.
    Token nextToken();
    // Empty at the end, else the next token extended by qualifyName.
    Token nextName();
    // Extends a name while "." "-" or ":" follows without white space and is itself followed,
    // without white space, by a word: several tokens become a group of type 25. Repeated names
    // come back as the same group.
    Token qualifyName(Token first);
    // The value from `first` on while no white space comes between its tokens, up to the
    // terminator (put back); several tokens become a group of type 26.
    Token readUnquoted(Token first, int terminator);

    // The raw tokens from the current place up to and including the first that equals the
    // opening quote `quote` (already read), as a group of type 28 starting with `quote`.
    Token readQuoted(Token quote);
    // After "<!--": the raw tokens through "--" (an optional "-") and ">", type 30.
    Token readComment(Token opener);

    // A group of these tokens and type, the same group for the same tokens and type.
    Token internGroup(std::span<const Token> tokens, int type);

    // The raw token n places after the next one (0: the next one), as TokenParser::peekAt
    // gives it, read here without a call: the parsers look ahead at every token.
    static Token rawAt(const parsing::TokenParser& raw, int n)
    {
        const TokenArray* tokens = raw.getTokens();
        return tokens && n >= 0 ? tokens->get(raw.getReadIndex() + n) : Token();
    }

    // Identifiers and dictionary words.
    static bool isWord(Token t) { return t.isIdentifier() || t.isKeyword(); }
    // White space, line ends and line continuations.
    static bool isBlank(Token t) { return t.isWhiteSpace() || t.isNewline() || t.isLineContinuation(); }

private:
    Token readList(Token open, int depth);

    Ref<parsing::TokenParser> m_raw;
    TokenDictionary* m_dictionary = nullptr;
    std::shared_ptr<XmlGroupIndex> m_groups = std::make_shared<XmlGroupIndex>();
};

} // namespace olv::languages
