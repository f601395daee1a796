// A C program for the method scan's peer test and benchmark: cdecl functions that read every
// argument on a straight path to their one RET, stdcall and thiscall functions, a switch, a
// recursion and a loop.
#pragma once

namespace olv::testing {

inline constexpr const char* kPeScanCorpus = R"(#include <stdio.h>
#include <stdlib.h>
#include <string.h>
struct S { int v; int w; };
int c_add3(int a, int b, int c) { return a + b + c; }
int c_pick(int a, int b) { return a * 3 + b; }
int c_five(int a, int b, int c, int d, int e) { return a ^ b ^ c ^ d ^ e; }
void c_greet(const char* name, int times) { printf("hello %s %d\n", name, times); }
int c_field(struct S* s, int k) { return s->w * k; }
int __attribute__((stdcall)) s_mul2(int a, int b) { return a * b; }
int __attribute__((stdcall)) s_sum4(int a, int b, int c, int d) { return a + b + c + d; }
int __attribute__((stdcall)) s_one(int a) { return a + 7; }
void __attribute__((stdcall)) s_store(int* p, int v, int w) { p[v] = w; }
int __attribute__((thiscall)) t_getv(struct S* s, int k) { return s->v + k; }
int __attribute__((thiscall)) t_setw(struct S* s, int a, int b) { s->w = a - b; return s->v; }
int sw(int x) {
    switch (x) { case 0: return 10; case 1: return 20; case 2: return 33; case 3: return 47;
    case 4: return 51; case 5: return 66; default: return -1; }
}
int fact(int n) { return n <= 1 ? 1 : n * fact(n - 1); }
int loop(int n) { int s = 0; for (int i = 0; i < n; ++i) s += c_add3(i, n, s); return s; }
int main(int argc, char** argv) {
    struct S s = {3, 4};
    int r = 0;
    c_greet(argc > 1 ? argv[1] : "x", argc);
    r += c_add3(argc, 2, 3) + c_pick(argc, 1) + c_five(1, 2, 3, 4, argc) + c_field(&s, argc);
    r += s_mul2(argc, 4) + s_sum4(1, 2, 3, argc) + s_one(argc);
    s_store(&r, 0, argc);
    r += t_getv(&s, argc) + t_setw(&s, argc, 1) + sw(argc) + fact(argc) + loop(argc);
    char* p = malloc(16); strcpy(p, "abc"); r += (int)strlen(p); free(p);
    return r;
}
)";

} // namespace olv::testing
