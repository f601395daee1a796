// A corpus of small functions over ints, unsigned ints, arrays and pointers that call each
// other, for the decompiler's C peer test and benchmark. The text is C and C++ alike: built as
// C++ its exports carry decorated names. `use_all` calls every function and uses every result.
// The pure functions take ints and give an int without touching memory beyond their frame.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace olv::testing {

// One raw string holds the source to compile, and three things are tied to it: a hand-kept table
// of its functions, prototypes cut out of it by a text scan, and command lines that turn it into
// DLLs. The table matches the text only by spelling, so a renamed function needs both changed. The
// scan relies on the layout: a definition starts its line with API or LOCAL and a space, as
// indented or differently started lines are passed over. Nothing here runs a compiler: the caller
// writes the text to disk and runs each build's commands in order.
inline constexpr const char* kDecompiledCCorpus = R"(#ifndef API
#define API __declspec(dllexport)
#endif
#define LOCAL
API int add2(int a, int b) { return a + b; }
API int sub2(int a, int b) { return a - b; }
API int mul2(int a, int b) { return a * b; }
API int neg1(int a) { return -a; }
API int inc1(int a) { return a + 1; }
API int dec1(int a) { return a - 1; }
API int twice(int a) { return a * 2; }
API int thrice(int a) { return a * 3 + 1; }
API int andmask(int a, int b) { return a & b; }
API int ormask(int a, int b) { return a | b; }
API int xormask(int a, int b) { return a ^ b; }
API int notbits(int a) { return ~a; }
API int shl(int a, int b) { return (int)((unsigned)a << (b & 31)); }
API int sar(int a, int b) { return a >> (b & 31); }
API int shr(unsigned a, unsigned b) { return (int)(a >> (b & 31)); }
API int max2(int a, int b) { if (a > b) return a; return b; }
API int min2(int a, int b) { return a < b ? a : b; }
API int umax2(unsigned a, unsigned b) { return (int)(a > b ? a : b); }
API int umin2(unsigned a, unsigned b) { if (a < b) return (int)a; return (int)b; }
API int abs1(int a) { return a < 0 ? -a : a; }
API int sign1(int a) { if (a > 0) return 1; if (a < 0) return -1; return 0; }
API int iszero(int a) { return a == 0; }
API int isneg(int a) { return a < 0; }
API int iseq(int a, int b) { return a == b; }
API int isne(int a, int b) { return a != b; }
API int isle(int a, int b) { return a <= b; }
API int isge(int a, int b) { return a >= b; }
API int isbelow(unsigned a, unsigned b) { return a < b; }
API int isabove(unsigned a, unsigned b) { return a > b; }
API int isbe(unsigned a, unsigned b) { return a <= b; }
API int isae(unsigned a, unsigned b) { return a >= b; }
API int clamp3(int x, int lo, int hi) { if (x < lo) return lo; if (x > hi) return hi; return x; }
API int max3(int a, int b, int c) { return max2(max2(a, b), c); }
API int min3(int a, int b, int c) { return min2(a, min2(b, c)); }
API int sum3(int a, int b, int c) { return a + b + c; }
API int poly(int x) { return x * x + 3 * x - 7; }
API int mix(int a, int b) { return (a ^ (b << 3)) + (b ^ (a >> 2)); }
API int quot(int a, int b) { if (b == 0 || (b == -1 && a == (int)0x80000000)) return 0; return a / b; }
API int rem(int a, int b) { if (b == 0 || b == -1) return 0; return a % b; }
API int uquot(unsigned a, unsigned b) { return b ? (int)(a / b) : 0; }
API int urem(unsigned a, unsigned b) { return b ? (int)(a % b) : 0; }
API int div8(int a) { return a / 8; }
API int mod16(unsigned a) { return (int)(a % 16); }
API int bitcount(unsigned a) { int n = 0; while (a) { n += a & 1; a >>= 1; } return n; }
API int sumto(int n) { int s = 0; int i; if (n > 1000) n = 1000; for (i = 1; i <= n; ++i) s += i; return s; }
API int fact(int n) { int r = 1; if (n > 12) n = 12; while (n > 1) { r *= n; --n; } return r; }
API int gcd(unsigned a, unsigned b) { while (b) { unsigned t = a % b; a = b; b = t; } return (int)a; }
API int fib(int n) { int a = 0, b = 1, i; if (n > 40) n = 40; for (i = 0; i < n; ++i) { int t = a + b; a = b; b = t; } return a; }
API int ipow(int b, int e) { int r = 1; e &= 15; while (e-- > 0) r *= b; return r; }
API int collatz(unsigned n) { int steps = 0; while (n > 1 && steps < 500) { n = (n & 1) ? 3 * n + 1 : n / 2; ++steps; } return steps; }
API int classify(int x) { switch (x) { case 0: return 10; case 1: return 20; case 2: return 35; case 3: return 47; case 4: return 51; case 5: return 68; default: return -1; } }
API int grade(int s) { if (s >= 90) return 4; else if (s >= 80) return 3; else if (s >= 70) return 2; else if (s >= 60) return 1; return 0; }
API int between(int x, int lo, int hi) { return x >= lo && x <= hi; }
API int either(int a, int b) { return a != 0 || b != 0; }
API int select(int c, int a, int b) { if (c) return a; else return b; }
API int addcall(int a, int b) { return add2(a, b) + sub2(a, b); }
API int nested(int a, int b, int c) { return mul2(add2(a, b), sub2(b, c)); }
API int chain(int a) { return inc1(twice(dec1(a))); }
API int hash(unsigned x) { x ^= x >> 16; x *= 0x45d9f3bu; x ^= x >> 16; return (int)x; }
API int rotl(unsigned x, int r) { r &= 31; return (int)((x << r) | (x >> ((32 - r) & 31))); }
API int avg2(int a, int b) { return (int)(((long long)a + b) / 2); }
API int lowbyte(int a) { return a & 0xff; }
API int sext8(int a) { return (int)(signed char)a; }
API int zext16(int a) { return (int)(unsigned short)a; }
API int parity(unsigned x) { x ^= x >> 16; x ^= x >> 8; x ^= x >> 4; x ^= x >> 2; x ^= x >> 1; return (int)(x & 1); }
API int sum_array(const int* a, int n) { int s = 0; int i; for (i = 0; i < n; ++i) s += a[i]; return s; }
API int max_array(const int* a, int n) { int m = a[0]; int i; for (i = 1; i < n; ++i) if (a[i] > m) m = a[i]; return m; }
API int count_zero(const int* a, int n) { int c = 0; while (n-- > 0) if (*a++ == 0) ++c; return c; }
API int find_index(const int* a, int n, int v) { int i; for (i = 0; i < n; ++i) if (a[i] == v) return i; return -1; }
API int fill(int* a, int n, int v) { int i; for (i = 0; i < n; ++i) a[i] = v; return n; }
API int reverse(int* a, int n) { int i = 0, j = n - 1; while (i < j) { int t = a[i]; a[i] = a[j]; a[j] = t; ++i; --j; } return n; }
API int swap(int* a, int* b) { int t = *a; *a = *b; *b = t; return t; }
API int deref(const int* p) { return *p; }
API int store(int* p, int v) { *p = v; return v; }
API int second(const int* p) { return p[1]; }
API int pick(const int* p, int i) { return p[i & 3]; }
API int addto(int* p, int v) { *p += v; return *p; }
API int strlen_(const char* s) { int n = 0; while (s[n]) ++n; return n; }
API int strsum(const char* s) { int t = 0; while (*s) t += *s++; return t; }
API int count_char(const char* s, int c) { int n = 0; for (; *s; ++s) if (*s == c) ++n; return n; }
API int upper_count(const char* s) { int n = 0; for (; *s; ++s) if (*s >= 'A' && *s <= 'Z') ++n; return n; }
API int copy_ints(int* d, const int* s, int n) { int i; for (i = 0; i < n; ++i) d[i] = s[i]; return n; }
API int dot(const int* a, const int* b, int n) { int s = 0; int i; for (i = 0; i < n; ++i) s += a[i] * b[i]; return s; }
API int is_sorted(const int* a, int n) { int i; for (i = 1; i < n; ++i) if (a[i - 1] > a[i]) return 0; return 1; }
API int local_array(int x) { int t[4]; int i; for (i = 0; i < 4; ++i) t[i] = x + i; return t[0] + t[3]; }
API int local_sum(int a, int b) { int t[2]; t[0] = a; t[1] = b; return sum_array(t, 2); }
API int via_ptr(int a) { int v = a; store(&v, a + 1); return v; }
API int minmax(const int* a, int n, int* lo) { int i, hi = a[0]; *lo = a[0]; for (i = 1; i < n; ++i) { if (a[i] < *lo) *lo = a[i]; if (a[i] > hi) hi = a[i]; } return hi; }
API int ucount_above(const unsigned* a, int n, unsigned v) { int c = 0, i; for (i = 0; i < n; ++i) if (a[i] > v) ++c; return c; }
API int bytes_sum(const unsigned char* p, int n) { int s = 0; while (n--) s += *p++; return s; }
API int shorts_sum(const short* p, int n) { int s = 0, i; for (i = 0; i < n; ++i) s += p[i]; return s; }
API int set_byte(unsigned char* p, int i, int v) { p[i] = (unsigned char)v; return p[i]; }
API int matrix_at(const int* m, int cols, int r, int c) { return m[r * cols + c]; }
API int trace3(const int* m) { return m[0] + m[4] + m[8]; }
API int ptr_diff(const int* a, const int* b) { return (int)(b - a); }
API int advance(const int* p, int n) { return *(p + n); }
API int first_neg(const int* a, int n) { while (n-- > 0) { if (*a < 0) return *a; ++a; } return 0; }
API int histogram(const unsigned char* s, int n, int* h) { int i; for (i = 0; i < n; ++i) h[s[i] & 7]++; return n; }
API int prefix_sum(int* a, int n) { int i; for (i = 1; i < n; ++i) a[i] += a[i - 1]; return a[n - 1]; }
API int compare_mem(const char* a, const char* b, int n) { int i; for (i = 0; i < n; ++i) if (a[i] != b[i]) return a[i] - b[i]; return 0; }
API int weigh(int a, int b, int c) { return a * 100 + b * 10 + c; }
API int argorder(int a, int b) { return weigh(b, a, 5) + weigh(a, 7, b); }
LOCAL int callback(int a, int b) { return weigh(b, a, 5) + 1; }
int (*callbacks[2])(int, int) = { callback, 0 };
API int mod3(int i) { return i % 3; }
API int umod3(unsigned i) { return (int)(i % 3); }
API int pickz(int x, int a, int b) { if (x > 0) return 5; return x ? a : b; }
API int use_all(int* buf, const char* s, int k)
{
    int r = 0;
    r += add2(k + 0, k + 1);
    r += sub2(k + 0, k + 1);
    r += mul2(k + 0, k + 1);
    r += neg1(k + 0);
    r += inc1(k + 0);
    r += dec1(k + 0);
    r += twice(k + 0);
    r += thrice(k + 0);
    r += andmask(k + 0, k + 1);
    r += ormask(k + 0, k + 1);
    r += xormask(k + 0, k + 1);
    r += notbits(k + 0);
    r += shl(k + 0, k + 1);
    r += sar(k + 0, k + 1);
    r += shr((unsigned)k, (unsigned)k);
    r += max2(k + 0, k + 1);
    r += min2(k + 0, k + 1);
    r += umax2((unsigned)k, (unsigned)k);
    r += umin2((unsigned)k, (unsigned)k);
    r += abs1(k + 0);
    r += sign1(k + 0);
    r += iszero(k + 0);
    r += isneg(k + 0);
    r += iseq(k + 0, k + 1);
    r += isne(k + 0, k + 1);
    r += isle(k + 0, k + 1);
    r += isge(k + 0, k + 1);
    r += isbelow((unsigned)k, (unsigned)k);
    r += isabove((unsigned)k, (unsigned)k);
    r += isbe((unsigned)k, (unsigned)k);
    r += isae((unsigned)k, (unsigned)k);
    r += clamp3(k + 0, k + 1, k + 2);
    r += max3(k + 0, k + 1, k + 2);
    r += min3(k + 0, k + 1, k + 2);
    r += sum3(k + 0, k + 1, k + 2);
    r += poly(k + 0);
    r += mix(k + 0, k + 1);
    r += quot(k + 0, k + 1);
    r += rem(k + 0, k + 1);
    r += uquot((unsigned)k, (unsigned)k);
    r += urem((unsigned)k, (unsigned)k);
    r += div8(k + 0);
    r += mod16((unsigned)k);
    r += bitcount((unsigned)k);
    r += sumto(k + 0);
    r += fact(k + 0);
    r += gcd((unsigned)k, (unsigned)k);
    r += fib(k + 0);
    r += ipow(k + 0, k + 1);
    r += collatz((unsigned)k);
    r += classify(k + 0);
    r += grade(k + 0);
    r += between(k + 0, k + 1, k + 2);
    r += either(k + 0, k + 1);
    r += select(k + 0, k + 1, k + 2);
    r += addcall(k + 0, k + 1);
    r += nested(k + 0, k + 1, k + 2);
    r += chain(k + 0);
    r += hash((unsigned)k);
    r += rotl((unsigned)k, k + 1);
    r += avg2(k + 0, k + 1);
    r += lowbyte(k + 0);
    r += sext8(k + 0);
    r += zext16(k + 0);
    r += parity((unsigned)k);
    r += sum_array(buf, 4);
    r += max_array(buf, 4);
    r += count_zero(buf, 4);
    r += find_index(buf, 4, 4);
    r += fill(buf, 4, 4);
    r += reverse(buf, 4);
    r += swap(buf, buf);
    r += deref(buf);
    r += store(buf, k + 1);
    r += second(buf);
    r += pick(buf, k);
    r += addto(buf, k + 1);
    r += strlen_(s);
    r += strsum(s);
    r += count_char(s, k + 1);
    r += upper_count(s);
    r += copy_ints(buf, buf, 4);
    r += dot(buf, buf, 4);
    r += is_sorted(buf, 4);
    r += local_array(k + 0);
    r += local_sum(k + 0, k + 1);
    r += via_ptr(k + 0);
    r += minmax(buf, 4, buf + 4);
    r += ucount_above((const unsigned*)buf, 4, 4);
    r += bytes_sum((const unsigned char*)s, 4);
    r += shorts_sum((const short*)buf, 4);
    r += set_byte((unsigned char*)buf, 2, k);
    r += matrix_at(buf, 3, 1, 2);
    r += trace3(buf);
    r += ptr_diff(buf, buf + 3);
    r += advance(buf, 2);
    r += first_neg(buf, 4);
    r += histogram((const unsigned char*)s, 4, buf + 8);
    r += prefix_sum(buf, 4);
    r += compare_mem(s, s, 4);
    r += argorder(k + 0, k + 1);
    r += callbacks[0](k + 0, k + 1);
    r += mod3(k + 0);
    r += umod3((unsigned)k);
    r += pickz(k + 0, k + 1, k + 2);
    return r;
}
)";

