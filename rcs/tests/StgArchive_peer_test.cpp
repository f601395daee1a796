// Compound-file archives converted from archives GNU RCS makes at test time, checked with
// tools nobody here wrote: olefile (python3-olefile) lists and reads the compound file, the
// stored texts are compared with the delta texts GNU wrote, co rebuilds every revision, and
// the archive converted back to RCS text gives the same rlog, co and rcsdiff as the original.
#include "rcs/tests/RcsPeerSupport.h"
#include "rcs/tests/StgTestSupport.h"

#include "testing/Peer.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

namespace olv::rcs {
namespace {

using namespace std::string_literals;
using testing::ArchiveFolder;
using testing::OpenArchive;
using testing::RcsWork;

// The stored texts of a GNU archive by revision, read from its file: after the description,
// each revision's number, its log and its text, "@@" standing for "@".
std::map<std::string, std::string> gnuDeltaTexts(const std::string& archive)
{
    std::size_t pos = archive.find("\ndesc\n");
    EXPECT_NE(pos, std::string::npos);
    const auto skipBlanks = [&] {
        while (pos < archive.size() && std::isspace(static_cast<unsigned char>(archive[pos])))
            ++pos;
    };
    const auto word = [&] {
        skipBlanks();
        const std::size_t start = pos;
        while (pos < archive.size() && !std::isspace(static_cast<unsigned char>(archive[pos])))
            ++pos;
        return archive.substr(start, pos - start);
    };
    const auto atString = [&] {
        skipBlanks();
        EXPECT_EQ(archive[pos], '@');
        std::string text;
        for (++pos; pos < archive.size(); ++pos) {
            if (archive[pos] == '@') {
                if (pos + 1 < archive.size() && archive[pos + 1] == '@') {
                    text += '@';
                    ++pos;
                    continue;
                }
                ++pos;
                break;
            }
            text += archive[pos];
        }
        return text;
    };
    pos += 6;
    atString();
    std::map<std::string, std::string> texts;
    for (skipBlanks(); pos < archive.size(); skipBlanks()) {
        const std::string revision = word();
        EXPECT_EQ(word(), "log");
        atString();
        EXPECT_EQ(word(), "text");
        texts[revision] = atString();
    }
    return texts;
}

struct OleStream {
    std::int64_t size = 0;
    std::string bytes;
};

// The streams olefile finds in the root storage: their sizes and their bytes, inflated by
// Python's zlib when the file says its streams are deflated.
std::map<std::string, OleStream> readWithOlefile(const String& file, const String& folder)
{
    static const char* const script = R"(
import olefile, os, sys, zlib
ole = olefile.OleFileIO(sys.argv[1])
compressed = ole.dll_version == 9
for entry in ole.listdir(streams=True, storages=True):
    name = '/'.join(entry)
    data = ole.openstream(name).read() if ole.get_type(name) == olefile.STGTY_STREAM else b''
    if compressed and data:
        data = zlib.decompress(data)
    with open(os.path.join(sys.argv[2], '%d' % len(os.listdir(sys.argv[2]))), 'wb') as f:
        f.write(data)
    print('%s\t%d' % (name, ole.get_size(name)))
)";
    const String out = folder + "/olefile";
    globalFileSystem().makeDirectories(out);
    const auto result = olv::testing::runPeer({olv::testing::kPython, "-c", script, file.str(), out.str()});
    std::map<std::string, OleStream> streams;
    std::istringstream lines(result.out);
    int index = 0;
    for (std::string line; std::getline(lines, line); ++index) {
        const std::size_t tab = line.find('\t');
        OleStream& s = streams[line.substr(0, tab)];
        s.size = std::stoll(line.substr(tab + 1));
        s.bytes = testing::fileText(out + "/" + String::valueOf(index));
    }
    return streams;
}

std::vector<std::string> sample(const std::vector<std::string>& revisions, std::size_t step)
{
    std::vector<std::string> picked;
    for (std::size_t i = 0; i < revisions.size(); i += step)
        picked.push_back(revisions[i]);
    if (!revisions.empty() && picked.back() != revisions.back())
        picked.push_back(revisions.back());
    return picked;
}

std::string co(const RcsWork& w, const std::string& name, const std::string& revision)
{
    return w.run({"co", "-q", "-p", "-ko", "-r" + revision, "RCS/" + name + ",v"});
}

olv::testing::PeerResult rcsdiff(const RcsWork& w, const std::string& name, const std::string& from,
                                 const std::string& to)
{
    return olv::testing::runPeerRaw({"rcsdiff", "-q", "-ko", "-r" + from, "-r" + to, "RCS/" + name + ",v"},
                                    w.path(), testing::kAlice);
}

// The checks of one GNU archive of the work folder, every `step`-th revision compared with the
// peers (each is still rebuilt here).
void checkArchive(const RcsWork& gnu, const std::string& name, std::size_t step = 1)
{
    SCOPED_TRACE(name);
    ArchiveFolder folder;
    const std::string original = gnu.archive(name);
    folder.file("f,v", &original);
    folder.convert("f,v", "f.stg", ArchiveFormat::CompoundFile);
    OpenArchive stg(folder.open("f.stg"));
    const std::vector<std::string> revisions = stg.revisions();

    // olefile: exactly "DeltaArchive" and a stream per revision, of our sizes, with the delta
    // texts GNU wrote.
    const auto ole = readWithOlefile(folder.path("f.stg"), folder.path(""));
    std::set<std::string> expectedNames(revisions.begin(), revisions.end());
    expectedNames.insert("DeltaArchive");
    std::set<std::string> names;
    for (const auto& [n, s] : ole)
        names.insert(n);
    EXPECT_EQ(names, expectedNames);
    const Ref<archives::ObjectStg> file = archives::openStgFile(folder.path("f.stg"));
    archives::RootStgFileSet* root = file->getRootFileSet();
    for (int i = 0; i < root->getFileCount(); ++i) {
        const std::string n = root->getFile(i)->getFileName().str();
        ASSERT_TRUE(ole.count(n)) << n;
        EXPECT_EQ(ole.at(n).size, root->getFile(i)->getSize()) << n;
    }
    const auto gnuTexts = gnuDeltaTexts(original);
    EXPECT_EQ(gnuTexts.size(), revisions.size());
    for (const auto& [revision, text] : gnuTexts)
        EXPECT_TRUE(ole.count(revision) && ole.at(revision).bytes == text) << revision;

    // Every revision rebuilt from the compound file is co's.
    const auto texts = stg.texts();
    for (const std::string& revision : sample(revisions, step))
        EXPECT_EQ(texts.at(revision), co(gnu, name, revision)) << revision;

    // Back to RCS text: GNU reads the same history from it.
    RcsWork back;
    folder.convert("f.stg", String(back.archivePath(name)), ArchiveFormat::RcsText);
    EXPECT_EQ(back.run({"rlog", "RCS/" + name + ",v"}), gnu.run({"rlog", "RCS/" + name + ",v"}));
    for (const std::string& revision : sample(revisions, step))
        EXPECT_EQ(co(back, name, revision), co(gnu, name, revision)) << revision;
    for (const std::string& revision : sample(revisions, step)) {
        // A revision against the one it is rebuilt from.
        const Ref<LinkedListObject> chain = testing::chainTo(*stg.archive, revision);
        const Delta* from = chain->size() >= 2 ? chain->getAs<Delta>(chain->size() - 2) : nullptr;
        if (!from)
            continue;
        const auto theirs = rcsdiff(gnu, name, from->toString().str(), revision);
        const auto ours = rcsdiff(back, name, from->toString().str(), revision);
        EXPECT_EQ(ours.exitCode, theirs.exitCode) << revision;
        EXPECT_EQ(ours.out, theirs.out) << revision;
    }

    // Compound to compound and back to RCS: co still gives every revision.
    RcsWork again;
    folder.convert("f.stg", "g.stg", ArchiveFormat::CompoundFile);
    folder.convert("g.stg", String(again.archivePath(name)), ArchiveFormat::RcsText);
    for (const std::string& revision : sample(revisions, step))
        EXPECT_EQ(co(again, name, revision), co(gnu, name, revision)) << revision;
}

TEST(StgArchivePeer, BranchesSymbolsLocksAndAccessList)
{
    RcsWork w;
    testing::makeBranchyArchive(w);
    checkArchive(w, "f.c");
}

TEST(StgArchivePeer, AtSignsNulCrLfAndNoFinalLineEnd)
{
    RcsWork w;
    w.write("crlf.txt", "one\r\ntwo @ x\r\n");
    w.run({"ci", "-q", "-l", "-i", "-t-with @ sign", "-mone @", "crlf.txt"});
    w.write("crlf.txt", "one\r\nTWO\r\nthree @@\r\n");
    w.run({"ci", "-q", "-l", "-mtwo", "crlf.txt"});
    w.write("crlf.txt", "one\r\nno end\r");
    w.run({"ci", "-q", "-mthree", "crlf.txt"});
    checkArchive(w, "crlf.txt");

    std::string binary = "a\0b\r\nc\xff\n@@ \x01\n\r"s;
    w.write("bin.dat", binary);
    w.run({"ci", "-q", "-i", "-t-", "-mone", "bin.dat"});
    w.run({"rcs", "-q", "-kb", "bin.dat"});
    w.run({"co", "-q", "-l", "bin.dat"});
    binary[3] = '\0';
    w.write("bin.dat", binary + "\0tail"s);
    w.run({"ci", "-q", "-mtwo", "bin.dat"});
    checkArchive(w, "bin.dat");

    w.write("n.txt", "first\nno end");
    w.run({"ci", "-q", "-l", "-i", "-t-", "-mone", "n.txt"});
    w.write("n.txt", "first\nsecond\nstill no end");
    w.run({"ci", "-q", "-mtwo", "n.txt"});
    checkArchive(w, "n.txt");
}

TEST(StgArchivePeer, ThreeHundredRevisions)
{
    RcsWork w;
    testing::makeLongArchive(w, "big.txt", 30, 300);
    // co, rcsdiff and the conversions back run on a fixed sample of revisions.
    checkArchive(w, "big.txt", 23);
}

} // namespace
} // namespace olv::rcs
