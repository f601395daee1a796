// Library archives: linker members, long names, short import objects, ELF and COFF members,
// member sizes and header terminators.
#include "executables/ParserPE.h"
#include "executables/tests/PeFixtures.h"
#include "executables/tests/PeTree.h"

#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>

namespace olv::executables {
namespace {

using namespace testing;

// Builds library archives in memory, runs them through ParserPE::parseLibrary and checks the
// resulting tree. Each member becomes one child of the ObjectExe, titled with its file offset and
// resolved name, and holds its archive header followed by the decoded contents. Tests append
// members in file order, since a "/n" name refers to the "//" member stored before it. Damage
// inside one member is expected as an error node there, while a header that cannot be stepped over
// ends the list.
class PeLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerExecutableClasses();
    }

    Ref<native::ObjectExe> parse(const Bytes& bytes)
    {
        // Kept in the member because the parser below is a temporary that is gone when the call
        // returns.
        m_bytes = bytes.array();
        return ParserPE(m_bytes.get(), false).parseLibrary("x.lib");
    }

    Ref<IByteArray> m_bytes;
};

std::string be32(std::uint32_t v)
{
    // Highest byte first, as the first linker member stores its numbers: 0x200 becomes 00 00 02
    // 00. The braces build the string from four characters, so zero bytes are kept.
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

std::string le(std::uint32_t v, int bytes)
{
    std::string s;
    // Lowest byte first: le(0x14C, 2) gives 4C 01. The count must not exceed 4, because a shift by
    // 32 or more is undefined for this type.
    for (int i = 0; i < bytes; ++i)
        s += static_cast<char>(v >> (8 * i));
    return s;
}

std::string importObject(const std::string& symbol, const std::string& dll, std::uint16_t type)
{
    // Adding '\0' as a character keeps the zero bytes that end both names. The header built below
    // is 20 bytes, and its size field counts only these names: "_f@4" and "KERNEL32.dll" give 5 +
    // 13 = 18.
    const std::string names = symbol + '\0' + dll + '\0';
    return le(0, 2) + le(0xFFFF, 2) + le(0, 2) + le(0x14C, 2) + le(0, 4) + le(names.size(), 4) + le(7, 2) +
           le(type, 2) + names;
}

TEST_F(PeLibrary, MembersOfAnImportLibrary)
{
    Bytes lib = archive();
    // The explicit length 12 is needed because a string made from the bare literal would end at
    // the first zero: 3 bytes for "_f" and 9 for "__imp__f", each with its terminator.
    addMember(lib, "/", be32(2) + be32(0x100) + be32(0x200) + std::string("_f\0__imp__f\0", 12));
    addMember(lib, "/",
              le(1, 4) + le(0x100, 4) + le(2, 4) + le(1, 2) + le(1, 2) + std::string("_f\0__imp__f\0", 12));
    // The member named "/0" below takes its name from offset 0 of this table. Here an entry ends
    // with "/" and a line feed, neither of which belongs to the name shown.
    addMember(lib, "//", std::string("a_long_member_name.o/\n", 22));
    addMember(lib, "/0", importObject("_f@4", "KERNEL32.dll", 0x0004));
    addMember(lib, "b.o/", text(coffObject({Section{".text", "\xC3"}}, {Symbol{"_b"}})));
    // The literal is split after \x7F because a hex escape takes in every following hex digit, and
    // the E of "ELF" is one.
    addMember(lib, "c.o/",
              std::string("\x7F"
                          "ELF\x01\x01\x01",
                          7));
    Bytes x64 = coffObject({Section{".text", "\xC3"}}, {Symbol{"b"}});
    x64.put16(0, 0x8664);
    addMember(lib, "x64.o/", text(x64));
    auto exe = parse(lib);
    ASSERT_TRUE(exe);
    const auto members = childTexts(*exe);
    ASSERT_EQ(members.size(), 7u);
    EXPECT_EQ(members[0], "0x0008 /");
    // The first 7 characters are the offset prefix, as in "0x0008 ", and are skipped to compare
    // the name alone.
    EXPECT_EQ(members[3].substr(7), "a_long_member_name.o") << "long names resolve through \"//\"";
    EXPECT_EQ(members[4].substr(7), "b.o") << "a GNU short name without its \"/\", as ar t shows it";
    EXPECT_EQ(members[5].substr(7), "c.o");
    auto& first = vectorChild(*exe, members[0]);
    EXPECT_EQ(childTexts(first),
              (std::vector<std::string>{"ArhiveMemberHeader", "Count = 2", "0x0100 _f", "0x0200 __imp__f"}));
    auto& second = vectorChild(*exe, members[1]);
    EXPECT_EQ(childTexts(second), (std::vector<std::string>{"ArhiveMemberHeader", "Count = 1", "[0] = 256",
                                                            "Count = 2", "0x0001 _f", "0x0001 __imp__f"}));
    EXPECT_EQ(childTexts(vectorChild(*exe, members[2])),
              (std::vector<std::string>{"ArhiveMemberHeader", "0x0000 a_long_member_name.o"}));
    auto& import = vectorChild(*exe, members[3]);
    EXPECT_EQ(field(&import, "Name"), "_f@4");
    // The low two bits are the type, 0 for code, and the next three the name type: 4 >> 2 = 1,
    // IMPORT_NAME.
    EXPECT_EQ(field(&import, "wType"), "0x0004 (Type=IMPORT_CODE, NameType=IMPORT_NAME, Reserved=0)");
    EXPECT_EQ(childTexts(vectorChild(*exe, members[4])),
              (std::vector<std::string>{"ArhiveMemberHeader", "COFFHeader", "Symbols", "Sections"}));
    EXPECT_EQ(childTexts(vectorChild(*exe, members[5])),
              (std::vector<std::string>{"ArhiveMemberHeader", "ELF"}));
    // An unsupported machine spoils only its own member: the error sits under that member's header
    // and the other six are still decoded.
    EXPECT_EQ(childTexts(vectorChild(*exe, members[6])),
              (std::vector<std::string>{"ArhiveMemberHeader", "Error = COFF machine 0x8664 is not read"}));
}

TEST_F(PeLibrary, MemberSizesAndTerminators)
{
    struct Case {
        const char* name;
        std::string sizeText;
        std::string terminator;
        std::vector<std::string> tail; // what follows the first member
    };
    const Case cases[] = {
        // 11 bytes advance 12: the next header is found.
        {"OddSizeIsPadded", "11", "`\n", {"ArhiveMemberHeader", "ELF"}},
        {"BacktickAndBlank", "11", "` ", {"ArhiveMemberHeader", "ELF"}},
        {"BlankAndLineFeed", "11", " \n", {"ArhiveMemberHeader", "ELF"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes lib = archive();
        // Also 11 bytes, so the padding is needed twice before the third member's header is found.
        addMember(lib, "/", be32(0) + std::string(7, 'x'));
        addMember(lib, "a.o/",
                  std::string("\x7F"
                              "ELF\x01\x01\x01\x01\x01\x01\x01",
                              11),
                  c.sizeText, c.terminator);
        addMember(lib, "b.o/",
                  std::string("\x7F"
                              "ELF",
                              4));
        auto exe = parse(lib);
        ASSERT_TRUE(exe);
        ASSERT_EQ(exe->size(), 3);
        // Index 2 is b.o, the member after the odd-sized one. Its header and ELF node appear only
        // if the reader stepped over a.o by the right amount.
        EXPECT_EQ(childTexts(*exe->getAs<VectorObject>(2)), c.tail);
    }
}

TEST_F(PeLibrary, BadMemberHeadersEndTheMembers)
{
    struct Case {
        const char* name;
        std::string sizeText;
        std::string terminator;
        std::size_t members;
    };
    // Without a terminator, no node is made for the second member, so only the first counts. With
    // an unusable size, the header is still shown beside an error. 9999999999 fills the
    // ten-character field and exceeds 32 bits, "4x" has trailing text, and "-4" would step
    // backwards.
    const Case cases[] = {
        {"NoTerminator", "4", "  ", 1},
        {"HugeSize", "9999999999", "`\n", 2},
        {"NotANumber", "4x", "`\n", 2},
        {"NegativeSize", "-4", "`\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes lib = archive();
        addMember(lib, "/", be32(0));
        addMember(lib, "a.o/",
                  "\x7F"
                  "ELF",
                  c.sizeText, c.terminator);
        auto exe = parse(lib);
        ASSERT_TRUE(exe);
        auto texts = childTexts(*exe);
        // One more than the members, for the "Unparsed" node that closes the list.
        ASSERT_EQ(texts.size(), c.members + 1);
        EXPECT_EQ(texts.back(), "Unparsed") << "the rest of the file stays as bytes";
        if (c.members == 2) {
            EXPECT_EQ(childTexts(*exe->getAs<VectorObject>(1)).at(1).rfind("Error = member size \"", 0), 0u);
        }
    }
}

TEST_F(PeLibrary, WithoutSecondLinkerMember)
{
    Bytes lib = archive();
    addMember(lib, "/", be32(0));
    // Here the names end with zero bytes. The first takes 19 + 1 = 20 bytes, so the second starts
    // at 20, shown as 0x0014 and referred to as "/20" below; 20 + 21 gives the length 41.
    addMember(lib, "//", std::string("first_long_name.obj\0second_long_name.obj\0", 41));
    addMember(lib, "/20", text(coffObject({Section{".text", "\xC3"}}, {})));
    auto exe = parse(lib);
    ASSERT_TRUE(exe);
    const auto texts = childTexts(*exe);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(childTexts(vectorChild(*exe, texts[1])),
              (std::vector<std::string>{"ArhiveMemberHeader", "0x0000 first_long_name.obj",
                                        "0x0014 second_long_name.obj"}));
    EXPECT_EQ(texts[2].substr(7), "second_long_name.obj");
    EXPECT_EQ(childTexts(vectorChild(*exe, texts[2])).at(1), "COFFHeader");
}

TEST_F(PeLibrary, NotAnArchive)
{
    Bytes bytes;
    // The signature is eight bytes and ends with a line feed, which is left out here.
    bytes.append("!<arch>");
    EXPECT_FALSE(parse(bytes));
    Bytes thin;
    thin.append("!<thin>\n");
    EXPECT_FALSE(parse(thin));
}

} // namespace
} // namespace olv::executables
