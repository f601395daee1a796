#include "platform/runtime/KeywordDictionary.h"
#include "platform/runtime/TextTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace olv {
namespace {

struct Add {
    const char* text;
    int id;
    std::uint8_t kind;
};

// A document's dictionary shows and saves its compact tables as keyword tables given the same
// adds: both must answer every id and every look-up alike.
TEST(TextTable, AnswersAsAKeywordDictionaryGivenTheSameAdds)
{
    const std::vector<std::vector<Add>> cases = {
        {{"alpha", 1, 3}, {"beta", 2, 3}, {"gamma", 3, 3}},
        // An id given twice goes to the newer entry; a text added twice keeps its first one.
        {{"x", 1, 3}, {"y", 1, 3}, {"x", 2, 3}},
        // The same text of another kind is an entry of its own.
        {{"  ", 0, 6}, {"\"s\"", 1, 4}, {"  ", 2, 4}},
        // Spellings of one word: ignoring case, the exact one wins, else the first met.
        {{"Date", 4, 2}, {"date", 5, 2}, {"DATE", 6, 2}},
        // Gaps between ids; kind 0 is kept as a keyword.
        {{"far", 5000, 0}, {"near", 10, 0}},
    };
    const std::vector<std::string> probes = {"alpha", "ALPHA", "x",   "y",    "  ",   "\"s\"", "date",
                                             "Date",  "dAtE",  "far", "near", "none", ""};
    for (const std::vector<Add>& adds : cases) {
        KeywordDictionary k;
        TextTable t;
        k.setIdRange(0);
        t.setIdRange(0);
        for (const Add& a : adds) {
            k.add(make<Keyword>(String(a.text), a.id, a.kind));
            t.add(a.text, a.id, a.kind);
        }
        EXPECT_EQ(t.getCount(), k.getCount());
        for (int id = -1; id <= 5001; ++id) {
            const Keyword* e = k.getKeyword(id);
            EXPECT_EQ(t.getText(id), e ? e->getText().view() : std::string_view()) << id;
        }
        for (const std::string& p : probes)
            for (const bool ignoreCase : {false, true})
                for (const int kind : {-1, 2, 3, 4, 6}) {
                    const std::uint32_t h = TextIndex::hash(p);
                    EXPECT_EQ(t.findToken(p, h, ignoreCase, kind).getWord(),
                              k.findToken(p, h, ignoreCase, kind).getWord())
                        << p << " " << ignoreCase << " " << kind;
                }
    }
}

TEST(TextTable, NextIdsStayInTheRange)
{
    TextTable t;
    t.setIdRange(66, 67);
    EXPECT_EQ(t.addNext("a", TextIndex::hash("a"), 3), 66);
    EXPECT_EQ(t.addNext("b", TextIndex::hash("b"), 3), 67);
    EXPECT_THROW(t.addNext("c", TextIndex::hash("c"), 3), IllegalStateException);
    EXPECT_THROW(t.add("d", 68, 3), IllegalArgumentException);
    EXPECT_THROW(t.add("d", 65, 3), IllegalArgumentException);
    EXPECT_THROW(t.setIdRange(1), IllegalStateException);
    EXPECT_EQ(t.getText(67), "b");
    EXPECT_EQ(t.findToken("A", TextIndex::hash("A"), true), Token(66, 3));
}

// Case-blind look-ups need every spelling of a word to hash alike, at every place of texts of
// every length (the hash reads whole words and overlapping tails); other bytes, the neighbours
// of the letters and their high-bit twins among them, keep texts apart.
TEST(TextIndex, HashFoldsAsciiLettersAtEveryPlaceAndNothingElse)
{
    for (std::size_t length = 1; length <= 20; ++length)
        for (std::size_t at = 0; at < length; ++at)
            for (int c = 0; c < 256; ++c) {
                std::string a(length, 'q');
                a[at] = static_cast<char>(c);
                std::string b = a;
                b[at] = static_cast<char>(c ^ 0x20);
                const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
                ASSERT_EQ(TextIndex::hash(a) == TextIndex::hash(b), letter)
                    << length << " " << at << " " << c;
            }
}

} // namespace
} // namespace olv
