// The two readers of GIF files: ViewerGif builds the tree of blocks that the generic tree
// viewer shows, ParserGif builds the ObjectGif model that decoding uses. Both read 16-bit
// values least significant byte first.
//
// Each block is scanned to its end before it is read, so no read leaves the data: a block the
// data cuts stops the walk, and the view shows what is left as an unnamed binary block. An
// extension of an unknown label is passed over with its sub-blocks.
#pragma once

#include "binformats/GifRecords.h"
#include "binformats/ObjectGif.h"
#include "binformats/ParserByteArray.h"

namespace olv::binformats {

class ViewerGif : public Extends<ViewerGif, ParserByteArray> {
public:
    static constexpr const char* s_className = "ViewerGif";
    ViewerGif();
    // An ObjectByteArray holding "File Header", then one node per block; none when the bytes
    // do not start with "GIF".
    Ref<Object> parse(const String& name) override;

private:
    void readColorTable(ObjectVector* parent, int entries);
    void readSubBlocks(ObjectVector* owner);
    void readExtension(const gif::Block& block);
    void readImage(const gif::Block& block);
    Ref<ObjectByteArray> m_root;
};

class ParserGif : public Extends<ParserGif, ParserByteArray> {
public:
    static constexpr const char* s_className = "ParserGif";
    ParserGif();
    // An ObjectGif, or none when the bytes do not start with "GIF".
    Ref<Object> parse(const String& name) override;

private:
    void readImage(const gif::Block& block, int graphicControl);
    Ref<ObjectGif> m_root;
};

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::ViewerGif>;
extern template class olv::ClassRecord<olv::binformats::ParserGif>;
