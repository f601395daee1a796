/*
 * Interprets binary data by record descriptions and produces either a tree of named values, lines
 * of text, or just the number of bytes taken. RecordReader walks the fields of an ObjectFields and
 * hands each to the reader its type calls for: plain numbers, flag words, or a TypeLayout subclass
 * that may call back into RecordReader for nested data. Results go through a RecordOut, and a null
 * one means measuring only. A RecordFrame remembers where the fields of the current record start,
 * so that counts, conditions and selectors can be read again from the data. Reads are checked
 * against the bytes left, and malformed data ends in EFormat.
 */
#include "RecordTypes.h"

#include "ByteOrder.h"
#include "Date.h"
#include "ObjectByteArray.h"
#include "Throwable.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <optional>
#include <string_view>

namespace olv {

namespace {

// Declared ahead because RecordValues::create counts integer fields with it.
bool isIntegerKind(BasicType kind);

// A number value made in a record's block: when its last reference goes, it gives its slot
// back to the block instead of to the heap.
class BlockValue final : public ObjectPropValue {
public:
    using ObjectPropValue::ObjectPropValue;
    // Runs after the destructor when a value is deleted, in place of the heap's operator delete.
    // The memory is part of a larger block and must not be freed alone.
    static void operator delete(void* p);
};

} // namespace

// The number values of one record made in one allocation. A tree of records holds hundreds
// of thousands of them, and an allocation and a free for each were most of the time a parse
// took. Each value still counts its own references; the block goes with its last value and
// the reader's own reference, which it drops when the record is read.
class RecordValues {
public:
    // A block for the integer fields of the record type, or none when it has fewer than two.
    static RecordValues* create(const ObjectFields& type)
    {
        // Counts the plain integer fields declared directly in the record. This is an estimate,
        // not a limit: elements of an array or an optional number draw on the same block, and
        // make() answers none when it is full.
        int count = 0;
        for (int i = 0; i < type.getFieldCount(); ++i) {
            const TypeBase* t = type.getField(i)->getType();
            count +=
                t && t->getRecordForm() == TypeBase::RecordForm::Plain && isIntegerKind(t->getBasicKind());
        }
        // A block for a single value would save no allocation.
        if (count < 2)
            return nullptr;
        // Taken with malloc, since release() returns it with free. Header and slots lie in one
        // piece.
        void* memory = std::malloc(header() + sizeof(Slot) * static_cast<std::size_t>(count));
        if (!memory)
            throw std::bad_alloc();
        return ::new (memory) RecordValues(count);
    }

    // The value in the next free slot, or none when every slot is taken.
    Ref<ObjectPropValue> make(const String& name, std::int64_t value, int size, Enum* enumeration,
                              bool character)
    {
        // The caller then makes the value on the heap.
        if (m_used == m_capacity)
            return nullptr;
        Slot& slot = slots()[m_used];
        // The owner lies beside the value's storage, not in it, so it can still be read after the
        // value's destructor has run.
        slot.owner = this;
        auto* made =
            ::new (static_cast<void*>(slot.value)) BlockValue(name, value, size, enumeration, character);
        // Counted only after the constructor succeeded: if it throws, the slot stays free and the
        // block's count stays right. Slots are handed out in order and not reused.
        ++m_used;
        // Relaxed is enough, because the caller already holds a reference and the block cannot go
        // away meanwhile.
        m_refs.fetch_add(1, std::memory_order_relaxed);
        return Ref<ObjectPropValue>(made);
    }

    void release()
    {
        // The release and acquire order makes what other threads did with their values visible to
        // the thread that frees the block.
        if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            // The block was built by placement new in malloc's memory, so destroying it and
            // freeing it are two separate steps.
            this->~RecordValues();
            std::free(this);
        }
    }

    // The slot of a value that was destroyed gives its reference back.
    static void releaseSlot(void* value)
    {
        // Steps back from the value's storage to the slot around it, which names the block. The
        // pointer must therefore come from make().
        auto* slot = reinterpret_cast<Slot*>(static_cast<unsigned char*>(value) - offsetof(Slot, value));
        slot->owner->release();
    }

    // Drops the reader's reference when the record has been read, or has failed.
    class Held {
    public:
        // Takes over the reference the block is created with (m_refs starts at 1). A null block is
        // allowed and then nothing is released.
        explicit Held(RecordValues* values) : m_values(values) {}
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        ~Held()
        {
            if (m_values)
                m_values->release();
        }
        RecordValues* get() const { return m_values; }

    private:
        RecordValues* m_values;
    };

private:
    // The value is raw storage until make() builds an object in it. Its alignment is given
    // explicitly, as a byte array would otherwise have none.
    struct Slot {
        RecordValues* owner;
        alignas(BlockValue) unsigned char value[sizeof(BlockValue)];
    };
    // malloc aligns only for max_align_t; a stricter slot would need another allocator.
    static_assert(alignof(Slot) <= alignof(std::max_align_t));

    explicit RecordValues(int capacity) : m_capacity(capacity) {}
    // The slots follow the block's own fields, aligned for them.
    static constexpr std::size_t header()
    {
        // Rounds the size up to the slots' alignment: 20 bytes with an alignment of 8 become 24.
        return (sizeof(RecordValues) + alignof(Slot) - 1) / alignof(Slot) * alignof(Slot);
    }
    Slot* slots() { return reinterpret_cast<Slot*>(reinterpret_cast<unsigned char*>(this) + header()); }

    // One reference for the reader and one for each living value.
    std::atomic<long> m_refs{1};
    int m_used = 0;
    int m_capacity;
};

