#include "database/OdbcRecord.h"

#include "database/OdbcException.h"
#include "database/OdbcRecordset.h"
#include "database/OdbcTypes.h"

#include "platform/runtime/Values.h"

#include <cstring>

#include <sqlext.h>

namespace olv::database {

namespace {

// The bookmark as the driver manager's C type for it (a 64-bit number here): drivers refuse a
// bookmark column bound as anything else.
constexpr int kBookmarkSize = sizeof(BOOKMARK);
constexpr short kBookmarkCType = SQL_C_BOOKMARK;
constexpr int kAlignment = 8;

template <class T>
T readValue(const std::uint8_t* buffer)
{
    T value;
    std::memcpy(&value, buffer, sizeof value);
    return value;
}

String twoDigitsFree(int value)
{
    return String::valueOf(value);
}

String dateText(const std::uint8_t* buffer)
{
    const auto year = readValue<std::int16_t>(buffer);
    const auto month = readValue<std::uint16_t>(buffer + 2);
    const auto day = readValue<std::uint16_t>(buffer + 4);
    return twoDigitsFree(day) + "-" + twoDigitsFree(month) + "-" + twoDigitsFree(year);
}

String timeText(const std::uint8_t* buffer)
{
    return twoDigitsFree(readValue<std::uint16_t>(buffer)) + ":" +
           twoDigitsFree(readValue<std::uint16_t>(buffer + 2)) + ":" +
           twoDigitsFree(readValue<std::uint16_t>(buffer + 4));
}

// UTF-16 code units (two bytes each, this platform's order) to UTF-8; a lone surrogate becomes
// U+FFFD.
String utf16Text(const std::uint8_t* buffer, int length)
{
    StringBuffer out(length);
    const int units = length / 2;
    for (int i = 0; i < units; ++i) {
        char32_t c = readValue<std::uint16_t>(buffer + 2 * i);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
            const char32_t low = readValue<std::uint16_t>(buffer + 2 * (i + 1));
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        out.appendCodePoint(c);
    }
    return out.toString();
}

// The bytes of the whole UTF-8 characters at the start of a text that was cut: a sequence the
// cut left short is dropped. Bytes that are no UTF-8 stay as they are.
int wholeUtf8Characters(const std::uint8_t* text, int length)
{
    int continuation = 0;
    while (continuation < length && continuation < 4 && (text[length - 1 - continuation] & 0xC0) == 0x80)
        ++continuation;
    const int leadAt = length - 1 - continuation;
    if (leadAt < 0 || text[leadAt] < 0xC0)
        return length;
    const std::uint8_t lead = text[leadAt];
    const int needed = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    return continuation >= needed ? length : leadAt;
}

// The bytes of the whole UTF-16 characters at the start of a text that was cut: a high
// surrogate whose partner the cut took away is dropped.
int wholeUtf16Characters(const std::uint8_t* text, int length)
{
    length -= length % 2;
    if (length < 2)
        return length;
    const auto last = readValue<std::uint16_t>(text + length - 2);
    return last >= 0xD800 && last < 0xDC00 ? length - 2 : length;
}

// The bytes before the terminator the driver put at the end of what it wrote (a driver may
// stop short of a character that no longer fits), at most `capacity`.
int writtenLength(int kind, const std::uint8_t* buffer, int capacity)
{
    if (kind == 16)
        return static_cast<int>(
            strnlen(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(capacity)));
    if (kind == 31)
        for (int at = 0; at + 1 < capacity; at += 2)
            if (readValue<std::uint16_t>(buffer + at) == 0)
                return at;
    return capacity;
}

// The bytes a value of the kind leaves for its terminator at the end of its buffer.
int terminatorOf(int kind)
{
    return kind == 14 || kind == 16 ? 1 : kind == 31 ? 2 : 0;
}

} // namespace

void OdbcRecord::setFields(ObjectFields* fields)
{
    m_fields = fields;
    m_size = -1;
    const int size = getRecordSize();
    // Not zeroed: a catalog result has many text columns of the largest size, and the driver
    // writes each value (with its length) before it is read.
    m_data = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(size));
    if (m_lengths.empty())
        m_lengths.assign(static_cast<std::size_t>(getColumnCount()) + 1, 0);
}

int OdbcRecord::getRecordSize()
{
    if (m_size >= 0)
        return m_size;
    m_offsets.assign(1, 0);
    m_kinds.assign(1, 7);
    m_sizes.assign(1, kBookmarkSize);
    int end = kBookmarkSize;
    for (int i = 0; i < getColumnCount(); ++i) {
        const ClassFieldInfo* field = m_fields->getField(i);
        const int start = (end + kAlignment - 1) / kAlignment * kAlignment;
        m_offsets.push_back(start);
        m_kinds.push_back(OdbcStandardTypes::getKind(OdbcStandardTypes::getSqlType(field)));
        m_sizes.push_back(OdbcStandardTypes::getBufferSize(field));
        end = start + m_sizes.back();
    }
    m_offsets.push_back(end);
    m_size = end;
    return m_size;
}

int OdbcRecord::getBufferSize(int column) const
{
    return m_sizes[static_cast<std::size_t>(column)];
}

