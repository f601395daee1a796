// Small GZIP and tar files made byte by byte for the tests, so that each case can hold
// exactly the field it is about; the peer tests check the same readers against files that
// gzip, tar and Python wrote.
#pragma once

#include "archives/ArchiveLog.h"
#include "archives/ArchivesClasses.h"
#include "archives/tests/StgTestFiles.h"

#include "binformats/BinformatsClasses.h"
#include "binformats/Crc32.h"
#include "binformats/EncoderOutput.h"
#include "binformats/ParserByteArray.h"
#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"
#include "workspace/WorkspaceClasses.h"

#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace olv::archives::testing {

// Every class the readers and writers create by name.
class ArchivesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        workspace::registerWorkspaceClasses();
        binformats::registerBinformatsClasses();
        registerArchivesClasses();
    }
};

inline Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

inline void put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// What goes into one hand-made GZIP member.
struct GzipOptions {
    std::uint8_t method = 8;
    std::uint8_t flags = 0; // the optional parts below set their own bits
    std::uint8_t os = 3;
    Bytes extra; // with has_extra
    bool hasExtra = false;
    std::string name;    // with has_file_name when not empty
    std::string comment; // with has_comment when not empty
    bool headerCrc = false;

    GzipOptions& withExtra(Bytes bytes)
    {
        extra = std::move(bytes);
        hasExtra = true;
        return *this;
    }
    GzipOptions& withName(std::string text)
    {
        name = std::move(text);
        return *this;
    }
    GzipOptions& withComment(std::string text)
    {
        comment = std::move(text);
        return *this;
    }
    GzipOptions& withHeaderCrc()
    {
        headerCrc = true;
        return *this;
    }
    GzipOptions& withOs(std::uint8_t value)
    {
        os = value;
        return *this;
    }
};

// Raw deflate data of the bytes (RFC 1951), from the encoder its own tests check against zlib.
inline Bytes rawDeflate(const Bytes& data)
{
    auto sink = newByteArrayStream();
    binformats::EncoderOutput encoder(sink.get(), 6);
    encoder.beginRawDeflate(binformats::RawTrailer::None);
    encoder.write(data.data(), 0, static_cast<int>(data.size()));
    encoder.finish();
    return sink->bytes();
}

inline Bytes gzipHeader(const GzipOptions& o)
{
    std::uint8_t flags = o.flags;
    if (o.hasExtra)
        flags |= 4;
    if (!o.name.empty())
        flags |= 8;
    if (!o.comment.empty())
        flags |= 16;
    if (o.headerCrc)
        flags |= 2;
    Bytes h = {0x1F, 0x8B, o.method, flags, 0x10, 0x20, 0x30, 0x40, 0, o.os};
    if (o.hasExtra) {
        h.push_back(static_cast<std::uint8_t>(o.extra.size()));
        h.push_back(static_cast<std::uint8_t>(o.extra.size() >> 8));
        h.insert(h.end(), o.extra.begin(), o.extra.end());
    }
    for (const std::string* text : {&o.name, &o.comment})
        if (!text->empty()) {
            h.insert(h.end(), text->begin(), text->end());
            h.push_back(0);
        }
    if (o.headerCrc) {
        const auto crc = static_cast<std::uint16_t>(binformats::updateCrc32(0, h));
        h.push_back(static_cast<std::uint8_t>(crc));
        h.push_back(static_cast<std::uint8_t>(crc >> 8));
    }
    return h;
}

// A whole member: header, deflate data, CRC-32 and length.
inline Bytes gzipMember(const Bytes& data, const GzipOptions& o = {})
{
    Bytes member = gzipHeader(o);
    const Bytes deflated = rawDeflate(data);
    member.insert(member.end(), deflated.begin(), deflated.end());
    const std::size_t at = member.size();
    member.resize(at + 8);
    put32(member, at, binformats::updateCrc32(0, data));
    put32(member, at + 4, static_cast<std::uint32_t>(data.size()));
    return member;
}

// One hand-made tar header and its data.
struct TarSpec {
    TarSpec(std::string entryName, Bytes entryData = {}, char entryType = '0')
        : name(std::move(entryName)), data(std::move(entryData)), type(entryType)
    {}
    std::string name;
    Bytes data;
    char type = '0';
    std::string prefix;
    std::string linkname;
    bool ustar = true; // POSIX magic "ustar", NUL, "00"; else old v7 (no magic)
    std::string size;  // the size field's text; empty: the data's size in octal
    bool breakChecksum = false;
    // Further header bytes by offset (GNU's sparse map, say), written before the checksum.
    std::vector<std::pair<std::size_t, std::string>> fields;
};

inline void setChecksum(std::uint8_t* h)
{
    std::memset(h + 148, ' ', 8);
    unsigned sum = 0;
    for (int i = 0; i < 512; ++i)
        sum += h[i];
    std::snprintf(reinterpret_cast<char*>(h + 148), 8, "%06o", sum);
}

