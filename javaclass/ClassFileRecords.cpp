#include "javaclass/ClassFileRecords.h"

#include "platform/runtime/Namespace.h"
#include "platform/runtime/RecordDeclarations.h"
#include "platform/runtime/RecordTypes.h"

#include <array>
#include <utility>

namespace olv::javaclass {

namespace {

constexpr const char* kNamespace = "JavaClass";

constexpr std::array<const char*, kClassFileRecordCount> kRecordNames = {
    "FileHeader",
    "Interfaces",
    "JavaCode_Exception",
    "Code_LineNumber",
    "Code_LocalVariable",
    "Code_ExceptionTable",
    "Methods",
    "MethodInfo",
    "Attributes",
    "AttributeInfo",
    "FieldInfo",
    "Fields",
    "ClassHeader",
    "ConstantPool_Info",
    "CONSTANT_Class_info",
    "CONSTANT_Fieldref_info",
    "CONSTANT_Methodref_info",
    "CONSTANT_InterfaceMethodref_info",
    "CONSTANT_String_info",
    "CONSTANT_Integer_info",
    "CONSTANT_Float_info",
    "CONSTANT_Long_info",
    "CONSTANT_Double_info",
    "CONSTANT_NameAndType_info",
    "CONSTANT_Utf8_info",
    "CONSTANT_MethodHandle_info",
    "CONSTANT_MethodType_info",
    "CONSTANT_Dynamic_info",
    "CONSTANT_InvokeDynamic_info",
    "CONSTANT_Module_info",
    "CONSTANT_Package_info",
    "ConstantPool_Union",
    "ConstantPool_Object",
    "LineNumberTable_attribute",
    "LocalVariableTable_attribute",
    "Exceptions_attribute",
    "SourceFile_attribute",
    "Code_attribute",
    "ConstantValue_attribute",
    "AttributeInfoVar",
    "FieldInfoVar",
    "MethodInfoVar",
    "Class",
    "JavaClass_File",
};

// Tags in the order of ConstantType (Fieldref before String), which is also the order of the
// union's members: the eleven tags of the first class-file versions, then those added later.
struct TagRow {
    const char* name;
    std::uint8_t tag;
    const char* member;
    ClassFileRecord record;
};
constexpr TagRow kConstantTypes[] = {
    {"CONSTANT_Utf8", CONSTANT_Utf8, "utf8_const", ClassFileRecord::CONSTANT_Utf8_info},
    {"CONSTANT_Integer", CONSTANT_Integer, "integer_const", ClassFileRecord::CONSTANT_Integer_info},
    {"CONSTANT_Float", CONSTANT_Float, "float_const", ClassFileRecord::CONSTANT_Float_info},
    {"CONSTANT_Long", CONSTANT_Long, "long_const", ClassFileRecord::CONSTANT_Long_info},
    {"CONSTANT_Double", CONSTANT_Double, "double_const", ClassFileRecord::CONSTANT_Double_info},
    {"CONSTANT_Class", CONSTANT_Class, "class_const", ClassFileRecord::CONSTANT_Class_info},
    {"CONSTANT_Fieldref", CONSTANT_Fieldref, "fieldref_const", ClassFileRecord::CONSTANT_Fieldref_info},
    {"CONSTANT_String", CONSTANT_String, "string_const", ClassFileRecord::CONSTANT_String_info},
    {"CONSTANT_Methodref", CONSTANT_Methodref, "methodref_const", ClassFileRecord::CONSTANT_Methodref_info},
    {"CONSTANT_InterfaceMethodref", CONSTANT_InterfaceMethodref, "interface_methodref_const",
     ClassFileRecord::CONSTANT_InterfaceMethodref_info},
    {"CONSTANT_NameAndType", CONSTANT_NameAndType, "name_and_type_const",
     ClassFileRecord::CONSTANT_NameAndType_info},
    {"CONSTANT_MethodHandle", CONSTANT_MethodHandle, "method_handle_const",
     ClassFileRecord::CONSTANT_MethodHandle_info},
    {"CONSTANT_MethodType", CONSTANT_MethodType, "method_type_const",
     ClassFileRecord::CONSTANT_MethodType_info},
    {"CONSTANT_Dynamic", CONSTANT_Dynamic, "dynamic_const", ClassFileRecord::CONSTANT_Dynamic_info},
    {"CONSTANT_InvokeDynamic", CONSTANT_InvokeDynamic, "invoke_dynamic_const",
     ClassFileRecord::CONSTANT_InvokeDynamic_info},
    {"CONSTANT_Module", CONSTANT_Module, "module_const", ClassFileRecord::CONSTANT_Module_info},
    {"CONSTANT_Package", CONSTANT_Package, "package_const", ClassFileRecord::CONSTANT_Package_info},
};
constexpr std::pair<const char*, int> kAccessFlags[] = {
    {"ACC_PUBLIC", 1},   {"ACC_PRIVATE", 2},     {"ACC_PROTECTED", 4},   {"ACC_STATIC", 8},
    {"ACC_FINAL", 16},   {"ACC_SUPER", 32},      {"ACC_VOLATILE", 64},   {"ACC_TRANSIENT", 128},
    {"ACC_NATIVE", 256}, {"ACC_INTERFACE", 512}, {"ACC_ABSTRACT", 1024}, {"ACC_STRICT", 2048},
};

using Records = std::array<Ref<ObjectFields>, kClassFileRecordCount>;

class Declarations {
public:
    Declarations() { declareAll(); }
    ObjectFields* get(ClassFileRecord record) const { return m_records[index(record)].get(); }

private:
    static std::size_t index(ClassFileRecord record) { return static_cast<std::size_t>(record); }

