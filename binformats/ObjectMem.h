// Tree nodes that show where they stand in the parsed data: a string and a vector, each with
// the offset of its content, shown in front of their text ("0x001a Hello").
#pragma once

#include "platform/runtime/Collections.h"
#include "platform/runtime/ObjectProps.h"

namespace olv::binformats {

// "0x", the address in hex padded with zeros to at least four digits, a blank, the text.
String formatAddressedText(const String& text, int address);

class ObjectStringMem : public Extends<ObjectStringMem, ObjectString> {
public:
    static constexpr const char* s_className = "ObjectStringMem";
    ObjectStringMem() = default;
    ObjectStringMem(String value, int address) : Extends(std::move(value)), m_address(address) {}
    int getAddress() const { return m_address; }
    String toString() const override { return formatAddressedText(getString(), m_address); }
    static void declareFields(ObjectFields& fields);

private:
    int m_address = 0;
};

class ObjectVectorMem : public Extends<ObjectVectorMem, ObjectVector> {
public:
    static constexpr const char* s_className = "ObjectVectorMem";
    ObjectVectorMem() = default;
    ObjectVectorMem(String name, int address) : Extends(std::move(name)), m_address(address) {}
    int getAddress() const { return m_address; }
    void addStringAt(String value, int address) { add(make<ObjectStringMem>(std::move(value), address)); }
    String toString() const override { return formatAddressedText(getName(), m_address); }
    // The vector's name and elements, then the declared fields.
    void serialize(Archive& ar) override;
    static void declareFields(ObjectFields& fields);

private:
    int m_address = 0;
};

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::ObjectStringMem>;
extern template class olv::ClassRecord<olv::binformats::ObjectVectorMem>;
