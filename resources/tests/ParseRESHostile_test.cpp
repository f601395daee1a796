// Damaged and hostile resources through the parser and the model: every object is asked for
// its label, properties and children, and the answer is a partial tree or an "Error" node,
// never a read outside the bytes (run under the asan preset: each parse gets a copy of
// exactly its bytes), a hang or work beyond what the bytes describe.
#include "resources/DialogTemplateReader.h"
#include "resources/ParseRES.h"
#include "resources/ResourceModel.h"
#include "resources/tests/PeerResources.h"
#include "resources/tests/ResFileBytes.h"
#include "resources/tests/ResourceTree.h"

#include "platform/os/ResourceFile.h"
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Streams.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

namespace olv::resources {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using testing::ResFileBytes;
using testing::ResourceBytes;
using testing::treeLines;

enum class Kind { Res, Icon, Section };

// Parses a copy of exactly these bytes and hands the tree (none: a null) to `use`, while the
// parser and the bytes it reads still live.
template <class Use>
auto withTree(Kind kind, const std::vector<std::uint8_t>& bytes, std::uint32_t section, Use use)
{
    auto copy = Ref<IByteArray>(new MemoryInputStream(bytes));
    ParseRES parser;
    Ref<Object> root;
    if (kind == Kind::Section) {
        parser.setData(copy->getData(), copy->getSize());
        auto vector = make<ObjectVector>("Resources");
        parser.parseResourceSection(vector.get(), static_cast<int>(section));
        root = vector;
    } else {
        parser.setSource(copy.get());
        root = kind == Kind::Res ? parser.parseResFile("x") : parser.parseIconFile("x");
    }
    return use(root.get());
}

// Parses a copy of exactly these bytes and shows the whole tree.
std::vector<std::string> parseAll(Kind kind, const std::vector<std::uint8_t>& bytes,
                                  std::uint32_t section = 0)
{
    return withTree(kind, bytes, section,
                    [](Object* root) { return root ? treeLines(*root) : std::vector<std::string>(); });
}

// The same walk without keeping the lines, for the damaged inputs whose lines nobody reads.
void walkAll(Kind kind, const std::vector<std::uint8_t>& bytes, std::uint32_t section)
{
    withTree(kind, bytes, section, [](Object* root) {
        if (root)
            testing::walkTree(*root);
    });
}

bool anyLine(const std::vector<std::string>& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

TEST(ParseRESHostile, ResEntrySizes)
{
    ResourceBytes dataTooBig; // DataSize 0xFFFFFFF0 after the empty entry
    dataTooBig.bytes(ResFileBytes().get())
        .u32(0xFFFFFFF0)
        .u32(32)
        .ordinal(5)
        .ordinal(1)
        .u32(0)
        .u32(0)
        .u32(0)
        .u32(0);
    auto lines = parseAll(Kind::Res, dataTooBig);
    EXPECT_TRUE(anyLine(lines, "Error = resource file: entry 1"));
    EXPECT_TRUE(anyLine(lines, "0 - 0")); // the sound part stays

    ResourceBytes noHeader; // HeaderSize 0 would not move the walk forward
    noHeader.bytes(ResFileBytes().get()).u32(0).u32(0).u32(0).u32(0);
    EXPECT_TRUE(anyLine(parseAll(Kind::Res, noHeader), "HeaderSize 0"));
}

// A directory at 0 of a section at 0x100 whose entries are `entries` id entries, all of them
// with this data field.
std::vector<std::uint8_t> directory(std::uint16_t entries, std::uint32_t dataField)
{
    ResourceBytes s;
    s.bytes(std::vector<std::uint8_t>(0x100, 0));
    s.u32(0).u32(0).u16(0).u16(0).u16(0).u16(entries);
    for (std::uint32_t i = 0; i < entries; ++i)
        s.u32(i).u32(dataField);
    return s.get();
}

TEST(ParseRESHostile, DirectoriesThatLoopOrShare)
{
    // The root's entry points back to the root.
    auto lines = parseAll(Kind::Section, directory(1, 0x80000000), 0x100);
    EXPECT_TRUE(anyLine(lines, "reached a second time"));

    // 65,535 types all pointing to one directory (the root's first bytes again, here a
    // directory of one entry at 0x10 that points to data).
    ResourceBytes s;
    s.bytes(directory(0xFFFF, 0x80000000 | (16 + 8 * 0xFFFF)));
    s.u32(0).u32(0).u16(0).u16(0).u16(0).u16(0); // the shared, empty directory
    lines = parseAll(Kind::Section, s, 0x100);
    EXPECT_EQ(std::count_if(
                  lines.begin(), lines.end(),
                  [](const std::string& l) { return l.find("reached a second time") != std::string::npos; }),
              0xFFFE);

    // A language entry that points to a directory, and counts past the section.
    ResourceBytes deep;
    deep.bytes(std::vector<std::uint8_t>(0x100, 0));
    deep.u32(0).u32(0).u16(0).u16(0).u16(0).u16(1).u32(5).u32(0x80000018);
    deep.u32(0).u32(0).u16(0).u16(0).u16(0).u16(1).u32(1).u32(0x80000030);
    deep.u32(0).u32(0).u16(0).u16(0).u16(0).u16(1).u32(0x409).u32(0x80000000);
    lines = parseAll(Kind::Section, deep, 0x100);
    EXPECT_TRUE(anyLine(lines, "points to a directory"));
    auto counted = directory(1, 0); // 0xFFFF entries announced, one there
    counted[0x100 + 14] = counted[0x100 + 15] = 0xFF;
    lines = parseAll(Kind::Section, counted, 0x100);
    EXPECT_TRUE(anyLine(lines, "points to data where a directory belongs"));
    EXPECT_TRUE(anyLine(lines, "entry 1 of 65535 of the directory at 0x0 lies outside the section"));
}

TEST(ParseRESHostile, CountsBeyondTheBytes)
{
    auto viewed = [](Ref<ResourceObject> object, const ResourceBytes& bytes) {
        object->setData(bytes.get().data(), static_cast<int>(bytes.size()), 0);
        return treeLines(*object);
    };
    // A message block from 0 to 0xFFFFFFFF with two entries.
    ResourceBytes messages;
    messages.u32(1).u32(0).u32(0xFFFFFFFF).u32(16).u16(8).u16(0).u32('a').u16(8).u16(0).u32('b');
    auto lines = viewed(make<MessageTableResource>(), messages);
    EXPECT_THAT(lines, Contains(HasSubstr("1 = b")));
    EXPECT_TRUE(anyLine(lines, "message 0x2: entry at offset 0x20 lies outside"));

    ResourceBytes strings; // a string count of 0xFFFF at the end
    strings.u16(1).u16('x').u16(0xFFFF);
    lines = viewed(make<StringTableResource>(16), strings);
    EXPECT_THAT(lines, Contains(HasSubstr("16 = x")));
    EXPECT_TRUE(anyLine(lines, "65535 characters"));

    ResourceBytes group; // 0xFFFF group entries in 20 bytes
    group.u16(0).u16(1).u16(0xFFFF).u8(16).u8(16).u8(0).u8(0).u16(1).u16(32).u32(1).u16(1);
    EXPECT_TRUE(anyLine(viewed(make<IconResource>(), group), "65535 entries announced"));

    ResourceBytes dialog; // "cdit" 65,535 with one control
    dialog.u32(0x80C80000).u32(0).u16(0xFFFF).u16(0).u16(0).u16(1).u16(1).u16(0).u16(0).u16(0);
    dialog.align4().u32(0).u32(0).u16(1).u16(1).u16(1).u16(1).u16(7).ordinal(0x80).text("OK").u16(0);
    lines = viewed(make<DialogResource>(), dialog);
    EXPECT_TRUE(anyLine(lines, "Error = dialog control"));
    EXPECT_EQ(make<DialogTemplateReader>(std::span<const std::uint8_t>(dialog.get()))->getItemCount(), 1);
}

TEST(ParseRESHostile, MenuNesting10000PopUps)
{
    ResourceBytes menu;
    menu.u16(0).u16(0);
    for (int i = 0; i < 10000; ++i)
        menu.u16(0x10).text("P");
    menu.u16(0x80).u16(1).text("x");
    const auto lines = parseAll(Kind::Res, ResFileBytes().add(4, 1, 0, menu.get()).get());
    EXPECT_TRUE(anyLine(lines, "menu nests deeper than 16 levels"));
    ResourceBytes unterminated;
    unterminated.u16(0).u16(0).u16(0x80).u16(1).u16('a').u16('b');
    EXPECT_TRUE(
        anyLine(parseAll(Kind::Res, ResFileBytes().add(4, 2, 0, unterminated.get()).get()), "has no end"));
}

// Truncations and random changes of real files: .res, .ico and the program's .rsrc.
struct Sample {
    const char* name;
    Kind kind;
    std::vector<std::uint8_t> bytes;
    std::uint32_t section = 0; // where the section starts in the image, the first byte changed
};

std::vector<Sample> samples()
{
    const testing::PeerResources& peer = testing::parserPeerResources();
    std::vector<Sample> out;
    // A small .res: the first resources of the peer file, up to 3 KB.
    ResFileBytes small;
    os::ResourceFile file(peer.res);
    for (const os::ResourceEntry& e : file.entries())
        if (e.type.isNumber() && e.name.isNumber() && e.data.size() < 700)
            small.add(*e.type.number, *e.name.number, e.language,
                      std::vector<std::uint8_t>(e.data.begin(), e.data.end()));
    out.push_back({"res", Kind::Res, small.get()});
    out.push_back({"ico", Kind::Icon, readFileBytes(peer.folder + "/icon.ico")});
    testing::ImageSection rsrc = testing::resourceSection(peer);
    out.push_back({"rsrc", Kind::Section, std::move(rsrc.image), rsrc.address});
    return out;
}

TEST(ParseRESHostile, EveryTruncationAndRandomChanges)
{
    std::mt19937 random(35);
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.name);
        ASSERT_FALSE(anyLine(parseAll(s.kind, s.bytes, s.section), "Error"));
        const std::size_t step = std::max<std::size_t>(1, (s.bytes.size() - s.section) / 1500);
        for (std::size_t n = s.section; n < s.bytes.size(); n += step)
            walkAll(
                s.kind,
                std::vector<std::uint8_t>(s.bytes.begin(), s.bytes.begin() + static_cast<std::ptrdiff_t>(n)),
                s.section);
        for (int round = 0; round < 400; ++round) {
            std::vector<std::uint8_t> bad = s.bytes;
            for (int c = 0, changes = 1 + static_cast<int>(random() % 4); c < changes; ++c)
                bad[s.section + random() % (bad.size() - s.section)] =
                    random() % 3 == 0 ? 0xFF : static_cast<std::uint8_t>(random());
            walkAll(s.kind, bad, s.section);
        }
    }
}

} // namespace
} // namespace olv::resources
