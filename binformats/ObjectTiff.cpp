/*
 * Sets up directory nodes whose entries are built late, and keeps errors reported before then.
 */
#include "binformats/ObjectTiff.h"

namespace olv::binformats {

ObjectTiff::~ObjectTiff() = default;

TiffDirectory::TiffDirectory(Ref<IByteArray> source, std::span<const std::uint8_t> data, std::uint32_t offset,
                             int entries, bool bigEndian)
    : Extends(String("Directory")), m_source(std::move(source)), m_data(data), m_offset(offset),
      m_entries(entries), m_bigEndian(bigEndian)
{
    setElementsPending();
    // Without a source nothing here keeps the bytes alive for later, so the elements are built at
    // once.
    if (!m_source)
        items();
}

TiffDirectory::~TiffDirectory() = default;

void TiffDirectory::addError(const String& text)
{
    // Queued while the elements are pending; afterwards the error is added directly.
    if (hasPendingElements())
        m_errors.push_back(text);
    else
        addStringProp("error", text);
}

} // namespace olv::binformats

template class olv::ClassRecord<olv::binformats::ObjectTiff>;
template class olv::ClassRecord<olv::binformats::TiffDirectory>;