namespace {

void BlockValue::operator delete(void* p)
{
    RecordValues::releaseSlot(p);
}

ByteOrder orderOf(const RecordData& data)
{
    return data.isBigEndian() ? ByteOrder::Big : ByteOrder::Little;
}

// Moves the value's sign bit to the top and shifts back arithmetically. The two bytes 0xFFFE give
// a shift of 48 and come out as -2. Expects a size of at least 1, since a shift by 64 is
// undefined.
std::int64_t signExtend(std::uint64_t bits, int size)
{
    if (size >= 8)
        return static_cast<std::int64_t>(bits);
    const int shift = 64 - size * 8;
    return static_cast<std::int64_t>(bits << shift) >> shift;
}

// "0x" and at least two digits a byte of the value's `size` bytes, as "0x%0*llx" writes it,
// written at `at`, which has room for 2 + max(16, 2 * size) characters; answers their end.
// Every number of a record view is shown this way, so it is written by hand, into a buffer
// first and then into the text at once.
// The two hexadecimal digits of every byte value.
constexpr std::array<char, 512> kHexPairs = [] {
    // Built at compile time: byte 0x1A has its digits "1a" at index 52.
    constexpr char digits[] = "0123456789abcdef";
    std::array<char, 512> pairs{};
    for (std::size_t i = 0; i < 256; ++i) {
        pairs[2 * i] = digits[i >> 4];
        pairs[2 * i + 1] = digits[i & 0xF];
    }
    return pairs;
}();

// "0x" and the digits of `bits`, at least two per byte of `size`: written from the last digit
// back, a byte at a time (the bytes above 64 bits are zero).
char* writeHex(char* at, std::uint64_t bits, int size)
{
    // Counts the hexadecimal digits needed, rounded up: 0x100 has 55 leading zero bits, and (67 -
    // 55) / 4 is 3. Zero is handled apart because __builtin_clzll is undefined for it.
    const int significant = bits == 0 ? 1 : (67 - __builtin_clzll(bits)) / 4;
    // The size sets a minimum, not a maximum: 0x123 with a size of 1 still shows three digits.
    const int digits = std::max(significant, size * 2);
    *at++ = '0';
    *at++ = 'x';
    char* const end = at + digits;
    char* p = end;
    for (int left = digits; left >= 2; left -= 2) {
        p -= 2;
        std::memcpy(p, kHexPairs.data() + 2 * (bits & 0xFF), 2);
        bits >>= 8;
    }
    // An odd number of digits leaves one place at the front. For 0x123 the loop wrote "23", and
    // the 1 goes here.
    if (p != at)
        *at = kHexPairs[2 * (bits & 0xF) + 1];
    return end;
}

String hexText(std::uint64_t bits, int size)
{
    // Room for "0x" and two digits for each of 255 bytes; the size is capped to match, so a larger
    // one is shown shorter instead of overrunning the buffer.
    char buffer[2 + 2 * 255];
    return String(buffer, static_cast<std::size_t>(writeHex(buffer, bits, std::min(size, 255)) - buffer));
}

// A number of at most 8 bytes as a value read from a record shows it: "0x001a (26)", or
// "0x0003 INDEXED_COLOR" when an enumeration names the value, and for a printable character
// the character after it. `prefix` (up to 8 characters) goes before it.
void appendNumberValue(std::string& text, std::int64_t value, int size, Enum* enumeration, bool character,
                       std::string_view prefix = {})
{
    // Cuts a sign-extended value back to its own bytes for the hexadecimal part: -2 in 2 bytes
    // shows as "0xfffe (-2)", not with sixteen digits. Size 8 is separate because shifting by 64
    // is undefined.
    const std::uint64_t bits =
        size >= 8 ? static_cast<std::uint64_t>(value)
                  : static_cast<std::uint64_t>(value) & ((std::uint64_t{1} << (size * 8)) - 1);
    // Room for the prefix, "0x" with 16 digits, the decimal number in its brackets (20 characters
    // at most, sign included), and the quoted character.
    char buffer[8 + 18 + 24 + 4];
    char* at = std::copy(prefix.begin(), prefix.end(), buffer);
    at = writeHex(at, bits, std::min(size, 8));
    const String* constant = enumeration ? enumeration->findName(value) : nullptr;
    // A constant's name can be of any length, so it goes straight into the text instead of the
    // fixed buffer. The buffer is flushed before it and then started afresh for a character that
    // may follow.
    if (constant) {
        *at++ = ' ';
        text.append(buffer, static_cast<std::size_t>(at - buffer));
        text += constant->view();
        at = buffer;
    } else {
        *at++ = ' ';
        *at++ = '(';
        at = std::to_chars(at, at + 20, value).ptr;
        *at++ = ')';
    }
    // Only printable ASCII is shown as a character; control codes and bytes from 0x7f up appear as
    // numbers alone.
    if (character && bits >= 0x20 && bits < 0x7f) {
        *at++ = ' ';
        *at++ = '\'';
        *at++ = static_cast<char>(bits);
        *at++ = '\'';
    }
    text.append(buffer, static_cast<std::size_t>(at - buffer));
}

bool isSignedKind(BasicType kind)
{
    // The other integer kinds, Byte and Char among them, are kept unsigned: a Byte of 0xFF reads
    // as 255, a Short of 0xFFFF as -1.
    return kind == BasicType::Short || kind == BasicType::Integer || kind == BasicType::Long;
}

bool isIntegerKind(BasicType kind)
{
    // These are the kinds readBasic() shows as integers and fieldValue() accepts as a count. Float
    // and Double are handled apart.
    switch (kind) {
    case BasicType::Boolean:
    case BasicType::Byte:
    case BasicType::Char:
    case BasicType::AsciiChar:
    case BasicType::Short:
    case BasicType::Word:
    case BasicType::Integer:
    case BasicType::Dword:
    case BasicType::Long:
        return true;
    default:
        return false;
    }
}

// Whether a value of this type is a number, whose size alone tells how far it reaches.
bool measuredBySize(const TypeBase& type)
{
    // A layout's length may depend on the data, so it has to be read even when nothing is shown.
    if (type.getRecordForm() == TypeBase::RecordForm::Layout)
        return false;
    const BasicType kind = type.getBasicKind();
    const bool number = type.getRecordForm() == TypeBase::RecordForm::Flags || isIntegerKind(kind) ||
                        kind == BasicType::Float || kind == BasicType::Double;
    return number && type.getSize() > 0 && type.getSize() <= 8;
}

// A flag word: its hex value, then its bit fields "(name=value, ...)", then, when an
// enumeration of bit masks is tied to it, the names of the masks it holds.
std::uint64_t readFlags(const TypeFlags& flags, const RecordData& data, const std::uint8_t* p,
                        const String& name, Enum* enumeration, RecordOut* out)
{
    const int size = flags.getSize();
    // Read even when only measuring, so that a word cut off by the end of the data is reported
    // here.
    const std::uint64_t bits = data.readUnsigned(p, size, name.c_str());
    if (!out)
        return static_cast<std::uint64_t>(size);
    StringBuffer text;
    text.append(hexText(bits, size));
    std::vector<Ref<Object>> parts;
    const auto& fields = flags.getBitfields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const unsigned value = flags.getBits(static_cast<std::uint32_t>(bits), static_cast<int>(i));
        // A bit field with an enumeration of its own shows the constant's name, one without a
        // match its number.
        const String* constant = fields[i].enumeration ? fields[i].enumeration->findName(value) : nullptr;
        const String valueText = constant ? *constant : String::valueOf(value);
        text.append(i == 0 ? " (" : ", ").append(fields[i].name).append('=').append(valueText);
        // The parts show in no line of their own.
        if (out->getNode())
            parts.push_back(make<ObjectPropValue>(fields[i].name, value, valueText));
    }
    if (!fields.empty())
        text.append(')');
    if (enumeration)
        text.append(' ').append(enumeration->flagsText(bits));
    // Line output needs only the finished text. For a tree, the property also carries the bit
    // fields as parts.
    if (!out->getNode()) {
        out->addText(name, static_cast<std::int64_t>(bits), text.toString());
        return static_cast<std::uint64_t>(size);
    }
    auto property = make<ObjectPropValue>(name, static_cast<std::int64_t>(bits), text.toString());
    for (auto& part : parts)
        property->addPart(std::move(part));
    out->add(property);
    return static_cast<std::uint64_t>(size);
}

