// The hand-written corpus: every file tokenizes back to its bytes, and parses into a tree that
// keeps every line and whose blocks end where the file's closing statements stand.
#include "languages/tests/VbCorpus.h"

#include "parsing/VBDictionaries.h"

#include "testing/TokenText.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>

namespace olv::languages {
namespace {

using namespace testing;

class VbCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(VbCorpus, TokensGiveTheFileBack)
{
    const std::string text = readVBFile(GetParam());
    auto tokenizer = make<parsing::TokenizerVB>();
    EXPECT_EQ(olv::testing::rebuild(*tokenizer->getDictionary(), olv::testing::tokenize(*tokenizer, text)),
              text);
}

void collectBlocks(Object* object, std::set<const Object*>& seen, std::vector<BlockSpan>& spans,
                   std::vector<std::string>& unclosed)
{
    // An enumeration is one statement from Enum to End Enum.
    if (auto* enumeration = asKindOf<codemodel::EnumC>(object); enumeration && seen.insert(object).second)
        spans.push_back({enumeration->getLineFirst(), enumeration->getLineLast()});
    auto* block = asKindOf<codemodel::ObjectBlock>(object);
    if (!block || !seen.insert(block).second)
        return;
    if (block->getLineFirst() >= 0 && !asKindOf<codemodel::ObjectFileBlock>(block)) {
        spans.push_back({block->getLineFirst(), block->getLineLast()});
        if (block->getState() == codemodel::ObjectBlock::kStateNotClosed)
            unclosed.push_back(block->toString().str());
    }
    for (int i = 0; i < block->getChildCount(); ++i)
        collectBlocks(block->getChild(i), seen, spans, unclosed);
}

TEST_P(VbCorpus, EveryLineIsInTheTreeAndBlocksCloseAtTheirClosers)
{
    const std::string text = readVBFile(GetParam());
    std::set<int> placed;
    const ParsedVB parsed = parseVB(text, [&](Object*, int line) { placed.insert(line); });
    ASSERT_TRUE(parsed.file);

    std::vector<BlockSpan> spans;
    std::vector<std::string> unclosed;
    std::set<const Object*> seen;
    collectBlocks(parsed.file.get(), seen, spans, unclosed);
    std::sort(spans.begin(), spans.end());
    const std::vector<BlockSpan> expected = expectedBlocks(text);
    std::vector<BlockSpan> extra, missing;
    std::set_difference(spans.begin(), spans.end(), expected.begin(), expected.end(),
                        std::back_inserter(extra));
    std::set_difference(expected.begin(), expected.end(), spans.begin(), spans.end(),
                        std::back_inserter(missing));
    EXPECT_TRUE(extra.empty() && missing.empty())
        << "blocks the file does not have: " << ::testing::PrintToString(extra)
        << "; blocks not in the tree: " << ::testing::PrintToString(missing);
    EXPECT_TRUE(unclosed.empty()) << unclosed.front();

    // A line is in the tree when a statement or comment starts on it, a block ends on it, or it
    // goes on the statement of the line before ("_").
    for (const BlockSpan& span : spans)
        placed.insert(span.last);
    const Ref<VectorObject> children = parsed.file->getChildren();
    for (const Ref<Object>& child : *children)
        if (auto* enumeration = asKindOf<codemodel::EnumC>(child.get()))
            for (int line = enumeration->getLineFirst(); line <= enumeration->getLineLast(); ++line)
                placed.insert(line);
    const std::vector<std::string> lines = physicalLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (trimmed(lines[i]).empty())
            continue;
        const std::string before = i > 0 ? trimmed(withoutComment(lines[i - 1])) : "";
        const bool continued = before.size() >= 2 && before.substr(before.size() - 2) == " _";
        EXPECT_TRUE(placed.count(static_cast<int>(i)) || continued)
            << GetParam() << ":" << i + 1 << ": " << lines[i];
    }
}

INSTANTIATE_TEST_SUITE_P(VbParserStructure, VbCorpus, ::testing::ValuesIn(corpusFiles()),
                         [](const auto& info) {
                             std::string name = info.param;
                             name.erase(std::remove(name.begin(), name.end(), '.'), name.end());
                             return name;
                         });

// The corpus stands for the language: every word and operator of the tables is written in it
// somewhere. Left out are the operators the parser folds VB's words into ("&&", "||", "==") and
// those that only start a token of another kind: a string ("), a hexadecimal number (&H) and a
// name ending in "$" (Left$).
TEST(VbParserStructure, CorpusWritesEveryKeywordAndOperatorOfTheTables)
{
    std::set<int> keywords, operators;
    for (const std::string& file : corpusFiles()) {
        const Ref<TokenizeObject> doc = tokenize<parsing::TokenizerVB>(readVBFile(file));
        ASSERT_TRUE(doc) << file;
        for (const Token t : *doc->getTokens()) {
            if (t.isKeyword())
                keywords.insert(t.getId());
            else if (t.isOperator())
                operators.insert(t.getId());
        }
    }
    parsing::initVBDictionaries();
    for (int id = 0; id <= 110; ++id)
        if (parsing::getVBKeyword(id))
            EXPECT_TRUE(keywords.count(id)) << parsing::getVBKeyword(id)->getText().str();
    for (int id = 0; id <= 70; ++id) {
        const parsing::CodeOperator* op = parsing::getVBOperator(id);
        static const std::set<std::string> kNeverAlone = {"&&", "||", "==", "\"", "&H", "$"};
        if (op && !kNeverAlone.count(op->getText().str()))
            EXPECT_TRUE(operators.count(id)) << op->getText().str();
    }
}

} // namespace
} // namespace olv::languages