// One row ties a function's plain source name to what a caller needs to know before calling it.
// The type is an aggregate, so a row that gives three values leaves the last member false; a new
// member without a default, or one placed between these, would change what the existing rows mean.
struct CorpusFunction {
    const char* name;
    // The number of int or unsigned arguments to pass, such as 3 for clamp3 and 2 for isbelow.
    // Rows that are not pure hold 0 whatever they take: sum_array has two parameters and still
    // says 0, so a zero means that no count is given, not that the call takes nothing.
    int arity; // of a pure function
    // True where the function can be called with plain numbers alone. It may still call others of
    // the corpus, as max3 calls max2, so its code cannot be run without theirs. False does not
    // prove a pointer parameter: local_array, local_sum and via_ptr take only ints, but work
    // through an array or the address of a local. The pure bodies guard division and bound their
    // loops: quot gives 0 for a divisor of 0 and for 0x80000000 by -1, and sumto(5000) stops at
    // 1000 and gives 500500.
    bool pure;
    // Not exported: found by the name the image's symbol table gives it.
    bool local = false;
};

// The rows follow the order of the definitions in the text, with use_all left out because it is
// the caller of the others and not a sample of its own. The prototypes come in another order and
// do include use_all, so the two lists are to be matched by name and not by position.
inline const std::vector<CorpusFunction>& decompiledCCorpusFunctions()
{
    // Built at the first call and shared from then on; as the function is inline, the whole
    // program has one table even when several sources include the header. Nothing compares it with
    // the text, so a function added there goes unlisted until it gets a row here. Rows that are
    // not pure need care from whoever calls them: max_array and minmax read a[0] before looking at
    // n, and prefix_sum returns a[n - 1], so these three need at least one element.
    static const std::vector<CorpusFunction> functions = {
        {"add2", 2, true},
        {"sub2", 2, true},
        {"mul2", 2, true},
        {"neg1", 1, true},
        {"inc1", 1, true},
        {"dec1", 1, true},
        {"twice", 1, true},
        {"thrice", 1, true},
        {"andmask", 2, true},
        {"ormask", 2, true},
        {"xormask", 2, true},
        {"notbits", 1, true},
        {"shl", 2, true},
        {"sar", 2, true},
        {"shr", 2, true},
        {"max2", 2, true},
        {"min2", 2, true},
        {"umax2", 2, true},
        {"umin2", 2, true},
        {"abs1", 1, true},
        {"sign1", 1, true},
        {"iszero", 1, true},
        {"isneg", 1, true},
        {"iseq", 2, true},
        {"isne", 2, true},
        {"isle", 2, true},
        {"isge", 2, true},
        {"isbelow", 2, true},
        {"isabove", 2, true},
        {"isbe", 2, true},
        {"isae", 2, true},
        {"clamp3", 3, true},
        {"max3", 3, true},
        {"min3", 3, true},
        {"sum3", 3, true},
        {"poly", 1, true},
        {"mix", 2, true},
        {"quot", 2, true},
        {"rem", 2, true},
        {"uquot", 2, true},
        {"urem", 2, true},
        {"div8", 1, true},
        {"mod16", 1, true},
        {"bitcount", 1, true},
        {"sumto", 1, true},
        {"fact", 1, true},
        {"gcd", 2, true},
        {"fib", 1, true},
        {"ipow", 2, true},
        {"collatz", 1, true},
        {"classify", 1, true},
        {"grade", 1, true},
        {"between", 3, true},
        {"either", 2, true},
        {"select", 3, true},
        {"addcall", 2, true},
        {"nested", 3, true},
        {"chain", 1, true},
        {"hash", 1, true},
        {"rotl", 2, true},
        {"avg2", 2, true},
        {"lowbyte", 1, true},
        {"sext8", 1, true},
        {"zext16", 1, true},
        {"parity", 1, true},
        {"sum_array", 0, false},
        {"max_array", 0, false},
        {"count_zero", 0, false},
        {"find_index", 0, false},
        {"fill", 0, false},
        {"reverse", 0, false},
        {"swap", 0, false},
        {"deref", 0, false},
        {"store", 0, false},
        {"second", 0, false},
        {"pick", 0, false},
        {"addto", 0, false},
        {"strlen_", 0, false},
        {"strsum", 0, false},
        {"count_char", 0, false},
        {"upper_count", 0, false},
        {"copy_ints", 0, false},
        {"dot", 0, false},
        {"is_sorted", 0, false},
        {"local_array", 0, false},
        {"local_sum", 0, false},
        {"via_ptr", 0, false},
        {"minmax", 0, false},
        {"ucount_above", 0, false},
        {"bytes_sum", 0, false},
        {"shorts_sum", 0, false},
        {"set_byte", 0, false},
        {"matrix_at", 0, false},
        {"trace3", 0, false},
        {"ptr_diff", 0, false},
        {"advance", 0, false},
        {"first_neg", 0, false},
        {"histogram", 0, false},
        {"prefix_sum", 0, false},
        {"compare_mem", 0, false},
        // Arguments stored with MOV into the outgoing slots, in another order than the caller's.
        {"weigh", 3, true},
        {"argorder", 2, true},
        // Reached only through a table: the frame is known at its entry all the same.
        {"callback", 2, true, true},
        // One-operand IMUL and MUL: the high dword of the product in EDX.
        {"mod3", 1, true},
        {"umod3", 1, true},
        // A conditional move after a jump, on the flags of a test of the register it moves into.
        {"pickz", 3, true},
    };
    // The caller gets a reference to the shared table, which lasts until the program's statics are
    // destroyed, so pointers to its rows may be kept.
    return functions;
}

