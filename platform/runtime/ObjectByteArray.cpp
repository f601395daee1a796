/*
 * Guards changes to the source bytes of a parse tree behind a switch that starts off. setWritable
 * asks canWrite before turning it on, and until then the calls that change or resize the bytes
 * throw. Byte stretches below the root describe themselves by name, or by length and offset.
 */
#include "ObjectByteArray.h"

#include "MemoryFile.h"
#include "ObjectProps.h"
#include "RandomAccessFile.h"

namespace olv {

void ObjectByteArray::init(String name, Ref<IByteArray> source)
{
    setName(std::move(name));
    m_source = std::move(source);
    // A new source starts read-only even if the last one was writable, so call setWritable after
    // init.
    m_writable = false;
}

bool ObjectByteArray::canWrite() const
{
    // A file written by position is changed where its bytes lie, by the owner's own means.
    if (queryInterface<IPositionedWrite>(m_source))
        return true;
    // With no source both queries give none, and the answer is false.
    if (!queryInterface<IGrowableByteArray>(m_source))
        return false;
    Ref<IMemMapFile> mapped = queryInterface<IMemMapFile>(m_source);
    return !mapped || mapped->isWritable();
}

void ObjectByteArray::setWritable(bool on)
{
    // Only turning on is checked; turning off succeeds for any source.
    if (on && !canWrite())
        throw IOException("cannot change " + (getName().isEmpty() ? String("the bytes") : getName()) +
                          ": they are read-only");
    m_writable = on;
}

std::uint8_t* ObjectByteArray::getMutableData()
{
    if (!m_writable)
        throw IllegalStateException("bytes of " + getName() + " changed before they were made writable");
    return queryInterface<IGrowableByteArray>(m_source)->getMutableData();
}

void ObjectByteArray::setDataSize(int size)
{
    if (!m_writable)
        throw IllegalStateException("bytes of " + getName() + " resized before they were made writable");
    queryInterface<IGrowableByteArray>(m_source)->setSize(size);
    // Runs after the resize, since growing may have moved the bytes.
    updateBase();
}

String ObjectBinaryVector::toString() const
{
    if (!m_name.isEmpty())
        return m_name;
    // A length of 16 at offset 32 gives "16 bytes at 0x20".
    return String::format("%u bytes at 0x%x", m_length, m_offset);
}

String ObjectBinaryVector::getText() const
{
    return ObjectBinary::format(m_data, m_length, m_offset);
}

} // namespace olv

template class olv::ClassRecord<olv::ObjectByteArray>;
template class olv::ClassRecord<olv::ObjectBinaryVector>;
