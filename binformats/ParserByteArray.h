// The byte-array parser base that every binary-format reader derives from: a cursor over the
// bytes of a file with both byte orders, two address displacements, string, property and
// record reads, raw blocks and streams over part of the bytes.
//
// Every read is checked against the data: one that would look past the end raises EFormat
// naming the offset and leaves the position where it was, so a truncated or hostile file
// fails cleanly. The check on the integer reads is a single comparison.
#pragma once

#include "platform/runtime/ByteOrder.h"
#include "platform/runtime/CodeObject.h"
#include "platform/runtime/Collections.h"
#include "platform/runtime/ObjectProperties.h"
#include "platform/runtime/Streams.h"

#include <cstdint>
#include <cstring>
#include <span>

namespace olv::binformats {

// The base of every binary parser.
class ParserBinary : public Extends<ParserBinary, CodeObject> {
public:
    static constexpr const char* s_className = "ParserBinary";
};

class ParserByteArray : public Extends<ParserByteArray, ParserBinary> {
public:
    static constexpr const char* s_className = "ParserByteArray";

    ParserByteArray() = default;

    // Takes the source's bytes (holding the source) and starts again at position 0 with both
    // displacements 0.
    virtual void setSource(IByteArray* source);
    // Points the parser at a block of memory that the caller keeps alive (a section inside
    // other data); position and displacements become 0.
    void setData(const std::uint8_t* data, int size);
    // The root of the parse tree, or none when the bytes are not of the format. The base
    // parses nothing.
    virtual Ref<Object> parse(const String& name);

    const String& getName() const { return m_name; }
    void setName(String name) { m_name = std::move(name); }
    // The folder the parsed file lies in, when it lies in one: a format whose files name
    // sibling files (a class file its nested classes) reads them from there.
    const String& getSourceFolder() const { return m_sourceFolder; }
    void setSourceFolder(String folder) { m_sourceFolder = std::move(folder); }
    IByteArray* getSource() const { return m_source.get(); }
    const std::uint8_t* getData() const { return m_data; }
    // The data, every byte of it.
    std::span<const std::uint8_t> getBytes() const { return {m_data, m_size}; }
    int getSize() const { return static_cast<int>(m_size); }
    int getPosition() const { return m_position; }
    // Readers jump to offsets found in the data; the next read checks the new position.
    void setPosition(int position) { m_position = position; }
    bool isBigEndian() const { return m_bigEndian; }
    // Swaps the 16- and 32-bit reads (getQwordAt excepted).
    void setBigEndian(bool on) { m_bigEndian = on; }
    int getDisplacementA() const { return m_displacementA; }
    void setDisplacementA(int d) { m_displacementA = d; }
    int getDisplacementB() const { return m_displacementB; }
    void setDisplacementB(int d) { m_displacementB = d; }

    // Integer reads at the position (no displacement), moving it past the value.
    std::uint8_t readByte()
    {
        const std::uint32_t at = checkRead(m_position, 1);
        m_position = static_cast<int>(at + 1);
        return m_data[at];
    }
    std::uint16_t readWord()
    {
        const std::uint32_t at = checkRead(m_position, 2);
        m_position = static_cast<int>(at + 2);
        return load<std::uint16_t>(at);
    }
    std::uint32_t readDword()
    {
        const std::uint32_t at = checkRead(m_position, 4);
        m_position = static_cast<int>(at + 4);
        return load<std::uint32_t>(at);
    }
    // Integer reads at an offset of the data; the position does not move.
    std::uint8_t getByteAt(int offset) const { return m_data[checkRead(offset, 1)]; }
    std::uint16_t getWordAt(int offset) const { return load<std::uint16_t>(checkRead(offset, 2)); }
    std::uint32_t getDwordAt(int offset) const { return load<std::uint32_t>(checkRead(offset, 4)); }
    // Always little-endian: the low 32 bits at offset, the high ones at offset + 4.
    std::uint64_t getQwordAt(int offset) const;

    // The address of a position after both displacements, for formats that address their
    // data in their own terms. It is not checked: test it with isInside before reading
    // through it, or use the reads below, which check.
    const std::uint8_t* getPointer(int position) const
    {
        return addressOf(position + std::int64_t(m_displacementA) + m_displacementB);
    }
    const std::uint8_t* getRawPointer(int offset) const { return addressOf(offset); }
    // True when p addresses a byte of the data.
    bool isInside(const void* p) const
    {
        return reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(m_data) < m_size;
    }

