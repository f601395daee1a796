// Reading binary records declared with ObjectFields (addByte, addRecord, addField, ...), and the
// constructed field types they use: nested records, fixed and counted arrays, zero-terminated
// strings, padding, unions chosen by a selector, ASCII octal numbers and Windows file times.
//
// Every byte a read looks at is checked against the end of the data it was given: a record
// that does not fit raises EFormat naming the offset, and a count taken from the data never
// exceeds the bytes left, so a truncated or hostile file fails cleanly.
#pragma once

#include "Collections.h"
#include "Namespace.h"
#include "ObjectFields.h"
#include "ObjectProps.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace olv {

// The bytes a record read may look at, their byte order, where they stand in the parsed data
// (for messages) and the object that owns them (held by the views a read makes).
class RecordData {
public:
    RecordData(std::span<const std::uint8_t> bytes, bool bigEndian, std::uint64_t origin = 0,
               Ref<Interface> owner = nullptr)
        : m_begin(bytes.data()), m_end(bytes.data() + bytes.size()), m_bigEndian(bigEndian), m_origin(origin),
          m_owner(std::move(owner))
    {}

    // For views that show a cut record as far as it goes: a fixed record is then read field
    // by field instead of being refused as a whole, and every node is in its parent before
    // it is filled, so the fields read before an EFormat stay in the output.
    RecordData& setPartial(bool on)
    {
        m_partial = on;
        return *this;
    }
    bool isPartial() const { return m_partial; }

    const std::uint8_t* begin() const { return m_begin; }
    const std::uint8_t* end() const { return m_end; }
    bool isBigEndian() const { return m_bigEndian; }
    Interface* getOwner() const { return m_owner.get(); }
    // Where p stands in the parsed data.
    std::uint64_t offsetOf(const std::uint8_t* p) const
    {
        return m_origin + static_cast<std::uint64_t>(p - m_begin);
    }
    // Bytes from p (inside the data or at its end) to the end.
    std::uint64_t left(const std::uint8_t* p) const { return static_cast<std::uint64_t>(m_end - p); }
    // Throws EFormat unless n bytes at p lie inside the data.
    void require(const std::uint8_t* p, std::uint64_t n, const char* what) const
    {
        if (n > left(p))
            throwPastEnd(p, n, what);
    }
    // An unsigned value of 1, 2, 4 or 8 bytes at p in the data's byte order.
    std::uint64_t readUnsigned(const std::uint8_t* p, int size, const char* what) const;
    [[noreturn]] void throwPastEnd(const std::uint8_t* p, std::uint64_t n, const char* what) const;

private:
    const std::uint8_t* m_begin;
    const std::uint8_t* m_end;
    bool m_bigEndian;
    std::uint64_t m_origin;
    Ref<Interface> m_owner;
    bool m_partial = false;
};

// Where each field of a record read so far began; kept in place for the usual records of a
// few dozen fields, as every record read makes one.
class FieldStarts {
public:
    std::size_t size() const { return m_size; }
    const std::uint8_t* operator[](std::size_t i) const
    {
        return m_size <= kInPlace ? m_inPlace[i] : m_more[i];
    }
    void push_back(const std::uint8_t* p)
    {
        if (m_size < kInPlace) {
            m_inPlace[m_size] = p;
        } else {
            if (m_size == kInPlace)
                m_more.assign(m_inPlace.begin(), m_inPlace.end());
            m_more.push_back(p);
        }
        ++m_size;
    }

private:
    static constexpr std::size_t kInPlace = 32;
    std::array<const std::uint8_t*, kInPlace> m_inPlace{};
    std::vector<const std::uint8_t*> m_more;
    std::size_t m_size = 0;
};

class RecordValues;

