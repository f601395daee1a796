/*
 * Parses short Java texts with a parser that turns braces into blocks, and checks the resulting
 * tree's shape, line numbers and tokens. Whole parses go from text to a tokenized document to a
 * file block; other tests pull tokens by hand from a parser that was built on the document's
 * dictionary and tokens. In those the assertions build on each other: every read, look ahead or
 * step back moves a shared position, so adding or moving one call changes what the later ones see.
 * The last tests cover missing input, the handler table and creation of the parser classes by
 * name.
 */
#include "BraceBlockParser.h"

#include "parsing/CodeDictionaries.h"
#include "parsing/CodeTokenizers.h"
#include "parsing/ParsingClasses.h"
#include "parsing/TokenHandlerTable.h"

#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>

namespace olv::parsing {
namespace {

using codemodel::ObjectBlock;
using codemodel::ObjectComment;
using codemodel::ObjectFileBlock;
using codemodel::ObjectTokenArray;
using testing::BraceBlockParser;

class TextParserBases : public ::testing::Test {
protected:
    // Runs before every test, so both registrations are repeated when the tests share a process
    // and have to bear that. Creating the parsers by name further down depends on them.
    void SetUp() override
    {
        registerRuntimeClasses();
        registerParsingClasses();
    }

    static Ref<TokenizeObject> java(std::string_view text)
    {
        return testing::tokenizeText(text, make<LineTokenizerJava>());
    }
    static Ref<ObjectFileBlock> parseJava(std::string_view text)
    {
        return testing::parseBraces(java(text).get(), "Test.java");
    }
    // A brace parser over the text's tokens, not parsing but giving them out one by one, with
    // a block to take comments when `container`.
    static Ref<BufferedTextParser> reader(std::string_view text, bool container)
    {
        // The document is local, so once this returns the parser has to live on the dictionary and
        // tokens it was given.
        const Ref<TokenizeObject> doc = java(text);
        auto p = make<BraceBlockParser>(doc->getDictionary(), doc->getTokens());
        if (container)
            p->pushContainer(make<ObjectBlock>().get());
        return p;
    }
    static String textOf(const BufferedTextParser& p, Token t) { return p.getDictionary()->toString(t); }
};

// The tree holds the document's tokens in order, less white space and line ends.
void expectAllTokens(const ObjectFileBlock& file, const TokenizeObject& doc)
{
    // Both sides are flat lists. A lost, doubled or reordered token fails here, but a token held
    // by the wrong block in the same order does not, so tests check the nesting separately.
    std::vector<Token> held;
    testing::appendTreeTokens(&file, *doc.getDictionary(), held);
    EXPECT_EQ(held, testing::significantTokens(*doc.getTokens()).tokens);
}

TEST_F(TextParserBases, BracesBecomeBlocksOnTheirLines)
{
    const char* text = "a;\n"
                       "{ b; c\n"
                       "  { d; }\n"
                       "}\n"
                       "e";
    const Ref<TokenizeObject> doc = java(text);
    const Ref<ObjectFileBlock> file = testing::parseBraces(doc.get(), "Test.java");
    ASSERT_TRUE(file);
    expectAllTokens(*file, *doc);
    EXPECT_EQ(file->toString(), "Test.java");
    EXPECT_EQ(file->getLineLast(), 4);
    ASSERT_EQ(file->getChildCount(), 3);
    EXPECT_EQ(file->getChild(0)->toString(), "a;");
    EXPECT_EQ(file->getChild(2)->toString(), "e");
    auto* outer = dynamic_cast<ObjectBlock*>(file->getChild(1));
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->getLineFirst(), 1);
    EXPECT_EQ(outer->getLineLast(), 3);
    EXPECT_EQ(outer->getState(), 0);
    // The run "c" has no semicolon. The opening brace behind it ends it, so it is a child of its
    // own in front of the inner block.
    ASSERT_EQ(outer->getChildCount(), 5); // "{", "b;", "c", the inner block, "}"
    auto* inner = dynamic_cast<ObjectBlock*>(outer->getChild(3));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->getLineFirst(), 2);
    EXPECT_EQ(inner->getLineLast(), 2);
    EXPECT_EQ(inner->getParent(), outer);
    EXPECT_EQ(inner->getDictionary(), doc->getDictionary());
    EXPECT_EQ(file->findBlockAtLine(2), outer);
}

