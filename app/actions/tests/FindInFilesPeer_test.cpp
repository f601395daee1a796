// Find in files against grep and ripgrep (packages grep and ripgrep) on real trees nobody here
// wrote: a copy of the system's C headers (those of packages libc6-dev and linux-libc-dev, as
// /usr/include holds them) and a fixed sample of the JDK's sources from src.zip (package
// openjdk-17-source), with a Latin-1 file, a UTF-8 file and a file with a NUL after 10 KiB
// beside them. With whole words off, the (file, line) places of the hits equal those grep -F
// and rg -F print, case-insensitive ones grep -iF's, and the count grep -oF's.
#include "app/actions/FileActions.h"
#include "app/actions/FindInFiles.h"

#include "parsing/ParsingClasses.h"
#include "parsing/TextTokenizers.h"
#include "workspace/WorkspaceClasses.h"

#include "platform/runtime/RuntimeClasses.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace olv::app {
namespace {

using olv::testing::runPeer;
using olv::testing::runPeerRaw;
using olv::testing::TempDir;
using Places = std::set<std::string>;

constexpr const char* kJdkSourceZip = "/usr/lib/jvm/java-17-openjdk-amd64/lib/src.zip";
// Every n-th entry of src.zip: a sample of some thousand files that takes seconds to search.
constexpr std::size_t kJdkStep = 6;

// "path:line" of each line a tool printed with --null: "path\0line:text".
Places toolPlaces(const std::string& out)
{
    Places places;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t nul = line.find('\0');
        if (nul == std::string::npos)
            continue;
        const std::size_t colon = line.find(':', nul + 1);
        places.insert(line.substr(0, nul) + ":" + line.substr(nul + 1, colon - nul - 1));
    }
    return places;
}

struct OurRun {
    Places places;
    long long hits = 0;
};

// A file of a walk: opened by name inside its folder, as the program opens it.
struct WalkedFile {
    std::shared_ptr<const WalkedFolder> folder;
    String name;
};

// Our search over the walk's files, on a few threads.
OurRun ours(const std::vector<WalkedFile>& files, const FileFinder& finder)
{
    const unsigned threads = std::max(2u, std::thread::hardware_concurrency());
    std::vector<OurRun> parts(threads);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (std::size_t i = t; i < files.size(); i += threads)
                for (const FindHit& hit : finder.searchFile(*files[i].folder, files[i].name).hits) {
                    parts[t].places.insert(files[i].folder->pathOf(files[i].name).str() + ":" +
                                           std::to_string(hit.line));
                    ++parts[t].hits;
                }
        });
    for (std::thread& w : workers)
        w.join();
    OurRun all;
    for (OurRun& part : parts) {
        all.places.merge(part.places);
        all.hits += part.hits;
    }
    return all;
}

std::vector<WalkedFile> walkedFiles(const String& folder)
{
    std::vector<WalkedFile> files;
    FolderWalk walk;
    walk.visit = [&](const std::shared_ptr<const WalkedFolder>& in, const std::vector<String>& names) {
        for (const String& name : names)
            files.push_back({in, name});
        return true;
    };
    walkFindFolder(folder, true, walk);
    return files;
}

// The differences, a few of each side, for a failure's message.
std::string difference(const Places& ours, const Places& theirs)
{
    std::string out;
    int shown = 0;
    for (const std::string& p : ours)
        if (!theirs.count(p) && shown++ < 5)
            out += "  only ours: " + p + "\n";
    shown = 0;
    for (const std::string& p : theirs)
        if (!ours.count(p) && shown++ < 5)
            out += "  only the tool's: " + p + "\n";
    return out;
}

