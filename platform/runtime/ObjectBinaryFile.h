// ObjectBinaryFile: any byte array shown through a declared record type, for formats that are
// described by their records alone rather than read by a parser of their own.
#pragma once

#include "ObjectByteArray.h"
#include "ObjectFields.h"

namespace olv {

class ObjectBinaryFile : public Extends<ObjectBinaryFile, ObjectByteArray> {
public:
    static constexpr const char* s_className = "ObjectBinaryFile";
    static constexpr bool s_persistable = false;

    ObjectBinaryFile() = default;
    // Reads the record at the first byte into one node per field; with `swap` multi-byte
    // values are read big-endian. A record that runs past the bytes keeps the fields read
    // before and throws EFormat naming the offset.
    ObjectBinaryFile(String name, Ref<ObjectFields> type, Ref<IByteArray> bytes, bool swap);

    ObjectFields* getType() const { return m_type.get(); }
    bool isSwapped() const { return m_swap; }

private:
    Ref<ObjectFields> m_type;
    bool m_swap = false;
};

} // namespace olv

extern template class olv::ClassRecord<olv::ObjectBinaryFile>;
