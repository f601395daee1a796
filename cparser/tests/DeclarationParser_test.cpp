// Methods, classes, enums and declarations as the main parser reads them in the four languages:
// each source against an outline of what it declares (see declShape), and the lines of classes
// and methods.
#include "StatementTree.h"

#include "cparser/CParserClasses.h"

#include "codemodel/DataTypes.h"
#include "codemodel/Methods.h"

#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>

namespace olv::cparser {
namespace {

using namespace testing;
using namespace codemodel;

std::string text(Token token, const TokenDictionary* d)
{
    return token.isEmpty() || !d ? std::string() : d->toString(token).str();
}

std::string declShape(const Object* object);

std::string declChildren(const ObjectBlock& block)
{
    std::string s;
    for (int i = 0; i < block.getChildCount(); ++i) {
        const Object* child = block.getChild(i);
        if (asKindOf<ObjectComment>(child) || asKindOf<ObjectPoolC>(child))
            continue;
        if (!s.empty())
            s += ' ';
        s += declShape(child);
    }
    return s;
}

// A method: "M(owner::name params)" with its marks (v virtual, s static, c const, a abstract,
// o operator, d destructor, p prototype) and the parts of its tail; a class: its kind, name,
// base, interfaces, qualifiers, other words and fields, then its members.
std::string declShape(const Object* object)
{
    if (const auto* method = asKindOf<MethodC>(object)) {
        const TokenDictionary* d = method->getDictionary();
        std::string s = asKindOf<TemplateMethodC>(object) ? "TM(" : "M(";
        if (const NamespaceC* owner = method->getNamespace();
            owner && !asKindOf<ClassC>(method->getParent()) && owner != method->getParent())
            s += owner->getName().str() + "::";
        s += method->getName().str();
        s += method->getParams() ? method->getParams()->toString().str() : "()";
        s += ")";
        std::string marks;
        marks += method->isVirtual() ? "v" : "";
        marks += method->hasStaticFlag() ? "s" : "";
        marks += method->isConst() ? "c" : "";
        marks += method->isAbstract() ? "a" : "";
        marks += method->isOperator() ? "o" : "";
        marks += method->isDestructor() ? "d" : "";
        marks += method->isDeclarationOnly() ? "p" : "";
        if (!marks.empty())
            s += "/" + marks;
        if (method->getReturnType())
            s += " ret=" + method->getReturnType()->toString().str();
        if (!method->getExceptions().isEmpty())
            s += " throws=" + text(method->getExceptions(), d);
        if (!method->getInitializers().isEmpty())
            s += " init=" + text(method->getInitializers(), d);
        if (!method->getOther().isEmpty())
            s += " other=" + text(method->getOther(), d);
        if (const auto* templated = asKindOf<TemplateMethodC>(object))
            s += " tpl=" + templated->getTemplateArguments()->getText(d).str();
        if (method->isDeclarationOnly())
            return s;
        return s + "{" + declChildren(*method) + "}";
    }
    if (const auto* c = asKindOf<ClassC>(object)) {
        const TokenDictionary* d = c->getDictionary();
        std::string s = c->getKindKeyword().str() + "(" + c->getName().str();
        if (const auto* structure = asKindOf<StructC>(object); structure && !structure->getTag().isEmpty())
            s += " tag=" + text(structure->getTag(), d);
        if (!c->getBaseClass().isEmpty())
            s += " : " + text(c->getBaseClass(), d);
        if (const ObjectGroup* interfaces = c->getInterfaces()) {
            for (int i = 0; i < interfaces->size(); ++i) {
                const auto* entry = asKindOf<ClassInterfaceC>(interfaces->get(i));
                s += " +" + entry->getName().str();
                if (entry->getScope() == 2)
                    s += "/protected";
                if (entry->isVirtualBase())
                    s += "/virtual";
            }
        }
        if (!c->getQualifiers().isEmpty())
            s += " q=" + text(c->getQualifiers(), d);
        if (!c->getOther().isEmpty())
            s += " other=" + text(c->getOther(), d);
        if (const ObjectFields* fields = c->getFieldList()) {
            s += " fields=";
            for (int i = 0; i < fields->getFieldCount(); ++i)
                s += (i ? "," : "") + fields->getFieldName(i).str();
        }
        s += ")";
        if (c->isDeclarationOnly())
            return s + ";";
        return s + "{" + declChildren(*c) + "}";
    }
    if (const auto* values = asKindOf<EnumC>(object)) {
        const TokenDictionary* d = values->getDictionary();
        std::string s = "enum(" + values->getName().str() + ")[";
        for (int i = 0; i < values->getValueCount(); ++i)
            s += (i ? "," : "") + text(values->getValueName(i), d) + (values->getValue(i) ? "=" : "");
        return s + "]";
    }
    if (const auto* block = asKindOf<ObjectBlock>(object);
        block && !asKindOf<ConditionalC>(object) && !asKindOf<BlockPre>(object))
        return className(object) + "(" + object->toString().str() + "){" + declChildren(*block) + "}";
    return shape(object);
}

struct DeclCase {
    const char* name;
    Lang lang;
    const char* source;
    const char* shape;
};

class DeclarationTrees : public ::testing::TestWithParam<DeclCase> {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerParserClasses();
    }
};

TEST_P(DeclarationTrees, GiveTheirTree)
{
    const DeclCase& c = GetParam();
    const Ref<TokenizeObject> doc = tokenize(c.source, c.lang);
    ASSERT_TRUE(doc);
    const Ref<ObjectFileBlock> file = parseFile(doc.get());
    ASSERT_TRUE(file);
    EXPECT_EQ(declChildren(*file), c.shape) << c.source;
}

std::string caseName(const ::testing::TestParamInfo<DeclCase>& info)
{
    return std::string(info.param.name) + langName(info.param.lang);
}

const DeclCase kMethodsAndClasses[] = {
    {"PureVirtual", Lang::Cpp, "class A { virtual int f() const = 0; };",
     "interface(A){M(f())/vcap ret=int}"},
    {"ConstructorWithInitializers", Lang::Cpp, "class Foo { int m_a; };\nFoo::Foo(int a) : m_a(a) { }",
     "class(Foo fields=m_a){M(Foo::Foo(int a)) init=m_a a{}} M(Foo::Foo(int a)) init=m_a a{}"},
    {"OperatorMethod", Lang::Cpp, "class X { bool operator==(const X& o) const; };",
     "class(X){M(operator ==(X& o))/cop ret=bool}"},
    {"Destructor", Lang::Cpp, "class Foo { ~Foo(); };", "class(Foo){M(~Foo())/dp}"},
    {"Throws", Lang::Java, "class A { public void run() throws IOException, InterruptedException { } }",
     "class(A){M(run()) ret=void throws=IOException InterruptedException{}}"},
    {"DefaultValuesDropped", Lang::Cpp, "void f(int a = 1, int b = 2) { }", "M(f(int a, int b)) ret=void{}"},
    {"TemplateMethod", Lang::Cpp, "template <class T> T max(T a, T b) { return a; }",
     "TM(max(T a, T b)) ret=T tpl=class T{<ReturnStatement return a>}"},
    {"AccessAndVirtualBases", Lang::Cpp, "class A : public B, protected virtual C { };",
     "class(A : B +C/protected/virtual){}"},
    {"ExtendsImplements", Lang::Java, "class A extends B implements I, J { }", "class(A : B +I +J){}"},
    {"ExportMacro", Lang::Cpp, "class DLLEXPORT Foo { };", "class(Foo q=DLLEXPORT){}"},
    {"OtherWord", Lang::Cpp, "void f() NOTHROW;", "M(f())/p ret=void other=NOTHROW"},
    {"WordsBeforeBody", Lang::Cpp, "void f() A B { }", "M(f()) ret=void init=A B{}"},
    {"OutOfClassDefinition", Lang::Cpp, "class A { void f(); };\nvoid A::f() { g(); }",
     "class(A){M(f()) ret=void{<CallExpression g()>}} M(A::f()) ret=void{<CallExpression g()>}"},
    {"TwoPrototypesOnePrefix", Lang::C, "int f(), g();", "M(f())/p ret=int M(g())/p ret=int"},
    {"FunctionVoidParameters", Lang::C, "int main(void) { return 0; }",
     "M(main()) ret=int{<ReturnStatement return 0>}"},
    {"InterfaceMethods", Lang::Java, "interface I { void run(); default int n() { return 1; } }",
     "interface(I){M(run())/ap ret=void M(n())/a ret=int{<ReturnStatement return 1>}}"},
    {"CSharpClass", Lang::CSharp,
     "namespace N { internal sealed class A : B, I { public override void F() { } } }",
     "Namespace(namespace N){class(A : B +I other=sealed){M(F()) ret=void{}}}"},
};

INSTANTIATE_TEST_SUITE_P(MethodsAndClasses, DeclarationTrees, ::testing::ValuesIn(kMethodsAndClasses),
                         caseName);

const DeclCase kDeclarations[] = {
    {"Variable", Lang::C, "int x;", "<VariableStatement int x>"},
    {"InitializedThenPlain", Lang::C, "int x = 1, y;",
     "<VariableInitializer int x = 1> <VariableStatement int y>"},
    {"AnonymousStruct", Lang::C, "struct { int a; } v;",
     "struct(v_Struct fields=a){} <VariableStatement v_Struct v>"},
    {"AnonymousEnum", Lang::C, "enum { A, B } e;", "enum(e_Enum)[A,B] <VariableStatement enum e_Enum e>"},
    {"TypedefStructWithTag", Lang::C, "typedef struct Tag { int a; } Name, *PName;",
     "struct(Name tag=Tag fields=a){} <TypedefStatement typedef PName : Name*>"},
    {"TypedefAnonymousStruct", Lang::C, "typedef struct { int a; } T;", "struct(T fields=a){}"},
    {"EnumLastValue", Lang::C, "enum Color { RED, GREEN };", "enum(Color)[RED,GREEN]"},
    {"EnumValues", Lang::C, "enum E { A = 1, B, C = A + 2 };", "enum(E)[A=,B,C=]"},
    {"JavaEnum", Lang::Java, "public enum Color { RED }", "enum(Color)[RED]"},
    {"ConstructorAtTop", Lang::Cpp, "Foo(int a) { }", "M(Foo(int a)){}"},
    {"ConstructorInClass", Lang::Cpp, "class Foo { Foo(int a) { } };", "class(Foo){M(Foo(int a)){}}"},
    {"MacroAtTop", Lang::Cpp, "DECLARE_X(Foo);", "<Macro DECLARE_X(Foo)>"},
    {"CallInBody", Lang::Cpp, "void f() { foo(a); }", "M(f()) ret=void{<CallExpression foo(a)>}"},
    {"ConstructorArgumentsInBody", Lang::Cpp, "void f() { Foo x(1, 2); }",
     "M(f()) ret=void{<VariableConstructor Foo x(1, 2)>}"},
    {"PrototypeAtTop", Lang::Cpp, "Foo x(int a);", "M(x(int a))/p ret=Foo"},
    {"FunctionPointer", Lang::C, "int (*fp)(int);", "<VariableStatement int[int] fp>"},
    {"Label", Lang::C, "void f() { out: return; }",
     "M(f()) ret=void{<LabelStatement out :> <ReturnStatement return>}"},
    {"StructVariable", Lang::C, "struct X y; struct X *p; struct X;",
     "<VariableStatement struct X y> <VariableStatement struct X* p> struct(X);"},
    {"NamedStructThenDeclarators", Lang::C, "struct P { int x; } a, b;",
     "struct(P fields=x){} <VariableStatement P a> <VariableStatement P b>"},
    // The tokens before a "{" that follows no identifier's call become a statement; the block
    // after them is kept.
    {"BlockAfterCallOfNoIdentifier", Lang::Cpp, "void f() { a.b(c) { d(); } e(); }",
     "M(f()) ret=void{<ReferenceExpression a.b(c)> StatementsBlock(){<CallExpression d()>} <CallExpression "
     "e()>}"},
    // C has no constructors: a name and parentheses after a type declare a function.
    {"PrototypeOfTypeNames", Lang::C, "static bool_t f(caddr_t, u_int);",
     "M(f(caddr_t , u_int ))/sp ret=bool_t"},
    {"AttributeBeforeName", Lang::C, "static void\n__attribute__ ((constructor))\ninit (void)\n{\n}\n",
     "M(init())/s ret=void{}"},
    {"FunctionPointerTypedef", Lang::C, "typedef char *(*proto_t) (char *, size_t);",
     "<TypedefStatement typedef proto_t : char* functionchar*,size_t>"},
    {"WordBeforeTypedef", Lang::C, "__BEGIN_DECLS\ntypedef void *iconv_t;",
     "<IdentifierExpression __BEGIN_DECLS> <TypedefStatement typedef iconv_t : void*>"},
    {"CSharpProperty", Lang::CSharp, "class A { public int X { get; set; } }",
     "class(A){Block(public int X){<ConstantKeyword get> <ConstantKeyword set>}}"},
};

INSTANTIATE_TEST_SUITE_P(Declarations, DeclarationTrees, ::testing::ValuesIn(kDeclarations), caseName);

const DeclCase kModernSyntax[] = {
    {"EnumConstantsWithBodies", Lang::Java,
     "enum Op { PLUS(\"+\") { int apply() { return 1; } }, MINUS(\"-\"); final String s; Op(String s) { } "
     "int "
     "apply() { return 0; } }",
     "class(Op other=enum fields=s){enum(Op)[PLUS,MINUS] M(Op(String s)){} M(apply()) "
     "ret=int{<ReturnStatement "
     "return 0>}}"},
    {"Annotations", Lang::Java,
     "class A { @Override public String toString() { return s; } @SuppressWarnings(\"x\") int n; }",
     "class(A fields=n){M(toString()) ret=String other=@Override{<ReturnStatement return s>}}"},
    {"AnnotationType", Lang::Java, "public @interface Marker { String value() default \"\"; }",
     "interface(Marker){M(value())/ap ret=String init=default\"\"}"},
    {"ImportStatic", Lang::Java, "import static java.util.Map.entry;",
     "<ImportStatement import java.util.Map.entry>"},
    {"Varargs", Lang::Java, "class A { void f(String... args) { } }",
     "class(A){M(f(String args)) ret=void{}}"},
    {"Record", Lang::Java, "record Point(int x, int y) implements Shape { int sum() { return x + y; } }",
     "class(Point +Shape fields=x,y){M(sum()) ret=int{<ReturnStatement return x + y>}}"},
    {"Sealed", Lang::Java,
     "sealed interface S permits A, B { } final class A implements S { } non-sealed class B implements S { }",
     "interface(S other=sealed){} class(A +S){} class(B +S other=non){}"},
    {"GenericMethod", Lang::Java, "class A { public static <T> List<T> of(T t) { return null; } }",
     "class(A){TM(of(Object t))/s ret=List<T> tpl=T{<ReturnStatement return null>}}"},
    // The lambda's body is a block of the method; the class and its next method stay whole.
    {"LambdaInBody", Lang::Java,
     "class A { void f() { Runnable r = () -> { g(); }; h(); } int n() { return 1; } }",
     "class(A){M(f()) ret=void{<VariableInitializer Object r = ()(->)> StatementsBlock(){<CallExpression "
     "g()>} "
     "<CallExpression h()>} M(n()) ret=int{<ReturnStatement return 1>}}"},
    {"EnumClass", Lang::Cpp, "enum class Color : unsigned char { Red, Green };", "enum(Color)[Red,Green]"},
    // An alias reads as an initialised variable and leaves what follows alone.
    {"UsingAlias", Lang::Cpp, "using X = std::vector<int>;",
     "<VariableInitializer using X = std::vector<int>>"},
    {"Attribute", Lang::Cpp, "[[nodiscard]] int f();", "[23[23[nodiscard]]] M(f())/p ret=int"},
    {"DefaultedAndDeleted", Lang::Cpp, "class A { A() = default; A(const A&) = delete; };",
     "class(A){M(A())/p M(A(A &))/p}"},
    {"NoexceptOverrideFinal", Lang::Cpp, "class A : B { void f() noexcept(true) override final { } };",
     "class(A : B){M(f()) ret=void init=noexcept true override final{}}"},
    {"Constexpr", Lang::Cpp, "constexpr int twice(int x) { return 2 * x; }",
     "M(twice(int x)) ret=int{<ReturnStatement return 2 * x>}"},
    {"TrailingReturn", Lang::Cpp, "auto f() -> int { return 1; }",
     "M(f()) init=->int{<ReturnStatement return 1>}"},
    {"NestedNamespace", Lang::Cpp, "namespace a::b { void f(); }",
     "Namespace(namespace a::b){M(f())/p ret=void}"},
    {"InlineNamespace", Lang::Cpp, "inline namespace v1 { int x; }",
     "Namespace(namespace v1){<VariableStatement int x>}"},
    {"BraceInitializedMember", Lang::Cpp, "class A { int n{1}; A() : n{2} { } };",
     "class(A fields=n){<VariableInitializer n = {...}> M(A()) init=n{2}{}}"},
    {"NamespaceAttributeMacro", Lang::Cpp, "namespace std _GLIBCXX_VISIBILITY(default)\n{\nint f(int a);\n}",
     "Namespace(namespace std){M(f(int a))/p ret=int}"},
    {"TypedefTypename", Lang::Cpp, "class A { typedef typename _Alloc::value_type V; };",
     "class(A){<TypedefStatement typedef V : _Alloc::value_type>}"},
    {"WordBeforeNamespace", Lang::Cpp, "_GLIBCXX_BEGIN_NAMESPACE_VERSION\nnamespace d { }",
     "<IdentifierExpression _GLIBCXX_BEGIN_NAMESPACE_VERSION> Namespace(namespace d){}"},
    {"TemplatePrototypeOfTypeNames", Lang::Cpp,
     "namespace n {\ntemplate<typename _RAIter>\n  _RAIter\n  f(_RAIter, _RAIter, tag);\n}",
     "Namespace(namespace n){TM(f(_RAIter , _RAIter , tag ))/p ret=_RAIter tpl=typename _RAIter}"},
    {"CSharpDirectiveLine", Lang::CSharp,
     "using System;\n#pragma warning disable 219\n\npublic class runme {\n static void Main() { }\n}\n",
     "<ImportStatement import System> <UnknownPre #pragma warning disable 219> class(runme){M(Main())/s "
     "ret=void{}}"},
    {"CSharpNewModifier", Lang::CSharp, "class A { public new void f() { } }", "class(A){M(f()) ret=void{}}"},
    {"FinalClass", Lang::Cpp, "class A final : public B { };", "class(A : B){}"},
};

INSTANTIATE_TEST_SUITE_P(ModernSyntax, DeclarationTrees, ::testing::ValuesIn(kModernSyntax), caseName);

// Classes and methods begin on the line of their first token and end on that of their "}".
TEST(DeclarationLines, ClassesAndMethodsSpanHeadToBrace)
{
    registerRuntimeClasses();
    registerParserClasses();
    const Ref<TokenizeObject> doc = tokenize("/* note */\npublic class A\n{\n  @Override\n  public String\n"
                                             "  toString()\n  {\n    return s;\n  }\n}\n",
                                             Lang::Java);
    const Ref<ObjectFileBlock> file = parseFile(doc.get());
    ASSERT_TRUE(file);
    const ClassC* c = nullptr;
    for (int i = 0; i < file->getChildCount() && !c; ++i)
        c = asKindOf<ClassC>(file->getChild(i));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->getLineFirst(), 1);
    EXPECT_EQ(c->getLineLast(), 9);
    const MethodC* method = nullptr;
    for (int i = 0; i < c->getChildCount() && !method; ++i)
        method = asKindOf<MethodC>(c->getChild(i));
    ASSERT_TRUE(method);
    EXPECT_EQ(method->getLineFirst(), 3);
    EXPECT_EQ(method->getLineLast(), 8);
}

