// Reads a TIFF file of either byte order ("II" little-endian, "MM" big-endian) into an
// ObjectTiff: the header, then each image file directory of the chain from the header's
// first one, each entry named after its TIFF 6.0 tag and showing its values. Pixel data is
// not decoded; what the header does not explain stays a trailing block.
//
// Every read stays inside the bytes: a directory the file cuts gives the entries that fit and
// ends the parse, and the chain of directories ends at an offset already read, outside the
// file, or after kMaxDirectories, each with an "error" property saying so.
#pragma once

#include "binformats/ObjectTiff.h"
#include "binformats/ParserByteArray.h"
#include "binformats/TiffRecords.h"

#include <cstdint>

namespace olv::binformats {

class ParserTiff : public Extends<ParserTiff, ParserByteArray> {
public:
    static constexpr const char* s_className = "ParserTiff";
    static constexpr int kMaxDirectories = 65536;
    // Values an entry's "value" shows before "...", and characters of a text.
    static constexpr int kShownValues = 16;
    static constexpr int kShownText = 256;

    ParserTiff();
    // Never none: a file that is not TIFF gives a root holding one block of all its bytes.
    Ref<Object> parse(const String& name) override;

private:
    // Reads the header at the position and the directories it leads to; false when the bytes
    // there are not a TIFF header. The position then stands just after the header.
    bool readTiff(ObjectTiff& root);
    void readDirectories(ObjectTiff& root, std::uint32_t offset);
    // The node of the directory at `offset` (its entries read when first looked at);
    // `complete` false when the file cuts it.
    Ref<TiffDirectory> readDirectory(ObjectTiff& root, std::uint32_t offset, bool first, bool& complete);

    Ref<ObjectTiff> m_root;
    // Entries still to be read in this parse: no more than the file holds side by side, so
    // that directories overlapping one another cannot multiply the tree.
    std::uint64_t m_entryBudget = 0;
};

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::ParserTiff>;