// What a record read shows, kept as lines until the read is done: a text at its depth, or a
// property object that shows itself. Whole-tree views take these in place of the property
// objects, which a record of numbers then does not make.
class RecordLines {
public:
    // The text of a new line at `depth`, to be appended to until the next line is begun.
    std::string& beginLine(int depth)
    {
        m_entries.push_back({depth, m_text.size(), nullptr});
        return m_text;
    }
    void addObject(int depth, Ref<Object> property);
    void writeTo(PropertyLineSink& sink) const;
    // Empties the lines, keeping their room for the next record.
    void clear()
    {
        m_text.clear();
        m_entries.clear();
    }

private:
    struct Entry {
        int depth;
        std::size_t begin;
        Ref<Object> object;
    };
    std::string m_text;
    std::vector<Entry> m_entries;
};

// Where a record read puts what it shows: property objects added to a vector, or lines.
class RecordOut {
public:
    explicit RecordOut(ObjectVector* node) : m_node(node) {}
    RecordOut(RecordLines& lines, int depth) : m_lines(&lines), m_depth(depth) {}

    // The vector the properties go into; none when they are written as lines.
    ObjectVector* getNode() const { return m_node; }
    void add(Ref<Object> property);
    // A property whose value shows as `valueText`: "name = valueText".
    void addText(const String& name, std::int64_t value, const String& valueText);
    // A text value, "name = value".
    void addString(const String& name, const String& value);
    // A number shown as ObjectPropValue shows it; its object, when one is made, made in
    // `values` when given.
    void addNumber(const String& name, std::int64_t value, int size, Enum* enumeration, bool character,
                   RecordValues* values);
    // A named group of properties (a nested record, an array): a vector added here, or the
    // name's line; answers where the group's properties go.
    RecordOut addGroup(const String& name);

private:
    ObjectVector* m_node = nullptr;
    RecordLines* m_lines = nullptr;
    int m_depth = 0;
};

// One record being read: its type, its first byte and where each field read so far began, so
// that a later field can use an earlier one's value (an array's count, a union's selector);
// and, while a tree is read, the block its number values are made in (or none).
struct RecordFrame {
    const ObjectFields& type;
    const std::uint8_t* start;
    int depth;
    FieldStarts fieldStarts;
    RecordValues* values = nullptr;
};

// A field value read from a record: a number (with its enumeration constant or bit fields in
// its text), a character or a count. Bit fields show as its parts.
class ObjectPropValue : public Extends<ObjectPropValue, ObjectProp> {
public:
    static constexpr const char* s_className = "ObjectPropValue";
    ObjectPropValue() = default;
    ObjectPropValue(String name, std::int64_t value, String text)
        : Extends(std::move(name)), m_value(value), m_text(std::move(text))
    {}
    // A number of `size` bytes whose text is made when asked, not while a tree is read:
    // "0x001a (26)", the enumeration's constant in place of the decimal value when it names
    // it, and for a character the character after it.
    ObjectPropValue(String name, std::int64_t value, int size, Enum* enumeration, bool character)
        : Extends(std::move(name)), m_value(value), m_size(static_cast<std::uint8_t>(size)),
          m_character(character), m_enum(enumeration)
    {}
    std::int64_t getValue() const { return m_value; }
    String getValueText() const override;
    // "name = value", made in one piece.
    String toString() const override;
    // The text as given, in place of one made from the number.
    void setValueText(String text)
    {
        m_text = std::move(text);
        m_size = 0;
        m_enum = nullptr;
    }
    VectorObject* getParts() const { return m_parts.get(); }
    void addPart(Ref<Object> part);
    static void declareFields(ObjectFields& fields);

private:
    void appendValueText(std::string& text) const;

    std::int64_t m_value = 0;
    String m_text;
    // A number's text not made yet: its size (0: the text is m_text) and how it shows.
    std::uint8_t m_size = 0;
    bool m_character = false;
    Ref<Enum> m_enum;
    Ref<VectorObject> m_parts;
};

class RecordReader {
public:
    // Nesting beyond this is taken for a hostile file rather than followed.
    static constexpr int kMaxDepth = 64;

