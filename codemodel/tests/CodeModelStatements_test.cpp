/*
 * Checks the simple statements and blocks of the code model: the text and name they give, the way
 * an expression takes over tokens, a namespace's flag and the trip through an archive. Each test
 * starts with the runtime, parsing and code model classes registered and a fresh Java dictionary,
 * which made() attaches to objects and word() uses to look up tokens. The rendering checks are
 * table rows that pair an object with its expected text; the archive test builds a small tree and
 * compares text and class of the loaded children.
 */
#include "codemodel/CodeModelClasses.h"
#include "codemodel/SimpleStatements.h"
#include "codemodel/tests/SavedTree.h"

#include "parsing/CodeDictionaries.h"
#include "parsing/CodeKeywordTables.h"
#include "parsing/ParsingClasses.h"

#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>

#include <functional>

namespace olv::codemodel {
namespace {

class CodeModelStatements : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        parsing::registerParsingClasses();
        registerCodeModel();
        d = make<parsing::TokenDictionaryJava>();
    }

    template <class T>
    Ref<T> made()
    {
        auto object = make<T>();
        // An object built alone has no parent from which a dictionary could come, so it is set at
        // once. UnknownExpressionC can be made without this, as its setTokens and setToken take
        // the dictionary themselves.
        object->setDictionary(d.get());
        return object;
    }
    Token word(std::string_view text) { return d->getToken(text); }

    Ref<TokenDictionary> d;
};