std::uint64_t readBasic(const TypeBase& type, const RecordData& data, const RecordFrame& frame,
                        const std::uint8_t* p, const String& name, Enum* enumeration, RecordOut* out)
{
    const BasicType kind = type.getBasicKind();
    const int size = type.getSize();
    // The bits are fetched as an integer first, which settles the byte order, and then copied
    // unchanged into the floating type. The raw bits stay the property's number; the text shows
    // the decimal value.
    if (kind == BasicType::Float || kind == BasicType::Double) {
        const std::uint64_t bits = data.readUnsigned(p, size, name.c_str());
        if (out) {
            double value = 0;
            if (size == 4) {
                // Narrowed first, so that the copy takes the low four bytes whatever the byte
                // order of this machine.
                const auto narrow = static_cast<std::uint32_t>(bits);
                float f = 0;
                std::memcpy(&f, &narrow, sizeof f);
                value = f;
            } else {
                std::memcpy(&value, &bits, sizeof value);
            }
            out->addText(name, static_cast<std::int64_t>(bits), String::valueOf(value));
        }
        return static_cast<std::uint64_t>(size);
    }
    // A mistake in the record's declaration, not in the data, hence not EFormat.
    if (!isIntegerKind(kind) || size <= 0 || size > 8)
        throw IllegalStateException("a field of type " + type.getName() + " cannot be read from a record");
    const std::uint64_t bits = data.readUnsigned(p, size, name.c_str());
    if (out) {
        const std::int64_t value =
            isSignedKind(kind) ? signExtend(bits, size) : static_cast<std::int64_t>(bits);
        const bool character = kind == BasicType::Char || kind == BasicType::AsciiChar;
        // The frame's block, when there is one, provides the memory for the value.
        out->addNumber(name, value, size, enumeration, character, frame.values);
    }
    return static_cast<std::uint64_t>(size);
}

// UTF-16 units in the data's byte order, up to the first zero unit or `units`.
String decodeUtf16(const RecordData& data, const std::uint8_t* p, std::uint64_t units)
{
    StringBuffer out(static_cast<int>(std::min<std::uint64_t>(units, 256)));
    for (std::uint64_t i = 0; i < units; ++i) {
        const auto unit = static_cast<char32_t>(loadUnsigned<std::uint16_t>(p + 2 * i, orderOf(data)));
        if (unit == 0)
            break;
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
        // test of i + 1 keeps the look ahead within the units; a surrogate without its partner is
        // appended as it stands.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            const auto low =
                static_cast<char32_t>(loadUnsigned<std::uint16_t>(p + 2 * (i + 1), orderOf(data)));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                out.appendCodePoint(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                // The low half is used up here, in addition to the loop's own step.
                ++i;
                continue;
            }
        }
        out.appendCodePoint(unit);
    }
    return out.toString();
}

// count × size bytes at p, which must be there. The count was already held to the bytes left,
// so the product cannot overflow.
std::uint64_t checkedProduct(std::uint64_t count, std::uint64_t size, const RecordData& data,
                             const std::uint8_t* p, const String& name)
{
    const std::uint64_t bytes = count * size;
    data.require(p, bytes, name.c_str());
    return bytes;
}

} // namespace

std::uint64_t RecordData::readUnsigned(const std::uint8_t* p, int size, const char* what) const
{
    // The check comes before the load, so no byte outside the data is touched. The result is
    // zero-extended; signed kinds are extended by the caller.
    require(p, static_cast<std::uint64_t>(size), what);
    return loadUnsignedN(p, static_cast<std::size_t>(size), m_bigEndian ? ByteOrder::Big : ByteOrder::Little);
}

void RecordData::throwPastEnd(const std::uint8_t* p, std::uint64_t n, const char* what) const
{
    // A null or empty name shows as "value".
    throw EFormat(String::format("%s at offset 0x%llx needs %llu bytes, %llu left",
                                 what && *what ? what : "value", static_cast<unsigned long long>(offsetOf(p)),
                                 static_cast<unsigned long long>(n),
                                 static_cast<unsigned long long>(left(p))));
}

void ObjectPropValue::addPart(Ref<Object> part)
{
    // The list is made with the first part, so the many values without parts do not carry an empty
    // one.
    if (!m_parts)
        m_parts = make<VectorObject>();
    m_parts->add(std::move(part));
}

void ObjectPropValue::appendValueText(std::string& text) const
{
    // A size of 0 marks a value whose text was given when it was made. Any other size marks a
    // number whose text is built each time it is asked for, which saves storing it.
    if (m_size == 0) {
        text += m_text.view();
        return;
    }
    appendNumberValue(text, m_value, m_size, m_enum.get(), m_character);
}

String ObjectPropValue::getValueText() const
{
    if (m_size == 0)
        return m_text;
    std::string text;
    text.reserve(48);
    appendValueText(text);
    return String(std::move(text));
}

String ObjectPropValue::toString() const
{
    std::string text;
    // Reserves for the name, " = " and either the stored text or a usual number, so that the text
    // seldom has to grow.
    text.reserve(m_name.size() + 3 + (m_size == 0 ? m_text.size() : 48));
    text.append(m_name.view()).append(" = ");
    appendValueText(text);
    return String(std::move(text));
}

void RecordLines::addObject(int depth, Ref<Object> property)
{
    // The object adds no text, but its entry notes the current length, because the line before it
    // ends where the next entry begins.
    m_entries.push_back({depth, m_text.size(), std::move(property)});
}

