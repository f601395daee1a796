// Programs for code discovery's peer test and benchmark: switches (two in one function), a
// table of function pointers, a table of strings, a helper that never returns, classes with
// virtual functions and a try/catch, in C and in C++.
#pragma once

namespace olv::testing {

// The program keeps its table lookups in bounds by the index: k & 3 gives 0 to 3 even for a
// negative k, while i % 5 needs the non-negative i that main passes. Run without arguments, argc
// is 1, so check gives 2, after 8 and two_switches(1, 10) 22 + 1 = 23, and sum starts at 33. The
// loop takes i from 0 to 8, which sends classify through its seven cases and the default, and
// word, called with 9 to 17, through its five cases and the default. main returns 0 or 1, die
// exits with 3.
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
void die(const char* why) { fprintf(stderr, "%s\n", why); exit(3); }
int check(int x) { if (x < 0) die("negative"); return x * 2; }
int after(int x) { return x + 7; }
int two_switches(int a, int b) {
    int r = 0;
    switch (a) { case 0: r = 11; break; case 1: r = 22; break; case 2: r = 33; break;
    case 3: r = 44; break; case 4: r = 55; break; default: r = -1; }
    switch (b) { case 10: r += 1; break; case 11: r += 2; break; case 12: r += 3; break;
    case 13: r += 4; break; case 14: r += 5; break; case 15: r += 6; break; default: r -= 1; }
    return r;
}
int main(int argc, char** argv) {
    int sum = check(argc) + after(argc) + two_switches(argc, argc + 9);
    for (int i = 0; i < argc + 8; ++i) {
        sum += classify(i) + apply(i, sum, argc) + total(name(i)) + counter + small;
        printf("%s %s\n", word(i + 9), name(i));
    }
    if (argc > 1) sum += (int)strlen(argv[1]) + atoi(argv[1]);
    printf("%d\n", sum);
    return sum & 1;
}
)";

// Calls to area and label go through a Shape pointer, so they are dispatched at run time, and
// delete relies on the virtual destructor. Rect does not override label and prints "shape". With
// argc 1, guarded prints "ok 2" and returns 3; from argc 4 on, risky throws, the handler sets r to
// -1 and guarded returns 0. The loop runs argc + 6 times, here i from 0 to 6, so kind % 6 meets
// each way of making a shape and starts over with a Square at 6.
inline constexpr const char* kDiscoveryCorpusCpp = R"(#include <cstdio>
#include <cstring>
#include <stdexcept>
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
static int risky(int x) { if (x > 3) throw std::runtime_error("big"); return x * 2; }
int guarded(int x) {
    int r = 0;
    try { r = risky(x); std::printf("ok %d\n", r); }
    catch (const std::exception& e) { std::printf("caught %s\n", e.what()); r = -1; }
    return r + 1;
}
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
    int sum = guarded(argc);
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