inline Bytes tarHeader(const TarSpec& s)
{
    Bytes h(512, 0);
    std::memcpy(h.data(), s.name.data(), std::min<std::size_t>(s.name.size(), 100));
    std::memcpy(h.data() + 100, "0000644", 7);
    std::memcpy(h.data() + 108, "0001750", 7);
    std::memcpy(h.data() + 116, "0001750", 7);
    char size[13];
    std::snprintf(size, sizeof size, "%011llo", static_cast<unsigned long long>(s.data.size()));
    const std::string sizeText = s.size.empty() ? std::string(size) : s.size;
    std::memcpy(h.data() + 124, sizeText.data(), std::min<std::size_t>(sizeText.size(), 12));
    std::memcpy(h.data() + 136, "14620716040", 11);
    h[156] = static_cast<std::uint8_t>(s.type);
    std::memcpy(h.data() + 157, s.linkname.data(), std::min<std::size_t>(s.linkname.size(), 100));
    if (s.ustar)
        std::memcpy(h.data() + 257,
                    "ustar\0"
                    "00",
                    8);
    std::memcpy(h.data() + 345, s.prefix.data(), std::min<std::size_t>(s.prefix.size(), 155));
    for (const auto& [at, bytes] : s.fields)
        std::memcpy(h.data() + at, bytes.data(), std::min<std::size_t>(bytes.size(), 512 - at));
    setChecksum(h.data());
    if (s.breakChecksum)
        h[148] = h[148] == '0' ? '1' : '0';
    return h;
}

inline std::string octal12(std::uint64_t value)
{
    char text[13];
    std::snprintf(text, sizeof text, "%011llo", static_cast<unsigned long long>(value));
    return std::string(text, 12); // with its NUL
}

// GNU's old sparse header: map entries (offset, length) at 386, the extension flag at 482 and
// the real size at 483; an extension block of 21 more entries stands before the data.
inline TarSpec gnuSparse(const std::string& name,
                         std::vector<std::pair<std::uint64_t, std::uint64_t>> inHeader,
                         std::vector<std::pair<std::uint64_t, std::uint64_t>> inExtension,
                         std::uint64_t realSize, const std::string& stored)
{
    TarSpec entry(name, {}, 'S');
    entry.ustar = false;
    for (std::size_t i = 0; i < inHeader.size(); ++i) {
        entry.fields.push_back({386 + 24 * i, octal12(inHeader[i].first)});
        entry.fields.push_back({386 + 24 * i + 12, octal12(inHeader[i].second)});
    }
    entry.fields.push_back({483, octal12(realSize)});
    if (!inExtension.empty()) {
        entry.fields.push_back({482, std::string(1, '\1')});
        Bytes extension(512, 0);
        for (std::size_t i = 0; i < inExtension.size(); ++i) {
            const std::string offset = octal12(inExtension[i].first), length = octal12(inExtension[i].second);
            std::memcpy(extension.data() + 24 * i, offset.data(), 12);
            std::memcpy(extension.data() + 24 * i + 12, length.data(), 12);
        }
        entry.data = extension;
    }
    const Bytes data = bytesOf(stored);
    entry.data.insert(entry.data.end(), data.begin(), data.end());
    entry.size = octal12(stored.size()).substr(0, 11);
    return entry;
}

inline Bytes tarArchive(const std::vector<TarSpec>& entries, bool endBlocks = true)
{
    Bytes out;
    for (const TarSpec& s : entries) {
        const Bytes h = tarHeader(s);
        out.insert(out.end(), h.begin(), h.end());
        out.insert(out.end(), s.data.begin(), s.data.end());
        out.resize((out.size() + 511) / 512 * 512, 0);
    }
    if (endBlocks)
        out.resize(out.size() + 1024, 0);
    return out;
}

// A pax extended header ('x') holding the records, as its own entry.
inline TarSpec paxEntry(const std::vector<std::pair<std::string, std::string>>& records)
{
    std::string text;
    for (const auto& [key, value] : records) {
        const std::string body = " " + key + "=" + value + "\n";
        std::size_t length = body.size() + std::to_string(body.size()).size();
        while (length != body.size() + std::to_string(length).size())
            length = body.size() + std::to_string(length).size();
        text += std::to_string(length) + body;
    }
    return TarSpec{"PaxHeaders/x", bytesOf(text), 'x'};
}

// The parser's result for the bytes (which the result keeps alive).
template <class Parser>
Ref<Object> parseBytes(const Bytes& bytes, const String& name = "test")
{
    Parser parser;
    parser.setSource(make<MemoryInputStream>(bytes).get());
    return parser.parse(name);
}

// Collects the archive log while it lives.
class LogCapture {
public:
    LogCapture()
    {
        m_previous = setArchiveLogSink([this](const String& line) { lines.push_back(line.str()); });
    }
    ~LogCapture() { setArchiveLogSink(std::move(m_previous)); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::vector<std::string> lines;

private:
    ArchiveLogSink m_previous;
};

// A workspace root on a disk folder, listing it on demand.
inline Ref<workspace::RootFileSet> diskRoot(const String& path)
{
    return make<workspace::RootFileSet>(path, make<workspace::DirFileSetType>());
}

// Changes one to four bytes anywhere, at random: what the hostile tests throw at a reader.
inline void changeRandomBytes(Bytes& bytes, std::mt19937& rng)
{
    for (int k = 1 + static_cast<int>(rng() % 4); k > 0; --k)
        bytes[rng() % bytes.size()] = static_cast<std::uint8_t>(rng());
}

// Copies an archive's set into a disk folder through the workspace, folder by folder.
inline void copyInto(workspace::FileSet* from, workspace::FileSet* to)
{
    for (int i = 0; i < from->getFileCount(); ++i)
        EXPECT_TRUE(to->moveDataFile(from->getFile(i)));
    for (int i = 0; i < from->getFileSetCount(); ++i) {
        workspace::FileSet* child = from->getFileSet(i);
        Ref<workspace::FileSet> made = to->getOrCreateFileSet(child->getDirName());
        ASSERT_TRUE(made);
        copyInto(child, made.get());
    }
}

} // namespace olv::archives::testing
