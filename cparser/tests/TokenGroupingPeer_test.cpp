// Token grouping on real code nobody here wrote: Java files of the JDK's src.zip beside the Java
// lexer of pygments, and the headers of /usr/include (the C library as C; libstdc++ and Qt 6 as
// C++) beside `clang -cc1 -dump-raw-tokens`. Per file, the tokens the C-family parser read,
// each group written back with the brackets its kind leaves out:
// - are the file's significant tokens, one for one (nothing lost, doubled or moved), and so are
//   those of the tree the main parser builds from the file;
// - give the words, strings and numbers the outside lexer gives, apart from the constructs the
//   tokenizers read differently (strings continued over a line end, C++ digit separators) and
//   Java text blocks, which are listed with their reason.
// The corpora are sampled (every 64th Java file, every 16th header, by sorted name) to keep the
// test to seconds; OLV_PEER_FULL_CORPUS=1 in the environment takes every file.
#include "CodeLexemes.h"
#include "GroupedTokens.h"
#include "PeerCorpus.h"

#include "cparser/CParserClasses.h"

#include "parsing/CodeDictionaries.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/RuntimeClasses.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

namespace olv::cparser {
namespace {

using olv::testing::runPeer;
using olv::testing::TempDir;
using namespace olv::parsing::testing;
using namespace olv::cparser::testing;

constexpr std::size_t kJavaStep = 64;
constexpr std::size_t kHeaderStep = 16;

bool fullCorpus()
{
    const char* full = std::getenv("OLV_PEER_FULL_CORPUS");
    return full && std::strcmp(full, "1") == 0;
}

std::vector<std::string> sample(std::vector<std::string> sorted, std::size_t step)
{
    return everyNth(sorted, fullCorpus() ? 1 : step);
}

// Runs fn(i) for i in 0..n-1 on all cores.
template <class Fn>
void forEachIndex(std::size_t n, Fn fn)
{
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
        threads.emplace_back([&] {
            for (std::size_t i; (i = next++) < n;)
                fn(i);
        });
    for (std::thread& t : threads)
        t.join();
}

// What the parser made of one file.
struct FileReading {
    std::string problem; // empty when the tokens written back are the file's
    Lexemes lexemes;
    std::size_t tokens = 0, groups = 0;
};

FileReading readFile(const std::string& path, Lang lang, Family family)
{
    FileReading out;
    const std::vector<std::uint8_t> bytes = readFileBytes(path);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const Ref<TokenizeObject> doc = tokenize(text, lang);
    if (!doc) {
        out.problem = "does not tokenize";
        return out;
    }
    const TokenDictionary& d = *doc->getDictionary();
    std::vector<Token> written;
    try {
        for (const Token t : readAll(*probe(doc.get())))
            expand(t, d, written);
    } catch (const Exception& e) {
        out.problem = e.getMessage().str();
        return out;
    }
    const std::vector<Token> source = significantTokens(*doc->getTokens());
    if (!sameTokensWrittenBack(written, source, &out.problem))
        return out;
    out.tokens = source.size();
    out.groups = static_cast<std::size_t>(d.getGroupCount());
    // The main parser reads the file; a tree of runs alone holds the same tokens, statement by
    // statement and block by block.
    try {
        const Ref<codemodel::ObjectFileBlock> file = parseFile(doc.get());
        if (holdsRunsOnly(file.get()) &&
            !sameTokensWrittenBack(treeTokens(file.get(), d), source, &out.problem)) {
            out.problem = "in the parsed tree: " + out.problem;
            return out;
        }
    } catch (const Exception& e) {
        out.problem = "parsing: " + e.getMessage().str();
        return out;
    }
    // The reading's tokens are the file's significant tokens one for one; set back between the
    // blanks and line ends of the file (which decide where a number or a literal suffix ends),
    // their words, strings and numbers are those of the whole token array.
    out.lexemes = collectLexemes(d, doc->getTokens()->tokens(), text, family);
    return out;
}

std::string firstDifference(const char* what, const std::vector<std::string>& ours,
                            const std::vector<std::string>& theirs)
{
    std::size_t i = 0;
    while (i < ours.size() && i < theirs.size() && ours[i] == theirs[i])
        ++i;
    if (i == ours.size() && i == theirs.size())
        return {};
    return std::string(what) + " " + std::to_string(i) + ": here \"" +
           (i < ours.size() ? ours[i] : "(none)") + "\", there \"" +
           (i < theirs.size() ? theirs[i] : "(none)") + "\"; ";
}

std::string listed(const std::vector<std::string>& failures)
{
    std::string text = std::to_string(failures.size()) + " files differ:";
    for (std::size_t i = 0; i < failures.size() && i < 20; ++i)
        text += "\n  " + failures[i];
    return text;
}

class TokenGroupingPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerParserClasses();
    }
};

