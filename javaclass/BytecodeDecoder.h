// Splits a method's code bytes into instruction objects and collects the offsets that
// branches and lookup switches jump to. Every read stays inside the code: a truncated or
// damaged method raises EFormat naming the code offset.
#pragma once

#include "javaclass/Instructions.h"
#include "platform/runtime/ByteCursor.h"
#include "platform/runtime/Collections.h"
#include "platform/runtime/IntArray.h"

#include <cstdint>
#include <span>

namespace olv::javaclass {

class BytecodeDecoder {
public:
    BytecodeDecoder() = default;
    // `pool` holds the constant-pool objects, entry i at position i - 1.
    explicit BytecodeDecoder(Ref<VectorObject> pool) : m_pool(std::move(pool)) {}

    // Decodes all of the code into instructions in code order, collecting their targets.
    Ref<VectorObject> decodeAll(const std::uint8_t* code, int length);
    Ref<VectorObject> decodeAll(std::span<const std::uint8_t> code);
    // Decodes the instruction at the position and moves past it.
    Ref<Instruction> decodeInstruction();
    // Adds the code offsets an instruction jumps to (goto, the ifs, lookupswitch).
    void collectTargets(const Instruction* instruction);
    const IntArray& getJumpTargets() const { return m_jumpTargets; }

private:
    Ref<Instruction> decodeOperands(InstructionType& type);
    Ref<Instruction> decodeWide(std::uint32_t start);
    // A load, store, ret or iinc: one-byte operands, or two-byte ones behind wide.
    Ref<Instruction> decodeLocal(InstructionType& type, bool wide);
    Ref<Instruction> decodeLookupSwitch(InstructionType& type);
    Ref<Instruction> decodeTableSwitch(InstructionType& type);
    Ref<Instruction> poolInstruction(InstructionType& type);
    void skipPadding();
    Object* poolObject(std::uint32_t index) const;

    ByteCursor m_code;
    Ref<VectorObject> m_pool;
    IntArray m_jumpTargets;
};

} // namespace olv::javaclass
