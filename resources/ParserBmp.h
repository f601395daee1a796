// BMP files read into the tree of their headers: "File Header" (the 14-byte file header), a
// second "File Header" holding the bitmap info header with its colour table, further pairs
// while the bytes after a table start with "BM" again, then everything else as one block.
//
// An info header longer than 40 bytes (the V4 and V5 forms) shows its extra bytes as a block
// of their own, and the colour table is taken from where the header says it ends. A header or
// table that does not fit the bytes ends the walk; what is left is the last block.
#pragma once

#include "binformats/ParserByteArray.h"

#include "platform/runtime/ObjectByteArray.h"

namespace olv::resources {

class ObjectBmp : public Extends<ObjectBmp, ObjectByteArray> {
public:
    static constexpr const char* s_className = "ObjectBmp";
    ObjectBmp() = default;
    ~ObjectBmp() override;
};

class ParserBmp : public Extends<ParserBmp, binformats::ParserByteArray> {
public:
    static constexpr const char* s_className = "ParserBmp";
    ParserBmp();
    // Never none: bytes that do not start with "BM" give a root holding one block of them all.
    Ref<Object> parse(const String& name) override;

private:
    bool readBitmap(ObjectBmp* root);
};

// The colour-table entries of a bitmap by its bit count and biClrUsed: none above 15 bits,
// else biClrUsed when set, else 2^bits.
std::uint64_t bmpColorTableEntries(int bitCount, std::uint32_t colorsUsed);

// ObjectBmp and ParserBmp, with the "Bmp" records; a second call changes nothing.
void registerBmpClasses();

} // namespace olv::resources

extern template class olv::ClassRecord<olv::resources::ObjectBmp>;
extern template class olv::ClassRecord<olv::resources::ParserBmp>;
