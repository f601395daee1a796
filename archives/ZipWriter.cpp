/*
 * Writes a folder tree as a ZIP archive in one pass over an output file held open until the end.
 * For each file or folder, beginEntry records an Entry, writeLocalHeader puts its header at the
 * current end, and a file's deflated data follows. m_offset tracks that end and must match the
 * file's size before the next entry begins, because the recorded offsets come from it. finish then
 * turns the collected entries into the central directory, adds the end record and commits.
 */
#include "archives/ZipWriter.h"

#include "archives/ZipRecords.h"

#include "binformats/Crc32.h"
#include "binformats/EncoderOutput.h"
#include "workspace/FileSet.h"

#include "platform/runtime/ByteOrder.h"
#include "platform/runtime/FileSystem.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <ctime>

namespace olv::archives {

namespace {

constexpr int kLevel = 8;
constexpr std::uint16_t kVersion = 20;     // 2.0: deflate and folders
constexpr std::uint32_t kDosFolder = 0x10; // the MS-DOS directory attribute
// "Made by" a Unix host: unzip then keeps a "\" inside a name, where for an MS-DOS host it
// takes it for a folder separator.
constexpr std::uint16_t kMadeByUnix = 3 << 8 | kVersion;

// The cast matters where char is signed: bytes from 0x80 up would be negative there and pass as
// ASCII.
bool isAscii(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Dates count milliseconds. Without a date the result is 0, which dosDateTime turns into the start
// of 1980.
std::int64_t secondsOf(const Ref<IFileInfo>& info)
{
    Ref<Date> modified = info ? info->getLastModified() : nullptr;
    return modified ? modified->getTime() / 1000 : 0;
}

} // namespace

// Packs year since 1980, month and day above hour, minute and half seconds, so odd seconds round
// down. 2024-03-15 13:45:30 gives date 0x586F and time 0x6DAF, together 0x586F6DAF.
std::uint32_t dosDateTime(std::int64_t seconds)
{
    const auto t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&t, &local) || local.tm_year < 80)
        return (1u << 5 | 1u) << 16; // 1980-01-01 00:00
    // The year has 7 bits, so later years stay at 2107 instead of running over into higher bits.
    const auto year = static_cast<std::uint32_t>(std::min(local.tm_year - 80, 127));
    const std::uint32_t date = year << 9 | static_cast<std::uint32_t>(local.tm_mon + 1) << 5 |
                               static_cast<std::uint32_t>(local.tm_mday);
    const std::uint32_t time = static_cast<std::uint32_t>(local.tm_hour) << 11 |
                               static_cast<std::uint32_t>(local.tm_min) << 5 |
                               static_cast<std::uint32_t>(local.tm_sec / 2);
    return date << 16 | time;
}

ZipWriter::ZipWriter(const String& path) : FolderArchiveWriter(path) {}

// Checks the limits before adding anything, so a refused entry leaves the list as it was. The
// returned reference holds only until the next call, which may move the vector's elements.
ZipWriter::Entry& ZipWriter::beginEntry(const String& path, std::int64_t seconds)
{
    if (m_entries.size() >= kMaxEntries)
        throw IOException(
            String::format("archive %s: more than %zu entries do not fit a ZIP archive's 16-bit counts",
                           m_file->getPath().c_str(), kMaxEntries));
    Entry entry;
    entry.name = path.str();
    if (entry.name.size() > 0xFFFF)
        throw IOException("archive " + m_file->getPath() + ": the name " + path +
                          " is longer than 65,535 bytes");
    if (!isAscii(entry.name))
        entry.flags |= zipflag::kUtf8;
    entry.dosTime = dosDateTime(seconds);
    entry.offset = static_cast<std::uint32_t>(m_offset);
    m_entries.push_back(std::move(entry));
    return m_entries.back();
}

// Writes at the entry's own offset and leaves m_offset alone; the callers move it on afterwards.
// The data pointer is fetched after grow, so that it covers the new bytes.
void ZipWriter::writeLocalHeader(const Entry& entry)
{
    const int at = static_cast<int>(entry.offset);
    const auto size = static_cast<int>(kZipLocalHeaderSize + entry.name.size());
    m_file->grow(at + size);
    std::uint8_t* h = m_file->getMutableData() + at;
    storeLE32(h, zipsig::kLocalHeader);
    storeLE16(h + 4, kVersion);
    storeLE16(h + 6, entry.flags);
    storeLE16(h + 8, entry.method);
    storeLE16(h + 10, static_cast<std::uint16_t>(entry.dosTime));
    storeLE16(h + 12, static_cast<std::uint16_t>(entry.dosTime >> 16));
    storeLE32(h + 14, entry.crc);
    storeLE32(h + 18, entry.compressedSize);
    storeLE32(h + 22, entry.size);
    storeLE16(h + 26, static_cast<std::uint16_t>(entry.name.size()));
    storeLE16(h + 28, 0);
    std::memcpy(h + kZipLocalHeaderSize, entry.name.data(), entry.name.size());
}

