// TokenDictionary: the tables that give tokens their meaning. A language's keyword and
// operator dictionaries (usually shared by every dictionary of that language), and what one
// document's tokenizing collects: the identifier table, the string table (strings, white
// space, line continuations, unknown preprocessor words and stray characters), the number
// and comment lists, and the token groups that parsers build.
//
// The id of a token is its entry's id in the table of its type: operators and keywords those
// of their dictionaries, names those of the identifier table (numbered from the first name
// id), strings, white space, continuations, unknown preprocessor words and stray characters
// those of the string table, told apart by the type; numbers and comments are indexes in their
// lists, and a newline's id tells its line end. Through an archive a dictionary writes what
// it collected and its keyword and operator dictionaries only when they are not shared: a
// language's shared tables come back from its class's constructor.
//
// A dictionary belongs to one document and is filled by one thread at a time; reading it
// (texts of tokens, finding tokens) is const.
#pragma once

#include "Collections.h"
#include "KeywordDictionary.h"
#include "TextTable.h"
#include "TokenArray.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>

namespace olv {

class TokenDictionary : public Extends<TokenDictionary, DataObject> {
public:
    static constexpr const char* s_className = "TokenDictionary";

    // Matching options. Bit 0: keywords match whatever the ASCII case of the text (the
    // tables of such languages are written in one case). Bit 1: names too, the first
    // spelling met standing for all.
    static constexpr int kMatchIgnoreCase = 1;
    static constexpr int kMatchNamesIgnoreCase = 2;

    // Own empty keyword and operator dictionaries; names numbered from 1.
    TokenDictionary();
    // With a language's keyword and operator dictionaries (usually shared); names from 1.
    TokenDictionary(Ref<KeywordDictionary> keywords, Ref<OperatorDictionary> operators);

    KeywordDictionary* getKeywords() const { return m_keywords.get(); }
    void setKeywords(Ref<KeywordDictionary> keywords);
    OperatorDictionary* getOperators() const { return m_operators.get(); }
    void setOperators(Ref<OperatorDictionary> operators);
    // The tables this document collects, for reading. The dictionary keeps names, strings and
    // comments compactly; these are copies that each call brings up to date, so changes made
    // to them do not reach the dictionary.
    const Ref<KeywordDictionary>& getIdentifierTable() const;
    const Ref<KeywordDictionary>& getStringTable() const;
    const Ref<VectorString>& getNumberList() const { return m_numbers; }
    const Ref<VectorString>& getCommentList() const;

    int getMatchOptions() const { return m_matchOptions; }
    void setMatchOptions(int options) { m_matchOptions = options; }
    // Makes room for the names of a text of that many bytes about to be tokenized (code has
    // about one new name in every sixty-four bytes), so that the tables of an ordinary file
    // do not grow one step at a time.
    void expectText(std::size_t bytes);
    // Ids given to names, from `first` to `last` (-1: no upper bound). Set before any name.
    void setNameIdRange(int first, int last = -1);
    int getFirstNameId() const { return m_names.getFirstId(); }

    // Text to token. Every getter adds its text to its table the first time it is met.
    // The token of any text: a keyword or a name for one word, a group of the tokens read
    // from a longer text, the empty token for no text.
    Token getToken(std::string_view text);
    // A keyword of the dictionary (matched as the options say), else a name.
    Token getNameToken(std::string_view word) { return getNameToken(word, TextIndex::hash(word)); }
    // The same for a word that may be read up to seven bytes past its end (a tokenizer's input).
    Token getPaddedNameToken(std::string_view word)
    {
        return getNameToken(word, TextIndex::hashPadded(word));
    }
    // A name, even when the text is a keyword.
    Token getIdentifierToken(std::string_view word);
    // A string or character literal, its quotes included.
    Token getStringToken(std::string_view text);
    Token getNumberToken(std::string_view text);
    Token getNumberToken(int value);
    // A comment of a kind 10, 12, 13 or 14 (IllegalArgumentException otherwise).
    Token getCommentToken(std::string_view text, int kind = Token::kComment);
    // A preprocessor word with its "#": the keyword when the dictionary knows the word
    // ("#define" of a C dictionary), else a token of the preprocessor-string type.
    Token getPreToken(std::string_view text);
    Token getWhiteSpaceToken(std::string_view text)
    {
        // One blank between two tokens is most of the white space of code.
        if (text.size() == 1 && text[0] == ' ' && m_spaceIds[1] >= 0)
            return Token(m_spaceIds[1], Token::kWhiteSpace);
        return whiteSpaceToken(text);
    }
    Token getContinuationToken(std::string_view text);
    Token getSymbolToken(std::string_view text);
    // The name whose text is a string token's text without its quotes; other tokens as given.
    Token stringToIdentifier(Token token);

