// The class-file format declared as record types of the runtime's namespace "JavaClass": the
// file header and constant pool, the class with its interfaces, fields, methods and
// attributes, and the code attribute's tables. The viewer shows class files through them and
// the reader steps over structures by their size. All values are big-endian.
#pragma once

#include "platform/runtime/ObjectFields.h"

#include <cstdint>

namespace olv::javaclass {

// The records in their order of declaration.
enum class ClassFileRecord {
    FileHeader,
    Interfaces,
    JavaCode_Exception,
    Code_LineNumber,
    Code_LocalVariable,
    Code_ExceptionTable,
    Methods,
    MethodInfo,
    Attributes,
    AttributeInfo,
    FieldInfo,
    Fields,
    ClassHeader,
    ConstantPool_Info,
    CONSTANT_Class_info,
    CONSTANT_Fieldref_info,
    CONSTANT_Methodref_info,
    CONSTANT_InterfaceMethodref_info,
    CONSTANT_String_info,
    CONSTANT_Integer_info,
    CONSTANT_Float_info,
    CONSTANT_Long_info,
    CONSTANT_Double_info,
    CONSTANT_NameAndType_info,
    CONSTANT_Utf8_info,
    CONSTANT_MethodHandle_info,
    CONSTANT_MethodType_info,
    CONSTANT_Dynamic_info,
    CONSTANT_InvokeDynamic_info,
    CONSTANT_Module_info,
    CONSTANT_Package_info,
    ConstantPool_Union,
    ConstantPool_Object,
    LineNumberTable_attribute,
    LocalVariableTable_attribute,
    Exceptions_attribute,
    SourceFile_attribute,
    Code_attribute,
    ConstantValue_attribute,
    AttributeInfoVar,
    FieldInfoVar,
    MethodInfoVar,
    Class,
    JavaClass_File,
};
inline constexpr int kClassFileRecordCount = static_cast<int>(ClassFileRecord::JavaClass_File) + 1;

// Constant-pool tags (enumeration ConstantType).
enum ConstantTag : std::uint8_t {
    CONSTANT_Utf8 = 1,
    CONSTANT_Integer = 3,
    CONSTANT_Float = 4,
    CONSTANT_Long = 5,
    CONSTANT_Double = 6,
    CONSTANT_Class = 7,
    CONSTANT_String = 8,
    CONSTANT_Fieldref = 9,
    CONSTANT_Methodref = 10,
    CONSTANT_InterfaceMethodref = 11,
    CONSTANT_NameAndType = 12,
    CONSTANT_MethodHandle = 15,
    CONSTANT_MethodType = 16,
    CONSTANT_Dynamic = 17,
    CONSTANT_InvokeDynamic = 18,
    CONSTANT_Module = 19,
    CONSTANT_Package = 20,
};

// Declares and registers every record once per process; later calls change nothing. Safe
// from several threads.
void registerClassFileRecords();
// The declaration of a record (declaring them all first when needed).
ObjectFields* classFileRecord(ClassFileRecord record);

// The bytes a constant-pool entry takes, tag included, for its tag and, for CONSTANT_Utf8, the
// length that follows the tag; 0 for a tag the format does not define.
int constantEntrySize(std::uint8_t tag, std::uint16_t utf8Length);
// Long and double entries fill two slots of the pool.
inline bool isTwoSlotConstant(std::uint8_t tag)
{
    return tag == CONSTANT_Long || tag == CONSTANT_Double;
}

// The type name of a field-descriptor letter: "int" for 'I', "class" for 'L', the empty text
// for another capital letter, and the character itself for anything else.
String descriptorTypeName(char c);

} // namespace olv::javaclass