    // Reads the record at p: adds one property per field to `out` when given, and answers
    // the record's size (the declared size of a fixed record, the measured one otherwise).
    static std::uint64_t readRecord(const ObjectFields& type, const RecordData& data, const std::uint8_t* p,
                                    ObjectVector* out, int depth = 0);
    // The same with what the record shows put into `out` (as objects or as lines) when given.
    static std::uint64_t readRecordTo(const ObjectFields& type, const RecordData& data, const std::uint8_t* p,
                                      RecordOut* out, int depth = 0);
    // Reads one value of any record field type at p; answers its size.
    static std::uint64_t readValue(const TypeBase& type, const RecordData& data, const RecordFrame& frame,
                                   const std::uint8_t* p, const String& name, Enum* enumeration,
                                   RecordOut* out);
    // Whether a field of this type can give a counted array its count: a number or a flag word
    // of 1 to 8 bytes.
    static bool holdsCount(const TypeBase& type);
    // The value of an earlier field of the frame's record, read as unsigned.
    static std::uint64_t fieldValue(const RecordData& data, const RecordFrame& frame, int fieldIndex);
    // The enumeration a field shows its value through, or none.
    static Enum* enumOf(const ClassFieldInfo& field, const ObjectFields& record);
};

// Base of the field types that know how to measure and show themselves.
class TypeLayout : public Extends<TypeLayout, TypeBase> {
public:
    static constexpr const char* s_className = "TypeLayout";
    using Extends::Extends;
    RecordForm getRecordForm() const override { return RecordForm::Layout; }
    // Measures the value at p; with `out`, also adds its property named `name`.
    virtual std::uint64_t readValue(const RecordData& data, const RecordFrame& frame, const std::uint8_t* p,
                                    const String& name, Enum* enumeration, RecordOut* out) const = 0;
};

// A nested record of a declared type.
class TypeRecord : public Extends<TypeRecord, TypeLayout> {
public:
    static constexpr const char* s_className = "TypeRecord";
    TypeRecord() : Extends("record", BasicType::Other, -1) {}
    explicit TypeRecord(ObjectFields* definition) : TypeRecord() { setDefinition(definition); }
    void setDefinition(ObjectFields* definition);
    ObjectFields* getDefinition() const { return m_definition.get(); }
    // The name the type shows, where the definition's own name is not the record's (the field
    // list of a parsed class).
    void setName(String name) { m_name = std::move(name); }
    int getSize() const override;
    std::uint64_t readValue(const RecordData& data, const RecordFrame& frame, const std::uint8_t* p,
                            const String& name, Enum* enumeration, RecordOut* out) const override;

private:
    Ref<ObjectFields> m_definition;
};

// `count` consecutive elements. Arrays of "char" and "jchar" show as text, arrays of "byte"
// as a binary block.
class TypeArray : public Extends<TypeArray, TypeLayout> {
public:
    static constexpr const char* s_className = "TypeArray";
    TypeArray() : Extends("array", BasicType::Other, -1) {}
    TypeArray(Ref<TypeBase> element, int count);
    TypeBase* getElementType() const { return m_element.get(); }
    int getCount() const { return m_count; }
    int getSize() const override;
    std::uint64_t readValue(const RecordData& data, const RecordFrame& frame, const std::uint8_t* p,
                            const String& name, Enum* enumeration, RecordOut* out) const override;

    // Reads `count` elements at p (shared with the counted array).
    static std::uint64_t readElements(const TypeBase& element, std::uint64_t count, const RecordData& data,
                                      const RecordFrame& frame, const std::uint8_t* p, const String& name,
                                      RecordOut* out);

protected:
    Ref<TypeBase> m_element;
    int m_count = 0;
};

