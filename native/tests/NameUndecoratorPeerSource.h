// The C++ source whose decorated names the undecorator is compared and timed on: every
// fundamental type, const and volatile, pointers and references, the four calling conventions,
// every overloadable operator, class and function templates with their special members,
// unions, nested and anonymous namespaces with names repeated by back-reference, function,
// member-function and data-member pointers, restrict and unaligned pointers, methods
// qualified by & and &&, multiple inheritance with its adjusting thunks, RTTI records made by
// typeid, a string literal and a name long enough to be hashed.
#pragma once

#include <regex>
#include <set>
#include <string>

namespace olv::native::testing {

// Supplies the input of a name-reading test: C++ text to compile, and a scanner that collects
// decorated names from the resulting assembly. peerSource() joins the fixed text below with a
// generated tail; the caller compiles that once per target and hands each listing to
// addAssemblyNames(), which gathers the names into one set the caller owns. The fixed text must
// come first, because the tail uses its Pack template. Nothing in it is run, so bodies need only
// compile, but an entity must be defined or used there for its symbol to be emitted. The raw
// literal ends at the first closing parenthesis followed by a double quote, so the text must not
// contain that pair.
inline const char* const kSource = R"(
struct Point { int x; };
enum Color { Red };
class Baz {
public:
    Baz();
    Baz(const Baz&);
    virtual ~Baz();
    int bar(int);
    int get() const;
    int& ref() const;
    const int& cref();
    static int count(short, unsigned short);
    virtual void v(volatile int*, const volatile char*);
    Baz operator+(const Baz&);
    Baz operator-(const Baz&);
    Baz operator*(const Baz&);
    Baz operator/(const Baz&);
    Baz operator%(const Baz&);
    Baz operator^(const Baz&);
    Baz operator&(const Baz&);
    Baz operator|(const Baz&);
    Baz operator~();
    bool operator!();
    Baz& operator=(const Baz&);
    bool operator<(const Baz&);
    bool operator>(const Baz&);
    Baz& operator+=(int);
    Baz& operator-=(int);
    Baz& operator*=(int);
    Baz& operator/=(int);
    Baz& operator%=(int);
    Baz& operator^=(int);
    Baz& operator&=(int);
    Baz& operator|=(int);
    Baz operator<<(int);
    Baz operator>>(int);
    Baz& operator<<=(int);
    Baz& operator>>=(int);
    bool operator==(const Baz&);
    bool operator!=(const Baz&);
    bool operator<=(const Baz&);
    bool operator>=(const Baz&);
    int operator&&(int);
    int operator||(int);
    Baz& operator++();
    Baz& operator--();
    Baz operator,(int);
    int operator->*(int);
    Baz* operator->();
    int operator()(int);
    int operator[](int);
    operator int();
    void* operator new(decltype(sizeof 0));
    void operator delete(void*);
    void* operator new[](decltype(sizeof 0));
    void operator delete[](void*);
protected:
    void prot(char*, const char*);
    static void sprot(long);
private:
    virtual void priv(float, double);
    void arr(int (*)[4]);
};
Baz::Baz() {}
Baz::Baz(const Baz&) {}
Baz::~Baz() {}
int Baz::bar(int a) { return a; }
int Baz::get() const { return 0; }
int& Baz::ref() const { static int i; return i; }
const int& Baz::cref() { static int i; return i; }
int Baz::count(short, unsigned short) { return 0; }
void Baz::v(volatile int*, const volatile char*) {}
Baz Baz::operator+(const Baz& o) { return o; }
Baz Baz::operator-(const Baz& o) { return o; }
Baz Baz::operator*(const Baz& o) { return o; }
Baz Baz::operator/(const Baz& o) { return o; }
Baz Baz::operator%(const Baz& o) { return o; }
Baz Baz::operator^(const Baz& o) { return o; }
Baz Baz::operator&(const Baz& o) { return o; }
Baz Baz::operator|(const Baz& o) { return o; }
Baz Baz::operator~() { return *this; }
bool Baz::operator!() { return false; }
Baz& Baz::operator=(const Baz&) { return *this; }
bool Baz::operator<(const Baz&) { return false; }
bool Baz::operator>(const Baz&) { return false; }
Baz& Baz::operator+=(int) { return *this; }
Baz& Baz::operator-=(int) { return *this; }
Baz& Baz::operator*=(int) { return *this; }
Baz& Baz::operator/=(int) { return *this; }
Baz& Baz::operator%=(int) { return *this; }
Baz& Baz::operator^=(int) { return *this; }
Baz& Baz::operator&=(int) { return *this; }
Baz& Baz::operator|=(int) { return *this; }
Baz Baz::operator<<(int) { return *this; }
Baz Baz::operator>>(int) { return *this; }
Baz& Baz::operator<<=(int) { return *this; }
Baz& Baz::operator>>=(int) { return *this; }
bool Baz::operator==(const Baz&) { return false; }
bool Baz::operator!=(const Baz&) { return false; }
bool Baz::operator<=(const Baz&) { return false; }
bool Baz::operator>=(const Baz&) { return false; }
int Baz::operator&&(int) { return 0; }
int Baz::operator||(int) { return 0; }
Baz& Baz::operator++() { return *this; }
Baz& Baz::operator--() { return *this; }
Baz Baz::operator,(int) { return *this; }
int Baz::operator->*(int) { return 0; }
Baz* Baz::operator->() { return this; }
int Baz::operator()(int) { return 0; }
int Baz::operator[](int) { return 0; }
Baz::operator int() { return 0; }
void* Baz::operator new(decltype(sizeof 0)) { static char c; return &c; }
void Baz::operator delete(void*) {}
void* Baz::operator new[](decltype(sizeof 0)) { static char c; return &c; }
void Baz::operator delete[](void*) {}
void Baz::prot(char*, const char*) {}
void Baz::sprot(long) {}
void Baz::priv(float, double) {}
void Baz::arr(int (*)[4]) {}

void __cdecl callCdecl(char) {}
void __stdcall callStdcall(char*) {}
void __fastcall callFastcall(int, int) {}
struct Caller { void __thiscall call(int); };
void Caller::call(int) {}
void fundamentals(char, signed char, unsigned char, short, unsigned short, int, unsigned int, long,
                  unsigned long, long long, unsigned long long, float, double, long double, bool,
                  wchar_t, char16_t, char32_t) {}
void qualifiers(const int, const int*, volatile int*, int* const, const int&, int&&, int**) {}
void repeated(char*, char*, int*, char*, int*) {}
void structs(Point, Point*, Point&, Color) {}
void variadic(int, ...) {}
void functionPointer(void (*)(int), int (Baz::*)(int)) {}
template <class T> struct Box { T t; void put(T) {} };
template <int N> struct Fixed { int a[N]; void put(int) {} };
template <class... Ts> struct Pack { void put(int) {} };
void templates(Box<int>, Fixed<3>, Pack<int, char, double>) {}
int global;
const int constGlobal = 1;
namespace outer { namespace inner { void nested(int) {} } int data; }
namespace { void anonymous(int) {} }
const char* literal() { return "hello"; }
union Uni { int i; float f; };
Uni uniData;
void unions(Uni, Uni*, const Uni&) {}
namespace outer { namespace inner { struct Deep { static void sfun(Deep*); void member(const Deep&, Deep*) const; }; } }
void outer::inner::Deep::sfun(Deep*) {}
void outer::inner::Deep::member(const Deep&, Deep*) const {}
void deepPointers(outer::inner::Deep**, outer::inner::Deep* const*) {}
void memberPointers(int Point::*, const int Point::*, void (Point::*)(), int (Baz::*)(int) const) {}
void restrictUnaligned(int* __restrict, __unaligned int*, char* __restrict*) {}
struct Qualified { void lvalue() &; void rvalue() &&; void constLvalue() const&; };
void Qualified::lvalue() & {}
void Qualified::rvalue() && {}
void Qualified::constLvalue() const& {}
void arrays(int (&)[3], const char (*)[8], int (*)[2][5]) {}
void functionReturns(int (*(*)(char))(double), void (*)(void (*)(int, ...))) {}
struct Left { virtual ~Left(); virtual void left(); int l; };
struct Right { virtual ~Right(); virtual void right(); int r; };
struct Both : Left, Right { ~Both() override; void right() override; void left() override; };
Left::~Left() {}
void Left::left() {}
Right::~Right() {}
void Right::right() {}
Both::~Both() {}
void Both::right() {}
void Both::left() {}
template <class T> T twice(T t) { return t + t; }
template <class T, class U> struct Pair { T t; U u; Pair(); ~Pair(); bool operator==(const Pair&) const; operator bool() const; static Pair make(T, U); };
template <class T, class U> Pair<T, U>::Pair() {}
template <class T, class U> Pair<T, U>::~Pair() {}
template <class T, class U> bool Pair<T, U>::operator==(const Pair&) const { return false; }
template <class T, class U> Pair<T, U>::operator bool() const { return true; }
template <class T, class U> Pair<T, U> Pair<T, U>::make(T, U) { return Pair(); }
template struct Pair<int, Point>;
template struct Pair<Box<char>, const char*>;
int address;
template <int* P> struct AddressOf { void put() {} };
void addresses(AddressOf<&address>) {}
enum class Scoped : short { A };
void scoped(Scoped, Color, outer::inner::Deep) {}
struct Polymorphic { virtual ~Polymorphic(); };
Polymorphic::~Polymorphic() {}
namespace std { class type_info; }
const std::type_info& info(Polymorphic* p) { return typeid(*p); }
const std::type_info& infoOf() { return typeid(Both); }
int use() {
    Box<int> b; b.put(1); Fixed<3> f; f.put(1); Pack<int, char, double> p; p.put(1);
    Baz z; anonymous(1); AddressOf<&address> a; a.put();
    return z.bar(1) + global + twice(2) + (int)twice(2.0) + (int)twice<char>(1);
}
)";

