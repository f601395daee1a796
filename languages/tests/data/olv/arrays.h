// The C twin of arrays.olv: each record as the runtime lays it out, packed, fields in order, bit fields
// from bit 0 of their word, padding as an empty member aligned to its boundary; a
// struct stops at its first field of no fixed size.
#include <stdint.h>

struct __attribute__((packed)) Table {
    uint8_t signature[16];
    uint16_t reserved[4];
    uint32_t count;
    uint16_t entries[];
};

struct __attribute__((packed)) Names {
    uint16_t length;
    char narrow[];
};

struct __attribute__((packed)) Strings {
    uint8_t kind;
    char text[];
};

struct __attribute__((packed)) Unsized {
};