// The lines lie one after another in a single string without separators, and an entry stores only
// its start. With entries at 0 and 7 in a text of 12 characters, the lines are [0, 7) and [7, 12).
void RecordLines::writeTo(PropertyLineSink& sink) const
{
    const std::string_view text = m_text;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        if (entry.object) {
            sink.object(entry.depth, *entry.object);
            continue;
        }
        const std::size_t end = i + 1 < m_entries.size() ? m_entries[i + 1].begin : text.size();
        sink.line(entry.depth, text.substr(entry.begin, end - entry.begin));
    }
}

// A RecordOut writes either to a tree node or to lines at a depth. Which one is decided by m_node,
// here and in the methods that follow.
void RecordOut::add(Ref<Object> property)
{
    if (m_node)
        m_node->add(std::move(property));
    else
        m_lines->addObject(m_depth, std::move(property));
}

void RecordOut::addText(const String& name, std::int64_t value, const String& valueText)
{
    if (m_node) {
        m_node->add(make<ObjectPropValue>(name, value, valueText));
        return;
    }
    m_lines->beginLine(m_depth).append(name.view()).append(" = ").append(valueText.view());
}

void RecordOut::addString(const String& name, const String& value)
{
    if (m_node)
        m_node->add(make<ObjectPropString>(name, value));
    else
        m_lines->beginLine(m_depth).append(name.view()).append(" = ").append(value.view());
}

void RecordOut::addNumber(const String& name, std::int64_t value, int size, Enum* enumeration, bool character,
                          RecordValues* values)
{
    // Takes a slot of the record's block if one is free, else allocates the value by itself. The
    // number's text is not built for a tree, only its value, size and enumeration are kept.
    if (m_node) {
        Ref<ObjectPropValue> property =
            values ? values->make(name, value, size, enumeration, character) : nullptr;
        m_node->add(property ? std::move(property)
                             : make<ObjectPropValue>(name, value, size, enumeration, character));
        return;
    }
    // Lines need the text at once, so it is written directly into the shared string and no value
    // object is made.
    std::string& text = m_lines->beginLine(m_depth);
    text += name.view();
    appendNumberValue(text, value, size, enumeration, character, " = ");
}

// Answers where the group's members go: the new node itself, or lines one level deeper.
RecordOut RecordOut::addGroup(const String& name)
{
    if (m_node) {
        auto group = make<ObjectVector>(name);
        // Attached before it is filled, so what was read before an error stays visible in the
        // tree.
        m_node->add(group);
        return RecordOut(group.get());
    }
    m_lines->beginLine(m_depth).append(name.view());
    return RecordOut(*m_lines, m_depth + 1);
}

namespace {

// The text field as saved and shown: made from the number when it was not made yet, so that
// a value read from a record saves as it always did.
class ValueTextAccess : public FieldAccess {
public:
    void serialize(Archive& ar, Object* owner) const override
    {
        auto* value = static_cast<ObjectPropValue*>(owner);
        // When saving, the text is built from the number if needed; when loading, it starts empty
        // and ar.io fills it.
        String text = ar.IsStoring() ? value->getValueText() : String();
        ar.io(text);
        if (!ar.IsStoring())
            value->setValueText(std::move(text));
    }
    String toText(Object* owner) const override
    {
        return static_cast<ObjectPropValue*>(owner)->getValueText();
    }
};

} // namespace

void ObjectPropValue::declareFields(ObjectFields& fields)
{
    fields.addLong("m_value", &ObjectPropValue::m_value);
    fields.addString("m_text", &ObjectPropValue::m_text);
    // Applies to the field added last, so it must directly follow the line that adds m_text.
    fields.getField(fields.getFieldCount() - 1)->setAccess(std::make_shared<ValueTextAccess>());
    fields.addVector("m_parts", "Object", &ObjectPropValue::m_parts);
}

Enum* RecordReader::enumOf(const ClassFieldInfo& field, const ObjectFields& record)
{
    // The enumeration tied to the field itself wins. Otherwise its name is looked up in the
    // record's namespace, at reading time, so the enumeration may be declared after the record.
    // Null means the number is shown without a name.
    if (Enum* e = field.getEnum())
        return e;
    if (field.getEnumName().isEmpty())
        return nullptr;
    Namespace* ns = record.getNamespace();
    return ns ? ns->getEnum(field.getEnumName()) : nullptr;
}

std::uint64_t RecordReader::readRecord(const ObjectFields& type, const RecordData& data,
                                       const std::uint8_t* p, ObjectVector* out, int depth)
{
    // A null vector asks for the length only and is passed on as a null RecordOut.
    if (!out)
        return readRecordTo(type, data, p, nullptr, depth);
    RecordOut to(out);
    return readRecordTo(type, data, p, &to, depth);
}

