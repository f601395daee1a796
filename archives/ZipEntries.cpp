#include "archives/ZipEntries.h"

#include "archives/ZipRecords.h"

#include "platform/runtime/ByteCursor.h"

#include <algorithm>
#include <cstring>

namespace olv::archives {

namespace {

constexpr std::uint32_t kMax32 = 0xFFFFFFFF;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::size_t kMaxCommentLength = 0xFFFF;

std::string hex(std::uint64_t value)
{
    return String::format("0x%llx", static_cast<unsigned long long>(value)).str();
}

bool fits(std::uint64_t offset, std::uint64_t length, std::uint64_t size)
{
    return offset <= size && length <= size - offset;
}

std::string textAt(const ByteCursor& bytes, std::uint64_t offset, std::size_t length)
{
    const auto b = bytes.bytesAt(static_cast<std::size_t>(offset), length);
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
std::optional<std::size_t> findEnd(const ByteCursor& bytes)
{
    if (bytes.size() < static_cast<std::size_t>(kZipEndSize))
        return std::nullopt;
    const std::size_t last = bytes.size() - kZipEndSize;
    const std::size_t first = last > kMaxCommentLength ? last - kMaxCommentLength : 0;
    for (std::size_t pos = last + 1; pos-- > first;) {
        if (bytes.u32At(pos) != zipsig::kEnd)
            continue;
        if (pos + kZipEndSize + bytes.u16At(pos + 20) <= bytes.size())
            return pos;
    }
    return std::nullopt;
}

std::optional<DirectoryPlace> findDirectory(const ByteCursor& bytes)
{
    const std::optional<std::size_t> end = findEnd(bytes);
    if (!end)
        return std::nullopt;
    DirectoryPlace place;
    place.count = bytes.u16At(*end + 10);
    place.size = bytes.u32At(*end + 12);
    place.offset = bytes.u32At(*end + 16);
    place.endOfDirectory = *end;
    const bool wantsZip64 = place.count == 0xFFFF || place.size == kMax32 || place.offset == kMax32;
    if (*end >= static_cast<std::size_t>(kZipZip64LocatorSize) &&
        bytes.u32At(*end - kZipZip64LocatorSize) == zipsig::kZip64Locator) {
        const std::uint64_t record = bytes.u64At(*end - kZipZip64LocatorSize + 8);
        if (fits(record, kZipZip64EndSize, bytes.size()) &&
            bytes.u32At(static_cast<std::size_t>(record)) == zipsig::kZip64End) {
            const auto at = static_cast<std::size_t>(record);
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
            (place.count == 0 || bytes.u32At(static_cast<std::size_t>(expected)) == zipsig::kCentralHeader) &&
            (!fits(place.offset, 4, bytes.size()) ||
             bytes.u32At(static_cast<std::size_t>(place.offset)) != zipsig::kCentralHeader)) {
            place.bias = expected - place.offset;
            place.offset = expected;
        }
    }
    if (!fits(place.offset, place.size, bytes.size()) || place.count > place.size / kZipCentralHeaderSize)
        return std::nullopt;
    return place;
}

// Checks the entry's local header against its central entry and finds its data.
void checkLocalHeader(const ByteCursor& bytes, ZipEntryInfo& entry)
{
    const std::uint64_t h = entry.headerOffset;
    if (!fits(h, kZipLocalHeaderSize, bytes.size()) ||
        bytes.u32At(static_cast<std::size_t>(h)) != zipsig::kLocalHeader) {
        entry.error = "no local header at offset " + hex(h);
        return;
    }
    const auto at = static_cast<std::size_t>(h);
    const std::uint16_t nameLength = bytes.u16At(at + 26);
    const std::uint16_t extraLength = bytes.u16At(at + 28);
    const std::uint64_t nameAt = h + kZipLocalHeaderSize;
    if (!fits(nameAt, std::uint64_t(nameLength) + extraLength, bytes.size())) {
        entry.error = "its local header at offset " + hex(h) + " is cut off";
        return;
    }
    if (nameLength != entry.name.size() ||
        std::memcmp(bytes.data().data() + nameAt, entry.name.data(), nameLength) != 0) {
        entry.error = "its local header names \"" + textAt(bytes, nameAt, nameLength) + "\"";
        return;
    }
    const std::uint16_t method = bytes.u16At(at + 8);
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
                      hex(entry.dataOffset) + " reach past the end of the archive";
}

bool readCentralDirectory(const ByteCursor& bytes, const DirectoryPlace& place,
                          std::vector<ZipEntryInfo>& out)
{
    out.reserve(static_cast<std::size_t>(place.count));
    std::uint64_t pos = place.offset;
    for (std::uint64_t i = 0; i < place.count; ++i) {
        if (!fits(pos, kZipCentralHeaderSize, bytes.size()) ||
            bytes.u32At(static_cast<std::size_t>(pos)) != zipsig::kCentralHeader)
            return false;
        const auto at = static_cast<std::size_t>(pos);
        ZipEntryInfo entry;
        entry.flags = bytes.u16At(at + 8);
        entry.method = bytes.u16At(at + 10);
        entry.time = bytes.u16At(at + 12);
        entry.date = bytes.u16At(at + 14);
        entry.crc = bytes.u32At(at + 16);
        entry.compressedSize = bytes.u32At(at + 20);
        entry.size = bytes.u32At(at + 24);
        const std::uint16_t nameLength = bytes.u16At(at + 28);
        const std::uint16_t extraLength = bytes.u16At(at + 30);
        const std::uint16_t commentLength = bytes.u16At(at + 32);
        entry.headerOffset = bytes.u32At(at + 42);
        const std::uint64_t variable = std::uint64_t(nameLength) + extraLength + commentLength;
        if (!fits(pos + kZipCentralHeaderSize, variable, bytes.size()))
            return false;
        entry.name = textAt(bytes, pos + kZipCentralHeaderSize, nameLength);
        const auto extra = bytes.bytesAt(at + kZipCentralHeaderSize + nameLength, extraLength);
        if (std::optional<std::string> fault =
                applyZip64Extra(extra, entry.size, entry.compressedSize, &entry.headerOffset))
            entry.error = *fault;
        entry.headerOffset += place.bias;
        if (entry.error.empty())
            checkLocalHeader(bytes, entry);
        out.push_back(std::move(entry));
        pos += kZipCentralHeaderSize + variable;
    }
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
                          hex(entry.dataOffset) + " reach past the end of the archive";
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

ZipDirectory readZipEntries(std::span<const std::uint8_t> archive)
{
    const ByteCursor bytes(archive);
    ZipDirectory directory;
    if (std::optional<DirectoryPlace> place = findDirectory(bytes)) {
        if (readCentralDirectory(bytes, *place, directory.entries)) {
            directory.fromCentralDirectory = true;
            return directory;
        }
        directory.entries.clear();
    }
    directory.entries = walkLocalHeaders(bytes);
    return directory;
}

} // namespace olv::archives
