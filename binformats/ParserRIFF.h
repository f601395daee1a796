// Reads a RIFF file into its chunk tree: an ObjectRiff root, an ObjectList per LIST chunk with
// its sub-chunks below, an ObjectChunk per other chunk. Little-endian throughout.
//
// Sizes are taken as the file gives them, within the bytes there are: a chunk or list that
// claims more than is left covers what is left (its text keeps the claimed size) and the walk
// stops at the end. A list whose end lies before the position its sub-chunks reached never
// sends the walk back, and lists nest at most kMaxDepth deep, so any file gives a finite
// tree built on a bounded stack.
#pragma once

#include "binformats/ObjectRiff.h"
#include "binformats/ParserByteArray.h"

namespace olv::binformats {

class ParserRIFF : public Extends<ParserRIFF, ParserByteArray> {
public:
    static constexpr const char* s_className = "ParserRIFF";
    // Lists nested deeper than this show as plain chunks.
    static constexpr int kMaxDepth = 64;

    // The chunk tree under an ObjectRiff named `name`, or none unless the bytes start "RIFF".
    Ref<Object> parse(const String& name) override;
    // Reads a list's size and type at the position and its sub-chunks into the node; the
    // position then stands at the list's end, or where its sub-chunks ended when further.
    void readList(ObjectVector* node);
    // The chunk at the position, moving past it and its pad byte; none at an identifier of 0
    // (which ends the enclosing list early) or when no whole chunk header is left.
    Ref<Object> readChunk();

private:
    int m_depth = 0;
};

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::ParserRIFF>;
