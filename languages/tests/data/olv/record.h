// The C twin of record.olv: each record as the runtime lays it out, packed, fields in order, bit fields
// from bit 0 of their word, padding as an empty member aligned to its boundary; a
// struct stops at its first field of no fixed size.
#include <stdint.h>

struct __attribute__((packed)) Point {
    int32_t x;
    int32_t y;
};

struct __attribute__((packed)) Rectangle {
    struct Point topLeft;
    struct Point bottomRight;
    struct Point corners[4];
};

union __attribute__((packed)) Number {
    uint8_t b;
    uint16_t w;
    uint32_t d;
    double real;
};

struct __attribute__((packed)) Outer_Inner {
    uint16_t a;
    uint16_t b;
};

struct __attribute__((packed)) Outer {
    struct Outer_Inner first;
    uint8_t tag;
    struct Outer_Inner second;
};

struct __attribute__((packed)) Empty {
};
