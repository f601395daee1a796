#include "archives/ZipEntries.h"

#include "archives/ZipRecords.h"

#include "platform/runtime/ByteCursor.h"
#include "platform/runtime/ByteOrder.h"
#include "platform/runtime/HexText.h"
#include "platform/runtime/Streams.h"

#include <algorithm>
#include <cstring>

namespace olv::archives {

namespace {

constexpr std::uint32_t kMax32 = 0xFFFFFFFF;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::size_t kMaxCommentLength = 0xFFFF;

bool fits(std::uint64_t offset, std::uint64_t length, std::uint64_t size)
{
    return offset <= size && length <= size - offset;
}

std::string textAt(const ByteCursor& bytes, std::uint64_t offset, std::size_t length)
{
    const auto b = bytes.bytesAt(static_cast<std::size_t>(offset), length);
    return std::string(b.begin(), b.end());
}

// What a read by position takes at least: a local header and its name in one read.
constexpr std::size_t kReadAhead = 512;
// What it takes when it follows closely on the bytes last read: archives keep their local
// headers in order a few kilobytes apart, so one read serves the next ones too.
constexpr std::size_t kReadOn = 64 * 1024;
// The widest gap between local headers that one read spans: past it a read of its own costs
// less than copying the data between.
constexpr std::uint64_t kReadAcross = 4096;

// The archive's bytes from an offset on (offsets stay the archive's): all of them in memory,
// or read by position as they are asked for, so that listing an archive on disk reads its
// directory and headers rather than the whole file. Every read lies inside the archive: the
// callers check that first.
class ArchiveBytes {
public:
    explicit ArchiveBytes(std::span<const std::uint8_t> whole) : m_whole(whole), m_size(whole.size()) {}
    ArchiveBytes(IPositionedRead& file, std::uint64_t size) : m_file(&file), m_size(size) {}

    std::uint64_t size() const { return m_size; }
    // The bytes [offset, offset + length); valid until the next read.
    std::span<const std::uint8_t> bytesAt(std::uint64_t offset, std::size_t length)
    {
        if ((!m_file && offset < m_base) || offset > m_size || length > m_size - offset)
            throwOutside(offset, length);
        if (m_file && (offset < m_base || offset + length > m_base + m_whole.size()))
            readWindow(offset, length, followsWindow(offset) ? kReadOn : kReadAhead);
        return m_whole.subspan(static_cast<std::size_t>(offset - m_base), length);
    }
    std::uint16_t u16At(std::uint64_t offset)
    {
        return loadUnsigned<std::uint16_t>(bytesAt(offset, 2).data(), ByteOrder::Little);
    }
    std::uint32_t u32At(std::uint64_t offset)
    {
        return loadUnsigned<std::uint32_t>(bytesAt(offset, 4).data(), ByteOrder::Little);
    }
    std::uint64_t u64At(std::uint64_t offset)
    {
        return loadUnsigned<std::uint64_t>(bytesAt(offset, 8).data(), ByteOrder::Little);
    }
    // Whether [offset, offset + length) is held without a read.
    bool holds(std::uint64_t offset, std::size_t length) const
    {
        return !m_file || (offset >= m_base && offset <= m_base + m_whole.size() &&
                           length <= m_base + m_whole.size() - offset);
    }
    // Reads [offset, offset + length) at once for the reads inside it that follow.
    void readAhead(std::uint64_t offset, std::size_t length)
    {
        if (m_file && fits(offset, length, m_size))
            readWindow(offset, length, length);
    }

private:
    [[noreturn]] static void throwOutside(std::uint64_t offset, std::size_t length)
    {
        throw IOException(String::format("ZIP read of %zu bytes at offset 0x%llx outside the archive", length,
                                         static_cast<unsigned long long>(offset)));
    }
    bool followsWindow(std::uint64_t offset) const
    {
        const std::uint64_t end = m_base + m_whole.size();
        return !m_whole.empty() && offset >= end && offset - end < kReadOn;
    }
    void readWindow(std::uint64_t offset, std::size_t length, std::size_t atLeast)
    {
        const std::size_t wanted = std::max(length, atLeast);
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, m_size - offset));
        // The buffer only grows: shrinking and growing again would clear it each time.
        if (m_window.size() < n)
            m_window.resize(n);
        m_whole = {};
        m_file->readAt(static_cast<std::int64_t>(offset), m_window.data(), n);
        m_base = offset;
        m_whole = std::span<const std::uint8_t>(m_window.data(), n);
    }