// An array whose element count is the value of an earlier field of the same record.
class TypeVarArray : public Extends<TypeVarArray, TypeLayout> {
public:
    static constexpr const char* s_className = "TypeVarArray";
    TypeVarArray() : Extends("vararray", BasicType::Other, -1) {}
    TypeVarArray(Ref<TypeBase> element, int countField);
    // The element type by name (the record's namespace first, then the basic types) and the
    // count field by name, both looked up in `record`, which must declare the count first.
    static Ref<TypeVarArray> create(const ObjectFields& record, std::string_view elementType,
                                    std::string_view countField);
    TypeBase* getElementType() const { return m_element.get(); }
    int getCountField() const { return m_countField; }
    // Makes the count one of slots rather than elements, as in class-file constant pools: the
    // first `unusedSlots` slots are counted but not stored, and an element whose first byte
    // is one of `twoSlotTags` fills two slots. Elements are named by their slot number.
    void setSlots(int unusedSlots, std::vector<std::uint8_t> twoSlotTags);
    bool countsSlots() const { return m_slots; }
    std::uint64_t readValue(const RecordData& data, const RecordFrame& frame, const std::uint8_t* p,
                            const String& name, Enum* enumeration, RecordOut* out) const override;

private:
    std::uint64_t readSlots(std::uint64_t count, const RecordData& data, const RecordFrame& frame,
                            const std::uint8_t* p, const String& name, RecordOut* out) const;

    Ref<TypeBase> m_element;
    int m_countField = -1;
    bool m_slots = false;
    int m_unusedSlots = 0;
    std::vector<std::uint8_t> m_twoSlotTags;
};

// A zero-terminated string of 8-bit characters.
class TypeCString : public Extends<TypeCString, TypeLayout> {
public:
    static constexpr const char* s_className = "TypeCString";
    TypeCString() : Extends("cstring", BasicType::String, -1) {}
    std::uint64_t readValue(const RecordData& data, const RecordFrame& frame, const std::uint8_t* p,
                            const String& name, Enum* enumeration, RecordOut* out) const override;
};

// A zero-terminated string of 16-bit characters (UTF-16 in the data's byte order), shown as
// UTF-8.
class TypeWString : public Extends<TypeWString, TypeLayout> {
public:
    static constexpr const char* s_className = "TypeWString";
    TypeWString() : Extends("wstring", BasicType::String, -1) {}
    std::uint64_t readValue(const RecordData& data, const RecordFrame& frame, const std::uint8_t* p,
                            const String& name, Enum* enumeration, RecordOut* out) const override;
};

// Skips to the next multiple of the alignment, counted from the first byte of the outermost
// record read. Padding needs no bytes of its own: at the end of the data it stops there.
class TypePadding : public Extends<TypePadding, TypeLayout> {
public:
    static constexpr const char* s_className = "TypePadding";
    TypePadding() : Extends("padding", BasicType::Other, -1) {}
    explicit TypePadding(int alignment) : TypePadding() { setAlignment(alignment); }
    void setAlignment(int alignment);
    int getAlignment() const { return m_alignment; }
    std::uint64_t readValue(const RecordData& data, const RecordFrame& frame, const std::uint8_t* p,
                            const String& name, Enum* enumeration, RecordOut* out) const override;

private:
    int m_alignment = 4;
};

// One alternative of a union record, chosen by a selector value: read at an offset from the
// field's first byte (0 by default) or taken from an earlier field of the same record. The
// selection table maps values to alternatives counted from 1; other values take the default
// (0: none, and the field is empty).
class TypeUnion : public Extends<TypeUnion, TypeRecord> {
public:
    static constexpr const char* s_className = "TypeUnion";
    TypeUnion() = default;
    void setSelectorType(Ref<TypeBase> type);
    void setSelectorOffset(int offset) { m_selectorOffset = offset; }
    void setSelectorField(int index) { m_selectorField = index; }
    void addSelection(std::int64_t value, int alternative) { m_selections.push_back({value, alternative}); }
    void setDefaultSelection(int alternative) { m_default = alternative; }
    // With this on, a selector value that picks no alternative is a fault of the data
    // (EFormat), for formats where the rest cannot be read without knowing the size.
    void setSelectionRequired(bool on) { m_required = on; }
    // The alternative a selector value picks (0: none).
    int select(std::uint64_t value) const;
    int getSize() const override { return -1; }
    std::uint64_t readValue(const RecordData& data, const RecordFrame& frame, const std::uint8_t* p,
                            const String& name, Enum* enumeration, RecordOut* out) const override;

private:
    struct Selection {
        std::int64_t value;
        int alternative;
    };
    Ref<TypeBase> m_selectorType;
    int m_selectorOffset = 0;
    int m_selectorField = -1;
    std::vector<Selection> m_selections;
    int m_default = 0;
    bool m_required = false;
};

