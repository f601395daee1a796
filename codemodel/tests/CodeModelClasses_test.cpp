/*
 * Checks the class model: what adding a member does to a class, how the class prints, what a copy
 * keeps and what survives saving. Much of it rests on addChild, which sorts what it is given into
 * children, fields and friends, sets scope and owner, and merges a definition written outside the
 * class into its declaration. The order of additions therefore matters, since an access label
 * affects what comes after it and a definition needs its declaration to be there already. Further
 * tests cover which classes count as interfaces, the column layout of assembler lines, and a save
 * and load of several kinds together.
 */
#include "codemodel/Classes.h"
#include "codemodel/KeywordExpressionStatements.h"
#include "codemodel/tests/CodeModelFixture.h"
#include "codemodel/tests/RegisteredClasses.h"
#include "codemodel/tests/SavedTree.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace olv::codemodel {
namespace {

using testing::ModelBuilder;

class CodeModelClasses : public ::testing::Test {
protected:
    void SetUp() override { testing::registerAll(); }

    // Makes a class of kind T in the shared dictionary. A null name leaves it unnamed, as for a
    // struct known only by its tag.
    template <class T = ClassC>
    Ref<T> makeClass(const char* name) const
    {
        auto c = m.made<T>();
        if (name)
            c->setName(name);
        return c;
    }
    // Makes a method whose parameters are named p0, p1 and so on, so that two methods differ in
    // signature only by the types given. It starts as a declaration without a body; a null name
    // leaves the name for the class to fill in.
    Ref<MethodC> method(const char* name, std::initializer_list<const char*> paramTypes = {}) const
    {
        auto method = m.made<MethodC>();
        if (name)
            method->setNameToken(m.word(name));
        int i = 0;
        for (const char* type : paramTypes)
            method->addParam(m.variable(std::string("p").append(std::to_string(i++)), m.type(type)).get());
        return method;
    }
    Ref<ClassInterfaceC> entry(const char* name) const
    {
        auto e = m.made<ClassInterfaceC>();
        e->setName(name);
        return e;
    }
    // Makes an access label such as "private:", which sets the scope of the members added after
    // it.
    Ref<ScopeStatementC> label(const char* keyword) const
    {
        auto l = m.made<ScopeStatementC>();
        l->setKeyword(m.word(keyword));
        return l;
    }