    // Token to text. The text of a single token, viewing the dictionary's storage (valid while
    // the entry lives: as long as the dictionary); empty for groups and for ids it does not have.
    std::string_view getText(Token token) const;
    // The text of a token or group (a group as tokensToString with the flag set).
    String toString(Token token) const;
    // The texts of the tokens one after the other. With `last` set, two neighbours that would
    // read as one word or one operator (">" ">" as ">>") are kept apart by a blank, so that the
    // text reads as in the source.
    String tokensToString(std::span<const Token> tokens, bool last = true) const;
    String tokensToString(const TokenArray& tokens, bool last = true) const
    {
        return tokensToString(tokens.tokens(), last);
    }
    // Whether two operators written side by side would read as one longer token: ">" ">" as
    // ">>", "-" ">" as "->", "/" "*" as a comment's start. `last` ends the text so far, `first`
    // starts the next token's.
    static bool joinsAsOneOperator(char last, char first);
    // Whether appendText keeps operators apart that would read as one (the C family's rules).
    bool separatesOperators() const;
    // A string token's text without its surrounding quotes; any other token's text.
    String getStringValue(Token token) const;
    // The integer a number token (or a number group) reads as: decimal, or hexadecimal after
    // "0x" or "&H"; digits stop at the first other character; wraps modulo 2^32. 0 for no digits.
    int getIntValue(Token token) const;
    // The same text read as hexadecimal digits (a "0x" or "&H" in front is skipped).
    int getHexValue(Token token) const;

    // Groups. A handle is a token of this dictionary; its tokens stay while the dictionary lives.
    // Throws IllegalStateException once 2^24 groups exist.
    Token addTokenGroup(std::span<const Token> tokens, int groupType);
    Token addTokenGroup(const TokenArray& tokens, int groupType)
    {
        return addTokenGroup(tokens.tokens(), groupType);
    }
    int getGroupCount() const { return static_cast<int>(m_groups.size()); }
    // The tokens of a group; none for anything that is not a group handle of this dictionary.
    std::span<const Token> getGroupTokens(Token handle) const;
    // The group type (0 when not a group of this dictionary).
    int getGroupType(Token handle) const;
    void setGroupType(Token handle, int groupType);
    // Appends a token; an empty handle becomes a new group of it, a single token a new group
    // of that token and the new one.
    void addToGroup(Token& handle, Token token);
    void compactGroup(Token handle);
    // Tokens equal by word, or groups whose tokens are equal.
    bool equalTokens(Token a, Token b) const;

    // Every token of the keyword, operator, identifier and number tables whose text equals the
    // key (`wholeToken`) or contains it, ASCII case ignored on request. Strings and comments
    // are not searched.
    Ref<TokenArray> findTokens(const String& key, bool ignoreCase, bool wholeToken) const;

