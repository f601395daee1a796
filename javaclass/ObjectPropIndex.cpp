/*
 * Renders an index and its object as one line of text.
 */
#include "javaclass/ObjectPropIndex.h"

#include "javaclass/ClassFileNames.h"

namespace olv::javaclass {

String ObjectPropIndex::toString() const
{
    constexpr std::size_t kColumns = 5;
    String text = String::valueOf(m_index);
    // 12 gets three blanks; five or more digits get none, so nothing is cut.
    if (static_cast<std::size_t>(text.length()) < kColumns)
        text += String(kColumns - static_cast<std::size_t>(text.length()), ' ');
    return text + (m_object ? m_object->toString() : String(names::kNull));
}

} // namespace olv::javaclass

template class olv::ClassRecord<olv::javaclass::ObjectPropIndex>;