// Reads the fields in their declared order and answers how many bytes the record takes. Nested
// records come back here with a greater depth through TypeRecord, each with a frame of its own.
std::uint64_t RecordReader::readRecordTo(const ObjectFields& type, const RecordData& data,
                                         const std::uint8_t* p, RecordOut* out, int depth)
{
    // Stops definitions that contain themselves, which the data could otherwise drive until the
    // stack runs out.
    if (depth > kMaxDepth)
        throw EFormat(String::format("records nested deeper than %d at offset 0x%llx", kMaxDepth,
                                     static_cast<unsigned long long>(data.offsetOf(p))));
    // A union, a variable record and one without a size are measured by their fields instead.
    const bool fixed = !type.isVariableSize() && !type.isUnion() && type.getSize() >= 0;
    // The whole record must be there before a field is shown, and when only the length is wanted
    // that settles it without reading fields. For partial data the check waits until after the
    // loop, so that the fields that do fit are shown before the error.
    if (fixed && !(out && data.isPartial())) {
        data.require(p, static_cast<std::uint64_t>(type.getSize()), type.getName().c_str());
        if (!out)
            return static_cast<std::uint64_t>(type.getSize());
    }
    // Only a tree makes value objects, so lines and measuring need no block. The holder drops the
    // reader's reference on return and on an exception alike; the values made so far keep the
    // block alive.
    RecordValues::Held values(out && out->getNode() ? RecordValues::create(type) : nullptr);
    RecordFrame frame{type, p, depth, {}, values.get()};
    const std::uint8_t* cursor = p;
    // Kept apart from the cursor because fields may overlap or go backwards: a 4-byte field at 0
    // followed by a 1-byte field at 2 leaves the cursor at 3 but the record's reach at 4.
    const std::uint8_t* furthest = p;
    for (int i = 0; i < type.getFieldCount(); ++i) {
        const ClassFieldInfo& field = *type.getField(i);
        const TypeBase* fieldType = field.getType();
        if (!fieldType)
            throw IllegalStateException("field " + field.getName() + " of " + type.getName() +
                                        " has no type");
        // A field without an offset follows the one declared before it, even if that one was
        // placed by an offset. In a union each such field starts at the beginning.
        const std::uint8_t* start = cursor;
        if (field.getOffset() >= 0) {
            // Checked before the pointer is formed, so that it cannot point past the data.
            data.require(p, static_cast<std::uint64_t>(field.getOffset()), field.getName().c_str());
            start = p + field.getOffset();
        } else if (type.isUnion()) {
            start = p;
        }
        // Pushed for each field, shown or not, so that an index into fieldStarts is also the
        // field's index in the record.
        frame.fieldStarts.push_back(start);
        // A number not shown is measured by its size alone.
        const std::uint64_t n = out || !measuredBySize(*fieldType)
                                    ? readValue(*fieldType, data, frame, start, field.getName(),
                                                out ? enumOf(field, type) : nullptr, out)
                                    : static_cast<std::uint64_t>(fieldType->getSize());
        // Also covers a number that was only measured, and it keeps the cursor inside the data for
        // the next field.
        data.require(start, n, field.getName().c_str());
        cursor = start + n;
        furthest = std::max(furthest, cursor);
    }
    if (fixed)
        data.require(p, static_cast<std::uint64_t>(type.getSize()), type.getName().c_str());
    // A fixed record takes its declared size even if its fields end earlier: fields covering 10
    // bytes of a 12-byte record still answer 12, which steps over the rest.
    return fixed ? static_cast<std::uint64_t>(type.getSize()) : static_cast<std::uint64_t>(furthest - p);
}

std::uint64_t RecordReader::readValue(const TypeBase& type, const RecordData& data, const RecordFrame& frame,
                                      const std::uint8_t* p, const String& name, Enum* enumeration,
                                      RecordOut* out)
{
    // A layout reads itself. Flags and plain types have no reading method of their own and are
    // handled by the functions above.
    switch (type.getRecordForm()) {
    case TypeBase::RecordForm::Layout:
        return static_cast<const TypeLayout&>(type).readValue(data, frame, p, name, enumeration, out);
    case TypeBase::RecordForm::Flags:
        return readFlags(static_cast<const TypeFlags&>(type), data, p, name, enumeration, out);
    case TypeBase::RecordForm::Plain:
        break;
    }
    return readBasic(type, data, frame, p, name, enumeration, out);
}

bool RecordReader::holdsCount(const TypeBase& type)
{
    // Limits counts, conditions and selectors to what readUnsigned can deliver as one number of 1
    // to 8 bytes.
    const bool number =
        type.getRecordForm() == TypeBase::RecordForm::Flags || isIntegerKind(type.getBasicKind());
    return number && type.getSize() > 0 && type.getSize() <= 8;
}

// Reads the field again from the data instead of keeping its value, so it works the same when
// nothing is shown. The result is unsigned: a 2-byte count of 0xFFFF means 65535 even if the
// field's type is signed.
std::uint64_t RecordReader::fieldValue(const RecordData& data, const RecordFrame& frame, int fieldIndex)
{
    // Only fields whose start is already noted can be used, so a count must be declared before the
    // array that needs it.
    if (fieldIndex < 0 || static_cast<std::size_t>(fieldIndex) >= frame.fieldStarts.size())
        throw IllegalStateException(String::format("field %d is not an earlier field of %s", fieldIndex,
                                                   frame.type.getName().c_str()));
    const ClassFieldInfo& field = *frame.type.getField(fieldIndex);
    const TypeBase* type = field.getType();
    if (!type || !holdsCount(*type))
        throw IllegalStateException("field " + field.getName() + " of " + frame.type.getName() +
                                    " does not hold a number");
    return data.readUnsigned(frame.fieldStarts[static_cast<std::size_t>(fieldIndex)], type->getSize(),
                             field.getName().c_str());
}

void TypeRecord::setDefinition(ObjectFields* definition)
{
    m_definition = definition;
    // The type goes by its definition's name, or "record" while it has none.
    m_name = definition ? definition->getName() : String("record");
}

int TypeRecord::getSize() const
{
    const ObjectFields* d = m_definition.get();
    // -1 tells callers that the length is known only from the data; readElements then goes through
    // the elements one by one.
    if (!d || d->isVariableSize() || d->isUnion() || d->getSize() < 0)
        return -1;
    return d->getSize();
}

std::uint64_t TypeRecord::readValue(const RecordData& data, const RecordFrame& frame, const std::uint8_t* p,
                                    const String& name, Enum*, RecordOut* out) const
{
    if (!m_definition)
        throw IllegalStateException("record field " + name + " has no definition");
    if (!out)
        return RecordReader::readRecordTo(*m_definition, data, p, nullptr, frame.depth + 1);
    // The members appear under a group with the field's name. The nested record builds a new
    // frame, so its counts refer to its own fields, not to those of the record around it.
    RecordOut group = out->addGroup(name);
    return RecordReader::readRecordTo(*m_definition, data, p, &group, frame.depth + 1);
}

TypeArray::TypeArray(Ref<TypeBase> element, int count) : TypeArray()
{
    if (!element)
        throw NullPointerException("TypeArray: no element type");
    if (count < 0)
        throw IllegalArgumentException(String::format("TypeArray: count %d", count));
    // The name below is taken from m_element, since the parameter is empty after the move. Four
    // ints are named "int[4]".
    m_element = std::move(element);
    m_count = count;
    // An array of no fixed length (a Java array type) is written "int[]".
    m_name = m_element->getName() + (count == 0 ? String("[]") : "[" + String::valueOf(count) + "]");
}

int TypeArray::getSize() const
{
    // An element of unknown size makes the array's size unknown as well.
    const int element = m_element ? m_element->getSize() : -1;
    return element < 0 ? -1 : element * m_count;
}

std::uint64_t TypeArray::readValue(const RecordData& data, const RecordFrame& frame, const std::uint8_t* p,
                                   const String& name, Enum*, RecordOut* out) const
{
    return readElements(*m_element, static_cast<std::uint64_t>(m_count), data, frame, p, name, out);
}

