// The reader of JPEG files: walks the file marker by marker into an ObjectJpeg, one node per
// segment, and notes for each scan what the walk of its MCUs (run when they are first asked
// for) needs.
//
// A segment whose length is below 2 or runs past the end stops the walk, and the rest of the
// file shows as an unnamed binary block. A damaged scan does not lose the file: the error
// goes on its "Data" node and the walk goes on at the next marker.
#pragma once

#include "binformats/ObjectJpeg.h"
#include "binformats/ParserByteArray.h"

namespace olv::binformats {

class ParserJpeg : public Extends<ParserJpeg, ParserByteArray> {
public:
    static constexpr const char* s_className = "ParserJpeg";
    ParserJpeg();
    Ref<Object> parse(const String& name) override;

    // Reads one marker and its segment; false ends the walk.
    bool readSegment();
    // The entropy-coded data after a scan header.
    void readScanData();

private:
    // The segment that starts at the position (its length field), or false when its length
    // is invalid.
    bool beginSegment(int& size);
    Ref<ObjectVector> newNode(const String& name);
    void readGeneric(const String& name);
    void readComment();
    void readJfif();
    void readAdobe();
    void readApplication(int n);
    void readRestartInterval();
    void readQuantTables();
    void readHuffmanTables();
    void readFrame(int marker);
    void readOtherFrame(int marker);
    void readScan();
    // The zero-terminated "id" inside the segment, or the rest of it when it has no zero.
    void readId(ObjectVector& node);
    // The "Section" record, then the position moves past the length.
    void readSection(ObjectVector& node);
    // Appends the record's fields when it fits before the segment's end; answers whether it did.
    bool appendRecord(ObjectVector& node, ObjectFields* record);
    void readRest(ObjectVector& node, const String& name);
    // The offset of the next marker at or after `from` that is neither a stuffed 0xFF nor a
    // restart, or the end of the data.
    std::uint32_t nextMarker(std::uint32_t from) const;

    Ref<ObjectJpeg> m_root;
    int m_segmentEnd = 0;
    // Why the scans of the current frame are not walked; empty when they are.
    String m_notDecoded;
    // What is wrong with the current scan header; empty when nothing is.
    String m_scanHeaderError;
    bool m_progressive = false;
    // The frame (in the model's list) of the scans that follow; -1 before any.
    int m_frame = -1;
};

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::ParserJpeg>;
