#include "archives/TarWalker.h"

#include "platform/runtime/ByteCursor.h"
#include "platform/runtime/String.h"
#include "platform/runtime/Throwable.h"

#include <algorithm>

namespace olv::archives {

namespace {

constexpr std::size_t kSizeField = 124;
constexpr std::size_t kChecksumField = 148;
constexpr std::size_t kTypeField = 156;
constexpr std::size_t kMagicField = 257;
constexpr std::size_t kPrefixField = 345;

bool allZero(std::span<const std::uint8_t> bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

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
    if (std::equal(std::begin(kUstar), std::end(kUstar), header.begin() + kMagicField)) {
        const std::string prefix = fieldText(header.subspan(kPrefixField, 155));
        if (!prefix.empty())
            name = prefix + "/" + name;
    }
    return name;
}

std::string hex(std::size_t value)
{
    return String::format("0x%zx", value).str();
}

} // namespace

std::optional<std::uint64_t> parseTarNumber(std::span<const std::uint8_t> field, bool base256)
{
    if (field.empty())
        return 0;
    if (field[0] & 0x80) {
        // Only a positive binary number is a size; 0xFF marks a negative one.
        if (!base256 || field[0] != 0x80)
            return std::nullopt;
        std::uint64_t value = 0;
        for (std::size_t i = 1; i < field.size(); ++i) {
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
    for (; i < field.size() && field[i] >= '0' && field[i] <= '7'; ++i) {
        if (value >> 61)
            return std::nullopt;
        value = value * 8 + (field[i] - '0');
    }
    if (i < field.size() && field[i] != 0 && field[i] != ' ')
        return std::nullopt;
    return value;
}

bool tarChecksumMatches(std::span<const std::uint8_t, kTarBlock> header)
{
    std::uint64_t unsignedSum = 0;
    std::int64_t signedSum = 0;
    for (std::size_t i = 0; i < kTarBlock; ++i) {
        const std::uint8_t b = (i >= kChecksumField && i < kChecksumField + 8) ? ' ' : header[i];
        unsignedSum += b;
        signedSum += static_cast<std::int8_t>(b);
    }
    const std::optional<std::uint64_t> stored = parseTarNumber(header.subspan(kChecksumField, 8), false);
    return stored && (*stored == unsignedSum || static_cast<std::int64_t>(*stored) == signedSum);
}

void TarWalker::fail(std::size_t at, const std::string& what) const
{
    throw EFormat(String("tar header at offset " + hex(at) + ": " + what));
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
        if (allZero(archive.bytesAt(m_pos, left)))
            return std::nullopt;
        fail(m_pos, String::format("cut off by the end of the archive (%zu of 512 bytes)", left).str());
    }
    const std::span<const std::uint8_t, kTarBlock> header(
        archive.bytesAt(m_pos, kTarBlock, "tar header").data(), kTarBlock);
    if (allZero(header))
        return std::nullopt;
    if (!tarChecksumMatches(header))
        fail(m_pos, "its checksum does not match its bytes");

    TarHeaderInfo info;
    info.offset = m_pos;
    info.dataOffset = m_pos + kTarBlock;
    info.type = static_cast<char>(header[kTypeField]);
    info.size = readSize(header, m_pos);
    info.name = headerName(header);
    if (!info.isMeta()) {
        if (m_paxSize)
            info.size = *m_paxSize;
        if (m_paxPath)
            info.name = *m_paxPath;
        else if (m_longName)
            info.name = *m_longName;
    }
    const std::size_t room = archive.size() - info.dataOffset;
    if (info.size > room)
        fail(m_pos,
             String::format("its size of %llu bytes reaches past the end of the archive (%zu bytes left)",
                            static_cast<unsigned long long>(info.size), room)
                 .str());
    if (info.isMeta()) {
        applyMeta(info);
    } else {
        m_longName.reset();
        m_paxPath.reset();
        m_paxSize.reset();
    }
    m_pos = info.dataOffset + static_cast<std::size_t>(std::min<std::uint64_t>(tarBlocks(info.size), room));
    return info;
}

void TarWalker::applyMeta(const TarHeaderInfo& meta)
{
    const std::span<const std::uint8_t> data =
        m_archive.subspan(meta.dataOffset, static_cast<std::size_t>(meta.size));
    if (meta.type == 'L')
        m_longName = fieldText(data);
    else if (meta.type == 'x')
        applyPax(data, meta.offset);
}

void TarWalker::applyPax(std::span<const std::uint8_t> records, std::size_t at)
{
    // Records "<length> <key>=<value>\n", the length counting the whole record.
    std::size_t pos = 0;
    while (pos < records.size() && records[pos] != 0) {
        std::size_t i = pos;
        std::uint64_t length = 0;
        for (; i < records.size() && records[i] >= '0' && records[i] <= '9'; ++i) {
            length = length * 10 + (records[i] - '0');
            if (length > records.size())
                break;
        }
        const std::size_t digits = i - pos;
        if (digits == 0 || i >= records.size() || records[i] != ' ' || length < digits + 3 ||
            length > records.size() - pos || records[pos + length - 1] != '\n')
            fail(at, String::format("malformed pax record at byte %zu of its data", pos).str());
        const auto body = records.subspan(i + 1, pos + length - 1 - (i + 1));
        const auto eq = std::find(body.begin(), body.end(), std::uint8_t{'='});
        if (eq == body.end())
            fail(at, String::format("pax record at byte %zu of its data has no '='", pos).str());
        const std::string key(body.begin(), eq);
        const std::string value(eq + 1, body.end());
        if (key == "path") {
            if (value.empty())
                m_paxPath.reset();
            else
                m_paxPath = value;
        } else if (key == "size") {
            std::uint64_t size = 0;
            const bool digitsOnly = !value.empty() && std::all_of(value.begin(), value.end(), [&](char c) {
                if (c < '0' || c > '9' || size > (UINT64_MAX - 9) / 10)
                    return false;
                size = size * 10 + static_cast<std::uint64_t>(c - '0');
                return true;
            });
            if (!digitsOnly)
                fail(at, "its pax size \"" + value + "\" is not a number");
            m_paxSize = size;
        }
        pos += static_cast<std::size_t>(length);
    }
}

} // namespace olv::archives
