/*
 * Gives out the bytes of one entry of a parsed ZIP archive once they have passed the checks here.
 * openEntryStream loads the archive, turns away entries whose fields already rule out reading,
 * then checks stored bytes where they lie or has deflated ones inflated into a new array. The
 * decompress functions put what readEntry gives into an in-memory file. Failed checks end in
 * refuse, which puts the archive and the entry before the reason.
 */
#include "archives/ZipMember.h"

#include "archives/ArchiveMember.h"
#include "archives/ObjectZip.h"
#include "archives/ZipFileSet.h"
#include "archives/ZipRecords.h"

#include "binformats/Crc32.h"
#include "binformats/DecoderInput.h"
#include "workspace/MemFileSet.h"

#include "platform/runtime/LargeBytes.h"

#include <algorithm>
#include <climits>

namespace olv::archives {

namespace {

constexpr std::size_t kFirstStep = 64 * 1024;
// What a stream over an entry's bytes is, in the message when it cannot be opened.
constexpr const char* kEntry = "an archive entry";

ZipFile& entryAt(ObjectZip& zip, int index)
{
    ZipFile* entry = zip.getEntry(index);
    if (!entry)
        throw IndexOutOfBoundsException(String::format("%s: no entry %d", zip.getName().c_str(), index));
    return *entry;
}

String where(ObjectZip& zip, const ZipEntryInfo& info)
{
    return zip.getName() + ": entry \"" + String(info.name) + "\"";
}

[[noreturn]] void refuse(ObjectZip& zip, const ZipEntryInfo& info, const String& reason)
{
    throw EFormat(where(zip, info) + ": " + reason);
}

// Refuses what no reader may take before any byte is read.
void checkReadable(ObjectZip& zip, const ZipEntryInfo& info)
{
    // Comes first: an error already recorded for the entry is reported in preference to anything
    // the checks below would find in its fields.
    if (!info.error.empty())
        refuse(zip, info, String(info.error));
    if (info.flags & zipflag::kEncrypted)
        refuse(zip, info, "encrypted");
    if (info.method != 0 && info.method != 8)
        refuse(zip, info, String::format("compression method %u", info.method));
    // Later code casts sizes and positions to int, which holds only because 2,147,483,647 bytes is
    // the most that passes here.
    if (info.size > static_cast<std::uint64_t>(INT_MAX))
        refuse(zip, info,
               String::format("its %llu bytes are too large for an in-memory file (2 GiB)",
                              static_cast<unsigned long long>(info.size)));
    // Stored data is its own output, so the two sizes must agree; openEntryStream then takes
    // info.size bytes from the archive on the strength of this.
    if (info.method == 0 && info.compressedSize != info.size)
        refuse(zip, info,
               String::format("stored with %llu bytes of data for %llu bytes",
                              static_cast<unsigned long long>(info.compressedSize),
                              static_cast<unsigned long long>(info.size)));
}

void checkCrc(ObjectZip& zip, const ZipEntryInfo& info, std::uint32_t crc)
{
    if (crc != info.crc)
        refuse(zip, info,
               String::format("CRC-32 0x%08x of its bytes does not match the stored 0x%08x", crc, info.crc));
}

// Needs an entry that checkReadable has passed. The array grows in steps as data arrives, so an
// entry that declares far more than it holds does not claim all that memory at once.
Ref<LargeByteArray> inflateEntry(ObjectZip& zip, const ZipEntryInfo& info)
{
    Ref<InputStream> data = openEntryBytes(zip.getSource(), info.dataOffset, info.compressedSize, kEntry);
    auto decoder = make<binformats::DecoderInput>(data.get());
    decoder->beginRawDeflate(binformats::RawTrailer::None);
    auto result = make<LargeByteArray>();
    LargeBytes& out = result->bytes();
    const auto declared = static_cast<std::size_t>(info.size);
    std::size_t total = 0;
    try {
        while (total < declared) {
            // Doubles what is held, from 64 KiB up to the declared size: 200,000 declared bytes
            // are read in steps of 65,536, 65,536 and 68,928.
            const std::size_t room = std::min(declared - total, std::max(kFirstStep, total));
            out.resize(total + room);
            const int n = decoder->read(out.data(), static_cast<int>(total), static_cast<int>(room));
            if (n <= 0)
                break;
            total += static_cast<std::size_t>(n);
            // A short read is taken as the end of the data; the size check after the loop then
            // decides whether enough came.
            if (static_cast<std::size_t>(n) < room)
                break;
        }
        out.resize(total);
        if (total < declared)
            refuse(zip, info,
                   String::format("it inflates to %zu bytes, not the %zu it declares", total, declared));
        // Asks for one byte past the declared size, as the loop stops there and would not notice
        // further output. For a declared size of 0 this is the only read.
        std::uint8_t probe;
        if (decoder->read(&probe, 0, 1) > 0)
            refuse(zip, info, String::format("it inflates to more than the %zu bytes it declares", declared));
    } catch (const EFormat&) {
        // Already names the entry when it comes from refuse, so it passes unchanged; other read
        // errors get the names added below.
        throw;
    } catch (const IOException& e) {
        refuse(zip, info, e.getMessage());
    }
    checkCrc(zip, info, decoder->getCrc32());
    return result;
}

} // namespace

Ref<InputStream> openEntryStream(ObjectZip& zip, int index)
{
    // Must come before getData, which the stored branch reads directly.
    zip.loadBytes();
    const ZipEntryInfo& info = entryAt(zip, index).getInfo();
    checkReadable(zip, info);
    if (info.method == 0) {
        const std::span<const std::uint8_t> bytes(zip.getData() + info.dataOffset,
                                                  static_cast<std::size_t>(info.size));
        checkCrc(zip, info, binformats::updateCrc32(0, bytes));
        return openEntryBytes(zip.getSource(), info.dataOffset, info.size, kEntry);
    }
    Ref<LargeByteArray> bytes = inflateEntry(zip, info);
    return openEntryBytes(bytes.get(), 0, bytes->bytes().size(), kEntry);
}

Ref<workspace::MemDataFile> decompressZipEntry(ObjectZip& zip, int index)
{
    const ZipFile& entry = entryAt(zip, index);
    Ref<IByteArray> bytes = readEntry(zip, index);
    auto file = make<workspace::MemDataFile>(entry.getName());
    file->setData(bytes);
    file->setParentOnly(zip.getDecompressedSet());
    return file;
}

Ref<workspace::MemDataFile> decompressZipDataFile(workspace::DataFile* file)
{
    int entry = -1;
    ObjectZip* zip = ZipFileSetType::archiveOf(file, entry);
    // An entry index of -1, as a file made by name has, finds no entry and ends here too.
    if (!zip || !zip->getEntry(entry))
        return nullptr;
    return decompressZipEntry(*zip, entry);
}

} // namespace olv::archives
