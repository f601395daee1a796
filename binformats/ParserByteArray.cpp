/*
 * Implements the larger reads of a cursor over a block of bytes: strings, tree properties,
 * records, raw blocks and streams. Strings, records and streams locate their bytes through
 * displacedOffset, which adds both displacements to the position and checks the sum, while raw
 * blocks and the integer reads use the position as it stands. The string and record reads check
 * first and then move through advance, so one that throws leaves the position where it was. The
 * bytes must be given through setSource or setData before reading; both reset the position and
 * displacements but keep the byte order.
 */
#include "binformats/ParserByteArray.h"

#include "platform/runtime/ObjectByteArray.h"

#include <climits>
#include <vector>

namespace olv::binformats {

void ParserByteArray::setSource(IByteArray* source)
{
    m_source = source;
    m_data = source ? source->getData() : nullptr;
    const int size = source ? source->getSize() : 0;
    // A null block or a size of zero or less gives m_size 0, so the bounds checks alone turn away
    // reads of a missing source and m_data is not dereferenced.
    m_size = m_data && size > 0 ? static_cast<std::uint32_t>(size) : 0;
    m_position = 0;
    m_displacementA = 0;
    m_displacementB = 0;
}

void ParserByteArray::setData(const std::uint8_t* data, int size)
{
    // Null with size 0 is accepted as empty data. The test comes before the assignments, so a
    // refused call leaves the parser on its earlier bytes.
    if (size < 0 || (!data && size > 0))
        throw IllegalArgumentException(String::format("ParserByteArray::setData: %d bytes", size));
    m_data = data;
    m_size = static_cast<std::uint32_t>(size);
    m_position = 0;
    m_displacementA = 0;
    m_displacementB = 0;
}

Ref<Object> ParserByteArray::parse(const String&)
{
    return nullptr;
}

void ParserByteArray::throwPastEnd(std::int64_t at, std::int64_t n) const
{
    // The offset arrives signed, so one below zero is printed as a minus sign and its magnitude
    // instead of a huge unsigned number.
    if (at < 0)
        throw EFormat(String::format("read of %lld bytes at offset -0x%llx, before the start of the data",
                                     static_cast<long long>(n), static_cast<unsigned long long>(-at)));
    throw EFormat(
        String::format("read of %lld bytes at offset 0x%llx runs past the end of the data (%u bytes)",
                       static_cast<long long>(n), static_cast<unsigned long long>(at), m_size));
}

std::uint32_t ParserByteArray::displacedOffset(int position, const char* what) const
{
    // Summed in 64 bits, as three ints near their limits would overflow an int.
    const std::int64_t offset = std::int64_t(position) + m_displacementA + m_displacementB;
    // An offset equal to m_size passes, which lets an empty string or stream be read at the very
    // end. Callers rely on the result never exceeding m_size: their m_size - at cannot wrap.
    if (offset < 0 || offset > std::int64_t(m_size))
        throw EFormat(String::format("%s at offset %s0x%llx lies outside the data (%u bytes)", what,
                                     offset < 0 ? "-" : "",
                                     static_cast<unsigned long long>(offset < 0 ? -offset : offset), m_size));
    return static_cast<std::uint32_t>(offset);
}

void ParserByteArray::advance(std::uint64_t n)
{
    // The limit on the new position is INT_MAX and not m_size, because the position is counted
    // before displacement. With 100 bytes of data, displacement A at -4096 and position 4096, the
    // read is at offset 0, and moving by 10 gives 4106, which is valid.
    const std::int64_t next = std::int64_t(m_position) + static_cast<std::int64_t>(n);
    if (n > m_size || next > INT_MAX)
        throw EFormat(String::format("position 0x%x moved by %llu bytes leaves the data", m_position,
                                     static_cast<unsigned long long>(n)));
    m_position = static_cast<int>(next);
}

std::uint64_t ParserByteArray::getQwordAt(int offset) const
{
    return loadLE64(m_data + checkRead(offset, 8));
}

String ParserByteArray::readString()
{
    const std::uint32_t at = displacedOffset(m_position, "string");
    // The search is bounded by the end of the data and skipped when nothing is left, so an
    // unterminated string ends in the exception below.
    const void* zero = m_size > at ? std::memchr(m_data + at, 0, m_size - at) : nullptr;
    if (!zero)
        throw EFormat(
            String::format("string at offset 0x%x has no terminating zero before the end of the data", at));
    const auto length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - (m_data + at));
    // The extra 1 steps over the zero: "ab" and its zero give length 2 and move the position by 3.
    advance(length + 1);
    return String(reinterpret_cast<const char*>(m_data + at), length);
}

String ParserByteArray::readFixedString(int length)
{
    const std::uint32_t at = displacedOffset(m_position, "string");
    // Compared with the bytes left, not as at + length, so a huge length cannot wrap round and
    // pass.
    if (length < 0 || static_cast<std::uint32_t>(length) > m_size - at)
        throwPastEnd(at, length);
    advance(static_cast<std::uint64_t>(length));
    return String(reinterpret_cast<const char*>(m_data + at), static_cast<std::size_t>(length));
}

