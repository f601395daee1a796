/*
 * Checks the table that gives each file extension its kind, family, text or binary flag and icon.
 * The records are compared with a text table in the test data, then reached through an extension,
 * a file object or the folder that holds the file. A last test takes installed files and compares
 * the flag with what the file program says of them.
 */
#include "workspace/FileSet.h"
#include "workspace/FileType.h"

#include "testing/Peer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace olv::workspace {
namespace {

TEST(FileType, EveryRowOfTheExtensionTable)
{
    std::ifstream table(OLV_WORKSPACE_TEST_DATA "/extension-table.txt");
    ASSERT_TRUE(table);
    std::string line;
    int rows = 0;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        // A row has six fields parted by blanks: index, extension, kind, text or binary, family,
        // and yes or no for excluded. A missing field would shift those after it.
        int row = 0, kind = 0, family = 0;
        std::string ext, content, excluded;
        in >> row >> ext >> kind >> content >> family >> excluded;
        SCOPED_TRACE(line);
        FileType* type = FileType::get(row);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->getExtension(), ext.c_str());
        EXPECT_EQ(type->getKind(), kind);
        // Both flags are checked, so a row whose word is neither text nor binary expects both to
        // be false.
        EXPECT_EQ(type->isText(), content == "text");
        EXPECT_EQ(type->isBinary(), content == "binary");
        EXPECT_EQ(type->getFamily(), family);
        EXPECT_EQ(type->isExcluded(), excluded == "yes");
        // Comparing pointers shows that the extension leads to this very row and not to another
        // with equal values.
        EXPECT_EQ(FileType::forExtension(ext.c_str()), type);
        ++rows;
    }
    // The loop alone would also pass on a table file cut short, so the number of rows is checked
    // too. Valid indexes run from 0 to 88.
    EXPECT_EQ(rows, 89);
    EXPECT_EQ(FileType::getCount(), 89);
    EXPECT_EQ(FileType::get(89), nullptr);
    EXPECT_EQ(FileType::get(-1), nullptr);
}

TEST(FileType, LookupsByNameAndTheDefaultRecord)
{
    EXPECT_EQ(FileType::forExtension("java")->getKind(), 5);
    // This lookup takes the extension as given: JAVA is not java and gets a binary record of kind
    // 64. Going through a file named Main.JAVA still ends at kind 5.
    FileType* upper = FileType::forExtension("JAVA");
    EXPECT_EQ(upper->getKind(), 64);
    EXPECT_TRUE(upper->isBinary());
    EXPECT_EQ(FileType::categoryOf(DataFile("Main.JAVA")), 5);
    // A name without an extension and one with an unknown extension share the same default record.
    EXPECT_EQ(FileType::forObject(DataFile("NOTES")), FileType::getDefault());
    EXPECT_EQ(FileType::forObject(DataFile("data.xyz")), FileType::getDefault());
    EXPECT_EQ(FileType::getDefault()->getFamily(), 0);
    EXPECT_EQ(DataFile("a.tar.gz").getTypeCode(), 59);
    // COBOL sources under every extension compilers write, in any case.
    for (const char* name : {"pay.cbl", "pay.cob", "PAY.CBL", "PAY.COB", "Pay.Cob", "copy.CPY", "embed.sqb"})
        EXPECT_EQ(DataFile(name).getTypeCode(), 10) << name;
}

TEST(FileType, FilesOfWebLocationsArePages)
{
    // The name index has no extension, so the type can come only from the folder, whose name is a
    // web address. The file must therefore be added before it is looked up.
    auto site = make<FileSet>("http://host");
    auto page = make<DataFile>("index");
    site->addDataFile(page);
    EXPECT_EQ(FileType::forObject(*page)->getExtension(), "html");
    EXPECT_EQ(page->getTypeCode(), 19);
}

TEST(FileType, Icons)
{
    struct Case {
        const char* ext;
        int icon;
    } cases[] = {{"jpg", 78}, {"jpeg", 78},  {"tif", 76}, {"tiff", 76}, {"psd", 58}, {"olvproj", 50},
                 {"src", 50}, {"txt", -1},   {"idl", 51}, {"java", 96}, {"c", 93},   {"html", 52},
                 {"dsw", 50}, {"xml", 90},   {"rc", 95},  {"bas", 80},  {"zip", 75}, {"exe", 74},
                 {"dll", 73}, {"class", 97}, {"wav", 53}, {"xls", 56},  {"doc", 54}, {"pdf", 57},
                 {"mdb", 55}, {"zzz", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(FileType::getIconIndex(FileType::forExtension(c.ext)), c.icon) << c.ext;
}

// The text/binary flag agrees with what `file` finds in real files of those kinds: the first of
// each kind that the packages of scripts/setup install in these folders.
TEST(FileTypePeer, TextFlagMatchesRealFiles)
{
    namespace fs = std::filesystem;
    const char* roots[] = {"/usr/include/", "/usr/share/doc/", "/usr/share/icons/"};
    const char* wanted[] = {"h", "html", "png", "gz", "xml", "txt"};
    int checked = 0;
    for (const char* ext : wanted) {
        bool found = false;
        for (const char* r : roots) {
            for (const std::string& path : olv::testing::setupPackageFiles(r)) {
                std::error_code ec;
                // Skips files under 64 bytes, which hold little for the file program to judge by.
                if (fs::path(path).extension() != std::string(".") + ext || fs::file_size(path, ec) < 64)
                    continue;
                const auto r2 = olv::testing::runPeer({"file", "-b", "--mime-encoding", path});
                // Searching backwards from position 0 can match only at the start, so this tests
                // whether the output begins with binary.
                const bool binary = r2.out.rfind("binary", 0) == 0;
                EXPECT_EQ(FileType::forExtension(ext)->isBinary(), binary) << path;
                found = true;
                ++checked;
                // One file per extension is enough: this leaves the list of files, and found then
                // ends the loop over the folders.
                break;
            }
            if (found)
                break;
        }
    }
    // Six extensions are wanted, but two may have no suitable file on the machine.
    EXPECT_GE(checked, 4);
}

} // namespace
} // namespace olv::workspace