TEST_F(TokenGroupingPeer, JdkSourcesAgreeWithPygmentsJavaLexer)
{
    TempDir dir;
    const std::string root = dir.path("src").str();
    String keywordList;
    for (const Ref<Keyword>& k : make<parsing::TokenDictionaryJava>()->getKeywords()->getEntries())
        keywordList += k->getText() + "\n";
    const std::string keywordFile = dir.write("keywords.txt", keywordList).str();

    const std::vector<std::string> rels = sample(jdkJavaSources(), kJavaStep);
    unpackJdkSources(rels, root);

    olv::testing::PeerResult pygments;
    std::thread lexer([&] {
        try {
            pygments = olv::testing::runPeerRaw({kPython, kJavaLexemesScript, root, keywordFile});
        } catch (const std::exception& e) {
            pygments.err = e.what();
        }
    });
    std::vector<FileReading> readings(rels.size());
    forEachIndex(rels.size(), [&](std::size_t i) {
        readings[i] = readFile(root + "/" + rels[i], Lang::Java, Family::Java);
    });
    lexer.join();
    ASSERT_EQ(pygments.exitCode, 0) << pygments.err;

    std::vector<std::string> failures, textBlocks;
    std::size_t files = 0, tokens = 0, groups = 0;
    std::istringstream lines(pygments.out);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');)
            f.push_back(field);
        if (f.empty() || f[0] == "#class")
            continue; // words whose class differs: the tokenizer's peer test judges them
        ASSERT_EQ(f.size(), 10u) << line;
        const auto at = std::lower_bound(rels.begin(), rels.end(), f[0]);
        ASSERT_TRUE(at != rels.end() && *at == f[0]) << f[0];
        const FileReading& r = readings[static_cast<std::size_t>(at - rels.begin())];
        ++files;
        if (!r.problem.empty()) {
            failures.push_back(f[0] + ": " + r.problem);
            continue;
        }
        tokens += r.tokens;
        groups += r.groups;
        const Lexemes& ours = r.lexemes;
        const auto same = [](const std::vector<std::string>& texts, const std::string& count,
                             const std::string& crc) {
            return std::to_string(texts.size()) == count && std::to_string(crcOf(texts)) == crc;
        };
        if (same(ours.words, f[1], f[2]) && same(ours.strings, f[4], f[5]) && same(ours.numbers, f[6], f[7]))
            continue;
        // Files with a text block are listed apart rather than failed.
        if (f[8] != "-")
            textBlocks.push_back(f[0]);
        else
            failures.push_back(f[0] + ": words, strings or numbers differ from pygments");
    }
    std::cout << "Java: " << files << " files, " << tokens << " significant tokens in " << groups
              << " groups; " << textBlocks.size() << " files with text blocks differ\n";
    EXPECT_EQ(files, rels.size());
    EXPECT_GT(files, fullCorpus() ? 15000u : 200u);
    EXPECT_TRUE(failures.empty()) << listed(failures);
}

// The C library's headers as C; libstdc++'s and Qt 6's (of the Qt packages scripts/setup
// installs) as C++.
std::vector<HeaderSet> headerCorpus()
{
    std::vector<HeaderSet> sets = headerSets();
    HeaderSet qt{"c++", {}};
    for (const std::string& path : olv::testing::setupPackageFiles("/usr/include/x86_64-linux-gnu/qt6/"))
        if (path.ends_with(".h"))
            qt.files.push_back(path);
    sets.push_back(qt);
    for (HeaderSet& set : sets)
        set.files = sample(set.files, kHeaderStep);
    return sets;
}

TEST_F(TokenGroupingPeer, SystemHeadersAgreeWithClangRawTokens)
{
    for (const HeaderSet& set : headerCorpus()) {
        SCOPED_TRACE(set.language);
        ASSERT_GT(set.files.size(), 20u);
        const Lang lang = set.language == std::string("c") ? Lang::C : Lang::Cpp;
        const Family family = lang == Lang::C ? Family::C : Family::Cpp;
        std::map<std::string, Lexemes> clang;
        std::thread lexer([&] { clang = clangLexemes(set); });
        std::vector<FileReading> readings(set.files.size());
        forEachIndex(set.files.size(),
                     [&](std::size_t i) { readings[i] = readFile(set.files[i], lang, family); });
        lexer.join();

        std::vector<std::string> failures;
        std::map<std::string, std::vector<std::string>> explained;
        std::size_t tokens = 0, groups = 0;
        for (std::size_t i = 0; i < set.files.size(); ++i) {
            const std::string& path = set.files[i];
            const FileReading& r = readings[i];
            if (!r.problem.empty()) {
                failures.push_back(path + ": " + r.problem);
                continue;
            }
            tokens += r.tokens;
            groups += r.groups;
            const auto it = clang.find(path);
            const Lexemes none;
            const Lexemes& theirs = it == clang.end() ? none : it->second;
            const std::string problem = firstDifference("word", r.lexemes.words, theirs.words) +
                                        firstDifference("string", r.lexemes.strings, theirs.strings) +
                                        firstDifference("number", r.lexemes.numbers, theirs.numbers);
            if (problem.empty())
                continue;
            if (r.lexemes.continuedStrings)
                explained["a string continued over its row's end by a backslash"].push_back(path);
            else if (r.lexemes.digitSeparators)
                explained["digit separators (1'000) read as character literals"].push_back(path);
            else
                failures.push_back(path + ": " + problem);
        }
        std::cout << set.language << ": " << set.files.size() << " files, " << tokens
                  << " significant tokens in " << groups << " groups\n";
        for (const auto& [reason, paths] : explained)
            std::cout << "  " << paths.size() << " files differ by " << reason << "\n";
        EXPECT_TRUE(failures.empty()) << listed(failures);
    }
}

} // namespace
} // namespace olv::cparser