// "int name(args);" for each function of the corpus, one a line.
inline std::string decompiledCCorpusPrototypes()
{
    // Collects the prototypes in two passes over the text, first for the exported definitions and
    // then for the local one. Both marks begin with a line feed, which keeps the scan away from
    // the macro lines: in "#define API" the word follows a blank, not a line start.
    std::string out;
    // A string object, for its find and substr. A definition on the very first line would be
    // missed, having no line feed before it; that place is held by the #ifndef.
    const std::string text = kDecompiledCCorpus;
    for (const std::string mark : {"\nAPI ", "\nLOCAL "})
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
            // The first closing parenthesis after the mark is taken as the end of the parameter
            // list. This holds because no parameter in the corpus has parentheses of its own: a
            // parameter such as int (*f)(int) would be cut off after the f.
            const std::size_t end = text.find(')', at);
            // The mark is skipped, so the prototype carries neither the line feed nor the export
            // macro, and the parenthesis is kept by the + 1. For "\nAPI int add2(int a, int b) {"
            // at offset 0 the mark is 5 long and the parenthesis stands at 26, so 27 - 5 = 22
            // characters are taken: "int add2(int a, int b)". Parameter names stay in.
            out += text.substr(at + mark.size(), end + 1 - (at + mark.size())) + ";\n";
        }
    // The exported functions come in text order, use_all last among them, and callback after that;
    // the callbacks array has no line, as its definition starts with int. A caller of use_all must
    // give it room for 16 ints, since histogram counts into buf + 8 with indexes up to 7, and a
    // string ended by a zero with at least 4 readable bytes.
    return out;
}

