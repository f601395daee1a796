// The dispatch tables through which the decoder finds a descriptor with at most one lookup
// per map plus one group lookup: the rows of X86OpcodeTable filed once, in order, into four
// arrays of 256 slots (one-byte opcodes, x87 escapes, opcodes after 0x0F, and forms that
// exist only with an operand-size prefix).
#pragma once

#include "native/X86OpcodeTable.h"

#include <array>
#include <memory>

namespace olv::native {

// The rows of one reg value of a group: the default row (memory forms), the row of the
// register forms (x87 rows whose operand is ST(i)), and rows of single register forms (a
// whole ModR/M byte). A register form without its own row falls back to the register row,
// then to the default when the default has register forms; a memory form to the default,
// then to the register row.
struct OpcodeRegisterForms {
    const OpcodeDescriptor* m_default = nullptr;
    const OpcodeDescriptor* m_registers = nullptr;
    std::array<const OpcodeDescriptor*, 8> m_forms{};
};

// Rows chosen by the ModR/M reg field.
class OpcodeGroup {
public:
    // Files a group row. A single register form replaces an earlier one; otherwise the first
    // row for a reg value stays. A row of stack registers written with mod 3 claims the
    // register forms left free and no memory form.
    void add(const OpcodeDescriptor* row);
    // The row for a ModR/M byte, or none.
    const OpcodeDescriptor* lookup(std::uint8_t modRM) const;

private:
    std::array<OpcodeRegisterForms, 8> m_entries;
};

// A slot holds nothing, one descriptor, or a group.
struct DispatchSlot {
    const OpcodeDescriptor* descriptor = nullptr;
    std::unique_ptr<OpcodeGroup> group;
};
using DispatchTable = std::array<DispatchSlot, 256>;

struct OpcodeDispatch {
    DispatchTable oneByte;
    DispatchTable x87;
    DispatchTable twoByte;
    DispatchTable operandSize; // rows of the 66 map
    OpcodeDispatch() = default;
    OpcodeDispatch(const OpcodeDispatch&) = delete;
    OpcodeDispatch& operator=(const OpcodeDispatch&) = delete;
    ~OpcodeDispatch();
};

// The process's tables, filled on the first call (safe from any thread) and never changed.
const OpcodeDispatch& buildOpcodeDispatch();

// Files one row into the table its map selects, over every opcode the row covers.
void fileOpcodeDescriptor(OpcodeDispatch& tables, const OpcodeDescriptor& row);

// Frees the groups (and their register forms) of the first `count` slots.
void freeOpcodeGroups(DispatchTable& table, int count);

} // namespace olv::native
