// The class-file records as declared, the constant-pool slot rule, the union over the tag
// byte and the descriptor-letter table.
#include "javaclass/ClassFileRecords.h"
#include "javaclass/tests/ClassFileBytes.h"

#include "binformats/ParserByteArray.h"
#include "platform/runtime/Namespace.h"
#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/RuntimeClasses.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::javaclass {
namespace {

using testing::Bytes;

// Checks the declared class-file records against a literal table, then runs the record reader over
// small hand-built byte strings. The table row at position i is compared with the record whose
// enumerator has the value i, so the order of the rows is part of the check, and describe()
// renders each declared field in the same text form the rows use. The suite setup registers the
// runtime classes and then the records once, and the tests share that registered state through the
// JavaClass namespace. The later tests go from declarations to behaviour: how the union picks a
// member, how slots are counted and how counts are bounded by the data.
struct RecordRow {
    const char* name;
    // In the table -1 marks a record without a fixed size. A fixed size is in bytes with no
    // padding after the one-byte tag: CONSTANT_Long_info is 1 + 4 + 4 = 9, and its first dword
    // sits at offset 1.
    int size;
    // In the table, rows of size -1 carry bit 0x08 and rows of fixed size carry 0; the union alone
    // adds 0x10. A record that gains a variable part has to change both columns.
    int flags;
    std::vector<std::string> fields; // "offset name kind"; offset -1 is "next"
};

// Every record in its order. Counts and indexes are unsigned words; the six records of the
// later constant tags sit behind CONSTANT_Utf8_info, before the union that names them.
const RecordRow kRecords[] = {
    {"FileHeader",
     10,
     0,
     {"0 magic dword", "4 minor_version word", "6 major_version word", "8 constant_pool_count word"}},
    {"Interfaces", -1, 0x08, {"0 interfaces_count word"}},
    {"JavaCode_Exception",
     8,
     0,
     {"0 start_pc short", "2 end_pc short", "4 handler_pc short", "6 catch_type word"}},
    {"Code_LineNumber", 4, 0, {"0 start_pc short", "2 line_number short"}},
    {"Code_LocalVariable",
     10,
     0,
     {"0 start_pc short", "2 length word", "4 name_index word", "6 descriptor_index word", "8 index word"}},
    {"Code_ExceptionTable", -1, 0x08, {"0 exception_table_length word"}},
    {"Methods", -1, 0x08, {"0 methods_count word"}},
    {"MethodInfo",
     -1,
     0x08,
     {"0 access_flags flags(AccessFlags)", "2 name_index word", "4 descriptor_index word"}},
    {"Attributes", -1, 0x08, {"0 attributes_count word"}},
    {"AttributeInfo", -1, 0x08, {"0 attribute_name_index word", "2 attribute_length dword"}},
    {"FieldInfo",
     -1,
     0x08,
     {"0 access_flags flags(AccessFlags)", "2 name_index word", "4 descriptor_index word"}},
    {"Fields", -1, 0x08, {"0 fields_count word"}},
    {"ClassHeader", 6, 0, {"0 access_flags flags(AccessFlags)", "2 this_class word", "4 super_class word"}},
    {"ConstantPool_Info", 1, 0, {"0 tag byte(ConstantType)"}},
    {"CONSTANT_Class_info", 3, 0, {"0 tag byte(ConstantType)", "1 name_index word"}},
    {"CONSTANT_Fieldref_info",
     5,
     0,
     {"0 tag byte(ConstantType)", "1 class_index word", "3 name_and_type_index word"}},
    {"CONSTANT_Methodref_info",
     5,
     0,
     {"0 tag byte(ConstantType)", "1 class_index word", "3 name_and_type_index word"}},
    {"CONSTANT_InterfaceMethodref_info",
     5,
     0,
     {"0 tag byte(ConstantType)", "1 class_index word", "3 name_and_type_index word"}},
    {"CONSTANT_String_info", 3, 0, {"0 tag byte(ConstantType)", "1 string_index word"}},
    {"CONSTANT_Integer_info", 5, 0, {"0 tag byte(ConstantType)", "1 bytes dword"}},
    {"CONSTANT_Float_info", 5, 0, {"0 tag byte(ConstantType)", "1 bytes dword"}},
    {"CONSTANT_Long_info", 9, 0, {"0 tag byte(ConstantType)", "1 high_bytes dword", "5 low_bytes dword"}},
    {"CONSTANT_Double_info", 9, 0, {"0 tag byte(ConstantType)", "1 high_bytes dword", "5 low_bytes dword"}},
    {"CONSTANT_NameAndType_info",
     5,
     0,
     {"0 tag byte(ConstantType)", "1 name_index word", "3 descriptor_index word"}},
    {"CONSTANT_Utf8_info", -1, 0x08, {"0 tag byte(ConstantType)", "1 length word", "-1 bytes char[length]"}},
    {"CONSTANT_MethodHandle_info",
     4,
     0,
     {"0 tag byte(ConstantType)", "1 reference_kind byte", "2 reference_index word"}},
    {"CONSTANT_MethodType_info", 3, 0, {"0 tag byte(ConstantType)", "1 descriptor_index word"}},
    {"CONSTANT_Dynamic_info",
     5,
     0,
     {"0 tag byte(ConstantType)", "1 bootstrap_method_attr_index word", "3 name_and_type_index word"}},
    {"CONSTANT_InvokeDynamic_info",
     5,
     0,
     {"0 tag byte(ConstantType)", "1 bootstrap_method_attr_index word", "3 name_and_type_index word"}},
    {"CONSTANT_Module_info", 3, 0, {"0 tag byte(ConstantType)", "1 name_index word"}},
    {"CONSTANT_Package_info", 3, 0, {"0 tag byte(ConstantType)", "1 name_index word"}},
    {"ConstantPool_Union",
     -1,
     0x18,
     {"-1 utf8_const record(CONSTANT_Utf8_info)", "-1 integer_const record(CONSTANT_Integer_info)",
      "-1 float_const record(CONSTANT_Float_info)", "-1 long_const record(CONSTANT_Long_info)",
      "-1 double_const record(CONSTANT_Double_info)", "-1 class_const record(CONSTANT_Class_info)",
      "-1 fieldref_const record(CONSTANT_Fieldref_info)", "-1 string_const record(CONSTANT_String_info)",
      "-1 methodref_const record(CONSTANT_Methodref_info)",
      "-1 interface_methodref_const record(CONSTANT_InterfaceMethodref_info)",
      "-1 name_and_type_const record(CONSTANT_NameAndType_info)",
      "-1 method_handle_const record(CONSTANT_MethodHandle_info)",
      "-1 method_type_const record(CONSTANT_MethodType_info)",
      "-1 dynamic_const record(CONSTANT_Dynamic_info)",
      "-1 invoke_dynamic_const record(CONSTANT_InvokeDynamic_info)",
      "-1 module_const record(CONSTANT_Module_info)", "-1 package_const record(CONSTANT_Package_info)"}},
    {"ConstantPool_Object", -1, 0x08, {"-1 info union(ConstantPool_Union)"}},
    {"LineNumberTable_attribute",
     -1,
     0x08,
     {"0 attribute_name_index word", "2 attribute_length dword", "6 line_number_table_length word"}},
    {"LocalVariableTable_attribute",
     18,
     0,
     {"0 attribute_name_index word", "2 attribute_length dword", "6 local_variable_table_length word"}},
    {"Exceptions_attribute",
     -1,
     0x08,
     {"0 attribute_name_index word", "2 attribute_length dword", "6 number_of_exceptions word"}},
    {"SourceFile_attribute", 2, 0, {"0 sourcefile_index word"}},
    {"Code_attribute",
     14,
     0,
     {"0 attribute_name_index word", "2 attribute_length dword", "6 max_stack word", "8 max_locals word",
      "10 code_length dword"}},
    {"ConstantValue_attribute",
     8,
     0,
     {"0 attribute_name_index word", "2 attribute_length dword", "6 constant_value_index word"}},
    {"AttributeInfoVar",
     -1,
     0x08,
     {"0 attribute_name_index word", "2 attribute_length dword", "-1 data byte[attribute_length]"}},
    {"FieldInfoVar",
     -1,
     0x08,
     {"0 access_flags flags(AccessFlags)", "2 name_index word", "4 descriptor_index word",
      "-1 attributes_count word", "-1 attributes AttributeInfoVar[attributes_count]"}},
    {"MethodInfoVar",
     -1,
     0x08,
     {"0 access_flags flags(AccessFlags)", "2 name_index word", "4 descriptor_index word",
      "-1 attributes_count word", "-1 attributes AttributeInfoVar[attributes_count]"}},
    {"Class",
     -1,
     0x08,
     {"-1 class_header record(ClassHeader)", "-1 interfaces_count word",
      "-1 interfaces word[interfaces_count]", "-1 field_count word", "-1 fields FieldInfoVar[field_count]",
      "-1 method_count word", "-1 methods MethodInfoVar[method_count]", "-1 attributes_count word",
      "-1 attributes AttributeInfoVar[attributes_count]"}},
    {"JavaClass_File",
     -1,
     0x08,
     {"0 magic dword", "4 minor_version word", "6 major_version word", "8 constant_pool_count word",
      "-1 constants ConstantPool_Object[constant_pool_count slots]"}},
};

// The record is passed along with the field because an array type knows its count only as a field
// of the same record, and the readable name has to be looked up there. The result must match the
// table text character for character.
std::string describe(const ObjectFields& record, const ClassFieldInfo& field)
{
    const TypeBase* type = field.getType();
    // The plain type name is the fallback, which gives "word" or "dword"; the casts below replace
    // it for types whose own name would not show what they contain or what they are counted by.
    std::string kind = type->getName().str();
    // Unions and records print the name of their definition, so pointing a field at the wrong
    // record changes the text. An array prints its element and count field, as in
    // "byte[attribute_length]"; only the field named "constants" adds "slots", because its count
    // is in pool slots and not in elements.
    if (auto* u = dynamic_cast<const TypeUnion*>(type))
        kind = "union(" + u->getDefinition()->getName().str() + ")";
    else if (auto* r = dynamic_cast<const TypeRecord*>(type))
        kind = "record(" + r->getDefinition()->getName().str() + ")";
    else if (auto* a = dynamic_cast<const TypeVarArray*>(type))
        kind = a->getElementType()->getName().str() + "[" + record.getFieldName(a->getCountField()).str() +
               (field.getName() == "constants" ? " slots]" : "]");
    else if (dynamic_cast<const TypeFlags*>(type))
        kind = "flags";
    // An attached enumeration is added last and works for any kind: a byte becomes
    // "byte(ConstantType)", a flags field "flags(AccessFlags)".
    if (!field.getEnumName().isEmpty())
        kind += "(" + field.getEnumName().str() + ")";
    // The offset is printed as declared, so a field that follows a variable-length one shows -1,
    // as in "-1 data byte[attribute_length]".
    return std::to_string(field.getOffset()) + " " + field.getName().str() + " " + kind;
}

class ClassFileRecords : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so every test here starts with the records
    // already registered, whichever test runs first or alone.
    static void SetUpTestSuite()
    {
        registerRuntimeClasses();
        registerClassFileRecords();
    }
};

