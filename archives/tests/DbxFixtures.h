// Mailboxes written for the tests from the format's published layout, since no packaged tool
// writes one: the header with the full class id of a mailbox of messages, the folder
// information, index trees whose nodes link child nodes, each message's indexed information
// and its text in 528-byte blocks, consecutive or (on request) scattered over the file.
// undbx reads them all, which checks the writer.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace olv::archives::testing {

using DbxFileBytes = std::vector<std::uint8_t>;

struct DbxSpecMessage {
    std::string text;    // the raw message; empty gives a message without blocks
    std::string subject; // also stored in the indexed information
    bool fragmented = false;
};

struct DbxSpec {
    std::vector<DbxSpecMessage> messages;
    // How many of the messages (in order) each tree lists; the rest go to tree 1.
    std::array<int, 3> treeSizes{-1, 0, 0};
    // Entries a node holds at most (51 in the format).
    int fanout = 51;
    bool messagesClassId = true;
    std::string folderName = "Inbox";
};

// What was written where, for cases that damage a mailbox on purpose.
struct DbxFixture {
    DbxFileBytes bytes;
    std::array<std::uint32_t, 3> roots{};
    std::vector<std::uint32_t> nodes;               // every node, parents before children
    std::vector<std::uint32_t> infos;               // by message
    std::vector<std::vector<std::uint32_t>> blocks; // by message, in chain order
};

