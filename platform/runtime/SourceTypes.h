// Descriptors of the types written in source and found in images: the code model's builders
// make them (the parser, the name undecorator, the type-library reader) and the formatters
// print them. Each renders as the type is written and saves through its field list.
#pragma once

#include "Collections.h"
#include "Types.h"

namespace olv {

// A pointer: the pointed-to type and the number of '*' (depth 1 for T*). Pointers of the
// 32-bit images and sources these types describe take four bytes.
class TypePointer : public Extends<TypePointer, TypeBase> {
public:
    static constexpr const char* s_className = "TypePointer";
    TypePointer() : Extends("pointer", BasicType::Pointer, 4) {}
    explicit TypePointer(Ref<TypeBase> type, int depth = 1);

    TypeBase* getType() const { return m_type.get(); }
    void setType(Ref<TypeBase> type) { m_type = std::move(type); }
    int getDepth() const { return m_depth; }
    // Throws IllegalArgumentException below 1.
    void setDepth(int depth);
    // The pointed-to type's text (empty without one) and one '*' per level: "char**".
    String toString() const override;
    bool equals(const Object* other) const override;
    int hashCode() const override;
    static void declareFields(ObjectFields& fields);

private:
    Ref<TypeBase> m_type;
    int m_depth = 1;
};

// A reference to a class by its name (a Java object type): it renders as the name.
class TypeReference : public Extends<TypeReference, TypeBase> {
public:
    static constexpr const char* s_className = "TypeReference";
    TypeReference() : Extends("", BasicType::Reference, 4) {}
    explicit TypeReference(String className) : Extends(std::move(className), BasicType::Reference, 4) {}
    void setClassName(String name) { m_name = std::move(name); }
};

// The type of a virtual table: the interface it implements, by the interface's name.
class TypeInterface : public Extends<TypeInterface, TypeBase> {
public:
    static constexpr const char* s_className = "TypeInterface";
    TypeInterface() : Extends("", BasicType::Reference, 4) {}
    explicit TypeInterface(String name) : Extends(std::move(name), BasicType::Reference, 4) {}
};

// A C++ reference to a type: "int&".
class TypeCppReference : public Extends<TypeCppReference, TypeBase> {
public:
    static constexpr const char* s_className = "TypeCppReference";
    TypeCppReference() : Extends("reference", BasicType::Reference, 4) {}
    explicit TypeCppReference(Ref<TypeBase> type) : TypeCppReference() { m_type = std::move(type); }

    TypeBase* getType() const { return m_type.get(); }
    void setType(Ref<TypeBase> type) { m_type = std::move(type); }
    String toString() const override;
    bool equals(const Object* other) const override;
    int hashCode() const override;
    static void declareFields(ObjectFields& fields);

private:
    Ref<TypeBase> m_type;
};

// A block of bytes of a named kind ("FunctionPointer", "Variant", a structure's name); size -1
// when it is not known.
class TypeBinary : public Extends<TypeBinary, TypeBase> {
public:
    static constexpr const char* s_className = "TypeBinary";
    TypeBinary() : Extends("binary", BasicType::Binary, -1) {}
    TypeBinary(String className, int size) : TypeBinary() { setClass(std::move(className), size); }
    // Names the kind of data and its size in bytes (0 or -1: not known).
    void setClass(String className, int size = 0);
    const String& getClassName() const { return m_name; }
    bool equals(const Object* other) const override;
};

// An instance of a template: its name and argument types, "Vector<int, String>".
class TypeTemplate : public Extends<TypeTemplate, TypeBase> {
public:
    static constexpr const char* s_className = "TypeTemplate";
    TypeTemplate() : Extends("", BasicType::Other, -1) {}
    explicit TypeTemplate(String name) : Extends(std::move(name), BasicType::Other, -1) {}

    void setName(String name) { m_name = std::move(name); }
    // Appends an argument; none stands for an argument of unknown type and renders empty.
    void addArgument(Ref<TypeBase> type);
    int getArgumentCount() const;
    // The argument at the index, or none outside the list.
    TypeBase* getArgument(int index) const;
    String toString() const override;
    bool equals(const Object* other) const override;
    static void declareFields(ObjectFields& fields);

private:
    Ref<VectorObject> m_arguments;
};

// A COBOL picture: the picture string as written ("9(5)", "S9(3)V99", "X(10)"), the character
// positions it describes and whether the item is stored in binary. It renders as the clause,
// "PIC 9(5) BINARY".
class TypePIC : public Extends<TypePIC, TypeBase> {
public:
    static constexpr const char* s_className = "TypePIC";
    TypePIC() : Extends("PIC", BasicType::Other, 1) {}

    void init(String picture, int length, bool binary);
    const String& getPicture() const { return m_picture; }
    // Character positions of a displayed value.
    int getLength() const { return m_length; }
    bool isBinary() const { return m_binary; }
    // Bytes of storage: the length, or for binary items 1, 2, 4 or 8 by the number of digits (by
    // the length for a picture of no digits).
    int getSize() const override;

    // The character positions a picture string describes: one per symbol, a repeat count in
    // parentheses for the symbol before it; "V", "P" and "S" take none. Counts beyond the range
    // of int stop at INT_MAX. Digits alone (the 9s, with their repeats) when `digitsOnly`.
    static int countPositions(std::string_view picture, bool digitsOnly = false);

    String toString() const override;
    bool equals(const Object* other) const override;
    int hashCode() const override;
    static void declareFields(ObjectFields& fields);

private:
    String m_picture;
    int m_length = 1;
    bool m_binary = false;
};

// Registers the descriptors with the runtime (called with the other type classes).
void registerSourceTypeClasses();

} // namespace olv

extern template class olv::ClassRecord<olv::TypePointer>;
extern template class olv::ClassRecord<olv::TypeReference>;
extern template class olv::ClassRecord<olv::TypeInterface>;
extern template class olv::ClassRecord<olv::TypeCppReference>;
extern template class olv::ClassRecord<olv::TypeBinary>;
extern template class olv::ClassRecord<olv::TypeTemplate>;
extern template class olv::ClassRecord<olv::TypePIC>;
