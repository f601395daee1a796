// Real code nobody here wrote, read by the code tokenizers and by outside lexers: Java files
// of the JDK's src.zip beside the Java lexer of pygments, and C and C++ headers of /usr/include
// beside `clang -cc1 -dump-raw-tokens`. Per file the words (keywords and names), strings and
// numbers must agree in order and text; every file must also tokenize back into its own bytes.
// The tests check a fixed sample of each corpus (every 32nd Java file, every 8th header, in
// name order) to stay within seconds; bench/parsing_bench reads them whole.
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

#include <atomic>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace olv::parsing {
namespace {

using olv::testing::PeerResult;
using olv::testing::runPeer;
using olv::testing::TempDir;
using namespace olv::parsing::testing;

// The document's tokens, after checking that the tokenizer read every byte.
Ref<TokenizeObject> tokenizeFile(const std::vector<std::uint8_t>& bytes, Ref<Tokenizer> tokenizer,
                                 bool& intact)
{
    auto doc = make<TokenizeObject>();
    auto in = make<MemoryInputStream>(bytes);
    // A negative result means the tokenizing failed. The document is returned even then, so a
    // caller must look at intact before it uses the tokens.
    intact = doc->tokenizeFile(in.get(), tokenizer.get()) >= 0;
    if (!intact)
        return doc;
    // Byte offset at which the next token has to start. Tokens are compared as slices laid end to
    // end, so a gap, an overlap or a changed byte shows at the first token it touches.
    std::size_t at = 0;
    for (const Token t : *doc->getTokens()) {
        const std::string_view text = doc->getDictionary()->getText(t);
        // An empty text is refused here because comparing zero bytes would succeed and hide it.
        // The size test stands before memcmp so that a token running past the end is not read from
        // the buffer.
        if (text.empty() || at + text.size() > bytes.size() ||
            std::memcmp(text.data(), bytes.data() + at, text.size())) {
            intact = false;
            return doc;
        }
        at += text.size();
    }
    // All tokens may match and still stop short of the end, so the offset must have reached the
    // file's size as well.
    intact = at == bytes.size();
    return doc;
}

// The first place where two lists of texts differ, for the failure message.
std::string firstDifference(const char* what, const std::vector<std::string>& ours,
                            const std::vector<std::string>& theirs)
{
    // Stops at the first unequal pair or at the end of the shorter list. For {a, b} against {a, b,
    // c} it stops at 2, and the message reads: 2 of 2 here, 3 there, here "(none)", there "c".
    std::size_t i = 0;
    while (i < ours.size() && i < theirs.size() && ours[i] == theirs[i])
        ++i;
    // An empty result means equal lists. The header test relies on it when it joins three results
    // and looks for anything but spaces.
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
    // The count covers all failures while the text below holds the first 20 at most, which keeps
    // the message readable when a change breaks a whole corpus.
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
    // The word must also be in the Java dictionary's set. After a dot, "class" is an attribute to
    // pygments and a keyword here, whereas an ordinary attribute name is no keyword on either side
    // and gets no excuse.
    if ((pygments == "attribute" || pygments == "annotation" || pygments == "namespace") &&
        ours.count(word)) {
        reason = "keyword after \".\" or \"@\" (Foo.class, Outer.this, @interface), a name to pygments";
        return true;
    }
    if ((pygments == "name" || pygments == "class") && (word == "signed" || word == "unsigned")) {
        reason = "C word of the shared primitive-type group, a name in Java sources";
        return true;
    }
    // The reason is left as the caller set it. The Java test passes nullptr in, so such a word
    // fails its expectation and is then printed under "unexplained".
    return false;
}

// What the Java tokenizer made of one file, for comparing with the pygments line.
struct JavaSummary {
    // When this is false the lexeme lists were empty, so the counts below are zero and must not be
    // compared; bytes is still filled in.
    bool intact = false;
    std::size_t bytes = 0;
    std::size_t words = 0, strings = 0, numbers = 0;
    // Compared together with the counts, since two lists of equal length can hold different texts.
    // The lexemes are not kept, so a file that differs is tokenized again to show the place.
    unsigned long wordsCrc = 0, stringsCrc = 0, numbersCrc = 0;
    int keywords = 0;
    int misaligned = 0;
};

using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;

// A larger step leaves fewer files. The Java test requires more than 400 of them, which at 32
// needs a corpus of more than 12,800 sources.
constexpr std::size_t kJavaSampleStep = 32;
// The header test requires more than 40 files per language after this step, so raising it can fail
// a small system.
constexpr std::size_t kHeaderSampleStep = 8;

Lexemes javaLexemes(const std::string& path, const Ranges& textBlocks, bool& intact, std::size_t& bytes)
{
    const std::vector<std::uint8_t> source = readFileBytes(path);
    // Set before the tokenizing, so that the size of a file that fails is still reported.
    bytes = source.size();
    const Ref<TokenizeObject> doc = tokenizeFile(source, make<LineTokenizerJava>(), intact);
    if (!intact)
        return {};
    // A view into source, which lives until this function returns. The lexeme lists own their
    // strings, so the result does not depend on the buffer.
    const std::string_view text(reinterpret_cast<const char*>(source.data()), source.size());
    return collectLexemes(*doc->getDictionary(), doc->getTokens()->tokens(), text, Family::Java, textBlocks);
}

JavaSummary summarizeJava(const std::string& path, const Ranges& textBlocks)
{
    // Several threads run this at once. Each call makes its own tokenizer and document and writes
    // only to its own summary.
    JavaSummary s;
    const Lexemes lex = javaLexemes(path, textBlocks, s.intact, s.bytes);
    s.words = lex.words.size();
    s.strings = lex.strings.size();
    s.numbers = lex.numbers.size();
    s.wordsCrc = crcOf(lex.words);
    s.stringsCrc = crcOf(lex.strings);
    s.numbersCrc = crcOf(lex.numbers);
    s.keywords = lex.keywords;
    s.misaligned = lex.misaligned;
    return s;
}

// Runs fn(i) for i in 0..n-1 on all cores.
template <class Fn>
void forEachIndex(std::size_t n, Fn fn)
{
    // The threads draw indices from this counter. The atomic increment gives each index to one
    // thread, so long files do not hold up a fixed share of the others, and a thread ends when it
    // draws n or more.
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    // hardware_concurrency may return 0 when the number is unknown; the maximum with 1 keeps at
    // least one thread. fn must not let an exception out, since one that leaves a thread's
    // function ends the program.
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
        threads.emplace_back([&] {
            for (std::size_t i; (i = next++) < n;)
                fn(i);
        });
    // The threads hold references to next and fn, so all must end before this function returns.
    // After the joins the caller can read what fn wrote.
    for (std::thread& t : threads)
        t.join();
}

// The lexemes of pygments' single-file listing.
Lexemes pygmentsLexemes(const std::string& listing)
{
    Lexemes theirs;
    std::istringstream items(listing);
    for (std::string item; std::getline(items, item);) {
        const auto tab = item.find('\t');
        // "s" goes to the strings, "n" to the numbers and everything else to the words. An "e"
        // item is also put among the words, wrapped as "(error ...)", so that a lexer error shows
        // up as a difference at its place.
        const std::string kind = item.substr(0, tab);
        // Takes what lies between the first and the last tab, so a tab inside the text would stay
        // part of it.
        const std::string escaped = item.substr(tab + 1, item.rfind('\t') - tab - 1);
        std::string value;
        // Undoes the escaping: the four characters a\nb become a, a line end and b, and a doubled
        // backslash becomes one. A single backslash at the very end is kept as it stands.
        for (std::size_t p = 0; p < escaped.size(); ++p) {
            if (escaped[p] == '\\' && p + 1 < escaped.size())
                value += escaped[++p] == 'n' ? '\n' : escaped[p];
            else
                value += escaped[p];
        }
        (kind == "s"   ? theirs.strings
         : kind == "n" ? theirs.numbers
                       : theirs.words)
            .push_back(kind == "e" ? "(error " + value + ")" : value);
    }
    return theirs;
}

TEST(CodeTokenizersPeer, JdkSourcesAgreeWithPygmentsJavaLexer)
{
    registerRuntimeClasses();
    registerParsingClasses();
    TempDir dir;
    const std::string root = dir.path("src").str();
    // The words come from the Java dictionary itself, as a set for explainedClassDifference and
    // one per line for the script, so both follow a change of the dictionary.
    std::set<std::string> javaKeywords;
    String keywordList;
    for (const Ref<Keyword>& k : make<TokenDictionaryJava>()->getKeywords()->getEntries()) {
        javaKeywords.insert(k->getText().str());
        keywordList += k->getText() + "\n";
    }
    const std::string keywordFile = dir.write("keywords.txt", keywordList).str();

    // Only the sample is unpacked: pygments lexes what the folder holds.
    const std::vector<std::string> rels = everyNth(jdkJavaSources(), kJavaSampleStep);
    unpackJdkSources(rels, root);

    // pygments reads the files while the tokenizers do.
    PeerResult pyg;
    // Only this thread touches pyg until the join. The catch is needed because an exception
    // leaving the thread would end the whole test program; its text is kept for the assertion
    // after the join.
    std::thread lexer([&] {
        try {
            pyg = olv::testing::runPeerRaw({kPython, kJavaLexemesScript, root, keywordFile});
        } catch (const std::exception& e) {
            pyg.err = e.what();
        }
    });
    // Sized before the threads start, so each one writes to an element of its own and no lock is
    // needed.
    std::vector<JavaSummary> summaries(rels.size());
    // Text block positions come from pygments and are not known yet, hence the empty ranges. Files
    // that have such blocks are summarized a second time below.
    forEachIndex(rels.size(), [&](std::size_t i) { summaries[i] = summarizeJava(root + "/" + rels[i], {}); });
    lexer.join();
    ASSERT_EQ(pyg.exitCode, 0) << pyg.err;

    std::istringstream lines(pyg.out);
    std::string line;
    std::size_t files = 0;
    int textBlockFiles = 0, pygmentsErrorFiles = 0;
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
            // Stays null when no rule applies, which selects the "unexplained" group.
            const char* reason = nullptr;
            EXPECT_TRUE(explainedClassDifference(f[1], f[2], javaKeywords, reason))
                << "\"" << f[1] << "\" is a keyword on one side only (pygments: " << f[2] << ", " << f[3]
                << " times)";
            classDifferences[reason ? reason : "unexplained"].push_back(f[1] + " (" + f[2] + ") " + f[3]);
            continue;
        }
        // Fields: 0 the path, 1 and 2 count and CRC of the words, 3 keywords, 4 and 5 count and
        // CRC of the strings, 6 and 7 the same for numbers, 8 text block ranges or "-", 9 the
        // error count.
        ASSERT_EQ(f.size(), 10u) << line;
        const std::string& rel = f[0];
        // The binary search needs rels in ascending string order. Its index also selects the
        // summary, because both lists were filled in the same order.
        const auto at = std::lower_bound(rels.begin(), rels.end(), rel);
        ASSERT_TRUE(at != rels.end() && *at == rel) << rel;
        JavaSummary ours = summaries[static_cast<std::size_t>(at - rels.begin())];
        ++files;
        bytes += static_cast<long long>(ours.bytes);
        if (!ours.intact) {
            // The rest is skipped because the zero counts of this file would only add misleading
            // differences.
            failures.push_back(rel + ": does not tokenize back into its bytes");
            continue;
        }
        Ranges textBlocks;
        if (f[8] != "-") {
            ++textBlockFiles;
            // Ranges look like "120-340,900-1010", which gives the pairs (120, 340) and (900,
            // 1010).
            std::istringstream ranges(f[8]);
            for (std::string r; std::getline(ranges, r, ',');)
                textBlocks.emplace_back(std::stoull(r.substr(0, r.find('-'))),
                                        std::stoull(r.substr(r.find('-') + 1)));
            ours = summarizeJava(root + "/" + rel, textBlocks);
        }
        // Adds one per file with errors, not the number of errors.
        pygmentsErrorFiles += f[9] != "0";
        words += static_cast<long long>(ours.words);
        keywords += ours.keywords;
        strings += static_cast<long long>(ours.strings);
        numbers += static_cast<long long>(ours.numbers);
        std::string problem;
        if (ours.misaligned)
            problem += " text block not aligned;";
        // The numbers are compared as decimal text, and the message shows counts only. "words 812
        // against 812" therefore means that the lists are equally long but their CRCs differ.
        if (std::to_string(ours.words) != f[1] || std::to_string(ours.wordsCrc) != f[2])
            problem += " words " + std::to_string(ours.words) + " against " + f[1] + ";";
        if (std::to_string(ours.keywords) != f[3])
            problem += " keywords " + std::to_string(ours.keywords) + " against " + f[3] + ";";
        if (std::to_string(ours.strings) != f[4] || std::to_string(ours.stringsCrc) != f[5])
            problem += " strings " + std::to_string(ours.strings) + " against " + f[4] + ";";
        if (std::to_string(ours.numbers) != f[6] || std::to_string(ours.numbersCrc) != f[7])
            problem += " numbers " + std::to_string(ours.numbers) + " against " + f[6] + ";";
        if (problem.empty())
            continue;
        // Say where, for the first few.
        if (failures.size() < 5) {
            // This detail costs another run of the script and another tokenizing of the file,
            // hence the limit of five. The two locals only fill javaLexemes' output parameters.
            bool intact = false;
            std::size_t size = 0;
            const Lexemes mine = javaLexemes(root + "/" + rel, textBlocks, intact, size);
            const Lexemes theirs =
                pygmentsLexemes(runPeer({kPython, kJavaLexemesScript, root, keywordFile, rel}).out);
            problem += " " + firstDifference("word", mine.words, theirs.words) + " " +
                       firstDifference("string", mine.strings, theirs.strings) + " " +
                       firstDifference("number", mine.numbers, theirs.numbers);
        }
        failures.push_back(rel + ":" + problem);
    }
    // Finds sampled files for which pygments printed no line; a line for a file outside the sample
    // has already stopped the test.
    EXPECT_EQ(files, rels.size()) << "pygments and the tokenizer read different file lists";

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
    // Without a lower bound, an almost empty corpus would pass with hardly anything compared.
    EXPECT_GT(files, 400u);
    EXPECT_TRUE(failures.empty()) << listed(failures);
}