    // The zero-terminated string at getPointer(position); the position moves past its zero.
    String readString();
    // `length` bytes at getPointer(position); the position moves past them.
    String readFixedString(int length);
    // `count` bytes of the modified UTF-8 of class files at p, which must lie in the data.
    // Characters come out in UTF-8; the pair of encoded surrogates of a character beyond
    // U+FFFF joins into that character. The position does not move.
    String decodeUtf8(int count, const std::uint8_t* p) const;
    static String decodeUtf8(std::span<const std::uint8_t> bytes);

    // Reads a value and adds it to the node as "name = value"; answers the value.
    std::uint8_t readByteProp(ObjectVector* node, const String& name);
    std::uint16_t readWordProp(ObjectVector* node, const String& name);
    std::uint32_t readDwordProp(ObjectVector* node, const String& name);
    String readStringProp(ObjectVector* node, const String& name);
    String readFixedStringProp(ObjectVector* node, const String& name, int length);

    // Record reads at getPointer(position), in the parser's byte order.
    void skipRecord(ObjectFields* type);
    Ref<ObjectVector> readNamedRecord(const String& name, ObjectFields* type);
    Ref<ObjectVector> readRecord(ObjectFields* type);
    // A view of the record at the position (which does not move); the record must fit.
    Ref<ObjectProperties> createRecordProperties(ObjectFields* type);
    Ref<ObjectProperties> addRecordProperties(ObjectVector* parent, ObjectFields* type);
    // A view added to the parent, then the position moves past the record.
    Ref<ObjectProperties> readNamedRecordProperties(ObjectVector* parent, ObjectFields* type,
                                                    const String& name);
    Ref<ObjectProperties> readRecordProperties(ObjectVector* parent, ObjectFields* type);
    // The bytes from getPointer(position) to the end of the data, for the record reads.
    RecordData recordData() const;

    // Adds a block over `length` bytes at the position (no displacement) to the parent and
    // moves past it; a block that would reach past the end stops at the end.
    void readBinaryBlock(ObjectVector* parent, const String& name, int length);
    // An unnamed block over what follows the position, when anything does.
    void readRemainingBlock(ObjectVector* parent);

    // A stream over `length` bytes at getPointer(position); the position does not move.
    Ref<InputStream> openMemoryStream(int length);
    Ref<InputStream> openRemainingStream();

protected:
    // The offset `at` as unsigned when `n` bytes there lie inside the data; else throws.
    std::uint32_t checkRead(int at, std::uint32_t n) const
    {
        if (static_cast<std::uint64_t>(static_cast<std::uint32_t>(at)) + n > m_size) [[unlikely]]
            throwPastEnd(at, n);
        return static_cast<std::uint32_t>(at);
    }
    [[noreturn]] void throwPastEnd(std::int64_t at, std::int64_t n) const;
    // Offset in the data of getPointer(position), checked to lie in 0..size.
    std::uint32_t displacedOffset(int position, const char* what) const;
    void advance(std::uint64_t n);

    String m_name;
    String m_sourceFolder;
    Ref<IByteArray> m_source;
    int m_position = 0;
    const std::uint8_t* m_data = nullptr;
    int m_displacementA = 0;
    int m_displacementB = 0;
    std::uint32_t m_size = 0;
    bool m_bigEndian = false;

private:
    template <std::unsigned_integral T>
    T load(std::uint32_t at) const
    {
        return loadUnsigned<T>(m_data + at, m_bigEndian ? ByteOrder::Big : ByteOrder::Little);
    }
    // Address arithmetic done on integers: an offset outside the data gives an address that
    // isInside rejects, without forming an invalid pointer.
    const std::uint8_t* addressOf(std::int64_t offset) const
    {
        return reinterpret_cast<const std::uint8_t*>(reinterpret_cast<std::uintptr_t>(m_data) +
                                                     static_cast<std::uintptr_t>(offset));
    }
};

// Adds one property per field of the record at the first byte of `bytes` to the node and
// answers the record's size; reads stay inside `bytes`.
int appendRecordFields(ObjectVector* node, ObjectFields* type, std::span<const std::uint8_t> bytes,
                       bool bigEndian);
// A vector named after the record type holding its fields read from `bytes`.
Ref<ObjectVector> createRecordVector(ObjectFields* type, std::span<const std::uint8_t> bytes, bool bigEndian);

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::ParserBinary>;
extern template class olv::ClassRecord<olv::binformats::ParserByteArray>;
