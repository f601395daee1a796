// ZIP and JAR archives checked against zip, unzip, jar and Python's zipfile: theirs read by
// us to the names of `unzip -Z1` and the bytes of `unzip -p`, ours read and extracted by them.
#include "archives/ObjectZip.h"
#include "archives/ZipFileSet.h"
#include "archives/ZipMember.h"
#include "archives/ZipWriter.h"
#include "archives/tests/ZipFixtures.h"

#include "testing/Peer.h"
#include "testing/TempDir.h"

#include "platform/runtime/FileBytes.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace olv::archives {
namespace {

using namespace testing;
using olv::testing::kPython;
using olv::testing::PeerEnv;
using olv::testing::runPeer;
using olv::testing::TempDir;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

const PeerEnv kUtf8 = {{"LC_ALL", "C.UTF-8"}};

class ZipPeer : public ArchivesTest {
protected:
    LogCapture log;
};

std::string text(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    return out;
}

// A small tree: text and binary files, an empty file, a folder, a non-ASCII name.
void writeTree(const TempDir& dir)
{
    std::string words;
    for (int i = 0; i < 4000; ++i)
        words += "entry " + std::to_string(i) + " of the central directory\n";
    dir.write("tree/notes.txt", String(words));
    dir.writeBytes("tree/bin/data.bin", pattern(70000, 5));
    dir.write("tree/bin/empty", "");
    dir.write("tree/\xc3\xa9t\xc3\xa9/caf\xc3\xa9.txt", "caf\xc3\xa9\n");
    dir.mkdir("tree/empty-dir");
}

bool isAscii(const std::string& name)
{
    return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The stored names of an archive as Python's zipfile reads them, in the bytes they were
// written as (UTF-8 when flagged, else code page 437), one hex line each: this build of
// unzip shows flagged UTF-8 names mangled, so they are checked here.
std::vector<std::string> pythonNames(const String& archive)
{
    std::vector<std::string> names;
    for (const std::string& line : lines(runPeer({kPython, "-c", R"(
import sys, zipfile
for i in zipfile.ZipFile(sys.argv[1]).infolist():
    print(i.filename.encode('utf-8' if i.flag_bits & 0x800 else 'cp437').hex())
)",
                                                  archive.str()})
                                             .out)) {
        std::string name;
        for (std::size_t i = 0; i + 1 < line.size(); i += 2)
            name += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
        names.push_back(name);
    }
    return names;
}

// Our entry names in order beside unzip's and Python's, and each file entry's bytes beside
// `unzip -p` (Python's for a name that is not ASCII).
void expectAsUnzipReadsIt(const String& archive, const LogCapture& log)
{
    SCOPED_TRACE(archive.str());
    auto zip = ref_cast<ObjectZip>(parseBytes<ParserZip>(readFileBytes(archive), "peer.zip"));
    ASSERT_TRUE(zip);
    std::vector<std::string> names, ascii;
    for (int i = 0; i < zip->getEntries()->size(); ++i) {
        names.push_back(zip->getEntry(i)->getInfo().name);
        if (isAscii(names.back()))
            ascii.push_back(names.back());
    }
    EXPECT_EQ(names, pythonNames(archive));
    std::vector<std::string> unzipNames = lines(runPeer({"unzip", "-Z1", archive.str()}, {}, kUtf8).out);
    std::erase_if(unzipNames, [](const std::string& name) { return !isAscii(name); });
    EXPECT_EQ(ascii, unzipNames);
    for (int i = 0; i < zip->getEntries()->size(); ++i) {
        const std::string& name = names[static_cast<std::size_t>(i)];
        if (name.ends_with("/"))
            continue;
        Ref<IByteArray> ours = readEntry(*zip, i);
        const std::string theirs =
            isAscii(name) ? runPeer({"unzip", "-p", archive.str(), name}, {}, kUtf8).out
                          : runPeer({kPython, "-c",
                                     "import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                                     "sys.stdout.buffer.write(z.read(z.infolist()[int(sys.argv[2])]))",
                                     archive.str(), std::to_string(i)},
                                    {}, kUtf8)
                                .out;
        EXPECT_TRUE(std::string(ours->getData(), ours->getData() + ours->getSize()) == theirs) << name;
    }
    EXPECT_THAT(log.lines, ::testing::IsEmpty());
    // The structure view walks every record to the end record.
    auto root = ref_cast<ObjectByteArray>(parseBytes<ViewerZip>(readFileBytes(archive), "peer.zip"));
    EXPECT_EQ(root->get(root->size() - 1)->toString(), "EndOfCentralDir");
    EXPECT_EQ(root->get(0)->toString(), String(names[0]));
}

TEST_F(ZipPeer, WeReadWhatZipJarAndPythonWrite)
{
    TempDir dir;
    writeTree(dir);
    const std::string tree = dir.path("tree").str();
    runPeer({"zip", "-q", "-0", "-r", "../stored.zip", "."}, tree);
    runPeer({"zip", "-q", "-9", "-r", "../best.zip", "."}, tree);
    runPeer({"zip", "-q", "-fz", "-r", "../zip64.zip", "."}, tree);
    runPeer({"sh", "-c", "zip -q -r - . | cat > ../stream.zip"}, tree);
    runPeer({"jar", "cf", "../classes.jar", "."}, tree);
    runPeer({kPython, "-c", R"(
import zipfile
with zipfile.ZipFile('python.zip', 'w') as z:
    z.writestr(zipfile.ZipInfo('dir/'), b'')
    z.writestr('stored.txt', b'stored bytes\n', compress_type=zipfile.ZIP_STORED)
    z.writestr('deflated.txt', b'deflated ' * 1000, compress_type=zipfile.ZIP_DEFLATED)
    z.writestr('\u00e9t\u00e9/caf\u00e9.txt', '\u00e9t\u00e9'.encode(), compress_type=zipfile.ZIP_DEFLATED)
    z.writestr('empty', b'')
    with z.open(zipfile.ZipInfo('big64.bin'), 'w', force_zip64=True) as f:
        f.write(bytes(range(256)) * 100)
)"},
            dir.path().str());
    for (const char* name :
         {"stored.zip", "best.zip", "zip64.zip", "stream.zip", "classes.jar", "python.zip"})
        expectAsUnzipReadsIt(dir.path(name), log);

    // jar writes every file that has bytes with a data descriptor and UTF-8 names; they all read whole.
    auto jar =
        ref_cast<ObjectZip>(parseBytes<ParserZip>(readFileBytes(dir.path("classes.jar")), "classes.jar"));
    ASSERT_GE(jar->getEntries()->size(), 6);
    for (int i = 0; i < jar->getEntries()->size(); ++i) {
        if (jar->getEntry(i)->getInfo().size > 0) {
            EXPECT_EQ(jar->getEntry(i)->getInfo().flags & 0x808, 0x808) << jar->getEntry(i)->getInfo().name;
        }
    }
    workspace::DataFile* notes = jar->getRootFileSet()->findDataFile("notes.txt");
    ASSERT_TRUE(notes);
    EXPECT_TRUE(readAll(*notes->openInputStream()) == readFileBytes(dir.path("tree/notes.txt")));
    EXPECT_EQ(jar->getRootFileSet()->findDataFileByPath("/bin/empty")->getSize(), 0);
}

TEST_F(ZipPeer, PasswordEntriesAreRefusedAsEncrypted)
{
    TempDir dir;
    dir.write("secret.txt", "secret");
    runPeer({"zip", "-q", "-P", "pass", "enc.zip", "secret.txt"}, dir.path().str());
    auto zip = ref_cast<ObjectZip>(parseBytes<ParserZip>(readFileBytes(dir.path("enc.zip")), "enc.zip"));
    workspace::DataFile* file = zip->getRootFileSet()->findDataFile("secret.txt");
    ASSERT_TRUE(file);
    try {
        file->openInputStream();
        ADD_FAILURE() << "opened";
    } catch (const EFormat& e) {
        EXPECT_EQ(e.getMessage(), "enc.zip: entry \"secret.txt\": encrypted");
    }
}

// Files of a folder tree relative to it, with their bytes; folders end in "/".
std::map<std::string, std::string> treeOf(const fs::path& root)
{
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        tree[entry.is_directory() ? name + "/" : name] =
            entry.is_directory() ? "" : text(readFileBytes(String(entry.path().string())));
    }
    return tree;
}