    std::span<const std::uint8_t> m_whole; // the bytes held, from m_base on
    IPositionedRead* m_file = nullptr;
    std::uint64_t m_size;
    std::uint64_t m_base = 0;
    std::vector<std::uint8_t> m_window;
};

std::string textAt(ArchiveBytes& bytes, std::uint64_t offset, std::size_t length)
{
    const auto b = bytes.bytesAt(offset, length);
    return std::string(b.begin(), b.end());
}

// Where the central directory lies, as the end records say.
struct DirectoryPlace {
    std::uint64_t count = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
    std::uint64_t endOfDirectory = 0; // the first end record after it
    std::uint64_t bias = 0;           // bytes put before the archive
};

// The end of central directory record, searched back from the end over a comment of up to
// 64 KiB; none when no end record fits.
std::optional<std::uint64_t> findEnd(ArchiveBytes& archive)
{
    if (archive.size() < static_cast<std::uint64_t>(kZipEndSize))
        return std::nullopt;
    const std::uint64_t last = archive.size() - kZipEndSize;
    const std::uint64_t first = last > kMaxCommentLength ? last - kMaxCommentLength : 0;
    // The end of the archive, read once and searched in memory.
    const ByteCursor bytes(archive.bytesAt(first, static_cast<std::size_t>(archive.size() - first)));
    for (std::size_t pos = static_cast<std::size_t>(last - first) + 1; pos-- > 0;) {
        if (bytes.u32At(pos) != zipsig::kEnd)
            continue;
        if (pos + kZipEndSize + bytes.u16At(pos + 20) <= bytes.size())
            return first + pos;
    }
    return std::nullopt;
}

std::optional<DirectoryPlace> findDirectory(ArchiveBytes& bytes)
{
    const std::optional<std::uint64_t> end = findEnd(bytes);
    if (!end)
        return std::nullopt;
    DirectoryPlace place;
    place.count = bytes.u16At(*end + 10);
    place.size = bytes.u32At(*end + 12);
    place.offset = bytes.u32At(*end + 16);
    place.endOfDirectory = *end;
    const bool wantsZip64 = place.count == 0xFFFF || place.size == kMax32 || place.offset == kMax32;
    if (*end >= static_cast<std::uint64_t>(kZipZip64LocatorSize) &&
        bytes.u32At(*end - kZipZip64LocatorSize) == zipsig::kZip64Locator) {
        const std::uint64_t record = bytes.u64At(*end - kZipZip64LocatorSize + 8);
        if (fits(record, kZipZip64EndSize, bytes.size()) && bytes.u32At(record) == zipsig::kZip64End) {
            const std::uint64_t at = record;
            place.count = bytes.u64At(at + 32);
            place.size = bytes.u64At(at + 40);
            place.offset = bytes.u64At(at + 48);
            place.endOfDirectory = record;
        } else if (wantsZip64) {
            return std::nullopt;
        }
    } else if (wantsZip64 && place.count == 0xFFFF && place.size != kMax32 && place.offset != kMax32) {
        // 65,535 entries exactly, written without ZIP64 records.
    } else if (wantsZip64) {
        return std::nullopt;
    }
    // Bytes put before the archive (a self-extracting stub) move the whole directory: the
    // directory ends where the end records begin.
    if (place.size <= place.endOfDirectory) {
        const std::uint64_t expected = place.endOfDirectory - place.size;
        if (expected > place.offset &&
            (place.count == 0 || bytes.u32At(expected) == zipsig::kCentralHeader) &&
            (!fits(place.offset, 4, bytes.size()) || bytes.u32At(place.offset) != zipsig::kCentralHeader)) {
            place.bias = expected - place.offset;
            place.offset = expected;
        }
    }
    if (!fits(place.offset, place.size, bytes.size()) || place.count > place.size / kZipCentralHeaderSize)
        return std::nullopt;
    return place;
}

