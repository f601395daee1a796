#include "executables/ExecutableNodes.h"

#include "native/NameUndecorator.h"

#include "platform/runtime/Namespace.h"

#include <charconv>
#include <iterator>

namespace olv::executables {

String numberedLabel(int index, const String& text)
{
    char digits[16];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), index).ptr;
    std::string label;
    label.reserve(static_cast<std::size_t>(end - digits) + 3 + text.view().size());
    label.append(digits, end).append(" = ").append(text.view());
    return String(std::move(label));
}

String ObjectPERelocationEntry::toString() const
{
    const Enum* types = nullptr;
    if (Namespace* pe = Namespace::getNamespace("PE"))
        types = pe->getEnum("RelocationEntryType");
    const String* name = types ? types->findName(getType()) : nullptr;
    String text = String::format("0x%3x ", m_word & 0xFFFu) + (name ? *name : String());
    if (getType() == 3) {
        const Object* target = getAggregate();
        text = text + " - " + (target ? target->toString() : String::format("0x%x", m_targetAddress));
    }
    return text;
}

String ObjectPERelocationBlock::toString() const
{
    const std::uint32_t count = m_sizeOfBlock >= 8 ? (m_sizeOfBlock - 8) / 2 : 0;
    return String::format("%x - %u", m_page, count);
}

SymbolVectorPE::SymbolVectorPE(int index, String name, int sectionNumber)
    : m_index(index), m_symbolName(std::move(name)), m_sectionNumber(sectionNumber)
{}

String SymbolVectorPE::toString() const
{
    return numberedLabel(m_index, native::NameUndecorator::undecorate(m_symbolName));
}

} // namespace olv::executables

template class olv::ClassRecord<olv::executables::ObjectVectorPE>;
template class olv::ClassRecord<olv::executables::ObjectPERelocationEntry>;
template class olv::ClassRecord<olv::executables::ObjectPERelocationBlock>;
