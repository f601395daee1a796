/*
 * Writes workspace files as GZIP members into an output file that takes its final place only on
 * commit. `m_offset` marks the end of what is written and has to equal the output's size between
 * the steps of a member.
 */
#include "archives/GzipWriter.h"

#include "binformats/Crc32.h"
#include "binformats/EncoderOutput.h"

#include "platform/runtime/ByteOrder.h"

namespace olv::archives {

namespace {

constexpr int kHeaderSize = 10;
constexpr int kTrailerSize = 8;
constexpr int kLevel = 8;
constexpr std::uint8_t kOsNtfs = 11;

} // namespace

GzipWriter::GzipWriter(const String& path) : m_file(make<ArchiveOutputFile>(path)) {}

void GzipWriter::writeMember(workspace::DataFile* file)
{
    // Read before the output grows, so a file that cannot be read adds no half-written member.
    const FileContent content(file);
    const std::span<const std::uint8_t> bytes = content.bytes();

    m_file->grow(m_offset + kHeaderSize);
    std::uint8_t* h = m_file->getMutableData() + m_offset;
    h[0] = 0x1F;
    h[1] = 0x8B;
    h[2] = 8; // deflate
    h[3] = 0; // no optional parts
    storeLE32(h + 4, 0);
    h[8] = 0;
    h[9] = kOsNtfs;
    m_offset += kHeaderSize;

    binformats::EncoderOutput encoder(queryOutputStream(m_file.get()), kLevel);
    encoder.beginRawDeflate(binformats::RawTrailer::None);
    encoder.write(bytes.data(), 0, static_cast<int>(bytes.size()));
    encoder.finish();
    m_offset += static_cast<int>(encoder.getCompressedSize());
    // The encoder appends through the stream, not through `m_offset`. Were the two to disagree,
    // the trailer would land in the wrong place. With 7 deflate bytes the trailer starts at 17 and
    // the member is 25 bytes long.
    if (m_offset != m_file->getSize())
        throw IllegalStateException("GZIP writer: the deflate data does not end where it was counted");

    m_file->grow(m_offset + kTrailerSize);
    std::uint8_t* t = m_file->getMutableData() + m_offset;
    storeLE32(t, binformats::updateCrc32(0, bytes));
    storeLE32(t + 4, static_cast<std::uint32_t>(bytes.size()));
    m_offset += kTrailerSize;
}

void writeGzipFile(workspace::DataFile* file, const String& path)
{
    GzipWriter writer(path);
    writer.writeMember(file);
    // Reached only when the member is complete; an exception above leaves without committing.
    writer.commit();
}

} // namespace olv::archives
