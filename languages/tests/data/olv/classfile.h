// The C twin of classfile.olv: each record as the runtime lays it out, packed, fields in order, bit fields
// from bit 0 of their word, padding as an empty member aligned to its boundary; a
// struct stops at its first field of no fixed size.
#include <stdint.h>

// Describes the pieces of a Java class file: the leading header, the tagged constant pool entries,
// and the class, field, method and attribute records. Many structs end at a count or length, and
// the reader must walk that many items itself before it can place the next struct. Names, classes
// and descriptors are stored as constant pool indexes, so the pool has to be read before the rest
// can be resolved. Class files are big-endian and these are plain integers, so a little-endian
// host must swap each multi-byte member after reading it.
struct __attribute__((packed)) JavaClass_FileHeader {
    uint32_t magic;
    uint16_t minor_version;
    uint16_t major_version;
    uint16_t constant_pool_count;
};

struct __attribute__((packed)) JavaClass_Interfaces {
    uint16_t interfaces_count;
};

// An exception range includes start_pc and excludes end_pc. With 4 and 10, the instruction at 10
// is not covered.
struct __attribute__((packed)) JavaClass_JavaCode_Exception {
    int16_t start_pc;
    int16_t end_pc;
    int16_t handler_pc;
    // Zero is not a pool index here; it marks a handler that takes any exception.
    uint16_t catch_type;
};

struct __attribute__((packed)) JavaClass_Code_LineNumber {
    int16_t start_pc;
    int16_t line_number;
};

struct __attribute__((packed)) JavaClass_Code_LocalVariable {
    int16_t start_pc;
    // Counts bytes of code from start_pc, so 8 with a start of 2 covers positions 2 up to but not
    // including 10.
    uint16_t length;
    uint16_t name_index;
    uint16_t descriptor_index;
    uint16_t index;
};

struct __attribute__((packed)) JavaClass_Code_ExceptionTable {
    uint16_t exception_table_length;
};

struct __attribute__((packed)) JavaClass_Methods {
    uint16_t methods_count;
};

// Stops before the attribute count, at 6 bytes; JavaClass_MethodInfoVar is the same record with
// that count added.
struct __attribute__((packed)) JavaClass_MethodInfo {
    union {
        uint16_t value;
        struct {
        } bits;
    } access_flags;
    uint16_t name_index;
    uint16_t descriptor_index;
};

struct __attribute__((packed)) JavaClass_Attributes {
    uint16_t attributes_count;
};

struct __attribute__((packed)) JavaClass_AttributeInfo {
    uint16_t attribute_name_index;
    // Leaves out the six bytes of this header. An unrecognised attribute can be skipped by moving
    // 6 + attribute_length bytes from its start.
    uint32_t attribute_length;
};

struct __attribute__((packed)) JavaClass_FieldInfo {
    union {
        uint16_t value;
        struct {
        } bits;
    } access_flags;
    uint16_t name_index;
    uint16_t descriptor_index;
};

struct __attribute__((packed)) JavaClass_Fields {
    uint16_t fields_count;
};

struct __attribute__((packed)) JavaClass_ClassHeader {
    union {
        uint16_t value;
        struct {
        } bits;
    } access_flags;
    uint16_t this_class;
    // Zero means no superclass, which holds for java.lang.Object, so check before using it as a
    // pool index.
    uint16_t super_class;
};

// Reads just the tag, which is also the first byte of each CONSTANT struct below. The reader can
// look at it here, choose the matching struct and overlay that on the same address. The entries
// differ in size, so the pool cannot be indexed like an array.
struct __attribute__((packed)) JavaClass_ConstantPool_Info {
    uint8_t tag;
};

struct __attribute__((packed)) JavaClass_CONSTANT_Class_info {
    uint8_t tag;
    uint16_t name_index;
};

struct __attribute__((packed)) JavaClass_CONSTANT_Fieldref_info {
    uint8_t tag;
    uint16_t class_index;
    uint16_t name_and_type_index;
};

struct __attribute__((packed)) JavaClass_CONSTANT_Methodref_info {
    uint8_t tag;
    uint16_t class_index;
    uint16_t name_and_type_index;
};

struct __attribute__((packed)) JavaClass_CONSTANT_InterfaceMethodref_info {
    uint8_t tag;
    uint16_t class_index;
    uint16_t name_and_type_index;
};

struct __attribute__((packed)) JavaClass_CONSTANT_String_info {
    uint8_t tag;
    uint16_t string_index;
};

struct __attribute__((packed)) JavaClass_CONSTANT_Integer_info {
    uint8_t tag;
    uint32_t bytes;
};

struct __attribute__((packed)) JavaClass_CONSTANT_Float_info {
    uint8_t tag;
    // Holds the bit pattern of the float; reinterpret the swapped bits instead of converting the
    // integer's value.
    uint32_t bytes;
};

// Takes 9 bytes but uses up two pool indexes, as does the Double entry. If this one is number 5,
// the next entry is number 7; counting it once misplaces each later reference.
struct __attribute__((packed)) JavaClass_CONSTANT_Long_info {
    uint8_t tag;
    // The upper half comes first: widen it to 64 bits before shifting left by 32, then combine it
    // with low_bytes. Halves of 1 and 2 give 4294967298.
    uint32_t high_bytes;
    uint32_t low_bytes;
};