// --- C and C++ against clang --------------------------------------------------------------

TEST(CodeTokenizersPeer, SystemHeadersAgreeWithClangRawTokens)
{
    registerRuntimeClasses();
    registerParsingClasses();
    // Taken by value because the next steps replace its file list by the sample. clangLexemes then
    // gets that same shortened list.
    for (HeaderSet set : headerSets()) {
        SCOPED_TRACE(set.language);
        set.files = everyNth(set.files, kHeaderSampleStep);
        ASSERT_GT(set.files.size(), 40u);
        const std::map<std::string, Lexemes> clang = clangLexemes(set);
        std::vector<std::string> failures;
        // Files per reason. A file is put here as a whole, on the strength of what its lexemes
        // contain, so the share of such files is limited at the end.
        std::map<std::string, std::vector<std::string>> explained;
        long long bytes = 0, words = 0, keywords = 0, strings = 0, numbers = 0;
        for (const std::string& path : set.files) {
            const std::vector<std::uint8_t> source = readFileBytes(path);
            bytes += static_cast<long long>(source.size());
            bool intact = false;
            // Both branches are converted to Ref<Tokenizer>, since the conditional operator needs
            // one common type and the two classes differ.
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
            // Stands in for a path clang gave nothing for, so that any lexeme found here counts as
            // a difference. It must live as long as the reference below.
            const Lexemes empty;
            const Lexemes& theirs = it == clang.end() ? empty : it->second;
            // With no difference the three parts are empty and only the two joining spaces remain,
            // which is why the test below looks for another character.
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
        // Allows less than one file in fifty. Of 100 files one may differ (50 < 100) but not two
        // (100 < 100 fails); with 50 files or fewer even one is too many.
        EXPECT_LT(explainedFiles * 50, set.files.size()) << "too many files differ for known reasons";
        EXPECT_TRUE(failures.empty()) << listed(failures);
    }
}

} // namespace
} // namespace olv::parsing
