/*
 * Turns decoded instructions into their listing text. Instruction::prefix() makes the common
 * start, and a subclass's toString() appends its operands to that buffer. Instructions with a pool
 * index share operandText() and differ in the marker they pass. The lookupswitch operands are also
 * stored here, and the base fields declared to the runtime.
 */
#include "javaclass/Instructions.h"

#include "platform/runtime/ObjectFields.h"

namespace olv::javaclass {

namespace {

constexpr int kPcColumns = 5;

} // namespace

void Instruction::declareFields(ObjectFields& fields)
{
    fields.addObject("m_type", "InstructionType", &Instruction::m_type);
    fields.addDword("m_pc", &Instruction::m_pc);
}

StringBuffer Instruction::prefix() const
{
    StringBuffer text(128);
    text.append(getPc());
    // The test keeps the subtraction positive: a six-digit pc would give -1, which as a size_t
    // asks for a huge string. A pc of 42 gets three blanks.
    if (text.length() < kPcColumns)
        text.append(String(static_cast<std::size_t>(kPcColumns - text.length()), ' '));
    // Without a type the text is just the padded pc.
    if (m_type)
        text.append(m_type->getName());
    return text;
}

String Instruction::toString() const
{
    return prefix().toString();
}

String ByteInst::toString() const
{
    return prefix().append(' ').append(static_cast<unsigned>(m_value)).toString();
}

String Local::toString() const
{
    return prefix().append(" _").append(static_cast<unsigned>(m_index)).toString();
}

String Inc::toString() const
{
    // The increment comes before the index, the reverse of their order in the bytecode: adding -1
    // to local 3 ends in " -1 _3".
    StringBuffer text = prefix();
    text.append(' ').append(static_cast<int>(m_increment));
    return text.append(" _").append(static_cast<unsigned>(getIndex())).toString();
}

String ShortInst::toString() const
{
    return prefix().append(' ').append(static_cast<unsigned>(m_value)).toString();
}

String ObjectInst::operandText(const char* marker) const
{
    StringBuffer text = prefix();
    // The reference is weak, so the object can be gone by now; the index is printed either way.
    if (Object* object = m_object.get())
        text.append(' ').append(object->toString());
    return text.append(marker).append(static_cast<unsigned>(getValue())).toString();
}

String ObjectInst::toString() const
{
    return operandText("  #");
}

String Constant::toString() const
{
    return operandText("  Const#");
}

String MultiNewArray::toString() const
{
    return operandText("  #") + ", " + String::valueOf(static_cast<int>(m_dimensions));
}

String Branch::toString() const
{
    return prefix().append(' ').append(static_cast<int>(m_offset)).toString();
}

void LookupSwitch::setSwitch(std::int32_t defaultOffset, std::vector<Pair> pairs)
{
    m_default = defaultOffset;
    // The count is taken before the move, after which pairs no longer holds the list.
    m_npairs = static_cast<std::int32_t>(pairs.size());
    m_pairs = std::move(pairs);
}

String LookupSwitch::toString() const
{
    StringBuffer text = prefix();
    // Shows how many pairs there are, not the pairs themselves.
    return text.append(' ')
        .append(static_cast<int>(m_default))
        .append(' ')
        .append(static_cast<int>(m_npairs))
        .toString();
}

String TableSwitch::toString() const
{
    StringBuffer text = prefix();
    text.append(' ').append(static_cast<int>(m_default)).append(' ').append(static_cast<int>(m_low));
    return text.append(' ').append(static_cast<int>(m_high)).toString();
}

} // namespace olv::javaclass

// These match the extern templates in the header; a class left out here would have no
// instantiation to link against.
template class olv::ClassRecord<olv::javaclass::Instruction>;
template class olv::ClassRecord<olv::javaclass::ByteInst>;
template class olv::ClassRecord<olv::javaclass::Local>;
template class olv::ClassRecord<olv::javaclass::Inc>;
template class olv::ClassRecord<olv::javaclass::ShortInst>;
template class olv::ClassRecord<olv::javaclass::ObjectInst>;
template class olv::ClassRecord<olv::javaclass::Constant>;
template class olv::ClassRecord<olv::javaclass::MultiNewArray>;
template class olv::ClassRecord<olv::javaclass::Branch>;
template class olv::ClassRecord<olv::javaclass::LookupSwitch>;
template class olv::ClassRecord<olv::javaclass::TableSwitch>;
