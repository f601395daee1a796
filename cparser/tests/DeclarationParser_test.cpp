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

#include <map>

namespace olv::cparser {
namespace {

using namespace testing;
using namespace codemodel;

// An empty token or a missing dictionary gives an empty string, so callers can print optional
// parts without a check of their own.
std::string text(Token token, const TokenDictionary* d)
{
    return token.isEmpty() || !d ? std::string() : d->toString(token).str();
}

// Declared ahead because declChildren and declShape call each other: the first walks a block, the
// second prints one child and goes back to the first for its body.
std::string declShape(const Object* object);

std::string declChildren(const ObjectBlock& block)
{
    std::string s;
    for (int i = 0; i < block.getChildCount(); ++i) {
        const Object* child = block.getChild(i);
        // Comments and pool objects are left out, so an expected outline names declarations and
        // statements only and a comment in a source needs no entry in it.
        if (asKindOf<ObjectComment>(child) || asKindOf<ObjectPoolC>(child))
            continue;
        // The test is on the text so far, not on the index. If the first child was skipped, the
        // second still starts without a leading space.
        if (!s.empty())
            s += ' ';
        s += declShape(child);
    }
    return s;
}

// A method: "M(owner::name params)" with its marks (v virtual, s static, c const, a abstract,
// o operator, d destructor, p prototype; the C++ words: n noexcept, O override, f final,
// D "= default", X "= delete", l "&", r "&&", t trailing return type, e explicit, x constexpr,
// E extern, i inline) and the parts of its
// tail; a class: its kind, name,
// base, interfaces, qualifiers, other words and fields, then its members.
std::string declShape(const Object* object)
{
    // The order of the kinds matters. Methods and classes are blocks too, so the general block
    // branch near the end would take them if it came first, and their marks, types and fields
    // would be lost from the outline.
    if (const auto* method = asKindOf<MethodC>(object)) {
        const TokenDictionary* d = method->getDictionary();
        std::string s = asKindOf<TemplateMethodC>(object) ? "TM(" : "M(";
        // The owner is written only for a method that stands outside its class and whose owner is
        // not simply its parent. "void A::f() { }" at file level gives "M(A::f())", while a method
        // whose parent is the class gives plain "M(f())", and one inside a namespace is not
        // prefixed with that namespace.
        if (const NamespaceC* owner = method->getNamespace();
            owner && !asKindOf<ClassC>(method->getParent()) && owner != method->getParent())
            s += owner->getName().str() + "::";
        s += method->getName().str();
        // The parameter list prints its own parentheses, and a method without one gets "()", so
        // the closing parenthesis added next belongs to "M(" in both cases.
        s += method->getParams() ? method->getParams()->toString().str() : "()";
        s += ")";
        std::string marks;
        // Marks are appended in a fixed order, not in that of the source. A virtual const
        // prototype set to 0 reads "/vcap" however its words were arranged, and a new mark placed
        // in the middle would change expected strings all over the tables.
        marks += method->isVirtual() ? "v" : "";
        marks += method->hasStaticFlag() ? "s" : "";
        marks += method->isConst() ? "c" : "";
        marks += method->isAbstract() ? "a" : "";
        marks += method->isOperator() ? "o" : "";
        marks += method->isDestructor() ? "d" : "";
        marks += method->isDeclarationOnly() ? "p" : "";
        // These follow the marks above in the order of this table, so "noexcept(true) override
        // final" gives "nOf", and "static" always comes before "inline". Reordering the entries
        // changes the expected outlines.
        const std::pair<std::uint32_t, char> cppMarks[] = {
            {MethodC::kNoexcept, 'n'},  {MethodC::kOverride, 'O'},       {MethodC::kFinal, 'f'},
            {MethodC::kDefaulted, 'D'}, {MethodC::kDeleted, 'X'},        {MethodC::kLvalueRef, 'l'},
            {MethodC::kRvalueRef, 'r'}, {MethodC::kTrailingReturn, 't'}, {MethodC::kExplicit, 'e'},
            {MethodC::kConstexpr, 'x'}, {MethodC::kExtern, 'E'},         {MethodC::kInline, 'i'}};
        for (const auto& [flag, mark] : cppMarks)
            if (method->hasFlag(flag))
                marks += mark;
        if (!marks.empty())
            s += "/" + marks;
        // Constructors and destructors have no return type and print no "ret=". The parts below
        // are likewise written only when present, so an unexpected one shows up as a mismatch.
        if (method->getReturnType())
            s += " ret=" + method->getReturnType()->toString().str();
        // This holds a Java throws list, whose names come out without commas, and also the
        // argument of a C++ noexcept: "noexcept(true)" gives the mark n and "throws=true".
        if (!method->getExceptions().isEmpty())
            s += " throws=" + text(method->getExceptions(), d);
        // Besides a constructor's initializer list, the default value of a Java annotation member
        // is kept here, so "String value() default "";" prints an init part.
        if (!method->getInitializers().isEmpty())
            s += " init=" + text(method->getInitializers(), d);
        // "other=" takes words that belong to neither the name nor the return type, such as
        // LLVM_NODISCARD or @Override, and "after=" those that follow the parameters, such as
        // NOTHROW.
        if (!method->getOther().isEmpty())
            s += " other=" + text(method->getOther(), d);
        if (!method->getTrailing().isEmpty())
            s += " after=" + text(method->getTrailing(), d);
        if (const auto* templated = asKindOf<TemplateMethodC>(object))
            s += " tpl=" + templated->getTemplateArguments()->getText(d).str();
        // A prototype ends without braces, whereas a body prints them even when empty: "void f();"
        // gives "M(f())/p ret=void" and "void f() { }" gives "M(f()) ret=void{}".
        if (method->isDeclarationOnly())
            return s;
        return s + "{" + declChildren(*method) + "}";
    }
    // The kind word comes from the parsed class, not from the source. A C++ class whose one member
    // is a pure virtual method prints as "interface", and a Java record as "class".
    if (const auto* c = asKindOf<ClassC>(object)) {
        const TokenDictionary* d = c->getDictionary();
        std::string s = c->getKindKeyword().str() + "(" + c->getName().str();
        // The tag is shown apart from the name because a typedef can replace it: "typedef struct
        // Tag { int a; } Name" is called Name and keeps "tag=Tag".
        if (const auto* structure = asKindOf<StructC>(object); structure && !structure->getTag().isEmpty())
            s += " tag=" + text(structure->getTag(), d);
        if (!c->getBaseClass().isEmpty())
            s += " : " + text(c->getBaseClass(), d);
        if (const ObjectGroup* interfaces = c->getInterfaces()) {
            // The first C++ base stands after ":" and further bases follow here with "+", as do
            // Java's interfaces and the classes a sealed type permits. Access is shown just for
            // protected: "public B, protected virtual C" reads " : B +C/protected/virtual".
            for (int i = 0; i < interfaces->size(); ++i) {
                const auto* entry = asKindOf<ClassInterfaceC>(interfaces->get(i));
                s += " +" + entry->getName().str();
                if (entry->getScope() == 2)
                    s += "/protected";
                if (entry->isVirtualBase())
                    s += "/virtual";
                if (entry->isPermitted())
                    s += "/permitted";
            }
        }
        if (!c->getQualifiers().isEmpty())
            s += " q=" + text(c->getQualifiers(), d);
        if (!c->getOther().isEmpty())
            s += " other=" + text(c->getOther(), d);
        // Fields live in a list of their own, so they appear by name inside the parentheses. One
        // with an initial value also leaves a VariableInitializer among the children, as "int
        // n{1};" does.
        if (const ObjectFields* fields = c->getFieldList()) {
            s += " fields=";
            for (int i = 0; i < fields->getFieldCount(); ++i)
                s += (i ? "," : "") + fields->getFieldName(i).str();
        }
        s += ")";
        // A forward declaration ends in ";" and an empty body in "{}", which keeps "struct X;"
        // apart from "struct X { };".
        if (c->isDeclarationOnly())
            return s + ";";
        return s + "{" + declChildren(*c) + "}";
    }
    if (const auto* values = asKindOf<EnumC>(object)) {
        const TokenDictionary* d = values->getDictionary();
        std::string s = "enum(" + values->getName().str() + ")[";
        // The "=" records that a value was written, not what it was: "enum E { A = 1, B, C = A + 2
        // }" gives "[A=,B,C=]". A wrong value expression would therefore not be noticed here.
        for (int i = 0; i < values->getValueCount(); ++i)
            s += (i ? "," : "") + text(values->getValueName(i), d) + (values->getValue(i) ? "=" : "");
        return s + "]";
    }
    // Namespaces, properties and plain statement blocks print their class, text and children.
    // Conditionals and blocks of the BlockPre kind go to shape() instead, which has its own form
    // for them, and so does whatever is not a block.
    if (const auto* block = asKindOf<ObjectBlock>(object);
        block && !asKindOf<ConditionalC>(object) && !asKindOf<BlockPre>(object))
        return className(object) + "(" + object->toString().str() + "){" + declChildren(*block) + "}";
    return shape(object);
}

// A row is one source and the outline it must give. The name and the language together make the
// test's name, so that pair must be unique within a table; the same name may be used again for
// another language.
struct DeclCase {
    const char* name;
    Lang lang;
    const char* source;
    const char* shape;
};

class DeclarationTrees : public ::testing::TestWithParam<DeclCase> {
protected:
    // Both registrations run before each case, the runtime's classes first and then the parser's.
    // Tests in this file that do not use this fixture have to repeat the two calls themselves.
    void SetUp() override
    {
        registerRuntimeClasses();
        registerParserClasses();
    }
};

// The whole path of a case is short: the source is tokenized for its language, the tokens are
// parsed into a file block, and the children of that block are printed and compared as one string.
TEST_P(DeclarationTrees, GiveTheirTree)
{
    const DeclCase& c = GetParam();
    const Ref<TokenizeObject> doc = tokenize(c.source, c.lang);
    ASSERT_TRUE(doc);
    const Ref<ObjectFileBlock> file = parseFile(doc.get());
    ASSERT_TRUE(file);
    // The file block itself is not printed, only its children, joined by single spaces. The source
    // goes into the message because the test's name alone does not show what was parsed.
    EXPECT_EQ(declChildren(*file), c.shape) << c.source;
}

// GoogleTest wants parameter names that are unique and made of letters, digits and underscores.
// The language's name at the end lets one case name serve several languages.
std::string caseName(const ::testing::TestParamInfo<DeclCase>& info)
{
    return std::string(info.param.name) + langName(info.param.lang);
}

// In the first row, f is virtual, const, abstract and a prototype, hence "/vcap", and the class
// turns into an interface because it holds nothing else. "int f(), g();" must give two prototypes
// that both carry the return type. "int main(void)" prints an empty parameter list. An interface's
// default method keeps the mark a though it has a body, so what tells it from run() is the missing
// p and the braces.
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
    {"OtherWord", Lang::Cpp, "void f() NOTHROW;", "M(f())/p ret=void after=NOTHROW"},
    {"WordsBeforeBody", Lang::Cpp, "void f() A B { }", "M(f()) ret=void after=A B{}"},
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

// Two rows above show how a definition outside its class reaches the class. When the class
// declares f, the member f takes over the body and both places print it. When the class declares
// no constructor, the definition itself is also listed among the members; it still prints as
// "Foo::Foo" there, because its parent is not the class.
INSTANTIATE_TEST_SUITE_P(MethodsAndClasses, DeclarationTrees, ::testing::ValuesIn(kMethodsAndClasses),
                         caseName);

// An unnamed type is named after its first use: "struct { int a; } v;" gives a struct v_Struct and
// a variable of that type, and an enum for e becomes e_Enum. In a typedef the new name goes to the
// type itself, so "typedef struct { int a; } T;" leaves no typedef statement, while the further
// declarator *PName does leave one, for "Name*".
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
    // A Java enum is a class of its own, its constants first.
    {"JavaEnum", Lang::Java, "public enum Color { RED }", "enum(Color){enum(Color)[RED]}"},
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
     "M(init())/s ret=void __attribute__((constructor)){}"}, // the attribute stays where it was written
    {"FunctionPointerTypedef", Lang::C, "typedef char *(*proto_t) (char *, size_t);",
     "<TypedefStatement typedef proto_t : char* functionchar*,size_t>"},
    {"WordBeforeTypedef", Lang::C, "__BEGIN_DECLS\ntypedef void *iconv_t;",
     "<IdentifierExpression __BEGIN_DECLS> <TypedefStatement typedef iconv_t : void*>"},
    {"CSharpProperty", Lang::CSharp, "class A { public int X { get; set; } }",
     "class(A){Block(public int X){<ConstantKeyword get> <ConstantKeyword set>}}"},
};

