// Damaged directories and debug files: tables without their ends, hostile counts and sizes,
// every cut of a written .dbg file. Each gives a tree that ends the walk with an "Error" item,
// never a read outside the bytes; the asan preset checks the reads.
#include "executables/ParserPE.h"
#include "executables/tests/DirectoryFixtures.h"
#include "executables/tests/PeTree.h"

#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>

#include <functional>

namespace olv::executables {
namespace {

using namespace testing;

class PeDirectoriesHostile : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerExecutableClasses();
    }
    Ref<native::ObjectExe> parse(const Bytes& bytes, bool dbg = false)
    {
        m_bytes = bytes.array();
        ParserPE parser(m_bytes.get(), false);
        if (dbg)
            return parser.parseDbgFile("app.dbg");
        Ref<native::ObjectExe> exe = parser.parseImage("C:\\lib.dll");
        // Read where the reader looks, the image gives the same tree.
        if (exe)
            EXPECT_EQ(imageLinesReadInParts(bytes.b, "C:\\lib.dll"), placeFreeLines(*exe));
        return exe;
    }
    Ref<IByteArray> m_bytes;
};

// Damaged tables: each ends its walk with an "Error" item and keeps what came before.
TEST_F(PeDirectoriesHostile, DamagedTablesEndWithAnError)
{
    struct Case {
        const char* name;
        std::function<void(DirectoryImage&)> damage;
        const char* node;
        const char* error;
    };
    const Case cases[] = {
        {"SizeOfBlock below 8",
         [](DirectoryImage& d) {
             d.at(0x2700, {0x1000, 5});
             d.directory(5, 0x2700, 0x40);
         },
         "Base Relocation", "SizeOfBlock 5"},
        {"lookup table without its 0",
         [](DirectoryImage& d) {
             d.at(0x2100, {0x2FF0, 0, 0, 0x2300, 0x2FF0});
             d.at(0x2FF0, {0x80000001, 0x80000002, 0x80000003, 0x80000004});
             d.str(0x2300, "A.dll");
             d.directory(1, 0x2100, 0x28);
         },
         "Imports", "has no 0 at its end"},
        {"descriptors without their zero",
         [](DirectoryImage& d) {
             for (std::uint32_t at = 0x2F00; at + 20 <= 0x3000; at += 20)
                 d.at(at, {0x2FFC, 0, 0, 0x2FFC, 0x2FFC});
             d.directory(1, 0x2F00, 0x28);
         },
         "Imports", "no all-zero end"},
        {"NumberOfFunctions 0xFFFFFFFF",
         [](DirectoryImage& d) {
             d.at(0x2000, {0, 0, 0, 0, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0x2040, 0x2040, 0x2040});
             d.directory(0, 0x2000, 0x40);
         },
         "Exports", "4294967295 exported functions claimed"},
        {"export directory outside the image", [](DirectoryImage& d) { d.directory(0, 0x2FF0, 0x40); },
         "Exports", "not all held"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DirectoryImage d;
        c.damage(d);
        auto exe = parse(d.build());
        ASSERT_TRUE(exe);
        std::vector<std::string> lines = treeLines(*exe);
        const bool found = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find("Error = ") != std::string::npos && line.find(c.error) != std::string::npos;
        });
        EXPECT_TRUE(found) << ::testing::PrintToString(lines);
    }
}

// Every cut of the file, and hostile counts: a tree, never a read outside the bytes.
TEST_F(PeDirectoriesHostile, CutAndDamagedFilesGiveTrees)
{
    const Bytes whole = dbgFile();
    for (std::size_t n = 2; n < whole.size(); n += 3) {
        Bytes cut;
        cut.b.assign(whole.b.begin(), whole.b.begin() + static_cast<std::ptrdiff_t>(n));
        auto exe = parse(cut, true);
        ASSERT_TRUE(exe) << n;
        treeLines(*exe);
    }
    struct Case {
        const char* name;
        std::size_t at;
        std::uint32_t value;
        const char* error;
    };
    const Case cases[] = {
        {"NumberOfSections 0x7FFFFFFF", 24, 0x7FFFFFFF, "section headers claimed"},
        {"cDir 0x7FFFFFFF", 0x180 + 12, 0x7FFFFFFF, "directory entries claimed"},
        {"lfo outside", 0x180 + 24 + 4, 0x7FFFFFF0, "lie outside the data"},
        {"DebugDirectorySize huge", 32, 0x7FFFFFF0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes f = whole;
        f.put32(c.at, c.value);
        auto exe = parse(f, true);
        ASSERT_TRUE(exe);
        const std::vector<std::string> lines = treeLines(*exe);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find("Error = ") != std::string::npos && line.find(c.error) != std::string::npos;
        })) << ::testing::PrintToString(lines);
    }
}

} // namespace
} // namespace olv::executables
