/*
 * Inflates a whole GZIP file into one growing byte array. inflateGzip walks the members: the
 * parser reads a header, checkMemberHeader vets it, inflateMember appends the data to the shared
 * output, and the trailer found right behind the used input is compared with what came out. The
 * parser's position carries the walk from one member to the next. The functions below it get the
 * bytes out of a workspace file and wrap the result as an in-memory file.
 */
#include "archives/GzipDecompress.h"

#include "archives/ArchiveLog.h"
#include "archives/GzipRecords.h"
#include "archives/ObjectGzip.h"

#include "binformats/Crc32.h"
#include "binformats/DecoderInput.h"
#include "workspace/MemFileSet.h"

#include "platform/runtime/ByteCursor.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/MemoryFile.h"
#include "platform/runtime/Path.h"

#include <algorithm>

namespace olv::archives {

namespace {

constexpr int kStep = 32768;
constexpr int kTrailerSize = 8;

// Refuses what the structure view shows but no decoder may take: unknown methods and flags,
// and a header whose own CRC does not match.
void checkMemberHeader(const ParserGzip& parser, const GzipMember& member, const String& where)
{
    // Both offsets come from readMember, so the member must have been read before this check; only
    // then does its data offset lie behind all optional header parts.
    const int at = member.getHeaderOffset();
    const std::uint8_t method = parser.getByteAt(at + 2);
    if (method != 8)
        throw EFormat(where + String::format(": compression method %u is not deflate (8)", method));
    const std::uint8_t flags = parser.getByteAt(at + 3);
    if (flags & gzipflag::kReserved)
        throw EFormat(where + String::format(": reserved flag bits are set (flags 0x%02x)", flags));
    if (flags & gzipflag::kHeaderCrc) {
        // The header CRC is the last optional part, so it takes the two bytes before the deflate
        // data. With the header at 0 and data at 12 it sits at 10 and covers bytes 0 to 9.
        const int crcAt = member.getDataOffset() - 2;
        const std::span<const std::uint8_t> header(parser.getData() + at,
                                                   static_cast<std::size_t>(crcAt - at));
        const std::uint16_t stored = parser.getWordAt(crcAt);
        // The header stores only the low 16 bits of the CRC-32, hence the narrowing cast.
        const auto computed = static_cast<std::uint16_t>(binformats::updateCrc32(0, header));
        if (stored != computed)
            throw EFormat(where +
                          String::format(": header CRC 0x%04x does not match 0x%04x", stored, computed));
    }
}

// Inflates one member's deflate data onto the end of `out`; answers how many input bytes
// the deflate data took and the CRC-32 of what it yielded.
struct Inflated {
    std::uint64_t inputUsed;
    std::uint32_t crc;
};

Inflated inflateMember(IByteArray* source, int dataOffset, LargeBytes& out, int limit, const String& where)
{
    auto input = make<MemoryFile>();
    // The stream starts at the deflate data but has no known end: it runs on into the trailer and
    // later members. The decoder finds the end, and its count of used input tells the caller where
    // the trailer begins.
    if (!input->open(MemoryBlock{Ref<IByteArray>(source), static_cast<std::size_t>(dataOffset)},
                     IMemMapFile::kRead))
        throw EFormat(where + ": the member has no data");
    auto decoder = make<binformats::DecoderInput>(static_cast<InputStream*>(input.get()));
    decoder->beginRawDeflate(binformats::RawTrailer::None);
    // Starts from what earlier members left in `out`, so `limit` bounds the whole file and not
    // each member.
    auto total = static_cast<std::int64_t>(out.size());
    try {
        for (;;) {
            // With a limit of 100000 the steps are 32768 three times and then 1696, so `total`
            // never passes the limit.
            const std::int64_t room = std::min<std::int64_t>(kStep, std::int64_t(limit) - total);
            if (room <= 0) {
                std::uint8_t probe;
                // The output is exactly full. One probe byte tells data that ends right at the
                // limit, which is accepted, from data that goes on.
                if (decoder->read(&probe, 0, 1) > 0)
                    throw IOException(where +
                                      String::format(": the data inflates to more than %d bytes", limit));
                break;
            }
            // Room is made before reading because the decoder writes straight into `out`; the
            // resize after the loop cuts off what was not filled.
            out.resize(static_cast<std::size_t>(total + room));
            const int n = decoder->read(out.data(), static_cast<int>(total), static_cast<int>(room));
            if (n <= 0)
                break;
            total += n;
            // A short read is taken as the end of the deflate data.
            if (n < room)
                break;
        }
    } catch (const EFormat&) {
        throw;
    } catch (const IOException& e) {
        out.resize(static_cast<std::size_t>(total));
        // Only the decoder's own data errors become EFormat. The limit's IOException begins with
        // `where` instead, so it leaves as an IOException, as do failures of another kind.
        if (String(e.getMessage()).startsWith("Deflate failed"))
            throw EFormat(where + ": " + e.getMessage());
        throw;
    }
    out.resize(static_cast<std::size_t>(total));
    return {decoder->getInputUsed(), decoder->getCrc32()};
}

} // namespace

Ref<LargeByteArray> inflateGzip(IByteArray* bytes, const String& name, int limit)
{
    if (!bytes)
        throw NullPointerException("no bytes to decompress");
    ParserGzip parser;
    parser.setSource(bytes);
    if (!parser.atSignature())
        throw EFormat(name + ": not in GZIP format (no 1F 8B at offset 0)");
    const ByteCursor file({parser.getData(), static_cast<std::size_t>(parser.getSize())});
    auto result = make<LargeByteArray>();
    LargeBytes& out = result->bytes();
    for (;;) {
        const int start = parser.getPosition();
        const String where = name + String::format(": GZIP member at offset 0x%x", start);
        Ref<GzipMember> member;
        try {
            member = parser.readMember();
        } catch (const EFormat& e) {
            throw EFormat(where + ": header cut off (" + e.getMessage() + ")");
        }
        checkMemberHeader(parser, *member, where);
        // The length check further down concerns this member alone, so the size reached so far has
        // to be noted before inflating.
        const std::size_t before = out.size();
        const Inflated inflated = inflateMember(bytes, member->getDataOffset(), out, limit, where);
        const std::uint64_t trailerAt =
            static_cast<std::uint64_t>(member->getDataOffset()) + inflated.inputUsed;
        // Added up in 64 bits. In a 30-byte file with data at 10 and 13 bytes used, the trailer
        // would span 23 to 31 and the member counts as cut off.
        if (trailerAt + kTrailerSize > file.size())
            throw EFormat(where + String::format(": cut off in its trailer at offset 0x%llx",
                                                 static_cast<unsigned long long>(trailerAt)));
        const std::uint32_t crc = file.u32At(trailerAt, "CRC-32");
        const std::uint32_t length = file.u32At(trailerAt + 4, "length");
        if (crc != inflated.crc)
            throw EFormat(where +
                          String::format(": CRC-32 0x%08x of the data does not match the stored 0x%08x",
                                         inflated.crc, crc));
        // The trailer holds the length modulo 2^32, so the produced size is narrowed the same way
        // before comparing.
        const auto produced = static_cast<std::uint32_t>(out.size() - before);
        if (length != produced)
            throw EFormat(where +
                          String::format(": the data is %u bytes long (modulo 2^32), the member says %u",
                                         produced, length));
        const auto next = static_cast<std::size_t>(trailerAt + kTrailerSize);
        // Must come before atSignature below, which looks at the current position, and it gives
        // the next round its start offset. The cast holds because `next` is at most the file size,
        // itself an int.
        parser.setPosition(static_cast<int>(next));
        // The end of the file is tested first; padding of zero bytes ends the walk without a
        // warning.
        if (next == file.size() || isAllZero(file.data().subspan(next)))
            break;
        // A first signature byte at the very end is a member cut off, as gzip sees it.
        const bool memberFollows =
            parser.atSignature() || (next + 1 == file.size() && file.u8At(next) == 0x1F);
        if (!memberFollows) {
            logArchiveWarning(name + String::format(": trailing garbage at offset 0x%zx ignored", next));
            break;
        }
    }
    return result;
}

Ref<workspace::MemDataFile> decompressGzipBytes(workspace::DataFile* file, IByteArray* bytes)
{
    if (!file)
        throw NullPointerException("no file to decompress");
    const String path = file->getPath();
    Ref<LargeByteArray> data = inflateGzip(bytes, path);
    // Made only after inflateGzip has returned, so a damaged file raises before any result exists.
    auto result = make<workspace::MemDataFile>(Path::stripExtension(path));
    result->setData(Ref<IByteArray>(data.get()));
    result->setParentOnly(workspace::RootMemFileSet::getGlobal());
    return result;
}

Ref<IByteArray> openFileBytes(workspace::DataFile* file)
{
    if (!file)
        throw NullPointerException("no file to read");
    Ref<InputStream> in = file->openInputStream();
    // Only a file of the disk is read by its path: an archive entry's path comes from the
    // archive and must not name a file to read.
    if (!in) {
        Ref<workspace::IFileSetActions> storage = file->getFileSetActions();
        if (storage && storage->isFileSystem())
            in = globalFileSystem().openInputStream(file->getPath());
    }
    // The bytes are had only when the stream itself offers IByteArray; otherwise the answer is
    // none, which decompressGzipFile passes on.
    return queryInterface<IByteArray>(in);
}

Ref<workspace::MemDataFile> decompressGzipFile(workspace::DataFile* file)
{
    // Held in a Ref for the whole call, since decompressGzipBytes gets only the bare pointer.
    Ref<IByteArray> bytes = openFileBytes(file);
    return bytes ? decompressGzipBytes(file, bytes.get()) : nullptr;
}

} // namespace olv::archives
