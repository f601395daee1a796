#include "native/OpcodeDispatch.h"

namespace olv::native {

namespace {

// x87 rows whose operand is ST(i) name the register forms of their reg value: the whole
// family (FADDP ST(i), FFREE ST(i), FCOMI ST0,ST(i) ...), even where the row's pattern spells
// out the ModR/M byte of ST0 only.
bool namesStackRegisters(const OpcodeDescriptor& row)
{
    return row.isX87() && (row.m_operands[0] == kind::kSTi || row.m_operands[1] == kind::kSTi ||
                           row.m_operands[2] == kind::kSTi);
}

} // namespace

void OpcodeGroup::add(const OpcodeDescriptor* row)
{
    const std::uint8_t pattern = row->m_modRM;
    OpcodeRegisterForms& entry = m_entries[(pattern >> 3) & 7];
    if (namesStackRegisters(*row) && pattern >= 0xC0) {
        // Written with mod 3, a row of stack registers names the register forms only: the
        // memory forms of its reg value are another instruction's or none (FCMOVNE is no FISTTP).
        for (const OpcodeDescriptor*& form : entry.m_forms)
            if (!form)
                form = row;
    } else if (namesStackRegisters(*row)) {
        if (!entry.m_registers)
            entry.m_registers = row;
    } else if (pattern >= 0xC0) {
        entry.m_forms[pattern & 7] = row;
    } else if (!entry.m_default) {
        entry.m_default = row;
    }
}

const OpcodeDescriptor* OpcodeGroup::lookup(std::uint8_t modRM) const
{
    const OpcodeRegisterForms& entry = m_entries[(modRM >> 3) & 7];
    if (modRM < 0xC0)
        return entry.m_default ? entry.m_default : entry.m_registers;
    if (entry.m_forms[modRM & 7])
        return entry.m_forms[modRM & 7];
    if (entry.m_registers)
        return entry.m_registers;
    // A register form is never named after a memory row of another instruction.
    return entry.m_default && entry.m_default->hasRegisterForms() ? entry.m_default : nullptr;
}

namespace {

DispatchTable& tableFor(OpcodeDispatch& tables, std::uint8_t mapValue)
{
    switch (mapValue) {
    case map::kOneByte:
        return tables.oneByte;
    case map::kTwoByte:
        return tables.twoByte;
    case map::kX87:
        return tables.x87;
    default:
        return tables.operandSize;
    }
}

int coveredOpcodes(const OpcodeDescriptor& row)
{
    if (row.m_flags & (flag::kReg1InOpcode | flag::kReg2InOpcode))
        return 8;
    return (row.m_flags & flag::kBytePair) ? 2 : 1;
}

// The two-operand IMUL rows (reg, imm) are shorthand for the three-operand form with the
// register as source; filed over the three-operand rows they would drop the r/m operand.
bool keepsEarlierRow(const DispatchSlot& slot, const OpcodeDescriptor& row)
{
    const OpcodeDescriptor* earlier = slot.descriptor;
    return earlier && earlier->m_mnemonic == row.m_mnemonic && earlier->m_map == row.m_map &&
           earlier->getOperandCount() > row.getOperandCount();
}

} // namespace

void fileOpcodeDescriptor(OpcodeDispatch& tables, const OpcodeDescriptor& row)
{
    DispatchTable& table = tableFor(tables, row.m_map);
    const int count = coveredOpcodes(row);
    for (int i = 0; i < count && row.m_opcode + i < 256; ++i) {
        DispatchSlot& slot = table[row.m_opcode + i];
        if (row.isGroup()) {
            if (!slot.group) {
                slot.group = std::make_unique<OpcodeGroup>();
                slot.descriptor = nullptr;
            }
            slot.group->add(&row);
        } else if (!keepsEarlierRow(slot, row)) {
            slot.group.reset();
            slot.descriptor = &row;
        }
    }
}

void freeOpcodeGroups(DispatchTable& table, int count)
{
    for (int i = 0; i < count && i < static_cast<int>(table.size()); ++i)
        table[i].group.reset();
}

OpcodeDispatch::~OpcodeDispatch()
{
    freeOpcodeGroups(oneByte, 256);
    freeOpcodeGroups(x87, 256);
    freeOpcodeGroups(twoByte, 256);
    freeOpcodeGroups(operandSize, 256);
}

namespace {

void fileAll(OpcodeDispatch& tables)
{
    const auto rows = getX86OpcodeTable();
    const OpcodeDescriptor* nop = nullptr;
    for (int i = 0; i < kIntegerRowCount; ++i) {
        fileOpcodeDescriptor(tables, rows[i]);
        if (rows[i].m_mnemonic == mnemonic::kNOP)
            nop = &rows[i];
    }
    // The eight XCHG rows claim 90 to 97; 90 is NOP again.
    if (nop)
        fileOpcodeDescriptor(tables, *nop);
    for (const OpcodeDescriptor& row : getX86OpcodeTableAdditions())
        fileOpcodeDescriptor(tables, row);
    for (std::size_t i = kIntegerRowCount; i < rows.size(); ++i)
        fileOpcodeDescriptor(tables, rows[i]);
}

} // namespace

const OpcodeDispatch& buildOpcodeDispatch()
{
    static const OpcodeDispatch& tables = []() -> const OpcodeDispatch& {
        static OpcodeDispatch built;
        fileAll(built);
        return built;
    }();
    return tables;
}

} // namespace olv::native
