/*
 * Builds the text of list and chunk nodes from their name and size.
 */
#include "binformats/ObjectRiff.h"

namespace olv::binformats {

String ObjectList::toString() const
{
    // The cast matches %lld where std::int64_t is another type than long long.
    return getName() + String::format(" %lld", static_cast<long long>(m_size));
}

String ObjectChunk::toString() const
{
    return getName() + String::format(" %u", m_declaredSize);
}

} // namespace olv::binformats

template class olv::ClassRecord<olv::binformats::ObjectRiff>;
template class olv::ClassRecord<olv::binformats::ObjectList>;
template class olv::ClassRecord<olv::binformats::ObjectChunk>;
