/*
 * Reads the header of a GZIP file's first member, either into a GzipMember that records offsets or
 * into a tree of properties. Both readers test the signature, read the fixed header, and then
 * follow its flag byte through the optional fields, where each one starts at the position the one
 * before it has left. Nothing is decompressed here.
 */
#include "archives/ObjectGzip.h"

#include "archives/GzipRecords.h"

namespace olv::archives {

namespace {

constexpr std::uint16_t kSignature = 0x8B1F; // the bytes 1F 8B, read little-endian

} // namespace

String GzipMember::toString() const
{
    return String::format("Member at 0x%x, data at 0x%x", m_header, m_data);
}

ObjectGzip::ObjectGzip() : m_members(make<VectorObject>()) {}

ParserGzip::ParserGzip()
{
    gzipRecords();
}

// The size test comes before the read, and the sum is made in 64 bits so that a position near the
// int limit cannot overflow.
bool ParserGzip::atSignature() const
{
    return m_position >= 0 && static_cast<std::int64_t>(m_position) + 2 <= getSize() &&
           getWordAt(m_position) == kSignature;
}

// The optional fields have no offsets of their own, so they must be passed in the order the format
// stores them: extra, name, comment, header checksum. Skipping one in the wrong order would
// misplace the data offset.
Ref<GzipMember> ParserGzip::readMember()
{
    const GzipRecords& records = gzipRecords();
    const int header = m_position;
    skipRecord(records.header);
    // Byte 3 holds the flags, after two signature bytes and the method byte.
    const std::uint8_t flags = getByteAt(header + 3);
    if (flags & gzipflag::kExtra)
        skipRecord(records.extra);
    if (flags & gzipflag::kName)
        readString();
    if (flags & gzipflag::kComment)
        readString();
    if (flags & gzipflag::kHeaderCrc)
        readWord();
    return make<GzipMember>(header, m_position, getSize() - m_position);
}

// Starts at offset 0 and reads one member; further members stay inside its data length.
Ref<Object> ParserGzip::parse(const String& name)
{
    setPosition(0);
    if (!atSignature())
        return nullptr;
    auto gzip = make<ObjectGzip>();
    gzip->init(name, Ref<IByteArray>(getSource()));
    gzip->addMember(readMember());
    return gzip;
}

ViewerGzip::ViewerGzip()
{
    gzipRecords();
}

Ref<Object> ViewerGzip::parse(const String& name)
{
    if (getSize() < 2 || getWordAt(0) != kSignature)
        return nullptr;
    const GzipRecords& records = gzipRecords();
    auto root = make<ObjectGzip>();
    root->init(name, Ref<IByteArray>(getSource()));
    setPosition(0);
    try {
        readRecordProperties(root.get(), records.header);
        // An absolute offset works here because the header starts at 0; reading it does not depend
        // on the position after the record.
        const std::uint8_t flags = getByteAt(3);
        if (flags & gzipflag::kExtra)
            readRecordProperties(root.get(), records.extra);
        if (flags & gzipflag::kName)
            readStringProp(root.get(), "file_name");
        if (flags & gzipflag::kComment)
            readStringProp(root.get(), "comment");
        if (flags & gzipflag::kHeaderCrc)
            readWordProp(root.get(), "crc16");
    } catch (const EFormat&) {
        // A header cut by the end of the file: what was read stays, the rest shows as bytes.
    }
    // Runs after a complete header and after a cut one, taking what lies behind the last
    // successful read.
    readBinaryBlock(root.get(), String(), getSize() - getPosition());
    return root;
}

void registerGzipClasses()
{
    registerClass<GzipMember>();
    registerClass<ObjectGzip>();
    registerClass<ParserGzip>();
    registerClass<ViewerGzip>();
}

} // namespace olv::archives

template class olv::ClassRecord<olv::archives::GzipMember>;
template class olv::ClassRecord<olv::archives::ObjectGzip>;
template class olv::ClassRecord<olv::archives::ParserGzip>;
template class olv::ClassRecord<olv::archives::ViewerGzip>;
