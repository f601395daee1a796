#include "platform/os/BmpFile.h"
#include "platform/os/MenuTemplate.h"
#include "platform/os/ProgramResources.h"
#include "platform/os/ResourceFile.h"
#include "platform/runtime/Throwable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

namespace olv::os {
namespace {

using ::testing::HasSubstr;

std::vector<std::uint8_t> programBytes()
{
    const auto bytes = programResourceBytes();
    return {bytes.begin(), bytes.end()};
}

void putWord(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

template <class F>
std::string messageOf(F&& f)
{
    try {
        f();
    } catch (const EFormat& e) {
        return e.getMessage().str();
    }
    return "no EFormat";
}

// Every prefix of a real resource file either reads (it ends on an entry boundary) or throws
// EFormat; under the asan preset this also shows that no prefix is read past its end.
TEST(ResourceFile, EveryTruncationFailsCleanly)
{
    const auto good = programBytes();
    const std::size_t entries = ResourceFile(good).entries().size();
    ASSERT_GE(entries, 2u);
    std::set<std::size_t> counts;
    // Up to the whole file: when the last entry needs no padding, only all its bytes read it.
    for (std::size_t n = 0; n <= good.size(); ++n) {
        SCOPED_TRACE(n);
        try {
            const ResourceFile file(std::span<const std::uint8_t>(good).first(n));
            counts.insert(file.entries().size());
        } catch (const EFormat&) {
        }
    }
    // Every run of whole entries reads, from none to all of them (the last entry's padding may
    // be cut), and nothing else does.
    std::set<std::size_t> expected;
    for (std::size_t i = 0; i <= entries; ++i)
        expected.insert(i);
    EXPECT_EQ(counts, expected);
}

struct DamageCase {
    const char* name;
    std::size_t offset;
    std::uint16_t value;
    const char* message;
};

// One field of the first real entry (the bitmap, at offset 32) changed per row.
const DamageCase kDamage[] = {
    {"HeaderTooSmall", 36, 8, "HeaderSize 8"},
    {"HeaderPastEnd", 38, 0x7fff, "does not fit"},
    {"DataPastEnd", 34, 0x7fff, "runs past the end"},
};

class ResourceFileDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(ResourceFileDamage, IsReportedWithTheField)
{
    auto bytes = programBytes();
    putWord(bytes, GetParam().offset, GetParam().value);
    EXPECT_THAT(messageOf([&] { ResourceFile{bytes}; }), HasSubstr(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(Fields, ResourceFileDamage, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ResourceFile, UnterminatedNameRunsIntoTheHeaderEnd)
{
    // A named type whose text never ends inside the header.
    std::vector<std::uint8_t> bytes(32, 0);
    bytes[4] = 32; // HeaderSize
    for (std::size_t i = 8; i < 32; ++i)
        bytes[i] = 'A';
    EXPECT_THAT(messageOf([&] { ResourceFile{bytes}; }), HasSubstr("TYPE: need 2 bytes"));
}

TEST(ResourceFile, Utf16TextBecomesUtf8)
{
    EXPECT_EQ(utf16ToUtf8(u"Men\u00fc \u20ac"), "Men\xc3\xbc \xe2\x82\xac");
    EXPECT_EQ(utf16ToUtf8(u"\U0001F600"), "\xf0\x9f\x98\x80");
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xef\xbf\xbd");
}

std::vector<std::uint8_t> words(std::initializer_list<std::uint16_t> ws)
{
    std::vector<std::uint8_t> b;
    for (auto w : ws) {
        b.push_back(static_cast<std::uint8_t>(w));
        b.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    return b;
}

TEST(MenuTemplate, HostileTemplatesAreRefused)
{
    // Seventeen popups inside each other, each with a one-letter caption.
    std::vector<std::uint16_t> deep = {0, 0};
    for (int i = 0; i < 17; ++i)
        deep.insert(deep.end(), {0x10 | 0x80, 'P', 0});
    deep.insert(deep.end(), {0x80, 1, 'x', 0});
    std::vector<std::uint8_t> deepBytes;
    for (auto w : deep) {
        deepBytes.push_back(static_cast<std::uint8_t>(w));
        deepBytes.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    EXPECT_THAT(messageOf([&] { decodeMenuTemplate(deepBytes); }), HasSubstr("deeper than 16"));
    // A popup whose items never carry the last-item mark.
    EXPECT_THAT(messageOf([&] {
                    decodeMenuTemplate(words({0, 0, 0x90, 'F', 0, 0, 5, 'a', 0}));
                }),
                HasSubstr("item option: need 2 bytes"));
    EXPECT_THAT(messageOf([&] { decodeMenuTemplate(words({7, 0})); }), HasSubstr("unknown version 7"));
    EXPECT_THAT(messageOf([&] { decodeMenuTemplate(words({0, 40})); }), HasSubstr("header extra bytes"));
}

TEST(BitmapResource, ColourTablePastTheEndIsRefused)
{
    std::vector<std::uint8_t> dib(44, 0);
    dib[0] = 40;
    dib[14] = 8; // 8 bits: 256 colours of 4 bytes, far more than present
    EXPECT_THAT(messageOf([&] { bitmapResourceToBmpFile(dib); }), HasSubstr("colour table of 256 entries"));
    EXPECT_THAT(messageOf([&] { bitmapResourceToBmpFile(std::vector<std::uint8_t>(8, 0)); }),
                HasSubstr("header needs 12 bytes"));
}

} // namespace
} // namespace olv::os
