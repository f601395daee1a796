/*
 * Checks how Microsoft-decorated C++ names are turned into readable text and into method objects.
 * Most tests walk a table of names: each name goes through the parse helper, which builds a method
 * with one decoder and the text with another over the same dictionary, and the results are
 * compared with the row. A name that is refused must leave no method and must come back from
 * undecorate unchanged. The later tests feed deeply nested, very long, truncated and altered
 * names, where the main demand is that decoding ends with some text. The code model is registered
 * once, before any name is parsed.
 */
#include "native/NameUndecorator.h"

#include "codemodel/tests/CodeModelFixture.h"

#include "parsing/CodeKeywordTables.h"

#include "platform/runtime/SourceTypes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace olv::native {
namespace {

using codemodel::MethodC;

// The fixture has the same name as the class under test and hides it in this unnamed namespace.
// The decoder must therefore be written native::NameUndecorator in here; the bare name means the
// fixture.
class NameUndecorator : public ::testing::Test {
protected:
    static void SetUpTestSuite() { codemodel::testing::registerAll(); }

    // Parses into a fresh method of a fresh dictionary; the state is kept for its qualifiers.
    struct Parsed {
        // Members are destroyed in reverse order, so the dictionary, declared first, goes last,
        // after the decoder and the method that were given it.
        Ref<TokenDictionary> dictionary = make<parsing::TokenDictionaryCpp>();
        native::NameUndecorator state;
        // Null when the name was refused, so a test must check it before reading anything through
        // it.
        Ref<MethodC> method;
        String text;
    };
    static std::unique_ptr<Parsed> parse(const char* name)
    {
        auto p = std::make_unique<Parsed>();
        p->method = p->state.parseFunction(name, p->dictionary.get());
        // The text comes from a second decoder, so p->state holds only what parseFunction left in
        // it, such as the import and nested-name marks that tests read afterwards.
        native::NameUndecorator texts;
        p->text = texts.undecorateText(name, p->dictionary.get());
        return p;
    }
    // A missing type reads "(none)", which is what the tables expect as the return type of
    // constructors, destructors and virtual tables.
    static String typeText(const TypeBase* type) { return type ? type->toString() : String("(none)"); }
    // The index counts from 0 while the printed names count from 1: index 0 is the type of
    // param_1.
    static String paramType(const MethodC& m, int index)
    {
        return typeText(m.getParams()->get(index)->getType());
    }
};

TEST_F(NameUndecorator, ReadsTheCommonForms)
{
    // Reading one row: in ?bar@Baz@@QAEHH@Z, Q makes bar a public member, A gives it no const, E
    // is thiscall, the first H is the int result, the second H the int parameter, @ ends the list
    // and Z the name. In the operator+ row, 0 repeats the first name remembered, Baz.
    const struct {
        const char* name;
        const char* text;
        int scope;
        int callType;
        std::uint32_t flags; // static, const, virtual, operator, constructor, destructor
        const char* returnType;
        // An X in place of the list means no parameters. A closing ellipsis counts as one, so
        // v(int, ...) has 2.
        int params;
    } cases[] = {
        {"?foo@@YAXXZ", "foo()", 0, MethodC::kCallCdecl, 0, "void", 0},
        {"?bar@Baz@@QAEHH@Z", "Baz::bar(int param_1)", 1, MethodC::kCallThiscall, 0, "int", 1},
        {"??0Baz@@QAE@XZ", "Baz::Baz()", 1, MethodC::kCallThiscall, MethodC::kConstructor, "(none)", 0},
        {"??1Baz@@UAE@XZ", "Baz::~Baz()", 1, MethodC::kCallThiscall, MethodC::kDestructor | MethodC::kVirtual,
         "(none)", 0},
        {"??HBaz@@QAE?AV0@ABV0@@Z", "Baz::operator+(Baz const& param_1)", 1, MethodC::kCallThiscall,
         MethodC::kOperator, "Baz", 1},
        {"?x@@3HA", "x", 0, native::NameUndecorator::kCallData, 0, "int", 0},
        {"??_7Baz@@6B@", "Baz::`vftable'", 0, native::NameUndecorator::kCallData,
         MethodC::kOperator | MethodC::kConst, "(none)", 0},
        {"?foo@@YGXPAD@Z", "foo(AsciiChar* param_1)", 0, MethodC::kCallStdcall, 0, "void", 1},
        {"?s@C@@SIHXZ", "C::s()", 1, MethodC::kCallFastcall, MethodC::kStatic, "int", 0},
        {"?p@C@@IAEXXZ", "C::p()", 2, MethodC::kCallThiscall, 0, "void", 0},
        {"?q@C@@AAEXXZ", "C::q()", 3, MethodC::kCallThiscall, 0, "void", 0},
        {"?v@@YAXHZZ", "v(int param_1, ...)", 0, MethodC::kCallCdecl, 0, "void", 2},
        {"?w@@YAX_J_KMN@Z", "w(long param_1, long param_2, float param_3, double param_4)", 0,
         MethodC::kCallCdecl, 0, "void", 4},
        {"?e@@YAXW4Color@@@Z", "e(enum Color param_1)", 0, MethodC::kCallCdecl, 0, "void", 1},
        {"?f@B@A@@YAXXZ", "A::B::f()", 0, MethodC::kCallCdecl, 0, "void", 0},
        {"??0B@A@@QAE@XZ", "A::B::B()", 1, MethodC::kCallThiscall, MethodC::kConstructor, "(none)", 0},
    };
    // Only these six flags are compared; a method may carry others without failing a row. A flag
    // newly used in the table must be added here too, or its row can never match.
    constexpr std::uint32_t kChecked = MethodC::kStatic | MethodC::kConst | MethodC::kVirtual |
                                       MethodC::kOperator | MethodC::kConstructor | MethodC::kDestructor;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = parse(c.name);
        // ASSERT leaves the whole test on failure, so the lines below never go through a null
        // method; the rows after a refused name are then not run.
        ASSERT_TRUE(p->method);
        EXPECT_EQ(p->text, c.text);
        EXPECT_EQ(p->method->getScope(), c.scope);
        EXPECT_EQ(p->method->getCallType(), c.callType);
        EXPECT_EQ(p->method->getFlags() & kChecked, c.flags);
        EXPECT_EQ(typeText(p->method->getReturnType()), c.returnType);
        EXPECT_EQ(p->method->getParamCount(), c.params);
        EXPECT_FALSE(p->state.isImport());
    }
}

