/*
 * Checks that rows of text can be rebuilt from a tokenized document and that a token can be
 * searched for by row and column. A string goes through SampleTokenizer into a TokenizeObject,
 * whose tokens are then given to a RowTokenizer. The single-row and single-hit calls are compared
 * with their one-pass counterparts, which must give the same answers.
 */
#include "SampleTokenizer.h"

#include "platform/runtime/RowTokenizer.h"
#include "platform/runtime/TokenizeObject.h"

#include <gtest/gtest.h>

namespace olv {
namespace {

Ref<TokenizeObject> tokenized(const std::string& text)
{
    auto doc = make<TokenizeObject>();
    auto in = make<MemoryInputStream>(std::vector<std::uint8_t>(text.begin(), text.end()));
    EXPECT_GE(doc->tokenizeFile(in.get(), make<sample::SampleTokenizer>().get()), 0);
    return doc;
}

// Row 0 ends in \r\n and the others in \n, a block comment runs from row 1 into row 2, row 3 is
// blank and the last row has no line end.
const char* const kText = "int a = b;\r\n"
                          "/* one\n"
                          "two */ a = a + 1; // a\n"
                          "\n"
                          "return a;";

TEST(RowTokenizer, RowsComeBackFromTheTokens)
{
    RowTokenizer rows;
    rows.setTokens(tokenized(kText).get());
    ASSERT_EQ(rows.getRowCount(), 5);
    EXPECT_EQ(rows.getRowString(0), "int a = b;");
    // A comment read as one token across two rows gives each row its part.
    EXPECT_EQ(rows.getRowString(1), "/* one");
    // Row indexes outside 0 to 4 give an empty string instead of an exception.
    EXPECT_EQ(rows.getRowString(2), "two */ a = a + 1; // a");
    EXPECT_EQ(rows.getRowString(3), "");
    EXPECT_EQ(rows.getRowString(4), "return a;");
    EXPECT_EQ(rows.getRowString(5), "");
    EXPECT_EQ(rows.getRowString(-1), "");

    const auto tokens = rows.getRowTokens(2);
    ASSERT_FALSE(tokens.empty());
    EXPECT_TRUE(tokens[0].token.isComment());
    EXPECT_EQ(tokens[0].column, 0);
    EXPECT_EQ(tokens[0].length, 6);
    EXPECT_EQ(tokens[2].column, 7); // "a"
    EXPECT_TRUE(tokens.back().token.isComment());
    EXPECT_EQ(tokens.back().column, 18);

    // All rows in one pass read as each row on its own.
    const std::vector<std::string> all = rows.getRowStrings();
    ASSERT_EQ(all.size(), 5u);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(all[static_cast<std::size_t>(row)], rows.getRowString(row).str()) << row;

    // An empty text still counts as one row, which is empty.
    RowTokenizer empty;
    empty.setTokens(tokenized("").get());
    EXPECT_EQ(empty.getRowCount(), 1);
    EXPECT_EQ(empty.getRowString(0), "");
    EXPECT_EQ(empty.getRowStrings(), std::vector<std::string>{""});
}

TEST(RowTokenizer, FindNextWalksEveryOccurrenceInOrder)
{
    auto doc = tokenized(kText);
    RowTokenizer rows;
    rows.setTokens(doc.get());
    const Ref<TokenArray> group = doc->getDictionary()->findTokens("a", false, true);
    std::vector<std::pair<int, int>> hits;
    // The same position is passed back in, so a search continues after the last hit; a default
    // position starts before the first token.
    RowPosition at;
    while (rows.findNext(*group, at))
        hits.emplace_back(at.row, at.column);
    // The "a" inside the line comment is part of the comment, not a token of its own.
    const std::vector<std::pair<int, int>> expected = {{0, 4}, {2, 7}, {2, 11}, {4, 7}};
    EXPECT_EQ(hits, expected);
    std::vector<std::pair<int, int>> inOnePass;
    for (const RowPosition& p : rows.findAll(*group))
        inOnePass.emplace_back(p.row, p.column);
    EXPECT_EQ(inOnePass, expected);
    EXPECT_TRUE(rows.findAll(TokenArray()).empty());
    // The failed call that ended the loop left the position on the last hit.
    EXPECT_EQ(at.row, 4);
    EXPECT_EQ(at.column, 7);

    RowPosition past{9, 0};
    EXPECT_FALSE(rows.findNext(*group, past));
    EXPECT_EQ(past.row, 9);
    EXPECT_FALSE(rows.findNext(TokenArray(), at));
}

} // namespace
} // namespace olv
