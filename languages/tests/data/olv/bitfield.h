// The C twin of bitfield.olv: each record as the runtime lays it out, packed, fields in order, bit fields
// from bit 0 of their word, padding as an empty member aligned to its boundary; a
// struct stops at its first field of no fixed size.
#include <stdint.h>

struct __attribute__((packed)) Flags {
    union {
        uint8_t value;
        struct {
            uint8_t on : 1;
            uint8_t level : 3;
            uint8_t rest : 4;
        } bits;
    } small;
    union {
        uint16_t value;
        struct {
            uint16_t low : 5;
            uint16_t middle : 6;
            uint16_t high : 5;
        } bits;
    } medium;
    union {
        uint32_t value;
        struct {
            uint32_t offset : 12;
            uint32_t kind : 4;
            uint32_t length : 16;
        } bits;
    } large;
    uint16_t after;
};