// Some rows differ from a valid name by one detail. In ?f@@YAX0@Z the digit repeats a parameter
// type before there is one. In ?f@@YAXVBaz@@V2@@Z only names 0 (f) and 1 (Baz) exist, so 2 points
// nowhere. Characters left over after a complete name, as in the row ending in "extra", also
// refuse it.
TEST_F(NameUndecorator, RefusesWhatTheGrammarDoesNotAccept)
{
    // Hashed names, string literals and local scopes are not read; nor is anything cut short
    // or naming a back-reference that was not made.
    for (const char* name :
         {"foo", "", "?", "?foo@@", "?foo@@OAEXXZ", "?f@@YAX0@Z", "?f@@YAXV1@@Z", "?f@@YAXVBaz@@V2@@Z",
          "?f@@$AXXZ", "?f@@[AXXZ", "?c@?1???_UBaz@@SAPAXI@Z@4DA", "??@c4011ba7eb6e8d91ec99755fe33c336d@",
          "??_C@_05CJBACGMB@hello?$AA@", "?f@@YAXXZextra", "??_R0?AVBaz@@@8x", "?f@@YAXP6AXH@@Z"}) {
        SCOPED_TRACE(name);
        // Refusal shows in the returned text as the input itself, so callers can print the result
        // without asking whether decoding worked.
        EXPECT_EQ(native::NameUndecorator::undecorate(name), name);
        const auto p = parse(name);
        EXPECT_FALSE(p->method);
    }
    // The mark for a local scope has to survive the refusal: it is read from the state although no
    // method was made.
    EXPECT_TRUE(parse("?c@?1???_UBaz@@SAPAXI@Z@4DA")->state.isNestedName());
}

