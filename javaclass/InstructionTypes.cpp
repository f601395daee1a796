/*
 * Supplies the run-time side of the opcode descriptions: it fills in a description's identity,
 * lists its fields by name, and registers the description and instruction classes with the object
 * runtime. Sizes and stack counts are already set by the constructors when init runs; init adds
 * mnemonic, opcode and comment, and derives the data type from the mnemonic. The declareFields
 * functions pair a textual name with a member pointer, each class listing just the fields it
 * introduces itself. The template instantiations at the end emit the ClassRecord code that the
 * header's extern declarations hold back from files that include it.
 */
#include "javaclass/InstructionTypes.h"

#include "javaclass/Instructions.h"
#include "platform/runtime/ObjectFields.h"

namespace olv::javaclass {

namespace {

// Looks at one character, so the answer depends on the letter alone and not on the kind of
// instruction: iload and if_icmpeq both give kTypeInt, aload gives kTypeReference.
std::uint8_t dataTypeOfLetter(char c)
{
    // Matches lower case only, as bytecode mnemonics are written; an 'I' would fall through to
    // kTypeNone.
    switch (c) {
    case 'a':
        return kTypeReference;
    case 'b':
        return kTypeByte;
    case 'c':
        return kTypeChar;
    case 'd':
        return kTypeDouble;
    case 'f':
        return kTypeFloat;
    case 'i':
        return kTypeInt;
    case 'l':
        return kTypeLong;
    case 's':
        return kTypeShort;
    // Letters outside the eight typed ones end here, for instance the 'g' of goto or the 'n' of
    // new.
    default:
        return kTypeNone;
    }
}

} // namespace

// Leaves size, stack counts and the usage flags as the class's constructor set them, so it can run
// on an object of a derived class without undoing that class's defaults.
void InstructionType::init(String name, std::uint8_t opcode, String comment)
{
    // The parameters are taken by value and moved into place; from here on the mnemonic must be
    // read from m_name, since name has been moved from.
    m_name = std::move(name);
    m_opcode = opcode;
    m_comment = std::move(comment);
    // The empty check comes first because charAt(0) needs a first character. With "dload" the
    // letter is 'd' and the type becomes kTypeDouble (4). The explicit uint8_t gives both arms of
    // the conditional the same type, which avoids a promotion to int.
    m_dataType = m_name.isEmpty() ? std::uint8_t{kTypeNone} : dataTypeOfLetter(m_name.charAt(0));
}

// Lists the fields common to all descriptions. A field added to InstructionType needs its own line
// here, with the add function that fits its C++ type.
void InstructionType::declareFields(ObjectFields& fields)
{
    // The string is separate from the member it names, so renaming the member in C++ leaves the
    // declared name as it was unless both are changed.
    fields.addString("m_name", &InstructionType::m_name);
    fields.addByte("m_opcode", &InstructionType::m_opcode);
    fields.addByte("m_size", &InstructionType::m_size);
    fields.addByte("m_operandCount", &InstructionType::m_operandCount);
    fields.addByte("m_resultCount", &InstructionType::m_resultCount);
    fields.addString("m_comment", &InstructionType::m_comment);
    fields.addBoolean("m_usesConstantPool", &InstructionType::m_usesConstantPool);
    fields.addBoolean("m_usesLocal", &InstructionType::m_usesLocal);
    fields.addByte("m_dataType", &InstructionType::m_dataType);
    fields.compact();
}

// Adds just the constant; the inherited name, opcode and counts are declared by InstructionType
// and are not repeated.
void PushConstType::declareFields(ObjectFields& fields)
{
    // "Object" is the declared type of the field and matches the Ref<Object> member. It has to be
    // this general because the constant may be an Integer, Long, Float or Double.
    fields.addObject("m_constant", "Object", &PushConstType::m_constant);
}

// The local number is declared as an integer and not as a byte, so its -1 marker keeps its sign.
void PushLocalType::declareFields(ObjectFields& fields)
{
    fields.addInteger("m_localVar", &PushLocalType::m_localVar);
}

// Declared on BranchType itself, so goto and the conditional jumps share one condition field
// instead of each adding its own.
void BranchType::declareFields(ObjectFields& fields)
{
    fields.addByte("m_condition", &BranchType::m_condition);
}

// Among the description classes a base is listed before the classes derived from it, for example
// BranchType, then IfType, then IfIntType. Keep to that order when adding one.
void registerInstructionClasses()
{
    registerClass<InstructionType>();
    registerClass<PushType>();
    registerClass<PushConstType>();
    registerClass<PushByteType>();
    registerClass<PushShortType>();
    registerClass<PushLocalType>();
    registerClass<PushLocalExType>();
    registerClass<PushConstantType>();
    registerClass<PushWideConstantType>();
    registerClass<PopType>();
    registerClass<PopLocalType>();
    registerClass<PopLocalExType>();
    registerClass<PopLocalArrayType>();
    registerClass<DupType>();
    registerClass<SwapType>();
    registerClass<ReturnType>();
    registerClass<ReturnVoidType>();
    registerClass<BinaryOpType>();
    registerClass<ArithmeticType>();
    registerClass<LogicalType>();
    registerClass<ShiftType>();
    registerClass<CompareType>();
    registerClass<UnaryOpType>();
    registerClass<ConvertType>();
    registerClass<NewPrimitiveArrayType>();
    registerClass<IncType>();
    registerClass<ClassType>();
    registerClass<NewType>();
    registerClass<NewArrayType>();
    registerClass<CheckCastType>();
    registerClass<InstanceofType>();
    registerClass<MethodType>();
    registerClass<InvokeSpecialType>();
    registerClass<InvokeVirtualType>();
    registerClass<InvokeStaticType>();
    registerClass<InvokeInterfaceType>();
    registerClass<FieldType>();
    registerClass<GetFieldType>();
    registerClass<GetStaticFieldType>();
    registerClass<SetFieldType>();
    registerClass<SetStaticFieldType>();
    registerClass<BranchType>();
    registerClass<GotoType>();
    registerClass<IfType>();
    registerClass<IfIntType>();
    registerClass<IfZeroType>();
    registerClass<IfRefType>();
    registerClass<IfNullType>();
    registerClass<WideBranchType>();
    registerClass<NewObjectArrayType>();
    registerClass<TableSwitchType>();
    registerClass<LookupSwitchType>();
    registerClass<ThrowType>();

    // From here on the classes are those of decoded instructions, declared in Instructions.h, and
    // no longer those of the shared opcode descriptions.
    registerClass<Instruction>();
    registerClass<ByteInst>();
    registerClass<Local>();
    registerClass<Inc>();
    registerClass<ShortInst>();
    registerClass<ObjectInst>();
    registerClass<Constant>();
    registerClass<MultiNewArray>();
    registerClass<Branch>();
    registerClass<LookupSwitch>();
    registerClass<TableSwitch>();
}

} // namespace olv::javaclass

