// Small ZIP archives made byte by byte for the tests, so that each case can hold exactly the
// field it is about; the peer tests check the same readers against archives that zip, jar
// and Python wrote.
#pragma once

#include "archives/tests/GzipTarFixtures.h"

#include <optional>

namespace olv::archives::testing {

inline void put16(Bytes& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline void append(Bytes& to, const Bytes& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

inline void appendText(Bytes& to, const std::string& text)
{
    to.insert(to.end(), text.begin(), text.end());
}

// One hand-made entry. The data is stored (method 0) or deflated (8); the other fields
// default to what a sound archive holds and can be set to what a case needs.
struct ZipSpec {
    ZipSpec(std::string entryName, Bytes entryData = {}, std::uint16_t entryMethod = 0)
        : name(std::move(entryName)), data(std::move(entryData)), method(entryMethod)
    {}
    std::string name;
    Bytes data;
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    bool descriptor = false;          // flag bit 3: zero sizes in the local header, a signed descriptor after
    bool zip64 = false;               // sizes 0xFFFFFFFF with the ZIP64 extra field
    std::optional<std::uint32_t> crc; // else the data's
    std::optional<std::uint32_t> size;    // uncompressed size, else the data's
    std::optional<std::string> localName; // else the name
    std::optional<std::uint16_t> localMethod;
    std::optional<std::uint32_t> localOffset; // what the central entry says, else the true offset
    Bytes payload;                            // the bytes after the header, made from data and method
};

inline Bytes zipPayload(const ZipSpec& s)
{
    return s.method == 8 ? rawDeflate(s.data) : s.data;
}

inline Bytes zip64Extra(std::uint64_t size, std::uint64_t compressed)
{
    Bytes e(20, 0);
    put16(e, 0, 1);
    put16(e, 2, 16);
    for (int i = 0; i < 8; ++i) {
        e[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
        e[12 + i] = static_cast<std::uint8_t>(compressed >> (8 * i));
    }
    return e;
}

struct ZipArchiveOptions {
    std::string prefix;   // bytes before the first entry, counted in the offsets
    bool central = true;  // the central directory and end record
    std::string trailing; // bytes after the end record
};

inline Bytes zipArchive(std::vector<ZipSpec> entries, const ZipArchiveOptions& o = {})
{
    Bytes out;
    appendText(out, o.prefix);
    std::vector<std::uint32_t> offsets;
    for (ZipSpec& s : entries) {
        s.payload = zipPayload(s);
        const std::uint32_t crc = s.crc.value_or(binformats::updateCrc32(0, s.data));
        const std::uint32_t size = s.size.value_or(static_cast<std::uint32_t>(s.data.size()));
        const auto compressed = static_cast<std::uint32_t>(s.payload.size());
        const std::string name = s.localName.value_or(s.name);
        const Bytes extra = s.zip64 ? zip64Extra(size, compressed) : Bytes{};
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        Bytes h(30, 0);
        put32(h, 0, 0x04034B50);
        put16(h, 4, 20);
        put16(h, 6, static_cast<std::uint16_t>(s.flags | (s.descriptor ? 8 : 0)));
        put16(h, 8, s.localMethod.value_or(s.method));
        put16(h, 10, 0x6000);
        put16(h, 12, 0x5A21);
        put32(h, 14, s.descriptor ? 0 : crc);
        put32(h, 18, s.descriptor ? 0 : s.zip64 ? 0xFFFFFFFF : compressed);
        put32(h, 22, s.descriptor ? 0 : s.zip64 ? 0xFFFFFFFF : size);
        put16(h, 26, static_cast<std::uint16_t>(name.size()));
        put16(h, 28, static_cast<std::uint16_t>(extra.size()));
        append(out, h);
        appendText(out, name);
        append(out, extra);
        append(out, s.payload);
        if (s.descriptor) {
            Bytes d(16, 0);
            put32(d, 0, 0x08074B50);
            put32(d, 4, crc);
            put32(d, 8, compressed);
            put32(d, 12, size);
            append(out, d);
        }
    }
    if (!o.central)
        return out;
    const auto start = static_cast<std::uint32_t>(out.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ZipSpec& s = entries[i];
        const std::uint32_t crc = s.crc.value_or(binformats::updateCrc32(0, s.data));
        const std::uint32_t size = s.size.value_or(static_cast<std::uint32_t>(s.data.size()));
        const auto compressed = static_cast<std::uint32_t>(s.payload.size());
        const Bytes extra = s.zip64 ? zip64Extra(size, compressed) : Bytes{};
        Bytes c(46, 0);
        put32(c, 0, 0x02014B50);
        put16(c, 4, 20);
        put16(c, 6, 20);
        put16(c, 8, static_cast<std::uint16_t>(s.flags | (s.descriptor ? 8 : 0)));
        put16(c, 10, s.method);
        put16(c, 12, 0x6000);
        put16(c, 14, 0x5A21);
        put32(c, 16, crc);
        put32(c, 20, s.zip64 ? 0xFFFFFFFF : compressed);
        put32(c, 24, s.zip64 ? 0xFFFFFFFF : size);
        put16(c, 28, static_cast<std::uint16_t>(s.name.size()));
        put16(c, 30, static_cast<std::uint16_t>(extra.size()));
        put32(c, 42, s.localOffset.value_or(offsets[i]));
        append(out, c);
        appendText(out, s.name);
        append(out, extra);
    }
    Bytes e(22, 0);
    put32(e, 0, 0x06054B50);
    put16(e, 8, static_cast<std::uint16_t>(entries.size()));
    put16(e, 10, static_cast<std::uint16_t>(entries.size()));
    put32(e, 12, static_cast<std::uint32_t>(out.size() - start));
    put32(e, 16, start);
    append(out, e);
    appendText(out, o.trailing);
    return out;
}

} // namespace olv::archives::testing