    // A new declaration with the record's name, size and flags (variable records: size -1).
    ObjectFields& begin(ClassFileRecord record, int size, int flags = 0)
    {
        auto fields = make<ObjectFields>(kRecordNames[index(record)]);
        fields->setNamespace(kNamespace);
        fields->setSize(size);
        fields->setRecordFlags(flags);
        m_records[index(record)] = fields;
        return *fields;
    }
    ObjectFields& variable(ClassFileRecord record) { return begin(record, -1, kRecordVariable); }
    ObjectFields& withBase(ClassFileRecord record, int size, ClassFileRecord base)
    {
        ObjectFields& f = size < 0 ? variable(record) : begin(record, size);
        f.addAllFields(*get(base));
        return f;
    }
    void end(ClassFileRecord record) { get(record)->registerTypeRecord(); }

    static void addAccessFlags(ObjectFields& f)
    {
        addFlagsField(f, "access_flags", 0, "word", "AccessFlags");
    }

    void declareAll();
    void declareHeaders();
    void declareConstants();
    void declareConstantPool();
    void declareAttributes();
    void declareClass();

    Records m_records;
};

void Declarations::declareAll()
{
    declareHeaders();
    declareConstants();
    declareConstantPool();
    declareAttributes();
    declareClass();
}

void Declarations::declareHeaders()
{
    using R = ClassFileRecord;
    ObjectFields& header = begin(R::FileHeader, 10);
    header.addDword("magic", 0).addWord("minor_version", 4).addWord("major_version", 6);
    header.addWord("constant_pool_count", 8);
    end(R::FileHeader);
    variable(R::Interfaces).addWord("interfaces_count", 0);
    end(R::Interfaces);
    ObjectFields& exception = begin(R::JavaCode_Exception, 8);
    exception.addShort("start_pc", 0)
        .addShort("end_pc", 2)
        .addShort("handler_pc", 4)
        .addWord("catch_type", 6);
    end(R::JavaCode_Exception);
    begin(R::Code_LineNumber, 4).addShort("start_pc", 0).addShort("line_number", 2);
    end(R::Code_LineNumber);
    ObjectFields& local = begin(R::Code_LocalVariable, 10);
    local.addShort("start_pc", 0).addWord("length", 2).addWord("name_index", 4);
    local.addWord("descriptor_index", 6).addWord("index", 8);
    end(R::Code_LocalVariable);
    variable(R::Code_ExceptionTable).addWord("exception_table_length", 0);
    end(R::Code_ExceptionTable);
    variable(R::Methods).addWord("methods_count", 0);
    end(R::Methods);
    ObjectFields& method = variable(R::MethodInfo);
    addAccessFlags(method);
    method.addWord("name_index", 2).addWord("descriptor_index", 4);
    end(R::MethodInfo);
    variable(R::Attributes).addWord("attributes_count", 0);
    end(R::Attributes);
    variable(R::AttributeInfo).addWord("attribute_name_index", 0).addDword("attribute_length", 2);
    end(R::AttributeInfo);
    ObjectFields& field = variable(R::FieldInfo);
    auto accessFlags = make<Enum>("AccessFlags");
    for (const auto& [name, value] : kAccessFlags)
        accessFlags->addValue(name, value);
    field.getNamespace()->addEnum(accessFlags);
    addAccessFlags(field);
    field.addWord("name_index", 2).addWord("descriptor_index", 4);
    end(R::FieldInfo);
    variable(R::Fields).addWord("fields_count", 0);
    end(R::Fields);
    ObjectFields& classHeader = begin(R::ClassHeader, 6);
    addAccessFlags(classHeader);
    classHeader.addWord("this_class", 2).addWord("super_class", 4);
    end(R::ClassHeader);
}

void Declarations::declareConstants()
{
    using R = ClassFileRecord;
    ObjectFields& info = begin(R::ConstantPool_Info, 1);
    auto constantType = make<Enum>("ConstantType");
    for (const TagRow& row : kConstantTypes)
        constantType->addValue(row.name, row.tag);
    info.getNamespace()->addEnum(constantType);
    info.addByte("tag", 0).setEnum("", "ConstantType");
    end(R::ConstantPool_Info);

    const auto entry = [&](R record, int size) -> ObjectFields& {
        return withBase(record, size, R::ConstantPool_Info);
    };
    entry(R::CONSTANT_Class_info, 3).addWord("name_index", 1);
    end(R::CONSTANT_Class_info);
    for (R ref :
         {R::CONSTANT_Fieldref_info, R::CONSTANT_Methodref_info, R::CONSTANT_InterfaceMethodref_info}) {
        entry(ref, 5).addWord("class_index", 1).addWord("name_and_type_index", 3);
        end(ref);
    }
    entry(R::CONSTANT_String_info, 3).addWord("string_index", 1);
    end(R::CONSTANT_String_info);
    for (R number : {R::CONSTANT_Integer_info, R::CONSTANT_Float_info}) {
        entry(number, 5).addDword("bytes", 1);
        end(number);
    }
    for (R number : {R::CONSTANT_Long_info, R::CONSTANT_Double_info}) {
        entry(number, 9).addDword("high_bytes", 1).addDword("low_bytes", 5);
        end(number);
    }
    entry(R::CONSTANT_NameAndType_info, 5).addWord("name_index", 1).addWord("descriptor_index", 3);
    end(R::CONSTANT_NameAndType_info);
    ObjectFields& utf8 = entry(R::CONSTANT_Utf8_info, -1);
    utf8.addWord("length", 1);
    addCountedArray(utf8, "bytes", "char", "length");
    end(R::CONSTANT_Utf8_info);
    entry(R::CONSTANT_MethodHandle_info, 4).addByte("reference_kind", 1).addWord("reference_index", 2);
    end(R::CONSTANT_MethodHandle_info);
    entry(R::CONSTANT_MethodType_info, 3).addWord("descriptor_index", 1);
    end(R::CONSTANT_MethodType_info);
    for (R dynamic : {R::CONSTANT_Dynamic_info, R::CONSTANT_InvokeDynamic_info}) {
        entry(dynamic, 5).addWord("bootstrap_method_attr_index", 1).addWord("name_and_type_index", 3);
        end(dynamic);
    }
    for (R named : {R::CONSTANT_Module_info, R::CONSTANT_Package_info}) {
        entry(named, 3).addWord("name_index", 1);
        end(named);
    }
}

void Declarations::declareConstantPool()
{
    using R = ClassFileRecord;
    ObjectFields& members = begin(R::ConstantPool_Union, -1, kRecordVariable | kRecordUnion);
    for (const TagRow& row : kConstantTypes)
        members.addRecord(row.member, get(row.record), -1);
    end(R::ConstantPool_Union);

    auto info = make<TypeUnion>();
    info->setDefinition(get(R::ConstantPool_Union));
    info->setSelectorType(TypeBase::getBasicType("byte"));
    int member = 1;
    for (const TagRow& row : kConstantTypes)
        info->addSelection(row.tag, member++);
    // An unknown tag leaves the entry's size unknown, and with it everything after it.
    info->setSelectionRequired(true);
    variable(R::ConstantPool_Object).addField("info", info, -1);
    end(R::ConstantPool_Object);
}

void Declarations::declareAttributes()
{
    using R = ClassFileRecord;
    withBase(R::LineNumberTable_attribute, -1, R::AttributeInfo).addWord("line_number_table_length", 6);
    end(R::LineNumberTable_attribute);
    withBase(R::LocalVariableTable_attribute, 18, R::AttributeInfo).addWord("local_variable_table_length", 6);
    end(R::LocalVariableTable_attribute);
    withBase(R::Exceptions_attribute, -1, R::AttributeInfo).addWord("number_of_exceptions", 6);
    end(R::Exceptions_attribute);
    begin(R::SourceFile_attribute, 2).addWord("sourcefile_index", 0);
    end(R::SourceFile_attribute);
    ObjectFields& code = withBase(R::Code_attribute, 14, R::AttributeInfo);
    code.addWord("max_stack", 6).addWord("max_locals", 8).addDword("code_length", 10);
    end(R::Code_attribute);
    withBase(R::ConstantValue_attribute, 8, R::AttributeInfo).addWord("constant_value_index", 6);
    end(R::ConstantValue_attribute);
    addCountedArray(withBase(R::AttributeInfoVar, -1, R::AttributeInfo), "data", "byte", "attribute_length");
    end(R::AttributeInfoVar);
    for (auto [record, base] :
         {std::pair{R::FieldInfoVar, R::FieldInfo}, std::pair{R::MethodInfoVar, R::MethodInfo}}) {
        ObjectFields& member = withBase(record, -1, base);
        member.addWord("attributes_count", -1);
        addCountedArray(member, "attributes", "AttributeInfoVar", "attributes_count");
        end(record);
    }
}

void Declarations::declareClass()
{
    using R = ClassFileRecord;
    ObjectFields& cls = variable(R::Class);
    cls.addRecord("class_header", get(R::ClassHeader), -1);
    cls.addWord("interfaces_count", -1);
    addCountedArray(cls, "interfaces", "word", "interfaces_count");
    cls.addWord("field_count", -1);
    addCountedArray(cls, "fields", "FieldInfoVar", "field_count");
    cls.addWord("method_count", -1);
    addCountedArray(cls, "methods", "MethodInfoVar", "method_count");
    cls.addWord("attributes_count", -1);
    addCountedArray(cls, "attributes", "AttributeInfoVar", "attributes_count");
    end(R::Class);

    ObjectFields& file = withBase(R::JavaClass_File, -1, R::FileHeader);
    auto constants = TypeVarArray::create(file, "ConstantPool_Object", "constant_pool_count");
    // The count includes the unused slot 0, and a long or a double fills two slots.
    constants->setSlots(1, {CONSTANT_Long, CONSTANT_Double});
    file.addField("constants", constants, -1);
    end(R::JavaClass_File);
}

const Declarations& declarations()
{
    static const Declarations d;
    return d;
}

} // namespace

void registerClassFileRecords()
{
    declarations();
}

ObjectFields* classFileRecord(ClassFileRecord record)
{
    return declarations().get(record);
}

int constantEntrySize(std::uint8_t tag, std::uint16_t utf8Length)
{
    switch (tag) {
    case CONSTANT_Utf8:
        return 3 + utf8Length;
    case CONSTANT_Class:
    case CONSTANT_String:
    case CONSTANT_MethodType:
    case CONSTANT_Module:
    case CONSTANT_Package:
        return 3;
    case CONSTANT_MethodHandle:
        return 4;
    case CONSTANT_Integer:
    case CONSTANT_Float:
    case CONSTANT_Fieldref:
    case CONSTANT_Methodref:
    case CONSTANT_InterfaceMethodref:
    case CONSTANT_NameAndType:
    case CONSTANT_Dynamic:
    case CONSTANT_InvokeDynamic:
        return 5;
    case CONSTANT_Long:
    case CONSTANT_Double:
        return 9;
    default:
        return 0;
    }
}

String descriptorTypeName(char c)
{
    if (c < 'A' || c > 'Z')
        return String(std::size_t{1}, c);
    switch (c) {
    case 'B':
        return "byte";
    case 'C':
        return "char";
    case 'D':
        return "double";
    case 'F':
        return "float";
    case 'I':
        return "int";
    case 'J':
        return "long";
    case 'L':
        return "class";
    case 'S':
        return "short";
    case 'V':
        return "void";
    case 'Z':
        return "boolean";
    default:
        return String();
    }
}

} // namespace olv::javaclass
