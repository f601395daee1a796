// The C twin of types.olv: each record as the runtime lays it out, packed, fields in order, bit fields
// from bit 0 of their word, padding as an empty member aligned to its boundary; a
// struct stops at its first field of no fixed size.
#include <stdint.h>

struct __attribute__((packed)) Types {
    uint8_t flag;
    uint8_t octet;
    char letter;
    int16_t small;
    uint16_t unsignedSmall;
    int32_t number;
    uint32_t unsignedNumber;
    int64_t big;
    float single;
    double real;
    uint16_t wide;
    char ascii;
};