TEST_F(ClassFileRecords, DeclaresEveryRecordInOrder)
{
    // The namespace's list is compared as well as the enumerators, since the two could differ in
    // order while each looks right by itself.
    const std::vector<Ref<TypeBase>> types = Namespace::getNamespace("JavaClass")->getTypes();
    // This has to stop the test on a mismatch: the loop indexes the type list by table position
    // and would run past the end of a shorter one.
    ASSERT_EQ(types.size(), std::size(kRecords));
    // The count constant must equal the number of rows before positions are cast to enumerators
    // below; a record added to the declarations needs a row here and an enumerator at the same
    // position.
    ASSERT_EQ(kClassFileRecordCount, static_cast<int>(std::size(kRecords)));
    for (std::size_t i = 0; i < std::size(kRecords); ++i) {
        const RecordRow& row = kRecords[i];
        SCOPED_TRACE(row.name);
        // The cast relies on the enumerators running from 0 without gaps in the order of the
        // table, so FileHeader is 0 and Interfaces is 1.
        const ObjectFields& record = *classFileRecord(static_cast<ClassFileRecord>(i));
        EXPECT_EQ(record.getName(), row.name);
        EXPECT_EQ(types[i]->getName(), row.name);
        EXPECT_EQ(record.getSize(), row.size);
        EXPECT_EQ(record.getRecordFlags(), row.flags);
        // The fields are gathered into one list and compared whole, so a missing, extra or swapped
        // field fails together with the full expected and actual lists.
        std::vector<std::string> fields;
        for (int f = 0; f < record.getFieldCount(); ++f)
            fields.push_back(describe(record, *record.getField(f)));
        EXPECT_EQ(fields, row.fields);
    }
}