// Checks the entry's local header against its central entry and finds its data.
void checkLocalHeader(ArchiveBytes& bytes, ZipEntryInfo& entry)
{
    const std::uint64_t h = entry.headerOffset;
    // The fixed fields are read straight from the bytes once their span is checked, in one read
    // with the name they should give when that fits.
    const std::size_t withName = kZipLocalHeaderSize + entry.name.size();
    const bool nameFits = fits(h, withName, bytes.size());
    const std::uint8_t* header = nameFits ? bytes.bytesAt(h, withName).data()
                                 : fits(h, kZipLocalHeaderSize, bytes.size())
                                     ? bytes.bytesAt(h, kZipLocalHeaderSize).data()
                                     : nullptr;
    if (!header || loadLE32(header) != zipsig::kLocalHeader) {
        entry.error = "no local header at offset " + hexLiteral(h).str();
        return;
    }
    const std::uint16_t method = loadLE16(header + 8);
    const std::uint16_t nameLength = loadLE16(header + 26);
    const std::uint16_t extraLength = loadLE16(header + 28);
    const std::uint64_t nameAt = h + kZipLocalHeaderSize;
    if (!fits(nameAt, std::uint64_t(nameLength) + extraLength, bytes.size())) {
        entry.error = "its local header at offset " + hexLiteral(h).str() + " is cut off";
        return;
    }
    if (nameLength != entry.name.size() || !nameFits ||
        std::memcmp(header + kZipLocalHeaderSize, entry.name.data(), nameLength) != 0) {
        entry.error = "its local header names \"" + textAt(bytes, nameAt, nameLength) + "\"";
        return;
    }
    if (method != entry.method) {
        entry.error = "its local header gives compression method " + std::to_string(method) +
                      ", the central directory " + std::to_string(entry.method);
        return;
    }
    entry.extraOffset = nameAt + nameLength;
    entry.extraLength = extraLength;
    entry.dataOffset = entry.extraOffset + extraLength;
    if (!fits(entry.dataOffset, entry.compressedSize, bytes.size()))
        entry.error = "its " + std::to_string(entry.compressedSize) + " bytes of data at offset " +
                      hexLiteral(entry.dataOffset).str() + " reach past the end of the archive";
}

// How many bytes from the entry's local header on one read takes: its header and name, and those
// of the entries after it whose headers follow within kReadAcross, up to kReadOn in all.
std::size_t localHeadersSpan(const std::vector<ZipEntryInfo>& entries, std::size_t first)
{
    const std::uint64_t start = entries[first].headerOffset;
    std::uint64_t end = start + kZipLocalHeaderSize + entries[first].name.size();
    for (std::size_t i = first + 1; i < entries.size(); ++i) {
        if (!entries[i].error.empty())
            continue;
        const std::uint64_t at = entries[i].headerOffset;
        const std::uint64_t next = at + kZipLocalHeaderSize + entries[i].name.size();
        if (at < start || at > end + kReadAcross || next - start > kReadOn)
            break;
        end = std::max(end, next);
    }
    return static_cast<std::size_t>(end - start);
}

void checkLocalHeaders(ArchiveBytes& archive, std::vector<ZipEntryInfo>& entries)
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        ZipEntryInfo& entry = entries[i];
        if (!entry.error.empty())
            continue;
        const std::uint64_t h = entry.headerOffset;
        if (h < archive.size() && !archive.holds(h, kZipLocalHeaderSize + entry.name.size()))
            archive.readAhead(h, static_cast<std::size_t>(std::min<std::uint64_t>(
                                     localHeadersSpan(entries, i), archive.size() - h)));
        checkLocalHeader(archive, entry);
    }
}

