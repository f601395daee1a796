// The C twin of namespace.olv: each record as the runtime lays it out, packed, fields in order, bit fields
// from bit 0 of their word, padding as an empty member aligned to its boundary; a
// struct stops at its first field of no fixed size.
#include <stdint.h>

struct __attribute__((packed)) Geometry_Size {
    uint16_t width;
    uint16_t height;
};

struct __attribute__((packed)) Geometry_Solid_Box {
    struct Geometry_Size face;
    uint16_t depth;
};

struct __attribute__((packed)) Geometry_Scene {
    struct Geometry_Solid_Box box;
    struct Geometry_Size canvas;
};

struct __attribute__((packed)) Frame {
    struct Geometry_Size size;
    struct Geometry_Solid_Box box;
    uint32_t number;
};