TEST_F(ClassFileRecords, SecondRegistrationChangesNothing)
{
    // The pointer is kept from before the second call, and the comparison is by address: a rebuilt
    // record with equal contents would still fail.
    ObjectFields* first = classFileRecord(ClassFileRecord::Class);
    registerClassFileRecords();
    EXPECT_EQ(classFileRecord(ClassFileRecord::Class), first);
    // The address check alone would miss records appended a second time under the same names; the
    // type count catches that.
    EXPECT_EQ(Namespace::getNamespace("JavaClass")->getTypeCount(), kClassFileRecordCount);
}

TEST_F(ClassFileRecords, EnumerationsNameTagsAndFlags)
{
    Namespace& ns = *Namespace::getNamespace("JavaClass");
    // Pairs are collected in the order the enumeration lists them, which is not numeric
    // throughout: CONSTANT_Fieldref, 9, comes before CONSTANT_String, 8.
    std::vector<std::pair<std::string, std::int64_t>> tags;
    for (const Enum::Value& v : ns.getEnum("ConstantType")->getValues())
        tags.emplace_back(v.name.str(), v.value);
    const std::vector<std::pair<std::string, std::int64_t>> expectedTags = {
        {"CONSTANT_Utf8", 1},           {"CONSTANT_Integer", 3},
        {"CONSTANT_Float", 4},          {"CONSTANT_Long", 5},
        {"CONSTANT_Double", 6},         {"CONSTANT_Class", 7},
        {"CONSTANT_Fieldref", 9},       {"CONSTANT_String", 8},
        {"CONSTANT_Methodref", 10},     {"CONSTANT_InterfaceMethodref", 11},
        {"CONSTANT_NameAndType", 12},   {"CONSTANT_MethodHandle", 15},
        {"CONSTANT_MethodType", 16},    {"CONSTANT_Dynamic", 17},
        {"CONSTANT_InvokeDynamic", 18}, {"CONSTANT_Module", 19},
        {"CONSTANT_Package", 20},
    };
    EXPECT_EQ(tags, expectedTags);
    // 0x0421 is 0x0400 + 0x0020 + 0x0001, and the names come out from the lowest bit up, joined by
    // a bar.
    EXPECT_EQ(ns.getEnum("AccessFlags")->flagsText(0x0421), "ACC_PUBLIC|ACC_SUPER|ACC_ABSTRACT");
    EXPECT_EQ(ns.getEnum("AccessFlags")->getCount(), 12);
}

