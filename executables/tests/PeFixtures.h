// Small PE/COFF files built byte by byte for the tests: a COFF object with one section,
// relocations, line numbers and symbols; a PE32 image around sections; library archives.
// Each builder lays out one good file, so that a test changes one field at a time.
#pragma once

#include "platform/runtime/Streams.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace olv::executables::testing {

struct Bytes {
    std::vector<std::uint8_t> b;

    std::size_t size() const { return b.size(); }
    void grow(std::size_t n)
    {
        if (b.size() < n)
            b.resize(n);
    }
    void put8(std::size_t at, std::uint8_t v)
    {
        grow(at + 1);
        b[at] = v;
    }
    void put16(std::size_t at, std::uint16_t v)
    {
        put8(at, v & 0xFF);
        put8(at + 1, v >> 8);
    }
    void put32(std::size_t at, std::uint32_t v)
    {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    }
    void putText(std::size_t at, const std::string& text)
    {
        grow(at + text.size());
        std::memcpy(b.data() + at, text.data(), text.size());
    }
    std::size_t append(const std::string& text)
    {
        const std::size_t at = b.size();
        putText(at, text);
        return at;
    }
    Ref<IByteArray> array() const { return Ref<IByteArray>(new MemoryInputStream(b)); }
};

struct Symbol {
    Symbol(std::string name_, std::uint32_t value_ = 0, std::int16_t section_ = 1,
           std::uint8_t storageClass_ = 2, std::uint8_t auxCount_ = 0, std::string aux_ = {})
        : name(std::move(name_)), value(value_), section(section_), storageClass(storageClass_),
          auxCount(auxCount_), aux(std::move(aux_))
    {}
    std::string name; // longer than 8 bytes goes to the string table
    std::uint32_t value = 0;
    std::int16_t section = 1;
    std::uint8_t storageClass = 2;
    std::uint8_t auxCount = 0;
    std::string aux; // bytes of the auxiliary records, padded to auxCount x 18
};

struct Section {
    Section(std::string name_, std::string data_, std::uint32_t characteristics_ = 0x60000020)
        : name(std::move(name_)), data(std::move(data_)), characteristics(characteristics_)
    {}
    std::string name; // 8 bytes at most, or "/n"
    std::string data;
    std::uint32_t characteristics = 0x60000020;
    std::uint32_t virtualAddress = 0;
    std::uint32_t virtualSize = 0;
    // (offset, symbol index, type) of each relocation; (address or symbol index, line) of each line
    std::vector<std::array<std::uint32_t, 3>> relocations;
    std::vector<std::array<std::uint32_t, 2>> lines;
};

// A COFF object (i386): header, section table, section data, relocations, line numbers, symbol
// table, string table holding `extraStrings` after the symbols' long names.
inline Bytes coffObject(const std::vector<Section>& sections, const std::vector<Symbol>& symbols,
                        const std::vector<std::string>& extraStrings = {})
{
    Bytes f;
    f.put16(0, 0x014C);
    f.put16(2, static_cast<std::uint16_t>(sections.size()));
    f.put32(4, 0x5F000000);
    f.put16(16, 0);
    f.put16(18, 0x0104);
    std::size_t at = 20 + 40 * sections.size();
    f.grow(at);
    std::string strings;
    auto stringOffset = [&](const std::string& s) {
        const std::size_t offset = 4 + strings.size();
        strings += s;
        strings += '\0';
        return static_cast<std::uint32_t>(offset);
    };
    for (const std::string& s : extraStrings)
        stringOffset(s);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const Section& s = sections[i];
        const std::size_t h = 20 + 40 * i;
        f.putText(h, s.name.substr(0, 8));
        f.put32(h + 8, s.virtualSize);
        f.put32(h + 12, s.virtualAddress);
        f.put32(h + 16, static_cast<std::uint32_t>(s.data.size()));
        f.put32(h + 20, s.data.empty() ? 0 : static_cast<std::uint32_t>(at));
        f.putText(at, s.data);
        at += s.data.size();
        if (!s.relocations.empty()) {
            f.put32(h + 24, static_cast<std::uint32_t>(at));
            f.put16(h + 32, static_cast<std::uint16_t>(s.relocations.size()));
            for (const auto& r : s.relocations) {
                f.put32(at, r[0]);
                f.put32(at + 4, r[1]);
                f.put16(at + 8, static_cast<std::uint16_t>(r[2]));
                at += 10;
            }
        }
        if (!s.lines.empty()) {
            f.put32(h + 28, static_cast<std::uint32_t>(at));
            f.put16(h + 34, static_cast<std::uint16_t>(s.lines.size()));
            for (const auto& l : s.lines) {
                f.put32(at, l[0]);
                f.put16(at + 4, static_cast<std::uint16_t>(l[1]));
                at += 6;
            }
        }
        f.put32(h + 36, s.characteristics);
    }
    std::uint32_t records = 0;
    const std::size_t table = at;
    for (const Symbol& s : symbols) {
        if (s.name.size() > 8) {
            f.put32(at, 0);
            f.put32(at + 4, stringOffset(s.name));
        } else {
            f.putText(at, s.name);
        }
        f.put32(at + 8, s.value);
        f.put16(at + 12, static_cast<std::uint16_t>(s.section));
        f.put8(at + 16, s.storageClass);
        f.put8(at + 17, s.auxCount);
        at += 18;
        f.putText(at, s.aux);
        at += 18u * s.auxCount;
        f.grow(at);
        records += 1 + s.auxCount;
    }
    if (!symbols.empty()) {
        f.put32(8, static_cast<std::uint32_t>(table));
        f.put32(12, records);
        f.put32(at, static_cast<std::uint32_t>(4 + strings.size()));
        f.putText(at + 4, strings);
        f.grow(at + 4 + strings.size());
    }
    return f;
}

