// The C twin of comments.olv: each record as the runtime lays it out, packed, fields in order, bit fields
// from bit 0 of their word, padding as an empty member aligned to its boundary; a
// struct stops at its first field of no fixed size.
#include <stdint.h>

struct __attribute__((packed)) Commented {
    uint16_t first;
    uint16_t second;
};

struct __attribute__((packed)) After {
    uint8_t only;
};