// These definitions match the extern template lines in the header: a class with an extern line but
// no definition here can fail to link. They stand at global scope because an explicit
// instantiation must sit in a namespace enclosing the template, and olv::javaclass does not
// enclose olv::ClassRecord.
template class olv::ClassRecord<olv::javaclass::InstructionType>;
template class olv::ClassRecord<olv::javaclass::PushType>;
template class olv::ClassRecord<olv::javaclass::PushConstType>;
template class olv::ClassRecord<olv::javaclass::PushByteType>;
template class olv::ClassRecord<olv::javaclass::PushShortType>;
template class olv::ClassRecord<olv::javaclass::PushLocalType>;
template class olv::ClassRecord<olv::javaclass::PushLocalExType>;
template class olv::ClassRecord<olv::javaclass::PushLocalArrayType>;
template class olv::ClassRecord<olv::javaclass::PushConstantType>;
template class olv::ClassRecord<olv::javaclass::PushWideConstantType>;
template class olv::ClassRecord<olv::javaclass::PopType>;
template class olv::ClassRecord<olv::javaclass::PopLocalType>;
template class olv::ClassRecord<olv::javaclass::PopLocalExType>;
template class olv::ClassRecord<olv::javaclass::PopLocalArrayType>;
template class olv::ClassRecord<olv::javaclass::BinaryOpType>;
template class olv::ClassRecord<olv::javaclass::ArithmeticType>;
template class olv::ClassRecord<olv::javaclass::LogicalType>;
template class olv::ClassRecord<olv::javaclass::ShiftType>;
template class olv::ClassRecord<olv::javaclass::CompareType>;
template class olv::ClassRecord<olv::javaclass::UnaryOpType>;
template class olv::ClassRecord<olv::javaclass::ConvertType>;
template class olv::ClassRecord<olv::javaclass::DupType>;
template class olv::ClassRecord<olv::javaclass::SwapType>;
template class olv::ClassRecord<olv::javaclass::ReturnType>;
template class olv::ClassRecord<olv::javaclass::ReturnVoidType>;
template class olv::ClassRecord<olv::javaclass::NewPrimitiveArrayType>;
template class olv::ClassRecord<olv::javaclass::IncType>;
template class olv::ClassRecord<olv::javaclass::ClassType>;
template class olv::ClassRecord<olv::javaclass::NewType>;
template class olv::ClassRecord<olv::javaclass::NewArrayType>;
template class olv::ClassRecord<olv::javaclass::CheckCastType>;
template class olv::ClassRecord<olv::javaclass::InstanceofType>;
template class olv::ClassRecord<olv::javaclass::MethodType>;
template class olv::ClassRecord<olv::javaclass::InvokeVirtualType>;
template class olv::ClassRecord<olv::javaclass::InvokeSpecialType>;
template class olv::ClassRecord<olv::javaclass::InvokeStaticType>;
template class olv::ClassRecord<olv::javaclass::InvokeInterfaceType>;
template class olv::ClassRecord<olv::javaclass::FieldType>;
template class olv::ClassRecord<olv::javaclass::GetFieldType>;
template class olv::ClassRecord<olv::javaclass::GetStaticFieldType>;
template class olv::ClassRecord<olv::javaclass::SetFieldType>;
template class olv::ClassRecord<olv::javaclass::SetStaticFieldType>;
template class olv::ClassRecord<olv::javaclass::BranchType>;
template class olv::ClassRecord<olv::javaclass::GotoType>;
template class olv::ClassRecord<olv::javaclass::IfType>;
template class olv::ClassRecord<olv::javaclass::IfIntType>;
template class olv::ClassRecord<olv::javaclass::IfZeroType>;
template class olv::ClassRecord<olv::javaclass::IfRefType>;
template class olv::ClassRecord<olv::javaclass::IfNullType>;
template class olv::ClassRecord<olv::javaclass::WideBranchType>;
template class olv::ClassRecord<olv::javaclass::NewObjectArrayType>;
template class olv::ClassRecord<olv::javaclass::TableSwitchType>;
template class olv::ClassRecord<olv::javaclass::LookupSwitchType>;
template class olv::ClassRecord<olv::javaclass::ThrowType>;