class FindInFilesPeer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        registerRuntimeClasses();
        workspace::registerWorkspaceClasses();
        parsing::registerParsingClasses();
        // Files of kinds without a tokenizer of their own are read with the plain-text one.
        parsing::registerTextTokenizers();
        s_jdk = new TempDir;
        // The C headers, copied: /usr/include holds those of whatever else the machine installed.
        const std::string include = "/usr/include/";
        for (const std::string& path : olv::testing::packageFiles({"libc6-dev", "linux-libc-dev"}, include))
            if (path.ends_with(".h")) {
                const std::filesystem::path copy =
                    s_jdk->path("include").str() + "/" + path.substr(include.size());
                std::filesystem::create_directories(copy.parent_path());
                std::filesystem::copy_file(path, copy);
            }
        // The sample of src.zip, and the files of other encodings beside it.
        std::vector<std::string> names;
        std::istringstream listing(runPeer({"unzip", "-Z1", kJdkSourceZip}).out);
        for (std::string name; std::getline(listing, name);)
            if (!name.empty() && name.back() != '/')
                names.push_back(name);
        std::sort(names.begin(), names.end());
        std::vector<std::string> unzip = {"unzip", "-q", kJdkSourceZip};
        for (std::size_t i = 0; i < names.size(); i += kJdkStep)
            unzip.push_back(names[i]);
        unzip.insert(unzip.end(), {"-d", s_jdk->path("jdk").str()});
        runPeer(unzip);
        s_jdk->write("jdk/encodings/latin1.txt", "size_t caf\xe9 in Latin-1\nreentrant \xe0 la carte\n");
        s_jdk->write("jdk/encodings/utf8.txt", "size_t caf\xc3\xa9 in UTF-8\nREENTRANT na\xc3\xafve\n");
        std::vector<std::uint8_t> late(10 * 1024 + 100, 'x');
        const std::string hit = "\nsize_t reentrant\n";
        std::copy(hit.begin(), hit.end(), late.begin() + 100);
        late[10 * 1024 + 50] = 0;
        s_jdk->writeBytes("jdk/encodings/nul-after-10k.txt", late);
    }
    static void TearDownTestSuite()
    {
        delete s_jdk;
        s_jdk = nullptr;
    }

    static TempDir* s_jdk;
};

TempDir* FindInFilesPeer::s_jdk = nullptr;

TEST_F(FindInFilesPeer, HitsAreTheLinesGrepAndRipgrepPrint)
{
    struct Key {
        const char* text; // what is typed
        const char* key;  // what the tools search: the text's first token
        bool counted;     // the key cannot overlap itself, so grep -o counts every hit
        bool word;        // a word: whole words find what grep -w finds
    };
    const Key keys[] = {
        {"size_t", "size_t", true, true},
        {"reentrant", "reentrant", true, true}, // mostly in comments
        {"+", "+", true, false},                // a regex character, searched as text
        {"size_t+1", "size_t", true, false},    // several tokens: the first
        {"zqxjvwqk", "zqxjvwqk", true, false},  // nowhere
    };
    const TokenizerFactory tokenizers = tokenizersOf(make<TokenizeAction>(nullptr));
    const std::vector<std::pair<std::string, std::string>> env = {{"LC_ALL", "C"}};
    // Each search of the tools runs once: typed texts that start with the same token ask them
    // the same.
    std::map<std::vector<std::string>, std::string> searched;
    const auto tool = [&](const std::vector<std::string>& argv) -> const std::string& {
        const auto [found, added] = searched.try_emplace(argv);
        if (added)
            found->second = runPeerRaw(argv, {}, env).out;
        return found->second;
    };
    for (const String& root : {s_jdk->path("include"), s_jdk->path("jdk")}) {
        const std::vector<WalkedFile> files = walkedFiles(root);
        ASSERT_GT(files.size(), 1000u) << root.str();
        for (const Key& k : keys) {
            SCOPED_TRACE(root.str() + " " + k.text);
            const OurRun exact = ours(files, FileFinder(k.text, true, false, tokenizers));
            const Places grep = toolPlaces(tool({"grep", "-rnIF", "--null", "--", k.key, root.str()}));
            EXPECT_EQ(exact.places, grep) << difference(exact.places, grep);
            const Places rg =
                toolPlaces(tool({"rg", "-nF", "-uu", "--null", "--no-heading", "--", k.key, root.str()}));
            EXPECT_EQ(exact.places, rg) << difference(exact.places, rg);

            const OurRun folded = ours(files, FileFinder(k.text, false, false, tokenizers));
            const Places grepI = toolPlaces(tool({"grep", "-rnIiF", "--null", "--", k.key, root.str()}));
            EXPECT_EQ(folded.places, grepI) << difference(folded.places, grepI);

            if (k.word) {
                const OurRun words = ours(files, FileFinder(k.text, true, true, tokenizers));
                const Places grepW = toolPlaces(tool({"grep", "-rnwIF", "--null", "--", k.key, root.str()}));
                EXPECT_EQ(words.places, grepW) << difference(words.places, grepW);
            }
            if (k.counted) {
                const std::string& only = tool({"grep", "-rnoIF", "--", k.key, root.str()});
                EXPECT_EQ(exact.hits, static_cast<long long>(std::count(only.begin(), only.end(), '\n')));
            }
        }
    }
}

} // namespace
} // namespace olv::app