bool readCentralDirectory(ArchiveBytes& archive, const DirectoryPlace& place, std::vector<ZipEntryInfo>& out)
{
    // The directory first, then the local headers: each is read in order.
    out.reserve(static_cast<std::size_t>(place.count));
    std::uint64_t pos = place.offset;
    for (std::uint64_t i = 0; i < place.count; ++i) {
        if (!fits(pos, kZipCentralHeaderSize, archive.size()))
            return false;
        // The fixed fields are read straight from the bytes once their span is checked.
        const std::uint8_t* header = archive.bytesAt(pos, kZipCentralHeaderSize).data();
        if (loadLE32(header) != zipsig::kCentralHeader)
            return false;
        // Filled in place: a failed directory is dropped whole.
        ZipEntryInfo& entry = out.emplace_back();
        entry.flags = loadLE16(header + 8);
        entry.method = loadLE16(header + 10);
        entry.time = loadLE16(header + 12);
        entry.date = loadLE16(header + 14);
        entry.crc = loadLE32(header + 16);
        entry.compressedSize = loadLE32(header + 20);
        entry.size = loadLE32(header + 24);
        const std::uint16_t nameLength = loadLE16(header + 28);
        const std::uint16_t extraLength = loadLE16(header + 30);
        const std::uint16_t commentLength = loadLE16(header + 32);
        entry.headerOffset = loadLE32(header + 42);
        const std::uint64_t variable = std::uint64_t(nameLength) + extraLength + commentLength;
        if (!fits(pos + kZipCentralHeaderSize, variable, archive.size()))
            return false;
        const auto nameAndExtra =
            archive.bytesAt(pos + kZipCentralHeaderSize, std::size_t(nameLength) + extraLength);
        entry.name = std::string(reinterpret_cast<const char*>(nameAndExtra.data()), nameLength);
        const auto extra = nameAndExtra.subspan(nameLength);
        if (std::optional<std::string> fault =
                applyZip64Extra(extra, entry.size, entry.compressedSize, &entry.headerOffset))
            entry.error = *fault;
        entry.headerOffset += place.bias;
        pos += kZipCentralHeaderSize + variable;
    }
    checkLocalHeaders(archive, out);
    return true;
}

// The local headers met walking forward from the start, for an archive without a usable
// central directory; the walk stops at the first byte that starts no local header.
std::vector<ZipEntryInfo> walkLocalHeaders(const ByteCursor& bytes)
{
    std::vector<ZipEntryInfo> out;
    std::uint64_t pos = 0;
    // A split archive starts with a marker: "PK00", or the data descriptor signature.
    if (bytes.size() >= 4 &&
        (bytes.u32At(0) == zipsig::kSpanning || bytes.u32At(0) == zipsig::kDataDescriptor))
        pos = 4;
    while (fits(pos, kZipLocalHeaderSize, bytes.size()) &&
           bytes.u32At(static_cast<std::size_t>(pos)) == zipsig::kLocalHeader) {
        const auto at = static_cast<std::size_t>(pos);
        ZipEntryInfo entry;
        entry.headerOffset = pos;
        entry.flags = bytes.u16At(at + 6);
        entry.method = bytes.u16At(at + 8);
        entry.time = bytes.u16At(at + 10);
        entry.date = bytes.u16At(at + 12);
        entry.crc = bytes.u32At(at + 14);
        entry.compressedSize = bytes.u32At(at + 18);
        entry.size = bytes.u32At(at + 22);
        const std::uint16_t nameLength = bytes.u16At(at + 26);
        entry.extraLength = bytes.u16At(at + 28);
        const std::uint64_t nameAt = pos + kZipLocalHeaderSize;
        if (!fits(nameAt, std::uint64_t(nameLength) + entry.extraLength, bytes.size()))
            break;
        entry.name = textAt(bytes, nameAt, nameLength);
        entry.extraOffset = nameAt + nameLength;
        entry.dataOffset = entry.extraOffset + entry.extraLength;
        const auto extra = bytes.bytesAt(static_cast<std::size_t>(entry.extraOffset), entry.extraLength);
        if (std::optional<std::string> fault =
                applyZip64Extra(extra, entry.size, entry.compressedSize, nullptr))
            entry.error = *fault;
        std::uint64_t next = 0;
        if (entry.flags & zipflag::kDataDescriptor) {
            if (std::optional<ZipDescriptorHit> hit = findZipDataDescriptor(bytes.data(), entry.dataOffset)) {
                entry.crc = hit->crc;
                entry.compressedSize = hit->compressedSize;
                entry.size = hit->size;
                next = hit->offset + hit->length;
            } else {
                entry.error = "its data descriptor is missing: the archive is cut off";
            }
        } else if (fits(entry.dataOffset, entry.compressedSize, bytes.size())) {
            next = entry.dataOffset + entry.compressedSize;
        } else {
            entry.error = "its " + std::to_string(entry.compressedSize) + " bytes of data at offset " +
                          hexLiteral(entry.dataOffset).str() + " reach past the end of the archive";
        }
        out.push_back(std::move(entry));
        if (next == 0)
            break;
        pos = next;
    }
    return out;
}

} // namespace

