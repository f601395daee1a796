/*
 * Checks the browsable tree built over a token dictionary: branches for keywords, operators,
 * identifiers, strings, white space, numbers and comments, plus token statistics when a document
 * is given. Each test tokenizes a text from memory or takes a bare dictionary, builds the tree,
 * fetches branches by their fixed index and compares the labels. Labels depend on state: a branch
 * shows a plain count until its children have been listed and fuller figures afterwards, so the
 * order of getChildren() and toString() in the tests matters.
 */
#include "parsing/CodeDictionaries.h"
#include "parsing/CodeTokenizers.h"
#include "parsing/TokenDictionaryVector.h"

#include <gtest/gtest.h>

namespace olv::parsing {
namespace {

Ref<TokenizeObject> tokenizeText(Ref<Tokenizer> tokenizer, const std::string& text)
{
    auto doc = make<TokenizeObject>();
    auto in = make<MemoryInputStream>(std::vector<std::uint8_t>(text.begin(), text.end()));
    // A negative result means the tokenizing failed. The check does not stop the test, so the
    // document is returned either way.
    EXPECT_GE(doc->tokenizeFile(in.get(), tokenizer.get()), 0);
    return doc;
}

std::vector<std::string> texts(const VectorObject& items)
{
    std::vector<std::string> out;
    for (const Ref<Object>& item : items)
        out.push_back(item->toString().str());
    return out;
}

template <class T>
T* child(const VectorObject& v, int index)
{
    auto* c = dynamic_cast<T*>(v.get(index));
    // ASSERT_NE works only in functions that return void, so this has to be EXPECT_NE. The index
    // in the message tells which branch had the wrong type.
    EXPECT_NE(c, nullptr) << index;
    return c;
}

TEST(TokenDictionaryVector, BranchesOfADocument)
{
    // The word in the line comment is tokenized like code: "tail" is among the five identifiers,
    // and the comment branch counts just the block comment.
    const std::string text = "class A {\n\tint b = \"x\"; // tail\n\tString\tc = \"y\";\n}\n/* note */ 42\n";
    auto doc = tokenizeText(make<LineTokenizerJava>(), text);
    TokenDictionaryVector tree(doc);
    EXPECT_EQ(tree.toString(), "Token Dictionary");
    ASSERT_EQ(tree.size(), 8);
    const auto rows = texts(tree);
    // Counts the language's keywords, not those used: the text has only "class" and "int".
    EXPECT_EQ(rows[0], "Keywords (52)");
    EXPECT_EQ(rows[1], "Operators (62)");
    EXPECT_EQ(rows[2], "Identifiers (5)");
    EXPECT_EQ(rows[5], "Numbers (1)");
    EXPECT_EQ(rows[6], "Comments (1)");
    EXPECT_EQ(rows[7], "Tokens (Instance count = " + std::to_string(doc->getTokens()->getCount()) + ")");

    // Every keyword is listed, those with ids past the table's entry count too.
    auto* keywords = child<TokenDictionaryList>(tree, 0);
    const Ref<VectorObject> words = keywords->getChildren();
    ASSERT_EQ(words->size(), 52);
    EXPECT_EQ(texts(*words).front(), "abstract = 11");
    // The ids have gaps, so "while" has id 79 in a table of 52. A loop that stopped at id 52 would
    // lose the last keywords.
    EXPECT_EQ(texts(*words).back(), "while = 79");
    EXPECT_EQ(keywords->toString().str().rfind("Keywords (52, Char count = ", 0), 0u);

    auto* names = child<TokenDictionaryList>(tree, 2);
    EXPECT_EQ(texts(*names->getChildren()),
              (std::vector<std::string>{"A = 66", "b = 67", "tail = 68", "String = 69", "c = 70"}));
    // The names' lengths add up to 13: 1 for "A", 1 for "b", 4 for "tail", 6 for "String" and 1
    // for "c".
    EXPECT_EQ(names->toString(), "Identifiers (5, Char count = 13)");

    // The string table holds strings and white space; each filter lists its own.
    auto* strings = child<TokenDictionaryList>(tree, 3);
    auto* blanks = child<TokenDictionaryList>(tree, 4);
    const int tableCount = doc->getDictionary()->getStringTable()->getCount();
    // Before the children are listed, both branches show the size of the table they share, here 4.
    // Filtering happens in getChildren(), after which each shows its own 2.
    EXPECT_EQ(strings->toString(), "Strings (" + std::to_string(tableCount) + ")");
    EXPECT_EQ(blanks->toString(), "White Space (" + std::to_string(tableCount) + ")");
    EXPECT_EQ(texts(*strings->getChildren()).size(), 2u);
    // The quotes belong to the string's text, so two strings of three characters each make 6.
    EXPECT_EQ(strings->toString(), "Strings (2, Char count = 6)");
    // A tab is shown as "\t" and counted as one character.
    EXPECT_EQ(texts(*blanks->getChildren()), (std::vector<std::string>{"  = 0", "\\t = 1"}));
    EXPECT_EQ(blanks->toString(), "White Space (2, Char count = 2)");
    EXPECT_EQ(strings->getEntryCount() + blanks->getEntryCount(), tableCount);

    auto* numbers = child<TokenTextList>(tree, 5);
    EXPECT_EQ(texts(*numbers->getChildren()), (std::vector<std::string>{"42 = 0"}));
    EXPECT_EQ(numbers->toString(), "Numbers (1, Char count = 2)");
    auto* comments = child<TokenTextList>(tree, 6);
    EXPECT_EQ(texts(*comments->getChildren()), (std::vector<std::string>{"/* note */ = 0"}));
    EXPECT_EQ(comments->toString(), "Comments (1, Char count = 10)");
}

TEST(TokenDictionaryVector, TokenStatistics)
{
    auto doc = tokenizeText(make<LineTokenizerC>(), "a = b + a; /* x */\n");
    TokenDictionaryVector tree(doc);
    auto* stats = child<TokenStatistics>(tree, 7);
    ASSERT_TRUE(stats->hasChildren());
    const Ref<VectorObject> children = stats->getChildren();
    // Unclassified (the line end) first, then the comment count, then the six kinds.
    EXPECT_EQ(
        texts(*children),
        (std::vector<std::string>{"\n = 1", "Comments = 1", "Keywords (0, Instance count = 0)",
                                  "Operators (3, Instance count = 3)", "Identifiers (2, Instance count = 3)",
                                  "Strings (0, Instance count = 0)", "Numbers (0, Instance count = 0)",
                                  "White Space (1, Instance count = 5)"}));
    // Rows do not follow the text, where "=" comes first. Operators are at index 3 because the
    // line end and the comment count take the first two places.
    EXPECT_EQ(texts(*child<TokenCategory>(*children, 3)),
              (std::vector<std::string>{"+ = 1", "; = 1", "= = 1"}));
    EXPECT_EQ(texts(*child<TokenCategory>(*children, 4)), (std::vector<std::string>{"a = 2", "b = 1"}));
    // Three operators, two identifiers, one blank and the line end make 7. Comments add to the
    // instances but not to the distinct tokens.
    EXPECT_EQ(stats->getDistinctCount(), 7);
    EXPECT_EQ(stats->toString(), "Tokens (7, Instance count = 13)");
}

TEST(TokenDictionaryVector, CommentsOnly)
{
    // This tokenizer keeps a comment over two lines as one token, and the line end inside it is
    // not counted. So there is no unclassified row, and 7 children remain: the comment count and
    // the six kinds.
    auto doc = tokenizeText(make<TokenizerCpp>(), "/* one\n two */");
    TokenDictionaryVector tree(doc);
    auto* stats = child<TokenStatistics>(tree, 7);
    const Ref<VectorObject> children = stats->getChildren();
    ASSERT_EQ(children->size(), 7);
    EXPECT_EQ(children->get(0)->toString(), "Comments = 1");
    for (int i = 1; i < 7; ++i)
        EXPECT_EQ(child<TokenCategory>(*children, i)->getTotal(), 0);
    EXPECT_EQ(stats->toString(), "Tokens (0, Instance count = 1)");
}

TEST(TokenDictionaryVector, EmptyDocumentAndBareDictionary)
{
    auto empty = tokenizeText(make<LineTokenizerCpp>(), "");
    TokenDictionaryVector tree(empty);
    auto* stats = child<TokenStatistics>(tree, 7);
    EXPECT_FALSE(stats->hasChildren());
    // With nothing to show, the list is empty but not null, and even the six kinds are left out.
    EXPECT_EQ(stats->getChildren()->size(), 0);
    EXPECT_FALSE(child<TokenDictionaryList>(tree, 2)->hasChildren());
    EXPECT_FALSE(child<TokenTextList>(tree, 6)->hasChildren());

    // The explicit Ref type selects the constructor for a dictionary. Without a document there are
    // no instances to count, so the eighth branch is missing.
    TokenDictionaryVector bare(Ref<TokenDictionary>(make<TokenDictionaryCpp>()));
    ASSERT_EQ(bare.size(), 7);
    EXPECT_EQ(texts(bare),
              (std::vector<std::string>{"Keywords (61)", "Operators (62)", "Identifiers (0)", "Strings (0)",
                                        "White Space (0)", "Numbers (0)", "Comments (0)"}));
}

} // namespace
} // namespace olv::parsing