namespace dbxfixture {

inline constexpr std::uint32_t kHeader = 9404;
inline constexpr std::uint32_t kFileInfo = 1560;
inline constexpr std::uint32_t kNode = 636;
inline constexpr std::uint32_t kBlock = 528;

inline void put32(DbxFileBytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline std::uint32_t get32(const DbxFileBytes& b, std::size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

inline std::uint32_t reserve(DbxFileBytes& b, std::uint32_t size)
{
    const auto at = static_cast<std::uint32_t>(b.size());
    b.resize(b.size() + size);
    return at;
}

// The indexed information of a message: its number, flags, times, first block, id and
// subject, sender and receiver.
inline std::uint32_t writeInfo(DbxFileBytes& b, std::uint32_t number, std::uint32_t message,
                               const std::string& subject)
{
    std::vector<std::uint32_t> entries;
    std::vector<std::uint8_t> area;
    const auto direct = [&](int index, std::uint32_t value) {
        entries.push_back(index | 0x80 | value << 8);
    };
    const auto indirect = [&](int index, const void* bytes, std::size_t n) {
        entries.push_back(index | static_cast<std::uint32_t>(area.size()) << 8);
        const auto* p = static_cast<const std::uint8_t*>(bytes);
        area.insert(area.end(), p, p + n);
    };
    const auto text = [&](int index, const std::string& s) {
        indirect(index, s.c_str(), s.size() + 1);
    };
    const std::uint64_t time = 0x01C5000000000000ULL + number * 10000000ULL;
    direct(0x00, number + 1);
    direct(0x01, 0x81);
    indirect(0x02, &time, 8);
    indirect(0x04, &message, 4);
    text(0x07, std::string("<").append(std::to_string(number)) + "@fixture.example>");
    text(0x08, subject);
    text(0x0D, std::string("Sender ").append(std::to_string(number)));
    text(0x0E, std::string("sender").append(std::to_string(number)) + "@example.org");
    indirect(0x12, &time, 8);
    text(0x13, "Receiver");
    text(0x14, "receiver@example.org");
    while (area.size() % 4)
        area.push_back(0);
    const auto body = static_cast<std::uint32_t>(4 * entries.size() + area.size());
    const std::uint32_t at = reserve(b, 12 + body);
    put32(b, at, at);
    put32(b, at + 4, body);
    b[at + 8] = static_cast<std::uint8_t>(body);
    b[at + 9] = static_cast<std::uint8_t>(body >> 8);
    b[at + 10] = static_cast<std::uint8_t>(entries.size());
    b[at + 11] = 1;
    for (std::size_t i = 0; i < entries.size(); ++i)
        put32(b, at + 12 + 4 * i, entries[i]);
    std::copy(area.begin(), area.end(), b.begin() + at + 12 + 4 * entries.size());
    return at;
}

// A node tree over the entries (offsets of indexed information) in walk order: a node's child
// subtree first, then each entry followed by its child's subtree. Answers the node's offset.
inline std::uint32_t writeNode(DbxFixture& f, const std::uint32_t* entries, std::size_t count,
                               std::uint32_t parent, int fanout)
{
    DbxFileBytes& b = f.bytes;
    const std::uint32_t at = reserve(b, kNode);
    f.nodes.push_back(at);
    put32(b, at, at);
    put32(b, at + 12, parent);
    if (count <= static_cast<std::size_t>(fanout)) {
        b[at + 17] = static_cast<std::uint8_t>(count);
        for (std::size_t i = 0; i < count; ++i)
            put32(b, at + 24 + 12 * i, entries[i]);
        return at;
    }
    // `fanout` entries here, the others shared out over fanout + 1 child subtrees.
    const std::size_t k = fanout;
    const std::size_t rest = count - k;
    std::size_t pos = 0;
    b[at + 17] = static_cast<std::uint8_t>(k);
    for (std::size_t group = 0; group <= k; ++group) {
        const std::size_t size = rest / (k + 1) + (group < rest % (k + 1) ? 1 : 0);
        std::uint32_t child = 0;
        if (size > 0)
            child = writeNode(f, entries + pos, size, at, fanout);
        pos += size;
        if (group == 0) {
            put32(b, at + 8, child);
            put32(b, at + 20, static_cast<std::uint32_t>(size));
        } else {
            put32(b, at + 24 + 12 * (group - 1) + 4, child);
            put32(b, at + 24 + 12 * (group - 1) + 8, static_cast<std::uint32_t>(size));
        }
        if (group < k)
            put32(b, at + 24 + 12 * group, entries[pos++]);
    }
    return at;
}

} // namespace dbxfixture

inline DbxFixture writeDbxFixture(const DbxSpec& spec)
{
    using namespace dbxfixture;
    DbxFixture f;
    DbxFileBytes& b = f.bytes;
    b.assign(kHeader + kFileInfo, 0);
    // The signature and the class id {6F74FDC5-E366-11D1-9A4E-00C04FA309D4} of a mailbox of
    // messages (the folders' mailbox has C6 where this has C5).
    const std::uint8_t id[] = {0xCF, 0xAD, 0x12, 0xFE, 0xC5, 0xFD, 0x74, 0x6F, 0x66, 0xE3,
                               0xD1, 0x11, 0x9A, 0x4E, 0x00, 0xC0, 0x4F, 0xA3, 0x09, 0xD4};
    std::copy(std::begin(id), std::end(id), b.begin());
    if (!spec.messagesClassId)
        b[4] = 0xC6;
    put32(b, 28, kFileInfo);
    const std::string key = "Software\\Microsoft\\Outlook Express\\5.0";
    std::copy(key.begin(), key.end(), b.begin() + kHeader + 5);
    std::copy(spec.folderName.begin(), spec.folderName.end(), b.begin() + kHeader + 261);

    // The messages' blocks: consecutive ones, or scattered ones whose chain runs backwards
    // with another message's stretch between them.
    const std::size_t n = spec.messages.size();
    f.blocks.resize(n);
    f.infos.resize(n);
    std::vector<std::uint32_t> first(n, 0);
    for (std::size_t m = 0; m < n; ++m) {
        const std::string& text = spec.messages[m].text;
        const std::size_t count = (text.size() + 511) / 512;
        std::vector<std::uint32_t> at(count);
        if (!spec.messages[m].fragmented) {
            const std::uint32_t start = reserve(b, static_cast<std::uint32_t>(count * kBlock));
            for (std::size_t i = 0; i < count; ++i)
                at[i] = start + static_cast<std::uint32_t>(i * kBlock);
        } else {
            for (std::size_t i = count; i-- > 0;) {
                at[i] = reserve(b, kBlock);
                reserve(b, kBlock); // a gap no chain uses
            }
        }
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t piece = std::min<std::size_t>(512, text.size() - 512 * i);
            put32(b, at[i], at[i]);
            put32(b, at[i] + 4, 512);
            put32(b, at[i] + 8, static_cast<std::uint32_t>(piece));
            put32(b, at[i] + 12, i + 1 < count ? at[i + 1] : 0);
            std::copy(text.begin() + 512 * i, text.begin() + 512 * i + piece, b.begin() + at[i] + 16);
        }
        f.blocks[m] = at;
        first[m] = count ? at[0] : 0;
    }
    for (std::size_t m = 0; m < n; ++m)
        f.infos[m] = writeInfo(b, static_cast<std::uint32_t>(m), first[m], spec.messages[m].subject);

    std::array<int, 3> sizes = spec.treeSizes;
    int given = 0;
    for (int t = 1; t < 3; ++t)
        given += sizes[t];
    if (sizes[0] < 0)
        sizes[0] = static_cast<int>(n) - given;
    std::size_t next = 0;
    for (int t = 0; t < 3; ++t) {
        if (sizes[t] <= 0)
            continue;
        f.roots[t] = writeNode(f, f.infos.data() + next, sizes[t], 0, spec.fanout);
        put32(b, 196 + 4 * t, static_cast<std::uint32_t>(sizes[t]));
        put32(b, 228 + 4 * t, f.roots[t]);
        next += sizes[t];
    }
    put32(b, 124, static_cast<std::uint32_t>(b.size()));
    return f;
}

// A message of RFC 5322 text: headers, then `bodyLines` lines of body.
inline std::string dbxSampleMessage(int number, int bodyLines)
{
    std::string text =
        "From: Sender " + std::to_string(number) + " <sender" + std::to_string(number) +
        "@example.org>\r\nTo: Receiver <receiver@example.org>\r\nSubject: Message " + std::to_string(number) +
        "\r\nDate: Mon, 5 Dec 2005 10:" + std::to_string(10 + number % 50) + ":00 +0100\r\nMessage-ID: <" +
        std::to_string(number) +
        "@fixture.example>\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n";
    for (int line = 0; line < bodyLines; ++line)
        text += "Line " + std::to_string(line) + " of message " + std::to_string(number) +
                ": the quick brown fox jumps over the lazy dog.\r\n";
    return text;
}

// `count` sample messages of varied length, every `fragmentEvery`-th one scattered (0: none).
inline DbxSpec dbxSampleSpec(int count, int fragmentEvery = 0)
{
    DbxSpec spec;
    for (int m = 0; m < count; ++m)
        spec.messages.push_back({dbxSampleMessage(m, 1 + (m * 7) % 40), "Message " + std::to_string(m),
                                 fragmentEvery > 0 && m % fragmentEvery == fragmentEvery - 1});
    return spec;
}

} // namespace olv::archives::testing
