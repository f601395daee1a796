// Cabinets made byte by byte from the published layout of the format, so that each case can
// hold exactly the field it is about: several folders, reserve areas, neighbour names, entries
// continued across cabinets. MSZIP blocks are zlib's raw deflate of each block with the
// previous block as its dictionary behind "CK", with real checksums; the peer tests have
// cabextract accept these cabinets before they are used.
#pragma once

#include "archives/tests/GzipTarFixtures.h"
#include "archives/tests/ZipFixtures.h"

#include <zlib.h>

#include <optional>
#include <stdexcept>

namespace olv::archives::testing {

struct CabFolderSpec {
    std::uint16_t type = 1; // 0 stored, 1 MSZIP, others written as stored bytes
    std::size_t blockSize = 32768;
    // Blocks from this one on are left out (the rest of a folder continued in the next
    // cabinet); blocks before `firstBlock` too.
    std::size_t firstBlock = 0;
    std::size_t endBlock = SIZE_MAX;
    // With `endBlock`: the first `splitAt` compressed bytes of block `endBlock` end this
    // part, declaring 0 uncompressed bytes; with `firstBlock`: block `firstBlock` starts at
    // compressed byte `splitAt` (its rest, continued from the previous cabinet).
    std::size_t splitAt = 0;
};

struct CabFileSpec {
    CabFileSpec(std::string entryName, Bytes entryData, std::uint16_t entryFolder = 0)
        : name(std::move(entryName)), data(std::move(entryData)), folder(entryFolder)
    {}
    std::string name;
    Bytes data;
    std::uint16_t folder = 0;
    std::uint16_t attribs = 0x20;
    // Written instead of the true values; `inData` false keeps the bytes out of the folder.
    std::optional<std::uint16_t> folderIndex;
    std::optional<std::uint32_t> folderOffset;
    std::optional<std::uint32_t> size;
    bool inData = true;
    bool listed = true;
};

struct CabSpec {
    CabSpec() : folders(1) {}
    std::vector<CabFolderSpec> folders;
    std::vector<CabFileSpec> files;
    bool reserve = false;
    std::uint16_t headerReserved = 0;
    std::uint8_t folderReserved = 0;
    std::uint8_t dataReserved = 0;
    std::optional<std::pair<std::string, std::string>> prev;
    std::optional<std::pair<std::string, std::string>> next;
    std::uint16_t setId = 0x1234;
    std::uint16_t cabinetIndex = 0;
    bool checksums = true;
};

inline std::uint32_t cabChecksum(const std::uint8_t* p, std::size_t n, std::uint32_t sum)
{
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4)
        sum ^= std::uint32_t(p[i]) | std::uint32_t(p[i + 1]) << 8 | std::uint32_t(p[i + 2]) << 16 |
               std::uint32_t(p[i + 3]) << 24;
    std::uint32_t tail = 0;
    for (; i < n; ++i)
        tail = tail << 8 | p[i];
    return sum ^ tail;
}

// Raw deflate of one block with the previous block as dictionary, behind "CK".
inline Bytes mszipBlock(const Bytes& block, const Bytes& previous)
{
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    if (!previous.empty())
        deflateSetDictionary(&z, previous.data(), static_cast<uInt>(previous.size()));
    Bytes out(deflateBound(&z, static_cast<uLong>(block.size())) + 16);
    out[0] = 'C';
    out[1] = 'K';
    z.next_in = const_cast<Bytef*>(block.data());
    z.avail_in = static_cast<uInt>(block.size());
    z.next_out = out.data() + 2;
    z.avail_out = static_cast<uInt>(out.size() - 2);
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        throw std::runtime_error("deflate");
    out.resize(2 + z.total_out);
    deflateEnd(&z);
    return out;
}

struct CabBlock {
    Bytes data; // as stored (compressed)
    std::uint16_t uncompressed = 0;
};

inline std::vector<CabBlock> cabBlocks(const CabFolderSpec& folder, const Bytes& data)
{
    std::vector<CabBlock> blocks;
    Bytes previous;
    for (std::size_t at = 0; at < data.size(); at += folder.blockSize) {
        const Bytes block(data.begin() + static_cast<long>(at),
                          data.begin() + static_cast<long>(std::min(data.size(), at + folder.blockSize)));
        // A block refers back into the previous one only where that one filled the window.
        blocks.push_back(
            {folder.type == 1 ? mszipBlock(block, folder.blockSize == 32768 ? previous : Bytes{}) : block,
             static_cast<std::uint16_t>(block.size())});
        previous = block;
    }
    return blocks;
}

