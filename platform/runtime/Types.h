// Type descriptors: what a declared field or a record member holds. Basic types are shared
// instances found by name (TypeBase::getBasicType); constructed types (objects of a class,
// lists of a class, flag words with bit fields) are made per field.
#pragma once

#include "DataObject.h"
#include "Enum.h"

#include <vector>

namespace olv {

enum class BasicType {
    Void,
    Boolean,
    Byte,
    Char,
    AsciiChar,
    Short,
    Word,
    Integer,
    Dword,
    Long,
    Float,
    Double,
    String,
    Date,
    Time,
    Timestamp,
    Object,
    Reference,
    Interface,
    List,
    Vector,
    Binary,
    Flags,
    Token,
    Pointer,
    Other
};

class TypeBase : public Extends<TypeBase, DataObject> {
public:
    static constexpr const char* s_className = "TypeBase";

    TypeBase() = default;
    TypeBase(String name, BasicType basic, int size)
        : m_name(std::move(name)), m_basic(static_cast<int>(basic)), m_size(size)
    {}

    const String& getName() const { return m_name; }
    BasicType getBasicKind() const { return static_cast<BasicType>(m_basic); }
    // Bytes one value takes in a record; -1 when it varies.
    virtual int getSize() const { return m_size; }
    // How a record read takes a value of this type: as a plain number or character, by the
    // type's own reading (TypeLayout), or as a flag word (TypeFlags). Asked for every field a
    // record read meets, so it is answered without a cast.
    enum class RecordForm { Plain, Layout, Flags };
    virtual RecordForm getRecordForm() const { return RecordForm::Plain; }
    String toString() const override { return m_name; }
    bool equals(const Object* other) const override;
    int hashCode() const override { return m_name.hashCode(); }
    // Whether two types, none or both alike, are the same type.
    static bool same(const TypeBase* a, const TypeBase* b) { return a == b || (a && b && a->equals(b)); }

    // The shared descriptor of a basic type ("int", "byte", "word", "dword", "long", "short",
    // "char", "boolean", "float", "double", "String", "Date", "Time", "Timestamp", "void", ...),
    // or none for an unknown name.
    static Ref<TypeBase> getBasicType(std::string_view name);
    // Adds a shared descriptor under its name (formats add "Guid" and the like).
    static void registerBasicType(Ref<TypeBase> type);

    static void declareFields(ObjectFields& fields);

protected:
    String m_name;
    int m_basic = static_cast<int>(BasicType::Other);
    int m_size = 0;
};

// A field that holds an object of a class (or, for lists and vectors, objects of a class).
class TypeObject : public Extends<TypeObject, TypeBase> {
public:
    static constexpr const char* s_className = "TypeObject";
    static constexpr const char* s_name = "Object";
    TypeObject() : Extends("Object", BasicType::Object, 8) {}
    TypeObject(BasicType basic, String className);
    const String& getClassName() const { return m_className; }
    void setClassName(String name) { m_className = std::move(name); }
    bool equals(const Object* other) const override;
    static void declareFields(ObjectFields& fields);

private:
    String m_className;
};

// A flag word (byte, word or dword) cut into named bit fields from bit 0 upwards.
class TypeFlags : public Extends<TypeFlags, TypeBase> {
public:
    static constexpr const char* s_className = "TypeFlags";
    RecordForm getRecordForm() const override { return RecordForm::Flags; }
    struct Bitfield {
        String name;
        int shift;
        int width;
        Ref<Enum> enumeration; // none: the bits show as a number
    };

    TypeFlags() : Extends("dword", BasicType::Flags, 4) {}
    // "byte", "word" or "dword".
    void setType(std::string_view storage);
    void addBitfield(String name, int width);
    void addBitfieldEnum(String name, int width, Enum* enumeration);
    const std::vector<Bitfield>& getBitfields() const { return m_bitfields; }
    unsigned getBits(std::uint32_t word, int index) const;
    std::uint32_t setBits(std::uint32_t word, int index, unsigned value) const;

private:
    std::vector<Bitfield> m_bitfields;
    int m_nextBit = 0;
};

void registerTypeClasses();

} // namespace olv

extern template class olv::ClassRecord<olv::TypeBase>;
extern template class olv::ClassRecord<olv::TypeObject>;
extern template class olv::ClassRecord<olv::TypeFlags>;