// The union picks a member by the tag; tags the format does not define pick none, and
// reading such an entry stops the read instead of taking it for an empty entry.
TEST_F(ClassFileRecords, UnionSelectsMemberByTag)
{
    // ConstantPool_Object has the union as its single field, so field 0 is the type whose
    // selection is tested.
    const auto& object = *classFileRecord(ClassFileRecord::ConstantPool_Object);
    const auto* info = dynamic_cast<const TypeUnion*>(object.getField(0)->getType());
    // The pointer is used right below, so a field of another type must end the test here.
    ASSERT_NE(info, nullptr);
    // Each pair is a tag and the one-based position of the member in the union's row, with 0 for
    // no member. Tag 7 gives 6 because class_const is the sixth member; 9 and 8 give 7 and 8
    // because fieldref_const stands before string_const. The zeros cover the gaps 2, 13 and 14 as
    // well as values outside the range of tags.
    const std::pair<int, int> picks[] = {{1, 1},   {3, 2},   {4, 3},   {5, 4},   {6, 5},   {7, 6},
                                         {9, 7},   {8, 8},   {10, 9},  {11, 10}, {12, 11}, {15, 12},
                                         {16, 13}, {17, 14}, {18, 15}, {19, 16}, {20, 17}, {0, 0},
                                         {2, 0},   {13, 0},  {14, 0},  {21, 0},  {255, 0}};
    for (const auto& [tag, member] : picks)
        EXPECT_EQ(info->select(static_cast<std::uint64_t>(tag)), member) << "tag " << tag;

    // Tag 13 is followed by four more bytes, as many as a five-byte entry would need, so the throw
    // is owed to the tag and not to data that ends early.
    const Bytes unknown = {13, 0, 0, 0, 0};
    auto node = make<ObjectVector>("entry");
    EXPECT_THROW(binformats::appendRecordFields(
                     node.get(), classFileRecord(ClassFileRecord::ConstantPool_Object), unknown, true),
                 EFormat);
}

