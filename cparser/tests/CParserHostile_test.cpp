// Input no C-family source should hold, read through the grouping and parsed by the main
// parser: nesting far past the bound, long runs of openers, closers and "<", random token soup
// of each dictionary, and every truncation of small files. Each ends with grouped tokens and a
// tree that write back to the source, or with the runtime's exception naming the bound; never
// a crash, an exhausted stack or a hang, and the groups never hold more than a fixed multiple
// of the source's tokens.
#include "GroupedTokens.h"

#include "ResolutionFixture.h"

#include "cparser/CParserClasses.h"

#include "codemodel/KeywordExpressionStatements.h"

#include "platform/runtime/RuntimeClasses.h"
#include "testing/RepeatedText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

namespace olv::cparser {
namespace {

using namespace testing;
using olv::testing::repeated;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

class TokenGroupingHostile : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerParserClasses();
    }
};

// Parses the text with the main parser: the tree's tokens written back are the source's, and
// the groups (the statements' runs among them) hold no more than three times the raw tokens.
void parsesBack(std::string_view text, Lang lang)
{
    const Ref<TokenizeObject> doc = tokenize(text, lang);
    ASSERT_TRUE(doc);
    const TokenDictionary& d = *doc->getDictionary();
    const Ref<codemodel::ObjectFileBlock> file = parseFile(doc.get());
    ASSERT_TRUE(file);
    std::string why;
    if (holdsRunsOnly(file.get())) {
        EXPECT_TRUE(
            sameTokensWrittenBack(treeTokens(file.get(), d), significantTokens(*doc->getTokens()), &why))
            << why;
    }
    EXPECT_LE(groupedTokenCount(d), 3 * static_cast<std::size_t>(doc->getTokens()->getCount()) + 2);
}

// Reads the text through the grouping filter; the tokens written back must be the source's,
// and the groups hold no more than twice the raw tokens. Then parses it (parsesBack).
void readsBack(std::string_view text, Lang lang)
{
    const Ref<TokenizeObject> doc = tokenize(text, lang);
    ASSERT_TRUE(doc);
    const TokenDictionary& d = *doc->getDictionary();
    std::vector<Token> written;
    for (const Token t : readAll(*probe(doc.get())))
        expand(t, d, written);
    std::string why;
    EXPECT_TRUE(sameTokensWrittenBack(written, significantTokens(*doc->getTokens()), &why)) << why;
    EXPECT_LE(groupedTokenCount(d), 2 * static_cast<std::size_t>(doc->getTokens()->getCount()) + 2);
    parsesBack(text, lang);
}

const Lang kLanguages[] = {Lang::C, Lang::Cpp, Lang::Java, Lang::CSharp};

TEST_F(TokenGroupingHostile, NestingPastTheBoundStopsWithAClearError)
{
    for (const Lang lang : kLanguages)
        for (const char* opener : {"(", "[", "(\n", "f(a[", "x = (y["}) {
            SCOPED_TRACE(std::string(langName(lang)) + " " + opener);
            const Ref<TokenizeObject> doc = tokenize(repeated(opener, 100000), lang);
            const Ref<FilterProbe> parser = probe(doc.get());
            // One container is open, so the 500th nested group passes the bound.
            const std::string line = std::string("at line ") + (opener == std::string("(\n") ? "500" : "1");
            EXPECT_THAT([&] { readAll(*parser); },
                        ThrowsMessage<Exception>(AllOf(HasSubstr("more than 500"), HasSubstr(line))));
        }
}

// Blocks count with the groups inside them against the same bound.
TEST_F(TokenGroupingHostile, BlocksPastTheBoundStopTheParseWithAClearError)
{
    for (const Lang lang : kLanguages)
        for (const char* opener : {"{", "{\n", "{ a; ", "if (x) { f(", "{ (", "#if x\n{\n"}) {
            SCOPED_TRACE(std::string(langName(lang)) + " " + opener);
            const Ref<TokenizeObject> doc = tokenize(repeated(opener, 100000), lang);
            EXPECT_THAT([&] { parseFile(doc.get()); }, ThrowsMessage<Exception>(HasSubstr("more than 500")));
        }
}