void OdbcRecord::clearLengths()
{
    for (std::size_t i = 1; i < m_lengths.size(); ++i)
        m_lengths[i] = 0;
}

bool OdbcRecord::isTruncated(int column) const
{
    if (column < 1 || column > getColumnCount())
        return false;
    const int kind = m_kinds[static_cast<std::size_t>(column)];
    // Long texts and byte values are not transferred at all: they show as "Text" and "Binary".
    if (kind == 32 || kind == 33)
        return false;
    const SQLLEN length = m_lengths[static_cast<std::size_t>(column)];
    return length == SQL_NO_TOTAL || length > getBufferSize(column) - terminatorOf(kind);
}

String OdbcRecord::getValueText(int column)
{
    const int kind = m_kinds[static_cast<std::size_t>(column)];
    const SQLLEN length = m_lengths[static_cast<std::size_t>(column)];
    if (length == SQL_NULL_DATA)
        return {};
    const int capacity = getBufferSize(column) - terminatorOf(kind);
    const std::uint8_t* buffer = getBuffer(column);
    if (length == SQL_NO_TOTAL || length > capacity) {
        // A cut value ends with the last whole character the buffer holds.
        const int written = writtenLength(kind, buffer, capacity);
        const int whole = kind == 16   ? wholeUtf8Characters(buffer, written)
                          : kind == 31 ? wholeUtf16Characters(buffer, written)
                                       : written;
        return formatValue(kind, buffer, kind == 14 ? capacity : whole);
    }
    return formatValue(kind, buffer, kind == 14 ? capacity : length < 0 ? 0 : static_cast<int>(length));
}

String OdbcRecord::formatValue(int kind, const std::uint8_t* buffer, int length)
{
    switch (kind) {
    case 1:
    case 8:
        return String::valueOf(static_cast<int>(buffer[0]));
    case 4:
        return String::valueOf(static_cast<int>(static_cast<std::int8_t>(buffer[0])));
    case 5:
    case 9:
        return String::valueOf(static_cast<int>(readValue<std::int16_t>(buffer)));
    case 6:
        return String::valueOf(static_cast<int>(readValue<std::int32_t>(buffer)));
    case 7:
        return String::valueOf(static_cast<long long>(readValue<std::int64_t>(buffer)));
    case 10:
    case 29:
        return buffer[0] != 0 ? "Y" : "N";
    case 12:
        return Float(readValue<float>(buffer)).toString();
    case 13:
        return Double::toString(readValue<double>(buffer));
    case 14: {
        const auto* text = reinterpret_cast<const char*>(buffer);
        return String(text, strnlen(text, static_cast<std::size_t>(length > 0 ? length : 0)));
    }
    case 16:
        return String(reinterpret_cast<const char*>(buffer),
                      static_cast<std::size_t>(length > 0 ? length : 0));
    case 17:
        return dateText(buffer);
    case 18:
        return timeText(buffer);
    case 19:
        return dateText(buffer) + " " + timeText(buffer + 6);
    case 30:
        return "Time Interval";
    case 31:
        return utf16Text(buffer, length);
    case 32:
        return "Text";
    case 33:
        return "Binary";
    case 34:
        return "GUID";
    default:
        return {};
    }
}

OdbcBindRecord::OdbcBindRecord(OdbcRecordset& recordset)
    : m_database(recordset.getDatabase()), m_record(recordset.getRecord()),
      m_statement(recordset.getStatement())
{}

void OdbcBindRecord::bindColumn(SQLHSTMT statement, int column, short cType, void* buffer, int size,
                                SQLLEN* length)
{
    if (!length)
        buffer = nullptr;
    // Long values are not transferred: nothing of them is written into the row buffer.
    const SQLLEN bufferLength = cType == SQL_C_BINARY ? 0 : size;
    const SQLRETURN rc =
        SQLBindCol(statement, static_cast<SQLUSMALLINT>(column), cType, buffer, bufferLength, length);
    if (rc != SQL_SUCCESS)
        throw OdbcException(rc, m_database, statement);
}

void OdbcBindRecord::bindAll(bool bindBookmark, bool unbind)
{
    if (bindBookmark)
        bindColumn(m_statement, 0, kBookmarkCType, m_record->getBuffer(0), kBookmarkSize,
                   m_record->getLength(0));
    ObjectFields* fields = m_record->getFields();
    for (int i = 1; i <= m_record->getColumnCount(); ++i) {
        const ClassFieldInfo* field = fields->getField(i - 1);
        // A type no buffer kind knows (a driver's own) has no C type: it stays unbound, empty.
        if (OdbcStandardTypes::getCType(field) == 0)
            continue;
        bindColumn(m_statement, i, OdbcStandardTypes::getCType(field),
                   unbind ? nullptr : m_record->getBuffer(i), OdbcStandardTypes::getBufferSize(field),
                   unbind ? nullptr : m_record->getLength(i));
    }
}

} // namespace olv::database

template class olv::ClassRecord<olv::database::OdbcRecord>;
template class olv::ClassRecord<olv::database::OdbcBindRecord>;
