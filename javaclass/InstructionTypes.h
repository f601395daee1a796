// The shared description of each bytecode opcode: mnemonic, operand bytes, stack effect,
// what its operand indexes and the data type it works on. The class of a description says
// what kind of instruction it is; a few classes carry a constant, a local-variable number, a
// branch condition, an operator or a type. The opcode table makes one instance per opcode
// and never changes them afterwards.
#pragma once

#include "platform/runtime/DataObject.h"
#include "platform/runtime/Types.h"

#include <cstdint>

namespace olv::javaclass {

// The opcode table's access to the fields it alone writes.
struct TableAccess;

// Data-type codes, from a mnemonic's first letter.
enum DataTypeCode : std::uint8_t {
    // Zero is also the member default, so a description that has not been through init reads as
    // having no type. The codes from 1 to 8 follow the alphabetical order of the letters a, b, c,
    // d, f, i, l, s. They differ from the type codes in a newarray operand, where 6 means float
    // and 10 means int.
    kTypeNone = 0,
    kTypeReference = 1,
    kTypeByte = 2,
    kTypeChar = 3,
    kTypeDouble = 4,
    kTypeFloat = 5,
    kTypeInt = 6,
    kTypeLong = 7,
    kTypeShort = 8,
};

// Branch conditions.
enum BranchCondition : std::uint8_t {
    // The values from 1 to 6 follow the opcode order of ifeq to ifle, so for those opcodes the
    // condition equals opcode minus 152: ifeq is 153 and gives 1, ifle is 158 and gives 6. For
    // if_icmpeq to if_icmple the distance is 158. Neighbours form opposites (1 and 2, 3 and 4, 5
    // and 6), which matters when a test is inverted.
    kConditionNone = 0,
    kConditionEqual = 1,
    kConditionNotEqual = 2,
    kConditionLess = 3,
    kConditionGreaterEqual = 4,
    kConditionGreater = 5,
    kConditionLessEqual = 6,
};

// Root of the descriptions. Derived classes mostly differ in the defaults their constructors write
// into the fields below; base constructors run first, so a derived class can refine or replace
// what its base has set.
class InstructionType : public Extends<InstructionType, DataObject> {
public:
    // Redeclared in each class below. A class that left it out would have the name of its base
    // found by member lookup.
    static constexpr const char* s_className = "InstructionType";

    // Sets mnemonic, opcode and description, and the data type from the mnemonic's first letter.
    void init(String name, std::uint8_t opcode, String comment);

    // Returns a reference into the description, valid as long as the description itself.
    const String& getName() const { return m_name; }
    std::uint8_t getOpcode() const { return m_opcode; }
    // Operand bytes after the opcode; 0 also for the instructions whose length the decoder
    // works out itself (the switches, wide).
    std::uint8_t getSize() const { return m_size; }
    // Stack values popped and pushed. The defaults count values and not stack words: BinaryOpType
    // starts with 2 operands whether they are ints or two-word longs. For the invokes the count
    // does not tell the effect, as that depends on the method descriptor.
    std::uint8_t getOperandCount() const { return m_operandCount; }
    std::uint8_t getResultCount() const { return m_resultCount; }
    const String& getComment() const { return m_comment; }
    // The operand is a constant-pool index: one byte when the size is 1, else two.
    bool usesConstantPool() const { return m_usesConstantPool; }
    // The first operand byte is a local-variable index.
    bool usesLocal() const { return m_usesLocal; }
    // One of the DataTypeCode values, as derived by init from the mnemonic; it is a plain byte,
    // not a TypeBase object.
    std::uint8_t getDataType() const { return m_dataType; }

    // Static, so the fields can be listed without an instance. Derived classes that declare their
    // own version hide this one and list only their additions.
    static void declareFields(ObjectFields& fields);

protected:
    // Friendship is not inherited, so derived classes that add fields for the table to fill repeat
    // this line. For the fields here this one is enough, also on objects of derived classes.
    friend struct TableAccess;

