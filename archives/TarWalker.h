// Walks a tar archive header by header, the way GNU tar and Python's tarfile read one:
// ustar (with its name prefix), GNU (long names in 'L' and 'K' entries, base-256 sizes, old
// sparse files 'S'), pax ('x' records "path", "linkpath", "size" and GNU.sparse.* for the
// next entry) and old v7 archives.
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
#include <vector>

namespace olv::archives {

inline constexpr std::size_t kTarBlock = 512;

// Bytes rounded up to whole blocks.
constexpr std::uint64_t tarBlocks(std::uint64_t bytes)
{
    return (bytes + kTarBlock - 1) / kTarBlock * kTarBlock;
}

// Where the stored pieces of a sparse file lie in the file it stands for: `length` bytes at
// `offset`, in order. The file is `realSize` bytes; what no piece covers is zeros.
struct TarSparseMap {
    struct Piece {
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
    };
    std::uint64_t realSize = 0;
    std::vector<Piece> pieces;
    std::size_t dataOffset = 0; // the first stored piece's first byte
    std::uint64_t dataSize = 0; // the stored pieces' bytes, one after the other
};

// One header as the walk meets it.
struct TarHeaderInfo {
    std::size_t offset = 0;     // of the 512-byte header
    std::size_t dataOffset = 0; // the data's first byte, right after the header
    std::uint64_t size = 0;     // the data's bytes (a pax "size" applied)
    char type = 0;              // the type flag
    std::string name;           // prefix, long name or pax path applied; may hold any byte
    std::string linkName;       // a link's target: GNU long link name or pax "linkpath" applied
    // A sparse file (GNU 'S', or pax GNU.sparse records): its map, or why it cannot be read.
    std::optional<TarSparseMap> sparse;
    std::string sparseError;

    // A header that only describes the next one: 'L', 'K' (GNU long names), 'x', 'g' (pax).
    bool isMeta() const { return type == 'L' || type == 'K' || type == 'x' || type == 'g'; }
    // A regular file: '0', NUL and '7' (contiguous), and GNU's sparse 'S'. Links, devices,
    // FIFOs and folders are not.
    bool isFile() const { return type == '0' || type == '\0' || type == '7' || type == 'S'; }
    bool isSparse() const { return sparse.has_value() || !sparseError.empty(); }
    // A hard link: a file with the bytes of an earlier member.
    bool isHardLink() const { return type == '1'; }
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
    // A GNU.sparse.* record; a value that cannot be read is kept as the entry's error.
    void applyPaxSparse(const std::string& key, const std::string& value);
    // GNU's old sparse header: the map in the header and its extension blocks, which the data
    // follows; moves info.dataOffset past them.
    void readGnuSparse(std::span<const std::uint8_t, kTarBlock> header, TarHeaderInfo& info);
    // The pax GNU.sparse records of the header before, as a map; format 1.0 keeps the map at
    // the start of the data.
    void readPaxSparse(TarHeaderInfo& info);

    // What pax GNU.sparse records said of the next entry.
    struct PaxSparse {
        std::optional<std::string> name;
        std::optional<std::uint64_t> realSize;
        std::optional<std::uint64_t> major;
        std::vector<std::uint64_t> numbers; // offsets and lengths, in order (0.0 and 0.1)
        std::string error;
    };

    std::span<const std::uint8_t> m_archive;
    std::size_t m_pos = 0;
    std::optional<std::string> m_longName;
    std::optional<std::string> m_longLink;
    std::optional<std::string> m_paxPath;
    std::optional<std::string> m_paxLink;
    std::optional<std::uint64_t> m_paxSize;
    std::optional<PaxSparse> m_paxSparse;
};

} // namespace olv::archives
