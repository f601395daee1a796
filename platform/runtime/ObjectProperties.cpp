/*
 * Shows a record of raw bytes through its declared type, reading the bytes again at each request.
 * The view keeps the bounds, byte order, origin and owner of its data, and data() joins them again
 * for RecordReader. The reader then fills a vector of properties, writes text lines for a sink, or
 * only measures the record when it is given no node.
 */
#include "ObjectProperties.h"

#include "ObjectBinaryFile.h"

#include "ObjectByteArray.h"
#include "Throwable.h"

namespace olv {

ObjectProperties::ObjectProperties(Ref<ObjectFields> type, const RecordData& data)
    : m_type(std::move(type)), m_begin(data.begin()), m_end(data.end()), m_bigEndian(data.isBigEndian()),
      m_origin(data.offsetOf(data.begin())), m_owner(data.getOwner())
{}

String ObjectProperties::toString() const
{
    if (!m_name.isEmpty() || !m_type)
        return m_name;
    return m_type->getName();
}

RecordData ObjectProperties::data() const
{
    return RecordData({m_begin, static_cast<std::size_t>(m_end - m_begin)}, m_bigEndian, m_origin, m_owner);
}

Ref<VectorObject> ObjectProperties::getProperties()
{
    if (!m_type)
        return nullptr;
    auto node = make<ObjectVector>(toString());
    appendObjectFields(node.get(), m_type.get(), data());
    return node;
}

bool ObjectProperties::writePropertyLines(PropertyLineSink& sink)
{
    if (!m_type)
        return false;
    // A whole tree writes one record after another: each thread keeps the room of its lines
    // for the next. A record written while another one is (from the sink) takes lines of its
    // own.
    thread_local RecordLines kept;
    thread_local bool keptInUse = false;
    RecordLines own;
    // Must be read before the flag is set below, or the kept lines would never be used.
    const bool useKept = !keptInUse;
    RecordLines& lines = useKept ? kept : own;
    struct Release {
        RecordLines& lines;
        bool kept;
        // Also runs when the reader or the sink throws, so the thread's lines are emptied and free
        // for the next record.
        ~Release()
        {
            lines.clear();
            if (kept)
                keptInUse = false;
        }
    } release{lines, useKept};
    // In a nested call the flag is already set, and its Release leaves it set for the outer call.
    keptInUse = true;
    RecordOut out(lines, 0);
    RecordReader::readRecordTo(*m_type, data(), m_begin, &out);
    // Lines reach the sink only after the whole record was read, so a record that fails to read
    // writes nothing.
    lines.writeTo(sink);
    return true;
}

int ObjectProperties::appendObjectFields(ObjectVector* node, const ObjectFields* type, const RecordData& data)
{
    if (!node || !type)
        throw NullPointerException("appendObjectFields: no node or no record type");
    return static_cast<int>(RecordReader::readRecord(*type, data, data.begin(), node));
}

int VariableObject::getSize() const
{
    return static_cast<int>(RecordReader::readRecord(m_type, m_data, m_data.begin(), nullptr));
}

void registerObjectPropertiesClasses()
{
    registerClass<ObjectProperties>();
    registerClass<ObjectByteArray>();
    registerClass<ObjectBinaryVector>();
    registerClass<ObjectBinaryFile>();
}

} // namespace olv

template class olv::ClassRecord<olv::ObjectProperties>;