String ParserByteArray::decodeUtf8(int count, const std::uint8_t* p) const
{
    // The subtraction is done on unsigned integers: a pointer below the data wraps to a value that
    // in practice exceeds m_size, so one comparison covers both sides.
    const std::uint64_t at = reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(m_data);
    if (count < 0 || at > m_size || static_cast<std::uint64_t>(count) > m_size - at)
        throw EFormat(
            String::format("modified UTF-8 of %d bytes at offset 0x%llx lies outside the data (%u bytes)",
                           count, static_cast<unsigned long long>(at), m_size));
    return decodeUtf8({p, static_cast<std::size_t>(count)});
}

String ParserByteArray::decodeUtf8(std::span<const std::uint8_t> bytes)
{
    const std::size_t n = bytes.size();
    const std::uint8_t* p = bytes.data();
    StringBuffer out(128);
    std::size_t i = 0;
    // Joins the payload bits of a three-byte sequence, 4 + 6 + 6. It does no bounds check, so at
    // least three bytes must remain at k.
    auto threeByte = [&](std::size_t k) -> char32_t {
        return ((p[k] & 0x0Fu) << 12) | ((p[k + 1] & 0x3Fu) << 6) | (p[k + 2] & 0x3Fu);
    };
    while (i < n) {
        const std::uint8_t lead = p[i];
        if (lead < 0x80) {
            out.append(static_cast<char>(lead));
            ++i;
        } else if (lead >= 0xC0 && lead <= 0xDF) {
            // A sequence cut by the end of the bytes becomes one replacement character and ends
            // the decoding. The subtraction cannot wrap, since i stays below n here.
            if (n - i < 2) {
                out.appendCodePoint(0xFFFD);
                break;
            }
            // Bytes C3 A9 give (3 << 6) | 0x29 = 0xE9. The pair C0 80, which modified UTF-8 uses
            // for the zero character, gives 0.
            out.appendCodePoint(((lead & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu));
            i += 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            if (n - i < 3) {
                out.appendCodePoint(0xFFFD);
                break;
            }
            const char32_t c = threeByte(i);
            // Moved on before looking for a low surrogate, so that i already stands on the
            // possible second half.
            i += 3;
            // A character beyond U+FFFF is stored as its two surrogates, each in three bytes.
            if (c >= 0xD800 && c <= 0xDBFF && n - i >= 3 && (p[i] & 0xF0) == 0xE0) {
                const char32_t low = threeByte(i);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    // ED A0 BD ED B8 80 holds D83D and DE00, which join as 0x10000 + (0x3D << 10)
                    // + 0x200 = 0x1F600. If the second half does not match, it is not consumed and
                    // the next pass decodes it by itself.
                    out.appendCodePoint(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                    i += 3;
                    continue;
                }
            }
            out.appendCodePoint(c);
        } else {
            ++i; // a stray continuation byte, or a lead byte modified UTF-8 never uses
        }
    }
    return out.toString();
}

namespace {

ObjectVector& nodeOf(ObjectVector* node)
{
    // The property reads call this before touching the data, so a missing node raises the
    // exception without moving the position.
    if (!node)
        throw NullPointerException("no node to add the property to");
    return *node;
}

} // namespace

std::uint8_t ParserByteArray::readByteProp(ObjectVector* node, const String& name)
{
    ObjectVector& n = nodeOf(node);
    const std::uint8_t v = readByte();
    n.addDwordProp(name, v);
    return v;
}

std::uint16_t ParserByteArray::readWordProp(ObjectVector* node, const String& name)
{
    ObjectVector& n = nodeOf(node);
    const std::uint16_t v = readWord();
    n.addDwordProp(name, v);
    return v;
}

std::uint32_t ParserByteArray::readDwordProp(ObjectVector* node, const String& name)
{
    ObjectVector& n = nodeOf(node);
    const std::uint32_t v = readDword();
    n.addDwordProp(name, v);
    return v;
}

String ParserByteArray::readStringProp(ObjectVector* node, const String& name)
{
    ObjectVector& n = nodeOf(node);
    String v = readString();
    n.addStringProp(name, v);
    return v;
}

String ParserByteArray::readFixedStringProp(ObjectVector* node, const String& name, int length)
{
    ObjectVector& n = nodeOf(node);
    String v = readFixedString(length);
    n.addStringProp(name, v);
    return v;
}

RecordData ParserByteArray::recordData() const
{
    const std::uint32_t at = displacedOffset(m_position, "record");
    // The record's bytes run to the end of the data, as its size is not known yet. The offset and
    // the source go along with them for the views built on this.
    return RecordData({m_data + at, m_size - at}, m_bigEndian, at, Ref<Interface>(m_source.get()));
}

namespace {

ObjectFields& typeOf(ObjectFields* type)
{
    if (!type)
        throw NullPointerException("no record type");
    return *type;
}

} // namespace

void ParserByteArray::skipRecord(ObjectFields* type)
{
    // The size is asked of the type together with the bytes, and the position moves only once it
    // is known.
    advance(static_cast<std::uint64_t>(VariableObject(typeOf(type), recordData()).getSize()));
}

Ref<ObjectVector> ParserByteArray::readNamedRecord(const String& name, ObjectFields* type)
{
    auto node = make<ObjectVector>(name);
    // Appending the fields answers the record's size, which is the distance to move. If it throws,
    // the half-filled node is dropped and the position stays.
    advance(static_cast<std::uint64_t>(
        ObjectProperties::appendObjectFields(node.get(), &typeOf(type), recordData())));
    return node;
}

Ref<ObjectVector> ParserByteArray::readRecord(ObjectFields* type)
{
    // The type is checked here too, because its name is needed before readNamedRecord makes its
    // own check.
    return readNamedRecord(typeOf(type).getName(), type);
}

Ref<ObjectProperties> ParserByteArray::createRecordProperties(ObjectFields* type)
{
    const RecordData data = recordData();
    // The size is not kept: the call measures the record against the data before a view of it is
    // handed out.
    VariableObject(typeOf(type), data).getSize();
    return make<ObjectProperties>(Ref<ObjectFields>(type), data);
}

Ref<ObjectProperties> ParserByteArray::addRecordProperties(ObjectVector* parent, ObjectFields* type)
{
    ObjectVector& p = nodeOf(parent);
    auto view = createRecordProperties(type);
    p.add(view);
    return view;
}

Ref<ObjectProperties> ParserByteArray::readNamedRecordProperties(ObjectVector* parent, ObjectFields* type,
                                                                 const String& name)
{
    ObjectVector& p = nodeOf(parent);
    // Taken before advance, since it depends on the position; afterwards it would describe the
    // bytes behind the record.
    const RecordData data = recordData();
    const int size = VariableObject(typeOf(type), data).getSize();
    auto view = make<ObjectProperties>(Ref<ObjectFields>(type), data);
    view->setName(name);
    advance(static_cast<std::uint64_t>(size));
    // Added last, so a record that cannot be measured or passed leaves the parent unchanged.
    p.add(view);
    return view;
}

Ref<ObjectProperties> ParserByteArray::readRecordProperties(ObjectVector* parent, ObjectFields* type)
{
    return readNamedRecordProperties(parent, type, String());
}

void ParserByteArray::readBinaryBlock(ObjectVector* parent, const String& name, int length)
{
    ObjectVector& p = nodeOf(parent);
    // Compared unsigned, as the position and length may come from the data: a block never
    // starts or ends past the end.
    const std::uint32_t start = std::min(static_cast<std::uint32_t>(m_position), m_size);
    // With 100 bytes, position 90 and length 20, the block is 10 bytes and the position becomes
    // 100. A negative length turns into a huge unsigned one and takes everything left; a negative
    // position gives an empty block at the end.
    const std::uint32_t count = std::min(static_cast<std::uint32_t>(length), m_size - start);
    p.add(make<ObjectBinaryVector>(name, m_data + start, start, count, Ref<Interface>(m_source.get())));
    m_position = static_cast<int>(start + count);
}

void ParserByteArray::readRemainingBlock(ObjectVector* parent)
{
    // The test keeps an empty block out of the tree when nothing follows the position.
    if (m_position >= 0 && m_position < getSize())
        readBinaryBlock(parent, String(), getSize() - m_position);
}

Ref<InputStream> ParserByteArray::openMemoryStream(int length)
{
    const std::uint32_t at = displacedOffset(m_position, "stream");
    if (length < 0 || static_cast<std::uint32_t>(length) > m_size - at)
        throwPastEnd(at, length);
    // A copy: the stream then stays valid whatever happens to the parsed bytes.
    std::vector<std::uint8_t> bytes(m_data + at, m_data + at + length);
    return Ref<InputStream>(new MemoryInputStream(std::move(bytes)));
}

Ref<InputStream> ParserByteArray::openRemainingStream()
{
    return openMemoryStream(static_cast<int>(std::int64_t(m_size) - m_position));
}

int appendRecordFields(ObjectVector* node, ObjectFields* type, std::span<const std::uint8_t> bytes,
                       bool bigEndian)
{
    // The record data is built from the bare span, with no offset or source given.
    return ObjectProperties::appendObjectFields(node, type, RecordData(bytes, bigEndian));
}

Ref<ObjectVector> createRecordVector(ObjectFields* type, std::span<const std::uint8_t> bytes, bool bigEndian)
{
    auto node = make<ObjectVector>(typeOf(type).getName());
    appendRecordFields(node.get(), type, bytes, bigEndian);
    return node;
}

} // namespace olv::binformats

// The header declares these instantiations extern, so the program needs them defined here to link.
template class olv::ClassRecord<olv::binformats::ParserBinary>;
template class olv::ClassRecord<olv::binformats::ParserByteArray>;
