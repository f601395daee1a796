/*
 * Turns the raw bytes of a cabinet into a CabLayout in one pass: header, optional reserve area,
 * neighbour names, folder records, then the entry records at the offset the header gives. A
 * running offset carries the position from part to part, and each part is checked by checkInside
 * or readCabText before it is used, because the offsets and counts come from the bytes themselves.
 * The name conversion and the block checksum used by the entry reader are here too.
 */
#include "archives/CabLayout.h"

#include "archives/CabRecords.h"

#include "platform/runtime/ByteCursor.h"
#include "platform/runtime/String.h"
#include "platform/runtime/Throwable.h"
#include "platform/runtime/Utf8.h"

#include <cstring>

namespace olv::archives {

namespace {

// The seed lets the result of one run be carried into the next. Left-over bytes are packed with
// the first one highest: a tail of 01 02 03 adds 0x010203, not the 0x030201 of a little-endian
// read.
std::uint32_t checksum(std::span<const std::uint8_t> bytes, std::uint32_t seed)
{
    std::uint32_t sum = seed;
    std::size_t i = 0;
    for (; i + 4 <= bytes.size(); i += 4)
        sum ^= std::uint32_t(bytes[i]) | std::uint32_t(bytes[i + 1]) << 8 |
               std::uint32_t(bytes[i + 2]) << 16 | std::uint32_t(bytes[i + 3]) << 24;
    std::uint32_t tail = 0;
    for (; i < bytes.size(); ++i)
        tail = tail << 8 | bytes[i];
    return sum ^ tail;
}

[[noreturn]] void outside(const char* what, std::uint64_t offset, std::uint64_t size, std::size_t total)
{
    throw EFormat(String::format("%s at offset 0x%llx (%llu bytes) lies outside the cabinet's %zu bytes",
                                 what, static_cast<unsigned long long>(offset),
                                 static_cast<unsigned long long>(size), total));
}

void checkInside(std::span<const std::uint8_t> bytes, std::uint64_t offset, std::uint64_t size,
                 const char* what)
{
    // Subtracts instead of adding, since offset + size could wrap round; the first test keeps the
    // subtraction from going below zero. With 100 bytes in all, offset 90 passes with size 10 and
    // throws with size 11.
    if (offset > bytes.size() || size > bytes.size() - offset)
        outside(what, offset, size, bytes.size());
}

} // namespace

bool isCabinet(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= 4 && std::memcmp(bytes.data(), "MSCF", 4) == 0;
}

std::string readCabText(std::span<const std::uint8_t> bytes, std::size_t offset, const char* what)
{
    // An offset equal to the size is refused as well, so memchr has at least one byte to search.
    if (offset >= bytes.size())
        throw EFormat(String::format("%s at offset 0x%zx lies outside the cabinet's %zu bytes", what, offset,
                                     bytes.size()));
    const auto* start = bytes.data() + offset;
    const void* zero = std::memchr(start, 0, bytes.size() - offset);
    if (!zero)
        throw EFormat(String::format("%s at offset 0x%zx is not ended inside the cabinet", what, offset));
    return std::string(reinterpret_cast<const char*>(start), static_cast<const std::uint8_t*>(zero) - start);
}

CabLayout readCabLayout(std::span<const std::uint8_t> bytes)
{
    CabLayout layout;
    checkInside(bytes, 0, kCabHeaderSize, "the header");
    const ByteCursor cursor(bytes);
    const std::uint32_t fileOffset = cursor.u32At(16);
    const std::uint16_t folderCount = cursor.u16At(26);
    const std::uint16_t fileCount = cursor.u16At(28);
    layout.flags = cursor.u16At(30);
    std::size_t at = kCabHeaderSize;
    // Without this flag the three reserve sizes stay 0, and the names or folder records follow the
    // 36-byte header directly.
    if (layout.flags & cabflag::kReserve) {
        checkInside(bytes, at, kCabReservedSize, "the reserve sizes");
        layout.headerReserved = cursor.u16At(at);
        layout.folderReserved = cursor.u8At(at + 2);
        layout.dataReserved = cursor.u8At(at + 3);
        at += kCabReservedSize;
        layout.headerReservedOffset = static_cast<std::uint32_t>(at);
        checkInside(bytes, at, layout.headerReserved, "the header's reserve area");
        at += layout.headerReserved;
    }
    const auto text = [&](std::string& out, const char* what) {
        out = readCabText(bytes, at, what);
        // Steps over the ending zero too: the name "a.cab" moves the offset by 6.
        at += out.size() + 1;
    };
    // The names have no offsets of their own, so each one present must be read, in this order, to
    // find where the folder records begin.
    if (layout.flags & cabflag::kHasPrev) {
        text(layout.prevCab, "the previous cabinet's name");
        text(layout.prevDisk, "the previous disk's name");
    }
    if (layout.flags & cabflag::kHasNext) {
        text(layout.nextCab, "the next cabinet's name");
        text(layout.nextDisk, "the next disk's name");
    }
    // Each folder record is followed by its reserve bytes: with folderReserved 4 the records lie
    // 12 bytes apart. Checking the whole table at once lets the loop below read without further
    // checks.
    const std::size_t folderStride = kCabFolderSize + std::size_t(layout.folderReserved);
    checkInside(bytes, at, std::uint64_t(folderCount) * folderStride,
                String::format("%u folder records", folderCount).c_str());
    layout.folders.reserve(folderCount);
    for (unsigned i = 0; i < folderCount; ++i, at += folderStride) {
        CabFolderInfo folder;
        folder.recordOffset = static_cast<std::uint32_t>(at);
        folder.dataOffset = cursor.u32At(at);
        folder.blockCount = cursor.u16At(at + 4);
        folder.compressType = cursor.u16At(at + 6);
        layout.folders.push_back(folder);
    }
    // Each entry takes at least its fixed part and the zero ending its name.
    at = fileOffset;
    checkInside(bytes, at, std::uint64_t(fileCount) * (kCabEntrySize + 1),
                String::format("%u entry records", fileCount).c_str());
    layout.entries.reserve(fileCount);
    for (unsigned i = 0; i < fileCount; ++i) {
        // The check above allows only for empty names. Longer names push the later records further
        // on, so each record is checked again at its real offset.
        checkInside(bytes, at, kCabEntrySize + 1, String::format("entry record %u", i).c_str());
        CabEntryInfo entry;
        entry.recordOffset = static_cast<std::uint32_t>(at);
        entry.size = cursor.u32At(at);
        entry.folderOffset = cursor.u32At(at + 4);
        entry.folderIndex = cursor.u16At(at + 8);
        entry.date = cursor.u16At(at + 10);
        entry.time = cursor.u16At(at + 12);
        entry.attribs = cursor.u16At(at + 14);
        entry.name =
            readCabText(bytes, at + kCabEntrySize, String::format("the name of entry %u", i).c_str());
        // Entry records vary in length: a name of 5 bytes puts the next record 16 + 5 + 1 = 22
        // bytes on.
        at += kCabEntrySize + entry.name.size() + 1;
        layout.entries.push_back(std::move(entry));
    }
    layout.entriesEnd = static_cast<std::uint32_t>(at);
    return layout;
}

std::string cabNameToUtf8(const CabEntryInfo& entry)
{
    if (entry.attribs & kCabAttribUtfName)
        return entry.name;
    return latin1ToUtf8(entry.name);
}

std::uint32_t cabDataChecksum(std::span<const std::uint8_t> data, std::span<const std::uint8_t> sizes)
{
    // The two runs are summed separately, so the size words are read as whole dwords even when the
    // data's length is no multiple of four.
    return checksum(sizes, checksum(data, 0));
}

} // namespace olv::archives
