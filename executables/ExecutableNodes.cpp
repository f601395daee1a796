#include "executables/ExecutableNodes.h"

#include "native/NameUndecorator.h"

#include "platform/runtime/Namespace.h"

namespace olv::executables {

String ObjectPERelocationEntry::toString() const
{
    const Enum* types = nullptr;
    if (Namespace* pe = Namespace::getNamespace("PE"))
        types = pe->getEnum("RelocationEntryType");
    const String* name = types ? types->findName(getType()) : nullptr;
    return String::format("0x%x ", getAddress()) + (name ? *name : String::valueOf(getType()));
}

SymbolVectorPE::SymbolVectorPE(int index, String name, int sectionNumber)
    : m_index(index), m_symbolName(std::move(name)), m_sectionNumber(sectionNumber),
      m_shownName(native::NameUndecorator::undecorate(m_symbolName))
{}

String SymbolVectorPE::toString() const
{
    return String::valueOf(m_index) + " = " + m_shownName;
}

} // namespace olv::executables
