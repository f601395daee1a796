// GZIP and tar files checked against gzip, GNU tar and Python's gzip and tarfile: theirs read
// by us, ours read by them.
#include "archives/GzipDecompress.h"
#include "archives/GzipWriter.h"
#include "archives/ObjectGzip.h"
#include "archives/ObjectTar.h"
#include "archives/TarWalker.h"
#include "archives/TarWriter.h"
#include "archives/tests/GzipTarFixtures.h"

#include "workspace/MemFileSet.h"

#include "testing/Peer.h"
#include "testing/TempDir.h"

#include "platform/runtime/FileBytes.h"

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <random>

namespace olv::archives {
namespace {

using namespace testing;
using olv::testing::kPython;
using olv::testing::runPeer;
using olv::testing::TempDir;
namespace fs = std::filesystem;

using PeerTest = ArchivesTest;

class GzipPeer : public PeerTest {};
class TarPeer : public PeerTest {};

std::string text(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

Bytes ourInflate(const String& path)
{
    const Bytes file = readFileBytes(path);
    Ref<LargeByteArray> out = inflateGzip(make<MemoryInputStream>(file).get(), path);
    return Bytes(out->getData(), out->getData() + out->getSize());
}

// Text-like bytes: words and numbers in lines.
Bytes wordBytes(std::size_t n)
{
    static const char* const words[] = {"archive ", "member ", "block ", "header ", "the ", "\n", "0x1f8b "};
    std::mt19937 rng(9);
    std::string out;
    while (out.size() < n)
        out += words[rng() % 7];
    out.resize(n);
    return bytesOf(out);
}

TEST_F(GzipPeer, OurFilesPassGzipAndPython)
{
    TempDir dir;
    const std::vector<std::pair<const char*, Bytes>> inputs = {
        {"empty", {}}, {"one", {'1'}}, {"random", pattern(10 << 20, 3)}, {"text", wordBytes(10 << 20)}};
    for (const auto& [name, data] : inputs) {
        SCOPED_TRACE(name);
        dir.writeBytes(name, data);
        auto root = diskRoot(dir.path());
        root->loadChildren();
        const String gz = dir.path(String(name) + ".gz");
        writeGzipFile(root->findDataFile(name), gz);
        runPeer({"gzip", "-t", gz.str()});
        EXPECT_TRUE(runPeer({"gzip", "-dc", gz.str()}).out == text(data));
        EXPECT_TRUE(
            runPeer({kPython, "-c",
                     "import gzip, sys; sys.stdout.buffer.write(gzip.open(sys.argv[1]).read())", gz.str()})
                .out == text(data));
    }
}

// gzip at its fastest and best, with the name and time stored, members joined by cat, and a
// member with every optional part built in Python: we give what gzip -dc gives.
TEST_F(GzipPeer, WeReadWhatGzipAndPythonWrite)
{
    TempDir dir;
    dir.writeBytes("notes.txt", wordBytes(300000));
    dir.writeBytes("other.bin", pattern(50000, 8));
    const std::string notes = dir.path("notes.txt").str();
    runPeer({"sh", "-c",
             "gzip -1 -c notes.txt > fast.gz && gzip -9 -c notes.txt > best.gz && "
             "gzip -N -c notes.txt > named.gz && gzip -c other.bin > other.gz && "
             "cat fast.gz other.gz > joined.gz"},
            dir.path().str());
    runPeer({kPython, "-c", R"(
import struct, sys, zlib
data = open('notes.txt', 'rb').read()
head = b'\x1f\x8b\x08\x1e' + struct.pack('<I', 1700000000) + b'\x00\x03'
extra = b'AB\x02\x00xy'
head += struct.pack('<H', len(extra)) + extra + b'notes.txt\x00' + b'made by hand\x00'
head += struct.pack('<H', zlib.crc32(head) & 0xffff)
body = zlib.compressobj(6, zlib.DEFLATED, -15)
raw = body.compress(data) + body.flush()
open('python.gz', 'wb').write(head + raw + struct.pack('<II', zlib.crc32(data), len(data)))
)"},
            dir.path().str());
    for (const char* name : {"fast.gz", "best.gz", "named.gz", "joined.gz", "python.gz"}) {
        SCOPED_TRACE(name);
        const String gz = dir.path(name);
        EXPECT_TRUE(ourInflate(gz) == bytesOf(runPeer({"gzip", "-dc", gz.str()}).out));
    }
    auto named = ref_cast<ObjectGzip>(parseBytes<ViewerGzip>(readFileBytes(dir.path("named.gz"))));
    ASSERT_TRUE(named);
    EXPECT_EQ(named->get(1)->toString(), "file_name = notes.txt");
    auto python = ref_cast<ObjectGzip>(parseBytes<ViewerGzip>(readFileBytes(dir.path("python.gz"))));
    EXPECT_EQ(python->get(3)->toString(), "comment = made by hand");
}

// Files of a folder tree relative to it, with their bytes and permission bits; folders end
// in "/".
std::map<std::string, std::pair<std::string, unsigned>> treeOf(const fs::path& root)
{
    std::map<std::string, std::pair<std::string, unsigned>> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string name = fs::relative(entry.path(), root).string();
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        if (entry.is_directory())
            tree[name + "/"] = {"", st.st_mode & 07777};
        else
            tree[name] = {text(readFileBytes(entry.path().string())), st.st_mode & 07777};
    }
    return tree;
}

TEST_F(TarPeer, TarAndTarfileReadOurArchives)
{
    TempDir dir;
    const std::string deep = "src/" + std::string(70, 'd') + "/" + std::string(60, 'e') + "/"; // 137 bytes
    const std::string path150 = deep + std::string(150 - deep.size(), 'f');
    const std::string longSegment = "src/" + std::string(120, 'g');
    dir.write(String("tree/" + path150), "a 150-byte path");
    dir.write(String("tree/" + longSegment), "a segment too long for the name field");
    dir.write("tree/empty.txt", "");
    dir.write("tree/bin/run.sh", "#!/bin/sh\necho hi\n");
    dir.writeBytes("tree/data.bin", pattern(70000, 4));
    dir.mkdir("tree/empty-dir");
    ::chmod(dir.path("tree/bin/run.sh").c_str(), 0755);
    ::chmod(dir.path("tree/data.bin").c_str(), 0644);

    writeTarFile(diskRoot(dir.path("tree")).get(), dir.path("ours.tar"));
    dir.mkdir("out");
    const auto extracted = runPeer({"tar", "-xf", dir.path("ours.tar").str(), "-C", dir.path("out").str()});
    EXPECT_EQ(extracted.err, "");
    EXPECT_EQ(treeOf(dir.path("out").str()), treeOf(dir.path("tree").str()));

    const std::string listed = runPeer({kPython, "-c", R"(
import sys, tarfile
with tarfile.open(sys.argv[1]) as t:
    for m in t.getmembers():
        data = t.extractfile(m).read() if m.isfile() else b''
        print(m.name, oct(m.mode), len(data))
)",
                                        dir.path("ours.tar").str()})
                                   .out;
    EXPECT_THAT(listed, ::testing::HasSubstr(path150 + " 0o644 15\n"));
    EXPECT_THAT(listed, ::testing::HasSubstr("bin/run.sh 0o755 18\n"));
    EXPECT_THAT(listed, ::testing::HasSubstr(longSegment + " 0o644 37\n"));
    EXPECT_THAT(listed, ::testing::HasSubstr("empty.txt 0o644 0\n"));
}

// The files of a memory set, by path, with their bytes.
void filesOf(workspace::FileSet* set, const std::string& prefix, std::map<std::string, std::string>& out)
{
    for (int i = 0; i < set->getFileCount(); ++i) {
        workspace::DataFile* file = set->getFile(i);
        out[prefix + file->getFileName().str()] = text(readAll(*file->openInputStream()));
    }
    for (int i = 0; i < set->getFileSetCount(); ++i)
        filesOf(set->getFileSet(i), prefix + set->getFileSet(i)->getDirName().str() + "/", out);
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    return out;
}

// The regular files GNU tar extracts from the archive, by path, with their bytes.
std::map<std::string, std::string> extractedFiles(const TempDir& dir, const String& archive)
{
    const fs::path out = fs::path(dir.path("extracted").str());
    fs::remove_all(out);
    fs::create_directories(out);
    runPeer({"tar", "-xf", archive.str(), "-C", out.string()});
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(out))
        if (entry.is_regular_file() && !entry.is_symlink())
            files[fs::relative(entry.path(), out).string()] = text(readFileBytes(entry.path().string()));
    return files;
}