// The folder's uncompressed bytes: its files' data in order.
inline Bytes cabFolderData(const CabSpec& spec, std::size_t folder)
{
    Bytes data;
    for (const CabFileSpec& f : spec.files)
        if (f.folder == folder && f.inData)
            data.insert(data.end(), f.data.begin(), f.data.end());
    return data;
}

inline Bytes makeCabinet(const CabSpec& spec)
{
    Bytes out(36, 0);
    const bool reserve = spec.reserve;
    if (reserve) {
        Bytes r(4, 0);
        put16(r, 0, spec.headerReserved);
        r[2] = spec.folderReserved;
        r[3] = spec.dataReserved;
        append(out, r);
        out.resize(out.size() + spec.headerReserved, 0xAB);
    }
    for (const auto* names : {&spec.prev, &spec.next})
        if (*names) {
            appendText(out, (*names)->first);
            out.push_back(0);
            appendText(out, (*names)->second);
            out.push_back(0);
        }
    const std::size_t foldersAt = out.size();
    out.resize(out.size() + spec.folders.size() * (8 + (reserve ? spec.folderReserved : 0)), 0);
    const std::size_t filesAt = out.size();
    std::vector<std::uint32_t> offsets(spec.folders.size(), 0);
    std::uint16_t listed = 0;
    for (const CabFileSpec& f : spec.files) {
        const std::uint32_t offset = offsets[f.folder];
        if (f.inData)
            offsets[f.folder] += static_cast<std::uint32_t>(f.data.size());
        if (!f.listed)
            continue;
        ++listed;
        Bytes e(16, 0);
        put32(e, 0, f.size.value_or(static_cast<std::uint32_t>(f.data.size())));
        put32(e, 4, f.folderOffset.value_or(offset));
        put16(e, 8, f.folderIndex.value_or(f.folder));
        put16(e, 10, 0x5A21); // 2025-01-01
        put16(e, 12, 0x6000); // 12:00:00
        put16(e, 14, f.attribs);
        append(out, e);
        appendText(out, f.name);
        out.push_back(0);
    }
    for (std::size_t i = 0; i < spec.folders.size(); ++i) {
        const CabFolderSpec& folder = spec.folders[i];
        std::vector<CabBlock> blocks = cabBlocks(folder, cabFolderData(spec, i));
        const std::size_t end = std::min(blocks.size(), folder.endBlock);
        const std::size_t first = std::min(folder.firstBlock, end);
        const std::size_t record = foldersAt + i * (8 + (reserve ? spec.folderReserved : 0));
        put32(out, record, static_cast<std::uint32_t>(out.size()));
        put16(out, record + 6, folder.type);
        if (folder.splitAt > 0 && folder.firstBlock > 0 && first < blocks.size())
            blocks[first].data.erase(blocks[first].data.begin(),
                                     blocks[first].data.begin() + static_cast<long>(folder.splitAt));
        std::size_t last = end;
        if (folder.splitAt > 0 && folder.endBlock < blocks.size()) {
            blocks[end].data.resize(folder.splitAt);
            blocks[end].uncompressed = 0;
            last = end + 1;
        }
        put16(out, record + 4, static_cast<std::uint16_t>(last - first));
        for (std::size_t b = first; b < last; ++b) {
            Bytes h(8, 0);
            put16(h, 4, static_cast<std::uint16_t>(blocks[b].data.size()));
            put16(h, 6, blocks[b].uncompressed);
            if (spec.checksums)
                put32(h, 0,
                      cabChecksum(h.data() + 4, 4,
                                  cabChecksum(blocks[b].data.data(), blocks[b].data.size(), 0)));
            append(out, h);
            if (reserve)
                out.resize(out.size() + spec.dataReserved, 0xCD);
            append(out, blocks[b].data);
        }
    }
    std::memcpy(out.data(), "MSCF", 4);
    put32(out, 8, static_cast<std::uint32_t>(out.size()));
    put32(out, 16, static_cast<std::uint32_t>(filesAt));
    out[24] = 3;
    out[25] = 1;
    put16(out, 26, static_cast<std::uint16_t>(spec.folders.size()));
    put16(out, 28, listed);
    put16(out, 30, static_cast<std::uint16_t>((spec.prev ? 1 : 0) | (spec.next ? 2 : 0) | (reserve ? 4 : 0)));
    put16(out, 32, spec.setId);
    put16(out, 34, spec.cabinetIndex);
    return out;
}

// Bytes that deflate poorly and well, mixed: pattern runs and repeated text.
inline Bytes cabContent(std::size_t n, unsigned seed)
{
    Bytes b = pattern(n, seed);
    for (std::size_t i = 0; i < n; ++i)
        if ((i / 700) % 2 == 0)
            b[i] = static_cast<std::uint8_t>("the quick brown fox "[i % 20]);
    return b;
}

} // namespace olv::archives::testing
