// The two readers of PNG files: ViewerPng builds the tree of chunk views that the generic tree
// viewer shows, ParserPng builds the ObjectPng model that rendering uses. Both read big-endian.
//
// Each chunk moves the walk on by 12 bytes plus its length. A chunk whose length is invalid
// (over 2^31 - 1) or runs past the end stops the walk; what is left then shows as an unnamed
// binary block.
#pragma once

#include "binformats/ObjectPng.h"
#include "binformats/ParserByteArray.h"

namespace olv::binformats {

class ViewerPng : public Extends<ViewerPng, ParserByteArray> {
public:
    static constexpr const char* s_className = "ViewerPng";
    ViewerPng();
    // An ObjectByteArray holding an unnamed view of the signature, then one view per chunk,
    // named by its type (with " (CRC error)" after it when the CRC does not match); none
    // when the bytes are not a PNG file.
    Ref<Object> parse(const String& name) override;

private:
    void readChunkView(ObjectByteArray& root, const PngChunk& chunk);
    Ref<ObjectByteArray> m_root;
};

class ParserPng : public Extends<ParserPng, ParserByteArray> {
public:
    static constexpr const char* s_className = "ParserPng";
    ParserPng();
    // An ObjectPng, or none when the bytes are not a PNG file.
    Ref<Object> parse(const String& name) override;

private:
    void readChunk(const PngChunk& chunk);
    Ref<ObjectPng> m_root;
};

// The marker a chunk view's name carries when the chunk's CRC does not match.
inline constexpr const char* kPngCrcErrorMark = " (CRC error)";

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::ViewerPng>;
extern template class olv::ClassRecord<olv::binformats::ParserPng>;
