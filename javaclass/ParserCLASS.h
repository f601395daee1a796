// Reads a class file into the shared code model: one code file holding the file header, the
// constant pool grouped by kind, the imports of the classes its descriptors name and the class
// with its interfaces, fields, methods and attributes. Each method's code is decoded into
// instruction objects beside a decompiled body.
//
// Every read stays inside the data and inside the structure that holds it: a count, length or
// index that does not fit raises EFormat naming the structure and the offset, and the parse
// then leaves nothing half-built behind.
#pragma once

#include "binformats/ParserByteArray.h"
#include "javaclass/ClassDecompiler.h"
#include "javaclass/ClassFileInfo.h"
#include "platform/runtime/HashTable.h"
#include "platform/runtime/TokenDictionary.h"

#include <string_view>
#include <vector>

namespace olv::codemodel {
class ClassC;
class MethodC;
class ObjectFileC;
class VariableC;
} // namespace olv::codemodel

namespace olv::javaclass {

class ParserCLASS : public Extends<ParserCLASS, binformats::ParserByteArray> {
public:
    static constexpr const char* s_className = "ParserCLASS";

    ParserCLASS();
    ~ParserCLASS() override;

    // The class file as a code file, or none when the data is no class file (wrong magic).
    // Throws EFormat for a class file whose structures do not fit or do not parse.
    Ref<Object> parse(const String& name) override;

    TokenDictionary* getDictionary() const { return m_dictionary.get(); }
    // What the last parse read, as the decompiler takes it; none before a parse.
    std::shared_ptr<const ClassFileInfo> getInfo() const { return m_info; }
    // Whether parse decompiles the class into source (on by default). Off, methods keep their
    // decoded instructions and no bodies: how nested classes are read for their outer class.
    void setDecompiling(bool on) { m_decompiling = on; }
    // Parts of the last parse's methods the decompiler could not turn into Java.
    int getDecompileProblems() const { return m_problems; }

    // A class file's contents for the decompiler, read without decompiling; none for data that
    // is no class file. Throws EFormat for a damaged one.
    static std::shared_ptr<const ClassFileInfo> readInfo(const std::uint8_t* data, int size);
    // Classes nested in a class lie beside its file, "Outer$Inner.class": a loader that reads
    // them from that folder; parse uses it for the source's folder.
    static ClassLoader folderLoader(const String& folder);
    // The objects of the constant-pool entries, index i at position i - 1.
    VectorObject* getConstants() const { return m_constants.get(); }

    // The object of a constant-pool entry, made on first use; none outside 1 .. the entry count
    // and for entries that give no object.
    Object* getConstant(int index);
    // The text of a Utf8 entry; for any other index the index in decimal.
    String constantText(int index) const;
    // The name of a Class entry (slashes kept); for any other index the index in decimal.
    String classNameText(int index) const;

    // Descriptors to types of the code model. A class named in a descriptor is imported once.
    // A descriptor that does not parse raises EFormat naming it.
    Ref<TypeBase> makeFieldType(std::string_view descriptor);
    Ref<TypeBase> makeType(std::string_view name, int dimensions);
    Ref<TypeBase> makeBaseType(std::string_view name);
    void addImport(std::string_view className);
    Ref<codemodel::MethodC> makeMethod(std::string_view name, std::string_view descriptor);

private:
    // Where an attribute's bytes lie: its start and the end of its info.
    struct Span {
        int start;
        int end;
    };

    void readFile(const String& name);
    void readConstantPool(int count);
    int readConstantEntry(int index);
    Ref<Object> resolveConstant(int index);
    Ref<Object> resolveClass(int entry);
    Ref<Object> resolveReference(int entry);
    Ref<Object> resolveNameAndType(int entry);
    void groupConstants();
    void readClass();
    void readInterfaces(codemodel::ClassC& cls);
    void readFields(codemodel::ClassC& cls);
    void readMethods(codemodel::ClassC& cls);
    Ref<ObjectVector> readAttributes(int end, bool ofMethod);
    void readAttribute(ObjectVector& attributes, Span span, bool ofMethod);
    void readInfoAttribute(std::string_view name, Span span, bool ofMethod);
    // The member whose attributes are being read: a field, a method, or none for the class.
    MemberInfo* currentMember();
    void readConstantValue(ObjectVector& attributes, Span span);
    void readExceptions(ObjectVector& attributes, Span span);
    void readLineNumbers(ObjectVector& attributes, Span span);
    void readLocalVariables(ObjectVector& attributes, Span span);
    void readCode(ObjectVector& attributes, Span span, bool ofMethod);
    void readExceptionTable(ObjectVector& code, int end);

    // The internal name of a Class entry; empty for any other entry or a name that is no text.
    std::string internalName(int index) const;
    // The entry's offset in the data, checked to hold `size` bytes.
    int entryOffset(int index) const;
    std::uint8_t entryTag(int index) const;
    // Throws EFormat unless `size` bytes at `at` lie before `end`.
    void require(std::int64_t at, std::int64_t size, std::int64_t end, const char* what) const;
    // The record's fields read at `at`, which must lie with the record before `end`.
    int appendFields(ObjectVector& node, int record, int at, int end) const;
    // Records a field or method of the class and makes it the member whose attributes are read.
    void beginMember(bool isMethod, unsigned flags, const String& name, const String& descriptor,
                     Object* model);
    void applyFieldFlags(codemodel::VariableC& field, unsigned flags) const;
    void applyMethodFlags(codemodel::MethodC& method, unsigned flags) const;
    Token tokenOf(std::string_view text);
    static Ref<codemodel::VariableC> newVariable(String name, Ref<TypeBase> type);

    Ref<TokenDictionary> m_dictionary;
    // The offset of each constant-pool entry from the first, index i at position i - 1.
    std::vector<int> m_entryOffsets;
    Ref<VectorObject> m_constants;
    // Entries already resolved (their object may still be none).
    std::vector<bool> m_resolved;
    int m_poolStart = 0;
    // The method whose attributes are being read; none outside a method's attributes.
    codemodel::MethodC* m_currentMethod = nullptr;
    // Reused to build parameter names.
    StringBuffer m_nameBuffer{16};
    // Class name to the import statement already added for it.
    Ref<HashTableString> m_imports;
    Ref<codemodel::ObjectFileC> m_file;
    Ref<ObjectVector> m_groups[6];

    std::shared_ptr<ClassFileInfo> m_info;
    // The member whose attributes are read: index into the fields or methods of m_info.
    int m_memberIndex = -1;
    bool m_memberIsMethod = false;
    int m_thisClass = 0;
    unsigned m_thisFlags = 0;
    // Pool references through the class's own name, until its fields and methods say which are
    // its own (members it only inherits are not).
    std::vector<Ref<Object>> m_ownReferences;
    bool m_decompiling = true;
    int m_problems = 0;
};

} // namespace olv::javaclass

extern template class olv::ClassRecord<olv::javaclass::ParserCLASS>;
