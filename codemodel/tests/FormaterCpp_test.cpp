// The C++ printer on hand-built models: the worked class byte for byte, the interface-map
// macros of classes read from Java, the C++ type rules, and the places where the printed C++
// keeps the model's meaning (no return type on constructors, const definitions, nested
// classes' definitions after the outermost class, further bases, initial values).
#include "codemodel/Classes.h"
#include "codemodel/FormaterCpp.h"
#include "codemodel/ObjectPool.h"
#include "codemodel/PreprocessorStatements.h"
#include "codemodel/tests/SampleModel.h"

#include "platform/runtime/SourceTypes.h"

#include <gtest/gtest.h>

#include <string>

namespace olv::formatertests {
namespace {

using namespace codemodel;
using namespace parsing;
using Cpp = codemodel::FormaterCpp;

// Every test builds a small model by hand with the helpers below, prints it through print() or
// printed(), and compares the text. googletest constructs a new fixture for each test, so models
// and builders are not shared between tests.
class FormaterCpp : public ::testing::Test {
protected:
    // Runs before each test body but after the fixture's members are constructed, so the two
    // builders below already exist when registration happens.
    void SetUp() override { testing::registerAll(); }

    // Returns the raw bytes, with CR LF and TAB as the printer wrote them. Stream and formatter
    // are new on each call, so one model can be printed twice in a test without formatter state
    // carrying over. A failed format() is recorded by EXPECT_TRUE but does not stop the test;
    // whatever was written is still returned and compared.
    static std::string print(Object* object, bool macros = false)
    {
        const auto out = newByteArrayStream();
        const auto formatter = make<Cpp>();
        formatter->setWriteInterfaceMacros(macros);
        EXPECT_TRUE(formatter->format(object, out.get()));
        return std::string(out->bytes().begin(), out->bytes().end());
    }
    // CR LF as "\n", TAB as "→".
    static std::string shown(const std::string& text)
    {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // The CR is dropped only when an LF follows; the LF itself is copied on the next
            // round, so "a\r\nb" becomes "a\nb". A lone CR stays in the text and makes a
            // comparison fail. The length check keeps text[i + 1] inside the string when the last
            // character is a CR. A bare LF looks the same as CR LF afterwards, so line endings
            // have to be checked on print() instead.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                continue;
            if (text[i] == '\t')
                out += "→";
            else
                out += text[i];
        }
        return out;
    }
    static std::string printed(Object* object, bool macros = false) { return shown(print(object, macros)); }

    Ref<ExpressionC> n(std::string_view name) const { return c.name(name); }
    Ref<ConstantIntegerC> number(int value) const
    {
        auto k = make<ConstantIntegerC>();
        k->setValue(value);
        return k;
    }
    // The type may be null, which is how constructors and destructors are built. With body false
    // the method is a declaration only and gets no definition after the class; with body true an
    // empty method still prints one, as A::A() does further down.
    Ref<MethodC> method(const testing::ModelBuilder& m, std::string_view name, int scope, Ref<TypeBase> type,
                        bool body = true) const
    {
        auto method = m.made<MethodC>();
        method->setName(name);
        method->setScope(scope);
        method->setReturnType(type.get());
        method->setDeclarationOnly(!body);
        return method;
    }
    Ref<ClassC> classOf(const testing::ModelBuilder& m, std::string_view name) const
    {
        auto k = m.made<ClassC>();
        k->setName(name);
        // A class with neither members nor methods must still print its braces, as D and E do
        // below, so it is marked as more than a forward declaration.
        k->setDeclarationOnly(false);
        return k;
    }
    // One further base with its own access. The same entry prints as part of the base list in a
    // C++ model and as an interface macro in a Java model.
    Ref<ClassInterfaceC> base(const testing::ModelBuilder& m, std::string_view name, int scope) const
    {
        auto entry = m.made<ClassInterfaceC>();
        entry->setName(name);
        entry->setScope(scope);
        return entry;
    }
    // The objects print in the order given. The file takes its dictionary from the builder passed
    // in, so pass the builder that made the objects.
    Ref<ObjectFileC> file(const testing::ModelBuilder& m, std::initializer_list<Ref<Object>> objects) const
    {
        auto f = make<ObjectFileC>();
        f->setDictionary(m.d.get());
        for (const Ref<Object>& o : objects)
            f->addChild(o.get());
        return f;
    }