struct __attribute__((packed)) JavaClass_CONSTANT_Double_info {
    uint8_t tag;
    uint32_t high_bytes;
    uint32_t low_bytes;
};

struct __attribute__((packed)) JavaClass_CONSTANT_NameAndType_info {
    uint8_t tag;
    uint16_t name_index;
    uint16_t descriptor_index;
};

struct __attribute__((packed)) JavaClass_CONSTANT_Utf8_info {
    uint8_t tag;
    // Counts encoded bytes, not characters. The text has no terminator, so this is its only bound,
    // and the next entry starts 3 + length bytes on.
    uint16_t length;
    char bytes[];
};

struct __attribute__((packed)) JavaClass_CONSTANT_MethodHandle_info {
    uint8_t tag;
    // Decides which kind of pool entry reference_index points at, so read it first.
    uint8_t reference_kind;
    uint16_t reference_index;
};

struct __attribute__((packed)) JavaClass_CONSTANT_MethodType_info {
    uint8_t tag;
    uint16_t descriptor_index;
};

struct __attribute__((packed)) JavaClass_CONSTANT_Dynamic_info {
    uint8_t tag;
    // Indexes the class's bootstrap method table, not the constant pool, unlike
    // name_and_type_index beside it.
    uint16_t bootstrap_method_attr_index;
    uint16_t name_and_type_index;
};

struct __attribute__((packed)) JavaClass_CONSTANT_InvokeDynamic_info {
    uint8_t tag;
    uint16_t bootstrap_method_attr_index;
    uint16_t name_and_type_index;
};

struct __attribute__((packed)) JavaClass_CONSTANT_Module_info {
    uint8_t tag;
    uint16_t name_index;
};

struct __attribute__((packed)) JavaClass_CONSTANT_Package_info {
    uint8_t tag;
    uint16_t name_index;
};

// Has no members, so it gives no access to an entry; pick the concrete struct by tag. GNU C gives
// such a type size 0 and C++ gives it size 1, so do not step by sizeof.
union __attribute__((packed)) JavaClass_ConstantPool_Union {
};

struct __attribute__((packed)) JavaClass_ConstantPool_Object {
};

struct __attribute__((packed)) JavaClass_LineNumberTable_attribute {
    uint16_t attribute_name_index;
    uint32_t attribute_length;
    uint16_t line_number_table_length;
};

struct __attribute__((packed)) JavaClass_LocalVariableTable_attribute {
    uint16_t attribute_name_index;
    uint32_t attribute_length;
    uint16_t local_variable_table_length;
};

struct __attribute__((packed)) JavaClass_Exceptions_attribute {
    uint16_t attribute_name_index;
    uint32_t attribute_length;
    uint16_t number_of_exceptions;
};

// Only the two-byte index is declared, without the name and length members that the neighbouring
// attribute structs begin with.
struct __attribute__((packed)) JavaClass_SourceFile_attribute {
    uint16_t sourcefile_index;
};

struct __attribute__((packed)) JavaClass_Code_attribute {
    uint16_t attribute_name_index;
    uint32_t attribute_length;
    uint16_t max_stack;
    uint16_t max_locals;
    // Length in bytes of the bytecode that starts at byte 14. The exception table count comes
    // right after the code, at 14 + code_length.
    uint32_t code_length;
};

struct __attribute__((packed)) JavaClass_ConstantValue_attribute {
    uint16_t attribute_name_index;
    uint32_t attribute_length;
    uint16_t constant_value_index;
};

struct __attribute__((packed)) JavaClass_AttributeInfoVar {
    uint16_t attribute_name_index;
    uint32_t attribute_length;
    // Starts at byte 6 and runs for attribute_length bytes; sizeof does not include it.
    uint8_t data[];
};

struct __attribute__((packed)) JavaClass_FieldInfoVar {
    union {
        uint16_t value;
        struct {
        } bits;
    } access_flags;
    uint16_t name_index;
    uint16_t descriptor_index;
    // The attributes follow directly, each with its own length, so the next field is found only by
    // walking all of them.
    uint16_t attributes_count;
};

struct __attribute__((packed)) JavaClass_MethodInfoVar {
    union {
        uint16_t value;
        struct {
        } bits;
    } access_flags;
    uint16_t name_index;
    uint16_t descriptor_index;
    uint16_t attributes_count;
};

// Joins the class header and the interface list, which are adjacent in the file. The list starts
// at byte 8, and the field count follows it at 8 + 2 * interfaces_count.
struct __attribute__((packed)) JavaClass_Class {
    struct JavaClass_ClassHeader class_header;
    uint16_t interfaces_count;
    uint16_t interfaces[];
};

struct __attribute__((packed)) JavaClass_JavaClass_File {
    uint32_t magic;
    uint16_t minor_version;
    uint16_t major_version;
    // One more than the highest pool index, since index 0 is not used: a count of 10 means indexes
    // 1 to 9.
    uint16_t constant_pool_count;
};
