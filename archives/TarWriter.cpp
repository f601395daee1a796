#include "archives/TarWriter.h"

#include "archives/TarWalker.h"

#include "workspace/FileSet.h"

#include "platform/runtime/FileSystem.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace olv::archives {

namespace {

constexpr std::uint32_t kOwner = 1000; // uid and gid of every entry
constexpr std::uint32_t kFileMode = 0644;
constexpr std::uint32_t kFolderMode = 0755;
constexpr int kEndBlocks = 2;

// The value's octal digits right-aligned in the field, padded with blanks and no NUL; digits
// beyond the width are cut (the values written here never have that many).
void writeOctal(std::uint8_t* field, std::uint64_t value, std::size_t width)
{
    char digits[24];
    const int n = std::snprintf(digits, sizeof digits, "%llo", static_cast<unsigned long long>(value));
    const auto count = std::min(static_cast<std::size_t>(n), width);
    std::memset(field, ' ', width - count);
    std::memcpy(field + width - count, digits, count);
}

// The text and its NUL, cut at the width; the rest of the field stays NUL.
void writeText(std::uint8_t* field, const std::string& text, std::size_t width)
{
    std::memcpy(field, text.data(), std::min(text.size(), width));
}

// One pax extended-header record: its decimal length (which counts itself), a blank,
// key=value and a line feed.
std::string paxRecord(const std::string& key, const std::string& value)
{
    const std::string body = " " + key + "=" + value + "\n";
    std::size_t length = body.size() + std::to_string(body.size()).size();
    while (length != body.size() + std::to_string(length).size())
        length = body.size() + std::to_string(length).size();
    return std::to_string(length) + body;
}

// Where a path longer than the name field splits into the ustar prefix (at most 155 bytes)
// and name (at most 100, not empty): the first fitting "/", or npos.
std::size_t ustarSplit(const std::string& path)
{
    const std::size_t first = path.size() > 101 ? path.size() - 101 : 0;
    for (std::size_t i = first; i < path.size() && i <= 155; ++i)
        if (path[i] == '/' && i > 0 && i + 1 < path.size())
            return i;
    return std::string::npos;
}

bool onDisk(const Ref<workspace::IFileSetActions>& storage)
{
    return storage && storage->isFileSystem();
}

std::uint32_t permissionsOf(const String& path, bool disk, std::uint32_t fallback)
{
    const int mode = disk ? globalFileSystem().getPermissions(path) : -1;
    return mode >= 0 ? static_cast<std::uint32_t>(mode) : fallback;
}

std::int64_t secondsOf(const Ref<IFileInfo>& info)
{
    Ref<Date> modified = info ? info->getLastModified() : nullptr;
    return modified ? std::max<std::int64_t>(modified->getTime() / 1000, 0) : 0;
}

} // namespace

TarWriter::TarWriter(const String& path) : FolderArchiveWriter(path) {}

void TarWriter::writeBlock(const std::string& name, const std::string& prefix, const Header& header,
                           char type, std::uint64_t size)
{
    m_file->grow(m_offset + static_cast<int>(kTarBlock));
    std::uint8_t* h = m_file->getMutableData() + m_offset;
    std::memset(h, 0, kTarBlock);
    writeText(h, name, 100);
    writeOctal(h + 100, header.mode, 8);
    writeOctal(h + 108, kOwner, 8);
    writeOctal(h + 116, kOwner, 8);
    writeOctal(h + 124, size, 12);
    writeOctal(h + 136, static_cast<std::uint64_t>(header.mtime), 12);
    h[156] = static_cast<std::uint8_t>(type);
    std::memcpy(h + 257,
                "ustar\0"
                "00",
                8);
    writeOctal(h + 329, 0, 8);
    writeOctal(h + 337, 0, 8);
    writeText(h + 345, prefix, 155);
    // The checksum is the sum of the header's bytes with its own field taken as blanks,
    // written as six octal digits, a NUL and a blank.
    std::memset(h + 148, ' ', 8);
    unsigned sum = 0;
    for (std::size_t i = 0; i < kTarBlock; ++i)
        sum += h[i];
    char checksum[8];
    std::snprintf(checksum, sizeof checksum, "%06o", sum);
    std::memcpy(h + 148, checksum, 7);
    m_offset += static_cast<int>(kTarBlock);
}

void TarWriter::writeData(std::span<const std::uint8_t> bytes)
{
    const std::int64_t end = std::int64_t(m_offset) + static_cast<std::int64_t>(tarBlocks(bytes.size()));
    if (end > INT_MAX)
        throw IOException("archive " + m_file->getPath() + " would exceed 2 GiB");
    queryOutputStream(m_file.get())->write(bytes.data(), 0, static_cast<int>(bytes.size()));
    m_offset = static_cast<int>(end);
    m_file->setSize(m_offset);
}

void TarWriter::writeHeader(const Header& header)
{
    const std::string path = header.path.str();
    if (path.size() <= 100) {
        writeBlock(path, std::string(), header, header.type, header.size);
        return;
    }
    if (const std::size_t split = ustarSplit(path); split != std::string::npos) {
        writeBlock(path.substr(split + 1), path.substr(0, split), header, header.type, header.size);
        return;
    }
    // Too long for the prefix too: a pax header carries the whole path, and the entry's own
    // field keeps as much of it as fits for readers without pax.
    const std::string record = paxRecord("path", path);
    const std::string base = path.substr(path.find_last_of('/', path.size() - 2) + 1);
    Header pax;
    pax.mode = kFileMode;
    pax.mtime = header.mtime;
    writeBlock(("PaxHeaders/" + base).substr(0, 100), std::string(), pax, 'x', record.size());
    writeData({reinterpret_cast<const std::uint8_t*>(record.data()), record.size()});
    writeBlock(path.substr(0, 100), std::string(), header, header.type, header.size);
}

void TarWriter::writeEntry(workspace::DataFile* file, const String& path)
{
    const FileContent content(file);
    Header header;
    header.path = path;
    header.mode = permissionsOf(file->getPath(), onDisk(file->getFileSetActions()), kFileMode);
    header.size = content.bytes().size();
    header.mtime = secondsOf(file->getFileInfo());
    header.type = '0';
    writeHeader(header);
    writeData(content.bytes());
}

void TarWriter::writeFolderEntry(workspace::FileSet* folder, const String& path)
{
    const bool disk = onDisk(folder->getFileSetActions());
    Header header;
    header.path = path;
    header.mode = permissionsOf(folder->getPath(), disk, kFolderMode);
    header.mtime = disk ? secondsOf(globalFileSystem().getFileInfo(folder->getPath())) : 0;
    header.type = '5';
    writeHeader(header);
}

void TarWriter::finish()
{
    m_file->grow(m_offset + kEndBlocks * static_cast<int>(kTarBlock));
    m_offset += kEndBlocks * static_cast<int>(kTarBlock);
    m_file->commit();
}

void writeTarFile(workspace::FileSet* folder, const String& path)
{
    if (!folder)
        throw NullPointerException("no folder to archive");
    TarWriter writer(path);
    writer.writeFileSet(folder);
    writer.finish();
}

} // namespace olv::archives