// The four images of the corpus: as C through MinGW and as C++ through clang and lld-link,
// each at -O0 and -O2 (MinGW's -O2 for its own default processor, with conditional moves).
// The commands run in a folder that holds the text as "corpus.c" and "corpus.cpp"; each build
// makes `dll` there.
struct CorpusBuild {
    // A label made of language and level, such as "C -O0" or "C++ -O2".
    std::string name;
    // Each inner vector is one program with its arguments, already split, so no shell quoting is
    // involved. They must run in order and each must succeed, as a later one may read the file an
    // earlier one wrote.
    std::vector<std::vector<std::string>> commands;
    // A bare file name, relative to the folder the commands run in. It repeats the name given to
    // the compiler or linker as output, so the two must be changed together.
    std::string dll;
    // The image keeps a symbol table, which names the functions it does not export.
    bool symbols = false;
};

// Only describes the builds; the caller runs them. File names contain the language and the level,
// as in "c-O0.dll" and "cpp-O2.obj", so all four can be made in one folder without overwriting
// each other.
inline std::vector<CorpusBuild> decompiledCCorpusBuilds()
{
    // Filled level by level: C and C++ at -O0, then C and C++ at -O2.
    std::vector<CorpusBuild> builds;
    // The list holds character pointers; naming the type std::string turns each into a string, so
    // that the comparison and the joins with + below work on text and not on addresses.
    for (const std::string level : {"-O0", "-O2"}) {
        // The 80386 has no conditional moves and the Pentium Pro has, so the C image at -O0 is
        // kept without them while the one at -O2 may use them. The corpus's pickz is there for
        // such a move, and a lower processor at -O2 would lose that case.
        const std::string processor = level == "-O0" ? "-march=i386" : "-march=pentiumpro";
        // With -shared the one gcc command both compiles and links. It passes no option to strip
        // the image, so the symbol table stays and callback, which is not exported, can be found
        // by name; the final true says so.
        builds.push_back(
            {"C " + level,
             {{"i686-w64-mingw32-gcc", processor, level, "-shared", "-o", "c" + level + ".dll", "corpus.c"}},
             "c" + level + ".dll",
             true});
        // Two steps: clang writes the object file and lld-link makes the DLL from it. The exports
        // need no list, as __declspec(dllexport) puts them into the object. With /nodefaultlib a
        // call to a library function would fail the link, and with /noentry no startup code runs,
        // so a global needing initialisation at run time would stay unset; callbacks is a constant
        // initialiser and comes out filled. The symbols member is left at false.
        builds.push_back({"C++ " + level,
                          {{"clang", "--target=i686-pc-windows-msvc", level, "-c", "-o",
                            "cpp" + level + ".obj", "corpus.cpp"},
                           {"lld-link", "/dll", "/noentry", "/nodefaultlib", "/out:cpp" + level + ".dll",
                            "cpp" + level + ".obj"}},
                          "cpp" + level + ".dll"});
    }
    // A fresh list for each call, which the caller may change. Rows of the function table marked
    // local are to be looked up only in builds whose symbols member is true, here the two C ones.
    return builds;
}

} // namespace olv::testing
