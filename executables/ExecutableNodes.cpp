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
    return String::format("0x%x ", getAddress()) + (name ? *name : String::valueOf(getType()));
}

SymbolVectorPE::SymbolVectorPE(int index, String name, int sectionNumber)
    : m_index(index), m_symbolName(std::move(name)), m_sectionNumber(sectionNumber)
{}

String SymbolVectorPE::toString() const
{
    return numberedLabel(m_index, native::NameUndecorator::undecorate(m_symbolName));
}

} // namespace olv::executables
