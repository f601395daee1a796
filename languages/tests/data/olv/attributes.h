// The C twin of attributes.olv: each record as the runtime lays it out, packed, fields in order, bit fields
// from bit 0 of their word, padding as an empty member aligned to its boundary; a
// struct stops at its first field of no fixed size.
#include <stdint.h>

struct __attribute__((packed)) Person {
    uint32_t id;
    uint16_t kind;
};
