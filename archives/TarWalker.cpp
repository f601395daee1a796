/*
 * Steps through a tar archive held in memory, one header per call of next(), and reports each
 * entry's name, size and data position. Extension entries are returned too, but their contents are
 * also kept in members as pending values that override fields of the next ordinary entry and are
 * then cleared. Damage that makes the position of later headers doubtful throws EFormat. A sparse
 * map that merely cannot be used is noted in the entry's sparseError, and the walk can go on.
 */
#include "archives/TarWalker.h"

#include "platform/runtime/ByteCursor.h"
#include "platform/runtime/HexText.h"
#include "platform/runtime/String.h"
#include "platform/runtime/Throwable.h"

#include <algorithm>
#include <climits>

namespace olv::archives {

namespace {

constexpr std::size_t kSizeField = 124;
constexpr std::size_t kLinkNameField = 157;
// GNU's old sparse header: four map entries (offset and length, 12 octal bytes each), the
// flag that extension blocks of 21 more entries follow, and the file's real size.
constexpr std::size_t kGnuSparseField = 386;
constexpr std::size_t kGnuSparseEntries = 4;
constexpr std::size_t kGnuExtendedFlag = 482;
constexpr std::size_t kGnuRealSizeField = 483;
constexpr std::size_t kGnuExtensionEntries = 21;
constexpr std::size_t kGnuExtensionFlag = 504;
// A sparse file is expanded into memory, so it may be no larger than an in-memory file.
constexpr std::uint64_t kSparseRealSizeLimit = INT32_MAX;
constexpr std::size_t kChecksumField = 148;
constexpr std::size_t kTypeField = 156;
constexpr std::size_t kMagicField = 257;
constexpr std::size_t kPrefixField = 345;

// The text of a field up to its first NUL (all of it without one).
std::string fieldText(std::span<const std::uint8_t> field)
{
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    return std::string(field.begin(), end);
}

// The stored name; a POSIX ustar header (magic "ustar" and a NUL) keeps the leading part of
// a long name in its prefix field. GNU's magic ("ustar" and a blank) uses those bytes for
// other things.
std::string headerName(std::span<const std::uint8_t, kTarBlock> header)
{
    std::string name = fieldText(header.subspan(0, 100));
    static constexpr std::uint8_t kUstar[] = {'u', 's', 't', 'a', 'r', 0};
    // All six bytes are compared, the NUL included, since that last byte is what tells the POSIX
    // magic from GNU's.
    if (std::equal(std::begin(kUstar), std::end(kUstar), header.begin() + kMagicField)) {
        const std::string prefix = fieldText(header.subspan(kPrefixField, 155));
        if (!prefix.empty())
            name = prefix + "/" + name;
    }
    return name;
}

// Decimal digits only, within 64 bits.
std::optional<std::uint64_t> parseDecimal(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        // Tested before multiplying: a value that passes can take any further digit without
        // leaving 64 bits.
        if (c < '0' || c > '9' || value > (UINT64_MAX - 9) / 10)
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

// Why the map cannot stand for a file, or "" when it can: its pieces in order and inside the
// real size, their bytes stored, and the file small enough to be held in memory.
std::string checkSparseMap(const TarSparseMap& map)
{
    // Checked first; it also bounds the sums formed below.
    if (map.realSize > kSparseRealSizeLimit)
        return String::format("its real size of %llu bytes is more than an in-memory file holds",
                              static_cast<unsigned long long>(map.realSize))
            .str();
    std::uint64_t end = 0;
    std::uint64_t stored = 0;
    for (const TarSparseMap::Piece& piece : map.pieces) {
        // The length is compared with the real size first so that the subtraction cannot wrap.
        // With a real size of 100, a piece of 20 bytes at 90 fails because 90 is more than 80.
        // Pieces may touch but not overlap, and an empty piece at offset 100 is accepted.
        if (piece.offset < end || piece.length > map.realSize || piece.offset > map.realSize - piece.length)
            return String::format("its sparse map has a piece of %llu bytes at %llu out of order or past its "
                                  "real size of %llu bytes",
                                  static_cast<unsigned long long>(piece.length),
                                  static_cast<unsigned long long>(piece.offset),
                                  static_cast<unsigned long long>(map.realSize))
                .str();
        end = piece.offset + piece.length;
        // The pieces accepted so far do not overlap and lie inside the real size, so this sum
        // cannot exceed it.
        stored += piece.length;
    }
    if (stored > map.dataSize)
        return String::format("its sparse map names %llu stored bytes, the entry holds %llu",
                              static_cast<unsigned long long>(stored),
                              static_cast<unsigned long long>(map.dataSize))
            .str();
    return {};
}

} // namespace

std::optional<std::uint64_t> parseTarNumber(std::span<const std::uint8_t> field, bool base256)
{
    if (field.empty())
        return 0;
    // The top bit of the first byte marks GNU's binary form, a big-endian number in the remaining
    // bytes. Callers that allow only octal text pass base256 as false and get no value for it.
    if (field[0] & 0x80) {
        // Only a positive binary number is a size; 0xFF marks a negative one.
        if (!base256 || field[0] != 0x80)
            return std::nullopt;
        std::uint64_t value = 0;
        for (std::size_t i = 1; i < field.size(); ++i) {
            // If the top byte is already in use, shifting by 8 would lose it, so the number does
            // not fit.
            if (value >> 56)
                return std::nullopt;
            value = (value << 8) | field[i];
        }
        return value;
    }
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ')
        ++i;
    std::uint64_t value = 0;
    // "0000644" followed by a blank gives 420. No digit is required, so a field of blanks or NULs
    // counts as 0.
    for (; i < field.size() && field[i] >= '0' && field[i] <= '7'; ++i) {
        // Another octal digit needs three free bits at the top.
        if (value >> 61)
            return std::nullopt;
        value = value * 8 + (field[i] - '0');
    }
    // The number has to end at a NUL, a blank or the end of the field; what follows that
    // terminator is not examined.
    if (i < field.size() && field[i] != 0 && field[i] != ' ')
        return std::nullopt;
    return value;
}

bool tarChecksumMatches(std::span<const std::uint8_t, kTarBlock> header)
{
    // Two sums are kept because some old tar programs added the bytes as signed values. They
    // differ only when the header holds bytes of 0x80 or more, and either one is accepted.
    std::uint64_t unsignedSum = 0;
    std::int64_t signedSum = 0;
    for (std::size_t i = 0; i < kTarBlock; ++i) {
        // The checksum field itself counts as eight blanks, as it did when the sum was formed.
        const std::uint8_t b = (i >= kChecksumField && i < kChecksumField + 8) ? ' ' : header[i];
        unsignedSum += b;
        signedSum += static_cast<std::int8_t>(b);
    }
    const std::optional<std::uint64_t> stored = parseTarNumber(header.subspan(kChecksumField, 8), false);
    return stored && (*stored == unsignedSum || static_cast<std::int64_t>(*stored) == signedSum);
}

void TarWalker::fail(std::size_t at, const std::string& what) const
{
    // This throws, so code after a call to it may rely on the condition that was tested.
    throw EFormat(String("tar header at offset " + hexLiteral(at).str() + ": " + what));
}

std::uint64_t TarWalker::readSize(std::span<const std::uint8_t, kTarBlock> header, std::size_t at) const
{
    const std::optional<std::uint64_t> size = parseTarNumber(header.subspan(kSizeField, 12), true);
    if (!size)
        fail(at, "its size field is not a number");
    return *size;
}

std::optional<TarHeaderInfo> TarWalker::next()
{
    const ByteCursor archive(m_archive);
    if (m_pos >= archive.size())
        return std::nullopt;
    const std::size_t left = archive.size() - m_pos;
    if (left < kTarBlock) {
        // Zero bytes short of a block are the end of a cut end block; anything else is a header.
        if (isAllZero(archive.bytesAt(m_pos, left)))
            return std::nullopt;
        fail(m_pos, String::format("cut off by the end of the archive (%zu of 512 bytes)", left).str());
    }
    const std::span<const std::uint8_t, kTarBlock> header(
        archive.bytesAt(m_pos, kTarBlock, "tar header").data(), kTarBlock);
    // One zero block is enough to end the walk. This has to come before the checksum test, which
    // such a block fails: its sum is 256 for the eight blanks, while the stored value reads as 0.
    // The position stays where it is, so further calls also answer nothing.
    if (isAllZero(header))
        return std::nullopt;
    if (!tarChecksumMatches(header))
        fail(m_pos, "its checksum does not match its bytes");

    TarHeaderInfo info;
    info.offset = m_pos;
    info.dataOffset = m_pos + kTarBlock;
    info.type = static_cast<char>(header[kTypeField]);
    info.size = readSize(header, m_pos);
    info.name = headerName(header);
    info.linkName = fieldText(header.subspan(kLinkNameField, 100));
    // Pending values skip extension headers, so several of them can stand in front of one file
    // without changing each other. A pax path wins over a GNU long name, and that over the
    // header's own name; the name from the sparse records wins over all three.
    if (!info.isMeta()) {
        if (m_paxSize)
            info.size = *m_paxSize;
        if (m_paxPath)
            info.name = *m_paxPath;
        else if (m_longName)
            info.name = *m_longName;
        if (m_paxLink)
            info.linkName = *m_paxLink;
        else if (m_longLink)
            info.linkName = *m_longLink;
        if (m_paxSparse && m_paxSparse->name)
            info.name = *m_paxSparse->name;
    }
    // A folder stores no data whatever its size field says: GNU tar and tarfile read the next
    // header right after it.
    if (info.type == '5')
        info.size = 0;
    // Must run before the room is measured, because it moves dataOffset past the extension blocks.
    if (info.type == 'S')
        readGnuSparse(header, info);
    const std::size_t room = archive.size() - info.dataOffset;
    // Everything that later cuts the entry's data out of the archive relies on this check.
    if (info.size > room)
        fail(m_pos,
             String::format("its size of %llu bytes reaches past the end of the archive (%zu bytes left)",
                            static_cast<unsigned long long>(info.size), room)
                 .str());
    if (info.isMeta()) {
        applyMeta(info);
    } else {
        // Needs the pending records, so it comes before they are cleared.
        if (m_paxSparse && info.isFile())
            readPaxSparse(info);
        // Overrides hold for a single entry; left in place they would rename or resize the next
        // one.
        m_longName.reset();
        m_longLink.reset();
        m_paxPath.reset();
        m_paxLink.reset();
        m_paxSize.reset();
        m_paxSparse.reset();
    }
    // The padding after the last entry may be missing, so the step is limited to the bytes that
    // are left. The position moves only when the entry is complete: after an exception, another
    // call meets the same header again.
    m_pos = info.dataOffset + static_cast<std::size_t>(std::min<std::uint64_t>(tarBlocks(info.size), room));
    return info;
}

void TarWalker::applyMeta(const TarHeaderInfo& meta)
{
    // next() has already checked that the size fits into the archive, so neither the cast nor the
    // subspan can go wrong.
    const std::span<const std::uint8_t> data =
        m_archive.subspan(meta.dataOffset, static_cast<std::size_t>(meta.size));
    // The text usually ends in a NUL, which fieldText drops. Types not listed here are left
    // without effect on later entries.
    if (meta.type == 'L')
        m_longName = fieldText(data);
    else if (meta.type == 'K')
        m_longLink = fieldText(data);
    else if (meta.type == 'x')
        applyPax(data, meta.offset);
}

void TarWalker::applyPax(std::span<const std::uint8_t> records, std::size_t at)
{
    // Records "<length> <key>=<value>\n", the length counting the whole record.
    std::size_t pos = 0;
    // A NUL where a record should begin is taken as padding and ends the list.
    while (pos < records.size() && records[pos] != 0) {
        std::size_t i = pos;
        std::uint64_t length = 0;
        for (; i < records.size() && records[i] >= '0' && records[i] <= '9'; ++i) {
            length = length * 10 + (records[i] - '0');
            // Stopping here keeps the number from overflowing. The character at i is then still a
            // digit, so the test for a blank below rejects the record.
            if (length > records.size())
                break;
        }
        const std::size_t digits = i - pos;
        // For "12 path=a.c\n" there are 2 digits and the length of 12 covers the newline. The
        // tests depend on their order: the last byte is looked at only once the length is known to
        // fit. The minimum of digits + 3 leaves room for the blank, one byte of body and the
        // newline.
        if (digits == 0 || i >= records.size() || records[i] != ' ' || length < digits + 3 ||
            length > records.size() - pos || records[pos + length - 1] != '\n')
            fail(at, String::format("malformed pax record at byte %zu of its data", pos).str());
        // In that example the body starts at 3 and is 8 bytes long: "path=a.c".
        const auto body = records.subspan(i + 1, pos + length - 1 - (i + 1));
        // The first '=' separates key and value, so a value may contain more of them.
        const auto eq = std::find(body.begin(), body.end(), std::uint8_t{'='});
        if (eq == body.end())
            fail(at, String::format("pax record at byte %zu of its data has no '='", pos).str());
        const std::string key(body.begin(), eq);
        const std::string value(eq + 1, body.end());
        if (key == "path") {
            // An empty value withdraws an earlier pax path, and the entry falls back to its GNU
            // long name or header name.
            if (value.empty())
                m_paxPath.reset();
            else
                m_paxPath = value;
        } else if (key == "linkpath") {
            if (value.empty())
                m_paxLink.reset();
            else
                m_paxLink = value;
        } else if (key.starts_with("GNU.sparse.")) {
            applyPaxSparse(key, value);
        } else if (key == "size") {
            std::uint64_t size = 0;
            const bool digitsOnly = !value.empty() && std::all_of(value.begin(), value.end(), [&](char c) {
                if (c < '0' || c > '9' || size > (UINT64_MAX - 9) / 10)
                    return false;
                size = size * 10 + static_cast<std::uint64_t>(c - '0');
                return true;
            });
            // Unlike a path, an empty size is an error: without a reliable size the next header
            // cannot be found.
            if (!digitsOnly)
                fail(at, "its pax size \"" + value + "\" is not a number");
            m_paxSize = size;
        }
        pos += static_cast<std::size_t>(length);
    }
}

void TarWalker::applyPaxSparse(const std::string& key, const std::string& value)
{
    // The first such record creates the object, and its existence alone makes next() treat the
    // following file as sparse.
    if (!m_paxSparse)
        m_paxSparse.emplace();
    PaxSparse& sparse = *m_paxSparse;
    const auto number = [&]() -> std::uint64_t {
        const std::optional<std::uint64_t> n = parseDecimal(value);
        // A bad number is noted rather than thrown, because the entry can still be listed and
        // skipped. Only the first problem is kept; 0 stands in for the value so that offsets and
        // lengths keep alternating.
        if (!n && sparse.error.empty())
            sparse.error = "its pax record " + key + " \"" + value + "\" is not a number";
        return n.value_or(0);
    };
    if (key == "GNU.sparse.name") {
        sparse.name = value;
    } else if (key == "GNU.sparse.realsize" || key == "GNU.sparse.size") {
        sparse.realSize = number();
    } else if (key == "GNU.sparse.major") {
        sparse.major = number();
    } else if (key == "GNU.sparse.offset" || key == "GNU.sparse.numbytes") {
        // Format 0.0: the pairs as records of their own, in order.
        if ((key == "GNU.sparse.offset") != (sparse.numbers.size() % 2 == 0) && sparse.error.empty())
            sparse.error = "its pax sparse offsets and lengths do not alternate";
        sparse.numbers.push_back(number());
    } else if (key == "GNU.sparse.map") {
        // Format 0.1: "offset,length,offset,length,...".
        std::size_t start = 0;
        while (start <= value.size() && !value.empty()) {
            // For "0,512,4096,100" start runs through 0, 2, 6 and 11 and ends at 15, past the 14
            // characters. After a trailing comma start equals the length, so one more, empty,
            // number is tried and refused.
            const std::size_t comma = std::min(value.find(',', start), value.size());
            const std::optional<std::uint64_t> n =
                parseDecimal(std::string_view(value).substr(start, comma - start));
            if (!n) {
                if (sparse.error.empty())
                    sparse.error =
                        "its pax sparse map \"" + value.substr(0, 40) + "\" is not a list of numbers";
                break;
            }
            sparse.numbers.push_back(*n);
            start = comma + 1;
        }
    }
}

void TarWalker::readGnuSparse(std::span<const std::uint8_t, kTarBlock> header, TarHeaderInfo& info)
{
    TarSparseMap map;
    // Shared by the header and its extension blocks, whose entries have the same 24-byte form. It
    // stops at the first unused entry.
    const auto addEntries = [&](std::span<const std::uint8_t> entries, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const auto entry = entries.subspan(24 * i, 24);
            const std::optional<std::uint64_t> offset = parseTarNumber(entry.first(12), true);
            const std::optional<std::uint64_t> length = parseTarNumber(entry.subspan(12, 12), true);
            if (!offset || !length) {
                if (info.sparseError.empty())
                    info.sparseError = "its GNU sparse map holds a piece that is not a number";
                return;
            }
            if (isAllZero(entry)) // an unused entry
                return;
            map.pieces.push_back({*offset, *length});
        }
    };
    // Four entries from 386 end at 482, where the header's flag stands; in an extension block 21
    // entries end at 504, just before its own flag.
    addEntries(header.subspan(kGnuSparseField), kGnuSparseEntries);
    const std::optional<std::uint64_t> realSize = parseTarNumber(header.subspan(kGnuRealSizeField, 12), true);
    if (!realSize && info.sparseError.empty())
        info.sparseError = "its GNU sparse real size is not a number";
    map.realSize = realSize.value_or(0);
    // The extension blocks stand between the header and the data.
    bool extended = header[kGnuExtendedFlag] != 0;
    while (extended) {
        // This throws, unlike a bad number in the map: with a block missing, the start of the data
        // is unknown. dataOffset does not pass the archive's end, so the subtraction cannot wrap.
        if (m_archive.size() - info.dataOffset < kTarBlock)
            fail(info.offset, "its GNU sparse extension block at " + hexLiteral(info.dataOffset).str() +
                                  " is cut by the end of the archive");
        const auto block = m_archive.subspan(info.dataOffset, kTarBlock);
        addEntries(block, kGnuExtensionEntries);
        extended = block[kGnuExtensionFlag] != 0;
        // Each block moves the start of the data, so the entry's size is counted from behind the
        // last one.
        info.dataOffset += kTarBlock;
    }
    map.dataOffset = info.dataOffset;
    map.dataSize = info.size;
    if (info.sparseError.empty())
        info.sparseError = checkSparseMap(map);
    // The map is handed over only when it passed all checks; otherwise sparseError says why there
    // is none.
    if (info.sparseError.empty())
        info.sparse = std::move(map);
}

void TarWalker::readPaxSparse(TarHeaderInfo& info)
{
    PaxSparse& sparse = *m_paxSparse;
    // Problems noted while the records were read are reported now, when the entry they belong to
    // is known.
    if (!sparse.error.empty()) {
        info.sparseError = sparse.error;
        return;
    }
    if (!sparse.realSize) {
        info.sparseError = "its pax sparse records give no real size";
        return;
    }
    TarSparseMap map;
    map.realSize = *sparse.realSize;
    std::vector<std::uint64_t> numbers = sparse.numbers;
    std::uint64_t mapBlocks = 0;
    // Without a major record the numbers collected from the pax records are used, as formats 0.0
    // and 0.1 need.
    if (sparse.major.value_or(0) == 1) {
        // Format 1.0: decimal lines at the start of the data, the piece count first, the
        // whole padded to a block.
        const auto data = m_archive.subspan(info.dataOffset, static_cast<std::size_t>(info.size));
        std::size_t pos = 0;
        // Reads one decimal line and moves pos behind its newline. A missing newline and a line
        // that is not a number both give no value.
        const auto line = [&]() -> std::optional<std::uint64_t> {
            const auto end = std::find(data.begin() + static_cast<std::ptrdiff_t>(pos), data.end(), '\n');
            if (end == data.end())
                return std::nullopt;
            const std::size_t stop = static_cast<std::size_t>(end - data.begin());
            const auto value =
                parseDecimal(std::string_view(reinterpret_cast<const char*>(data.data()) + pos, stop - pos));
            pos = stop + 1;
            return value;
        };
        const std::optional<std::uint64_t> count = line();
        // Every piece takes at least four bytes ("0\n0\n").
        if (!count || *count > data.size() / 4) {
            info.sparseError = "its sparse map at the start of its data has no piece count";
            return;
        }
        // The map in the data replaces any numbers the records may have given.
        numbers.clear();
        // The limit on the count also keeps 2 * count from overflowing and bounds the memory the
        // list can take.
        for (std::uint64_t i = 0; i < 2 * *count; ++i) {
            const std::optional<std::uint64_t> n = line();
            if (!n) {
                info.sparseError = String::format("its sparse map ends after %llu of %llu pieces",
                                                  static_cast<unsigned long long>(i / 2),
                                                  static_cast<unsigned long long>(*count))
                                       .str();
                return;
            }
            numbers.push_back(*n);
        }
        // A map of "2\n0\n512\n4096\n100\n" is 17 bytes long but occupies a whole 512-byte block,
        // and the first piece's bytes start behind it.
        mapBlocks = tarBlocks(pos);
        if (mapBlocks > info.size) {
            info.sparseError = "its sparse map runs past its data";
            return;
        }
    }
    // Formats 0.0 and 0.1 can end on a lone offset. Pairing the numbers below reads i + 1 and so
    // relies on an even count.
    if (numbers.size() % 2 != 0) {
        info.sparseError = "its pax sparse map has an offset without a length";
        return;
    }
    for (std::size_t i = 0; i < numbers.size(); i += 2)
        map.pieces.push_back({numbers[i], numbers[i + 1]});
    map.dataOffset = info.dataOffset + static_cast<std::size_t>(mapBlocks);
    // The map's blocks are part of the entry's size but hold no file bytes. The comparison above
    // ensures that this does not wrap.
    map.dataSize = info.size - mapBlocks;
    info.sparseError = checkSparseMap(map);
    if (info.sparseError.empty())
        info.sparse = std::move(map);
}

} // namespace olv::archives
