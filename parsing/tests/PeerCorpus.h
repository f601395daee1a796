// The real code the tokenizers are compared on and timed with, and the outside lexers' side:
// the JDK's src.zip (package openjdk-17-source) for pygments (package python3-pygments, run by
// Debian's own Python), and C and C++ headers of /usr/include for `clang -cc1
// -dump-raw-tokens` (package clang). Shared by the peer tests and the benchmark.
#pragma once

#include "CodeLexemes.h"

#include "testing/Peer.h"

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifndef OLV_PARSING_TESTS_DIR
#error "OLV_PARSING_TESTS_DIR names the folder of java_lexemes.py"
#endif

namespace olv::parsing::testing {

inline constexpr const char* kJdkSourceZip = "/usr/lib/jvm/java-17-openjdk-amd64/lib/src.zip";
using olv::testing::kPython;
inline constexpr const char* kJavaLexemesScript = OLV_PARSING_TESTS_DIR "/java_lexemes.py";

// CRC-32 of the texts joined by 0x1f, as java_lexemes.py computes it.
inline unsigned long crcOf(const std::vector<std::string>& texts)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i)
            crc = crc32(crc, reinterpret_cast<const Bytef*>("\x1f"), 1);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(texts[i].data()), static_cast<uInt>(texts[i].size()));
    }
    return crc;
}

// A fixed sample of a sorted list: every `step`-th entry, the first among them. The peer tests
// check a sample, so that they take seconds; the benchmark reads the whole corpus.
inline std::vector<std::string> everyNth(const std::vector<std::string>& sorted, std::size_t step)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < sorted.size(); i += step)
        out.push_back(sorted[i]);
    return out;
}

// The names of the JDK's Java sources in src.zip, sorted.
inline std::vector<std::string> jdkJavaSources()
{
    std::vector<std::string> names;
    std::istringstream listing(olv::testing::runPeer({"unzip", "-Z1", kJdkSourceZip, "*.java"}).out);
    for (std::string name; std::getline(listing, name);)
        names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

// Unpacks these entries of src.zip below `root`, where pygments reads them.
inline void unpackJdkSources(const std::vector<std::string>& names, const std::string& root)
{
    std::vector<std::string> unzip = {"unzip", "-q", kJdkSourceZip};
    unzip.insert(unzip.end(), names.begin(), names.end());
    unzip.insert(unzip.end(), {"-d", root});
    olv::testing::runPeer(unzip);
}

struct HeaderSet {
    const char* language; // clang's name for it: "c" or "c++"
    std::vector<std::string> files;
};

// The C library's headers and its bits/ folder as C; the C++ library's headers as C++: those
// their packages install, whatever else the machine holds.
inline std::vector<HeaderSet> headerSets()
{
    namespace fs = std::filesystem;
    HeaderSet c{"c", {}};
    for (const std::string& path : olv::testing::packageFiles({"libc6-dev"}, "/usr/include/")) {
        const fs::path file(path);
        if (file.extension() == ".h" &&
            (file.parent_path() == "/usr/include" || path.starts_with("/usr/include/x86_64-linux-gnu/bits/")))
            c.files.push_back(path);
    }
    HeaderSet cpp{"c++", olv::testing::packageFiles({"libstdc++-12-dev"}, "/usr/include/c++/12/")};
    return {c, cpp};
}

// Splits files into about `parts` lists of similar size, for clang runs side by side.
inline std::vector<std::vector<std::string>> splitFiles(const std::vector<std::string>& files, int parts)
{
    std::vector<std::pair<std::uintmax_t, std::string>> sized;
    for (const std::string& f : files)
        sized.emplace_back(std::filesystem::file_size(f), f);
    std::sort(sized.rbegin(), sized.rend());
    std::vector<std::vector<std::string>> lists(static_cast<std::size_t>(std::max(parts, 1)));
    std::vector<std::uintmax_t> load(lists.size());
    for (const auto& [size, f] : sized) {
        const std::size_t i =
            static_cast<std::size_t>(std::min_element(load.begin(), load.end()) - load.begin());
        lists[i].push_back(f);
        load[i] += size;
    }
    return lists;
}

inline std::vector<std::string> clangCommand(const HeaderSet& set, const std::vector<std::string>& files)
{
    std::vector<std::string> argv = {"clang", "-cc1", "-dump-raw-tokens", "-x", set.language};
    argv.insert(argv.end(), files.begin(), files.end());
    return argv;
}

// Adds the words, strings and numbers of a raw-token dump to `out`, by file. A token reads
// `kind 'text'<TAB>flags<TAB>Loc=<path:line:col>`; the text may hold line ends and quotes, the
// flags hold no tab and start with " [" when there are any.
inline void parseRawTokens(const std::string& dump, std::map<std::string, Lexemes>& out)
{
    std::size_t p = 0;
    static constexpr std::string_view kLoc = "\tLoc=</";
    while (p < dump.size()) {
        const std::size_t loc = dump.find(kLoc, p);
        if (loc == std::string::npos)
            break;
        const std::size_t end = dump.find(">\n", loc);
        if (end == std::string::npos)
            break;
        const std::string_view record(dump.data() + p, loc - p);
        const std::string_view where(dump.data() + loc + kLoc.size() - 1, end - loc - kLoc.size() + 1);
        p = end + 2;
        const std::size_t space = record.find(" '");
        if (space == std::string_view::npos)
            continue;
        const std::string_view kind = record.substr(0, space);
        const std::size_t textBegin = space + 2;
        std::size_t textEnd = record.find("'\t [", textBegin);
        if (textEnd == std::string_view::npos)
            textEnd = record.size() >= 2 ? record.size() - 2 : textBegin;
        const std::string_view text = record.substr(textBegin, textEnd - textBegin);
        const std::size_t colon = where.rfind(':', where.rfind(':') - 1);
        Lexemes& lex = out[std::string(where.substr(0, colon))];
        if (kind == "raw_identifier")
            lex.words.emplace_back(text);
        else if (kind == "numeric_constant")
            lex.numbers.emplace_back(text);
        else if (kind.ends_with("string_literal") || kind.ends_with("char_constant"))
            lex.strings.emplace_back(text);
    }
}

// Runs clang over the set, several processes side by side, and reads back its tokens.
inline std::map<std::string, Lexemes> clangLexemes(const HeaderSet& set)
{
    const int parts = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const auto lists = splitFiles(set.files, parts);
    std::vector<olv::testing::PeerResult> results(lists.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < lists.size(); ++i)
        if (!lists[i].empty())
            threads.emplace_back([&, i] {
                try {
                    results[i] = olv::testing::runPeerRaw(clangCommand(set, lists[i]));
                } catch (const std::exception& e) {
                    results[i].exitCode = -1;
                    results[i].err = e.what();
                }
            });
    for (std::thread& t : threads)
        t.join();
    std::map<std::string, Lexemes> out;
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (lists[i].empty())
            continue;
        if (results[i].exitCode != 0)
            throw std::runtime_error("clang failed: " + results[i].err.substr(0, 2000));
        parseRawTokens(results[i].err, out);
        parseRawTokens(results[i].out, out);
    }
    return out;
}

} // namespace olv::parsing::testing
