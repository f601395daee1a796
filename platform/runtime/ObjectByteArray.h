// Nodes over parsed bytes: the root of a binary parse, which keeps the bytes alive, and named
// views of a stretch of those bytes. Neither is saved: they point into memory they borrow.
#pragma once

#include "Collections.h"
#include "Streams.h"

#include <cstdint>
#include <span>

namespace olv {

// The root of a parse tree over a byte array: a named vector of nodes that holds the source,
// since the nodes below it point into the source's bytes.
class ObjectByteArray : public Extends<ObjectByteArray, ObjectVector> {
public:
    static constexpr const char* s_className = "ObjectByteArray";
    static constexpr bool s_persistable = false;

    ObjectByteArray() = default;
    void init(String name, Ref<IByteArray> source);
    IByteArray* getSource() const { return m_source.get(); }
    const std::uint8_t* getData() const { return m_source ? m_source->getData() : nullptr; }
    int getSize() const { return m_source ? m_source->getSize() : 0; }

    // Whether the source's bytes can be changed at all: a growable byte array, and when it is
    // a memory file, one opened for writing.
    bool canWrite() const;
    // The bytes stay read-only until this is turned on. Turning it on throws IOException
    // when the source cannot be written.
    void setWritable(bool on);
    bool isWritable() const { return m_writable; }
    // Called after the source's bytes moved (they grew); the base keeps no addresses.
    virtual void updateBase() {}

protected:
    // The source's bytes to change in place; IllegalStateException unless writable.
    std::uint8_t* getMutableData();
    // Sets the length of the source's bytes, then calls updateBase.
    void setDataSize(int size);

private:
    Ref<IByteArray> m_source;
    bool m_writable = false;
};

// A named stretch of parsed bytes, shown as a hex dump. It holds the owner of the bytes when
// it is given one.
class ObjectBinaryVector : public Extends<ObjectBinaryVector, DataObject> {
public:
    static constexpr const char* s_className = "ObjectBinaryVector";
    static constexpr bool s_persistable = false;

    ObjectBinaryVector() = default;
    // `offset` is where the bytes stand in the parsed data (shown, not used to reach them).
    ObjectBinaryVector(String name, const std::uint8_t* data, std::uint32_t offset, std::uint32_t length,
                       Ref<Interface> owner = nullptr)
        : m_name(std::move(name)), m_data(data), m_offset(offset), m_length(length), m_owner(std::move(owner))
    {}

    const String& getName() const { return m_name; }
    std::uint32_t getOffset() const { return m_offset; }
    std::uint32_t getLength() const { return m_length; }
    std::span<const std::uint8_t> getBytes() const { return {m_data, m_length}; }
    // The name, or for an unnamed block its length and offset.
    String toString() const override;
    // Sixteen bytes a line, with the offsets of the parsed data.
    String getText() const;

private:
    String m_name;
    const std::uint8_t* m_data = nullptr;
    std::uint32_t m_offset = 0;
    std::uint32_t m_length = 0;
    Ref<Interface> m_owner;
};

} // namespace olv

extern template class olv::ClassRecord<olv::ObjectByteArray>;
extern template class olv::ClassRecord<olv::ObjectBinaryVector>;
