/*
 * The throwing half of ByteCursor: the inline checks call these once a comparison has failed, and
 * the offsets in the EFormat text have the base added.
 */
#include "ByteCursor.h"

#include "String.h"
#include "Throwable.h"

namespace olv {

namespace {

String prefix(const char* what)
{
    return what ? String(what) + ": " : String();
}

} // namespace

void ByteCursor::throwPastEnd(std::size_t at, std::size_t n, const char* what) const
{
    // needAt can pass an offset beyond the data, where plain subtraction would wrap: size 16 and
    // offset 20 must report 0 left.
    const std::size_t left = at <= m_size ? m_size - at : 0;
    throw EFormat(prefix(what) +
                  String::format("need %zu bytes at offset 0x%zx, %zu left", n, m_base + at, left));
}

void ByteCursor::throwSeekPastEnd(std::size_t offset, const char* what) const
{
    throw EFormat(prefix(what) + String::format("offset 0x%zx lies past the end of the data (0x%zx)",
                                                m_base + offset, m_base + m_size));
}

void ByteCursor::throwCountTooLarge(std::uint64_t count, std::size_t elementSize, const char* what) const
{
    throw EFormat(prefix(what) +
                  String::format("%llu entries of %zu bytes claimed at offset 0x%zx, %zu bytes left",
                                 static_cast<unsigned long long>(count), elementSize, m_base + m_pos,
                                 remaining()));
}

} // namespace olv