// Eighty classes of long names as arguments of one template: a decorated name longer than the
// scheme allows, which the compiler hashes.
inline std::string hashedNameSource()
{
    // Holds the struct definitions, one to a line. They are kept apart from the argument list so
    // that both can grow in one loop, while the finished text still defines every class before the
    // function that names it.
    std::string out;
    // Becomes the comma-separated template argument list, in the same order as the definitions.
    std::string arguments;
    // Pack is variadic, so it accepts any count; the count matters only for length. Anyone
    // lowering it, or shortening the class name, must keep the sum of the names above the length
    // at which clang switches to a hash (4096 characters), or this case silently turns into an
    // ordinary long name.
    for (int i = 0; i < 80; ++i) {
        // The fixed part has 63 characters and the number adds one or two, so the eighty names
        // alone come to 80 * 63 + 10 + 70 * 2 = 5190 characters. The number also keeps the names
        // distinct: the decoration scheme writes a repeated name as a short back-reference, so one
        // class given eighty times would stay far below the limit.
        const std::string name =
            "ClassWithAVeryLongNameSoThatTheDecoratedNameGrowsBeyondItsLimit" + std::to_string(i);
        // An empty body is enough, since Pack declares no member of its argument types. Because i
        // differs on each pass, no struct is defined twice.
        out += "struct " + name + " {};\n";
        // The separator goes before every name but the first, so two passes give "...Limit0,
        // ...Limit1" with no trailing comma. The parentheses are needed: without them the name
        // would belong to the last branch of the conditional, and every pass after the first would
        // append only a comma and a blank.
        arguments += (i ? ", " : "") + name;
    }
    // The function has a body and external linkage, so clang emits its symbol even though nothing
    // calls it; a mere declaration would leave no name in the listing. This text does not compile
    // on its own, as Pack is declared in kSource.
    return out + "void hashed(Pack<" + arguments + ">) {}\n";
}