class TarFormats : public TarPeer, public ::testing::WithParamInterface<const char*> {};

// Archives of GNU tar in each format: the entries tar -t lists, and each regular file with
// the bytes tar -xO gives; links give no file.
TEST_P(TarFormats, WeReadWhatTarWrites)
{
    const std::string format = GetParam();
    TempDir dir;
    // v7 keeps names to 99 bytes, ustar splits paths up to 255 at a "/", gnu and pax have no limit.
    const std::string longName = format == "v7"      ? std::string(90, 'v')
                                 : format == "ustar" ? std::string(90, 'u') + "/" + std::string(90, 'w')
                                                     : std::string(90, 'l') + "/" + std::string(150, 'm');
    dir.write(String("tree/" + longName), "long");
    dir.write("tree/empty", "");
    dir.mkdir("tree/dir");
    dir.write("tree/dir/file.txt", "in a folder\n");
    dir.writeBytes("tree/blob", pattern(5000, 6));
    fs::create_symlink("/", dir.path("tree/link").str());
    fs::create_hard_link(dir.path("tree/blob").str(), dir.path("tree/hard").str());
    runPeer({"tar", "--format=" + format, "-cf", "../t.tar", "."}, dir.path("tree").str());
    const String archive = dir.path("t.tar");

    auto tar = ref_cast<ObjectTar>(parseBytes<ParserTar>(readFileBytes(archive), "t.tar"));
    ASSERT_TRUE(tar);
    std::vector<std::string> ours;
    for (int i = 0; i < tar->getEntries()->size(); ++i)
        ours.push_back(tar->getEntries()->getAs<TarFile>(i)->getName().str());
    EXPECT_EQ(ours, lines(runPeer({"tar", "-tf", archive.str()}).out));

    std::map<std::string, std::string> files;
    filesOf(tar->getRootFileSet(), "", files);
    // A hard link is a file with its target's bytes, as tar extracts it.
    const std::map<std::string, std::string> expected = extractedFiles(dir, archive);
    EXPECT_EQ(expected.size(), 5u);
    EXPECT_EQ(files, expected);
}

