/*
 * Ties a unit chain to its directory entry and moves a stream's bytes in and out of it. StgStream
 * reads and writes the entry's size, flags and start fields through the compound file, which it
 * refers to only weakly. StgInputStream reads up to the size it found when it was made.
 * StgOutputStream writes into ordinary units first and decides at closing time, when the length is
 * known, whether the data moves to the mini stream.
 */
#include "archives/StgStream.h"

#include "archives/ObjectStg.h"
#include "archives/StgLayout.h"

#include "platform/runtime/CodeModule.h"

#include <climits>
#include <cstring>

namespace olv::archives {

using namespace stg;

StgStream::StgStream(ObjectStg* stg, Ref<StgFat> table, int entry, String name)
    : Extends(std::move(table)), m_stg(stg), m_entry(entry), m_name(std::move(name))
{}

ObjectStg& StgStream::stg() const
{
    // The stream does not keep the compound file alive, so each access has to check that it still
    // exists.
    ObjectStg* stg = m_stg.get();
    if (!stg)
        throw IllegalStateException("the compound file of stream " + m_name + " is closed");
    return *stg;
}

std::uint32_t StgStream::getSize() const
{
    // The field is read as a signed number; the cast keeps sizes from 2 GB up positive, so
    // 0x80000000 gives 2147483648.
    return static_cast<std::uint32_t>(stg().getEntryInt(m_entry, kStreamSize));
}

bool StgStream::isCompressed() const
{
    // Other writers keep data of their own in these bits; only a file marked compressed by
    // this engine deflates its streams.
    return static_cast<std::uint32_t>(stg().getEntryInt(m_entry, kUserFlags)) == kDeflatedFlag &&
           stg().isCompressed();
}

void StgStream::grow(std::uint32_t end)
{
    if (end > getSize())
        stg().setEntryInt(m_entry, kStreamSize, static_cast<std::int32_t>(end));
}

std::int32_t StgStream::appendUnit()
{
    // Has to be read before the base call, which adds the unit and makes the list non-empty.
    const bool first = m_units.empty();
    const std::int32_t unit = StgSectorChain::appendUnit();
    if (first)
        stg().setEntryInt(m_entry, kSectorStart, unit);
    return unit;
}

String StgStream::toString() const
{
    std::uint32_t size = 0;
    // Unlike getSize, this must not throw when the file is closed or the entry removed; the size
    // is then shown as 0x0.
    if (ObjectStg* owner = m_stg.get(); owner && owner->hasEntry(m_entry))
        size = static_cast<std::uint32_t>(owner->getEntryInt(m_entry, kStreamSize));
    return m_name + String::format(" 0x%x", size);
}

StgInputStream::StgInputStream(Ref<StgStream> stream) : m_stream(std::move(stream))
{
    m_stg = &m_stream->getTable()->getOwner();
    // Taken once: bytes appended to the stream later are not seen by this reader.
    m_size = m_stream->getSize();
    if (m_size > m_stream->getCapacity())
        throw IOException(String::format("stream %s: its size is %lld bytes, but its chain holds only %lld",
                                         m_stream->getName().c_str(), static_cast<long long>(m_size),
                                         static_cast<long long>(m_stream->getCapacity())));
}

int StgInputStream::available()
{
    // The result is an int, so a remainder above INT_MAX is reported as INT_MAX.
    return static_cast<int>(std::min<std::int64_t>(m_size - m_position, INT_MAX));
}

int StgInputStream::read()
{
    std::uint8_t b = 0;
    return read(&b, 0, 1) == 1 ? b : -1;
}

int StgInputStream::read(void* buffer, int offset, int len)
{
    if (offset < 0 || len < 0)
        throw IndexOutOfBoundsException(String::format("read: offset %d, length %d", offset, len));
    // A zero-length read answers 0 even at the end of the stream, where other reads answer -1.
    if (len == 0)
        return 0;
    const std::int64_t remaining = m_size - m_position;
    if (remaining <= 0)
        return -1;
    const int count = static_cast<int>(std::min<std::int64_t>(len, remaining));
    auto* out = static_cast<std::uint8_t*>(buffer) + offset;
    const int unit = m_stream->getTable()->getUnitSize();
    int done = 0;
    while (done < count) {
        const auto i = static_cast<int>(m_position / unit);
        const int o = static_cast<int>(m_position % unit);
        const std::int64_t at = m_stream->getUnitOffset(i);
        // The constructor compared chain and size, but the chain can be truncated while this
        // reader is open.
        if (at < 0)
            throw IOException("stream " + m_stream->getName() + ": its chain ends before its size");
        // Units that follow each other in the file are read in one go.
        int n = std::min(unit - o, count - done);
        // With 512-byte units, position 500 and 1000 bytes wanted, n starts at 12. If the next two
        // units follow directly in the file, it grows to 524 and then to 1000, and a single copy
        // does it all.
        for (int j = i + 1; n < count - done && m_stream->getUnitOffset(j) == at + std::int64_t{j - i} * unit;
             ++j)
            n = std::min(n + unit, count - done);
        m_stg->copyBytes(at + o, out + done, n, "stream data");
        done += n;
        m_position += n;
    }
    return count;
}

std::int64_t StgInputStream::skip(std::int64_t n)
{
    if (n <= 0)
        return 0;
    // Stops at the end of the stream, so the position does not pass m_size and the result may be
    // less than n.
    const std::int64_t step = std::min(n, m_size - m_position);
    m_position += step;
    return step;
}

StgOutputStream::StgOutputStream(ObjectStg* stg, Ref<StgStream> stream)
    : m_stg(stg), m_stream(std::move(stream))
{}

StgOutputStream::~StgOutputStream()
{
    // A destructor must not let an exception out, so a failure is only traced here. Callers who
    // need to know about it have to call close().
    try {
        finalise();
    } catch (const Throwable& e) {
        globalCodeModule().trace("compound file: stream " + m_stream->getName() +
                                 " not finished: " + e.getMessage() + "\n");
    }
}

void StgOutputStream::close()
{
    finalise();
}

void StgOutputStream::write(int byte)
{
    const auto b = static_cast<std::uint8_t>(byte);
    write(&b, 0, 1);
}

void StgOutputStream::write(const void* buffer, int offset, int len)
{
    if (offset < 0 || len < 0)
        throw IndexOutOfBoundsException(String::format("write: offset %d, length %d", offset, len));
    if (m_closed)
        throw IOException("stream " + m_stream->getName() + " is closed");
    if (len == 0)
        return;
    // The entry's size field has 32 bits. The sum is formed in 64 bits, so it cannot wrap before
    // the comparison.
    if (m_position + len > UINT32_MAX)
        throw IOException("stream " + m_stream->getName() + " would exceed 4 GB");
    const auto* in = static_cast<const std::uint8_t*>(buffer) + offset;
    const int unit = m_stream->getTable()->getUnitSize();
    auto i = static_cast<int>(m_position / unit);
    int o = static_cast<int>(m_position % unit);
    // As in the stored format: a write that ends on a unit boundary has already added the
    // next unit, which the next write fills.
    std::uint8_t* target = m_stream->getWritableUnit(i);
    int left = len;
    // With 512-byte units, position 500 and 600 bytes to write, the loop copies 12 and then 512
    // bytes, and the last 76 go into the third unit below. The target is fetched anew each time
    // because appending may move the file's bytes.
    while (left >= unit - o) {
        std::memcpy(target + o, in, static_cast<std::size_t>(unit - o));
        in += unit - o;
        left -= unit - o;
        ++i;
        o = 0;
        target = m_stream->getWritableUnit(i);
    }
    std::memcpy(target + o, in, static_cast<std::size_t>(left));
    m_position += len;
    // The size is raised only once the bytes are in place.
    m_stream->grow(static_cast<std::uint32_t>(m_position));
}

void StgOutputStream::finalise()
{
    if (m_closed)
        return;
    // Set before the work, so that a finalise that throws from close() is not repeated by the
    // destructor.
    m_closed = true;
    ObjectStg& stg = *m_stg;
    const int entry = m_stream->getEntryIndex();
    if (!stg.hasEntry(entry) || stg.getStream(entry) != m_stream.get())
        return; // removed or reopened meanwhile
    // Nothing was written, so no unit may stay attached to the entry.
    if (m_position == 0) {
        m_stream->truncate(0);
        stg.setEntryInt(entry, kSectorStart, kFree);
        stg.setEntryInt(entry, kStreamSize, 0);
        return;
    }
    // At or above the cutoff the data stays in the ordinary sectors it was written to.
    if (static_cast<std::uint64_t>(m_position) >= stg.getMiniStreamCutoff())
        return;
    // A short stream moves into the mini stream.
    stg.setEntryInt(entry, kSectorStart, kFree);
    // Both chains exist side by side until the copy is done: copyFrom reads the old sectors, so
    // they are freed last.
    Ref<StgStream> mini = stg.openStream(m_stream->getName(), entry, m_position);
    try {
        mini->copyFrom(*m_stream, m_position);
    } catch (...) {
        // No room for it (a damaged file, or 2 GB reached): the stream is left empty rather
        // than with a size that points into the wrong table.
        mini->truncate(0);
        m_stream->truncate(0);
        stg.setEntryInt(entry, kSectorStart, kFree);
        stg.setEntryInt(entry, kStreamSize, 0);
        throw;
    }
    // At least one byte was written, so copyFrom has appended a unit and front() exists.
    stg.setEntryInt(entry, kSectorStart, mini->getUnits().front());
    m_stream->truncate(0);
}

} // namespace olv::archives

// These definitions match the extern template declarations in the header; without them the program
// would not link.
template class olv::ClassRecord<olv::archives::StgStream>;
template class olv::ClassRecord<olv::archives::StgStorage>;
template class olv::ClassRecord<olv::archives::StgInputStream>;
template class olv::ClassRecord<olv::archives::StgOutputStream>;
