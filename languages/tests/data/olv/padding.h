// The C twin of padding.olv: each record as the runtime lays it out, packed, fields in order, bit fields
// from bit 0 of their word, padding as an empty member aligned to its boundary; a
// struct stops at its first field of no fixed size.
#include <stdint.h>

struct __attribute__((packed)) Padded {
    uint8_t kind;
    uint16_t size;
    uint32_t value;
    uint8_t align[0] __attribute__((aligned(4)));
    uint8_t code[3];
    uint8_t field[0] __attribute__((aligned(4)));
};