    String m_name;
    // Unsigned, so opcodes above 127 compare correctly: goto_w stays 200, where a signed byte
    // would turn it into -56.
    std::uint8_t m_opcode = 0;
    // Excludes the opcode byte, so a fixed-length instruction takes 1 + m_size bytes: 2 for iload
    // with its index byte, 3 for goto, 5 for goto_w.
    std::uint8_t m_size = 0;
    std::uint8_t m_operandCount = 0;
    std::uint8_t m_resultCount = 0;
    String m_comment;
    // Turned on by the constructors whose operand begins with a pool index. The index width is
    // then read off m_size, so the two fields must be changed together.
    bool m_usesConstantPool = false;
    bool m_usesLocal = false;
    std::uint8_t m_dataType = kTypeNone;
};

// Root of the instructions that leave one value on the stack; classes below it inherit the result
// count and add only operand size and flags.
class PushType : public Extends<PushType, InstructionType> {
public:
    static constexpr const char* s_className = "PushType";
    PushType() { m_resultCount = 1; }
};

// Pushes a fixed constant: an Integer, Long, Float or Double; none for aconst_null.
class PushConstType : public Extends<PushConstType, PushType> {
public:
    static constexpr const char* s_className = "PushConstType";
    // Lends the object without passing ownership; m_constant keeps the reference. Callers must
    // expect null, since aconst_null carries no constant.
    Object* getConstant() const { return m_constant.get(); }
    static void declareFields(ObjectFields& fields);

private:
    friend struct TableAccess;
    Ref<Object> m_constant;
};

// One immediate operand byte, which is the value itself: neither the pool flag nor the local flag
// is set, so the byte must not be looked up as an index.
class PushByteType : public Extends<PushByteType, PushType> {
public:
    static constexpr const char* s_className = "PushByteType";
    PushByteType() { m_size = 1; }
};

// As for the byte form, but the immediate value fills two operand bytes.
class PushShortType : public Extends<PushShortType, PushType> {
public:
    static constexpr const char* s_className = "PushShortType";
    PushShortType() { m_size = 2; }
};

// Loads a local variable: 0 to 3 for the short forms, -1 when the operand byte names it.
class PushLocalType : public Extends<PushLocalType, PushType> {
public:
    static constexpr const char* s_className = "PushLocalType";
    int getLocalVar() const { return m_localVar; }
    static void declareFields(ObjectFields& fields);

protected:
    friend struct TableAccess;
    // For iload_2 this is 2 and the instruction has no operand bytes. The -1 cannot clash with a
    // real local number, as those start at 0.
    int m_localVar = -1;
};

// The general load, such as iload 7: m_localVar keeps its inherited -1, and the flag sends the
// reader to the operand byte for the 7. Because it derives from PushLocalType, a test for that
// class matches both forms.
class PushLocalExType : public Extends<PushLocalExType, PushLocalType> {
public:
    static constexpr const char* s_className = "PushLocalExType";
    PushLocalExType()
    {
        m_size = 1;
        m_usesLocal = true;
    }
};

class PushLocalArrayType : public Extends<PushLocalArrayType, PushType> {
public:
    static constexpr const char* s_className = "PushLocalArrayType";
};

// Loads through the constant pool with a one-byte index, which reaches entries up to 255; the
// value is found in the class file and not in the description, unlike PushConstType.
class PushConstantType : public Extends<PushConstantType, PushType> {
public:
    static constexpr const char* s_className = "PushConstantType";
    PushConstantType()
    {
        m_size = 1;
        m_usesConstantPool = true;
    }
};

class PushWideConstantType : public Extends<PushWideConstantType, PushConstantType> {
public:
    static constexpr const char* s_className = "PushWideConstantType";
    // Runs after the base constructor and replaces its size of 1. The pool flag stays on, and a
    // size other than 1 makes the index be read as two bytes.
    PushWideConstantType() { m_size = 2; }
};

// Counterpart of PushType: one value is taken from the stack and none is put back.
class PopType : public Extends<PopType, InstructionType> {
public:
    static constexpr const char* s_className = "PopType";
    PopType() { m_operandCount = 1; }
};

// Stores into a local variable: 0 to 3 for the short forms, -1 when the operand byte names it.
class PopLocalType : public Extends<PopLocalType, PopType> {
public:
    static constexpr const char* s_className = "PopLocalType";
    int getLocalVar() const { return m_localVar; }

protected:
    friend struct TableAccess;
    // Kept apart from the field of the same name in PushLocalType: loads and stores have no common
    // base below InstructionType, so code handling both must ask each class.
    int m_localVar = -1;
};

// The store with an explicit operand byte; astore 5 leaves m_localVar at -1 and has the 5 in the
// bytecode.
class PopLocalExType : public Extends<PopLocalExType, PopLocalType> {
public:
    static constexpr const char* s_className = "PopLocalExType";
    PopLocalExType()
    {
        m_size = 1;
        m_usesLocal = true;
    }
};

class PopLocalArrayType : public Extends<PopLocalArrayType, PopType> {
public:
    static constexpr const char* s_className = "PopLocalArrayType";
    // An array store takes the array reference, the index and the value, so the single operand set
    // by PopType is replaced by 3.
    PopLocalArrayType() { m_operandCount = 3; }
};

// Two operands, one result; the operator id (of the shared C-family operator table) the
// decompiler writes for it, 0 where it writes none, and the operands' type.
class BinaryOpType : public Extends<BinaryOpType, InstructionType> {
public:
    static constexpr const char* s_className = "BinaryOpType";
    BinaryOpType()
    {
        m_operandCount = 2;
        m_resultCount = 1;
    }
    int getOperator() const { return m_operator; }
    // Lends the pointer; the description keeps the reference. This is the type of what goes in,
    // which for a comparison is not the type of the result: lcmp compares longs and pushes an int.
    TypeBase* getValueType() const { return m_valueType.get(); }

private:
    friend struct TableAccess;
    int m_operator = 0;
    Ref<TypeBase> m_valueType;
};

// Adds no state. The class itself is the information: it separates this group from the logical,
// shift and compare groups, which share the same stack effect.
class ArithmeticType : public Extends<ArithmeticType, BinaryOpType> {
public:
    static constexpr const char* s_className = "ArithmeticType";
};

class LogicalType : public Extends<LogicalType, BinaryOpType> {
public:
    static constexpr const char* s_className = "LogicalType";
};

// The two operands need not have the same type: in lshl the value is a long but the shift distance
// is an int, so do not apply the value type to both.
class ShiftType : public Extends<ShiftType, BinaryOpType> {
public:
    static constexpr const char* s_className = "ShiftType";
};

// Comparisons that push their result, as the inherited result count of 1 shows. Those that compare
// and jump at once are under IfType and push nothing.
class CompareType : public Extends<CompareType, BinaryOpType> {
public:
    static constexpr const char* s_className = "CompareType";
};

// Replaces one value by another, so the number of values on the stack stays the same.
class UnaryOpType : public Extends<UnaryOpType, InstructionType> {
public:
    static constexpr const char* s_className = "UnaryOpType";
    UnaryOpType()
    {
        m_operandCount = 1;
        m_resultCount = 1;
    }
};

class ConvertType : public Extends<ConvertType, UnaryOpType> {
public:
    static constexpr const char* s_className = "ConvertType";
    // The type after the conversion. The inherited data type comes from the first letter and so
    // gives the source: for i2l that is kTypeInt, while the target is long.
    TypeBase* getTargetType() const { return m_targetType.get(); }

private:
    friend struct TableAccess;
    Ref<TypeBase> m_targetType;
};

// One value in and two out models the duplicate as a pop followed by two pushes, a net growth of
// one value.
class DupType : public Extends<DupType, InstructionType> {
public:
    static constexpr const char* s_className = "DupType";
    DupType()
    {
        m_operandCount = 1;
        m_resultCount = 2;
    }
};

// Two in and two out: the depth is unchanged and only the order differs, which the counts alone
// cannot show.
class SwapType : public Extends<SwapType, InstructionType> {
public:
    static constexpr const char* s_className = "SwapType";
    SwapType()
    {
        m_operandCount = 2;
        m_resultCount = 2;
    }
};

// Returns with a value, which is popped here; nothing is pushed in the returning method's own
// frame.
class ReturnType : public Extends<ReturnType, InstructionType> {
public:
    static constexpr const char* s_className = "ReturnType";
    ReturnType() { m_operandCount = 1; }
};

// Derives from ReturnType so that a test for ReturnType finds both kinds of return; code that goes
// on to pop a value must check the operand count, which is set back to 0 here.
class ReturnVoidType : public Extends<ReturnVoidType, ReturnType> {
public:
    static constexpr const char* s_className = "ReturnVoidType";
    ReturnVoidType() { m_operandCount = 0; }
};

// The operand byte is an element type code and not a pool index, which is why the pool flag stays
// off. The one stack operand is the array length.
class NewPrimitiveArrayType : public Extends<NewPrimitiveArrayType, InstructionType> {
public:
    static constexpr const char* s_className = "NewPrimitiveArrayType";
    NewPrimitiveArrayType()
    {
        m_size = 1;
        m_operandCount = 1;
        m_resultCount = 1;
    }
};

// Works on the local directly, so both stack counts stay 0. The two operand bytes are the local
// index and a signed increment; the local flag covers just the first of them.
class IncType : public Extends<IncType, InstructionType> {
public:
    static constexpr const char* s_className = "IncType";
    IncType()
    {
        m_size = 2;
        m_usesLocal = true;
    }
};

// Common base of the instructions whose two operand bytes name a class in the constant pool. It
// leaves the stack counts at 0 for the derived classes to set.
class ClassType : public Extends<ClassType, InstructionType> {
public:
    static constexpr const char* s_className = "ClassType";
    ClassType()
    {
        m_size = 2;
        m_usesConstantPool = true;
    }
};

// Needs no stack operand: the class to create comes from the pool, and the new reference is the
// single result.
class NewType : public Extends<NewType, ClassType> {
public:
    static constexpr const char* s_className = "NewType";
    NewType() { m_resultCount = 1; }
};

// Inherits pool index and result from NewType and adds the array length as an operand. Since it is
// a NewType by inheritance, code that tests for NewType must check for this class first if it
// treats plain objects differently.
class NewArrayType : public Extends<NewArrayType, NewType> {
public:
    static constexpr const char* s_className = "NewArrayType";
    NewArrayType() { m_operandCount = 1; }
};

// The reference is counted as popped and pushed again, although a cast that succeeds leaves the
// same reference on the stack.
class CheckCastType : public Extends<CheckCastType, ClassType> {
public:
    static constexpr const char* s_className = "CheckCastType";
    CheckCastType()
    {
        m_operandCount = 1;
        m_resultCount = 1;
    }
};

// Same counts as the cast, but the result is an int, 0 or 1, in place of the reference.
class InstanceofType : public Extends<InstanceofType, ClassType> {
public:
    static constexpr const char* s_className = "InstanceofType";
    InstanceofType()
    {
        m_operandCount = 1;
        m_resultCount = 1;
    }
};

// The invoke instructions; their stack effect comes from the method descriptor.
class MethodType : public Extends<MethodType, InstructionType> {
public:
    static constexpr const char* s_className = "MethodType";
    // Both stack counts are left at 0 as placeholders; adding them up across a method would miss
    // the arguments and the return value.
    MethodType()
    {
        m_size = 2;
        m_usesConstantPool = true;
    }
};

class InvokeVirtualType : public Extends<InvokeVirtualType, MethodType> {
public:
    static constexpr const char* s_className = "InvokeVirtualType";
};

class InvokeSpecialType : public Extends<InvokeSpecialType, MethodType> {
public:
    static constexpr const char* s_className = "InvokeSpecialType";
};

// The one kind here that takes no receiver: only the arguments in the descriptor are popped,
// whereas virtual, special and interface calls also pop the object beneath them.
class InvokeStaticType : public Extends<InvokeStaticType, MethodType> {
public:
    static constexpr const char* s_className = "InvokeStaticType";
};

class InvokeInterfaceType : public Extends<InvokeInterfaceType, MethodType> {
public:
    static constexpr const char* s_className = "InvokeInterfaceType";
    // Two bytes of pool index are followed by a count byte and a zero byte, making 4. The index is
    // still read from the first two, and the rest must be skipped to reach the next opcode.
    InvokeInterfaceType() { m_size = 4; }
};

// Field instructions name their field by a two-byte pool index; the field's type is found through
// that entry and not in the description.
class FieldType : public Extends<FieldType, InstructionType> {
public:
    static constexpr const char* s_className = "FieldType";
    FieldType()
    {
        m_size = 2;
        m_usesConstantPool = true;
    }
};

// Exchanges an object reference for the value of its field, hence one operand and one result.
class GetFieldType : public Extends<GetFieldType, FieldType> {
public:
    static constexpr const char* s_className = "GetFieldType";
    GetFieldType()
    {
        m_operandCount = 1;
        m_resultCount = 1;
    }
};

// No object is involved, so the operand count stays 0 and the stack only gains the value.
class GetStaticFieldType : public Extends<GetStaticFieldType, FieldType> {
public:
    static constexpr const char* s_className = "GetStaticFieldType";
    GetStaticFieldType() { m_resultCount = 1; }
};

class SetFieldType : public Extends<SetFieldType, FieldType> {
public:
    static constexpr const char* s_className = "SetFieldType";
    SetFieldType() { m_operandCount = 1; }
};

class SetStaticFieldType : public Extends<SetStaticFieldType, FieldType> {
public:
    static constexpr const char* s_className = "SetStaticFieldType";
};

// Branches: a signed offset from the opcode, and the condition that makes them jump.
class BranchType : public Extends<BranchType, InstructionType> {
public:
    static constexpr const char* s_className = "BranchType";
    BranchType() { m_size = 2; }
    // kConditionNone stands for a jump without a test. The offset is not held here, as it differs
    // per instruction: a goto at pc 10 with offset -4 lands on pc 6.
    std::uint8_t getCondition() const { return m_condition; }
    static void declareFields(ObjectFields& fields);

private:
    friend struct TableAccess;
    std::uint8_t m_condition = kConditionNone;
};

// Takes nothing from the stack and keeps the two-byte offset of its base.
class GotoType : public Extends<GotoType, BranchType> {
public:
    static constexpr const char* s_className = "GotoType";
};

// Separates the conditional jumps from GotoType, its sibling, so a test for IfType tells that
// control may also go on to the next instruction. The derived classes say what is compared and how
// many values that takes.
class IfType : public Extends<IfType, BranchType> {
public:
    static constexpr const char* s_className = "IfType";
};

// Compares two ints from the stack with each other, where IfZeroType compares a single int with 0.
// Both use the same condition codes, so the class has to be consulted to know the right-hand side.
class IfIntType : public Extends<IfIntType, IfType> {
public:
    static constexpr const char* s_className = "IfIntType";
    IfIntType() { m_operandCount = 2; }
};

class IfZeroType : public Extends<IfZeroType, IfType> {
public:
    static constexpr const char* s_className = "IfZeroType";
    IfZeroType() { m_operandCount = 1; }
};

// Compares two references for identity, so only equal and not equal make sense as conditions here.
class IfRefType : public Extends<IfRefType, IfType> {
public:
    static constexpr const char* s_className = "IfRefType";
    IfRefType() { m_operandCount = 2; }
};

// The other side of the comparison is the implied null, so just one reference is popped.
class IfNullType : public Extends<IfNullType, IfType> {
public:
    static constexpr const char* s_className = "IfNullType";
    IfNullType() { m_operandCount = 1; }
};

// goto_w and jsr_w: a signed 32-bit offset.
class WideBranchType : public Extends<WideBranchType, BranchType> {
public:
    static constexpr const char* s_className = "WideBranchType";
    // Replaces the two-byte size of BranchType. The class is not a GotoType, so a test for that
    // does not match goto_w, and because jsr_w shares this class the opcode (200 or 201) has to
    // tell the two apart.
    WideBranchType() { m_size = 4; }
};

class NewObjectArrayType : public Extends<NewObjectArrayType, InstructionType> {
public:
    static constexpr const char* s_className = "NewObjectArrayType";
    // The class's pool index, then the dimension count.
    NewObjectArrayType()
    {
        // Two index bytes plus one dimension byte. The number of lengths popped is that last byte,
        // so it varies by instruction and cannot be a fixed operand count in a shared description.
        m_size = 3;
        m_usesConstantPool = true;
    }
};

// The operand is the int key. The size stays 0 because padding and the number of targets make the
// length depend on where the instruction stands and on its contents.
class TableSwitchType : public Extends<TableSwitchType, InstructionType> {
public:
    static constexpr const char* s_className = "TableSwitchType";
    TableSwitchType() { m_operandCount = 1; }
};

// Pops its int key like the table form, but stores pairs of key and target, so its length likewise
// varies. The two switches have no common base of their own and must be tested separately.
class LookupSwitchType : public Extends<LookupSwitchType, InstructionType> {
public:
    static constexpr const char* s_className = "LookupSwitchType";
    LookupSwitchType() { m_operandCount = 1; }
};

// Pops the exception reference. Control then passes to a handler or leaves the method, never to
// the next instruction.
class ThrowType : public Extends<ThrowType, InstructionType> {
public:
    static constexpr const char* s_className = "ThrowType";
    ThrowType() { m_operandCount = 1; }
};

// Registers the description classes, then the instruction-object classes; a second call
// changes nothing.
void registerInstructionClasses();

} // namespace olv::javaclass