// Shared by arrays of fixed and of counted length. Characters become one string and bytes one
// binary object; other elements are read in turn. Answers the bytes taken.
std::uint64_t TypeArray::readElements(const TypeBase& element, std::uint64_t count, const RecordData& data,
                                      const RecordFrame& frame, const std::uint8_t* p, const String& name,
                                      RecordOut* out)
{
    // No element takes less than a byte to be believed: this bounds what a count from the
    // data can make us build.
    if (count > data.left(p))
        throw EFormat(String::format("%s: %llu elements at offset 0x%llx, only %llu bytes left", name.c_str(),
                                     static_cast<unsigned long long>(count),
                                     static_cast<unsigned long long>(data.offsetOf(p)),
                                     static_cast<unsigned long long>(data.left(p))));
    const bool plain = element.getRecordForm() == TypeBase::RecordForm::Plain;
    const BasicType kind = element.getBasicKind();
    if (plain && kind == BasicType::Char && element.getSize() == 1) {
        data.require(p, count, name.c_str());
        if (out) {
            const auto* text = reinterpret_cast<const char*>(p);
            // The text stops at the first zero, but the field keeps its full length: "abc" in a
            // field of 8 shows three characters and takes 8 bytes. strnlen also copes with a field
            // that has no zero.
            const std::size_t length = count > 0 ? strnlen(text, static_cast<std::size_t>(count)) : 0;
            out->addString(name, String(text, length));
        }
        return count;
    }
    if (plain && kind == BasicType::Char && element.getSize() == 2) {
        // Here the count is in 16-bit units, so 5 of them take 10 bytes.
        const std::uint64_t bytes = checkedProduct(count, 2, data, p, name);
        if (out)
            out->addString(name, decodeUtf16(data, p, count));
        return bytes;
    }
    // One object for the whole run, since a value for each byte would make large data very costly
    // to show.
    if (plain && kind == BasicType::Byte) {
        data.require(p, count, name.c_str());
        if (out)
            out->add(make<ObjectBinaryVector>(name, p, static_cast<std::uint32_t>(data.offsetOf(p)),
                                              static_cast<std::uint32_t>(count),
                                              Ref<Interface>(data.getOwner())));
        return count;
    }
    const int fixed = element.getSize();
    // When only measuring, elements of equal size need no visit: 1000 of 12 bytes are 12000 bytes,
    // checked once.
    if (fixed >= 0 && !out) {
        return checkedProduct(count, static_cast<std::uint64_t>(fixed), data, p, name);
    }
    // Stays empty when measuring, and then the elements are given a null output too.
    std::optional<RecordOut> group;
    if (out)
        group = out->addGroup(name);
    RecordOut* node = group ? &*group : nullptr;
    std::uint64_t total = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint8_t* at = p + total;
        const String elementName =
            out ? String::format("[%llu]", static_cast<unsigned long long>(i)) : String();
        // The elements get the frame of the record that holds the array, so an element type can
        // use that record's earlier fields. No enumeration is passed on, so numbers in arrays are
        // shown without constant names.
        const std::uint64_t n = RecordReader::readValue(element, data, frame, at, elementName, nullptr, node);
        data.require(at, n, name.c_str());
        // Each element starts where the one before it ended, which allows for elements of varying
        // length.
        total += n;
    }
    return total;
}

TypeVarArray::TypeVarArray(Ref<TypeBase> element, int countField) : TypeVarArray()
{
    if (!element)
        throw NullPointerException("TypeVarArray: no element type");
    m_element = std::move(element);
    // An index into the fields of the record that holds the array; the type is therefore tied to
    // that record's field order.
    m_countField = countField;
    m_name = m_element->getName() + "[]";
}

// Looks up both names at once, so the element type and the count field must already be known to
// the record. A wrong name fails at declaration and not later while reading data.
Ref<TypeVarArray> TypeVarArray::create(const ObjectFields& record, std::string_view elementType,
                                       std::string_view countField)
{
    TypeBase* element = record.findType(elementType);
    if (!element)
        throw IllegalArgumentException("no type " + String(elementType) + " for an array of " +
                                       record.getName());
    const int index = record.findFieldIndex(countField);
    if (index < 0)
        throw IllegalArgumentException("no count field " + String(countField) + " in " + record.getName());
    return make<TypeVarArray>(Ref<TypeBase>(element), index);
}

void TypeVarArray::setSlots(int unusedSlots, std::vector<std::uint8_t> twoSlotTags)
{
    if (unusedSlots < 0)
        throw IllegalArgumentException(String::format("TypeVarArray: %d unused slots", unusedSlots));
    // From now on the count means numbered slots, not elements; readSlots explains the numbering.
    m_slots = true;
    m_unusedSlots = unusedSlots;
    m_twoSlotTags = std::move(twoSlotTags);
}

std::uint64_t TypeVarArray::readValue(const RecordData& data, const RecordFrame& frame, const std::uint8_t* p,
                                      const String& name, Enum*, RecordOut* out) const
{
    if (!m_element)
        throw IllegalStateException("array " + name + " has no element type");
    // The count is read from the data on each call, so one type object serves any number of
    // records.
    const std::uint64_t count = RecordReader::fieldValue(data, frame, m_countField);
    if (m_slots)
        return readSlots(count, data, frame, p, name, out);
    return TypeArray::readElements(*m_element, count, data, frame, p, name, out);
}

