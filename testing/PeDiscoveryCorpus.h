// Programs for code discovery's peer test and benchmark: switches, a table of function
// pointers, a table of strings and classes with virtual functions, in C and in C++.
#pragma once

namespace olv::testing {

inline constexpr const char* kDiscoveryCorpusC = R"(#include <stdio.h>
#include <stdlib.h>
#include <string.h>
typedef int (*op)(int, int);
static int add(int a, int b) { return a + b; }
static int sub(int a, int b) { return a - b; }
static int mul(int a, int b) { return a * b; }
static int quot(int a, int b) { return b ? a / b : 0; }
static op ops[] = { add, sub, mul, quot };
static const char* names[] = { "alpha", "bravo", "charlie", "delta", "echo" };
int counter = 5;
short small = 3;
int classify(int x) {
    switch (x) { case 0: return 3; case 1: return 9; case 2: return 27; case 3: return 81;
    case 4: return 243; case 5: return 7; case 6: return 1; default: return -1; }
}
const char* word(int x) {
    switch (x) { case 10: return "ten"; case 11: return "eleven"; case 12: return "twelve";
    case 13: return "thirteen"; case 14: return "fourteen"; default: return "many"; }
}
int apply(int k, int a, int b) { return ops[k & 3](a, b); }
const char* name(int i) { return names[i % 5]; }
int total(const char* s) { int t = 0; while (*s) t += *s++; return t; }
int main(int argc, char** argv) {
    int sum = 0;
    for (int i = 0; i < argc + 8; ++i) {
        sum += classify(i) + apply(i, sum, argc) + total(name(i)) + counter + small;
        printf("%s %s\n", word(i + 9), name(i));
    }
    if (argc > 1) sum += (int)strlen(argv[1]) + atoi(argv[1]);
    printf("%d\n", sum);
    return sum & 1;
}
)";

inline constexpr const char* kDiscoveryCorpusCpp = R"(#include <cstdio>
#include <cstring>
struct Shape {
    virtual ~Shape() {}
    virtual int area() const = 0;
    virtual const char* label() const { return "shape"; }
};
struct Square : Shape {
    int s;
    explicit Square(int s) : s(s) {}
    int area() const override { return s * s; }
    const char* label() const override { return "square"; }
};
struct Rect : Shape {
    int w, h;
    Rect(int w, int h) : w(w), h(h) {}
    int area() const override { return w * h; }
};
struct Tri : Shape {
    int b, h;
    Tri(int b, int h) : b(b), h(h) {}
    int area() const override { return b * h / 2; }
    const char* label() const override { return "triangle"; }
};
static Shape* make(int kind, int n) {
    switch (kind % 6) {
    case 0: return new Square(n);
    case 1: return new Rect(n, n + 1);
    case 2: return new Tri(n, n + 2);
    case 3: return new Square(n + 3);
    case 4: return new Rect(n + 4, n);
    default: return new Tri(n + 5, n);
    }
}
int main(int argc, char** argv) {
    int sum = 0;
    for (int i = 0; i < argc + 6; ++i) {
        Shape* s = make(i, argc);
        std::printf("%s %d\n", s->label(), s->area());
        sum += s->area() + (int)std::strlen(s->label());
        delete s;
    }
    if (argc > 2) sum += (int)std::strlen(argv[2]);
    return sum & 1;
}
)";

} // namespace olv::testing