TEST_F(TokenGroupingHostile, BlocksUnderTheBoundParseBack)
{
    for (const Lang lang : kLanguages) {
        SCOPED_TRACE(langName(lang));
        parsesBack(repeated("{ a; ", 498) + repeated("}", 498), lang);
        parsesBack(repeated("{", 250) + repeated("(", 248), lang);
        parsesBack(repeated("}", 100000), lang);
        parsesBack(repeated("#x\n", 100000), lang);
    }
}

TEST_F(TokenGroupingHostile, NestingUnderTheBoundReadsBack)
{
    for (const Lang lang : kLanguages) {
        SCOPED_TRACE(langName(lang));
        readsBack(repeated("(", 498) + "x" + repeated(")", 498), lang);
        readsBack(repeated("[", 498), lang);
    }
}

// One test per language, so that a sharded run spreads the longest of these tests.
class TokenGroupingHostileLanguage : public TokenGroupingHostile,
                                     public ::testing::WithParamInterface<Lang> {};

// Long runs that nest nothing: each token stays alone or in a short group.
TEST_P(TokenGroupingHostileLanguage, LongRunsReadBackInLinearTime)
{
    const Lang lang = GetParam();
    for (const char* piece : {"<", "< ", "::", ")", "]", ">", ">>", "a < b ", "a < b <", "a<b,", "A::B<C<",
                              "operator ", "template <", "~", "this.", "x->", "a[", "f(", "<?"}) {
        SCOPED_TRACE(std::string(langName(lang)) + " \"" + piece + "\"");
        const int length = static_cast<int>(std::strlen(piece));
        const int times = length <= 2 ? 100000 : 150000 / length;
        try {
            readsBack(repeated(piece, times), lang);
        } catch (const Exception& e) {
            // Only runs that open groups may reach the bound.
            EXPECT_THAT(e.getMessage().str(), HasSubstr("more than 500"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, TokenGroupingHostileLanguage, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(langName(info.param)); });

// Random sequences of each dictionary's words and operators, names, numbers and strings.
TEST_F(TokenGroupingHostile, TokenSoupOfEachDictionary)
{
    for (const Lang lang : kLanguages) {
        std::vector<std::string> words;
        const Ref<TokenizeObject> empty = tokenize("", lang);
        const TokenDictionary& d = *empty->getDictionary();
        for (const Ref<Keyword>& k : d.getKeywords()->getEntries())
            words.push_back(k->getText().str());
        for (const Ref<Keyword>& k : d.getOperators()->getEntries())
            words.push_back(k->getText().str());
        // Comment openers would turn the rest into one comment.
        std::erase_if(words,
                      [](const std::string& w) { return w == "/*" || w == "//" || w == "\"" || w == "'"; });
        for (const char* w : {"a", "b", "T", "42", "1.5", "\"s\"", "'c'", "\n"})
            words.emplace_back(w);
        for (unsigned seed = 1; seed <= 20; ++seed) {
            SCOPED_TRACE(std::string(langName(lang)) + " seed " + std::to_string(seed));
            std::mt19937 random(seed);
            std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
            std::string text;
            for (int i = 0; i < 5000; ++i)
                text += words[pick(random)] + " ";
            try {
                readsBack(text, lang);
            } catch (const Exception& e) {
                EXPECT_THAT(e.getMessage().str(), HasSubstr("more than 500"));
            }
        }
    }
}

TEST_F(TokenGroupingHostile, EveryTruncationReadsBack)
{
    const std::pair<Lang, std::string_view> files[] = {
        {Lang::Cpp, "namespace n {\ntemplate <class T> class A : public std::vector<std::map<int, T>> {\n"
                    "  ~A() { this->x = ::f(a[i], b->c.d); }\n  bool operator==(const A& o) const;\n"
                    "  operator int() { return (x < y && y > z) ? 1 : 0; } // done\n};\n}\n"},
        {Lang::Java, "package p.q;\nimport java.util.*;\nclass A<T extends B & C> {\n"
                     "  Map<String, List<Integer>> m = new HashMap<>();\n  public <U> U f(int[] a) {\n"
                     "    return this.g(a[0], Outer.this.x, i < n ? 1 : 2); /* end */\n  }\n}\n"},
        {Lang::CSharp, "[Serializable] class A : B {\n  Dictionary<string, int?> d;\n"
                       "  void F() { base.G(x < y ? 1 : 2); }\n}\n"},
    };
    for (const auto& [lang, text] : files)
        for (std::size_t n = 0; n <= text.size(); ++n) {
            SCOPED_TRACE(std::string(langName(lang)) + " " + std::to_string(n));
            readsBack(text.substr(0, n), lang);
        }
}

} // namespace
} // namespace olv::cparser

namespace olv::cparser {
namespace {

using namespace codemodel;

class NameResolutionHostile : public testing::ResolutionFixture {
protected:
    void SetUp() override { start(testing::Lang::Cpp); }
};

// A name a hundred thousand operands deep, on either side, is found without taking the stack;
// an expression that shares its operands at every level is searched once per node.
TEST_F(NameResolutionHostile, DeepAndSharedExpressionsAreSearchedOnce)
{
    const Ref<IdentifierExpressionC> old = pool->getIdentifier(d->getIdentifierToken("old"));
    const Ref<IdentifierExpressionC> other = pool->getIdentifier(d->getIdentifierToken("other"));
    const Ref<IdentifierExpressionC> fresh = make<IdentifierExpressionC>();
    for (const bool leftDeep : {true, false}) {
        Ref<ExpressionC> chain = old;
        for (int i = 0; i < 100000; ++i)
            chain = leftDeep ? Ref<ExpressionC>(binary(chain.get(), other.get()))
                             : Ref<ExpressionC>(binary(other.get(), chain.get()));
        auto statement = make<ReturnStatementC>();
        statement->setExpression(chain.get());
        EXPECT_TRUE(parser->replaceChild(statement.get(), old.get(), fresh.get()));
        EXPECT_FALSE(parser->replaceChild(statement.get(), old.get(), fresh.get()));
    }
    // Two to the eightieth paths, eighty nodes.
    Ref<ExpressionC> shared = other;
    for (int i = 0; i < 80; ++i)
        shared = binary(shared.get(), shared.get());
    EXPECT_FALSE(parser->replaceChild(shared.get(), old.get(), fresh.get()));
}

// Thousands of names waiting across a thousand classes: each pass after a class tries what the
// class declared, and the names bind as their globals appear.
TEST_F(NameResolutionHostile, ManyWaitingNamesAcrossManyClasses)
{
    auto function = make<MethodC>();
    function->setDictionary(d);
    function->setNameToken(d->getIdentifierToken("main"));
    file->addChild(function.get());
    parser->pushContainer(function.get());
    const int names = 6000;
    const int classes = 1000;
    for (int i = 0; i < names; ++i) {
        const Ref<ExpressionC> name = parser->resolveName(
            d->getIdentifierToken(std::string("n").append(std::to_string(i % (2 * classes))) + "_" +
                                  std::to_string(i / (2 * classes))),
            nullptr);
        function->addChild(name.get());
    }
    parser->popContainer();
    ASSERT_EQ(pool->getUnresolved()->size(), names);
    for (int c = 0; c < classes; ++c) {
        auto cls = make<ClassC>();
        cls->setDictionary(d);
        cls->setNameToken(d->getIdentifierToken(std::string("C").append(std::to_string(c))));
        file->addChild(cls.get());
        auto global = make<VariableStatementC>();
        auto variable = make<VariableC>();
        variable->setName(String(std::string("n").append(std::to_string(c)) + "_0"));
        global->setVariable(variable.get());
        file->addChild(global.get());
        parser->noteDeclaration(global.get());
        parser->resolvePendingAfter(cls.get());
    }
    EXPECT_EQ(pool->getUnresolved()->size(), names - classes);
    EXPECT_TRUE(asKindOf<FieldIdentifierC>(function->getChild(0)));
    EXPECT_TRUE(asKindOf<IdentifierExpressionC>(function->getChild(classes)));
}

} // namespace
} // namespace olv::cparser
