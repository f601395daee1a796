// Real code nobody here wrote, read by the code tokenizers and by outside lexers: every Java
// file of the JDK's src.zip beside the Java lexer of pygments, and the C and C++ headers of
// /usr/include beside `clang -cc1 -dump-raw-tokens`. Per file the words (keywords and names),
// strings and numbers must agree in order and text; every file must also tokenize back into
// its own bytes.
#include "CodeLexemes.h"
#include "PeerCorpus.h"

#include "parsing/CodeDictionaries.h"
#include "parsing/CodeTokenizers.h"
#include "parsing/ParsingClasses.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/TokenizeObject.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace olv::parsing {
namespace {

using olv::testing::runPeer;
using olv::testing::TempDir;
using namespace olv::parsing::testing;

// The document's tokens, after checking that the tokenizer read every byte.
Ref<TokenizeObject> tokenizeFile(const std::vector<std::uint8_t>& bytes, Ref<Tokenizer> tokenizer,
                                 bool& intact)
{
    auto doc = make<TokenizeObject>();
    auto in = make<MemoryInputStream>(bytes);
    intact = doc->tokenizeFile(in.get(), tokenizer.get()) >= 0;
    if (!intact)
        return doc;
    std::size_t at = 0;
    for (const Token t : *doc->getTokens()) {
        const std::string_view text = doc->getDictionary()->getText(t);
        if (text.empty() || at + text.size() > bytes.size() ||
            std::memcmp(text.data(), bytes.data() + at, text.size())) {
            intact = false;
            return doc;
        }
        at += text.size();
    }
    intact = at == bytes.size();
    return doc;
}

// The first place where two lists of texts differ, for the failure message.
std::string firstDifference(const char* what, const std::vector<std::string>& ours,
                            const std::vector<std::string>& theirs)
{
    std::size_t i = 0;
    while (i < ours.size() && i < theirs.size() && ours[i] == theirs[i])
        ++i;
    if (i == ours.size() && i == theirs.size())
        return {};
    std::ostringstream s;
    s << what << " " << i << " of " << ours.size() << " here, " << theirs.size() << " there: here \""
      << (i < ours.size() ? ours[i] : "(none)") << "\", there \""
      << (i < theirs.size() ? theirs[i] : "(none)") << "\"";
    return s.str();
}

std::string listed(const std::vector<std::string>& failures)
{
    std::string text = std::to_string(failures.size()) + " files differ:";
    for (std::size_t i = 0; i < failures.size() && i < 20; ++i)
        text += "\n  " + failures[i];
    return text;
}

// --- Java against pygments ----------------------------------------------------------------

// Word classes that differ between pygments and the Java dictionary, and why. Any other
// difference fails the test.
bool explainedClassDifference(const std::string& word, const std::string& pygments,
                              const std::set<std::string>& ours, const char*& reason)
{
    static const std::set<std::string> newerJavaWords = {"assert", "const",   "enum", "finally",  "record",
                                                         "sealed", "permits", "var",  "volatile", "yield"};
    if (pygments == "keyword" && newerJavaWords.count(word)) {
        reason = "Java word the Java dictionary does not hold";
        return true;
    }
    if ((pygments == "attribute" || pygments == "annotation" || pygments == "namespace") &&
        ours.count(word)) {
        reason = "keyword after \".\" or \"@\" (Foo.class, Outer.this, @interface), a name to pygments";
        return true;
    }
    if ((pygments == "name" || pygments == "class") && (word == "signed" || word == "unsigned")) {
        reason = "C word of the shared primitive-type group, a name in Java sources";
        return true;
    }
    return false;
}

TEST(CodeTokenizersPeer, JdkSourcesAgreeWithPygmentsJavaLexer)
{
    registerRuntimeClasses();
    registerParsingClasses();
    TempDir dir;
    const String root = dir.path("src");
    runPeer({"unzip", "-q", kJdkSourceZip, "*.java", "-d", root.str()});
    std::set<std::string> javaKeywords;
    String keywordList;
    for (const Ref<Keyword>& k : make<TokenDictionaryJava>()->getKeywords()->getEntries()) {
        javaKeywords.insert(k->getText().str());
        keywordList += k->getText() + "\n";
    }
    const String keywordFile = dir.write("keywords.txt", keywordList);
    const auto pyg = runPeer({kPython, kJavaLexemesScript, root.str(), keywordFile.str()});
    ASSERT_EQ(pyg.exitCode, 0);

    std::istringstream lines(pyg.out);
    std::string line;
    int files = 0, textBlockFiles = 0, pygmentsErrorFiles = 0;
    long long bytes = 0, words = 0, keywords = 0, strings = 0, numbers = 0;
    std::vector<std::string> failures;
    std::map<std::string, std::vector<std::string>> classDifferences;
    while (std::getline(lines, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');)
            f.push_back(field);
        if (!f.empty() && f[0] == "#class") {
            ASSERT_EQ(f.size(), 4u) << line;
            const char* reason = nullptr;
            EXPECT_TRUE(explainedClassDifference(f[1], f[2], javaKeywords, reason))
                << "\"" << f[1] << "\" is a keyword on one side only (pygments: " << f[2] << ", " << f[3]
                << " times)";
            classDifferences[reason ? reason : "unexplained"].push_back(f[1] + " (" + f[2] + ") " + f[3]);
            continue;
        }
        ASSERT_EQ(f.size(), 10u) << line;
        const std::string& rel = f[0];
        const std::vector<std::uint8_t> source = readFileBytes((root + "/" + String(rel)).str());
        bool intact = false;
        const Ref<TokenizeObject> doc = tokenizeFile(source, make<LineTokenizerJava>(), intact);
        ++files;
        bytes += static_cast<long long>(source.size());
        if (!intact) {
            failures.push_back(rel + ": does not tokenize back into its bytes");
            continue;
        }
        std::vector<std::pair<std::size_t, std::size_t>> textBlocks;
        if (f[8] != "-") {
            ++textBlockFiles;
            std::istringstream ranges(f[8]);
            for (std::string r; std::getline(ranges, r, ',');)
                textBlocks.emplace_back(std::stoull(r.substr(0, r.find('-'))),
                                        std::stoull(r.substr(r.find('-') + 1)));
        }
        pygmentsErrorFiles += f[9] != "0";
        const std::string_view text(reinterpret_cast<const char*>(source.data()), source.size());
        const Lexemes ours =
            collectLexemes(*doc->getDictionary(), doc->getTokens()->tokens(), text, Family::Java, textBlocks);
        words += static_cast<long long>(ours.words.size());
        keywords += ours.keywords;
        strings += static_cast<long long>(ours.strings.size());
        numbers += static_cast<long long>(ours.numbers.size());
        std::string problem;
        if (ours.misaligned)
            problem += " text block not aligned;";
        if (std::to_string(ours.words.size()) != f[1] || std::to_string(crcOf(ours.words)) != f[2])
            problem += " words " + std::to_string(ours.words.size()) + " against " + f[1] + ";";
        if (std::to_string(ours.keywords) != f[3])
            problem += " keywords " + std::to_string(ours.keywords) + " against " + f[3] + ";";
        if (std::to_string(ours.strings.size()) != f[4] || std::to_string(crcOf(ours.strings)) != f[5])
            problem += " strings " + std::to_string(ours.strings.size()) + " against " + f[4] + ";";
        if (std::to_string(ours.numbers.size()) != f[6] || std::to_string(crcOf(ours.numbers)) != f[7])
            problem += " numbers " + std::to_string(ours.numbers.size()) + " against " + f[6] + ";";
        if (problem.empty())
            continue;
        // Say where, for the first few.
        if (failures.size() < 5) {
            const auto detail = runPeer({kPython, kJavaLexemesScript, root.str(), keywordFile.str(), rel});
            Lexemes theirs;
            std::istringstream items(detail.out);
            for (std::string item; std::getline(items, item);) {
                const auto tab = item.find('\t');
                const std::string kind = item.substr(0, tab);
                const std::string escaped = item.substr(tab + 1, item.rfind('\t') - tab - 1);
                std::string value;
                for (std::size_t p = 0; p < escaped.size(); ++p) {
                    if (escaped[p] == '\\' && p + 1 < escaped.size())
                        value += escaped[++p] == 'n' ? '\n' : escaped[p];
                    else
                        value += escaped[p];
                }
                (kind == "w"   ? theirs.words
                 : kind == "s" ? theirs.strings
                 : kind == "n" ? theirs.numbers
                               : theirs.words)
                    .push_back(kind == "e" ? "(error " + value + ")" : value);
            }
            problem += " " + firstDifference("word", ours.words, theirs.words) + " " +
                       firstDifference("string", ours.strings, theirs.strings) + " " +
                       firstDifference("number", ours.numbers, theirs.numbers);
        }
        failures.push_back(rel + ":" + problem);
    }

    std::cout << "Java: " << files << " files, " << bytes << " bytes: " << words << " words (" << keywords
              << " keywords), " << strings << " strings, " << numbers << " numbers; " << textBlockFiles
              << " files with text blocks, " << pygmentsErrorFiles
              << " files where pygments reports errors\n";
    for (const auto& [reason, list] : classDifferences) {
        std::cout << "  keyword on one side only, " << reason << ":";
        for (const std::string& w : list)
            std::cout << " " << w;
        std::cout << "\n";
    }
    EXPECT_GT(files, 15000);
    EXPECT_TRUE(failures.empty()) << listed(failures);
}

// --- C and C++ against clang --------------------------------------------------------------

TEST(CodeTokenizersPeer, SystemHeadersAgreeWithClangRawTokens)
{
    registerRuntimeClasses();
    registerParsingClasses();
    for (const HeaderSet& set : headerSets()) {
        SCOPED_TRACE(set.language);
        ASSERT_GT(set.files.size(), 100u);
        const std::map<std::string, Lexemes> clang = clangLexemes(set);
        std::vector<std::string> failures;
        std::map<std::string, std::vector<std::string>> explained;
        long long bytes = 0, words = 0, keywords = 0, strings = 0, numbers = 0;
        for (const std::string& path : set.files) {
            const std::vector<std::uint8_t> source = readFileBytes(path);
            bytes += static_cast<long long>(source.size());
            bool intact = false;
            Ref<Tokenizer> tokenizer = set.language == std::string("c")
                                           ? Ref<Tokenizer>(make<LineTokenizerC>())
                                           : Ref<Tokenizer>(make<LineTokenizerCpp>());
            const Ref<TokenizeObject> doc = tokenizeFile(source, tokenizer, intact);
            if (!intact) {
                failures.push_back(path + ": does not tokenize back into its bytes");
                continue;
            }
            const std::string_view text(reinterpret_cast<const char*>(source.data()), source.size());
            const Family family = set.language == std::string("c") ? Family::C : Family::Cpp;
            const Lexemes ours =
                collectLexemes(*doc->getDictionary(), doc->getTokens()->tokens(), text, family);
            words += static_cast<long long>(ours.words.size());
            keywords += ours.keywords;
            strings += static_cast<long long>(ours.strings.size());
            numbers += static_cast<long long>(ours.numbers.size());
            const auto it = clang.find(path);
            const Lexemes empty;
            const Lexemes& theirs = it == clang.end() ? empty : it->second;
            const std::string problem = firstDifference("word", ours.words, theirs.words) + " " +
                                        firstDifference("string", ours.strings, theirs.strings) + " " +
                                        firstDifference("number", ours.numbers, theirs.numbers);
            if (problem.find_first_not_of(' ') == std::string::npos)
                continue;
            // Differences that follow from the tokenizers' rules are listed, not failed.
            if (ours.continuedStrings)
                explained["a string continued over its row's end by a backslash"].push_back(path);
            else if (ours.digitSeparators)
                explained["digit separators (1'000) read as character literals"].push_back(path);
            else
                failures.push_back(path + ": " + problem);
        }
        std::cout << set.language << ": " << set.files.size() << " files, " << bytes << " bytes: " << words
                  << " words (" << keywords << " keywords), " << strings << " strings, " << numbers
                  << " numbers\n";
        std::size_t explainedFiles = 0;
        for (const auto& [reason, paths] : explained) {
            explainedFiles += paths.size();
            std::cout << "  " << paths.size() << " files differ by " << reason << ":";
            for (const std::string& p : paths)
                std::cout << " " << p;
            std::cout << "\n";
        }
        EXPECT_LT(explainedFiles * 50, set.files.size()) << "too many files differ for known reasons";
        EXPECT_TRUE(failures.empty()) << listed(failures);
    }
}

} // namespace
} // namespace olv::parsing
