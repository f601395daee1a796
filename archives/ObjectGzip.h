// GZIP files (RFC 1952): the member objects and the two readers.
//
// ParserGzip reads the first member's header into an ObjectGzip with one GzipMember that
// points at the compressed data; ViewerGzip shows that header, its optional fields and the
// rest of the file as a tree of record views. Both answer none for bytes that do not start
// with 1F 8B. A header cut short by the end of the file raises EFormat in the parser and is
// shown as far as it goes by the viewer.
#pragma once

#include "binformats/ParserByteArray.h"

#include "platform/runtime/ObjectByteArray.h"

namespace olv::archives {

// One member of a GZIP file, as offsets into the file's bytes.
class GzipMember : public Extends<GzipMember, ObjectCollection> {
public:
    static constexpr const char* s_className = "GzipMember";
    GzipMember() = default;
    GzipMember(int header, int data, int dataLength)
        : m_header(header), m_data(data), m_dataLength(dataLength)
    {}

    int getHeaderOffset() const { return m_header; }
    // The first byte after the header and its optional parts.
    int getDataOffset() const { return m_data; }
    // From the data to the end of the file: the deflate data, the trailer and anything after.
    int getDataLength() const { return m_dataLength; }
    String toString() const override;

private:
    int m_header = 0;
    int m_data = 0;
    int m_dataLength = 0;
};

class ObjectGzip : public Extends<ObjectGzip, ObjectByteArray> {
public:
    static constexpr const char* s_className = "ObjectGzip";
    ObjectGzip();
    VectorObject* getMembers() const { return m_members.get(); }
    void addMember(Ref<GzipMember> member) { m_members->add(std::move(member)); }

private:
    Ref<VectorObject> m_members;
};

class ParserGzip : public Extends<ParserGzip, binformats::ParserByteArray> {
public:
    static constexpr const char* s_className = "ParserGzip";
    ParserGzip();
    Ref<Object> parse(const String& name) override;
    // Reads the member header at the position, which moves to the member's data.
    Ref<GzipMember> readMember();
    // Whether the bytes at the position start with the signature 1F 8B.
    bool atSignature() const;
};

class ViewerGzip : public Extends<ViewerGzip, binformats::ParserByteArray> {
public:
    static constexpr const char* s_className = "ViewerGzip";
    ViewerGzip();
    Ref<Object> parse(const String& name) override;
};

// Registers GzipMember, ObjectGzip, ParserGzip and ViewerGzip; a second call changes nothing.
void registerGzipClasses();

} // namespace olv::archives

extern template class olv::ClassRecord<olv::archives::GzipMember>;
extern template class olv::ClassRecord<olv::archives::ObjectGzip>;
extern template class olv::ClassRecord<olv::archives::ParserGzip>;
extern template class olv::ClassRecord<olv::archives::ViewerGzip>;
