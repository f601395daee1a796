// Token: one 32-bit word naming a piece of tokenized text. Bits 24 to 30 hold the type, 0 for
// no token. A set top bit marks a single token, whose low 24 bits are its id in the table of
// its type; a clear top bit marks a group handle, whose low 24 bits index a group of tokens
// kept by the dictionary. A token means nothing without the TokenDictionary that made it.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

namespace olv {

class Archive;
class TokenDictionary;

class Token {
public:
    // Types of single tokens. The comment types are the comment kinds the tokenizers give:
    // 10 a whole comment, 12, 13 and 14 the first, a middle and the last line of a block
    // comment read line by line.
    static constexpr int kNone = 0;
    static constexpr int kOperator = 1;
    static constexpr int kKeyword = 2;
    static constexpr int kIdentifier = 3;
    static constexpr int kString = 4;
    static constexpr int kNumber = 5;
    static constexpr int kWhiteSpace = 6;
    static constexpr int kNewline = 7;
    static constexpr int kLineContinuation = 8;
    static constexpr int kPreString = 9; // a preprocessor word the dictionary does not know
    static constexpr int kComment = 10;
    static constexpr int kSymbol = 11; // a character that is no operator, letter, digit or blank
    static constexpr int kCommentFirst = 12;
    static constexpr int kCommentMiddle = 13;
    static constexpr int kCommentLast = 14;
    // The type bits of every group handle.
    static constexpr int kGroup = 127;

    // Ids of newline tokens: the line end as it stood in the text.
    static constexpr int kNewlineLF = 0;
    static constexpr int kNewlineCRLF = 1;
    static constexpr int kNewlineCR = 2;

    static constexpr int kMaxId = 0xFFFFFF;

    constexpr Token() = default;
    // A single token; type 0 gives the empty token. Ids and types are cut to their fields.
    constexpr Token(int id, int type)
        : m_word(type & 0x7F ? kSingleBit | (static_cast<std::uint32_t>(type & 0x7F) << 24) |
                                   (static_cast<std::uint32_t>(id) & kMaxId)
                             : 0)
    {}
    // The operator token of the id.
    static constexpr Token operatorToken(int id) { return Token(id, kOperator); }
    static constexpr Token fromWord(std::uint32_t word)
    {
        Token t;
        t.m_word = word;
        return t;
    }
    // The handle of group `index` of a dictionary.
    static constexpr Token groupHandle(int index)
    {
        return fromWord((static_cast<std::uint32_t>(kGroup) << 24) |
                        (static_cast<std::uint32_t>(index) & kMaxId));
    }

    constexpr std::uint32_t getWord() const { return m_word; }
    constexpr int getType() const { return static_cast<int>((m_word >> 24) & 0x7F); }
    // The id of a single token, the group index of a handle.
    constexpr int getId() const { return static_cast<int>(m_word & kMaxId); }

    constexpr bool isEmpty() const { return getType() == kNone; }
    constexpr explicit operator bool() const { return !isEmpty(); }
    constexpr bool isSingle() const { return !isEmpty() && (m_word & kSingleBit) != 0; }
    constexpr bool isGroup() const { return !isEmpty() && (m_word & kSingleBit) == 0; }
    constexpr bool isOfType(int type) const { return isSingle() && getType() == type; }

    constexpr bool isOperator() const { return isOfType(kOperator); }
    constexpr bool isOperator(int id) const { return isOperator() && getId() == id; }
    constexpr bool isKeyword() const { return isOfType(kKeyword); }
    constexpr bool isKeyword(int id) const { return isKeyword() && getId() == id; }
    constexpr bool isIdentifier() const { return isOfType(kIdentifier); }
    constexpr bool isString() const { return isOfType(kString); }
    constexpr bool isNumber() const { return isOfType(kNumber); }
    constexpr bool isWhiteSpace() const { return isOfType(kWhiteSpace); }
    constexpr bool isNewline() const { return isOfType(kNewline); }
    constexpr bool isLineContinuation() const { return isOfType(kLineContinuation); }
    constexpr bool isPreString() const { return isOfType(kPreString); }
    constexpr bool isSymbol() const { return isOfType(kSymbol); }
    constexpr bool isComment() const { return isSingle() && isCommentType(getType()); }
    static constexpr bool isCommentType(int type)
    {
        return type == kComment || type == kCommentFirst || type == kCommentMiddle || type == kCommentLast;
    }

    // Word equality; with a dictionary, two groups are equal when their tokens are.
    bool equals(Token other, const TokenDictionary* dictionary = nullptr) const;
    // Gives back the spare storage of a group; a single token has none.
    void compact(TokenDictionary& dictionary) const;
    // The word in both directions. A group's tokens travel with its dictionary.
    void serialize(Archive& ar);

    friend constexpr bool operator==(Token a, Token b) { return a.m_word == b.m_word; }

private:
    static constexpr std::uint32_t kSingleBit = 0x80000000u;
    std::uint32_t m_word = 0;
};

static_assert(sizeof(Token) == 4 && std::is_trivially_copyable_v<Token>);

} // namespace olv

// Token vectors are built in the runtime's optimised code: without this, an unoptimised test
// object's copy of push_back and its growth could be the one the linker keeps for the tokenizers.
extern template class std::vector<olv::Token>;
