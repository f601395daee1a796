/*
 * Builds the captions of the registry nodes and the pointer text they share, and instantiates the
 * nodes' class records. The nodes hold plain pointers that their default constructors leave null,
 * so each caption tests its pointer first and falls back to empty text or a count of 0.
 */
#include "inspector/ProcessObjects.h"

#include "platform/runtime/Object.h"
#include "platform/runtime/ObjectProps.h"

namespace olv::inspector {

String ObjectClass::toString() const
{
    return m_class ? m_class->getClassName() : String();
}

String ObjectClass::getBaseClassName() const
{
    return m_class ? m_class->getBaseClassName() : String();
}

String ObjectComClass::toString() const
{
    return m_map ? String(m_map->getName()) : String();
}

String ObjectCodeModule::toString() const
{
    return m_module ? m_module->getName() + " : " + pointerText(m_module->getId()) : String();
}

String ObjectClasses::toString() const
{
    return getName() + "(" + String::valueOf(m_classes ? m_classes->size() : 0) + ")";
}

String pointerText(const void* address)
{
    return ObjectReference(address).toString();
}

String pointerText(std::intptr_t address)
{
    // The cast keeps the bits, so a negative value is passed on as a high unsigned address.
    return ObjectReference(static_cast<std::uintptr_t>(address)).toString();
}

} // namespace olv::inspector

// The header declares these records extern, so a record declared there needs its definition here
// to link.
template class olv::ClassRecord<olv::inspector::ProcessObjectBase>;
template class olv::ClassRecord<olv::inspector::ProcessObjectCollection>;
template class olv::ClassRecord<olv::inspector::ProcessObjectVector>;
template class olv::ClassRecord<olv::inspector::ObjectClass>;
template class olv::ClassRecord<olv::inspector::ObjectClass2>;
template class olv::ClassRecord<olv::inspector::ObjectInterface>;
template class olv::ClassRecord<olv::inspector::ObjectComClass>;
template class olv::ClassRecord<olv::inspector::ObjectCodeModule>;
template class olv::ClassRecord<olv::inspector::ObjectClasses>;