INSTANTIATE_TEST_SUITE_P(Tar, TarFormats, ::testing::Values("ustar", "gnu", "pax", "v7"),
                         [](const auto& info) { return std::string(info.param); });

// Members GNU tar and bsdtar write from a Linux folder: a hard link, a sparse file of 3 MiB in
// each sparse format, a name with a backslash and two names equal but for case. We give the
// files tar extracts, under the same names and with the same bytes.
TEST_F(TarPeer, SpecialMembersAsTarExtractsThem)
{
    TempDir dir;
    dir.write("t/a", "x\n");
    fs::create_hard_link(dir.path("t/a").str(), dir.path("t/b").str());
    dir.write("t/back\\slash", "one file, not a folder\n");
    dir.writeBytes("t/man/oshCC.1.gz", pattern(3148, 1));
    dir.writeBytes("t/man/oshcc.1.gz", pattern(3147, 2));
    {
        // 3 MiB + 4 of which only 4 KiB at the start, 4 KiB in the middle and the last 4 bytes
        // are written: the rest are holes.
        std::FILE* f = std::fopen(dir.path("t/sparse.bin").c_str(), "wb");
        ASSERT_TRUE(f);
        const Bytes block = pattern(4096, 3);
        std::fwrite(block.data(), 1, block.size(), f);
        std::fseek(f, 1 << 20, SEEK_SET);
        std::fwrite(block.data(), 1, block.size(), f);
        std::fseek(f, (3 << 20), SEEK_SET);
        std::fwrite("tail", 1, 4, f);
        std::fclose(f);
    }
    const std::string tree = dir.path("t").str();
    const struct {
        const char* name;
        std::vector<std::string> command;
    } archives[] = {
        {"gnu.tar", {"tar", "--format=gnu", "-cf", "../gnu.tar", "."}},
        {"gnu-sparse.tar", {"tar", "--format=gnu", "--sparse", "-cf", "../gnu-sparse.tar", "."}},
        {"pax-0.0.tar",
         {"tar", "--format=pax", "--sparse", "--sparse-version=0.0", "-cf", "../pax-0.0.tar", "."}},
        {"pax-0.1.tar",
         {"tar", "--format=pax", "--sparse", "--sparse-version=0.1", "-cf", "../pax-0.1.tar", "."}},
        {"pax-1.0.tar",
         {"tar", "--format=pax", "--sparse", "--sparse-version=1.0", "-cf", "../pax-1.0.tar", "."}},
        {"bsdtar-pax.tar", {"bsdtar", "--format=pax", "-cf", "../bsdtar-pax.tar", "."}},
        {"bsdtar-ustar.tar", {"bsdtar", "--format=ustar", "-cf", "../bsdtar-ustar.tar", "."}},
    };
    for (const auto& a : archives) {
        SCOPED_TRACE(a.name);
        LogCapture log;
        runPeer(a.command, tree);
        const String archive = dir.path(a.name);
        auto tar = ref_cast<ObjectTar>(parseBytes<ParserTar>(readFileBytes(archive), a.name));
        ASSERT_TRUE(tar);
        std::map<std::string, std::string> ours;
        filesOf(tar->getRootFileSet(), "", ours);
        const std::map<std::string, std::string> theirs = extractedFiles(dir, archive);
        std::vector<std::string> ourNames, theirNames;
        for (const auto& [name, bytes] : ours)
            ourNames.push_back(name + " " + std::to_string(bytes.size()));
        for (const auto& [name, bytes] : theirs)
            theirNames.push_back(name + " " + std::to_string(bytes.size()));
        ASSERT_EQ(ourNames, theirNames);
        EXPECT_TRUE(ours == theirs);
        EXPECT_EQ(ours.at("sparse.bin").size(), (3u << 20) + 4);
        EXPECT_EQ(ours.at("b"), "x\n");
        EXPECT_EQ(ours.at("man/oshCC.1.gz").size(), 3148u);
        EXPECT_EQ(ours.at("man/oshcc.1.gz").size(), 3147u);
        EXPECT_TRUE(ours.count("back\\slash"));
        EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    }
}