// Slots are numbered from m_unusedSlots up to the count, and an element whose first byte is in
// m_twoSlotTags takes up two numbers. With one unused slot, a count of 4 and a two-slot element
// first, the elements are [1] and [3], and there are no others.
std::uint64_t TypeVarArray::readSlots(std::uint64_t count, const RecordData& data, const RecordFrame& frame,
                                      const std::uint8_t* p, const String& name, RecordOut* out) const
{
    const auto unused = static_cast<std::uint64_t>(m_unusedSlots);
    // Keeps the subtraction below from wrapping: a count of 0 with one unused slot gives an end of
    // 1 and no elements.
    const std::uint64_t end = std::max(count, unused);
    // Every element starts with its tag byte, which bounds what a count can make us build.
    if (end - unused > data.left(p))
        throw EFormat(String::format("%s: %llu slots at offset 0x%llx, only %llu bytes left", name.c_str(),
                                     static_cast<unsigned long long>(end - unused),
                                     static_cast<unsigned long long>(data.offsetOf(p)),
                                     static_cast<unsigned long long>(data.left(p))));
    std::optional<RecordOut> group;
    if (out)
        group = out->addGroup(name);
    RecordOut* node = group ? &*group : nullptr;
    std::uint64_t total = 0;
    for (std::uint64_t slot = unused; slot < end;) {
        const std::uint8_t* at = p + total;
        // Only looked at, not consumed: the element is read from the same position and includes
        // its tag.
        const auto tag = static_cast<std::uint8_t>(data.readUnsigned(at, 1, name.c_str()));
        const String elementName =
            out ? String::format("[%llu]", static_cast<unsigned long long>(slot)) : String();
        const std::uint64_t n =
            RecordReader::readValue(*m_element, data, frame, at, elementName, nullptr, node);
        data.require(at, n, name.c_str());
        total += n;
        const bool wide = std::find(m_twoSlotTags.begin(), m_twoSlotTags.end(), tag) != m_twoSlotTags.end();
        // Advances the numbering, not the position in the data; a two-slot element may step past
        // the end, which the loop's condition allows for.
        slot += wide ? 2 : 1;
    }
    return total;
}

std::uint64_t TypeCString::readValue(const RecordData& data, const RecordFrame&, const std::uint8_t* p,
                                     const String& name, Enum*, RecordOut* out) const
{
    const auto left = static_cast<std::size_t>(data.left(p));
    // The search is bounded by the bytes left, so a string without its zero is reported and not
    // read past the data.
    const void* zero = left > 0 ? std::memchr(p, 0, left) : nullptr;
    if (!zero)
        throw EFormat(String::format("string %s at offset 0x%llx has no terminating zero", name.c_str(),
                                     static_cast<unsigned long long>(data.offsetOf(p))));
    const auto length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - p);
    if (out)
        out->addString(name, String(reinterpret_cast<const char*>(p), length));
    // The terminating zero belongs to the field: "abc" takes 4 bytes.
    return length + 1;
}

std::uint64_t TypeWString::readValue(const RecordData& data, const RecordFrame&, const std::uint8_t* p,
                                     const String& name, Enum*, RecordOut* out) const
{
    // Whole units only: an odd last byte cannot hold a terminator.
    const std::uint64_t units = data.left(p) / 2;
    std::uint64_t length = 0;
    while (length < units && loadUnsigned<std::uint16_t>(p + 2 * length, orderOf(data)) != 0)
        ++length;
    if (length == units)
        throw EFormat(String::format("string %s at offset 0x%llx has no terminating zero", name.c_str(),
                                     static_cast<unsigned long long>(data.offsetOf(p))));
    if (out)
        out->addString(name, decodeUtf16(data, p, length));
    // Length and terminator in bytes: three units take 2 * (3 + 1) = 8.
    return 2 * (length + 1);
}

void TypePadding::setAlignment(int alignment)
{
    // Zero must be refused because readValue divides by the alignment.
    if (alignment <= 0)
        throw IllegalArgumentException(String::format("padding to %d", alignment));
    m_alignment = alignment;
}

std::uint64_t TypePadding::readValue(const RecordData& data, const RecordFrame&, const std::uint8_t* p,
                                     const String& name, Enum*, RecordOut* out) const
{
    const auto align = static_cast<std::uint64_t>(m_alignment);
    // Counted from the beginning of the data, not of the record. At position 6 with an alignment
    // of 4, two bytes are used and two are skipped; at position 8 none.
    const std::uint64_t used = static_cast<std::uint64_t>(p - data.begin()) % align;
    // Padding that the end of the data cuts short is accepted as far as it goes, so a last record
    // without its padding still reads.
    const std::uint64_t pad = std::min<std::uint64_t>(used == 0 ? 0 : align - used, data.left(p));
    if (out)
        out->addText(name, static_cast<std::int64_t>(pad),
                     String::format("%llu bytes", static_cast<unsigned long long>(pad)));
    return pad;
}

void TypeUnion::setSelectorType(Ref<TypeBase> type)
{
    // The selector is read as one number, so it must fit in 8 bytes. No type at all is allowed and
    // means a selector of one byte.
    if (type && (type->getSize() <= 0 || type->getSize() > 8))
        throw IllegalArgumentException("union selector of type " + type->getName());
    m_selectorType = std::move(type);
}

int TypeUnion::select(std::uint64_t value) const
{
    // The first match wins if a value is listed twice. Constants are compared as 64-bit patterns,
    // because the selector was read unsigned.
    for (const Selection& s : m_selections)
        if (static_cast<std::uint64_t>(s.value) == value)
            return s.alternative;
    return m_default;
}

// Chooses one member of the definition by a selector and reads only that one, under the union's
// own name. The length is that of the chosen member, not of the longest.
std::uint64_t TypeUnion::readValue(const RecordData& data, const RecordFrame& frame, const std::uint8_t* p,
                                   const String& name, Enum*, RecordOut* out) const
{
    const ObjectFields* definition = getDefinition();
    if (!definition)
        throw IllegalStateException("union " + name + " has no definition");
    std::uint64_t selector = 0;
    // The selector comes either from an earlier field of the surrounding record or from the
    // union's own bytes at m_selectorOffset. In the second case it is not consumed: the member
    // starts at p as well.
    if (m_selectorField >= 0) {
        selector = RecordReader::fieldValue(data, frame, m_selectorField);
    } else {
        const int size = m_selectorType ? m_selectorType->getSize() : 1;
        data.require(p, static_cast<std::uint64_t>(m_selectorOffset), name.c_str());
        selector = data.readUnsigned(p + m_selectorOffset, size, name.c_str());
    }
    // Alternatives are numbered from 1, so 1 means field 0 of the definition, and 0 or less means
    // none.
    const int alternative = select(selector);
    if (m_required && (alternative <= 0 || alternative > definition->getFieldCount()))
        throw EFormat(String::format("%s at offset 0x%llx: no alternative for the selector 0x%llx",
                                     name.c_str(), static_cast<unsigned long long>(data.offsetOf(p)),
                                     static_cast<unsigned long long>(selector)));
    // An optional choice without a match takes no bytes, and the next field starts at the same
    // place. The output says so, to keep the unknown selector visible.
    if (alternative <= 0 || alternative > definition->getFieldCount()) {
        if (out)
            out->addText(
                name, static_cast<std::int64_t>(selector),
                String::format("no alternative for 0x%llx", static_cast<unsigned long long>(selector)));
        return 0;
    }
    // Checked here because the member is read directly, without passing through readRecordTo;
    // unions nested in unions would otherwise escape the limit.
    if (frame.depth + 1 > RecordReader::kMaxDepth)
        throw EFormat(String::format("records nested deeper than %d at offset 0x%llx",
                                     RecordReader::kMaxDepth,
                                     static_cast<unsigned long long>(data.offsetOf(p))));
    const ClassFieldInfo& member = *definition->getField(alternative - 1);
    // The new frame has no noted field starts, so a member that itself refers to an earlier field
    // is refused by fieldValue(). A member that is a record gets its own frame and is not
    // affected.
    RecordFrame inner{*definition, p, frame.depth + 1, {}};
    return RecordReader::readValue(*member.getType(), data, inner, p, name,
                                   out ? RecordReader::enumOf(member, *definition) : nullptr, out);
}