TEST_F(NameUndecorator, ReadsEveryOperatorCode)
{
    using namespace parsing;
    // The code is the character after the two question marks. The rest of the name is the same in
    // each row, so a difference in the text can only come from the operator. The codes 0, 1, B and
    // R are left out because their texts are built differently.
    const struct {
        char code;
        const char* text;
    } cases[] = {{'2', "new"}, {'3', "delete"}, {'4', "="},  {'5', ">>"}, {'6', "<<"},  {'7', "!"},
                 {'8', "=="},  {'9', "!="},     {'A', "[]"}, {'C', "->"}, {'D', "*"},   {'E', "++"},
                 {'F', "--"},  {'G', "-"},      {'H', "+"},  {'I', "&"},  {'J', "->*"}, {'K', "/"},
                 {'L', "%"},   {'M', "<"},      {'N', "<="}, {'O', ">"},  {'P', ">="},  {'Q', ","},
                 {'S', "~"},   {'T', "^"},      {'U', "|"},  {'V', "&&"}, {'W', "||"},  {'X', "*="},
                 {'Y', "+="},  {'Z', "-="}};
    for (const auto& c : cases) {
        const std::string name = std::string("??") + c.code + "Baz@@QAEHH@Z";
        SCOPED_TRACE(name);
        const auto p = parse(name.c_str());
        ASSERT_TRUE(p->method);
        EXPECT_TRUE(p->method->isOperator());
        // Operators spelled as words need a space after "operator", symbols do not: code 2 gives
        // "Baz::operator new(int param_1)" and code 4 "Baz::operator=(int param_1)".
        const bool word = std::string(c.text) == "new" || std::string(c.text) == "delete";
        EXPECT_EQ(p->text, String("Baz::operator") + (word ? " " : "") + c.text + "(int param_1)");
    }
    // B is the conversion to the return type, R the call operator.
    const auto conversion = parse("??BBaz@@QAEHXZ");
    ASSERT_TRUE(conversion->method);
    // The conversion is stored under the same operator token as the call operator, so the token
    // cannot tell the two apart. Its text takes the return type, H for int, as the name.
    EXPECT_TRUE(conversion->method->getNameToken().isOperator(kOpCall));
    EXPECT_EQ(conversion->text, "Baz::operator int()");
    const auto call = parse("??RBaz@@QAEHH@Z");
    ASSERT_TRUE(call->method);
    EXPECT_EQ(call->text, "Baz::operator()(int param_1)");
    // These codes take two characters, an underscore and one more, so _0 must not be read as the
    // constructor code 0.
    const struct {
        const char* name;
        const char* text;
    } underscored[] = {
        {"??_0Baz@@QAEHH@Z", "/="},  {"??_1Baz@@QAEHH@Z", "%="},    {"??_2Baz@@QAEHH@Z", ">>="},
        {"??_3Baz@@QAEHH@Z", "<<="}, {"??_4Baz@@QAEHH@Z", "&="},    {"??_5Baz@@QAEHH@Z", "|="},
        {"??_6Baz@@QAEHH@Z", "^="},  {"??_UBaz@@QAEHH@Z", "new[]"}, {"??_VBaz@@QAEHH@Z", "delete[]"}};
    for (const auto& c : underscored) {
        SCOPED_TRACE(c.name);
        const auto p = parse(c.name);
        ASSERT_TRUE(p->method);
        // Of these texts only new[] and delete[] begin with a letter, so the first character
        // decides on the space.
        const bool word = c.text[0] == 'n' || c.text[0] == 'd';
        EXPECT_EQ(p->text, String("Baz::operator") + (word ? " " : "") + c.text + "(int param_1)");
    }
}