// With the whole content at hand, size and CRC-32 go straight into the header; only the compressed
// size is still unknown and is written as 0 for now. For a first file "a.txt" the header takes 30
// + 5 bytes and the data starts at 35; if it deflates to 20 bytes, the next entry starts at 55.
void ZipWriter::writeEntry(workspace::DataFile* file, const String& path)
{
    const FileContent content(file);
    const std::span<const std::uint8_t> bytes = content.bytes();
    Entry& entry = beginEntry(path, secondsOf(file->getFileInfo()));
    entry.method = 8;
    entry.size = static_cast<std::uint32_t>(bytes.size());
    entry.crc = binformats::updateCrc32(0, bytes);
    writeLocalHeader(entry);
    m_offset = m_file->getSize();

    // The deflate data alone: ZIP entries end with the data, their check is the CRC-32.
    binformats::EncoderOutput encoder(queryOutputStream(m_file.get()), kLevel);
    encoder.beginRawDeflate(binformats::RawTrailer::None);
    encoder.write(bytes.data(), 0, static_cast<int>(bytes.size()));
    encoder.finish();
    entry.compressedSize = encoder.getCompressedSize();
    m_offset += static_cast<int>(entry.compressedSize);
    // A wrong count would put the following headers at offsets the central directory does not
    // give.
    if (m_offset != m_file->getSize())
        throw IllegalStateException("ZIP writer: the deflate data does not end where it was counted");
    // Fills in the compressed size at its place in the local header, 18 bytes in. The pointer is
    // fetched anew because the file has grown since the header was written.
    storeLE32(m_file->getMutableData() + entry.offset + 18, entry.compressedSize);
}

// A folder is a header without data: method, CRC and sizes keep their zeros. Only a folder on disk
// has a time to look up; others get the start of 1980.
void ZipWriter::writeFolderEntry(workspace::FileSet* folder, const String& path)
{
    Ref<workspace::IFileSetActions> storage = folder->getFileSetActions();
    const bool disk = storage && storage->isFileSystem();
    Entry& entry = beginEntry(path, disk ? secondsOf(globalFileSystem().getFileInfo(folder->getPath())) : 0);
    entry.attributes = kDosFolder;
    writeLocalHeader(entry);
    m_offset = m_file->getSize();
}

// Repeats the local header's values, which must be final by now, and adds the attributes and the
// offset at which that header lies.
void ZipWriter::writeCentralEntry(const Entry& entry)
{
    const auto size = static_cast<int>(kZipCentralHeaderSize + entry.name.size());
    m_file->grow(m_offset + size);
    std::uint8_t* h = m_file->getMutableData() + m_offset;
    storeLE32(h, zipsig::kCentralHeader);
    storeLE16(h + 4, entry.name.find('\\') != std::string::npos ? kMadeByUnix : kVersion);
    storeLE16(h + 6, kVersion);
    storeLE16(h + 8, entry.flags);
    storeLE16(h + 10, entry.method);
    storeLE16(h + 12, static_cast<std::uint16_t>(entry.dosTime));
    storeLE16(h + 14, static_cast<std::uint16_t>(entry.dosTime >> 16));
    storeLE32(h + 16, entry.crc);
    storeLE32(h + 20, entry.compressedSize);
    storeLE32(h + 24, entry.size);
    storeLE16(h + 28, static_cast<std::uint16_t>(entry.name.size()));
    storeLE16(h + 30, 0);
    storeLE16(h + 32, 0);
    storeLE16(h + 34, 0);
    storeLE16(h + 36, 0);
    storeLE32(h + 38, entry.attributes);
    storeLE32(h + 42, entry.offset);
    std::memcpy(h + kZipCentralHeaderSize, entry.name.data(), entry.name.size());
    m_offset += size;
}

// To be called once, after the last entry. Continuing the example of "a.txt", the directory starts
// at 55 and takes 46 + 5 bytes, the end record starts at 106, and the archive is 128 bytes long.
// With no entries, the end record is the whole archive.
void ZipWriter::finish()
{
    const int start = m_offset;
    for (const Entry& entry : m_entries)
        writeCentralEntry(entry);
    m_file->grow(m_offset + kZipEndSize);
    std::uint8_t* e = m_file->getMutableData() + m_offset;
    // Fits 16 bits because beginEntry refuses entry 65,536.
    const auto count = static_cast<std::uint16_t>(m_entries.size());
    storeLE32(e, zipsig::kEnd);
    storeLE16(e + 4, 0);
    storeLE16(e + 6, 0);
    storeLE16(e + 8, count);
    storeLE16(e + 10, count);
    storeLE32(e + 12, static_cast<std::uint32_t>(m_offset - start));
    storeLE32(e + 16, static_cast<std::uint32_t>(start));
    storeLE16(e + 20, 0);
    m_offset += kZipEndSize;
    // Comes last, so an exception at any earlier step leaves the chosen file unreplaced.
    m_file->commit();
}

void writeZipFile(workspace::FileSet* folder, const String& path)
{
    if (!folder)
        throw NullPointerException("no folder to archive");
    ZipWriter writer(path);
    writer.writeFileSet(folder);
    writer.finish();
}

} // namespace olv::archives