std::optional<std::string> applyZip64Extra(std::span<const std::uint8_t> extra, std::uint64_t& size,
                                           std::uint64_t& compressedSize, std::uint64_t* headerOffset)
{
    const bool needed =
        size == kMax32 || compressedSize == kMax32 || (headerOffset && *headerOffset == kMax32);
    if (!needed)
        return std::nullopt;
    const ByteCursor blocks(extra);
    std::size_t pos = 0;
    while (pos + 4 <= blocks.size()) {
        const std::uint16_t id = blocks.u16At(pos);
        const std::uint16_t length = blocks.u16At(pos + 2);
        if (length > blocks.size() - pos - 4)
            break;
        if (id == kZip64ExtraId) {
            ByteCursor values = blocks.cursorAt(pos + 4, length);
            for (std::uint64_t* field : {&size, &compressedSize, headerOffset}) {
                if (!field || *field != kMax32)
                    continue;
                if (values.remaining() < 8)
                    return "its ZIP64 extra field is too short";
                *field = values.readU64();
            }
            return std::nullopt;
        }
        pos += 4 + length;
    }
    return "its sizes need a ZIP64 extra field, which it lacks";
}

std::optional<ZipDescriptorHit> findZipDataDescriptor(std::span<const std::uint8_t> archive,
                                                      std::uint64_t dataOffset)
{
    const ByteCursor bytes(archive);
    const std::size_t size = archive.size();
    if (dataOffset > size)
        return std::nullopt;
    const auto start = static_cast<std::size_t>(dataOffset);
    const std::uint8_t* base = archive.data();
    for (std::size_t p = start; p + 4 <= size;) {
        const void* found = std::memchr(base + p, 'P', size - p - 3);
        if (!found)
            break;
        p = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - base);
        const std::uint32_t sig = bytes.u32At(p);
        const std::uint64_t length = p - start;
        if (sig == zipsig::kDataDescriptor) {
            // With its signature: 32-bit sizes, or 64-bit ones after ZIP64 data.
            if (p + 16 <= size && bytes.u32At(p + 8) == length && length <= kMax32)
                return ZipDescriptorHit{p, 16, bytes.u32At(p + 4), length, bytes.u32At(p + 12)};
            if (p + 24 <= size && bytes.u64At(p + 8) == length)
                return ZipDescriptorHit{p, 24, bytes.u32At(p + 4), length, bytes.u64At(p + 16)};
        } else if (sig == zipsig::kLocalHeader || sig == zipsig::kCentralHeader) {
            // Without its signature, right before the next header.
            if (p >= start + 12 && bytes.u32At(p - 8) == length - 12)
                return ZipDescriptorHit{p - 12, 12, bytes.u32At(p - 12), length - 12, bytes.u32At(p - 4)};
            if (p >= start + 20 && bytes.u64At(p - 16) == length - 20)
                return ZipDescriptorHit{p - 20, 20, bytes.u32At(p - 20), length - 20, bytes.u64At(p - 8)};
        }
        ++p;
    }
    return std::nullopt;
}

namespace {

std::optional<ZipDirectory> readCentralEntries(ArchiveBytes& bytes)
{
    ZipDirectory directory;
    if (std::optional<DirectoryPlace> place = findDirectory(bytes))
        if (readCentralDirectory(bytes, *place, directory.entries)) {
            directory.fromCentralDirectory = true;
            return directory;
        }
    return std::nullopt;
}

} // namespace

ZipDirectory readZipEntries(std::span<const std::uint8_t> archive)
{
    ArchiveBytes bytes(archive);
    if (std::optional<ZipDirectory> directory = readCentralEntries(bytes))
        return std::move(*directory);
    ZipDirectory walked;
    walked.entries = walkLocalHeaders(ByteCursor(archive));
    return walked;
}

std::optional<ZipDirectory> readZipCentralDirectory(IPositionedRead& file, std::uint64_t size)
{
    ArchiveBytes bytes(file, size);
    return readCentralEntries(bytes);
}

} // namespace olv::archives
