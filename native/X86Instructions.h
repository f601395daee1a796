// Decoded IA-32 instructions as runtime objects: one registered class per kind of
// instruction, all derived from x86::Instruction. The class is the instruction's meaning for
// code discovery and the machine-code decompiler; operands come from decoding the bytes again.
//
// The class names are registered under "IntelVM::", since the bytecode instruction family
// registers the same short names ("Instruction") in the one process-wide registry.
#pragma once

#include "platform/runtime/DataObject.h"

#include <cstdint>
#include <span>

namespace olv::native::x86 {

class Instruction : public Extends<Instruction, DataObject> {
public:
    static constexpr const char* s_className = "IntelVM::Instruction";

    // The length in bytes of the instruction at m_offset; an instruction cut off by the end
    // of the code buffer is as long as the bytes that are left.
    int getLength() const;
    // "0x", the offset in at least four hex digits, four blanks, then the disassembly line.
    String toString() const override;
    // The base register of the memory operand when it is a register plus a displacement (no
    // index, 32-bit addressing), and the displacement; -1 when there is no such operand.
    int getBaseAndDisplacement(std::int32_t& displacement) const;

    const std::uint8_t* getCode() const { return m_code; }
    int getCodeSize() const { return m_codeSize; }
    int getOffset() const { return m_offset; }
    void setCode(std::span<const std::uint8_t> code, int offset);

    // The bytes from the instruction's start to the end of the code buffer.
    std::span<const std::uint8_t> getBytes() const;

protected:
    // Not owned: the caller keeps the buffer alive as long as the instruction.
    const std::uint8_t* m_code = nullptr;
    int m_codeSize = 0;
    int m_offset = 0;
};

class Push : public Extends<Push, Instruction> {
public:
    static constexpr const char* s_className = "IntelVM::Push";
};
class Pop : public Extends<Pop, Instruction> {
public:
    static constexpr const char* s_className = "IntelVM::Pop";
};
class BinaryOp : public Extends<BinaryOp, Instruction> {
public:
    static constexpr const char* s_className = "IntelVM::BinaryOp";
};
class Arithmetic : public Extends<Arithmetic, BinaryOp> {
public:
    static constexpr const char* s_className = "IntelVM::Arithmetic";
};
class MulDiv : public Extends<MulDiv, Arithmetic> {
public:
    static constexpr const char* s_className = "IntelVM::MulDiv";
};
class Logical : public Extends<Logical, BinaryOp> {
public:
    static constexpr const char* s_className = "IntelVM::Logical";
};
class Shift : public Extends<Shift, BinaryOp> {
public:
    static constexpr const char* s_className = "IntelVM::Shift";
};
class Compare : public Extends<Compare, BinaryOp> {
public:
    static constexpr const char* s_className = "IntelVM::Compare";
};
class UnaryOp : public Extends<UnaryOp, Instruction> {
public:
    static constexpr const char* s_className = "IntelVM::UnaryOp";
};
class Convert : public Extends<Convert, UnaryOp> {
public:
    static constexpr const char* s_className = "IntelVM::Convert";
};
class Call : public Extends<Call, Instruction> {
public:
    static constexpr const char* s_className = "IntelVM::Call";
};
class Return : public Extends<Return, Instruction> {
public:
    static constexpr const char* s_className = "IntelVM::Return";
};
class Jump : public Extends<Jump, Instruction> {
public:
    static constexpr const char* s_className = "IntelVM::Jump";
};

// A conditional jump; m_condition is the condition code (0-15 in Intel order, 16 for
// JCXZ/JECXZ).
class If : public Extends<If, Jump> {
public:
    static constexpr const char* s_className = "IntelVM::If";
    std::uint8_t getCondition() const { return m_condition; }
    void setCondition(std::uint8_t condition) { m_condition = condition; }

private:
    std::uint8_t m_condition = 0;
};

class Loop : public Extends<Loop, If> {
public:
    static constexpr const char* s_className = "IntelVM::Loop";
};
class DataTransfer : public Extends<DataTransfer, Instruction> {
public:
    static constexpr const char* s_className = "IntelVM::DataTransfer";
};
class Move : public Extends<Move, DataTransfer> {
public:
    static constexpr const char* s_className = "IntelVM::Move";
};
class GetAddress : public Extends<GetAddress, DataTransfer> {
public:
    static constexpr const char* s_className = "IntelVM::GetAddress";
};
class MoveSystem : public Extends<MoveSystem, DataTransfer> {
public:
    static constexpr const char* s_className = "IntelVM::MoveSystem";
};
class Flags : public Extends<Flags, Instruction> {
public:
    static constexpr const char* s_className = "IntelVM::Flags";
};
class FlagsToAL : public Extends<FlagsToAL, Flags> {
public:
    static constexpr const char* s_className = "IntelVM::FlagsToAL";
};
class Bit : public Extends<Bit, Instruction> {
public:
    static constexpr const char* s_className = "IntelVM::Bit";
};
class IO : public Extends<IO, Instruction> {
public:
    static constexpr const char* s_className = "IntelVM::IO";
};
class Interrupt : public Extends<Interrupt, Instruction> {
public:
    static constexpr const char* s_className = "IntelVM::Interrupt";
};
class Special : public Extends<Special, Instruction> {
public:
    static constexpr const char* s_className = "IntelVM::Special";
};
class StringInst : public Extends<StringInst, Instruction> {
public:
    static constexpr const char* s_className = "IntelVM::StringInst";
};
class StringStore : public Extends<StringStore, StringInst> {
public:
    static constexpr const char* s_className = "IntelVM::StringStore";
};
class StringMove : public Extends<StringMove, StringInst> {
public:
    static constexpr const char* s_className = "IntelVM::StringMove";
};
class StringCompare : public Extends<StringCompare, StringInst> {
public:
    static constexpr const char* s_className = "IntelVM::StringCompare";
};
class StringRepeat : public Extends<StringRepeat, StringInst> {
public:
    static constexpr const char* s_className = "IntelVM::StringRepeat";
};
class FP : public Extends<FP, Instruction> {
public:
    static constexpr const char* s_className = "IntelVM::FP";
};
class FPLoadStore : public Extends<FPLoadStore, FP> {
public:
    static constexpr const char* s_className = "IntelVM::FPLoadStore";
};
class FPLoadConstant : public Extends<FPLoadConstant, FP> {
public:
    static constexpr const char* s_className = "IntelVM::FPLoadConstant";
};
class FPArithmetic : public Extends<FPArithmetic, FP> {
public:
    static constexpr const char* s_className = "IntelVM::FPArithmetic";
};
class FPUnaryOp : public Extends<FPUnaryOp, FP> {
public:
    static constexpr const char* s_className = "IntelVM::FPUnaryOp";
};
class FPFunction : public Extends<FPFunction, FP> {
public:
    static constexpr const char* s_className = "IntelVM::FPFunction";
};
class FPCompare : public Extends<FPCompare, FP> {
public:
    static constexpr const char* s_className = "IntelVM::FPCompare";
};

// Decodes the instruction at `offset` of `code` and makes the object of its class (a plain
// Instruction for bytes that decode to nothing). Throws IndexOutOfBoundsException when the
// offset is not inside the code.
Ref<Instruction> createInstruction(std::span<const std::uint8_t> code, int offset);

} // namespace olv::native::x86

