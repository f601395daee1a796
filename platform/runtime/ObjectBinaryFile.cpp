/*
 * Reads one record from the start of a byte array into the object itself, following a declared
 * list of fields.
 */
#include "ObjectBinaryFile.h"

#include "RecordTypes.h"

namespace olv {

ObjectBinaryFile::ObjectBinaryFile(String name, Ref<ObjectFields> type, Ref<IByteArray> bytes, bool swap)
    : m_type(std::move(type)), m_swap(swap)
{
    init(std::move(name), bytes);
    // With either one null, the name and source stay set but no record is read.
    if (!m_type || !bytes)
        return;
    RecordData data(bytes->bytes(), swap, 0, Ref<Interface>(bytes.get()));
    data.setPartial(true);
    RecordReader::readRecord(*m_type, data, data.begin(), this);
}

} // namespace olv

template class olv::ClassRecord<olv::ObjectBinaryFile>;