// The same form reads differently by place. "Foo x(1, 2);" in a body constructs a variable, while
// "Foo x(int a);" at the top is a prototype. "DECLARE_X(Foo);" at the top is a macro, while
// "foo(a);" in a body is a call. In C, "f(caddr_t, u_int)" after a type declares a function whose
// parameters have types but no names, which is why a space follows each type in the outline.
INSTANTIATE_TEST_SUITE_P(Declarations, DeclarationTrees, ::testing::ValuesIn(kDeclarations), caseName);

// A Java constant with arguments counts as having a value, so PLUS("+") prints "PLUS=", and its
// body leaves no trace, while the enum's field, constructor and method must survive. A record's
// components become its fields. A method's annotation is kept under "other=", but one on a field
// does not show in the outline. Classes permitted by a sealed interface are listed with its
// interfaces, marked "/permitted".
const DeclCase kModernSyntax[] = {
    {"EnumConstantsWithBodies", Lang::Java,
     "enum Op { PLUS(\"+\") { int apply() { return 1; } }, MINUS(\"-\"); final String s; Op(String s) { } "
     "int "
     "apply() { return 0; } }",
     "enum(Op fields=s){enum(Op)[PLUS=,MINUS=] M(Op(String s)){} M(apply()) ret=int{<ReturnStatement "
     "return 0>}}"},
    {"Annotations", Lang::Java,
     "class A { @Override public String toString() { return s; } @SuppressWarnings(\"x\") int n; }",
     "class(A fields=n){M(toString()) ret=String other=@Override{<ReturnStatement return s>}}"},
    {"AnnotationType", Lang::Java, "public @interface Marker { String value() default \"\"; }",
     "interface(Marker){M(value())/ap ret=String init=\"\"}"}, // the default value's tokens
    {"ImportStatic", Lang::Java, "import static java.util.Map.entry;",
     "<ImportStatement import static java.util.Map.entry>"},
    {"Varargs", Lang::Java, "class A { void f(String... args) { } }",
     "class(A){M(f(String args)) ret=void{}}"},
    {"Record", Lang::Java, "record Point(int x, int y) implements Shape { int sum() { return x + y; } }",
     "class(Point +Shape fields=x,y){M(sum()) ret=int{<ReturnStatement return x + y>}}"},
    {"Sealed", Lang::Java,
     "sealed interface S permits A, B { } final class A implements S { } non-sealed class B implements S { }",
     "interface(S +A/permitted +B/permitted q=sealed){} class(A +S){} class(B +S q=non-sealed){}"},
    {"GenericMethod", Lang::Java, "class A { public static <T> List<T> of(T t) { return null; } }",
     "class(A){TM(of(Object t))/s ret=List<T> tpl=T{<ReturnStatement return null>}}"},
    // The lambda's body belongs to the lambda; the class and its next method stay whole.
    {"LambdaInBody", Lang::Java,
     "class A { void f() { Runnable r = () -> { g(); }; h(); } int n() { return 1; } }",
     "class(A){M(f()) ret=void{<VariableInitializer Object r = () -> {...}> <CallExpression h()>} "
     "M(n()) ret=int{<ReturnStatement return 1>}}"},
    // An anonymous class with type arguments in a field's value leaves no block behind.
    {"AnonymousClassInFieldValue", Lang::Java,
     "class A { java.util.Comparator<String> c = new java.util.Comparator<String>() { public int "
     "compare(String a, "
     "String b) { return 0; } }; int n; }",
     "class(A fields=c,n){<VariableInitializer c = new java.util.Comparator<String>()>}"},
    // A lambda in a field's value, with a block or an expression body, leaves no block behind.
    {"LambdaInFieldValue", Lang::Java,
     "class A { Runnable r = () -> { g(); }; java.util.function.IntUnaryOperator f = x -> x + 1; int n; }",
     "class(A fields=r,f,n){<VariableInitializer r = () -> {...}> <VariableInitializer f = x -> x + 1>}"},
    {"EnumClass", Lang::Cpp, "enum class Color : unsigned char { Red, Green };", "enum(Color)[Red,Green]"},
    // An alias is a typedef and leaves what follows alone.
    {"UsingAlias", Lang::Cpp, "using X = std::vector<int>; int y;",
     "<TypedefStatement typedef X : std::vector<int>> <VariableStatement int y>"},
    {"Attribute", Lang::Cpp, "[[nodiscard]] int f();", "[23[23[nodiscard]]] M(f())/p ret=int"},
    {"DefaultedAndDeleted", Lang::Cpp, "class A { A() = default; A(const A&) = delete; };",
     "class(A){M(A())/pD M(A(A &))/pX}"},
    {"NoexceptOverrideFinal", Lang::Cpp, "class A : B { void f() noexcept(true) override final { } };",
     "class(A : B){M(f())/nOf ret=void throws=true{}}"},
    {"Constexpr", Lang::Cpp, "constexpr int twice(int x) { return 2 * x; }",
     "M(twice(int x))/x ret=int{<ReturnStatement return 2 * x>}"},
    {"TrailingReturn", Lang::Cpp, "auto f() -> int { return 1; }",
     "M(f())/t ret=int{<ReturnStatement return 1>}"},
    {"NestedNamespace", Lang::Cpp, "namespace a::b { void f(); }",
     "Namespace(namespace a::b){M(f())/p ret=void}"},
    {"InlineNamespace", Lang::Cpp, "inline namespace v1 { int x; }",
     "Namespace(inline namespace v1){<VariableStatement int x>}"},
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

// The rows with lambdas and anonymous classes end with one more member, such as n, because the
// danger lies in what follows: a brace taken for the end of the class would lose it or move it.
// The lambda's own block is printed as "{...}". In the generic method, the parameter of type T
// prints as Object, while the return type keeps List<T> as written.
INSTANTIATE_TEST_SUITE_P(ModernSyntax, DeclarationTrees, ::testing::ValuesIn(kModernSyntax), caseName);

// Constructs of real C and C++ headers and sources (SQLite, LLVM's ADT, QtCore, expat) that each
// derailed what followed them: a misread brace or macro turned the rest of the file into the
// children of one declaration.
const DeclCase kRealCode[] = {
    {"IfBranchClosesBlockBeforeIt", Lang::C,
     "SQLITE_PRIVATE void attach(Expr *pRoot, Expr *pRight){\n  if( pRight ){\n    pRoot->pRight = "
     "pRight;\n#if SQLITE_MAX_EXPR_DEPTH>0\n    pRoot->nHeight = pRight->nHeight+1;\n  }else{\n    "
     "pRoot->nHeight = 1;\n#endif\n  }\n}\nSQLITE_PRIVATE Expr *next(Parse *p){ return 0; }\n",
     "M(attach(Expr* pRoot, Expr* pRight)) ret=void "
     "other=SQLITE_PRIVATE{IfConditional(pRight){<AssignmentExpression pRoot->pRight = pRight> "
     "BlockIfPre(#if){IfPre(#if SQLITE_MAX_EXPR_DEPTH>0)[<AssignmentExpression pRoot->nHeight = "
     "pRight->nHeight + 1> <BlockEnd }> ElseConditional{<AssignmentExpression pRoot->nHeight = 1>...] "
     "<EndifPre #endif>}}} M(next(Parse* p)) ret=Expr* other=SQLITE_PRIVATE{<ReturnStatement return 0>}"},
    {"EveryBranchClosesTheBlock", Lang::C,
     "static int close(int fd){\n  if( fd<0 ){\n#if OS_WIN\n    return win(fd);\n  }\n#else\n    return "
     "unix(fd);\n  }\n#endif\n  return 0;\n}\nstatic int after(void){ return 1; }\n",
     "M(close(int fd))/s ret=int{IfConditional(fd < 0){BlockIfPre(#if){IfPre(#if OS_WIN)[<ReturnStatement "
     "return win(fd)> <BlockEnd }>] ElsePre(#else )[<ReturnStatement return unix(fd)> <BlockEnd }>] "
     "<EndifPre #endif>}} <ReturnStatement return 0>} M(after())/s ret=int{<ReturnStatement return 1>}"},
    {"IfZeroBranchIsNoCode", Lang::C,
     "int f(void){\n#if 0 /* not yet */\n  g(a,\n#endif\n  h(b);\n  return 0;\n}\nint k(void){ return 1; }\n",
     "M(f()) ret=int{BlockIfPre(#if){IfPre(#if 0/* not yet */)[[0[g ( a ,]]] <EndifPre #endif>} "
     "<CallExpression h(b)> <ReturnStatement return 0>} M(k()) ret=int{<ReturnStatement return 1>}"},
    {"IfInClassHead", Lang::Cpp,
     "template <typename T>\nclass QList\n#ifndef Q_QDOC\n    : public "
     "QListSpecialMethods<T>\n#endif\n{\npublic:\n    qsizetype size() const noexcept { return d.size; "
     "}\n};\n",
     "class(QList : QListSpecialMethods<T>){BlockIfPre(#if){IfPre(#ifndef Q_QDOC)[[0[: public "
     "24[QListSpecialMethods < T >]]]] <EndifPre #endif>} M(size())/cn ret=qsizetype{<ReturnStatement return "
     "d.size>}}"},
    {"ClassHeadsInBranches", Lang::Cpp,
     "template <class T>\n#if X\nstruct A<T, void>\n#else\nstruct A<T>\n#endif\n{\n    int v;\n};\nint y;\n",
     "struct(A<T,void> other=template<class T> fields=v){BlockIfPre(#if){IfPre(#if X)[[0[struct 24[A < T , "
     "void "
     ">]]]] ElsePre(#else )[[0[struct 24[A < T >]]]] <EndifPre #endif>}} <VariableStatement int y>"},
    {"ClassArgumentsOverLines", Lang::Cpp,
     "template <class T>\nstruct fold<0, T\n#if W\n  , true\n#endif\n> : base<T\n#if X\n  , long\n#endif\n  "
     "> {\n"
     "    int v;\n};\nint y;\n",
     "struct(fold<0,T,true> : base<T,long> other=template<class T> fields=v){BlockIfPre(#if){IfPre(#if "
     "W)[[0[, "
     "true]]] <EndifPre #endif>} BlockIfPre(#if){IfPre(#if X)[[0[, long]]] <EndifPre #endif>}} "
     "<VariableStatement "
     "int y>"},
    {"MemberAliases", Lang::Cpp,
     "class QByteArrayView {\npublic:\n    using value_type = const char;\n    using iterator = const char "
     "*;\n    typedef qsizetype size_type;\n};\ntemplate <class T> using Vector = std::vector<T>;\n",
     "class(QByteArrayView){<TypedefStatement typedef value_type : char> <TypedefStatement typedef "
     "iterator : char*> <TypedefStatement typedef size_type : qsizetype>} <TypedefStatement typedef Vector : "
     "std::vector<T>>"},
    {"MacrosInClassBody", Lang::Cpp,
     "class Q_CORE_EXPORT QTimer : public QObject\n{\n    Q_OBJECT\n    Q_PROPERTY(bool singleShot READ "
     "isSingleShot WRITE setSingleShot)\npublic:\n    explicit QTimer(QObject *parent = nullptr);\n    "
     "~QTimer();\npublic Q_SLOTS:\n    void start(int msec);\n    void stop();\nQ_SIGNALS:\n    void "
     "timeout(QPrivateSignal);\nprivate:\n    Q_DISABLE_COPY(QTimer)\n    int id;\n};\n",
     "class(QTimer : QObject q=Q_CORE_EXPORT fields=id){<Macro Q_OBJECT()> <Macro "
     "Q_PROPERTY(bool singleShot READ isSingleShot WRITE setSingleShot)> M(QTimer(QObject* parent))/pe "
     "M(~QTimer())/dp M(start(int msec))/p ret=void M(stop())/p ret=void M(timeout(QPrivateSignal ))/p "
     "ret=void <Macro Q_DISABLE_COPY(QTimer)>}"},
    {"CallOperator", Lang::Cpp,
     "struct ECValueLess {\n  bool operator()(const ECValue &LHS, const ECValue &RHS) const;\n  int "
     "operator()() const;\n};\n",
     "struct(ECValueLess){M(operator ()(ECValue& LHS, ECValue& RHS))/cop ret=bool M(operator ()())/cop "
     "ret=int}"},
    {"SpecifiersAfterParameters", Lang::Cpp,
     "class StringRef {\npublic:\n  StringRef() noexcept = default;\n  StringRef(StringRef &&) "
     "noexcept(true) = default;\n  StringRef(const StringRef &) = delete;\n  ~StringRef() override = "
     "default;\n  size_t size() const noexcept { return Length; }\n  virtual void f() final;\n  auto begin() "
     "const -> const char * { return Data; }\n};\n",
     "class(StringRef){M(StringRef())/pnD M(StringRef(StringRef &&))/pnD throws=true M(StringRef(StringRef "
     "&))/pX M(~StringRef())/dpOD M(size())/cn ret=size_t{<ReturnStatement return Length>} M(f())/vpf "
     "ret=void M(begin())/ct ret=char*{<ReturnStatement return Data>}}"},
    {"OverloadsByReference", Lang::Cpp,
     "template <typename T> class Optional {\npublic:\n  T &getValue() & noexcept;\n  const T &getValue() "
     "const & noexcept;\n  T &&getValue() && noexcept;\n  void push_back(const T &Elt);\n  void push_back(T "
     "&&Elt);\n};\n",
     "class(Optional){M(getValue())/pnl ret=T& M(getValue())/cpnl ret=T& M(getValue())/pnr ret=T&& "
     "M(push_back(T& Elt))/p ret=void M(push_back(T&& Elt))/p ret=void}"},
    {"AttributeMacros", Lang::Cpp,
     "template <typename T> class LLVM_GSL_POINTER LLVM_NODISCARD ArrayRef {\npublic:\n  LLVM_NODISCARD bool "
     "empty() const { return Length == 0; }\n  __attribute__((always_inline)) const T *data() const { return "
     "Data; }\n  Q_INVOKABLE Q_REVISION(6, 4) virtual bool insertRows(int row);\n};\nstruct alignas(16) "
     "Aligned { int a; };\n",
     "class(ArrayRef q=LLVM_GSL_POINTER LLVM_NODISCARD){M(empty())/c ret=bool "
     "other=LLVM_NODISCARD{<ReturnStatement return Length == 0>} M(data())/c ret=T* other=__attribute__ "
     "always_inline{<ReturnStatement return "
     "Data>} M(insertRows(int row))/vp ret=bool other=Q_INVOKABLE Q_REVISION 6,4} struct(Aligned q=alignas "
     "16 fields=a){}"},
    {"ExpressionsInTemplateArguments", Lang::Cpp,
     "template <typename T, typename = std::enable_if_t<std::is_integral<T>::value && !std::is_same<T, "
     "bool>::value>>\nstd::enable_if_t<std::is_signed<T>::value && !std::is_same<T, bool>::value, T> abs(T "
     "x);\ntemplate <class U> auto get(U u) -> decltype(u.value()) { return u.value(); }\ntemplate <class U> "
     "decltype(U::x) field(U u);\n",
     "TM(abs(T x))/p ret=std::enable_if_t<std::is_signed<T>::value&&!std::is_same<T,bool>::value,T> "
     "tpl=typename T, typename=std::enable_if_t<std::is_integral<T>::value&&!std::is_same<T,bool>::value>> "
     "TM(get(U u))/t ret=decltype(u.value()) tpl=class U{<ReturnStatement return u.value()>} TM(field(U "
     "u))/p ret=decltype(U::x) tpl=class U"},
    {"ExpressionsInDependentTypeArguments", Lang::Cpp,
     "template <class R, class A>\ntypename enable_if_c<is_mat<A>::value && traits<A>::rows==3, R>::type "
     "f(A const &a) { return r; }\n",
     "TM(f(A const& a)) ret=typename enable_if_c<is_mat<A>::value&&traits<A>::rows==3,R>::type tpl=class R, "
     "class A{<ReturnStatement return r>}"},
    {"FunctionPointerDeclarators", Lang::C,
     "static void (*unixDlSym(sqlite3_vfs *NotUsed, void *p, const char *zSym))(void){\n  return "
     "0;\n}\nstruct sqlite3_module {\n  int iVersion;\n  sqlite3_int64 (*xLast)(sqlite3_vtab_cursor*, "
     "sqlite3_int64*);\n};\n",
     "M(unixDlSym(sqlite3_vfs* NotUsed, void* p, char* zSym))/s ret=void(*)(void){<ReturnStatement return "
     "0>} struct(sqlite3_module fields=iVersion,xLast){}"},
    {"ReturnTypeAsMacroCall", Lang::C,
     "XMLPARSEAPI(XML_Parser)\nXML_ParserCreate(const XML_Char "
     "*encoding);\n\nXMLPARSEAPI(void)\nXML_SetUserData(XML_Parser parser, void *userData);\n",
     "M(XML_ParserCreate(XML_Char* encoding))/p ret=XMLPARSEAPI(XML_Parser) "
     "M(XML_SetUserData(XML_Parser parser, void* userData))/p ret=XMLPARSEAPI(void)"},
    {"TypedefAndAttributeForms", Lang::C,
     "typedef unsigned Pgno;\ntypedef union {\n  int i;\n  double r;\n} __attribute__((packed)) Mem;\nint v "
     "__attribute__((section(\"s\"))) = 1;\n",
     "<TypedefStatement typedef Pgno : unsigned> union(Mem fields=i,r){} <VariableInitializer int v = 1>"},
    {"IfInInitializerAndNestedDeclarators", Lang::C,
     "static const sqlite3_io_methods posixIoMethods = {\n  3,\n#if SQLITE_MAX_MMAP_SIZE>0\n  "
     "unixFetch,\n#else\n  0,\n#endif\n  unixUnfetch\n};\nstatic int unixFetch(void){ return 0; }\nstruct "
     "WhereLoop {\n  struct {\n    int nIn;\n  } *pBtree, aBtree[4];\n  int nOut;\n};\n",
     "<VariableInitializer sqlite3_io_methods posixIoMethods = {...}> M(unixFetch())/s "
     "ret=int{<ReturnStatement return 0>} struct(WhereLoop fields=pBtree,aBtree,nOut){struct(pBtree_Struct "
     "fields=nIn){}}"},
    {"CSpellings", Lang::C,
     "Bitmask sqlite3WhereGetMask(WhereMaskSet*, int);\nstatic int new = 1;\nint class(int this) { return "
     "this; }\n",
     "M(sqlite3WhereGetMask(WhereMaskSet *, int ))/p ret=Bitmask <VariableInitializer int new = 1> "
     "M(class(int this)) ret=int{<ReturnStatement return this>}"},
    {"GetSetMethodsAndGlobalAlias", Lang::CSharp,
     "class Native {\n  public int get(int i) { return i; }\n  public void set(int v) { }\n  public static "
     "global::System.IntPtr Handle(int h) { return h; }\n}\n",
     "class(Native){M(get(int i)) ret=int{<ReturnStatement return i>} M(set(int v)) ret=void{} M(Handle(int "
     "h))/s ret=Object{<ReturnStatement return h>}}"},
    // A UTF-8 byte-order mark before the first word is no part of the code.
    {"ByteOrderMark", Lang::CSharp, "\xEF\xBB\xBFnamespace N {\n class R { public void M() {} }\n}\n",
     "Namespace(namespace N){class(R){M(M()) ret=void{}}}"},
    {"ByteOrderMark", Lang::Cpp, "\xEF\xBB\xBFnamespace N {\n class R { public: void M() {} };\n}\n",
     "Namespace(namespace N){class(R){M(M()) ret=void{}}}"},
    {"ByteOrderMark", Lang::Java, "\xEF\xBB\xBFpackage p;\nclass R { void m() {} }\n",
     "<PackageStatement package p> class(R){M(m()) ret=void{}}"},
    {"IfInBaseList", Lang::CSharp,
     "class A : B\n#if X\n , C\n#endif\n{ public int P {get;set;} public void M(){} }\n",
     "class(A : B +C){<UnknownPre #if X> <UnknownPre #endif > Block(public int P){<ConstantKeyword get> "
     "<ConstantKeyword set>} M(M()) ret=void{}}"},
    // Parentheses opened in every branch and closed after the "#endif": the first branch's count.
    {"ParenthesesClosedAfterChain", Lang::Cpp,
     "int f(int x, int y) {\n#if A\n return g(h(x,\n#else\n return g(h(y,\n#endif\n 4));\n}\nint k(void) { "
     "return 1; }\n",
     "M(f(int x, int y)) ret=int{BlockIfPre(#if){IfPre(#if A)[<ReturnStatement return g(h(x, 4))>]}} M(k()) "
     "ret=int{<ReturnStatement return 1>}"},
    {"VerbatimStringOverLines", Lang::CSharp,
     "class C {\n void A() {\n  F(() => { G(@\"x\n}\"); }, \"m\");\n  var p = @\"C:\\dir\\\";\n }\n void B() "
     "{ }\n}\n",
     "class(C){M(A()) ret=void{<CallExpression F(()(=(>)), , G(@ \"x\n}\"), , , , \"m\")> "
     "<VariableInitializer "
     "Object p = @ \"C:\\dir\\\">} M(B()) ret=void{}}"},
    {"AttributeMacroBeforeName", Lang::C,
     "static void\n_X_ATTRIBUTE_PRINTF(1, 2)\nSecurityAudit(const char *f, ...)\n{\n}\nint k(void) { return "
     "1; "
     "}\n",
     "M(SecurityAudit(char* f, -- Empty Data Type -- ...))/s ret=void _X_ATTRIBUTE_PRINTF(1,2){} M(k()) "
     "ret=int{<ReturnStatement return 1>}"},
    // A typedef whose type the type rules do not read to its name: the name is its last word.
    {"TypedefsOfWrittenTypes", Lang::Cpp,
     "typedef transform_iterator<\n#ifdef X\n  A<B>\n#else\n  C<D, E>\n#endif\n  , F\n> G;\ntypedef "
     "ICL_COMPARE_DOMAIN(Compare, DomainT) domain_compare;\ntypedef BOOST_DEDUCED_TYPENAME mpl::if_<C, int, "
     "long>::type left_t;\ntypedef expression::argument<1>::type arg1_type BOOST_ATTRIBUTE_UNUSED;\n",
     "<TypedefStatement typedef G : transform_iterator<#ifdef X A<B>#else C<D,E>#endif,F>> <TypedefStatement "
     "typedef domain_compare : ICL_COMPARE_DOMAIN(Compare,DomainT)> <TypedefStatement typedef left_t : "
     "BOOST_DEDUCED_TYPENAME mpl::if_<C,int,long>::type> <TypedefStatement typedef arg1_type : "
     "expression::argument<1>::type>"},
    // A qualified call declares nothing in the namespace the source wrote.
    {"QualifiedCallInNamespace", Lang::Cpp,
     "namespace fusion { int h(int a){ return fusion::g(a) + fusion::n; } }\n",
     "Namespace(namespace fusion){M(h(int a)) ret=int{<ReturnStatement return fusion::g(a) + fusion::n>}}"},
};

// Many rows above put a small declaration after the difficult text, and its place in the outline
// shows that the braces still balance. Where branches of an "#if" conflict, the first one decides:
// the head "struct A<T, void>" names the struct, and "return g(h(x," is completed by the "4" after
// the chain. In the "#if 0" row the open "g(a," stays a run of raw tokens, so its parenthesis does
// not swallow h(b).
INSTANTIATE_TEST_SUITE_P(RealCode, DeclarationTrees, ::testing::ValuesIn(kRealCode), caseName);

// Qt's class body: the macros stand alone, "public Q_SLOTS:" and "Q_SIGNALS:" keep their access.
TEST(DeclarationAccess, QtMacrosKeepTheLabelsAccess)
{
    // No fixture stands behind these tests, so each one registers the classes before it parses.
    registerRuntimeClasses();
    registerParserClasses();
    const char* source =
        "class Q_CORE_EXPORT QTimer : public QObject\n{\n    Q_OBJECT\n"
        "    Q_PROPERTY(bool active READ isActive)\npublic:\n"
        "    explicit QTimer(QObject *parent = nullptr);\npublic Q_SLOTS:\n    void start(int msec);\n"
        "Q_SIGNALS:\n    void timeout(QPrivateSignal);\nprotected:\n    void timerEvent(QTimerEvent *);\n"
        "private:\n    Q_DISABLE_COPY(QTimer)\n    int id;\n};\n";
    // The token document is a temporary whose reference ends with this statement, so the walks
    // below work on the tree after the test has let the document go.
    const Ref<ObjectFileBlock> file = parseFile(tokenize(source, Lang::Cpp).get());
    ASSERT_TRUE(file);
    const ClassC* timer = nullptr;
    // The condition on timer stops the loop at the first class, and a file without one leaves it
    // null for the assertion below.
    for (int i = 0; i < file->getChildCount() && !timer; ++i)
        timer = asKindOf<ClassC>(file->getChild(i));
    ASSERT_TRUE(timer);
    // The map is keyed by name, so overloads would overwrite each other; the four methods of this
    // source have different names.
    std::map<std::string, int> scopes;
    for (int i = 0; i < timer->getChildCount(); ++i)
        if (const auto* method = asKindOf<MethodC>(timer->getChild(i)))
            scopes[method->getName().str()] = method->getScope();
    // Comparing whole maps checks two things: each method has its label's access, and nothing else
    // was read as a method, so Q_OBJECT, Q_PROPERTY and Q_DISABLE_COPY must not appear. The method
    // timeout shows that "Q_SIGNALS:" opens a public section, and timerEvent that the plain label
    // after it takes effect again.
    EXPECT_EQ(scopes, (std::map<std::string, int>{{"QTimer", kScopePublic},
                                                  {"start", kScopePublic},
                                                  {"timeout", kScopePublic},
                                                  {"timerEvent", kScopeProtected}}));
    // Fields are kept apart from the children, so id is looked up here. It is private although the
    // macro call Q_DISABLE_COPY stands between the label and the field.
    ASSERT_TRUE(timer->getFieldList());
    EXPECT_EQ(asKindOf<VariableC>(timer->getFieldList()->getField(0))->getScope(), kScopePrivate);
    // The index 2 is right because the macros are children too: Q_OBJECT is child 0, Q_PROPERTY
    // child 1 and the constructor child 2. A new member in front of the constructor would shift
    // it.
    EXPECT_TRUE(asKindOf<MethodC>(timer->getChild(2)) &&
                asKindOf<MethodC>(timer->getChild(2))->isConstructor());
}

// Enums and typedefs keep their first and last line, as classes and methods do.
TEST(DeclarationLines, EnumsAndTypedefsSpanTheirText)
{
    registerRuntimeClasses();
    registerParserClasses();
    // Each declaration is spread over several lines on purpose, with the name and the end on
    // different lines from the start in two of them, so a span taken from a single token would be
    // too short.
    const Ref<ObjectFileBlock> file = parseFile(tokenize("enum Color {\n  Red,\n  Green\n};\ntypedef int\n  "
                                                         "(*Handler)(int);\nusing Size =\n  unsigned long;\n",
                                                         Lang::Cpp)
                                                    .get());
    ASSERT_TRUE(file);
    std::vector<std::pair<int, int>> lines;
    for (int i = 0; i < file->getChildCount(); ++i) {
        // A using alias is the same kind of object as a typedef, so two tests cover the three
        // declarations. Children of other kinds are passed over and would not fail the test by
        // themselves.
        if (const auto* values = asKindOf<EnumC>(file->getChild(i)))
            lines.emplace_back(values->getLineFirst(), values->getLineLast());
        else if (const auto* alias = asKindOf<TypedefStatementC>(file->getChild(i)))
            lines.emplace_back(alias->getLineFirst(), alias->getLineLast());
    }
    // Lines count from 0 and both ends are included: the enum runs from its head on 0 to "};" on
    // 3, the typedef over 4 and 5, and the alias over 6 and 7.
    EXPECT_EQ(lines, (std::vector<std::pair<int, int>>{{0, 3}, {4, 5}, {6, 7}}));
}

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
    // Each source uses types of more than one word, such as "unsigned long", "const std::string &"
    // or "java.util.List<String>", and two of them repeat such a type. These are the types that
    // may be shared, and a store that outlived the file would hold on to their tokens' dictionary.
    const Case cases[] = {
        {Lang::C, "unsigned long a; unsigned long b; struct S *p; const char *t;\n"},
        {Lang::Cpp, "std::string f(const std::string &s) { std::string t = s; return t; }\n"},
        {Lang::Java, "class A { java.util.List<String> a; java.util.List<String> f() { return a; } }\n"},
    };
    for (const Case& c : cases) {
        // Unlike in the other tests, doc is not const, because it has to be let go before the
        // count is read.
        Ref<TokenizeObject> doc = tokenize(c.text, c.lang);
        ASSERT_TRUE(doc);
        // This reference keeps the dictionary alive for the count below, after the document and
        // the tree are gone. Without it, the last release could free the object that the test
        // wants to look at.
        const Ref<TokenDictionary> dictionary(doc->getDictionary());
        // The parsed tree is a temporary and is released as soon as the assertion has been
        // evaluated, so it no longer counts when the references are read.
        ASSERT_TRUE(parseFile(doc.get()));
        doc = nullptr;
        // One reference is the test's own. Anything higher means that something which outlives the
        // parse, such as a type shared between files, still holds the dictionary.
        EXPECT_EQ(dictionary->getRefCount(), 1) << c.text;
    }
}