// Each row a form that was printed as something it does not say, or refused: the text now
// says what llvm-undname says, in the runtime's spelling of basic types.
TEST_F(NameUndecorator, ReadsWhatTheNameSays)
{
    // Several rows turn on how numbers are written: a single digit stands for its value plus one.
    // In PAY03H, 0 means one dimension and 3 a size of 4, hence int (*)[4]; in W7 the adjustment
    // is 8. Back-references count from 0 instead: in PAU123@ the names are sfun 0, Deep 1, inner 2
    // and outer 3, which gives outer::inner::Deep.
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        // Template names as a special function's class and in the qualifiers.
        {"??0?$T@H@@QAE@XZ", "T<int>::T<int>()"},
        {"??1?$Pair@HUPoint@@@@QAE@XZ", "Pair<int, Point>::~Pair<int, Point>()"},
        {"?f@?$T@H@@QAEXXZ", "T<int>::f()"},
        {"??$twice@H@@YAHH@Z", "twice<int>(int param_1)"},
        // Name back-references inside a parameter's qualified class.
        {"?sfun@Deep@inner@outer@@SAXPAU123@@Z", "outer::inner::Deep::sfun(outer::inner::Deep* param_1)"},
        // Const pointers, function and member pointers, qualified classes.
        {"?f@@YAXQAH@Z", "f(int* const param_1)"},
        {"?f@@YAXPBQAH@Z", "f(int* const* param_1)"},
        {"?f@@YAXP6AXH@Z@Z", "f(void (__cdecl* param_1)(int))"},
        {"?f@@YAXP8Baz@@BEHH@Z@Z", "f(int (__thiscall Baz::* param_1)(int) const)"},
        {"?f@@YAXPQPoint@@H@Z", "f(int Point::* param_1)"},
        {"?f@@YAXPAY03H@Z", "f(int (* param_1)[4])"},
        {"?f@@YAXVDeep@inner@outer@@@Z", "f(outer::inner::Deep param_1)"},
        // Run-time type information and virtual tables are no operators.
        {"??_R0?AVBaz@@@8", "Baz `RTTI Type Descriptor'"},
        {"??_R4Baz@@6B@", "Baz::`RTTI Complete Object Locator'"},
        {"??_7D@@6BB@@@", "D::`vftable'{for `B'}"},
        // Methods qualified by & and &&, and by __restrict.
        {"?lvalue@Q@@QGAEXXZ", "Q::lvalue() &"},
        {"?rvalue@Q@@QHAEXXZ", "Q::rvalue() &&"},
        {"?bar@Baz@@QIBEHH@Z", "Baz::bar(int param_1) const __restrict"},
        // Unions, restrict and unaligned pointers, rvalue references, adjusting thunks.
        {"?data622@@3TUni@@A", "data622"},
        {"?f@@YAXTUni@@@Z", "f(Uni param_1)"},
        {"?f@@YAXPIAHPFAH@Z", "f(int* __restrict param_1, int __unaligned* param_2)"},
        {"?f@@YAX$$QAH@Z", "f(int&& param_1)"},
        {"?left@Both@@W7AEXXZ", "Both::left`adjustor{8}'()"},
        {"?f@@YAXV?$T@$1?x@N@@3HA@@@Z", "f(T<&N::x> param_1)"},
        {"?f@@YAX_N_W_S@Z", "f(bool param_1, wchar_t param_2, char16_t param_3)"},
    };
    // Only the text is compared here, so a row says nothing about the flags, scope or types of the
    // method.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = parse(c.name);
        ASSERT_TRUE(p->method);
        EXPECT_EQ(p->text, c.text);
    }
}

