/*
 * Checks how tokens pack a type and an id into one word, and how dictionaries assign ids to texts
 * and find them again. Keywords are looked up by id, by exact text or ignoring case, while
 * operators are matched as the longest known prefix of a text. Entries come in with a chosen id
 * through add or with the next free one through addNext, both bounded by the id range. That range
 * is set before the first entry, and the order of adding decides which entry wins when texts
 * collide.
 */
#include "platform/runtime/KeywordDictionary.h"
#include "platform/runtime/Token.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace olv {
namespace {

TEST(Token, WordLayout)
{
    const Token op(57, Token::kOperator);
    // The id 57 is 0x39 in the low bits, the operator type puts 1 in the top byte, and the highest
    // bit, 0x80 of that byte, marks a single token.
    EXPECT_EQ(op.getWord(), 0x81000039u);
    EXPECT_TRUE(op.isSingle());
    EXPECT_TRUE(op.isOperator(57));
    EXPECT_FALSE(op.isKeyword());
    EXPECT_EQ(Token(3, Token::kCommentMiddle).getType(), 13);
    EXPECT_TRUE(Token(3, Token::kCommentLast).isComment());
    EXPECT_FALSE(Token(3, Token::kSymbol).isComment());

    // Type bits 0: no token, whatever the other bits hold.
    EXPECT_TRUE(Token().isEmpty());
    EXPECT_EQ(Token(5, 0), Token());
    EXPECT_TRUE(Token::fromWord(0x80FFFFFFu).isEmpty());
    // The highest bit alone does not make a token single; the type must be set as well.
    EXPECT_FALSE(Token::fromWord(0x80FFFFFFu).isSingle());

    const Token group = Token::groupHandle(7);
    EXPECT_TRUE(group.isGroup());
    EXPECT_FALSE(group.isSingle());
    EXPECT_EQ(group.getType(), Token::kGroup);
    EXPECT_EQ(group.getId(), 7);
    // A group handle leaves the highest bit clear, which tells it apart from a single token.
    EXPECT_EQ(group.getWord() >> 31, 0u);
}

TEST(KeywordDictionary, FindsByTextAndIdWithinItsRange)
{
    KeywordDictionary k;
    k.setIdRange(1, 100);
    k.add("Date", 4);
    k.add("date", 5);
    k.add("FROM", 6);
    EXPECT_EQ(k.getCount(), 3);
    EXPECT_EQ(k.getKeyword(4)->getText(), "Date");
    // Id 3 lies within the range but was not given out, while -1 and 1000 lie outside it; all
    // three answer null rather than throwing.
    EXPECT_EQ(k.getKeyword(3), nullptr);
    EXPECT_EQ(k.getKeyword(-1), nullptr);
    EXPECT_EQ(k.getKeyword(1000), nullptr);
    EXPECT_EQ(k.find("from"), nullptr);
    EXPECT_EQ(k.find("from", true)->getId(), 6);
    // Ignoring case, the exact spelling wins over another one.
    EXPECT_EQ(k.find("date", true)->getId(), 5);
    EXPECT_EQ(k.find("Date", true)->getId(), 4);
    // No entry is spelled DATE, so the first one added among the spellings wins, which is Date
    // with id 4.
    EXPECT_EQ(k.find("DATE", true)->getId(), 4);
    EXPECT_EQ(k.find("Date")->getToken(), Token(4, Token::kKeyword));

    // Both ends of the range are inclusive, so 0 and 101 are the nearest ids refused.
    EXPECT_THROW(k.add("x", 0), IllegalArgumentException);
    EXPECT_THROW(k.add("x", 101), IllegalArgumentException);
    EXPECT_THROW(k.setIdRange(2, 50), IllegalStateException);
}

TEST(KeywordDictionary, TextAddedTwiceAndIdGivenTwice)
{
    KeywordDictionary k;
    k.setIdRange(1, 100);
    k.add("sent", 19);
    k.add("sent", 20);
    // The first entry of a text keeps it; each id keeps its entry.
    EXPECT_EQ(k.find("sent")->getId(), 19);
    EXPECT_EQ(k.getKeyword(20)->getText(), "sent");

    OperatorDictionary o;
    o.setIdRange(1, 65);
    o.add("==", 3);
    o.add("\"", 3);
    // A later entry takes the id; the earlier one still matches its text.
    EXPECT_EQ(o.getKeyword(3)->getText(), "\"");
    EXPECT_EQ(o.match("==x")->getId(), 3);
    // The count goes by ids in use, so two entries sharing id 3 count once, while the entry list
    // keeps both.
    EXPECT_EQ(o.getCount(), 1);
    EXPECT_EQ(o.getEntries().size(), 2u);
}

TEST(KeywordDictionary, FirstSpellingMetStaysFirstAsTheTableGrows)
{
    // Spellings of one word share a case-blind hash; hundreds of other names between them make
    // the index grow several times, and growing must keep them in the order they came.
    KeywordDictionary k;
    k.setIdRange(1);
    const std::vector<std::string> spellings = {"Token", "TOKEN", "token", "toKen", "tOKEN", "ToKeN"};
    for (std::size_t i = 0; i < spellings.size(); ++i) {
        k.addNext(spellings[i], Keyword::kKeywordKind);
        for (int j = 0; j < 300; ++j) {
            // Appended, not "n" + ...: GCC 12 at -O3 misreads an insert in front as overlapping.
            std::string name = "n";
            name += std::to_string(i);
            name += '_';
            name += std::to_string(j);
            // The caller supplies the hash, and the names differ in i or j, so none of them is
            // already in the dictionary.
            k.addNextUnknown(name, TextIndex::hash(name), Keyword::kKeywordKind);
        }
    }
    EXPECT_EQ(k.find("tokeN", true)->getText(), "Token");
    for (const std::string& s : spellings)
        EXPECT_EQ(k.find(s, true)->getText(), s);
    // Ids run on from 1, and each round adds one spelling and 300 names, so the last name of the
    // sixth round has id 6 * 301 = 1806.
    EXPECT_EQ(k.find("n5_299")->getId(), 6 * 301);
    EXPECT_EQ(k.find("tokeN"), nullptr);
}

TEST(KeywordDictionary, FarIdsAndUsedUpRangesAreRefused)
{
    KeywordDictionary k;
    // No range is set here, yet an id too far beyond those in use is still refused.
    EXPECT_THROW(k.add("far", KeywordDictionary::kMaxIdGap + 10), IllegalArgumentException);
    EXPECT_THROW(k.add("huge", Token::kMaxId + 1), IllegalArgumentException);
    EXPECT_THROW(k.add(nullptr), NullPointerException);

    KeywordDictionary small;
    // The range holds just two ids, so the third addNext finds none left.
    small.setIdRange(66, 67);
    EXPECT_EQ(small.addNext("a", Token::kIdentifier)->getId(), 66);
    EXPECT_EQ(small.addNext("b", Token::kIdentifier)->getId(), 67);
    EXPECT_THROW(small.addNext("c", Token::kIdentifier), IllegalStateException);
}

TEST(OperatorDictionary, MatchesTheLongestOperator)
{
    OperatorDictionary o;
    o.setIdRange(1, 72);
    // Longer and shorter operators are added in mixed order, since the longest match must not
    // depend on which came first.
    for (const auto& [text, id] : std::initializer_list<std::pair<const char*, int>>{{">", 41},
                                                                                     {">>>=", 46},
                                                                                     {">=", 42},
                                                                                     {">>", 43},
                                                                                     {">>=", 44},
                                                                                     {">>>", 45},
                                                                                     {"<", 35},
                                                                                     {"</", 66},
                                                                                     {"<!--", 29},
                                                                                     {"<!", 70},
                                                                                     {"]]>", 72}})
        o.add(text, id);
    struct Case {
        const char* text;
        int id;
    };
    // For ">>>>" the longest known prefix is ">>>", id 45. "<!-x" starts like "<!--" but breaks
    // off at x, so the match falls back to "<!", id 70. "]]" only begins "]]>" and matches
    // nothing, and "x>" fails because matching starts at the first character.
    const Case cases[] = {{">", 41},     {">=", 42},   {">>", 43},   {">>=", 44},   {">>>", 45},
                          {">>>=1", 46}, {">>>>", 45}, {"<!-x", 70}, {"<!--x", 29}, {"</a", 66},
                          {"]]>", 72},   {"]]", -1},   {"]", -1},    {"x>", -1},    {"", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Keyword* op = o.match(c.text);
        // A null match is turned into -1, the value the table uses for no operator.
        EXPECT_EQ(op ? op->getId() : -1, c.id);
    }
    EXPECT_TRUE(o.startsOperator('>'));
    EXPECT_FALSE(o.startsOperator('a'));
    EXPECT_EQ(o.getDefaultKind(), Keyword::kOperatorKind);
    EXPECT_EQ(o.getKeyword(46)->getToken(), Token(46, Token::kOperator));
}

} // namespace
} // namespace olv