// Once a parsed file and its tokens are let go, nothing keeps their dictionary: types written
// with several words are shared within their file only.
TEST(DeclarationTypes, ParsedFileLetsItsDictionaryGo)
{
    registerRuntimeClasses();
    registerParserClasses();
    struct Case {
        Lang lang;
        const char* text;
    };
    const Case cases[] = {
        {Lang::C, "unsigned long a; unsigned long b; struct S *p; const char *t;\n"},
        {Lang::Cpp, "std::string f(const std::string &s) { std::string t = s; return t; }\n"},
        {Lang::Java, "class A { java.util.List<String> a; java.util.List<String> f() { return a; } }\n"},
    };
    for (const Case& c : cases) {
        Ref<TokenizeObject> doc = tokenize(c.text, c.lang);
        ASSERT_TRUE(doc);
        const Ref<TokenDictionary> dictionary(doc->getDictionary());
        ASSERT_TRUE(parseFile(doc.get()));
        doc = nullptr;
        EXPECT_EQ(dictionary->getRefCount(), 1) << c.text;
    }
}

// The first field, or else the last method, of each class body: whether it constructs its class, and the
// access it has.
struct MemberCase {
    const char* name;
    Lang lang;
    const char* source;
    bool constructor;
    int scope;
};

const MemberCase kMembers[] = {
    {"ClassDefaultsToPrivate", Lang::Cpp, "class A { int f(); };", false, kScopePrivate},
    {"StructDefaultsToPublic", Lang::Cpp, "struct A { int f(); };", false, kScopePublic},
    {"UnionDefaultsToPublic", Lang::Cpp, "union A { int f(); };", false, kScopePublic},
    {"LabelStillHolds", Lang::Cpp, "struct A { protected: int f(); };", false, kScopeProtected},
    {"CHasNoAccess", Lang::C, "struct A { int x; };", false, kScopeNone},
    {"JavaKeepsPackageAccess", Lang::Java, "class A { int f() { return 0; } }", false, kScopeNone},
    {"Constructor", Lang::Cpp, "class A { public: A(int a); };", true, kScopePublic},
    {"TemplateConstructor", Lang::Cpp, "template <class T> struct P { P(); };", true, kScopePublic},
    {"JavaConstructor", Lang::Java, "class A { public A() { } }", true, kScopePublic},
    {"LabelAfterMacroWord", Lang::Cpp, "class A {\n  Q_OBJECT\npublic:\n  int f();\n};", false, kScopePublic},
    {"LabelAfterMacroCalls", Lang::Cpp,
     "class A {\n  Q_OBJECT\n  Q_PROPERTY(int x READ x)\npublic:\n  int f();\n};", false, kScopePublic},
    {"MethodOfOtherName", Lang::Cpp, "struct A { void B(); };", false, kScopePublic},
};