// Bytes of a header and a pool; the count covers slot 0 and both slots of a long.
Bytes poolFile(unsigned count, const Bytes& pool)
{
    // The magic, then minor version 0 and major version 52, each high byte first; with the count
    // that follows they make the ten bytes of FileHeader.
    Bytes b = {0xCA, 0xFE, 0xBA, 0xBE, 0, 0, 0, 52};
    // The count is taken from the caller and never worked out from the pool, which lets a test
    // claim more slots than the bytes can fill.
    testing::put16(b, count);
    testing::putBytes(b, pool);
    return b;
}

std::vector<std::string> constantNames(const ObjectVector& file)
{
    std::vector<std::string> names;
    // Child 4 is the constants array: magic, the two versions and the count are children 0 to 3. A
    // field added before it in JavaClass_File would shift this number.
    for (const Ref<Object>& c : *file.getAs<ObjectVector>(4))
        names.push_back(dynamic_cast<ObjectVector*>(c.get())->getName().str());
    return names;
}

TEST_F(ClassFileRecords, LongFillsTwoSlots)
{
    // A long of nine bytes with high half 1 and low half 0, then a class entry of three bytes. The
    // count of 4 covers slot 0, slots 1 and 2 for the long and slot 3 for the class.
    const Bytes longThenClass = {5, 0, 0, 0, 1, 0, 0, 0, 0, 7, 0, 1};
    const Bytes file = poolFile(4, longThenClass);
    auto node = make<ObjectVector>("file");
    const int size = binformats::appendRecordFields(
        node.get(), classFileRecord(ClassFileRecord::JavaClass_File), file, true);
    // All 10 + 9 + 3 = 22 bytes must be used. Counting the long as one slot would send the reader
    // looking for another entry behind the class.
    EXPECT_EQ(size, static_cast<int>(file.size()));
    // Entries are named by slot and not by position, so the second entry is "[3]" and no entry is
    // made for slot 2.
    EXPECT_THAT(constantNames(*node), ::testing::ElementsAre("[1]", "[3]"));
}

TEST_F(ClassFileRecords, CountsAreUnsignedAndHeldToTheData)
{
    // 40000 slots claimed in a 20-byte file: refused before anything is built.
    const Bytes file = poolFile(40000, {1, 0, 1, 'x', 1, 0, 0});
    auto node = make<ObjectVector>("file");
    // The pool bytes are two complete Utf8 entries, of length 1 and 0, so the entries themselves
    // are well formed and the claimed count is what cannot be met.
    EXPECT_THROW(binformats::appendRecordFields(node.get(), classFileRecord(ClassFileRecord::JavaClass_File),
                                                file, true),
                 EFormat);

    // A Utf8 of 40000 bytes is read whole: the length is unsigned.
    Bytes utf8 = {1};
    // 40000 is above 32767, the largest signed 16-bit value; read as signed it would turn into
    // -25536.
    testing::put16(utf8, 40000);
    // Growing the vector keeps the tag and the two length bytes in front and fills just the text,
    // so the entry is 3 + 40000 bytes.
    utf8.resize(utf8.size() + 40000, 'a');
    const Bytes big = poolFile(2, utf8);
    // A new node keeps this read apart from whatever the refused one left in the old node.
    node = make<ObjectVector>("file");
    // The returned size is the number of bytes used, here 10 + 3 + 40000 = 40013, so a shortened
    // text would show.
    EXPECT_EQ(binformats::appendRecordFields(node.get(), classFileRecord(ClassFileRecord::JavaClass_File),
                                             big, true),
              static_cast<int>(big.size()));
}

TEST_F(ClassFileRecords, DescriptorLettersNameTypes)
{
    // The last four rows fix the answers for letters that name no type: 'Q' and 'A' give the empty
    // text, while '[' and 'x' come back as themselves. A caller can't take a non-empty answer as
    // proof of a known letter.
    const std::pair<char, const char*> rows[] = {
        {'B', "byte"}, {'C', "char"},  {'D', "double"}, {'F', "float"}, {'I', "int"},
        {'J', "long"}, {'L', "class"}, {'S', "short"},  {'V', "void"},  {'Z', "boolean"},
        {'Q', ""},     {'A', ""},      {'[', "["},      {'x', "x"},
    };
    for (const auto& [letter, name] : rows)
        EXPECT_EQ(descriptorTypeName(letter), name) << letter;
}

} // namespace
} // namespace olv::javaclass