extern template class olv::ClassRecord<olv::native::x86::Instruction>;
extern template class olv::ClassRecord<olv::native::x86::Push>;
extern template class olv::ClassRecord<olv::native::x86::Pop>;
extern template class olv::ClassRecord<olv::native::x86::BinaryOp>;
extern template class olv::ClassRecord<olv::native::x86::Arithmetic>;
extern template class olv::ClassRecord<olv::native::x86::MulDiv>;
extern template class olv::ClassRecord<olv::native::x86::Logical>;
extern template class olv::ClassRecord<olv::native::x86::Shift>;
extern template class olv::ClassRecord<olv::native::x86::Compare>;
extern template class olv::ClassRecord<olv::native::x86::UnaryOp>;
extern template class olv::ClassRecord<olv::native::x86::Convert>;
extern template class olv::ClassRecord<olv::native::x86::Call>;
extern template class olv::ClassRecord<olv::native::x86::Return>;
extern template class olv::ClassRecord<olv::native::x86::Jump>;
extern template class olv::ClassRecord<olv::native::x86::If>;
extern template class olv::ClassRecord<olv::native::x86::Loop>;
extern template class olv::ClassRecord<olv::native::x86::DataTransfer>;
extern template class olv::ClassRecord<olv::native::x86::Move>;
extern template class olv::ClassRecord<olv::native::x86::GetAddress>;
extern template class olv::ClassRecord<olv::native::x86::MoveSystem>;
extern template class olv::ClassRecord<olv::native::x86::Flags>;
extern template class olv::ClassRecord<olv::native::x86::FlagsToAL>;
extern template class olv::ClassRecord<olv::native::x86::Bit>;
extern template class olv::ClassRecord<olv::native::x86::IO>;
extern template class olv::ClassRecord<olv::native::x86::Interrupt>;
extern template class olv::ClassRecord<olv::native::x86::Special>;
extern template class olv::ClassRecord<olv::native::x86::StringInst>;
extern template class olv::ClassRecord<olv::native::x86::StringStore>;
extern template class olv::ClassRecord<olv::native::x86::StringMove>;
extern template class olv::ClassRecord<olv::native::x86::StringCompare>;
extern template class olv::ClassRecord<olv::native::x86::StringRepeat>;
extern template class olv::ClassRecord<olv::native::x86::FP>;
extern template class olv::ClassRecord<olv::native::x86::FPLoadStore>;
extern template class olv::ClassRecord<olv::native::x86::FPLoadConstant>;
extern template class olv::ClassRecord<olv::native::x86::FPArithmetic>;
extern template class olv::ClassRecord<olv::native::x86::FPUnaryOp>;
extern template class olv::ClassRecord<olv::native::x86::FPFunction>;
extern template class olv::ClassRecord<olv::native::x86::FPCompare>;