    // The builder decides the source language of what it makes: the same calls on c and on j print
    // differently, for example long stays long from c and becomes jlong from j.
    testing::ModelBuilder c = testing::cppModel();
    testing::ModelBuilder j = testing::javaModel();
};

// Compares print() rather than printed(), so CR LF and TAB are checked as real bytes. Fields and
// methods form separate sections, each opening with its own access label; that is why "public:"
// appears twice although name and getCount have the same access.
TEST_F(FormaterCpp, WorkedExampleByteForByte)
{
    auto foo = classOf(c, "Foo");
    foo->setBaseClass(c.word("Bar"));
    auto count = c.variable("count", c.type("int"));
    count->setScope(kScopePrivate);
    foo->addChild(count.get());
    auto name = c.variable("name", c.type("String"));
    name->setScope(kScopePublic);
    name->setStatic(true);
    foo->addChild(name.get());
    auto getCount = method(c, "getCount", kScopePublic, c.type("int"));
    getCount->addChild(testing::keywordStatement<ReturnStatementC>(c, n("count")).get());
    foo->addChild(getCount.get());
    // This has to come after addChild: a method added to a class is otherwise printed with the
    // class name in front, as A::A() shows in a later test where no namespace is set by hand.
    getCount->setNamespace(nullptr); // the worked class's method names no class

    EXPECT_EQ(print(foo.get()), "\r\n"
                                "class Foo : public Bar\r\n"
                                "{\r\n"
                                "private:\r\n"
                                "\tint count;\r\n"
                                "public:\r\n"
                                "\tstatic String name;\r\n"
                                "public:\r\n"
                                "\tint getCount();\r\n"
                                "};\r\n"
                                "\r\n"
                                "\r\n"
                                "int getCount()\r\n"
                                "{\r\n"
                                "\treturn count;\r\n"
                                "}\r\n"
                                "\r\n");
    // With its class as namespace the definition is qualified.
    getCount->setNamespace(foo.get());
    // The same model is printed a second time with only the namespace changed, so the qualifier
    // can come from nothing else.
    EXPECT_NE(print(foo.get()).find("int Foo::getCount()\r\n"), std::string::npos);
}

// Interfaces of a Java class do not appear in the class head; each becomes a macro line in the
// body. The public IA also gets an entry between Begin_Interface_Map and End_Interface_Map, while
// the private IB is declared but left out of the map.
TEST_F(FormaterCpp, JavaClassGetsTheInterfaceMap)
{
    auto foo = classOf(j, "Foo");
    foo->addInterface(base(j, "IA", kScopePublic).get());
    foo->addInterface(base(j, "IB", kScopePrivate).get());
    EXPECT_EQ(printed(foo.get()), "\n"
                                  "class Foo\n"
                                  "{\n"
                                  "→Declare_Interface_Object( Foo);\n"
                                  "→Public_Interface(Foo, IA);\n"
                                  "→Private_Interface(Foo, IB);\n"
                                  "};\n"
                                  "\n"
                                  "\n"
                                  "Begin_Interface_Map( Foo )\n"
                                  "→Interface(Foo, IA)\n"
                                  "End_Interface_Map();\n");
}

// The base class comes first and prints as public, since setBaseClass takes no access; the entries
// of addInterface follow in order with their own.
TEST_F(FormaterCpp, CppClassNamesItsBasesWithTheirAccess)
{
    auto d = classOf(c, "D");
    d->setBaseClass(c.word("B0"));
    d->addInterface(base(c, "B1", kScopePublic).get());
    d->addInterface(base(c, "B2", kScopePrivate).get());
    // Without a base class the first further base has to open the list itself, with a colon
    // instead of a comma.
    auto e = classOf(c, "E");
    e->addInterface(base(c, "B1", kScopeProtected).get());
    EXPECT_EQ(printed(d.get()), "\nclass D : public B0, public B1, private B2\n{\n};\n\n\n");
    EXPECT_EQ(printed(e.get()), "\nclass E : protected B1\n{\n};\n\n\n");
}

TEST_F(FormaterCpp, DeclarationsAndTypes)
{
    auto k = classOf(c, "K");
    auto internal = c.variable("i", c.type("int"));
    // Placed first so that the missing label shows: i stands directly after the brace. Behind p it
    // would print under "public:" and the test could not tell the difference.
    internal->setScope(4);
    k->addChild(internal.get());
    // The 2 gives two pointer levels and the true a reference, printed as "char ** & p".
    auto pointers = c.variable("p", c.type(c.word("char"), 2, true));
    pointers->setScope(kScopePublic);
    k->addChild(pointers.get());
    auto table = c.type("int");
    // The dimension is stored in the type but has to print behind the variable's name, giving "int
    // t[10]" and not "int[10] t".
    table->addArray(c.word("10"));
    auto t = c.variable("t", table);
    t->setScope(kScopePublic);
    t->setConst(true);
    k->addChild(t.get());
    auto pure = method(c, "f", kScopePublic, c.type("int"), false);
    // Abstract alone yields both "virtual" and "=0"; setVirtual is not called here.
    pure->setAbstract(true);
    k->addChild(pure.get());
    auto ctor = method(c, "K", kScopePublic, nullptr, false);
    ctor->setConstructor(true);
    k->addChild(ctor.get());
    // The destructor carries the plain class name; the printer adds the tilde because of
    // setDestructor. As f, K and ~K are all declarations only, nothing follows the class.
    auto dtor = method(c, "K", kScopePublic, nullptr, false);
    dtor->setDestructor(true);
    dtor->setVirtual(true);
    k->addChild(dtor.get());
    EXPECT_EQ(printed(k.get()), "\n"
                                "class K\n"
                                "{\n"
                                "→int i;\n" // internal: no label, ":" alone is no C++
                                "public:\n"
                                "→char ** & p;\n"
                                "→const int t[10];\n"
                                "public:\n"
                                "→virtual int f()=0;\n"
                                "→K();\n"
                                "→virtual ~K();\n"
                                "};\n\n\n");
}

// Class B sits inside A, and its method g has to be defined outside both. The qualifier is built
// from the outermost class inwards, A::B::g, and the const of the declaration is repeated, since
// without it the definition would name a different function.
TEST_F(FormaterCpp, DefinitionsKeepConstNoReturnTypeAndTheClassChain)
{
    auto a = classOf(c, "A");
    auto b = classOf(c, "B");
    b->setScope(kScopePublic);
    auto g = method(c, "g", kScopePublic, c.type("int"));
    g->setConst(true);
    g->addChild(testing::keywordStatement<ReturnStatementC>(c, number(1)).get());
    b->addChild(g.get());
    auto ctor = method(c, "A", kScopePublic, nullptr);
    ctor->setConstructor(true);
    // B is added before the constructor, yet A::A() is printed ahead of A::B::g(): the outer
    // class's own definitions come first, whatever the order of the children. B's public scope
    // prints no label in front of the nested class; the label appears only before A().
    a->addChild(b.get());
    a->addChild(ctor.get());
    const std::string text = printed(a.get());
    EXPECT_EQ(text, "\n"
                    "class A\n"
                    "{\n"
                    "→\n"
                    "→class B\n"
                    "→{\n"
                    "→public:\n"
                    "→→int g() const;\n"
                    "→};\n"
                    "→\n"
                    "public:\n"
                    "→A();\n"
                    "};\n"
                    "\n"
                    "\n"
                    "A::A()\n"
                    "{\n"
                    "}\n"
                    "\n"
                    "int A::B::g() const\n"
                    "{\n"
                    "→return 1;\n"
                    "}\n"
                    "\n");
}

TEST_F(FormaterCpp, InitialValuesAreKept)
{
    auto k = classOf(c, "K");
    // The initializer wraps the variable, and access and static are read from the variable inside
    // it. A non-static field keeps its value in the class, "int size = 3;".
    auto size = c.made<VariableInitializerC>();
    auto sizeVar = c.variable("size", c.type("int"));
    sizeVar->setScope(kScopePublic);
    size->setVariable(sizeVar.get());
    size->setExpression(number(3).get());
    k->addChild(size.get());
    auto shared = c.made<VariableInitializerC>();
    auto sharedVar = c.variable("s", c.type("int"));
    sharedVar->setScope(kScopePublic);
    // A static field is split in two: the class holds "static int s;" without the value, and the
    // definition "int K::s = 1;" follows the class without the word static.
    sharedVar->setStatic(true);
    shared->setVariable(sharedVar.get());
    shared->setExpression(number(1).get());
    k->addChild(shared.get());
    auto colors = c.made<EnumC>();
    colors->setNameToken(c.word("Color"));
    // A null expression means no explicit value, so Red prints bare while Blue prints "= 4". The
    // last entry also ends in a comma.
    colors->addValue(c.word("Red"), nullptr);
    colors->addValue(c.word("Blue"), number(4).get());
    EXPECT_EQ(printed(file(c, {k, colors}).get()), "\n"
                                                   "class K\n"
                                                   "{\n"
                                                   "public:\n"
                                                   "→int size = 3;\n"
                                                   "→static int s;\n"
                                                   "};\n"
                                                   "\n"
                                                   "int K::s = 1;\n"
                                                   "\n"
                                                   "enum Color\n"
                                                   "{\n"
                                                   "→Red,\n"
                                                   "→Blue = 4,\n"
                                                   "};\n");
}

// Java object types are references, so String, Rectangle and Vector print as pointers, Rectangle
// also under another name. Color and int stay values.
TEST_F(FormaterCpp, JavaTypesMapToTheRuntimesNames)
{
    auto k = classOf(j, "K");
    for (const char* type : {"String", "Rectangle", "Color", "int"}) {
        auto field = j.variable(std::string("f") + type, j.type(type));
        field->setScope(kScopePublic);
        k->addChild(field.get());
    }
    // Java's long is 64 bits wide on every platform while the C++ long may have 32, hence jlong.
    auto wide = j.variable("w", TypeBase::getBasicType("long"));
    wide->setScope(kScopePublic);
    k->addChild(wide.get());
    auto named = j.variable("r", make<TypeReference>("Vector"));
    named->setScope(kScopePublic);
    k->addChild(named.get());
    EXPECT_EQ(printed(k.get()), "\n"
                                "class K\n"
                                "{\n"
                                "public:\n"
                                "→String* fString;\n"
                                "→RectangleOb* fRectangle;\n"
                                "→Color fColor;\n"
                                "→int fint;\n"
                                "→jlong w;\n"
                                "→Vector* r;\n"
                                "};\n\n\n");
}

// A C or C++ source's char and long are no Java types: they keep their names.
TEST_F(FormaterCpp, SourceTypesKeepTheirNames)
{
    auto k = classOf(c, "K");
    // Uses the same getBasicType("long") as the Java test above; only the builder that makes the
    // variable differs, and with it the printed name.
    for (const char* type : {"char", "long"}) {
        auto field = c.variable(std::string("f") + type, TypeBase::getBasicType(type));
        field->setScope(kScopePublic);
        k->addChild(field.get());
    }
    auto text = c.variable("s", make<TypePointer>(TypeBase::getBasicType("char")));
    text->setScope(kScopePublic);
    k->addChild(text.get());
    EXPECT_EQ(printed(k.get()), "\n"
                                "class K\n"
                                "{\n"
                                "public:\n"
                                "→char fchar;\n"
                                "→long flong;\n"
                                "→char* s;\n"
                                "};\n\n\n");
}

// With the macro option on, an interface is followed by a macro that implements its methods by
// forwarding them to theObject. IBar derives from IFoo, so its macro first expands Interface_IFoo
// and then adds only its own put; IFoo derives from IUnknown, and its macro starts directly with
// its own methods.
TEST_F(FormaterCpp, InterfaceWithForwardingMacros)
{
    auto foo = c.made<InterfaceC>();
    foo->setName("IFoo");
    foo->setDeclarationOnly(false);
    foo->setBaseClass(c.word("IUnknown"));
    foo->addChild(method(c, "get", kScopePublic, c.type("int"), false).get());
    auto bar = c.made<InterfaceC>();
    bar->setName("IBar");
    bar->setDeclarationOnly(false);
    bar->setBaseClass(c.word("IFoo"));
    // A void method forwards without return, whereas get() returns the result. Two parameters show
    // that the head keeps types and names, "int a, int b", while the call passes the names alone,
    // "put(a, b)".
    auto put = method(c, "put", kScopePublic, c.type("void"), false);
    put->addParam(c.variable("a", c.type("int")).get());
    put->addParam(c.variable("b", c.type("int")).get());
    bar->addChild(put.get());
    const std::string text = printed(file(c, {foo, bar}).get(), true);
    EXPECT_NE(text.find("Declare_Interface_Ref(IFoo);\n"
                        "\n"
                        "#define Interface_IFoo(theObject) \\\n"
                        "public: \\\n"
                        "int get() \\\n"
                        "→{return theObject->get();} \\\n"
                        "\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("#define Interface_IBar(theObject) \\\n"
                        "Interface_IFoo(##theObject) \\\n"
                        "public: \\\n"
                        "void put( int a, int b) \\\n"
                        "→{theObject->put(a, b);} \\\n"),
              std::string::npos)
        << text;
    // get was given no abstract or virtual flag; "virtual" and "=0" come from its owner being an
    // interface.
    EXPECT_NE(text.find("class IFoo : public IUnknown\n{\npublic:\n→virtual int get()=0;\n};\n"),
              std::string::npos)
        << text;
    // Without the option no macro follows.
    EXPECT_EQ(printed(foo.get()).find("Declare_Interface_Ref"), std::string::npos);
}

TEST_F(FormaterCpp, IncludesTypedefsDirectivesAndConditionals)
{
    auto import = j.made<ImportStatementC>();
    import->setNameToken(j.d->getToken("java.util.Vector"));
    // The dotted Java name goes between the quotes unchanged; it is not turned into a path or a
    // header name.
    EXPECT_EQ(printed(import.get()), "#include \"java.util.Vector\"\n");

    auto typedefs = c.made<TypedefStatementC>();
    typedefs->setNameToken(c.word("DWORD"));
    // The two words are grouped into one type name and print with a space between them.
    typedefs->setDataType(c.type(c.group({"unsigned", "long"})).get());
    EXPECT_EQ(printed(typedefs.get()), "typedef unsigned long DWORD;\n");

    // A shared code block prints with the first conditional that owns it, once.
    auto shared = c.made<BlockC>();
    shared->addChild(n("f").get());
    auto first = c.made<IfConditionalC>();
    first->setCondition(n("x").get());
    first->setCode(shared.get());
    auto second = c.made<WhileLoopC>();
    second->setCondition(n("y").get());
    // The if was given this block first, so f prints there. The while shows only g, its own child,
    // and f does not appear a second time.
    second->setCode(shared.get());
    second->addChild(n("g").get());
    auto tried = c.made<TryC>();
    tried->addChild(n("h").get());
    auto finally = c.made<FinallyC>();
    finally->addChild(n("k").get());
    auto block = c.made<StatementsBlockC>();
    // The explicit Ref<Object> conversions are needed because a braced list in a range-for must
    // have a single element type, and the four pointers differ.
    for (const Ref<Object>& o :
         {Ref<Object>(first), Ref<Object>(second), Ref<Object>(tried), Ref<Object>(finally)})
        block->addChild(o.get());
    // A single statement under if or while prints indented without braces, but try and finally
    // keep theirs even for one statement, as C++ requires for try. Both keywords are followed by a
    // space before the line end, which the comparison includes.
    EXPECT_EQ(printed(block.get()), "if (x)\n→f;\nwhile (y)\n→g;\ntry \n{\n→h;\n}\nfinally \n{\n→k;\n}\n");
}

} // namespace
} // namespace olv::formatertests
