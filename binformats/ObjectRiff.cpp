#include "binformats/ObjectRiff.h"

namespace olv::binformats {

String ObjectList::toString() const
{
    return getName() + String::format(" %lld", static_cast<long long>(m_size));
}

String ObjectChunk::toString() const
{
    return getName() + String::format(" %u", m_declaredSize);
}

} // namespace olv::binformats