// A field present only when an earlier field of the same record has a bit of a mask set (the
// font of a dialog template after the DS_SETFONT style); absent, it takes no bytes and shows
// nothing.
class TypeOptional : public Extends<TypeOptional, TypeLayout> {
public:
    static constexpr const char* s_className = "TypeOptional";
    TypeOptional() : Extends("optional", BasicType::Other, -1) {}
    TypeOptional(Ref<TypeBase> inner, int conditionField, std::uint64_t mask);
    // The inner type by name and the condition field by name, both looked up in `record`,
    // which must declare the condition first.
    static Ref<TypeOptional> create(const ObjectFields& record, Ref<TypeBase> inner,
                                    std::string_view conditionField, std::uint64_t mask);
    TypeBase* getInnerType() const { return m_inner.get(); }
    std::uint64_t readValue(const RecordData& data, const RecordFrame& frame, const std::uint8_t* p,
                            const String& name, Enum* enumeration, RecordOut* out) const override;

private:
    Ref<TypeBase> m_inner;
    int m_field = -1;
    std::uint64_t m_mask = 0;
};

// A number written as ASCII octal digits in a field of fixed width (tar headers), with
// leading blanks and ended by a blank or a zero byte.
class TypeAsciiOctal : public Extends<TypeAsciiOctal, TypeLayout> {
public:
    static constexpr const char* s_className = "TypeAsciiOctal";
    TypeAsciiOctal() : Extends("octal", BasicType::Other, 0) {}
    explicit TypeAsciiOctal(int width) : TypeAsciiOctal() { setWidth(width); }
    void setWidth(int width);
    std::uint64_t readValue(const RecordData& data, const RecordFrame& frame, const std::uint8_t* p,
                            const String& name, Enum* enumeration, RecordOut* out) const override;
};

// A Windows FILETIME: 100-nanosecond steps since 1601-01-01 UTC in 64 bits, shown as a date.
class TypeWinNTFiletime : public Extends<TypeWinNTFiletime, TypeLayout> {
public:
    static constexpr const char* s_className = "TypeWinNTFiletime";
    TypeWinNTFiletime() : Extends("filetime", BasicType::Timestamp, 8) {}
    // Milliseconds since 1970 of a FILETIME value.
    static std::int64_t toMillis(std::uint64_t filetime);
    std::uint64_t readValue(const RecordData& data, const RecordFrame& frame, const std::uint8_t* p,
                            const String& name, Enum* enumeration, RecordOut* out) const override;
};

void registerRecordClasses();

} // namespace olv

extern template class olv::ClassRecord<olv::ObjectPropValue>;
extern template class olv::ClassRecord<olv::TypeLayout>;
extern template class olv::ClassRecord<olv::TypeRecord>;
extern template class olv::ClassRecord<olv::TypeArray>;
extern template class olv::ClassRecord<olv::TypeVarArray>;
extern template class olv::ClassRecord<olv::TypeCString>;
extern template class olv::ClassRecord<olv::TypeWString>;
extern template class olv::ClassRecord<olv::TypePadding>;
extern template class olv::ClassRecord<olv::TypeUnion>;
extern template class olv::ClassRecord<olv::TypeOptional>;
extern template class olv::ClassRecord<olv::TypeAsciiOctal>;
extern template class olv::ClassRecord<olv::TypeWinNTFiletime>;
