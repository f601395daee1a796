/*
 * Checks the declaration side of the code model: variables, scopes, parameter lists, template
 * arguments, base class entries, initialiser lists and notes for unresolved objects. Most tests
 * set a few properties and compare the text or flags that result, with emphasis on missing types,
 * empty arguments and null input. The others deal with links between nodes: a note that is reached
 * again from inside its own expression, lookup of a variable by name in a block, and a variable
 * that outlives the namespace it refers to.
 */
#include "codemodel/Calls.h"
#include "codemodel/Identifiers.h"
#include "codemodel/tests/CodeModelFixture.h"

#include "platform/runtime/Throwable.h"

#include <gtest/gtest.h>

namespace olv::codemodel {
namespace {

using testing::ModelBuilder;

class CodeModelDeclarations : public ::testing::Test {
protected:
    void SetUp() override { testing::registerAll(); }
    ModelBuilder cpp = testing::cppModel();
};

TEST_F(CodeModelDeclarations, VariablesRenderByWhereTheyAreDeclared)
{
    // Two namespaces that differ in the declaration-only flag. It is cleared here and left
    // untouched on the second, whose rows expect declaration-only output.
    auto defined = cpp.made<NamespaceC>();
    defined->setName("Defined");
    defined->setDeclarationOnly(false);
    auto util = cpp.made<NamespaceC>();
    util->setName("Util");
    struct Case {
        const char* name;
        // Borrowed pointer; the Refs above keep both namespaces alive while the table is used.
        NamespaceC* ns;
        bool typed;
        const char* text;
    };
    // The namespace decides the form. With none, type and name are written; with a
    // declaration-only one the name is also qualified; with a defined one the bare name is left. A
    // missing type is replaced by a visible placeholder, not skipped.
    const Case cases[] = {
        {"Local", nullptr, true, "int x"},
        {"Member", defined.get(), true, "x"},
        {"DeclarationOnly", util.get(), true, "int Util::x"},
        {"Untyped", nullptr, false, "-- Empty Data Type -- x"},
        {"UntypedDeclarationOnly", util.get(), false, "-- Empty Data Type -- Util::x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = cpp.variable("x", c.typed ? cpp.type("int") : nullptr);
        v->setNamespace(c.ns);
        EXPECT_EQ(v->toString(), c.text);
    }
}

TEST_F(CodeModelDeclarations, ModifiersAndStaticness)
{
    struct Case {
        bool isStatic, transient, isConst, final;
        const char* text;
    };
    // The order is fixed as static, transient, const, final. Words other than static bring their
    // own leading space, so the text starts with a blank when static is absent, as in " final".
    const Case cases[] = {
        {false, false, false, false, ""},
        {false, false, false, true, " final"},
        {true, false, false, true, "static final"},
        {true, true, true, true, "static transient const final"},
        {false, true, true, false, " transient const"},
    };
    for (const Case& c : cases) {
        auto v = cpp.variable("x");
        v->setStatic(c.isStatic);
        v->setTransient(c.transient);
        v->setConst(c.isConst);
        v->setFinal(c.final);
        EXPECT_EQ(v->getModifiersText(), c.text);
        EXPECT_EQ(v->isTransient(), c.transient);
    }
    auto v = cpp.variable("x");
    // The static flag was never set here: a variable outside a namespace counts as static. Once it
    // has a namespace, the flag decides.
    EXPECT_TRUE(v->isStatic()); // no namespace
    EXPECT_EQ(v->getLineNumber(), -1);
    auto ns = cpp.made<NamespaceC>();
    v->setNamespace(ns.get());
    EXPECT_FALSE(v->isStatic());
    v->setStatic(true);
    EXPECT_TRUE(v->isStatic());
    v->setScope(cpp.word("protected"));
    EXPECT_EQ(v->getScope(), kScopeProtected);
    v->setScope(kScopeLocal); // kept like any other code
    EXPECT_EQ(v->getScope(), kScopeLocal);
    // Reads the flag itself, apart from the rule about a missing namespace.
    EXPECT_TRUE(v->hasStaticFlag());
}

TEST_F(CodeModelDeclarations, ScopeCodesAndTexts)
{
    // Words that are not access keywords give 0, and so does "internal" as the builder makes it.
    // The keyword token built by hand below is what yields the internal scope.
    const std::pair<const char*, int> codes[] = {{"public", 1}, {"protected", 2}, {"private", 3},
                                                 {"static", 0}, {"x", 0},         {"internal", 0}};
    for (const auto& [word, code] : codes)
        EXPECT_EQ(getScopeCode(cpp.word(word)), code) << word;
    EXPECT_EQ(getScopeCode(Token(parsing::kKwInternal, Token::kKeyword)), kScopeInternal);
    const char* texts[] = {"", "public", "protected", "private", "internal", "", ""};
    // Runs past the last named scope on purpose: codes outside the known range, on either side,
    // must give an empty text.
    for (int code = 0; code <= 6; ++code)
        EXPECT_EQ(getScopeText(code), texts[code]) << code;
    EXPECT_EQ(getScopeText(-1), "");
}

TEST_F(CodeModelDeclarations, ParametersCompareByTypes)
{
    // A null type name makes an untyped parameter.
    const auto params = [&](std::initializer_list<std::pair<const char*, const char*>> list) {
        auto p = make<ParametersC>();
        for (const auto& [type, name] : list)
            p->add(cpp.variable(name, type ? cpp.type(type) : nullptr).get());
        return p;
    };
    // Equality looks at the number and types of parameters and ignores names. Two untyped
    // parameters match, a typed and an untyped one do not, and an object that is not a parameter
    // list compares unequal.
    EXPECT_TRUE(params({{"int", "a"}})->equals(params({{"int", "b"}}).get()));
    EXPECT_FALSE(params({{"int", "a"}})->equals(params({{"int", "a"}, {"int", "b"}}).get()));
    EXPECT_FALSE(params({{"int", "a"}})->equals(params({{"char", "a"}}).get()));
    EXPECT_FALSE(params({{"int", "a"}})->equals(params({{nullptr, "a"}}).get()));
    EXPECT_TRUE(params({{nullptr, "a"}})->equals(params({{nullptr, "b"}}).get()));
    EXPECT_FALSE(params({})->equals(cpp.variable("a").get()));
    EXPECT_TRUE(params({})->equals(params({}).get()));

    EXPECT_EQ(params({})->toString(), "()");
    const auto two = params({{"int", "a"}, {"char", "b"}});
    EXPECT_EQ(two->toString(), "(int a, char b)");
    EXPECT_EQ(two->findByName("b")->getName(), "b");
    // The lookup is case-sensitive and gives null when nothing matches.
    EXPECT_EQ(two->findByName("B"), nullptr);
}

TEST_F(CodeModelDeclarations, TemplateArgumentsJoinTheirTexts)
{
    const TokenArray a({cpp.word("A")});
    const TokenArray none;
    const TokenArray b({cpp.word("B")});
    auto list = make<TemplateArgumentsC>();
    list->add(a);
    list->addArgument(none);
    list->add(b);
    // An empty argument in the middle keeps its place between two separators. At the start it
    // leaves no trace, so the second list gives "B" and not ", B".
    EXPECT_EQ(list->getText(cpp.d.get()), "A, , B");
    // Without a dictionary the result is empty, even though the list holds arguments.
    EXPECT_EQ(list->getText(nullptr), "");
    auto emptyFirst = make<TemplateArgumentsC>();
    emptyFirst->add(none);
    emptyFirst->add(TokenArray({cpp.word("B")}));
    EXPECT_EQ(emptyFirst->getText(cpp.d.get()), "B");

    auto argument = make<TemplateArgumentC>();
    argument->setTokens(&a);
    // Null and empty token arrays are ignored, so the tokens set first remain.
    argument->setTokens(nullptr);
    argument->setTokens(&none);
    EXPECT_EQ(argument->getText(cpp.d.get()), "A");
}

TEST_F(CodeModelDeclarations, BaseClassEntriesKeepTheirHighBits)
{
    auto entry = cpp.made<ClassInterfaceC>();
    entry->setName("Base");
    EXPECT_EQ(entry->toString(), "Base");
    EXPECT_EQ(entry->getScope(), kScopePublic);
    EXPECT_FALSE(entry->isVirtualBase());
    // 0xF3 is 1111 0011 in binary; the upper four bits are dropped and 0011 remains.
    entry->setScope(0xF3);
    EXPECT_EQ(entry->getFlags(), 0x03);
    entry->setScopeFlags(cpp.word("protected"), true);
    // 0x0A is 8 for the virtual base plus 2 for protected. The earlier scope 3 is replaced, not
    // combined, as 3 | 2 would have left 0x0B.
    EXPECT_EQ(entry->getFlags(), 0x0A);
    EXPECT_TRUE(entry->isVirtualBase());
}

TEST_F(CodeModelDeclarations, InitialiserListRendersItsMark)
{
    auto list = cpp.made<InitStructC>();
    EXPECT_EQ(list->toString(), "{...}");
    auto element = cpp.identifier("a");
    list->addValue(element.get());
    // A null value is accepted, and the text stays the same whatever the list holds.
    list->addValue(nullptr);
    EXPECT_EQ(list->toString(), "{...}");
    auto block = make<StatementsBlockC>();
    block->addChild(list.get());
    block->setParent(nullptr, cpp.d.get());
    // The element's parent is the enclosing block and not the list that holds it.
    EXPECT_EQ(element->getParent(), block.get());
}

TEST_F(CodeModelDeclarations, UnresolvedNoteRendersItsExpressionOnce)
{
    auto note = make<UnresolvedObjectC>();
    EXPECT_EQ(note->toString(), "");
    auto call = cpp.made<CallExpressionC>();
    call->setNameToken(cpp.word("f"));
    note->setExpression(call.get());
    EXPECT_EQ(note->toString(), "f()");
    // Until member accesses join the model no expression can be the note's holder.
    EXPECT_THROW(note->setExpressionParent(call.get()), IllegalArgumentException);
    // Null is accepted, unlike the call expression above.
    note->setExpressionParent(nullptr);
    // A note held inside its own expression renders empty when reached again.
    auto array = cpp.identifier<ArrayIdentifierC>("m");
    array->addIndex(nullptr);
    auto self = make<UnresolvedObjectC>();
    self->setExpression(array.get());
    auto group = make<ObjectGroup>();
    group->add(self);
    auto loop = cpp.made<CallExpressionC>();
    loop->setNameToken(cpp.word("g"));
    loop->setParams(group);
    // Replaces the array expression and closes a loop: the note holds the call, the call its
    // parameters, and these the note. Rendering writes "g(", meets the note again, gets an empty
    // text and ends with ")".
    self->setExpression(loop.get());
    EXPECT_EQ(self->toString(), "g()");
}

TEST_F(CodeModelDeclarations, VariableIsFoundByNameInABlock)
{
    auto ns = cpp.made<NamespaceC>();
    // Has the same name but is not a variable, so the search must pass over it. Of the two
    // variables that follow, the first one added wins.
    ns->addChild(cpp.identifier("x").get());
    auto first = cpp.variable("x");
    ns->addChild(first.get());
    ns->addChild(cpp.variable("x").get());
    EXPECT_EQ(findVariable(*ns, "x"), first.get());
    EXPECT_EQ(findVariable(*ns, "y"), nullptr);
}

TEST_F(CodeModelDeclarations, VariableDoesNotHoldItsNamespace)
{
    // Declared outside the inner block, as is the variable, so both can be examined after the
    // namespace has gone.
    Weak<NamespaceC> gone;
    auto v = cpp.variable("x", cpp.type("int"));
    {
        auto ns = cpp.made<NamespaceC>();
        ns->setName("Util");
        ns->addChild(v.get());
        // The namespace holds the variable as a child, so a counted reference back would form a
        // cycle and keep both alive.
        v->setNamespace(ns.get());
        gone = ns.get();
        EXPECT_EQ(v->toString(), "int Util::x");
    }
    // The last counted reference ended with the block, so the namespace is destroyed although the
    // variable still exists.
    EXPECT_EQ(gone.get(), nullptr);
    // The variable reports null rather than a stale pointer, and its text falls back to the form
    // without a qualifier.
    EXPECT_EQ(v->getNamespace(), nullptr);
    EXPECT_EQ(v->toString(), "int x");
}

} // namespace
} // namespace olv::codemodel
