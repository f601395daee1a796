/*
 * These tests drive a token dictionary from text to token and back, then send the result through
 * an archive. Words are looked up or added and come back as small tokens of id and type, while
 * text of several words becomes a group, a token that stands for a list kept in the dictionary. A
 * token therefore means something only beside the dictionary that made it, and the archive tests
 * check that the same tokens still read correctly against the loaded copy. Class registration has
 * to come before an archive is read. Exact ids are asserted in places, so the order of lookups
 * inside a test matters.
 */
#include "SampleTokenizer.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/TokenizeObject.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <vector>

namespace olv {
namespace {

using sample::SampleDictionary;
using sample::SampleTokenizer;

// GoogleTest builds a new fixture for each test, so name ids start over and one test's words
// cannot shift the ids another expects.
class TokenDictionaryTest : public testing::Test {
protected:
    void SetUp() override
    {
        // This runs before each test, so registering the same classes again within one process has
        // to be harmless.
        registerRuntimeClasses();
        sample::registerSampleClasses();
    }
    // The initializer runs while the fixture is constructed, before SetUp, so making a dictionary
    // must not depend on the registration done there.
    Ref<SampleDictionary> d = make<SampleDictionary>();
};

TEST_F(TokenDictionaryTest, NamesKeywordsAndTheirTexts)
{
    // The first new name takes id 66 and the next one 67. Asking for "alpha" again returns the
    // stored token and uses up no id.
    const Token a = d->getNameToken("alpha");
    EXPECT_EQ(a, Token(66, Token::kIdentifier));
    EXPECT_EQ(d->getNameToken("beta"), Token(67, Token::kIdentifier));
    EXPECT_EQ(d->getNameToken("alpha"), a);
    EXPECT_EQ(d->getNameToken("while"), Token(79, Token::kKeyword));
    // Asking for an identifier passes over the keyword table, so "while" becomes a name here. It
    // gets 68 because the keyword lookup above added nothing.
    EXPECT_EQ(d->getIdentifierToken("while"), Token(68, Token::kIdentifier));
    // Case counts unless the options say otherwise.
    EXPECT_TRUE(d->getNameToken("WHILE").isIdentifier());
    EXPECT_NE(d->getNameToken("Alpha"), a);
    d->setMatchOptions(TokenDictionary::kMatchIgnoreCase | TokenDictionary::kMatchNamesIgnoreCase);
    EXPECT_EQ(d->getNameToken("While"), Token(79, Token::kKeyword));
    // "Alpha" was stored as a name of its own above, yet the lookup without case still has to land
    // on the older "alpha".
    EXPECT_EQ(d->getNameToken("ALPHA"), a);

    EXPECT_EQ(d->getText(a), "alpha");
    EXPECT_EQ(d->toString(Token(79, Token::kKeyword)), "while");
    EXPECT_EQ(d->toString(Token(46, Token::kOperator)), ">>>=");
    EXPECT_EQ(d->toString(Token(Token::kNewlineCRLF, Token::kNewline)), "\r\n");
    // Ids the dictionary does not have read as nothing.
    EXPECT_EQ(d->toString(Token(5000, Token::kIdentifier)), "");
    EXPECT_EQ(d->toString(Token(5000, Token::kComment)), "");
    EXPECT_EQ(d->toString(Token::groupHandle(99)), "");
    EXPECT_EQ(d->toString(Token()), "");
}

TEST_F(TokenDictionaryTest, TokenOfATextOfSeveralWordsIsAGroup)
{
    // The five tokens are "java", ".", "lang", "." and "String".
    const Token name = d->getToken("java.lang.String");
    ASSERT_TRUE(name.isGroup());
    EXPECT_EQ(d->getGroupTokens(name).size(), 5u);
    EXPECT_EQ(d->toString(name), "java.lang.String");
    // Three blanks go in and one comes out: the text of a group is put together from its tokens,
    // with a blank where two words would otherwise run into each other.
    EXPECT_EQ(d->toString(d->getToken("unsigned   int")), "unsigned int");
    EXPECT_EQ(d->getToken("int"), Token(43, Token::kKeyword));
    EXPECT_TRUE(d->getToken("42").isNumber());
    EXPECT_TRUE(d->getToken("<init>").isGroup());
    // Blanks alone are a single white space token, not a group, and empty text gives the empty
    // token.
    EXPECT_TRUE(d->getToken("   ").isWhiteSpace());
    EXPECT_EQ(d->getToken(""), Token());
}

TEST_F(TokenDictionaryTest, PreprocessorWordsStringsAndNumbers)
{
    EXPECT_EQ(d->getPreToken("#include"), Token(8, Token::kKeyword));
    // A known preprocessor word is a keyword with a fixed id. An unknown one is kept by its text
    // under a separate type, so it can still be written back.
    const Token unknown = d->getPreToken("#pragma");
    EXPECT_TRUE(unknown.isPreString());
    EXPECT_EQ(d->toString(unknown), "#pragma");

    const Token s = d->getStringToken("\"Form1\"");
    EXPECT_TRUE(s.isString());
    EXPECT_EQ(d->getStringToken("\"Form1\""), s);
    EXPECT_EQ(d->getStringValue(s), "Form1");
    // A lone quote has no partner to strip, so the value is the quote itself.
    EXPECT_EQ(d->getStringValue(d->getStringToken("\"")), "\"");
    // The name is made from the string's value, so the quotes do not become part of it.
    const Token id = d->stringToIdentifier(s);
    EXPECT_TRUE(id.isIdentifier());
    EXPECT_EQ(d->toString(id), "Form1");

    struct Case {
        const char* text;
        // The decimal reading stops at the first character that does not fit, so "10L" gives 10
        // and "abc" gives 0. A prefix of "0x" or "&H" switches to base 16.
        int intValue;
        // The same text read in base 16 with or without a prefix, so "123" gives 0x123. Only the
        // low 32 bits stay: "4294967295" has ten hex digits, the leading 42 drops out and
        // 0x94967295 is left.
        int hexValue;
    };
    // Both readings wrap modulo 2^32.
    const Case cases[] = {
        {"0", 0, 0},
        {"123", 123, 0x123},
        {"0x1F", 31, 31},
        {"&HFF", 255, 255},
        {"10L", 10, 0x10},
        {"abc", 0, 0xabc},
        {"4294967295", -1, static_cast<int>(0x94967295u)},
        {"0xFFFFFFFF", -1, -1},
        {"99999999999", 1215752191, static_cast<int>(0x99999999u)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Token n = d->getNumberToken(c.text);
        EXPECT_EQ(d->getIntValue(n), c.intValue);
        EXPECT_EQ(d->getHexValue(n), c.hexValue);
    }
    // The integer overload must end at the same entry as the decimal text, sign included, or one
    // number would have two tokens.
    EXPECT_EQ(d->getNumberToken(-7), d->getNumberToken("-7"));
    EXPECT_EQ(d->getIntValue(d->getNumberToken(-7)), -7);
    EXPECT_EQ(d->getCommentToken("// x", Token::kCommentFirst).getType(), Token::kCommentFirst);
    // A type that is not a comment type is refused with an exception.
    EXPECT_THROW(d->getCommentToken("x", Token::kString), IllegalArgumentException);
}

TEST_F(TokenDictionaryTest, GroupsGrowThroughTheirView)
{
    Token comments; // a field that starts empty
    // The view works on the caller's token, not on a copy: the first add creates the group and
    // writes its handle into `comments`.
    TokenGroup view(*d, comments);
    EXPECT_EQ(view.getCount(), 0);
    view.add(d->getCommentToken("// one"));
    ASSERT_TRUE(comments.isGroup());
    view.add(d->getCommentToken("// two"));
    EXPECT_EQ(view.getCount(), 2);
    EXPECT_EQ(d->toString(view.get(1)), "// two");
    // An index past the last token gives the empty token, not an error.
    EXPECT_EQ(view.get(2), Token());
    view.setGroupType(31);
    EXPECT_EQ(view.getGroupType(), 31);
    view.compact();

    // A single token becomes a group of itself and the new one.
    Token context = d->getNameToken("outer");
    // The view is a temporary, but `context` itself changes from a name token to the handle of a
    // new group holding "outer" and "inner".
    TokenGroup(*d, context).add(d->getNameToken("inner"));
    EXPECT_EQ(TokenGroup(*d, context).getCount(), 2);
    EXPECT_EQ(d->tokensToString(d->getGroupTokens(context)), "outer inner");
    EXPECT_EQ(d->tokensToString(d->getGroupTokens(context), false), "outerinner");

    // Groups compare by their tokens when the dictionary is asked.
    const Token a = d->getToken("a.b");
    const Token b = d->getToken("a.b");
    // Each call with several words makes a new group, so the two handles differ although their
    // contents match. Without a dictionary, equals has only the handles to go by.
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.equals(b));
    EXPECT_TRUE(a.equals(b, d.get()));
    EXPECT_FALSE(a.equals(d->getToken("a.c"), d.get()));

    // A group that holds itself renders and compares without end.
    Token loop = d->addTokenGroup(std::vector<Token>{d->getNameToken("x")}, 0);
    // The group now holds "x" and its own handle, so expanding it gives "x" again at each level.
    // Rendering has to stop by itself, and the test checks only how the text starts.
    d->addToGroup(loop, loop);
    Token other = d->addTokenGroup(std::vector<Token>{d->getNameToken("x")}, 0);
    d->addToGroup(other, other);
    EXPECT_THAT(d->toString(loop).str(), testing::StartsWith("x x x"));
    // The two groups have the same shape, yet the comparison must return, and it answers false
    // instead of following the handles forever.
    EXPECT_FALSE(d->equalTokens(loop, other));
}

// Groups share their storage: a group's tokens stay where they are while thousands of others
// (short, long, grown one token at a time) are added around it, and each reads back as made,
// also through an archive.
TEST_F(TokenDictionaryTest, ManyGroupsKeepTheirTokens)
{
    const auto tokensOf = [&](int i) {
        std::vector<Token> tokens;
        // The length depends on `i` alone, so the check can rebuild the expected list later. Most
        // groups have 1 to 40 tokens, with a few far larger: i = 0 gives 1 + 0 + 20000 = 20001, i
        // = 1 gives 1 + 7 + 1000 = 1008, i = 2 gives 15.
        for (int j = 0; j < 1 + (i * 7) % 40 + (i % 500 == 0 ? 20000 : 0) + (i % 250 == 1 ? 1000 : 0); ++j)
            tokens.push_back(d->getNumberToken(i + j));
        return tokens;
    };
    const Token first = d->addTokenGroup(tokensOf(0), 5);
    // This span is taken before the other groups exist and compared again after the loop, so it
    // must still point at the same tokens by then.
    const std::span<const Token> firstView = d->getGroupTokens(first);
    std::vector<Token> groups;
    Token grown; // grows while the others are made
    std::vector<Token> grownTokens;
    for (int i = 1; i < 3000; ++i) {
        groups.push_back(d->addTokenGroup(tokensOf(i), i % 3));
        const Token t = d->getNumberToken(-i);
        // `grown` starts as the empty token, and the first call turns it into a group. Adding one
        // token per round forces it to grow with other groups made in between.
        d->addToGroup(grown, t);
        grownTokens.push_back(t);
    }
    // A group of none, grown from nothing, and a group holding its own handle's neighbours.
    Token empty = d->addTokenGroup(std::span<const Token>(), 0);
    EXPECT_TRUE(d->getGroupTokens(empty).empty());
    d->addToGroup(empty, groups[0]);
    ASSERT_EQ(d->getGroupTokens(empty).size(), 1u);
    EXPECT_EQ(d->getGroupTokens(empty)[0], groups[0]);
    // The source span lies in the dictionary's own storage, so adding the copy must not disturb
    // the tokens being read. Entry 10 was made with i = 11, which is why the check compares with
    // tokensOf(11).
    const Token copy = d->addTokenGroup(d->getGroupTokens(groups[10]), 0);

    // The dictionary is a parameter so that the same handles can be checked against the live one
    // and the loaded one. A failed ASSERT leaves only this lambda, not the test.
    const auto check = [&](TokenDictionary& dict) {
        EXPECT_TRUE(std::ranges::equal(dict.getGroupTokens(first), tokensOf(0)));
        EXPECT_EQ(dict.getGroupType(first), 5);
        for (int i = 1; i < 3000; ++i) {
            ASSERT_TRUE(std::ranges::equal(dict.getGroupTokens(groups[i - 1]), tokensOf(i))) << i;
            EXPECT_EQ(dict.getGroupType(groups[i - 1]), i % 3);
        }
        EXPECT_TRUE(std::ranges::equal(dict.getGroupTokens(grown), grownTokens));
        EXPECT_TRUE(std::ranges::equal(dict.getGroupTokens(copy), tokensOf(11)));
    };
    EXPECT_TRUE(std::ranges::equal(firstView, tokensOf(0)));
    check(*d);

    Archive out("groups.tok");
    out.writeObject(d.get());
    const std::vector<std::uint8_t> bytes = out.takeBytes();
    Archive ar("groups.tok", bytes);
    const auto loaded = ref_cast<TokenDictionary>(ar.readObject("SampleDictionary"));
    ASSERT_TRUE(loaded);
    check(*loaded);
}

TEST_F(TokenDictionaryTest, FindTokensByWholeTextOrPart)
{
    auto tokenizer = make<SampleTokenizer>();
    tokenizer->setInput("int count = counter + Count; // count\n\"count\" 42 420");
    TokenArray tokens;
    tokenizer->tokenize(tokens);
    TokenDictionary& td = *tokenizer->getDictionary();
    // The texts are sorted, so the order in which matches are found does not matter.
    const auto texts = [&](const Ref<TokenArray>& found) {
        std::vector<std::string> out;
        for (const Token t : *found)
            out.push_back(std::string(td.getText(t)));
        std::sort(out.begin(), out.end());
        return out;
    };
    using V = std::vector<std::string>;
    // The second argument ignores case and the third asks for the whole text. The comment and the
    // quoted string also contain "count" but do not appear in the results.
    EXPECT_EQ(texts(td.findTokens("count", false, true)), V({"count"}));
    EXPECT_EQ(texts(td.findTokens("count", true, true)), V({"Count", "count"}));
    EXPECT_EQ(texts(td.findTokens("count", false, false)), V({"count", "counter"}));
    EXPECT_EQ(texts(td.findTokens("42", false, false)), V({"42", "420"}));
    EXPECT_EQ(texts(td.findTokens("+", false, true)), V({"+"}));
    EXPECT_EQ(texts(td.findTokens("int", false, true)), V({"int"}));
    // Empty text finds nothing, although it could count as a part of any text.
    EXPECT_TRUE(td.findTokens("", true, false)->isEmpty());
    EXPECT_TRUE(td.findTokens("absent", true, false)->isEmpty());
}

// A tokenized document goes through an archive and comes back with the same words and texts;
// a language's shared tables are not written but come back from its dictionary's constructor.
TEST_F(TokenDictionaryTest, TokenizedDocumentRoundTripsThroughArchive)
{
    auto tokenizer = make<SampleTokenizer>();
    tokenizer->setDictionary(make<SampleDictionary>());
    auto doc = make<TokenizeObject>();
    const std::string text = "int main() { /* c */ return \"s\\\"\" 0x1F; }\r\n#pragma x \\\n\t\t";
    auto in = make<MemoryInputStream>(std::vector<std::uint8_t>(text.begin(), text.end()));
    ASSERT_GT(doc->tokenizeFile(in.get(), tokenizer.get()), 0);
    TokenDictionary& before = *doc->getDictionary();
    Token name = before.getToken("a.b.c");
    // This adds the handle of a second group, so the archive has to carry a group nested in
    // another.
    TokenGroup(before, name).add(before.getToken("x.y"));
    before.setGroupType(name, 25);
    before.setMatchOptions(TokenDictionary::kMatchIgnoreCase);

    Archive out("doc.tok");
    out.writeObject(doc.get());
    const std::vector<std::uint8_t> bytes = out.takeBytes();

    Archive ar("doc.tok", bytes);
    auto loaded = ref_cast<TokenizeObject>(ar.readObject("TokenizeObject"));
    ASSERT_TRUE(loaded);
    TokenDictionary& after = *loaded->getDictionary();
    EXPECT_EQ(after.getClass()->getClassName(), "SampleDictionary");
    EXPECT_EQ(after.getKeywords(), sample::sharedKeywords().get());
    EXPECT_EQ(after.getOperators(), sample::sharedOperators().get());
    EXPECT_EQ(after.getMatchOptions(), TokenDictionary::kMatchIgnoreCase);
    EXPECT_EQ(loaded->getTokenizer(), nullptr);
    ASSERT_EQ(loaded->getTokens()->getCount(), doc->getTokens()->getCount());
    std::string rebuilt;
    for (int i = 0; i < loaded->getTokens()->getCount(); ++i) {
        const Token t = loaded->getTokens()->get(i);
        // Tokens are compared directly, so ids must survive unchanged, not just the texts they
        // stand for.
        EXPECT_EQ(t, doc->getTokens()->get(i));
        rebuilt.append(after.getText(t));
    }
    EXPECT_EQ(rebuilt, text);
    EXPECT_EQ(after.toString(name), "a.b.c x.y");
    EXPECT_EQ(after.getGroupType(name), 25);
    EXPECT_EQ(after.getGroupCount(), before.getGroupCount());
    // The tables go on from where they were.
    EXPECT_EQ(after.getNameToken("main"), before.getNameToken("main"));
    // Neither dictionary has seen "fresh", so both must hand out the same next id.
    EXPECT_EQ(after.getNameToken("fresh"), before.getNameToken("fresh"));
    EXPECT_EQ(after.getNumberToken("0x1F"), before.getNumberToken("0x1F"));
    EXPECT_EQ(after.getWhiteSpaceToken("\t\t"), before.getWhiteSpaceToken("\t\t"));
}

TEST_F(TokenDictionaryTest, OwnTablesAreWrittenWithTheDictionary)
{
    auto own = make<TokenDictionary>();
    own->getKeywords()->add("begin", 11);
    own->getOperators()->add(":=", 39);
    own->getOperators()->setContinuationText("_");
    // Names are numbered from 100, clear of the ids 11 and 39 given by hand above.
    own->setNameIdRange(100);
    auto tokenizer = make<Tokenizer>(own);
    tokenizer->setInput("begin x := y _\n");
    auto tokens = make<TokenArray>();
    tokenizer->tokenize(*tokens);

    Archive out("own");
    out.writeObject(make<TokenizeObject>(own, tokens).get());
    const auto bytes = out.takeBytes();
    Archive ar("own", bytes);
    auto loaded = ref_cast<TokenizeObject>(ar.readObject());
    ASSERT_TRUE(loaded);
    TokenDictionary& d2 = *loaded->getDictionary();
    // The white space tokens are in the list, so no further blanks may be put between the words.
    EXPECT_EQ(d2.tokensToString(*loaded->getTokens()), "begin x := y _\n");
    EXPECT_EQ(d2.getNameToken("begin"), Token(11, Token::kKeyword));
    EXPECT_EQ(d2.getOperators()->getContinuationText(), "_");
    EXPECT_EQ(d2.getFirstNameId(), 100);
    EXPECT_EQ(d2.getOperators()->match(":=")->getId(), 39);
}

// Every truncation and every single damaged byte either loads or fails with an archive error.
TEST_F(TokenDictionaryTest, DamagedArchivesFailCleanly)
{
    auto tokenizer = make<SampleTokenizer>();
    tokenizer->setInput("int x = \"s\"; /* c */ 42 #pragma\n");
    auto tokens = make<TokenArray>();
    tokenizer->tokenize(*tokens);
    Token g = tokenizer->getDictionary()->getToken("a.b");
    // The group is given its own handle, so the damaged archives also cover a group that contains
    // itself.
    TokenGroup(*tokenizer->getDictionary(), g).add(g);
    Archive out("doc");
    out.writeObject(make<TokenizeObject>(tokenizer->getDictionary(), tokens).get());
    const std::vector<std::uint8_t> good = out.takeBytes();

    // `n` stops one short of the full size, so each cut lacks at least one byte and must throw.
    for (std::size_t n = 0; n < good.size(); ++n) {
        SCOPED_TRACE(n);
        const std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_THROW(
            {
                Archive ar("doc", cut);
                ar.readObject("TokenizeObject");
            },
            ArchiveException);
    }
    for (std::size_t i = 8; i < good.size(); ++i) {
        for (const std::uint8_t value : {std::uint8_t(0x00), std::uint8_t(0xff), std::uint8_t(0x7f)}) {
            // A fresh copy each time keeps the damage to one byte. If the byte already had this
            // value, the archive is intact and simply loads.
            std::vector<std::uint8_t> bad = good;
            bad[i] = value;
            try {
                Archive ar("doc", bad);
                // Damage may still load as an incomplete document, hence the null checks below. An
                // exception of another type is not caught and fails the test.
                auto doc = ref_cast<TokenizeObject>(ar.readObject("TokenizeObject"));
                // Whatever loaded reads back without going out of bounds.
                if (doc && doc->getDictionary() && doc->getTokens())
                    for (const Token t : *doc->getTokens())
                        doc->getDictionary()->toString(t);
            } catch (const ArchiveException&) {
            }
        }
    }
}

// An object of a parse result: its tokens go out as words, their dictionary beside them.
class NamedThing : public Extends<NamedThing, DataObject> {
public:
    static constexpr const char* s_className = "TestNamedThing";
    static void declareFields(ObjectFields& fields)
    {
        fields.addObject("m_d", "TokenDictionary", &NamedThing::m_d);
        addTokenField(fields, "m_name", &NamedThing::m_name);
    }
    Ref<TokenDictionary> m_d;
    // Holds only an id or a group handle, so it can be turned into text only through `m_d`.
    Token m_name;
};

TEST_F(TokenDictionaryTest, TokenFieldsSaveWithTheirObject)
{
    // The fixture does not register this class, so the test does it before reading the object
    // back.
    registerClass<NamedThing>();
    auto thing = make<NamedThing>();
    thing->m_d = d;
    thing->m_name = d->getToken("java.util.List");
    EXPECT_EQ(NamedThing::staticClass().findField("m_name")->getType()->getName(), "Token");
    Archive out("thing");
    out.writeObject(thing.get());
    const auto bytes = out.takeBytes();
    Archive ar("thing", bytes);
    auto loaded = ref_cast<NamedThing>(ar.readObject());
    ASSERT_TRUE(loaded);
    // The name is a group, so this holds only if groups keep their handles through the archive.
    EXPECT_EQ(loaded->m_name, thing->m_name);
    EXPECT_EQ(loaded->m_d->toString(loaded->m_name), "java.util.List");
}

TEST_F(TokenDictionaryTest, GroupThatPointsPastTheGroupsIsRefused)
{
    auto dict = make<TokenDictionary>();
    // The dictionary accepts a handle to a group it does not have. This is its only group, so 5 is
    // out of range, and the error comes when the archive is read.
    dict->addTokenGroup(std::vector<Token>{Token::groupHandle(5)}, 0);
    Archive out("g");
    out.writeObject(dict.get());
    const auto bytes = out.takeBytes();
    Archive ar("g", bytes);
    EXPECT_THAT([&] { ar.readObject("TokenDictionary"); },
                testing::ThrowsMessage<ArchiveException>(testing::HasSubstr("refers to group 5 of 1")));
}

} // namespace
} // namespace olv