TypeOptional::TypeOptional(Ref<TypeBase> inner, int conditionField, std::uint64_t mask) : TypeOptional()
{
    if (!inner)
        throw NullPointerException("TypeOptional: no inner type");
    m_inner = std::move(inner);
    // The index of an earlier field in the same record, whose bits under the mask decide whether
    // this one is present.
    m_field = conditionField;
    m_mask = mask;
    m_name = m_inner->getName() + "?";
}

Ref<TypeOptional> TypeOptional::create(const ObjectFields& record, Ref<TypeBase> inner,
                                       std::string_view conditionField, std::uint64_t mask)
{
    // The condition field must be declared before this call, since its index is looked up now.
    const int index = record.findFieldIndex(conditionField);
    if (index < 0)
        throw IllegalArgumentException("no condition field " + String(conditionField) + " in " +
                                       record.getName());
    return make<TypeOptional>(std::move(inner), index, mask);
}

std::uint64_t TypeOptional::readValue(const RecordData& data, const RecordFrame& frame, const std::uint8_t* p,
                                      const String& name, Enum* enumeration, RecordOut* out) const
{
    if (!m_inner)
        throw IllegalStateException("optional field " + name + " has no type");
    // One bit of the mask is enough: with a mask of 0x4, flags of 0x6 mean present and 0x3 absent.
    // An absent field takes no bytes and leaves no trace in the output.
    if ((RecordReader::fieldValue(data, frame, m_field) & m_mask) == 0)
        return 0;
    return RecordReader::readValue(*m_inner, data, frame, p, name, enumeration, out);
}

void TypeAsciiOctal::setWidth(int width)
{
    // 21 octal digits already exceed 64 bits.
    if (width <= 0 || width > 21)
        throw IllegalArgumentException(String::format("octal field of width %d", width));
    // The width is kept as the type's size, since the field takes that many bytes however few
    // digits it holds.
    m_size = width;
}

std::uint64_t TypeAsciiOctal::readValue(const RecordData& data, const RecordFrame&, const std::uint8_t* p,
                                        const String& name, Enum*, RecordOut* out) const
{
    const auto width = static_cast<std::uint64_t>(m_size);
    data.require(p, width, name.c_str());
    std::uint64_t i = 0;
    // Numbers may be padded with leading spaces; these are skipped and not shown.
    while (i < width && p[i] == ' ')
        ++i;
    const std::uint64_t first = i;
    // Stops at the first byte that is not an octal digit, usually a space or a zero. At three bits
    // a digit, the 21 digits setWidth permits make 63 bits. A field without digits counts as 0.
    std::uint64_t value = 0;
    for (; i < width && p[i] >= '0' && p[i] <= '7'; ++i)
        value = value * 8 + (p[i] - '0');
    if (out) {
        const String digits(reinterpret_cast<const char*>(p + first), static_cast<std::size_t>(i - first));
        // Shows the digits as written and then their decimal value: "644" becomes "644 (420)".
        out->addText(name, static_cast<std::int64_t>(value),
                     digits + " (" + String::valueOf(static_cast<unsigned long long>(value)) + ")");
    }
    return width;
}

// A filetime counts steps of 100 nanoseconds from 1601, 10000 to the millisecond.
// 116444736000000000 gives 11644473600000 milliseconds and so 0, the start of 1970; earlier times
// come out negative.
std::int64_t TypeWinNTFiletime::toMillis(std::uint64_t filetime)
{
    constexpr std::int64_t kMillisFrom1601To1970 = 11644473600000LL;
    // The division is done unsigned, and its result fits a signed number even for the largest
    // filetime. Converting first would turn large values negative.
    return static_cast<std::int64_t>(filetime / 10000) - kMillisFrom1601To1970;
}

std::uint64_t TypeWinNTFiletime::readValue(const RecordData& data, const RecordFrame&, const std::uint8_t* p,
                                           const String& name, Enum*, RecordOut* out) const
{
    // Taken as a single 8-byte number in the data's byte order.
    const std::uint64_t filetime = data.readUnsigned(p, 8, name.c_str());
    if (out)
        out->add(make<ObjectPropDate>(name, make<Date>(toMillis(filetime))));
    return 8;
}

// Apart from Enum, the classes registered here are the ones whose ClassRecord is instantiated at
// the end of the file; a new type needs an entry in both places.
void registerRecordClasses()
{
    registerClass<Enum>();
    registerClass<ObjectPropValue>();
    registerClass<TypeLayout>();
    registerClass<TypeRecord>();
    registerClass<TypeArray>();
    registerClass<TypeVarArray>();
    registerClass<TypeCString>();
    registerClass<TypeWString>();
    registerClass<TypePadding>();
    registerClass<TypeUnion>();
    registerClass<TypeOptional>();
    registerClass<TypeAsciiOctal>();
    registerClass<TypeWinNTFiletime>();
}

} // namespace olv

// Explicit instantiations, which place the members of these templates in this file's object code.
template class olv::ClassRecord<olv::ObjectPropValue>;
template class olv::ClassRecord<olv::TypeLayout>;
template class olv::ClassRecord<olv::TypeRecord>;
template class olv::ClassRecord<olv::TypeArray>;
template class olv::ClassRecord<olv::TypeVarArray>;
template class olv::ClassRecord<olv::TypeCString>;
template class olv::ClassRecord<olv::TypeWString>;
template class olv::ClassRecord<olv::TypePadding>;
template class olv::ClassRecord<olv::TypeUnion>;
template class olv::ClassRecord<olv::TypeOptional>;
template class olv::ClassRecord<olv::TypeAsciiOctal>;
template class olv::ClassRecord<olv::TypeWinNTFiletime>;