// The complete translation unit, built afresh on each call. One text serves both the 32-bit and
// the 64-bit target, so whatever is added to it must compile for both.
inline std::string peerSource()
{
    // kSource ends with a line break, so the first generated struct starts on a line of its own.
    // The sum works on a plain character pointer because its right operand is a std::string.
    return kSource + hashedNameSource();
}

// The decorated names in an assembly listing of clang's: each quoted symbol that starts with
// "?" or "__imp_?".
inline void addAssemblyNames(const std::string& assembly, std::set<std::string>& names)
{
    // Group 1 is the symbol without its quotes, with any "__imp_" prefix kept: a line holding
    // "?bar@Baz@@QAEHH@Z" in quotes yields ?bar@Baz@@QAEHH@Z. Other quoted text, such as section
    // flags, fails at the question mark. A symbol appears in several places of a listing, as
    // directive, label and call operand, and the set reduces these to one entry; names from
    // earlier calls stay in it. The expression is static so that it is compiled once, and it must
    // outlive the iterators, which refer to it rather than copy it.
    static const std::regex quoted("\"((__imp_)?\\?[^\"]+)\"");
    for (auto it = std::sregex_iterator(assembly.begin(), assembly.end(), quoted);
         it != std::sregex_iterator(); ++it)
        names.insert((*it)[1]);
}

} // namespace olv::native::testing
