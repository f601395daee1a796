// Input no parser expects: nesting far past the bound, braces that never close or never open,
// random bytes, and subclasses whose loops read nothing. Each ends in a tree or a clear error,
// never a crash, an overflowing stack or a hang.
#include "BraceBlockParser.h"

#include "codemodel/tests/SavedTree.h"

#include "parsing/CodeTokenizers.h"
#include "parsing/ParsingClasses.h"

#include "platform/runtime/RuntimeClasses.h"
#include "testing/RepeatedText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

namespace olv::parsing {
namespace {

using codemodel::ObjectBlock;
using codemodel::ObjectComment;
using codemodel::ObjectFileBlock;
using codemodel::ObjectTokenArray;
using olv::testing::repeated;
using ::testing::AllOf;
using testing::BraceBlockParser;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

class TextParserBases : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerParsingClasses();
    }
};

TEST_F(TextParserBases, NestingPastTheBoundStopsWithAClearError)
{
    const Ref<TokenizeObject> doc = testing::tokenizeText(repeated("{\n", 100000), make<LineTokenizerJava>());
    auto parser = make<BraceBlockParser>();
    parser->setTokenInput(doc.get());
    // The file block and 499 blocks are open when the brace on line 500 comes.
    EXPECT_THAT([&] { parser->parse(); }, ThrowsMessage<Exception>(AllOf(
                                              HasSubstr("more than 500 containers"), HasSubstr("line 500"))));
    EXPECT_EQ(parser->getResult(), nullptr);
    EXPECT_EQ(parser->getOpenContainerCount(), 0);
}

// Nesting one short of the bound, never closed: each block is left open on the last line,
// and the tree survives the archive.
TEST_F(TextParserBases, NestingUnderTheBoundLoadsBack)
{
    const int depth = TextParser::kMaxOpenContainers - 1;
    const Ref<TokenizeObject> doc = testing::tokenizeText(repeated("{ x;\n", depth), make<LineTokenizerC>());
    const Ref<ObjectFileBlock> file = testing::parseBraces(doc.get());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->getLineLast(), depth - 1);

    const auto loaded = codemodel::testing::saveAndLoad(file.get(), "deep.prs");
    ASSERT_TRUE(loaded);
    for (const ObjectFileBlock* tree : {file.get(), loaded.get()}) {
        int blocks = 0;
        const ObjectBlock* block = tree;
        while (block->getChildCount() > 0) {
            block = dynamic_cast<const ObjectBlock*>(block->getChild(block->getChildCount() - 1));
            if (!block)
                break;
            ++blocks;
            EXPECT_EQ(block->getState(), tree == file.get() ? ObjectBlock::kStateNotClosed : 0);
            EXPECT_EQ(block->getLineFirst(), blocks - 1);
            EXPECT_EQ(block->getLineLast(), depth - 1);
            EXPECT_EQ(block->getDictionary(), tree->getDictionary());
        }
        EXPECT_EQ(blocks, depth);
    }
}

TEST_F(TextParserBases, ClosingBracesWithoutOpeningOnes)
{
    const Ref<TokenizeObject> doc = testing::tokenizeText(repeated("}\n", 100000), make<LineTokenizerJava>());
    const Ref<ObjectFileBlock> file = testing::parseBraces(doc.get());
    EXPECT_EQ(file->getChildCount(), 100000);
    EXPECT_EQ(file->getLineLast(), 99999);
}

// Random bytes, weighted towards what parsers react to (braces, comment and string marks,
// line ends), tokenized as C and as Java: the tree holds every token in order and loads back.
TEST_F(TextParserBases, RandomBytesParseIntoTheirTokens)
{
    std::mt19937 random(20240611);
    const std::string_view favoured = "{};/*\"'\\\n\r\t #";
    for (int round = 0; round < 200; ++round) {
        std::string text(random() % 3000, '\0');
        for (char& c : text)
            c = random() % 2 ? favoured[random() % favoured.size()] : static_cast<char>(random());
        for (const bool c : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "round " << round << (c ? " C" : " Java"));
            const Ref<Tokenizer> tokenizer =
                c ? Ref<Tokenizer>(make<LineTokenizerC>()) : Ref<Tokenizer>(make<LineTokenizerJava>());
            const Ref<TokenizeObject> doc = testing::tokenizeText(text, tokenizer);
            ASSERT_TRUE(doc);
            const Ref<ObjectFileBlock> file = testing::parseBraces(doc.get());
            std::vector<Token> held;
            testing::appendTreeTokens(file.get(), *doc->getDictionary(), held);
            ASSERT_EQ(held, testing::significantTokens(*doc->getTokens()).tokens);
            const auto loaded = codemodel::testing::saveAndLoad(file.get(), "random");
            ASSERT_TRUE(loaded);
            std::vector<Token> reloaded;
            testing::appendTreeTokens(loaded.get(), *loaded->getDictionary(), reloaded);
            EXPECT_EQ(reloaded, held);
        }
    }
}

// Subclasses that hand out objects without reading a token.
class IdleParser : public Extends<IdleParser, BraceBlockParser> {
public:
    static constexpr const char* s_className = "IdleParser";
    using Extends::Extends;
    Ref<Object> nextObject() override
    {
        if (openFirst && !opened) {
            opened = true;
            startObject();
            return BraceBlockParser::nextObject(); // the "{" of the text
        }
        startObject();
        return comments ? Ref<Object>(make<ObjectComment>()) : Ref<Object>(make<ObjectTokenArray>());
    }
    bool handleObject(Object* object) override
    {
        ++handled;
        return BraceBlockParser::handleObject(object) && false;
    }
    bool openFirst = false;
    bool opened = false;
    bool comments = false;
    int handled = 0;
};

TEST_F(TextParserBases, LoopsThatReadNothingStop)
{
    const Ref<TokenizeObject> doc = testing::tokenizeText("{ a; }", make<LineTokenizerJava>());
    for (const bool inBlock : {false, true}) {
        SCOPED_TRACE(inBlock ? "block" : "container");
        auto parser = make<IdleParser>();
        parser->openFirst = inBlock;
        parser->setTokenInput(doc.get());
        EXPECT_THAT([&] { parser->parse(); },
                    ThrowsMessage<Exception>(HasSubstr("1000 objects without reading a token")));
        EXPECT_LE(parser->handled, TextParser::kMaxIdleRounds + 2);
        EXPECT_EQ(parser->getResult(), nullptr);
    }
    // Comments without end, asked for the next object that is none.
    auto parser = make<IdleParser>(doc->getDictionary(), doc->getTokens());
    parser->comments = true;
    auto block = make<ObjectBlock>();
    parser->pushContainer(block.get());
    EXPECT_THROW(parser->nextNonCommentObject(), Exception);
    EXPECT_GE(block->getChildCount(), TextParser::kMaxIdleRounds);
    EXPECT_LE(block->getChildCount(), TextParser::kMaxIdleRounds + 1);
}

} // namespace
} // namespace olv::parsing