class MemberRoles : public ::testing::TestWithParam<MemberCase> {};

TEST_P(MemberRoles, FollowTheClass)
{
    registerRuntimeClasses();
    registerParserClasses();
    const MemberCase& c = GetParam();
    const Ref<ObjectFileBlock> file = parseFile(tokenize(c.source, c.lang).get());
    ASSERT_TRUE(file);
    const ClassC* owner = nullptr;
    for (int i = 0; i < file->getChildCount() && !owner; ++i)
        owner = asKindOf<ClassC>(file->getChild(i));
    ASSERT_TRUE(owner);
    if (const ObjectFields* fields = owner->getFieldList(); fields && fields->getFieldCount() > 0) {
        const auto* field = asKindOf<VariableC>(fields->getField(0));
        ASSERT_TRUE(field);
        EXPECT_EQ(field->getScope(), c.scope);
        return;
    }
    // The last method: a macro call before it may read as one.
    const MethodC* method = nullptr;
    for (int i = 0; i < owner->getChildCount(); ++i)
        if (const auto* found = asKindOf<MethodC>(owner->getChild(i)))
            method = found;
    ASSERT_TRUE(method);
    EXPECT_EQ(method->isConstructor(), c.constructor);
    EXPECT_EQ(method->getScope(), c.scope);
}

INSTANTIATE_TEST_SUITE_P(MethodsAndClasses, MemberRoles, ::testing::ValuesIn(kMembers),
                         [](const ::testing::TestParamInfo<MemberCase>& info) {
                             return std::string(info.param.name) + langName(info.param.lang);
                         });

} // namespace
} // namespace olv::cparser
