#include "executables/ExecutableNodes.h"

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

} // namespace olv::executables