TEST_F(TextParserBases, CommentsBecomeCommentObjects)
{
    // Comments only, the last a line comment with no line end after it.
    const char* text = "/* a */\n"
                       "// b\n"
                       "/* c\n"
                       "   d */\n"
                       "// e";
    const Ref<TokenizeObject> doc = java(text);
    const Ref<ObjectFileBlock> file = testing::parseBraces(doc.get());
    expectAllTokens(*file, *doc);
    // Four comments give five objects, because the block comment over two lines becomes one object
    // per line. Block comments keep their marks, while line comments lose the leading slashes.
    const char* const texts[] = {"/* a */", " b", "/* c", "   d */", " e"};
    ASSERT_EQ(file->getChildCount(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        auto* comment = dynamic_cast<ObjectComment*>(file->getChild(i));
        ASSERT_NE(comment, nullptr);
        EXPECT_EQ(comment->toString(), texts[i]);
        EXPECT_EQ(comment->getParent(), file.get());
    }
    const Token lineComment = dynamic_cast<ObjectComment*>(file->getChild(1))->getComment(0);
    EXPECT_EQ(doc->getDictionary()->getGroupType(lineComment), BufferedTextParser::kLineCommentGroup);
    // Child 3 is the second row of the two-line comment, the one that holds its closing mark.
    EXPECT_TRUE(dynamic_cast<ObjectComment*>(file->getChild(3))->isBlockCommentEnd());
    EXPECT_EQ(file->getLineLast(), 4);
}

TEST_F(TextParserBases, ALineCommentKeepsItsLineEnd)
{
    // The comment ends in a backslash right before the line end. In Java that joins nothing, so
    // "b" has to come out as a token and not as part of the comment.
    const Ref<BufferedTextParser> p = reader("a; // note \\\nb;", true);
    EXPECT_EQ(textOf(*p, p->nextToken()), "a");
    EXPECT_EQ(textOf(*p, p->nextToken()), ";");
    // This one call passes the comment, stores it in the container and hands out the token behind
    // it, which is why the block has a child afterwards.
    EXPECT_EQ(textOf(*p, p->nextToken()), "b");
    // The line end behind the comment was read by the skipping reader again.
    EXPECT_TRUE(p->isLastTokenFirstOnLine());
    // The line end is met twice, behind the comment and by the skipping reader, yet it must count
    // once. A count of 2 would shift the line numbers of everything after a line comment.
    EXPECT_EQ(p->getTokenReader()->getLineCount(), 1);
    ObjectBlock* block = p->getCurrentContainer();
    ASSERT_EQ(block->getChildCount(), 1);
    EXPECT_EQ(block->getChild(0)->toString(), " note \\");
    EXPECT_EQ(textOf(*p, p->nextToken()), ";");
    EXPECT_TRUE(p->nextToken().isEmpty());
    EXPECT_FALSE(p->hasMoreTokens());

    // Without a container, comment tokens are passed over.
    const Ref<BufferedTextParser> bare = reader("/* x */ a", false);
    EXPECT_EQ(textOf(*bare, bare->nextToken()), "a");
    // Asked for, they come back as tokens.
    const Ref<BufferedTextParser> raw = reader("/* x */ a", true);
    // With false the comment is handed to the caller, so it must not also be added to the
    // container. Otherwise it would be in the tree twice once the caller stores it.
    EXPECT_TRUE(raw->nextToken(false).isComment());
    EXPECT_EQ(raw->getCurrentContainer()->getChildCount(), 0);
}

TEST_F(TextParserBases, LookAheadAndPushBack)
{
    const Ref<BufferedTextParser> p = reader("a b\nc d e", true);
    BufferedTokenParser& buffer = *p->getTokenBuffer();
    // The counts below show the difference between buffered and read: one token is in the buffer
    // while the read position is still 0.
    EXPECT_TRUE(p->hasMoreTokens()); // reads one ahead without taking it
    EXPECT_EQ(buffer.getCount(), 1);
    EXPECT_EQ(buffer.getReadPosition(), 0);
    const Token a = p->peekToken();
    EXPECT_EQ(p->peekToken(), a);
    EXPECT_EQ(buffer.getReadPosition(), 0);
    EXPECT_EQ(p->nextToken(), a);

    p->startObject(); // marks at "b", whose line is 0
    EXPECT_EQ(p->getCurrentLine(), 0);
    EXPECT_EQ(textOf(*p, p->nextToken()), "b");
    EXPECT_EQ(textOf(*p, p->nextToken()), "c");
    EXPECT_TRUE(p->isLastTokenFirstOnLine());
    // Answering this pulls "d" into the buffer without reading it. The buffer now holds "b", "c"
    // and "d" with the position at 2, and the removal below relies on "d" being there.
    EXPECT_FALSE(p->isNextTokenOnNewLine());
    p->resetToMark();
    EXPECT_EQ(textOf(*p, p->nextToken()), "b");

    const Token x = p->getDictionary()->getToken("x");
    // The token goes in at the read position and stays unread. After the reset and the read of "b"
    // the position is 1, so the buffer becomes "b", "x", "c", "d" and "x" is next.
    p->pushBackToken(x);
    EXPECT_EQ(p->nextToken(), x);
    EXPECT_EQ(textOf(*p, p->nextToken()), "c");
    // An empty token inserts nothing. The position just goes from 3 back to 2, so "c" is read a
    // second time.
    p->pushBackToken(Token()); // steps back one
    EXPECT_EQ(textOf(*p, p->nextToken()), "c");

    // Only tokens already read can be removed: "b", "x" and "c"; "d" was only looked at.
    EXPECT_EQ(buffer.getReadPosition(), 3);
    // The request for 50 is cut to the 3 tokens already read. The position falls from 3 to 0 and
    // the count from 4 to 1, leaving "d" as the next token.
    p->removeTokensBefore(50);
    EXPECT_EQ(buffer.getReadPosition(), 0);
    EXPECT_EQ(buffer.getCount(), 1);
    EXPECT_EQ(textOf(*p, p->nextToken()), "d");
    // The removed tokens cannot be brought back. "d" is the one token read since then, so stepping
    // back 100 stops in front of it.
    p->ungetTokens(100);
    EXPECT_EQ(buffer.getReadPosition(), 0);
    EXPECT_EQ(textOf(*p, p->nextToken()), "d");
    EXPECT_EQ(textOf(*p, p->nextToken()), "e");
    EXPECT_TRUE(p->isNextTokenOnNewLine()); // the end of the input
}

// A token read ahead keeps its line start across the mark of the statement it begins.
TEST_F(TextParserBases, LineStartReadAheadSurvivesTheMark)
{
    const Ref<BufferedTextParser> p = reader("a b\nc d", true);
    EXPECT_EQ(textOf(*p, p->nextToken()), "a");
    EXPECT_FALSE(p->isNextTokenOnNewLine());
    EXPECT_EQ(textOf(*p, p->nextToken()), "b");
    EXPECT_TRUE(p->isNextTokenOnNewLine()); // "c" is in the buffer now
    p->startObject();
    EXPECT_EQ(textOf(*p, p->nextToken()), "c");
    EXPECT_TRUE(p->isLastTokenFirstOnLine());
    // "d" stands on the same line as "c", so the line start that was carried over the earlier mark
    // for "c" must not pass on to it.
    p->startObject();
    EXPECT_EQ(textOf(*p, p->nextToken()), "d");
    EXPECT_FALSE(p->isLastTokenFirstOnLine());
}

TEST_F(TextParserBases, RemovingTokensMergedIntoOne)
{
    const Ref<BufferedTextParser> p = reader("a . b ;", true);
    p->nextToken();
    p->nextToken();
    p->nextToken();
    // The number counts back from the read position, not from the front of the buffer. With three
    // tokens read, indexes 1 and 2 go and the position drops from 3 to 1.
    p->removeTokensBefore(2); // "." and "b" go, "a" stays read
    EXPECT_EQ(p->getTokenBuffer()->getReadPosition(), 1);
    EXPECT_EQ(p->getTokenBuffer()->getCount(), 1);
    EXPECT_EQ(textOf(*p, p->nextToken()), ";");
}

TEST_F(TextParserBases, TheFileCountsALastLineWithoutLineEnd)
{
    struct Case {
        const char* text;
        int lastLine; // as many lines as `awk 'END{print NR}'` counts, less one
    };
    const Case cases[] = {
        {"", -1}, {"a;", 0},     {"a;\n", 0}, {"a;\nb;", 1}, {"\n\n", 1},
        {" ", 0}, {"a;\n\n", 1}, {"// x", 0}, {"{\n}", 1},   {"x\r\ny\r\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Ref<ObjectFileBlock> file = parseJava(c.text);
        EXPECT_EQ(file->getLineLast(), c.lastLine);
        EXPECT_EQ(file->getLineCount(), c.lastLine + 1);
        for (int i = 0; i < file->getChildCount(); ++i) {
            if (auto* block = dynamic_cast<ObjectBlock*>(file->getChild(i))) {
                EXPECT_LE(block->getLineLast(), file->getLineLast());
            }
        }
    }
    const Ref<ObjectFileBlock> empty = parseJava("");
    EXPECT_EQ(empty->getChildCount(), 0);
    EXPECT_EQ(empty->toString(), "Test.java");
}

TEST_F(TextParserBases, ABlockWhoseEndNeverComesIsLeftOpen)
{
    // With or without a line end at the end, the open blocks end on the file's last line.
    for (const char* text : {"{ a;\n{ b;\n\nc;", "{ a;\n{ b;\n\nc;\n"}) {
        SCOPED_TRACE(text);
        const Ref<ObjectFileBlock> file = parseJava(text);
        EXPECT_EQ(file->getLineLast(), 3);
        auto* outer = dynamic_cast<ObjectBlock*>(file->getChild(0));
        ASSERT_NE(outer, nullptr);
        // The outer block's children are "{", "a;" and then the inner block, so the inner one is
        // at index 2. There is no "}" child, as none was read.
        auto* inner = dynamic_cast<ObjectBlock*>(outer->getChild(2));
        ASSERT_NE(inner, nullptr);
        for (ObjectBlock* b : {outer, inner}) {
            EXPECT_EQ(b->getState(), ObjectBlock::kStateNotClosed);
            EXPECT_EQ(b->getLineLast(), 3);
        }
    }
}

// A brace parser whose run "stop;" is set as the pending object.
class StoppingParser : public Extends<StoppingParser, BraceBlockParser> {
public:
    static constexpr const char* s_className = "StoppingParser";
    bool handleObject(Object* object) override
    {
        // The base class goes first, so the run is already placed in the tree when it becomes the
        // pending object. Its return value is passed on unchanged: the pending object ends the
        // blocks, not the result of this method.
        const bool end = BraceBlockParser::handleObject(object);
        if (object->toString() == "stop;") {
            setPendingObject(object);
            pendingSeen = true;
        }
        return end;
    }
    // Needed because the pending object is null again after the parse. Without this flag the test
    // could not tell a pending object that was taken from one that was never set.
    bool pendingSeen = false;
};

TEST_F(TextParserBases, APendingObjectEndsEveryOpenBlock)
{
    const Ref<TokenizeObject> doc = java("{\n{\n{\nstop;\nx; } } }\ny;");
    auto parser = make<StoppingParser>();
    parser->setTokenInput(doc.get());
    auto file = ref_cast<ObjectFileBlock>(parser->parse());
    EXPECT_TRUE(parser->pendingSeen);
    EXPECT_EQ(parser->getPendingObject(), nullptr); // the file's loop took it
    ObjectBlock* block = dynamic_cast<ObjectBlock*>(file->getChild(0));
    for (int depth = 0; depth < 3; ++depth) {
        SCOPED_TRACE(depth);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->getState(), ObjectBlock::kStateNotClosed);
        EXPECT_EQ(block->getLineLast(), 3);
        // Child 0 is the "{", so the nested block is at index 1. In the innermost block index 1 is
        // "stop;", which leaves null here, but the loop is over by then.
        block = dynamic_cast<ObjectBlock*>(block->getChild(1));
    }
    // Reading went on in the file: "x;", three "}" and "y;".
    EXPECT_EQ(file->getChildCount(), 6);
    expectAllTokens(*file, *doc);
}

TEST_F(TextParserBases, SubParsersReadOnFromTheirParent)
{
    const Ref<BufferedTextParser> parent = reader("a b c d", true);
    ObjectBlock* outer = parent->getCurrentContainer();
    EXPECT_EQ(textOf(*parent, parent->nextToken()), "a");
    {
        // Built from the parent alone, the child shares its tokens, position, line and containers.
        // Reads through either one move both, and a step back in the child makes the parent read
        // "c" again.
        BufferedTextParser child(parent.get());
        EXPECT_EQ(textOf(child, child.nextToken()), "b");
        EXPECT_EQ(textOf(*parent, parent->nextToken()), "c");
        child.ungetTokens(1);
        EXPECT_EQ(textOf(*parent, parent->nextToken()), "c");
        child.setCurrentLine(7);
        EXPECT_EQ(parent->getCurrentLine(), 7);
        auto block = make<ObjectBlock>();
        child.pushContainer(block.get());
        EXPECT_EQ(parent->getCurrentContainer(), block.get());
        EXPECT_EQ(parent->getOpenContainerCount(), 2);
        parent->popContainer();
        EXPECT_EQ(child.getCurrentContainer(), outer);
    }
    {
        // Over an array of its own: the parent's position stays, the place is shared.
        TokenDictionary& d = *parent->getDictionary();
        auto other = make<TokenArray>(std::vector<Token>{d.getToken("x"), d.getToken("y")});
        // Given its own array, the child reads "x" while the parent goes on with "d". Containers
        // and the current line are still common, so what the child parses lands in the parent's
        // tree.
        BufferedTextParser child(parent.get(), other.get());
        EXPECT_EQ(textOf(child, child.nextToken()), "x");
        EXPECT_EQ(textOf(*parent, parent->nextToken()), "d");
        auto block = make<ObjectBlock>();
        child.pushContainer(block.get());
        EXPECT_EQ(parent->getCurrentContainer(), block.get());
        EXPECT_EQ(child.getOpenContainerCount(), 2);
        child.popContainer();
        EXPECT_EQ(parent->getCurrentContainer(), outer);
        child.setCurrentLine(3);
        EXPECT_EQ(parent->getCurrentLine(), 3);
    }
    // The cast selects the constructor that takes a plain TextParser, although the parent is a
    // buffered one. Reader and containers are shared that way too.
    TextParser plain(static_cast<TextParser*>(parent.get()));
    EXPECT_EQ(plain.getTokenReader(), parent->getTokenReader());
    EXPECT_EQ(plain.getCurrentContainer(), outer);
    EXPECT_THROW(BufferedTextParser(static_cast<BufferedTextParser*>(nullptr)), NullPointerException);
}

TEST_F(TextParserBases, ParseNeedsATokenizedInput)
{
    auto parser = make<BraceBlockParser>();
    EXPECT_THROW(parser->parse(), IllegalStateException);
    // A dictionary without tokens is refused, and so are tokens without a dictionary below.
    // parse() needs both.
    parser->setTokenInput(make<TokenizeObject>(make<TokenDictionaryJava>(), nullptr).get());
    EXPECT_THROW(parser->parse(), IllegalStateException);
    parser->setTokenInput(make<TokenizeObject>(nullptr, make<TokenArray>()).get());
    EXPECT_THROW(parser->parse(), IllegalStateException);
    // A null input is refused by the setter itself, with a different exception from the one
    // parse() throws for an incomplete input.
    EXPECT_THROW(parser->setInput(nullptr), IllegalArgumentException);
    EXPECT_EQ(make<Parser>()->parse(), nullptr);
    EXPECT_EQ(parser->getResult(), nullptr);
}

// A parser with one handler, for the handler table.
class HandlerOwner : public Extends<HandlerOwner, TextParser> {
public:
    static constexpr const char* s_className = "HandlerOwner";
    Ref<Object> onWord()
    {
        ++calls;
        return make<ObjectBlock>();
    }
    int calls = 0;
};

TEST_F(TextParserBases, HandlerTableCallsTheOwner)
{
    using Owner = HandlerOwner;
    // Declared before the table, so it is destroyed after it and the pointer handed to setOwner()
    // stays valid for the table's whole life.
    Owner owner;
    TokenHandlerTable table;
    table.setHandler(43, &TokenHandlerTable::member<Owner, &Owner::onWord>);
    TokenHandlerTable::Dispatch record{43, nullptr};
    // A handler that is a member function cannot run without an object, so until an owner is set
    // the table acts as if the entry were missing, for getHandler() as well.
    EXPECT_FALSE(table.dispatch(record)); // no owner yet
    EXPECT_EQ(table.getHandler(43), nullptr);
    table.setOwner(&owner);
    EXPECT_TRUE(table.dispatch(record));
    EXPECT_TRUE(record.result);
    EXPECT_EQ(owner.calls, 1);
    // An id without a handler is reported by false and does not raise an error, so the caller can
    // treat the token some other way.
    TokenHandlerTable::Dispatch unknown{44, nullptr};
    EXPECT_FALSE(table.dispatch(unknown));
}

TEST_F(TextParserBases, ClassesAreCreatedByName)
{
    // The two arrays run in parallel, and each name is the base of the one after it: Parser, then
    // TextParser, then BufferedTextParser.
    const char* const names[] = {"Parser", "TextParser", "BufferedTextParser"};
    const char* const bases[] = {"CodeObject", "Parser", "TextParser"};
    for (int i = 0; i < 3; ++i) {
        const Ref<Object> p = globalRuntime().createObject(names[i]);
        ASSERT_TRUE(p) << names[i];
        EXPECT_EQ(p->getClass()->getBaseClassName(), bases[i]);
    }
}

} // namespace
} // namespace olv::parsing