// Every rendering of the statement tables: the object, then its toString and getName.
TEST_F(CodeModelStatements, RenderTheirSourceText)
{
    struct Case {
        const char* name;
        // A function rather than a finished object, so that each statement is built inside the
        // loop, under the trace that names its row.
        std::function<Ref<StatementC>()> build;
        const char* text;
        const char* getName;
    };
    // The class cannot be deduced from the Token argument, so callers name it explicitly through
    // operator(). The result is converted to Ref<StatementC> to give the rows one return type.
    const auto labelled = [this]<class T>(Token label) {
        auto s = made<T>();
        s->setLabel(label);
        return Ref<StatementC>(s);
    };
    // Text and name are separate answers: "break outer" has the name "break" without its label, an
    // import is named by what it imports, and a package, goto or label has an empty name although
    // a word is set.
    const Case cases[] = {
        {"Statement", [&] { return made<StatementC>(); }, "", ""},
        {"Expression", [&] { return Ref<StatementC>(made<ExpressionC>()); }, "", ""},
        {"Empty", [&] { return Ref<StatementC>(made<EmptyStatementC>()); }, "", ""},
        {"Keyword", [&] { return Ref<StatementC>(made<KeywordStatementC>()); }, "", ""},
        {"Asm", [&] { return Ref<StatementC>(made<StatementAsm>()); }, "", ""},
        {"BlockStart", [&] { return Ref<StatementC>(made<BlockStartC>()); }, "{", ""},
        {"BlockEnd", [&] { return Ref<StatementC>(made<BlockEndC>()); }, "}", ""},
        {"Break", [&] { return Ref<StatementC>(made<BreakStatementC>()); }, "break", "break"},
        {"Continue", [&] { return Ref<StatementC>(made<ContinueStatementC>()); }, "continue", "continue"},
        {"BreakLabel", [&] { return labelled.template operator()<BreakLabelStatementC>(word("outer")); },
         "break outer", "break"},
        {"ContinueLabel",
         [&] { return labelled.template operator()<ContinueLabelStatementC>(word("outer")); },
         "continue outer", "continue"},
        {"Label", [&] { return labelled.template operator()<LabelStatementC>(word("L1")); }, "L1 :", ""},
        {"Goto", [&] { return labelled.template operator()<GotoStatementC>(word("L1")); }, "goto L1", ""},
        {"Scope",
         [&] {
             auto s = made<ScopeStatementC>();
             s->setKeyword(word("public"));
             return Ref<StatementC>(s);
         },
         "public ", ""},
        {"Package",
         [&] {
             auto s = made<PackageStatementC>();
             s->setNameToken(word("java.util"));
             return Ref<StatementC>(s);
         },
         "package java.util", ""},
        {"ImportDotted",
         [&] {
             auto s = made<ImportStatementC>();
             s->setNameToken(word("java.util.Vector"));
             return Ref<StatementC>(s);
         },
         "import java.util.Vector", "java.util.Vector"},
        {"UnknownExpression",
         [&] {
             auto e = make<UnknownExpressionC>();
             TokenArray tokens({word("a"), word("+"), word("b")});
             e->setTokens(d.get(), &tokens);
             return Ref<StatementC>(e);
         },
         "a+b", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ref<StatementC> s = c.build();
        EXPECT_EQ(s->toString(), c.text);
        EXPECT_EQ(s->getName(), c.getName);
    }
}

TEST_F(CodeModelStatements, BlocksRenderTheirHeadOnly)
{
    struct Case {
        const char* name;
        // Held as an object, not a builder, because the loop renders the same block twice, before
        // and after it gains a child. The const table protects the references, not the blocks they
        // point to.
        Ref<ObjectBlock> block;
        const char* text;
    };
    auto named = made<NamespaceC>();
    named->setName("util");
    const Case cases[] = {
        {"Unnamed", made<UnnamedBlockC>(), ""},
        {"Statements", made<StatementsBlockC>(), ""},
        {"Static", made<StaticBlockC>(), "static"},
        {"ExternC", made<ExternCBlockC>(), "extern \"C\""},
        // The keyword table spells keyword 12 "asm".
        {"Asm", made<AsmBlockC>(), "asm"},
        {"NamespaceNamed", named, "namespace util"},
        {"NamespaceUnnamed", made<NamespaceC>(), "namespace"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.block->toString(), c.text);
        // Children change nothing.
        c.block->addChild(made<BreakStatementC>().get());
        EXPECT_EQ(c.block->toString(), c.text);
    }
    // A plain BlockC has no keyword, so its name alone is the head.
    auto block = made<BlockC>();
    block->setName("Foo");
    EXPECT_EQ(block->toString(), "Foo");
    // A block that was never given a line reports -1.
    EXPECT_EQ(made<UnnamedBlockC>()->getLine(), -1);
}

TEST_F(CodeModelStatements, UnknownExpressionCopiesItsTokens)
{
    auto e = make<UnknownExpressionC>();
    TokenArray none;
    e->setTokens(d.get(), &none);
    EXPECT_TRUE(e->getTokens().isEmpty());
    EXPECT_EQ(e->toString(), "");
    // Null is taken as no tokens, like the empty array before it.
    e->setTokens(d.get(), nullptr);
    EXPECT_TRUE(e->getTokens().isEmpty());

    TokenArray tokens({word("x"), word("*"), word("y")});
    e->setTokens(d.get(), &tokens);
    tokens.set(0, word("z")); // the caller's array is its own
    tokens.add(word("w"));
    EXPECT_EQ(e->toString(), "x*y");

    // Replaces the three tokens set before rather than adding to them.
    e->setToken(d.get(), word("single"));
    EXPECT_EQ(e->toString(), "single");
}

TEST_F(CodeModelStatements, NamespaceStartsDeclarationOnly)
{
    auto ns = made<NamespaceC>();
    // A new namespace starts with the flag on; clearing it leaves the whole flags value at 0, so
    // no other bit is set by default.
    EXPECT_TRUE(ns->isDeclarationOnly());
    ns->setDeclarationOnly(false);
    EXPECT_FALSE(ns->isDeclarationOnly());
    EXPECT_EQ(ns->getFlags(), 0);
    // The registered field description is checked as well as the accessors: m_flags must be known
    // to the class as a TypeFlags with exactly one named bit.
    const ClassFieldInfo* flags = NamespaceC::staticClass().findField("m_flags");
    ASSERT_NE(flags, nullptr);
    const auto* bits = dynamic_cast<const TypeFlags*>(flags->getType());
    ASSERT_NE(bits, nullptr);
    ASSERT_EQ(bits->getBitfields().size(), 1u);
    EXPECT_EQ(bits->getBitfields()[0].name, "m_declarationOnly");
}

// Each class is created by its registered name and comes back from an archive as it went.
TEST_F(CodeModelStatements, LoadBackFromAnArchive)
{
    auto file = make<ObjectFileBlock>();
    file->setDictionary(d.get());
    auto ns = made<NamespaceC>();
    ns->setName("util");
    // Differs from the starting value true, so a flag lost in the archive would show up in the
    // check below.
    ns->setDeclarationOnly(false);
    file->addChild(ns.get());
    auto label = made<ContinueLabelStatementC>();
    label->setLabel(word("outer"));
    auto scope = made<ScopeStatementC>();
    scope->setKeyword(word("private"));
    auto import = made<ImportStatementC>();
    import->setNameToken(word("java.io.File"));
    import->setStatic(true);
    auto unknown = make<UnknownExpressionC>();
    TokenArray tokens({word("a"), word("<<"), word("2")});
    unknown->setTokens(d.get(), &tokens);
    auto asmBlock = made<AsmBlockC>();
    asmBlock->addChild(made<StatementAsm>().get());
    // The order of this list is the order of the children, and the texts and classes arrays below
    // follow it index by index.
    for (ObjectTokenized* o : std::initializer_list<ObjectTokenized*>{label.get(), scope.get(), import.get(),
                                                                      unknown.get(), asmBlock.get()})
        ns->addChild(o);

    const auto loaded = testing::saveAndLoad(file.get(), "model");
    ASSERT_TRUE(loaded);
    auto* loadedNs = dynamic_cast<NamespaceC*>(loaded->getChild(0));
    ASSERT_NE(loadedNs, nullptr);
    EXPECT_FALSE(loadedNs->isDeclarationOnly());
    EXPECT_EQ(loadedNs->toString(), "namespace util");
    const char* const texts[] = {"continue outer", "private ", "import static java.io.File", "a<<2", "asm"};
    const char* const classes[] = {"ContinueLabelStatementC", "ScopeStatementC", "ImportStatementC",
                                   "UnknownExpressionC", "AsmBlockC"};
    ASSERT_EQ(loadedNs->getChildCount(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        Object* o = loadedNs->getChild(i);
        EXPECT_EQ(o->getClass()->getClassName(), classes[i]);
        EXPECT_EQ(o->toString(), texts[i]);
    }
    // No goto is in the saved tree, so this class is created by its registered name directly.
    EXPECT_EQ(globalRuntime().createObject("GotoStatementC")->getClass()->getBaseClassName(),
              "LabelStatementC");
}

} // namespace
} // namespace olv::codemodel