TEST_F(ZipPeer, UnzipPythonAndJarReadOurArchives)
{
    TempDir dir;
    writeTree(dir);
    // Names Linux holds that Windows would not: a backslash, two names equal but for case.
    dir.write("tree/bin/back\\slash", "one file");
    dir.write("tree/Makefile", "all:\n");
    dir.write("tree/makefile", "other:\n");
    const String ours = dir.path("ours.zip");
    writeZipFile(diskRoot(dir.path("tree")).get(), ours);

    EXPECT_THAT(runPeer({"unzip", "-t", ours.str()}, {}, kUtf8).out, HasSubstr("No errors detected"));
    EXPECT_EQ(runPeer({kPython, "-c", "import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).testzip())",
                       ours.str()})
                  .out,
              "None\n");
    const std::vector<std::string> listed = lines(runPeer({"jar", "tf", ours.str()}, {}, kUtf8).out);
    EXPECT_THAT(listed,
                ::testing::UnorderedElementsAre("notes.txt", "Makefile", "makefile", "bin/", "bin/data.bin",
                                                "bin/empty", "bin/back\\slash", "empty-dir/",
                                                "\xc3\xa9t\xc3\xa9/", "\xc3\xa9t\xc3\xa9/caf\xc3\xa9.txt"));

    // unzip makes the names that are not ASCII into others; Python extracts them all.
    dir.mkdir("out");
    dir.mkdir("py");
    runPeer({"unzip", "-q", ours.str(), "-d", dir.path("out").str()}, {}, kUtf8);
    runPeer({kPython, "-c", "import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])",
             ours.str(), dir.path("py").str()});
    const auto tree = treeOf(dir.path("tree").str());
    EXPECT_TRUE(treeOf(dir.path("py").str()) == tree);
    auto asciiOnly = [](std::map<std::string, std::string> files) {
        std::erase_if(files, [](const auto& file) { return !isAscii(file.first); });
        return files;
    };
    EXPECT_TRUE(asciiOnly(treeOf(dir.path("out").str())) == asciiOnly(tree));
    EXPECT_EQ(asciiOnly(tree).size(), 8u) << "unzip keeps \"bin/back\\slash\" one file";
    // The modification time survives to the minute (DOS times count two seconds).
    const auto written = fs::last_write_time(dir.path("tree/notes.txt").str());
    const auto extracted = fs::last_write_time(dir.path("out/notes.txt").str());
    EXPECT_LE(std::chrono::abs(written - extracted), std::chrono::seconds(2));
}

} // namespace
} // namespace olv::archives
