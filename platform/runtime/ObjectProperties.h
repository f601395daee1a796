// Record views: a declared record type over a pointer into parsed bytes, whose properties are
// read from the bytes when a viewer asks for them. Cheaper than a vector of properties, so
// long runs of records are shown this way.
#pragma once

#include "Collections.h"
#include "RecordTypes.h"

namespace olv {

class ObjectProperties : public Extends<ObjectProperties, ObjectCollection> {
public:
    static constexpr const char* s_className = "ObjectProperties";
    static constexpr bool s_persistable = false;

    ObjectProperties() = default;
    // The record at the first byte of `data`.
    ObjectProperties(Ref<ObjectFields> type, const RecordData& data);

    ObjectFields* getType() const { return m_type.get(); }
    const std::uint8_t* getPointer() const { return m_begin; }
    bool isBigEndian() const { return m_bigEndian; }
    void setName(String name) { m_name = std::move(name); }
    const String& getName() const { return m_name; }
    // The name, or the record type's name when it has none.
    String toString() const override;

    bool hasProperties() override { return m_type != nullptr; }
    // One property per field, read now; throws EFormat when the record does not fit.
    Ref<VectorObject> getProperties() override;
    // The fields' lines read now, with no property object made for a number or a group.
    bool writePropertyLines(PropertyLineSink& sink) override;

    // Adds one property per field of the record at the first byte of `data` to `node`, and
    // answers the record's size in bytes.
    static int appendObjectFields(ObjectVector* node, const ObjectFields* type, const RecordData& data);

private:
    RecordData data() const;

    Ref<ObjectFields> m_type;
    const std::uint8_t* m_begin = nullptr;
    const std::uint8_t* m_end = nullptr;
    bool m_bigEndian = false;
    std::uint64_t m_origin = 0;
    Ref<Interface> m_owner;
    String m_name;
};

// Measures one record over its data: the declared size of a fixed record, the sum of its
// parts as read for a variable one.
class VariableObject {
public:
    VariableObject(const ObjectFields& type, const RecordData& data) : m_type(type), m_data(data) {}
    int getSize() const;

private:
    const ObjectFields& m_type;
    RecordData m_data;
};

void registerObjectPropertiesClasses();

} // namespace olv

extern template class olv::ClassRecord<olv::ObjectProperties>;