TEST_F(NameUndecorator, ReadsTypes)
{
    // Only types longer than one letter get a number. In PADHPAH01 the pointer PAD becomes 0, the
    // plain H gets none and PAH becomes 1, so 01 repeats AsciiChar* and int*. Numbering the H as
    // well would turn the last type into int.
    const struct {
        const char* name;
        const char* types; // the parameter types joined by "|"
    } cases[] = {
        // A struct is a class, not a pointer to one.
        {"?f@@YAXUPoint@@@Z", "Point"},
        {"?f@@YAXVPoint@@@Z", "Point"},
        {"?f@@YAXPAUPoint@@@Z", "Point*"},
        {"?f@@YAXAAVPoint@@@Z", "Point&"},
        // A digit repeats the parameter type it numbers.
        {"?f@@YAXPAD0@Z", "AsciiChar*|AsciiChar*"},
        {"?f@@YAXPADHPAH01@Z", "AsciiChar*|int|int*|AsciiChar*|int*"},
        {"?f@@YAXPAPAD@Z", "AsciiChar**"},
        {"?f@@YAXEFGIK@Z", "byte|short|word|dword|dword"},
        {"?f@@YAXV?$Box@H@@@Z", "Box<int>"},
        {"?f@@YAXV?$Map@HN@@@Z", "Map<int, double>"},
        {"?f@@YAXV?$Box@PAH@@@Z", "Box<int*>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = parse(c.name);
        ASSERT_TRUE(p->method);
        std::string types;
        // The types are read from the method's parameters and not from the text, so the table
        // checks the model that parsing builds.
        for (int i = 0; i < p->method->getParamCount(); ++i)
            types += (i ? "|" : "") + paramType(*p->method, i).str();
        EXPECT_EQ(types, c.types);
    }
}

TEST_F(NameUndecorator, ReadsSixtyFourBitForms)
{
    // The E after the access letter marks a 64-bit pointer and leaves no trace in the text. QEAA
    // is public, 64-bit, not const, and cdecl.
    const auto member = parse("?bar@Baz@@QEAAHH@Z");
    ASSERT_TRUE(member->method);
    EXPECT_EQ(member->text, "Baz::bar(int param_1)");
    // The convention is the one the name states: a 64-bit member is cdecl here, not thiscall as in
    // the 32-bit names.
    EXPECT_EQ(member->method->getCallType(), MethodC::kCallCdecl);
    EXPECT_FALSE(member->method->isConst());
    EXPECT_EQ(typeText(member->method->getReturnType()), "int");

    // There are two const marks: the B in QEBA belongs to the method, the B in PEBD to the
    // characters that the result points to. Each must end up in its own place.
    const auto constMember = parse("?get@Baz@@QEBAPEBDXZ");
    ASSERT_TRUE(constMember->method);
    EXPECT_TRUE(constMember->method->isConst());
    EXPECT_EQ(typeText(constMember->method->getReturnType()), "AsciiChar const*");

    const auto pointers = parse("?f@@YAXPEAXAEAH@Z");
    ASSERT_TRUE(pointers->method);
    EXPECT_EQ(paramType(*pointers->method, 0), "void*");
    EXPECT_EQ(paramType(*pointers->method, 1), "int&");
}

TEST_F(NameUndecorator, KeepsTheConstOfAMemberFunctionItself)
{
    // A const method returning a plain reference, and a plain one returning a const reference.
    const auto constMethod = parse("?get@Baz@@QBEAAHXZ");
    // In QBEAAH the B stands before the convention letter E and so qualifies the method; AAH is a
    // plain int&.
    ASSERT_TRUE(constMethod->method);
    EXPECT_TRUE(constMethod->method->isConst());
    const auto plainMethod = parse("?get@Baz@@QAEABHXZ");
    ASSERT_TRUE(plainMethod->method);
    // In QAEABH the B comes after the convention and is part of the result type, so it must not
    // make the method const.
    EXPECT_FALSE(plainMethod->method->isConst());
    // A free function's const mark follows its return type, as before.
    const auto freeFunction = parse("?get@@YAABHXZ");
    ASSERT_TRUE(freeFunction->method);
    // For a free function isConst therefore describes the result, not an object, and callers must
    // tell the two cases apart.
    EXPECT_TRUE(freeFunction->method->isConst());
}

TEST_F(NameUndecorator, MarksImportsAndOtherConventions)
{
    // The prefix is dropped before the name is read: the text is plain foo() and only the state
    // remembers the import.
    const auto p = parse("__imp_?foo@@YAXXZ");
    ASSERT_TRUE(p->method);
    EXPECT_TRUE(p->state.isImport());
    EXPECT_EQ(p->text, "foo()");
    EXPECT_EQ(p->method->getCallType(), MethodC::kCallCdecl);

    const auto other = parse("?foo@@YQXXZ");
    ASSERT_TRUE(other->method);
    EXPECT_EQ(other->method->getCallType(), MethodC::kCallOther);
    // The convention letter is kept as a token, which has to be turned back into text by the
    // dictionary that the name was parsed with.
    EXPECT_EQ(other->dictionary->toString(other->method->getOther()), "Q");
}

TEST_F(NameUndecorator, ParsesIntoAnExistingMethod)
{
    auto dictionary = make<parsing::TokenDictionaryCpp>();
    auto method = make<MethodC>();
    // parseInto is given no dictionary, so the method gets one first.
    method->setDictionary(dictionary.get());
    native::NameUndecorator state;
    EXPECT_TRUE(state.parseInto(method.get(), "?bar@Baz@@QAEHH@Z"));
    // getName gives the bare name, without the class.
    EXPECT_EQ(method->getName(), "bar");
    EXPECT_EQ(method->getParamCount(), 1);

    auto refused = make<MethodC>();
    refused->setDictionary(dictionary.get());
    native::NameUndecorator other;
    // After a refusal the method is still usable: it carries the whole decorated name as its own
    // and belongs to no namespace.
    EXPECT_FALSE(other.parseInto(refused.get(), "?foo@@OAEXXZ"));
    EXPECT_EQ(refused->getName(), "?foo@@OAEXXZ");
    EXPECT_EQ(refused->getNamespace(), nullptr);
}

// Hostile names: each gives a text, the name unchanged when refused, and never reads past it.
TEST_F(NameUndecorator, HostileNamesGiveATextAndNeverCrash)
{
    // A pointer to a pointer, 100000 levels deep, whose final type never comes.
    std::string pa = "?f@@YAX";
    for (int i = 0; i < 100000; ++i)
        pa += "PA";
    // 10000 template names opened inside each other and none closed.
    std::string templates = "?f@@YAX";
    for (int i = 0; i < 10000; ++i)
        templates += "V?$T@";
    // The same depth reached by another route: each template argument is the address of a variable
    // whose type is again a template.
    std::string addresses = "?f@@YAXV?$T@";
    for (int i = 0; i < 10000; ++i)
        addresses += "$1?g@@3V?$T@";
    // Only f has been remembered, as name 0, so V0@ can be read and V1@ already points to nothing.
    std::string backReferences = "?f@@YAX";
    for (char d = '0'; d <= '9'; ++d)
        backReferences += std::string("V") + d + "@";
    // Ten repeats of parameter types although none has been given yet.
    std::string typeReferences = "?f@@YAX0123456789@Z";
    // Well formed but over a million characters long; the next one has as many int parameters. For
    // these two only a non-empty result is demanded.
    std::string huge = "?" + std::string(1 << 20, 'a') + "@@YAXXZ";
    std::string hugeParams = "?f@@YAX" + std::string(1 << 20, 'H') + "@Z";
    for (const std::string& name :
         {pa, templates, addresses, backReferences, typeReferences, huge, hugeParams}) {
        const String text = native::NameUndecorator::undecorate(String(name));
        EXPECT_FALSE(text.isEmpty());
    }
    // The five malformed names must come back exactly as they went in, not as a partly decoded
    // text.
    EXPECT_EQ(native::NameUndecorator::undecorate(String(pa)), String(pa));
    EXPECT_EQ(native::NameUndecorator::undecorate(String(templates)), String(templates));
    EXPECT_EQ(native::NameUndecorator::undecorate(String(addresses)), String(addresses));
    EXPECT_EQ(native::NameUndecorator::undecorate(String(backReferences)), String(backReferences));
    EXPECT_EQ(native::NameUndecorator::undecorate(String(typeReferences)), String(typeReferences));
}

TEST_F(NameUndecorator, HostileTruncationsAndByteChangesGiveATextAndNeverCrash)
{
    // The names are chosen to enter different parts of the grammar: back-references, templates,
    // function and member pointers, address arguments, the import prefix, 64-bit marks and virtual
    // tables.
    const char* names[] = {
        "??HBaz@@QAE?AV0@ABV0@@Z",   "?f@@YAXV?$Map@HN@@@Z", "?f@@YAXP6AXH@Z@Z",     "?f@@YAXP8Baz@@AEXH@Z@Z",
        "?f@@YAXV?$T@$1?x@@3HA@@@Z", "__imp_?foo@@YGXPAD@Z", "?get@Baz@@QEBAPEBDXZ", "??_7Baz@@6B@"};
    // The fixed seed makes each run try the same changes, so a failure can be repeated. Adding or
    // reordering names shifts the changes that follow.
    std::mt19937 random(50);
    for (const char* name : names) {
        const std::string whole(name);
        // The bound is inclusive: the last round passes the whole name.
        for (std::size_t n = 0; n <= whole.size(); ++n) {
            // Cut to a buffer of its own size, so that the sanitiser sees any read past it.
            const String cut(whole.substr(0, n));
            // An empty text is accepted only for the empty cut, n == 0.
            EXPECT_FALSE(native::NameUndecorator::undecorate(cut).isEmpty() && n > 0);
        }
        for (int round = 0; round < 200; ++round) {
            // Starts from the whole name again, so just one byte is changed at a time and changes
            // do not pile up.
            std::string changed = whole;
            changed[random() % changed.size()] = static_cast<char>(random() % 256);
            // The result is ignored, since an altered name may still be valid or may be refused.
            // What counts is that the call returns.
            native::NameUndecorator::undecorate(String(changed));
            auto dictionary = make<parsing::TokenDictionaryCpp>();
            auto method = make<MethodC>();
            method->setDictionary(dictionary.get());
            native::NameUndecorator state;
            state.parseInto(method.get(), String(changed));
        }
    }
}

TEST_F(NameUndecorator, ParsesFunctionPointersAndAddressArguments)
{
    // The first @Z closes the list of the function pointer and the second that of f. The H between
    // them is the second parameter; ending f's list too early would lose it.
    const auto p = parse("?f@@YAXP6AXH@ZH@Z");
    ASSERT_TRUE(p->method);
    EXPECT_EQ(p->method->getParamCount(), 2);
    EXPECT_EQ(paramType(*p->method, 1), "int");
    const auto m = parse("?f@@YAXP8Baz@@AEXH@ZH@Z");
    ASSERT_TRUE(m->method);
    EXPECT_EQ(m->method->getParamCount(), 2);
    // An address argument's qualifiers are its own.
    const auto a = parse("?f@@YAXV?$T@$1?x@N@@3HA@@@Z");
    ASSERT_TRUE(a->method);
    // In the argument, N qualifies x alone and must not be taken for a scope of T or f.
    EXPECT_EQ(a->text, "f(T<&N::x> param_1)");
}

} // namespace
} // namespace olv::native