// An MS-DOS stub with the new-header offset at 0x80, and there a PE signature, a COFF header and
// a PE32 optional header, followed by the section table. The sections' data starts at 0x400.
inline Bytes peImage(const std::vector<Section>& sections, std::uint16_t magic = 0x10B)
{
    Bytes f;
    f.put16(0, 0x5A4D);
    f.put16(2, 0x90);
    f.put16(4, 3);
    f.put16(8, 4);
    f.put16(24, 0x40);
    f.put32(60, 0x80);
    f.put32(0x80, 0x00004550);
    const std::size_t coff = 0x84;
    const std::uint16_t optionalSize = magic == 0x10B ? 224 : 240;
    f.put16(coff, magic == 0x10B ? 0x014C : 0x8664);
    f.put16(coff + 2, static_cast<std::uint16_t>(sections.size()));
    f.put16(coff + 16, optionalSize);
    f.put16(coff + 18, 0x0102);
    const std::size_t opt = coff + 20;
    f.put16(opt, magic);
    f.put32(opt + 16, 0x1000); // AddressOfEntryPoint
    f.put32(opt + 20, 0x1000); // BaseOfCode
    if (magic == 0x10B) {
        f.put32(opt + 28, 0x400000); // ImageBase
        f.put32(opt + 32, 0x1000);
        f.put32(opt + 36, 0x200);
        f.put32(opt + 56, 0x1000 * (1 + static_cast<std::uint32_t>(sections.size()))); // SizeOfImage
        f.put32(opt + 92, 16);
    } else {
        f.put32(opt + 24, 0x40000000); // ImageBase, low half
        f.put32(opt + 28, 0x1);        // ImageBase, high half
    }
    const std::size_t table = opt + optionalSize;
    f.grow(table + 40 * sections.size());
    std::size_t at = 0x400;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const Section& s = sections[i];
        const std::size_t h = table + 40 * i;
        f.putText(h, s.name.substr(0, 8));
        f.put32(h + 8, s.virtualSize ? s.virtualSize : static_cast<std::uint32_t>(s.data.size()));
        f.put32(h + 12, s.virtualAddress ? s.virtualAddress : static_cast<std::uint32_t>(0x1000 * (i + 1)));
        f.put32(h + 16, static_cast<std::uint32_t>(s.data.size()));
        f.put32(h + 20, s.data.empty() ? 0 : static_cast<std::uint32_t>(at));
        f.put32(h + 36, s.characteristics);
        f.putText(at, s.data);
        at += (s.data.size() + 0x1FF) & ~std::size_t(0x1FF);
    }
    f.grow(at);
    return f;
}

// One archive member: its 60-byte header (name, size text, terminator) and its data, padded
// to an even offset.
inline void addMember(Bytes& archive, const std::string& name, const std::string& data,
                      const std::string& sizeText = {}, const std::string& terminator = "`\n")
{
    std::string header(60, ' ');
    header.replace(0, name.size(), name);
    header[16] = '0';
    header.replace(40, 3, "644");
    const std::string size = sizeText.empty() ? std::to_string(data.size()) : sizeText;
    header.replace(48, size.size(), size);
    header.replace(58, 2, terminator);
    archive.append(header);
    archive.append(data);
    if (archive.size() % 2)
        archive.append("\n");
}

inline Bytes archive()
{
    Bytes a;
    a.append("!<arch>\n");
    return a;
}

inline std::string text(const Bytes& bytes)
{
    return std::string(bytes.b.begin(), bytes.b.end());
}

} // namespace olv::executables::testing
