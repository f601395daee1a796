// Walks a tar archive header by header, the way GNU tar and Python's tarfile read one:
// ustar (with its name prefix), GNU (long names in 'L' entries, base-256 sizes), pax ('x'
// records "path" and "size" for the next entry) and old v7 archives.
//
// Every header's checksum is checked, numbers are read strictly, and no size may reach past
// the archive; a fault raises EFormat naming the header's offset. The walk ends at the
// first zero block (the end blocks) or at the end of the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace olv::archives {

inline constexpr std::size_t kTarBlock = 512;

// Bytes rounded up to whole blocks.
constexpr std::uint64_t tarBlocks(std::uint64_t bytes)
{
    return (bytes + kTarBlock - 1) / kTarBlock * kTarBlock;
}

// One header as the walk meets it.
struct TarHeaderInfo {
    std::size_t offset = 0;     // of the 512-byte header
    std::size_t dataOffset = 0; // the data's first byte, right after the header
    std::uint64_t size = 0;     // the data's bytes (a pax "size" applied)
    char type = 0;              // the type flag
    std::string name;           // prefix, long name or pax path applied; may hold any byte

    // A header that only describes the next one: 'L', 'K' (GNU long names), 'x', 'g' (pax).
    bool isMeta() const { return type == 'L' || type == 'K' || type == 'x' || type == 'g'; }
    // A regular file: '0', NUL and '7' (contiguous). Links, devices, FIFOs and folders are not.
    bool isFile() const { return type == '0' || type == '\0' || type == '7'; }
};

// The value of a numeric header field: octal digits after leading blanks, ended by a NUL, a
// blank or the field's end (an empty field is 0); with `base256`, also GNU's big-endian
// binary form (first byte 0x80; 0xFF, negative, is refused). nullopt when it is neither.
std::optional<std::uint64_t> parseTarNumber(std::span<const std::uint8_t> field, bool base256);

// Whether the header's checksum field holds the sum of its bytes (the field itself counted
// as blanks), taken unsigned or, as some old writers did, signed.
bool tarChecksumMatches(std::span<const std::uint8_t, kTarBlock> header);

class TarWalker {
public:
    explicit TarWalker(std::span<const std::uint8_t> archive) : m_archive(archive) {}

    // The next header, meta headers included, or none at the end of the archive. A failed
    // call leaves the position at the faulty header.
    std::optional<TarHeaderInfo> next();
    // Where the next header is read: after the end, the end block (or the archive's end).
    std::size_t position() const { return m_pos; }

private:
    [[noreturn]] void fail(std::size_t at, const std::string& what) const;
    std::uint64_t readSize(std::span<const std::uint8_t, kTarBlock> header, std::size_t at) const;
    void applyMeta(const TarHeaderInfo& meta);
    void applyPax(std::span<const std::uint8_t> records, std::size_t at);

    std::span<const std::uint8_t> m_archive;
    std::size_t m_pos = 0;
    std::optional<std::string> m_longName;
    std::optional<std::string> m_paxPath;
    std::optional<std::uint64_t> m_paxSize;
};

} // namespace olv::archives