    ModelBuilder m = testing::cppModel();
};

TEST_F(CodeModelClasses, AddingChildrenDoesTheClassBookkeeping)
{
    auto a = makeClass("A");
    // The label is used up by the class: run and, further down, x get kScopePrivate from it
    // without a scope of their own.
    a->addChild(label("private").get());
    auto run = method("run");
    a->addChild(run.get());
    EXPECT_EQ(run->getScope(), kScopePrivate);
    EXPECT_EQ(run->getNamespace(), a.get());
    EXPECT_EQ(a->getChildCount(), 1); // the label is no child

    // An unnamed constructor takes the name of the class it is added to.
    auto constructor = method(nullptr);
    constructor->setConstructor(true);
    a->addChild(constructor.get());
    EXPECT_EQ(constructor->getName(), "A");

    auto x = m.variable("x", m.type("int"));
    // A field with an initializer goes to two places: the variable is entered as a field, with
    // owner and scope, while the initializer becomes a child and so keeps its place among the
    // members.
    auto init = m.made<VariableInitializerC>();
    init->setVariable(x.get());
    init->setExpression(m.name("1").get());
    a->addChild(init.get());
    EXPECT_EQ(a->getField(m.word("x")), x.get());
    EXPECT_EQ(x->getNamespace(), a.get());
    EXPECT_EQ(x->getScope(), kScopePrivate);
    EXPECT_EQ(a->getChild(a->getChildCount() - 1), init.get());

    // Only the friend's expression is kept, in the friends group; the statement itself does not
    // become a child.
    auto friendOf = m.made<FriendStatementC>();
    friendOf->setExpression(m.name("B").get());
    a->addChild(friendOf.get());
    ASSERT_TRUE(a->getFriends());
    EXPECT_EQ(a->getFriends()->get(0), friendOf->getExpression());

    // A method of another dictionary is a child and nothing more.
    auto foreign = make<MethodC>();
    foreign->setDictionary(testing::javaModel().d.get());
    a->addChild(foreign.get());
    EXPECT_EQ(foreign->getNamespace(), nullptr);
    // The four children are run, the constructor, the initializer and the foreign method; the
    // label and the friend are not among them.
    EXPECT_EQ(a->getChildCount(), 4);
    EXPECT_EQ(a->getField(m.word("y")), nullptr);
    // A class that never got a field answers null as well.
    EXPECT_EQ(makeClass("B")->getField(m.word("x")), nullptr);
}

// int A::f(int v) { ... } after class A { int f(int); }: the declaration takes the body.
TEST_F(CodeModelClasses, DefinitionOutsideTheClassMergesIntoItsDeclaration)
{
    auto a = makeClass("A");
    auto declaration = method("f", {"int"});
    a->addChild(declaration.get());
    a->addChild(method("f", {"char"}).get());
    auto definition = method("f", {"int"});
    // The namespace set before addChild marks this as a definition of a member of A written
    // elsewhere. Without it there would be nothing to tell it from a new member.
    definition->setNamespace(a.get());
    definition->setDeclarationOnly(false);
    definition->addChild(m.made<EmptyStatementC>().get());
    a->addChild(definition.get());
    // Still the two declarations: the definition was not added, and its statement and its state as
    // defined went to f(int). The f(char) overload is left alone, since the whole signature has to
    // match.
    EXPECT_EQ(a->getChildCount(), 2);
    EXPECT_FALSE(declaration->isDeclarationOnly());
    EXPECT_EQ(declaration->getChildCount(), 1);
    // findMethod goes by name alone and gives the first f here, while findMatchingMethod also
    // compares the parameter types.
    EXPECT_EQ(a->findMethod(m.word("f")), declaration.get());
    EXPECT_EQ(a->findMatchingMethod(definition.get()), declaration.get());
    EXPECT_EQ(a->findMethod(m.word("g")), nullptr);

    // A second definition finds no declaration left and becomes a member of its own.
    auto again = method("f", {"int"});
    again->setNamespace(a.get());
    a->addChild(again.get());
    EXPECT_EQ(a->getChildCount(), 3);
}

// The same in a class of many members, whose methods are looked up by name: members added,
// taken out or the class completed between the declarations and the definitions.
TEST_F(CodeModelClasses, DefinitionFindsItsDeclarationAmongManyMembers)
{
    auto a = makeClass("A");
    // m0 to m39 take the child positions 0 to 39, which the last expectation of this test relies
    // on.
    for (int i = 0; i < 40; ++i)
        a->addChild(method(("m" + std::to_string(i)).c_str(), {"int"}).get());
    // Adds a definition written outside the class and returns it. If a declaration takes over its
    // body, the returned method is not a member of the class.
    const auto define = [&](const char* name, std::initializer_list<const char*> params) {
        auto definition = method(name, params);
        definition->setNamespace(a.get());
        definition->setDeclarationOnly(false);
        a->addChild(definition.get());
        return definition;
    };
    auto f = method("f", {"int"});
    a->addChild(f.get());
    a->addChild(method("f", {"char"}).get());
    define("m3", {"char"}); // no declaration of that signature: a member of its own
    // 40 numbered methods, two overloads of f and m3(char) make 43.
    EXPECT_EQ(a->getChildCount(), 43);
    // This one finds f(int) and merges, so the count stays at 43.
    define("f", {"int"});
    EXPECT_FALSE(f->isDeclarationOnly());
    EXPECT_EQ(a->getChildCount(), 43);

    // A declaration taken out is not found; one added after it is.
    auto g = method("g", {"int"});
    a->addChild(g.get());
    // Removal must also reach the lookup by name; otherwise the definition of g below would give
    // its body to a method no longer in the class.
    a->removeChild(g.get());
    auto h = method("h", {"int"});
    a->addChild(h.get());
    auto gDefined = define("g", {"int"});
    EXPECT_TRUE(g->isDeclarationOnly());
    EXPECT_EQ(gDefined->getNamespace(), a.get());
    // 43 members, then h and the definition of g, which found no declaration and was added itself,
    // make 45.
    EXPECT_EQ(a->getChildCount(), 45);

    // Completed, then a definition written after the class.
    a->compact();
    // Merging must still work after compact(): h(int) takes the body and no member is added.
    define("h", {"int"});
    EXPECT_FALSE(h->isDeclarationOnly());
    EXPECT_EQ(a->getChildCount(), 45);
    // The probe belongs to no class and is matched by name and types only. Neither the merges nor
    // the removal moved m39 from position 39.
    EXPECT_EQ(a->findMatchingMethod(method("m39", {"int"}).get()), a->getChild(39));
}

TEST_F(CodeModelClasses, InterfaceMethodsTurnAbstract)
{
    // The method is never marked abstract here; being added to an interface does that, which also
    // makes the interface pass the candidate test.
    auto i = makeClass<InterfaceC>("Drawable");
    auto draw = method("draw");
    i->addChild(draw.get());
    EXPECT_TRUE(draw->isAbstract());
    EXPECT_TRUE(ClassC::isInterfaceCandidate(*i));
}

TEST_F(CodeModelClasses, InterfaceCandidates)
{
    // Each case fills a new class and states whether it could be an interface: it needs at least
    // one method, all its methods must be abstract, and it may have no fields and no interfaces.
    struct Case {
        const char* name;
        std::function<void(ClassC&)> fill;
        bool expected;
    };
    const auto abstractMethod = [this](const char* name) {
        // The "this->" is needed: the local variable has the same name as the helper and would
        // hide it in its own initializer.
        auto method = this->method(name);
        method->setAbstract(true);
        return method;
    };
    const Case cases[] = {
        {"NoMethods", [](ClassC&) {}, false},
        {"OneAbstract", [&](ClassC& c) { c.addChild(abstractMethod("f").get()); }, true},
        {"AbstractAndOtherKinds",
         [&](ClassC& c) {
             // Children that are not methods have no say in the result.
             c.addChild(abstractMethod("f").get());
             c.addChild(m.made<EmptyStatementC>().get());
         },
         true},
        {"AbstractAndField",
         [&](ClassC& c) {
             // One field is enough to rule the class out, even though its only method is abstract.
             c.addChild(abstractMethod("f").get());
             c.addChild(m.variable("x", m.type("int")).get());
         },
         false},
        {"AbstractAndInterface",
         [&](ClassC& c) {
             c.addChild(abstractMethod("f").get());
             c.addInterface(entry("I").get());
         },
         false},
        {"OneConcrete",
         [&](ClassC& c) {
             // One method that is not abstract outweighs those that are.
             c.addChild(abstractMethod("f").get());
             c.addChild(method("g").get());
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto shape = makeClass("Shape");
        c.fill(*shape);
        EXPECT_EQ(ClassC::isInterfaceCandidate(*shape), c.expected);
    }
}

TEST_F(CodeModelClasses, HeadsRender)
{
    auto shape = makeClass("Shape");
    shape->setBaseClass(m.word("Base"));
    shape->addInterface(entry("Drawable").get());
    shape->addInterface(entry("Printable").get());
    auto iface = makeClass<InterfaceC>("Runnable");
    iface->setBaseClass(m.word("Base"));
    // An interface's head leaves out its interface list: "Hidden" must not show in the expected
    // text, while a class prints its list after " - ".
    iface->addInterface(entry("Hidden").get());
    auto both = makeClass<StructC>("P");
    both->setTag(m.word("tagP"));
    // With no name the tag stands in for it, both in the head and in getName; with a name, the tag
    // is printed after it as "P tag = tagP".
    auto tagOnly = makeClass<StructC>(nullptr);
    tagOnly->setTag(m.word("tagP"));
    auto union_ = makeClass<UnionC>("U");
    // The template arguments are printed after the name and the qualifiers after those, ahead of
    // the base. Without arguments the "template<>" part is left out, as for "Box".
    auto pair = makeClass<TemplateClassC>("Pair");
    pair->getTemplateArguments()->add(TokenArray({m.word("T")}));
    pair->getTemplateArguments()->add(TokenArray({m.word("U")}));
    pair->setQualifiers(m.word("DLLEXPORT"));
    pair->setBaseClass(m.word("Base"));
    // A synchronized block is not a ClassC, so it cannot stand in the table below and is checked
    // on its own.
    auto lock = m.made<SynchronizedBlockC>();
    lock->setExpression(m.name("m").get());

    const std::pair<Ref<ClassC>, const char*> heads[] = {
        {shape, "class Shape : Base - Drawable, Printable"},
        {makeClass("A"), "class A"},
        {iface, "interface Runnable : Base"},
        {makeClass<InterfaceC>(nullptr), "interface"},
        {both, "P tag = tagP"},
        {tagOnly, "tagP"},
        {union_, "U"},
        {pair, "class Pair template<T, U> DLLEXPORT : Base"},
        {makeClass<TemplateClassC>("Box"), "class Box"},
    };
    for (const auto& [c, text] : heads) {
        SCOPED_TRACE(text);
        EXPECT_EQ(c->toString(), text);
    }
    EXPECT_EQ(tagOnly->getName(), "tagP");
    EXPECT_EQ(lock->toString(), "synchronized(m)");
    EXPECT_EQ(shape->getInterfacesText(), "Drawable, Printable");
    EXPECT_EQ(makeClass("A")->getInterfacesText(), "");

    // The heads of structs and unions carry no keyword, so getKindKeyword is the way to tell them
    // apart. A template class answers "class".
    const std::pair<Ref<ClassC>, const char*> keywords[] = {
        {shape, "class"}, {iface, "interface"}, {both, "struct"}, {union_, "union"}, {pair, "class"}};
    for (const auto& [c, keyword] : keywords)
        EXPECT_EQ(c->getKindKeyword(), keyword);
}

TEST_F(CodeModelClasses, ScopesAndModifiers)
{
    auto c = makeClass("A");
    // The keyword is turned into a code; a word that is no access keyword gives 0, which also
    // clears the scope left by the step before.
    const std::pair<const char*, int> scopes[] = {{"public", 1}, {"protected", 2}, {"private", 3}, {"x", 0}};
    for (const auto& [keyword, code] : scopes) {
        c->setScope(m.word(keyword));
        EXPECT_EQ(c->getScope(), code) << keyword;
    }
    c->setScope(kScopePublic);
    c->setClassFlag(ClassC::kStatic, true);
    c->setClassFlag(ClassC::kFinal, true);
    c->setClassFlag(ClassC::kStrict, true);
    // The words come out in a fixed order with the scope first.
    EXPECT_EQ(c->getModifiersText(), "public static final strictfp");
    c->setScope(kScopeNone);
    c->setClassFlag(ClassC::kStatic, false);
    c->setClassFlag(ClassC::kFinal, false);
    c->setClassFlag(ClassC::kStrict, false);
    c->setClassFlag(ClassC::kAbstract, true);
    // Each flag word brings its own leading blank, so without a scope the text starts with one.
    EXPECT_EQ(c->getModifiersText(), " abstract");
}

// The C-family reader turns a class of abstract methods into an interface by copying it.
TEST_F(CodeModelClasses, CopyKeepsWhatAnInterfaceKeeps)
{
    auto shape = makeClass("Shape");
    shape->setBaseClass(m.word("Base"));
    shape->setScope(kScopePublic);
    shape->setClassFlag(ClassC::kAbstract, true);
    shape->setLineFirst(3);
    shape->setLineLast(9);
    shape->setDeclarationOnly(false);
    shape->addInterface(entry("Drawable").get());
    shape->addChild(m.variable("count", m.type("int")).get());
    auto friendOf = m.made<FriendStatementC>();
    friendOf->setExpression(m.name("Printer").get());
    shape->addChild(friendOf.get());
    auto area = method("area");
    // The four children cover what the copy chooses between: an abstract method, a static one, one
    // that is neither and a child that is no method. Only the plain method is left behind.
    area->setAbstract(true);
    auto create = method("create");
    create->setStatic(true);
    auto plain = method("plain");
    auto note = m.made<EmptyStatementC>();
    for (ObjectTokenized* o :
         std::initializer_list<ObjectTokenized*>{area.get(), create.get(), plain.get(), note.get()})
        shape->addChild(o);

    auto copy = make<InterfaceC>();
    // The target starts without a dictionary and gets it from the source along with the name,
    // base, scope, flags and line range. It keeps its own kind, so the head now reads "interface".
    // Fields and interfaces are not taken over.
    copy->copyFrom(*shape);
    EXPECT_EQ(copy->getDictionary(), m.d.get());
    EXPECT_EQ(copy->toString(), "interface Shape : Base");
    EXPECT_EQ(copy->getScope(), kScopePublic);
    EXPECT_TRUE(copy->hasClassFlag(ClassC::kAbstract));
    EXPECT_EQ(copy->getLineFirst(), 3);
    EXPECT_EQ(copy->getLineLast(), 9);
    EXPECT_FALSE(copy->isDeclarationOnly());
    EXPECT_FALSE(copy->getInterfaces());
    EXPECT_FALSE(copy->getFieldList());
    ASSERT_EQ(copy->getChildCount(), 3);
    EXPECT_EQ(copy->getChild(0), area.get());
    EXPECT_EQ(copy->getChild(1), create.get());
    EXPECT_EQ(copy->getChild(2), note.get());
    // The children are not cloned: both classes now hold the same method objects, and a copied
    // method's owner is the copy. After copyFrom the source can no longer count on being the owner
    // of its methods.
    EXPECT_EQ(area->getNamespace(), copy.get());

    // The friends are the same expressions in a group of the copy's own.
    ASSERT_TRUE(copy->getFriends());
    EXPECT_NE(copy->getFriends(), shape->getFriends());
    EXPECT_EQ(copy->getFriends()->get(0), shape->getFriends()->get(0));
    // Adding to the copy's group must leave the source with its one friend.
    copy->addFriend(m.name("Other").get());
    EXPECT_EQ(shape->getFriends()->size(), 1);
}

TEST_F(CodeModelClasses, AssemblerLines)
{
    // Builds one assembler line from loose operand tokens. With no comment tokens setComment is
    // not called, so the line ends after its operands.
    const auto asmLine = [this](const char* mnemonic, std::vector<Token> operands,
                                std::vector<Token> comment) {
        auto line = m.made<UnknownAsm>();
        line->setNameToken(m.word(mnemonic));
        line->addParams(TokenArray(std::move(operands)));
        if (!comment.empty())
            line->setComment(TokenArray(std::move(comment)));
        return line;
    };
    const Token comma = m.word(",");
    // A bracketed address is a single group token, so it counts as one operand and prints without
    // blanks inside.
    const Token address = m.group({"[", "ebx", "+", "4", "]"});
    struct Case {
        Ref<UnknownAsm> line;
        std::string text;
    };
    // The mnemonic is padded to 8 columns and the comment starts at column 32, counted from 0:
    // "mov     eax, [ebx+4]" is 20 characters long, so 12 blanks follow. A longer mnemonic or
    // operand list gets no padding, as in "cvttsd2sieax" and "x; long". Commas only separate
    // operands, so leading, doubled or trailing ones add none.
    const Case cases[] = {
        {asmLine("mov", {m.word("eax"), comma, address}, {m.word("load")}),
         "mov     eax, [ebx+4]" + std::string(12, ' ') + "; load"},
        {asmLine("nop", {}, {}), "nop     "},
        {asmLine("cvttsd2si", {m.word("eax")}, {}), "cvttsd2sieax"},
        {asmLine("int", {m.word("3")}, {m.word("break")}), "int     3" + std::string(23, ' ') + "; break"},
        {asmLine("a", {m.word("b"), comma, m.word("b"), m.word("c")}, {}), "a       b, b c"},
        {asmLine("push", {comma, m.word("x"), comma, comma, m.word("y"), comma}, {}), "push    x, y"},
        {asmLine("lea", {m.word(std::string(40, 'e')), comma, m.word("x")}, {m.word("long")}),
         "lea     " + std::string(40, 'e') + ", x; long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.line->toString(), c.text);
    }
    // "b , b c" makes two operands: tokens with no comma between them are gathered into one group,
    // here "b c".
    EXPECT_EQ(cases[4].line->getParams()->getCount(), 2);
    EXPECT_TRUE(cases[4].line->getParams()->get(1).isGroup());
    EXPECT_EQ(cases[5].line->getParams()->getCount(), 2);
}

TEST_F(CodeModelClasses, ClassesRegisterAndLoadBack)
{
    // Each row names a class, its base and the members it adds itself: InterfaceC lists none
    // although its base ClassC has nine.
    const testing::ClassRow rows[] = {
        {"ClassC",
         "NamespaceC",
         {"m_qualifiers", "m_other", "m_baseClass", "m_fields", "m_interfaces", "m_friends", "m_flags",
          "m_flagsExtra", "m_members"}},
        {"InterfaceC", "ClassC", {}},
        {"AnnotationTypeC", "InterfaceC", {}},
        {"RecordC", "ClassC", {"m_components"}},
        {"EnumClassC", "ClassC", {"m_constantsEnd"}},
        {"StructC", "ClassC", {"m_tag"}},
        {"UnionC", "StructC", {}},
        {"TemplateClassC", "ClassC", {"m_templateArguments"}},
        {"SynchronizedBlockC", "BlockC", {"m_exp"}},
        {"UnknownAsm", "StatementAsm", {"m_name", "m_params", "m_comment"}},
    };
    testing::expectRegisteredClasses(rows);

    auto file = make<ObjectFileBlock>();
    file->setDictionary(m.d.get());
    auto pair = makeClass<TemplateClassC>("Pair");
    pair->getTemplateArguments()->add(TokenArray({m.word("T")}));
    pair->setBaseClass(m.word("Base"));
    // "public virtual Base, protected virtual Drawable": each access before "virtual".
    const Ref<ClassInterfaceC> drawable = entry("Drawable");
    drawable->setScope(kScopeProtected);
    drawable->setAccessBeforeVirtual(true);
    pair->addInterface(drawable.get());
    pair->setScope(kScopePublic);
    pair->setFlagsExtra(ClassC::kDataObject | ClassC::kComObject);
    // The three arguments are the access, whether the base is virtual and whether the access is
    // written before "virtual"; the getters read after loading check them one by one.
    pair->setBaseAccess(kScopePublic, true, true);
    // The label has to come before the field and the method, which take their public scope from
    // it.
    pair->addChild(label("public").get());
    pair->addChild(m.variable("first", m.type("T")).get());
    pair->addChild(method("swap").get());
    auto friendOf = m.made<FriendStatementC>();
    friendOf->setExpression(m.name("Printer").get());
    pair->addChild(friendOf.get());
    auto point = makeClass<StructC>("P");
    point->setTag(m.word("tagP"));
    auto line = m.made<UnknownAsm>();
    line->setNameToken(m.word("ret"));
    line->setComment(TokenArray({m.word("done")}));
    for (ObjectTokenized* o : std::initializer_list<ObjectTokenized*>{pair.get(), point.get(), line.get()})
        file->addChild(o);

    const auto loaded = testing::saveAndLoad(file.get());
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->getChildCount(), 3);
    // The cast checks that the class comes back as its own kind, not merely as some ClassC.
    auto* loadedPair = dynamic_cast<TemplateClassC*>(loaded->getChild(0));
    ASSERT_NE(loadedPair, nullptr);
    EXPECT_EQ(loadedPair->toString(), "class Pair template<T> : Base - Drawable");
    EXPECT_EQ(loadedPair->getScope(), kScopePublic);
    // The access of the base and its virtual bit are kept in the same flags word, so they are
    // masked out before the two flags set above are compared.
    EXPECT_EQ(loadedPair->getFlagsExtra() & ~(ClassC::kBaseAccessMask | ClassC::kVirtualBase),
              ClassC::kDataObject | ClassC::kComObject);
    EXPECT_EQ(loadedPair->getBaseAccess(), kScopePublic);
    EXPECT_TRUE(loadedPair->isBaseVirtual() && loadedPair->isBaseAccessBeforeVirtual());
    const auto* loadedDrawable = asKindOf<ClassInterfaceC>(loadedPair->getInterfaces()->get(0));
    ASSERT_NE(loadedDrawable, nullptr);
    EXPECT_TRUE(loadedDrawable->isAccessBeforeVirtual());
    // The current label matters only while members are being added and is empty after loading; the
    // members keep the scope they got from it.
    EXPECT_TRUE(loadedPair->getAccessLabel().isEmpty());
    ASSERT_TRUE(loadedPair->getFieldList());
    ASSERT_EQ(loadedPair->getFieldList()->getFieldCount(), 1);
    EXPECT_EQ(loadedPair->getFieldList()->getFieldName(0), "first");
    // Field names are texts: the loaded dictionary makes the token of the name asked for.
    VariableC* first = loadedPair->getField(loadedPair->getDictionary()->getToken("first"));
    ASSERT_NE(first, nullptr);
    // The field's owner must be the loaded class, not the one that was saved.
    EXPECT_EQ(first->getNamespace(), loadedPair);
    EXPECT_EQ(first->getScope(), kScopePublic);
    EXPECT_EQ(first->getTypeString(), "T");
    ASSERT_NE(loadedPair->findMethod(m.word("swap")), nullptr);
    EXPECT_EQ(loadedPair->findMethod(m.word("swap"))->getScope(), kScopePublic);
    ASSERT_TRUE(loadedPair->getFriends());
    EXPECT_EQ(loadedPair->getFriends()->get(0)->toString(), "Printer");
    EXPECT_EQ(loaded->getChild(1)->toString(), "P tag = tagP");
    // The comment starts at column 32 here too: "ret" and 29 blanks, with no operands between.
    EXPECT_EQ(loaded->getChild(2)->toString(), "ret" + std::string(29, ' ') + "; done");
}

} // namespace
} // namespace olv::codemodel
