#include "ObjectByteArray.h"

#include "ObjectProps.h"

namespace olv {

void ObjectByteArray::init(String name, Ref<IByteArray> source)
{
    setName(std::move(name));
    m_source = std::move(source);
}

String ObjectBinaryVector::toString() const
{
    if (!m_name.isEmpty())
        return m_name;
    return String::format("%u bytes at 0x%x", m_length, m_offset);
}

String ObjectBinaryVector::getText() const
{
    return ObjectBinary::format(m_data, m_length, m_offset);
}

} // namespace olv