// Python's own test archive, or where the installed Python lacks it one GNU tar writes with
// its hard links (named with and without "./") after a folder whose size field is not 0.
String pythonTestArchive(const TempDir& dir)
{
    const std::string found = runPeer({kPython, "-c", R"(
import os, test
d = os.path.dirname(test.__file__)
for p in (os.path.join(d, 'testtar.tar'), os.path.join(d, 'archivetestdata', 'testtar.tar')):
    if os.path.exists(p):
        print(p, end='')
        break
)"})
                                  .out;
    if (!found.empty())
        return String(found);
    dir.writeBytes("t/ustar/regtype", pattern(7011, 1));
    dir.writeBytes("t/ustar/linktest1/regtype", pattern(7011, 2));
    dir.mkdir("t/ustar/dirtype-with-size");
    dir.mkdir("t/ustar/linktest2");
    fs::create_hard_link(dir.path("t/ustar/regtype").str(), dir.path("t/ustar/lnktype").str());
    fs::create_hard_link(dir.path("t/ustar/linktest1/regtype").str(),
                         dir.path("t/ustar/linktest2/lnktype").str());
    runPeer({"tar", "--format=ustar", "--no-recursion", "-cf", "../testtar.tar", "ustar/regtype",
             "ustar/dirtype-with-size", "ustar/lnktype", "./ustar/linktest1/regtype",
             "./ustar/linktest2/lnktype"},
            dir.path("t").str());
    Bytes archive = readFileBytes(dir.path("testtar.tar"));
    for (std::size_t at = 0; at + kTarBlock <= archive.size(); at += kTarBlock)
        if (std::string(reinterpret_cast<const char*>(&archive[at])) == "ustar/dirtype-with-size/") {
            std::memcpy(&archive[at + 124], "00000000377", 11);
            setChecksum(&archive[at]);
        }
    return dir.writeBytes("testtar-gnu.tar", archive);
}

// A name as Python prints os.fsencode(name).hex(): names may hold bytes of no encoding.
std::string hexOf(const std::string& name)
{
    std::string hex;
    for (const unsigned char c : name)
        hex += String::format("%02x", c).str();
    return hex;
}

// Every member tarfile reads as a file or a hard link is a file of ours with the same bytes,
// and nothing else is.
TEST_F(TarPeer, PythonsTestArchiveAsTarfileReadsIt)
{
    TempDir dir;
    const String archive = pythonTestArchive(dir);
    const std::string listed = runPeer({kPython, "-c", R"(
import os, sys, tarfile, zlib
with tarfile.open(sys.argv[1]) as t:
    for m in t.getmembers():
        if m.isreg() or m.islnk():
            data = t.extractfile(m).read()
            name = '/'.join(p for p in m.name.split('/') if p not in ('', '.'))
            print(os.fsencode(name).hex(), len(data), zlib.crc32(data))
)",
                                        archive.str()})
                                   .out;
    const auto tar = ref_cast<ObjectTar>(parseBytes<ParserTar>(readFileBytes(archive), "testtar.tar"));
    ASSERT_TRUE(tar);
    std::map<std::string, std::string> files;
    filesOf(tar->getRootFileSet(), "", files);
    std::map<std::string, std::string> ours;
    for (const auto& [name, bytes] : files)
        ours[hexOf(name)] = std::to_string(bytes.size()) + " " +
                            std::to_string(binformats::updateCrc32(
                                0, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}));
    std::map<std::string, std::string> theirs;
    for (const std::string& line : lines(listed))
        theirs[line.substr(0, line.find(' '))] = line.substr(line.find(' ') + 1);
    EXPECT_EQ(ours, theirs);
    EXPECT_EQ(ours[hexOf("ustar/lnktype")], ours[hexOf("ustar/regtype")]);
    EXPECT_EQ(ours[hexOf("ustar/linktest2/lnktype")], ours[hexOf("ustar/linktest1/regtype")]);
}

// What we write from such a folder, tar extracts to the same files: every name as the folder
// holds it.
TEST_F(TarPeer, OurArchiveKeepsEveryNameTheFolderHolds)
{
    TempDir dir;
    dir.write("t/back\\slash", "one file");
    dir.write("t/Makefile", "all:\n");
    dir.write("t/makefile", "other:\n");
    dir.write("t/sub\\dir/in.txt", "in a folder with a backslash");
    writeTarFile(diskRoot(dir.path("t")).get(), dir.path("ours.tar"));
    const std::map<std::string, std::string> theirs = extractedFiles(dir, dir.path("ours.tar"));
    EXPECT_EQ(theirs,
              (std::map<std::string, std::string>{{"Makefile", "all:\n"},
                                                  {"back\\slash", "one file"},
                                                  {"makefile", "other:\n"},
                                                  {"sub\\dir/in.txt", "in a folder with a backslash"}}));
}

} // namespace
} // namespace olv::archives