    String toString() const override;
    void serialize(Archive& ar) override;
    void clearReferences() override;

private:
    // A group's tokens sit in one of the group chunks: `capacity` places from `offset`, the
    // first `size` of them used. Chunks never grow past the room they were made with, so the
    // tokens of a group stay where they are while other groups are added; a group that grows
    // past its room moves to a new place.
    struct Group {
        std::uint32_t chunk = 0;
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
        std::uint32_t capacity = 0;
        int type = 0;
    };
    Group* groupOf(Token handle);
    const Group* groupOf(Token handle) const;
    std::span<const Token> tokensOf(const Group& group) const
    {
        return group.size == 0
                   ? std::span<const Token>()
                   : std::span<const Token>(m_groupChunks[group.chunk].get() + group.offset, group.size);
    }
    // Places the tokens as the group's, with room for `capacity` (at least their number).
    void placeGroup(Group& group, std::span<const Token> tokens, std::size_t capacity);
    Token identifierToken(std::string_view word, std::uint32_t hash);
    Token getNameToken(std::string_view word, std::uint32_t hash)
    {
        // Without case-blind matching one look-up of the name table answers keywords too.
        if (m_matchOptions == 0 && m_reservedFrom == m_keywords.get() &&
            m_reservedCount == (m_keywords ? m_keywords->getEntries().size() : 0))
            return m_names.findOrAddWord(word, hash, Token::kIdentifier);
        return nameToken(word, hash);
    }
    // getNameToken's other cases: case-blind matching, keywords not yet in the name table.
    Token nameToken(std::string_view word, std::uint32_t hash);
    Token whiteSpaceToken(std::string_view text);
    // Makes the name table answer the keywords as well, when they changed since it last did.
    void reserveKeywords();
    Token internString(std::string_view text, int type);
    Token appendListed(VectorString& list, std::string_view text, int type);
    std::string_view commentText(int index) const;
    void showTable(const TextTable& table, KeywordDictionary& shown) const;
    static void takeTable(const KeywordDictionary& shown, TextTable& table);
    void showComments() const;
    void takeComments();
    void appendText(String& out, Token token, int depth) const;
    bool equalTokens(Token a, Token b, int depth) const;
    void rebuildListIndexes();

    Ref<KeywordDictionary> m_keywords;
    Ref<OperatorDictionary> m_operators;
    // The names; with case-sensitive matching the keywords too, as reserved words, so that
    // one look-up tells a name from a keyword. The keyword table and its size they came from:
    const KeywordDictionary* m_reservedFrom = nullptr;
    std::size_t m_reservedCount = SIZE_MAX;
    std::size_t m_expectedNames = 0; // new names the text being tokenized may bring
    TextTable m_names;
    TextTable m_texts; // strings, white space and the other string-table types
    // Comments as met, one after the other in one buffer, and where each ends.
    std::string m_commentBytes;
    std::vector<std::size_t> m_commentEnds;
    // The copies that getIdentifierTable, getStringTable and getCommentList answer; what
    // an archive holds. Readers of one dictionary may ask for them at the same time: the
    // copies catch up under this lock.
    mutable std::mutex m_showing;
    Ref<KeywordDictionary> m_identifiers;
    Ref<KeywordDictionary> m_strings;
    Ref<VectorString> m_numbers;
    Ref<VectorString> m_comments;
    TextIndex m_numberIndex;
    std::vector<Group> m_groups;
    // The groups' tokens, one chunk after the other: made with all their room, each larger
    // than the last up to a bound, so that groups cost no allocation of their own.
    std::vector<std::unique_ptr<Token[]>> m_groupChunks;
    std::size_t m_chunkCurrent = 0; // the chunk new groups go to
    std::size_t m_chunkUsed = 0;    // its places taken
    std::size_t m_chunkSize = 0;    // and its size
    std::size_t m_nextChunkSize = 64;
    int m_matchOptions = 0;
    // Ids of runs of blanks and of tabs, the white space met most, found without hashing.
    std::array<int, 64> m_spaceIds;
    std::array<int, 16> m_tabIds;
};

// The group view of a token held somewhere: its tokens through the dictionary that keeps them.
// An empty handle is a group of none, a single token a group of one.
class TokenGroup {
public:
    TokenGroup(TokenDictionary& dictionary, Token& handle) : m_dictionary(dictionary), m_handle(handle) {}

    int getCount() const;
    // The token at the index; the empty token outside the group.
    Token get(int index) const;
    void add(Token token) { m_dictionary.addToGroup(m_handle, token); }
    void compact() { m_dictionary.compactGroup(m_handle); }
    int getGroupType() const { return m_dictionary.getGroupType(m_handle); }
    void setGroupType(int groupType) { m_dictionary.setGroupType(m_handle, groupType); }

private:
    TokenDictionary& m_dictionary;
    Token& m_handle;
};

} // namespace olv

extern template class olv::ClassRecord<olv::TokenDictionary>;