// Keeps files that include this header from instantiating these records implicitly; the
// definitions are in InstructionTypes.cpp. A new description class needs a line in both lists.
extern template class olv::ClassRecord<olv::javaclass::InstructionType>;
extern template class olv::ClassRecord<olv::javaclass::PushType>;
extern template class olv::ClassRecord<olv::javaclass::PushConstType>;
extern template class olv::ClassRecord<olv::javaclass::PushByteType>;
extern template class olv::ClassRecord<olv::javaclass::PushShortType>;
extern template class olv::ClassRecord<olv::javaclass::PushLocalType>;
extern template class olv::ClassRecord<olv::javaclass::PushLocalExType>;
extern template class olv::ClassRecord<olv::javaclass::PushLocalArrayType>;
extern template class olv::ClassRecord<olv::javaclass::PushConstantType>;
extern template class olv::ClassRecord<olv::javaclass::PushWideConstantType>;
extern template class olv::ClassRecord<olv::javaclass::PopType>;
extern template class olv::ClassRecord<olv::javaclass::PopLocalType>;
extern template class olv::ClassRecord<olv::javaclass::PopLocalExType>;
extern template class olv::ClassRecord<olv::javaclass::PopLocalArrayType>;
extern template class olv::ClassRecord<olv::javaclass::BinaryOpType>;
extern template class olv::ClassRecord<olv::javaclass::ArithmeticType>;
extern template class olv::ClassRecord<olv::javaclass::LogicalType>;
extern template class olv::ClassRecord<olv::javaclass::ShiftType>;
extern template class olv::ClassRecord<olv::javaclass::CompareType>;
extern template class olv::ClassRecord<olv::javaclass::UnaryOpType>;
extern template class olv::ClassRecord<olv::javaclass::ConvertType>;
extern template class olv::ClassRecord<olv::javaclass::DupType>;
extern template class olv::ClassRecord<olv::javaclass::SwapType>;
extern template class olv::ClassRecord<olv::javaclass::ReturnType>;
extern template class olv::ClassRecord<olv::javaclass::ReturnVoidType>;
extern template class olv::ClassRecord<olv::javaclass::NewPrimitiveArrayType>;
extern template class olv::ClassRecord<olv::javaclass::IncType>;
extern template class olv::ClassRecord<olv::javaclass::ClassType>;
extern template class olv::ClassRecord<olv::javaclass::NewType>;
extern template class olv::ClassRecord<olv::javaclass::NewArrayType>;
extern template class olv::ClassRecord<olv::javaclass::CheckCastType>;
extern template class olv::ClassRecord<olv::javaclass::InstanceofType>;
extern template class olv::ClassRecord<olv::javaclass::MethodType>;
extern template class olv::ClassRecord<olv::javaclass::InvokeVirtualType>;
extern template class olv::ClassRecord<olv::javaclass::InvokeSpecialType>;
extern template class olv::ClassRecord<olv::javaclass::InvokeStaticType>;
extern template class olv::ClassRecord<olv::javaclass::InvokeInterfaceType>;
extern template class olv::ClassRecord<olv::javaclass::FieldType>;
extern template class olv::ClassRecord<olv::javaclass::GetFieldType>;
extern template class olv::ClassRecord<olv::javaclass::GetStaticFieldType>;
extern template class olv::ClassRecord<olv::javaclass::SetFieldType>;
extern template class olv::ClassRecord<olv::javaclass::SetStaticFieldType>;
extern template class olv::ClassRecord<olv::javaclass::BranchType>;
extern template class olv::ClassRecord<olv::javaclass::GotoType>;
extern template class olv::ClassRecord<olv::javaclass::IfType>;
extern template class olv::ClassRecord<olv::javaclass::IfIntType>;
extern template class olv::ClassRecord<olv::javaclass::IfZeroType>;
extern template class olv::ClassRecord<olv::javaclass::IfRefType>;
extern template class olv::ClassRecord<olv::javaclass::IfNullType>;
extern template class olv::ClassRecord<olv::javaclass::WideBranchType>;
extern template class olv::ClassRecord<olv::javaclass::NewObjectArrayType>;
extern template class olv::ClassRecord<olv::javaclass::TableSwitchType>;
extern template class olv::ClassRecord<olv::javaclass::LookupSwitchType>;
extern template class olv::ClassRecord<olv::javaclass::ThrowType>;
