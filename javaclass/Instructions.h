// One decoded bytecode instruction: the shared description of its opcode, its offset in the
// method's code and its operands. The bytecode decoder makes them; listings show their text,
// "7    iload_1": the offset padded to five columns, the mnemonic, then the operands.
#pragma once

#include "javaclass/InstructionTypes.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace olv::javaclass {

class Instruction : public Extends<Instruction, DataObject> {
public:
    static constexpr const char* s_className = "Instruction";

    InstructionType* getType() const { return m_type.get(); }
    void setType(InstructionType* type) { m_type = type; }
    // Byte offset of the opcode from the first byte of the method's code.
    std::int32_t getPc() const { return static_cast<std::int32_t>(m_pc); }
    void setPc(std::int32_t pc) { m_pc = static_cast<std::uint32_t>(pc); }
    String toString() const override;
    static void declareFields(ObjectFields& fields);

protected:
    // "pc", blanks up to five columns, and the mnemonic.
    StringBuffer prefix() const;

private:
    Ref<InstructionType> m_type;
    std::uint32_t m_pc = 0;
};

class ByteInst : public Extends<ByteInst, Instruction> {
public:
    static constexpr const char* s_className = "ByteInst";
    std::uint8_t getValue() const { return m_value; }
    void setValue(std::uint8_t value) { m_value = value; }
    String toString() const override;

protected:
    std::uint8_t m_value = 0;
};

// A load, store or ret with its local-variable index: one byte, or two behind `wide`.
class Local : public Extends<Local, ByteInst> {
public:
    static constexpr const char* s_className = "Local";
    std::uint16_t getIndex() const { return m_index; }
    void setIndex(std::uint16_t index)
    {
        m_index = index;
        m_value = static_cast<std::uint8_t>(index);
    }
    String toString() const override;

protected:
    std::uint16_t m_index = 0;
};

// iinc: the signed increment, one byte, or two behind `wide`.
class Inc : public Extends<Inc, Local> {
public:
    static constexpr const char* s_className = "Inc";
    std::int16_t getIncrement() const { return m_increment; }
    void setIncrement(std::int16_t increment) { m_increment = increment; }
    String toString() const override;

private:
    std::int16_t m_increment = 0;
};

class ShortInst : public Extends<ShortInst, Instruction> {
public:
    static constexpr const char* s_className = "ShortInst";
    std::uint16_t getValue() const { return m_value; }
    void setValue(std::uint16_t value) { m_value = value; }
    String toString() const override;

protected:
    std::uint16_t m_value = 0;
};

// An instruction whose operand is a constant-pool index, with the object the reader made of
// that entry. The pool owns the object: once the pool is gone the instruction shows none.
class ObjectInst : public Extends<ObjectInst, ShortInst> {
public:
    static constexpr const char* s_className = "ObjectInst";
    Object* getObject() const { return m_object.get(); }
    void setObject(Object* object) { m_object = object; }
    String toString() const override;

protected:
    // " " and the object's text when there is one, then the marker and the index.
    String operandText(const char* marker) const;

private:
    Weak<Object> m_object;
};

// ldc, ldc_w and ldc2_w.
class Constant : public Extends<Constant, ObjectInst> {
public:
    static constexpr const char* s_className = "Constant";
    String toString() const override;
};

// multianewarray: the array class's pool index and the number of dimensions it creates.
class MultiNewArray : public Extends<MultiNewArray, ObjectInst> {
public:
    static constexpr const char* s_className = "MultiNewArray";
    std::uint8_t getDimensions() const { return m_dimensions; }
    void setDimensions(std::uint8_t dimensions) { m_dimensions = dimensions; }
    String toString() const override;

private:
    std::uint8_t m_dimensions = 0;
};

// A branch with its signed offset from the opcode: 16 bits, or 32 for goto_w and jsr_w. The
// inherited value holds the offset's low 16 bits (all of it for the short forms).
class Branch : public Extends<Branch, ShortInst> {
public:
    // The revision engine's branch holds the plain name.
    static constexpr const char* s_className = "JavaClass::Branch";
    std::int32_t getOffset() const { return m_offset; }
    void setOffset(std::int32_t offset)
    {
        m_offset = offset;
        m_value = static_cast<std::uint16_t>(offset);
    }
    // The code offset the branch jumps to.
    std::int64_t getTarget() const { return std::int64_t(getPc()) + m_offset; }
    String toString() const override;

private:
    std::int32_t m_offset = 0;
};

// lookupswitch: the default offset and its (match, offset) pairs, kept by the instruction.
class LookupSwitch : public Extends<LookupSwitch, Instruction> {
public:
    static constexpr const char* s_className = "LookupSwitch";
    using Pair = std::pair<std::int32_t, std::int32_t>;
    std::int32_t getDefault() const { return m_default; }
    const std::vector<Pair>& getPairs() const { return m_pairs; }
    void setSwitch(std::int32_t defaultOffset, std::vector<Pair> pairs);
    String toString() const override;

private:
    std::int32_t m_default = 0;
    std::int32_t m_npairs = 0;
    std::vector<Pair> m_pairs;
};

// tableswitch: default offset, the range of keys and the jump offset of each key from low to
// high (the decompiler writes its cases from them).
class TableSwitch : public Extends<TableSwitch, Instruction> {
public:
    static constexpr const char* s_className = "TableSwitch";
    std::int32_t getDefault() const { return m_default; }
    std::int32_t getLow() const { return m_low; }
    const std::vector<std::int32_t>& getOffsets() const { return m_offsets; }
    void setSwitch(std::int32_t defaultOffset, std::int32_t low, std::int32_t high,
                   std::vector<std::int32_t> offsets = {})
    {
        m_default = defaultOffset;
        m_low = low;
        m_high = high;
        m_offsets = std::move(offsets);
    }
    String toString() const override;

private:
    std::int32_t m_default = 0;
    std::int32_t m_low = 0;
    std::int32_t m_high = 0;
    std::vector<std::int32_t> m_offsets;
};

} // namespace olv::javaclass

extern template class olv::ClassRecord<olv::javaclass::Instruction>;
extern template class olv::ClassRecord<olv::javaclass::ByteInst>;
extern template class olv::ClassRecord<olv::javaclass::Local>;
extern template class olv::ClassRecord<olv::javaclass::Inc>;
extern template class olv::ClassRecord<olv::javaclass::ShortInst>;
extern template class olv::ClassRecord<olv::javaclass::ObjectInst>;
extern template class olv::ClassRecord<olv::javaclass::Constant>;
extern template class olv::ClassRecord<olv::javaclass::MultiNewArray>;
extern template class olv::ClassRecord<olv::javaclass::Branch>;
extern template class olv::ClassRecord<olv::javaclass::LookupSwitch>;
extern template class olv::ClassRecord<olv::javaclass::TableSwitch>;
