// Images and debug files written byte by byte for the directory and debug-file tests: a PE32
// image whose .rdata the test fills at its relative addresses, and a whole .dbg file.
#pragma once

#include "executables/tests/PeFixtures.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace olv::executables::testing {

constexpr std::size_t kDirectories = 0x84 + 20 + 96;
constexpr std::uint32_t kRdata = 0x2000;
constexpr std::size_t kRdataFile = 0x600;

// An image with a 0x200-byte .text at 0x1000 and a 0x1000-byte .rdata at 0x2000 (file 0x600)
// whose bytes the test writes at their relative addresses.
struct DirectoryImage {
    Bytes rdata;
    Bytes text;
    std::vector<std::pair<int, std::array<std::uint32_t, 2>>> entries;

    DirectoryImage()
    {
        rdata.grow(0x1000);
        text.grow(0x200);
    }
    void at(std::uint32_t rva, const std::vector<std::uint32_t>& dwords)
    {
        for (std::size_t i = 0; i < dwords.size(); ++i)
            rdata.put32(rva - kRdata + 4 * i, dwords[i]);
    }
    void text16(std::uint32_t rva, const std::vector<std::uint16_t>& words)
    {
        for (std::size_t i = 0; i < words.size(); ++i)
            rdata.put16(rva - kRdata + 2 * i, words[i]);
    }
    void str(std::uint32_t rva, const std::string& s) { rdata.putText(rva - kRdata, s + '\0'); }
    void directory(int index, std::uint32_t address, std::uint32_t size)
    {
        entries.push_back({index, {address, size}});
    }
    Bytes build() const
    {
        Bytes f = peImage(
            {Section{".text", text::textOf(text)}, Section{".rdata", text::textOf(rdata), 0x40000040}});
        for (const auto& [index, e] : entries) {
            f.put32(kDirectories + 8 * index, e[0]);
            f.put32(kDirectories + 8 * index + 4, e[1]);
        }
        return f;
    }
    struct text {
        static std::string textOf(const Bytes& b) { return std::string(b.b.begin(), b.b.end()); }
    };
};

// A .dbg file: header, one section, two exported names, four debug entries (MISC, FPO,
// CodeView NB09, type 10) and their data.
inline Bytes dbgFile()
{
    Bytes f;
    f.put16(0, 0x4944);
    f.put16(4, 0x014C);
    f.put32(16, 0x400000);
    f.put32(24, 1);
    f.put32(28, 11);
    f.put32(32, 4 * 28);
    f.putText(48, ".text");
    f.put32(48 + 8, 0x100);
    f.putText(88, std::string("alpha\0beta\0", 11));
    const std::size_t directory = 99;
    const std::size_t misc = 0x100, fpo = 0x140, cv = 0x180;
    auto entry = [&](int i, std::uint32_t type, std::uint32_t size, std::uint32_t pointer) {
        const std::size_t at = directory + 28 * i;
        f.put32(at + 12, type);
        f.put32(at + 16, size);
        f.put32(at + 24, pointer);
    };
    entry(0, 4, 0x20, misc);
    entry(1, 3, 32, fpo);
    entry(2, 2, 0x100, cv);
    entry(3, 10, 0, 0);
    // MISC: DataType 1, Length, Unicode 1, the name in 16-bit characters.
    f.put32(misc, 1);
    f.put32(misc + 4, 0x20);
    f.put8(misc + 8, 1);
    const std::string name = "app.exe";
    for (std::size_t i = 0; i < name.size(); ++i)
        f.put16(misc + 12 + 2 * i, static_cast<std::uint8_t>(name[i]));
    f.put16(misc + 12 + 2 * name.size(), 0);
    f.put32(fpo, 0x1000);
    f.put32(fpo + 16, 0x1040);
    // NB09 at cv; the directory at cv + 8.
    f.putText(cv, "NB09");
    f.put32(cv + 4, 8);
    f.put16(cv + 8, 16);
    f.put16(cv + 10, 12);
    f.put32(cv + 12, 4);
    auto sub = [&](int i, std::uint16_t type, std::uint32_t lfo, std::uint32_t cb) {
        const std::size_t at = cv + 8 + 16 + 12 * i;
        f.put16(at, type);
        f.put32(at + 4, lfo);
        f.put32(at + 8, cb);
    };
    sub(0, 288, 0x80, 0x1C);
    sub(1, 296, 0xA0, 10);
    sub(2, 400, 0xB0, 4);
    sub(3, 298, 0xC0, 0x30);
    // sstModule: style "CV", one segment, the name "m.c".
    f.put16(cv + 0x80 + 4, 1);
    f.putText(cv + 0x80 + 6, "CV");
    f.put16(cv + 0x80 + 8, 1);
    f.putText(cv + 0x80 + 20, "\x03m.c");
    // sstLibraries: the first name "abc", then a length of 200 with 5 bytes left.
    f.putText(cv + 0xA0, std::string("\0\x03"
                                     "abc\xC8"
                                     "defg",
                                     10));
    // sstGlobalPub: the hash header, an S_PUB_32 "hello" of reclen 0x18, then reclen 0.
    const std::size_t pub = cv + 0xC0 + 16;
    f.put16(pub, 0x18);
    f.put16(pub + 2, 0x1009);
    f.put32(pub + 4, 0x10);
    f.put32(pub + 8, 1);
    f.put8(pub + 14, 5);
    f.putText(pub + 15, "helloXYZ");
    f.put16(pub + 0x1A, 0);
    f.grow(cv + 0x100);
    return f;
}

} // namespace olv::executables::testing