// The first field, or else the last method, of each class body: whether it constructs its class, and the
// access it has.
struct MemberCase {
    // For a class with fields, only scope is checked and constructor is not looked at; for one
    // without fields, both are checked on its last method.
    const char* name;
    Lang lang;
    const char* source;
    bool constructor;
    int scope;
};

// The first three rows differ only in the keyword: without a label, a class gives private and a
// struct or union public. C and Java give kScopeNone, as neither source writes an access word. The
// two rows with Q_OBJECT make sure that a macro without a semicolon does not swallow the label
// after it, since f would then keep the private default of a class.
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

// The fixture is empty, so the test body does the registering that DeclarationTrees does in SetUp.
class MemberRoles : public ::testing::TestWithParam<MemberCase> {};

TEST_P(MemberRoles, FollowTheClass)
{
    registerRuntimeClasses();
    registerParserClasses();
    const MemberCase& c = GetParam();
    const Ref<ObjectFileBlock> file = parseFile(tokenize(c.source, c.lang).get());
    ASSERT_TRUE(file);
    // The search ends at the first class, so a source should declare the class under test first.
    const ClassC* owner = nullptr;
    for (int i = 0; i < file->getChildCount() && !owner; ++i)
        owner = asKindOf<ClassC>(file->getChild(i));
    ASSERT_TRUE(owner);
    // A field decides the case if there is one, and the test returns before any method is read. A
    // row meant for a method must therefore have no field in its class, as its access would go
    // unchecked.
    if (const ObjectFields* fields = owner->getFieldList(); fields && fields->getFieldCount() > 0) {
        // The field list hands out general objects, so the cast checks that the entry is a
        // variable before its access is read.
        const auto* field = asKindOf<VariableC>(fields->getField(0));
        ASSERT_TRUE(field);
        EXPECT_EQ(field->getScope(), c.scope);
        return;
    }
    // The last method: a macro call before it may read as one.
    const MethodC* method = nullptr;
    // Unlike the search for the class, this loop has no early stop, so each method found replaces
    // the one before it.
    for (int i = 0; i < owner->getChildCount(); ++i)
        if (const auto* found = asKindOf<MethodC>(owner->getChild(i)))
            method = found;
    ASSERT_TRUE(method);
    // For "template <class T> struct P { P(); };" the method must count as a constructor although
    // the class is a template, and in "struct A { void B(); };" it must not, as its name is not
    // that of the class.
    EXPECT_EQ(method->isConstructor(), c.constructor);
    EXPECT_EQ(method->getScope(), c.scope);
}

INSTANTIATE_TEST_SUITE_P(MethodsAndClasses, MemberRoles, ::testing::ValuesIn(kMembers),
                         [](const ::testing::TestParamInfo<MemberCase>& info) {
                             // caseName takes rows of type DeclCase, so this table needs a
                             // function of its own, which builds the name in the same way. The
                             // suite's prefix is the same as that of an earlier one, but the
                             // fixture's name keeps the full test names apart.
                             return std::string(info.param.name) + langName(info.param.lang);
                         });

} // namespace
} // namespace olv::cparser
