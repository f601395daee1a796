// The search behind find in files, headless: the key taken from the search text, whole words
// and every place, case, the files grep -I skips, lines ended by "\n" alone, rows shown as
// UTF-8, unreadable files, the folder walk's order and its links, and hostile bytes.
#include "app/actions/FileActions.h"
#include "app/actions/FindInFiles.h"

#include "parsing/ParsingClasses.h"
#include "workspace/WorkspaceClasses.h"

#include "platform/runtime/RuntimeClasses.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace olv::app {
namespace {

using olv::testing::TempDir;

// "line:column" of each hit.
std::vector<std::string> places(const FileFindResult& result)
{
    std::vector<std::string> out;
    for (const FindHit& hit : result.hits)
        out.push_back(std::to_string(hit.line) + ":" + std::to_string(hit.column));
    return out;
}

class FindInFilesEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        workspace::registerWorkspaceClasses();
        parsing::registerParsingClasses();
    }
    FileFinder finder(const char* text, bool matchCase, bool wholeWord) const
    {
        return FileFinder(text, matchCase, wholeWord, tokenizersOf(make<TokenizeAction>(nullptr)));
    }
    TempDir dir;
};

TEST_F(FindInFilesEngine, FindsWhatEachCaseAsks)
{
    const auto c = FileFinder::kindOf("a.c");
    const auto java = FileFinder::kindOf("A.java");
    const auto plain = FileFinder::kindOf("notes");
    struct Case {
        const char* name;
        const char* text;
        bool matchCase;
        bool wholeWord;
        workspace::FileKind kind;
        std::string bytes;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"TwoWordsSearchTheFirst", "count me", true, true, c, "int count;\nme count;\n", {"1:4", "2:3"}},
        {"TwoInOneRowTwoColumns", "n", true, true, c, "n = n + 1;\n", {"1:0", "1:4"}},
        {"WholeWordSkipsLongerNames", "n", true, true, c, "int n, nn;\n", {"1:4"}},
        {"EveryPlaceInsideNames", "n", true, false, c, "int n, nn;\n", {"1:1", "1:4", "1:7", "1:8"}},
        {"ThirdLineOfABlockComment",
         "word",
         true,
         false,
         c,
         "int a;\n/* one\n   two\n   a word */\n",
         {"4:5"}},
        // Whole words inside comments of both forms, strings and preprocessor words, as grep -w
        // finds them; not inside longer words.
        {"WholeWordInBlockComments",
         "word",
         true,
         true,
         c,
         "/* a word */\nint word;\n/** word\n * words, word. */\n",
         {"1:5", "2:4", "3:4", "4:10"}},
        {"WholeWordInLineComments", "word", true, true, c, "int x; // a word, wordy\n", {"1:12"}},
        {"WholeWordInStrings",
         "word",
         true,
         true,
         java,
         "String s = \"a word\" + \"sword\" + 'word';\n",
         {"1:14", "1:33"}},
        {"WholeWordInPreprocessorWords", "define", true, true, c, "#define define 1\n", {"1:1", "1:8"}},
        {"WholeWordInTextFoldsCase", "WORD", false, true, c, "/* Word */\n", {"1:3"}},
        {"StringsAreSearchedAsText", "ab", true, false, java, "String s = \"xaby\";\n", {"1:13"}},
        {"MatchCaseOn", "Count", true, false, c, "count Count COUNT\n", {"1:6"}},
        {"MatchCaseOff", "Count", false, false, c, "count Count COUNT\n", {"1:0", "1:6", "1:12"}},
        {"MatchCaseOffWholeWord", "COUNT", false, true, c, "int count; int Counted;\n", {"1:4"}},
        {"SeveralTokensSearchTheFirst", "a.b", true, false, plain, "a.b xb\n", {"1:0"}},
        {"RegexCharactersAreText", "?", true, false, c, "a ? b : c?\n", {"1:2", "1:9"}},
        {"HexNumberIsOneToken", "0x1F", false, false, c, "x = 0x1f;\n", {"1:4"}},
        {"OnlyNewlineEndsALine", "x", true, false, plain, "a\rx\r\nx\n", {"1:2", "2:0"}},
        {"NoTokenizerReadAsPlainText",
         "size_t",
         true,
         true,
         plain,
         "typedef unsigned long size_t;\n",
         {"1:22"}},
        {"OverlappingPlaces", "aa", true, false, plain, "aaa\n", {"1:0", "1:1"}},
        {"NoHit", "absent", true, false, c, "int present;\n", {}},
        {"NulInFirstBytesIsBinary", "x", true, false, plain, std::string("x\0x", 3), {}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        const FileFindResult result = finder(t.text, t.matchCase, t.wholeWord).searchBytes(t.bytes, t.kind);
        EXPECT_EQ(places(result), t.expected);
        EXPECT_TRUE(result.error.isEmpty());
        // Kept to one hit, the file keeps the first and counts the others.
        const FileFindResult first =
            finder(t.text, t.matchCase, t.wholeWord).searchBytes(t.bytes, t.kind, nullptr, 1);
        const std::size_t kept = std::min<std::size_t>(1, t.expected.size());
        EXPECT_EQ(places(first), std::vector(t.expected.begin(), t.expected.begin() + kept));
        EXPECT_EQ(first.more, static_cast<long long>(t.expected.size() - kept));
    }
}

TEST_F(FindInFilesEngine, TokenizesOnlyFilesThatHoldTheKey)
{
    const FileFinder whole = finder("->", true, true);
    const auto c = FileFinder::kindOf("a.c");
    EXPECT_FALSE(whole.searchBytes("int other;\n", c).tokenized);
    EXPECT_TRUE(whole.searchBytes("p->count;\n", c).tokenized);
    EXPECT_FALSE(finder("->", true, false).searchBytes("p->count;\n", c).tokenized);
    // A word is told by the bytes beside it, unless a row is the word alone (a block comment's
    // row is no token of its own).
    const FileFinder word = finder("count", true, true);
    EXPECT_FALSE(word.searchBytes("int count;\n", c).tokenized);
    EXPECT_TRUE(word.searchBytes("/*\ncount\n*/ int count;\n", c).tokenized);
    // The key is the first token as the file's own tokenizer reads the text.
    EXPECT_EQ(word.keyFor(c), "count");
    EXPECT_EQ(finder("a+b", true, false).keyFor(c), "a");
    EXPECT_EQ(finder("size_t", true, false).keyFor(c), "size_t");
}

// Every place of the key, overlapping ones too, wherever it stands against the sixteen-byte
// steps of the search and the end of the bytes.
TEST_F(FindInFilesEngine, FindsEveryPlaceInLongRows)
{
    const char* const keys[] = {"a", "ab", "aba", "abba", "aaaaaaaaaaaaaaaaab"};
    std::vector<std::unique_ptr<FileFinder>> finders;
    for (const char* key : keys)
        finders.emplace_back(new FileFinder(key, true, false, tokenizersOf(make<TokenizeAction>(nullptr))));
    std::mt19937 random(16);
    for (int round = 0; round < 200; ++round) {
        std::string bytes;
        for (int i = 0, n = static_cast<int>(random() % 70); i < n; ++i)
            bytes += "ab"[random() % 2];
        for (std::size_t k = 0; k < finders.size(); ++k) {
            const char* key = keys[k];
            std::vector<std::string> expected;
            for (std::size_t at = bytes.find(key); at != std::string::npos; at = bytes.find(key, at + 1))
                expected.push_back("1:" + std::to_string(at));
            SCOPED_TRACE(bytes + " " + key);
            EXPECT_EQ(places(finders[k]->searchBytes(bytes, FileFinder::kindOf("notes"))), expected);
        }
    }
}

TEST_F(FindInFilesEngine, RowsShowInvalidUtf8AsReplacementCharacters)
{
    // "caf\xe9" is Latin-1; the bytes match as they are and the row reads with U+FFFD.
    const FileFindResult result =
        finder("caf", true, false).searchBytes("un caf\xe9 cr\xc3\xa8me\r\n", FileFinder::kindOf("notes"));
    ASSERT_EQ(result.hits.size(), 1u);
    EXPECT_EQ(result.hits[0].column, 3);
    EXPECT_EQ(result.hits[0].text, "un caf\xef\xbf\xbd cr\xc3\xa8me");
}

TEST_F(FindInFilesEngine, SkipsBinaryFilesAsGrepDoes)
{
    const FileFinder any = finder("key", true, false);
    std::string late(12 * 1024, 'a');
    late += "\nkey\n";
    std::string nulAfterProbe = late + std::string(FileFinder::kBinaryProbe, 'b');
    nulAfterProbe.push_back('\0');
    late.push_back('\0');
    EXPECT_TRUE(any.searchBytes(late, FileFinder::kindOf("x.txt")).binary);
    EXPECT_EQ(any.searchBytes(nulAfterProbe, FileFinder::kindOf("x.txt")).hits.size(), 1u);
    // A binary kind of the extension table is skipped without being read.
    const String classFile = dir.write("A.class", "key\n");
    EXPECT_TRUE(any.searchFile(classFile).binary);
    EXPECT_TRUE(any.searchFile(classFile).hits.empty());
    EXPECT_FALSE(FileFinder::isBinaryKind("noextension"));
    EXPECT_FALSE(FileFinder::isBinaryKind("a.unknownext"));
}

TEST_F(FindInFilesEngine, AFileThatCannotBeReadGivesItsReason)
{
    const FileFinder any = finder("key", true, false);
    const FileFindResult missing = any.searchFile(dir.path("gone.c"));
    EXPECT_NE(missing.error.indexOf("gone.c"), -1) << missing.error.str();
    const FileFindResult folder = any.searchFile(dir.mkdir("folder.c"));
    EXPECT_FALSE(folder.error.isEmpty());
}

TEST_F(FindInFilesEngine, StopEndsABigFileEarly)
{
    std::string big;
    for (int i = 0; i < 200000; ++i)
        big += "key key key\n";
    std::atomic<bool> stop{true};
    const FileFindResult result =
        finder("key", true, false).searchBytes(big, FileFinder::kindOf("x.txt"), &stop);
    EXPECT_TRUE(result.stopped);
    EXPECT_LT(result.hits.size(), 600000u);
}

// The files of a walk, relative to the folder.
std::vector<std::string> walked(const String& folder, bool recursive,
                                std::vector<std::string>* failures = nullptr)
{
    std::vector<std::string> out;
    FolderWalk walk;
    walk.visit = [&](const std::shared_ptr<const WalkedFolder>& in, const std::vector<String>& names) {
        for (const String& name : names)
            out.push_back(in->pathOf(name).substring(folder.length() + 1).str());
        return true;
    };
    walk.failed = [&](const String& path, const String&) {
        if (failures)
            failures->push_back(path.str());
    };
    walkFindFolder(folder, recursive, walk);
    return out;
}

TEST_F(FindInFilesEngine, WalksFilesFirstThenFoldersInTreeOrder)
{
    for (const char* name : {"b.c", "A.c", "a.c", "sub/z.c", "sub/deep/y.c", "Other/x.c"})
        dir.write(String("w/") + name, "x\n");
    EXPECT_EQ(walked(dir.path("w"), true),
              (std::vector<std::string>{"A.c", "a.c", "b.c", "Other/x.c", "sub/z.c", "sub/deep/y.c"}));
    EXPECT_EQ(walked(dir.path("w"), false), (std::vector<std::string>{"A.c", "a.c", "b.c"}));
}

TEST_F(FindInFilesEngine, LinksBelowTheFolderAreNotFollowed)
{
    namespace fs = std::filesystem;
    dir.write("w/a.c", "x\n");
    dir.write("outside/o.c", "x\n");
    fs::create_symlink(dir.path("outside").str(), dir.path("w/toOutside").str());
    fs::create_symlink(dir.path("w").str(), dir.path("w/loop").str());
    fs::create_symlink(dir.path("w/a.c").str(), dir.path("w/link.c").str());
    fs::create_symlink(dir.path("w").str(), dir.path("start").str());
    EXPECT_EQ(walked(dir.path("w"), true), std::vector<std::string>{"a.c"});
    // The start itself may be a link.
    EXPECT_EQ(walked(dir.path("start"), true), std::vector<std::string>{"a.c"});
    std::vector<std::string> failures;
    EXPECT_TRUE(walked(dir.path("missing"), true, &failures).empty());
    EXPECT_EQ(failures, std::vector<std::string>{dir.path("missing").str()});
}

TEST_F(FindInFilesEngine, CountLinesReadAsTheyShould)
{
    EXPECT_EQ(findCountLine(0), "0 occurrences have been found");
    EXPECT_EQ(findCountLine(1), "1 occurrence has been found");
    EXPECT_EQ(findCountLine(2), "2 occurrences have been found");
}

// Whole words told by the bytes beside each place give what the tokens give: the same
// places, rows and counts, on pieces that sit next to words in every way the tokenizers know.
TEST_F(FindInFilesEngine, WholeWordsFromTheBytesAreTheTokensHits)
{
    const std::vector<std::string> pieces = {
        "int", "Int", "i",  "nt", "1",  "0x", "e-", ".",    "_",        "$",    "#",  "\"", "'", "/*",
        "*/",  "//",  "\\", " ",  "\t", "\n", "\r", "\r\n", "\xc3\xa9", "\xe9", "->", "::", "L", "a"};
    const workspace::FileKind kinds[] = {FileFinder::kindOf("a.c"), FileFinder::kindOf("a.h"),
                                         FileFinder::kindOf("A.java"), FileFinder::kindOf("a.cs"),
                                         FileFinder::kindOf("notes")};
    const auto shown = [](const FileFindResult& r) {
        std::string out;
        for (const FindHit& hit : r.hits)
            out += std::to_string(hit.line) + ":" + std::to_string(hit.column) + " " + hit.text.str() + "\n";
        return out + "+" + std::to_string(r.more);
    };
    // One finder for each search reading from the bytes, one by the tokens, kept across rounds
    // as a run keeps its finder.
    struct Search {
        FileFinder quick;
        FileFinder tokens;
    };
    std::vector<std::unique_ptr<Search>> searches;
    for (const char* key : {"int", "i", "1", "_"})
        for (const bool matchCase : {true, false}) {
            searches.emplace_back(new Search{finder(key, matchCase, true), finder(key, matchCase, true)});
            searches.back()->tokens.setAlwaysTokenize(true);
        }
    std::mt19937 random(105);
    int fromBytes = 0;
    for (int round = 0; round < 150; ++round) {
        std::string bytes;
        for (int i = 0, n = 1 + static_cast<int>(random() % 40); i < n; ++i)
            bytes += pieces[random() % pieces.size()];
        const std::size_t keep = round % 4 == 0 ? 2 : FileFinder::kKeepAll;
        // Half the searches a round: each key, case counting or not.
        for (std::size_t s = static_cast<std::size_t>(round % 2); s < searches.size(); s += 2)
            for (const workspace::FileKind kind : kinds) {
                SCOPED_TRACE(::testing::Message() << "search " << s << " kind " << workspace::kindId(kind)
                                                  << " in \"" << bytes << "\"");
                const FileFindResult quick = searches[s]->quick.searchBytes(bytes, kind, nullptr, keep);
                fromBytes += quick.tokenized ? 0 : 1;
                EXPECT_EQ(shown(quick), shown(searches[s]->tokens.searchBytes(bytes, kind, nullptr, keep)));
            }
    }
    // Most pieces are read from the bytes; the rest (a row that is the key alone) by the tokens.
    EXPECT_GT(fromBytes, 150 * 4 * 5 / 2);
}

// Random and cut-short bytes of every kind: an answer, never a crash or a hang.
TEST_F(FindInFilesEngine, HostileBytesGiveAnAnswer)
{
    std::mt19937 random(80);
    const std::string seed = "/* a */ int a = \"a\\\"\" + 'a' + 0x1a; // a\n#define a(x) x\r\n<a href='a'>";
    const workspace::FileKind kinds[] = {FileFinder::kindOf("a.c"), FileFinder::kindOf("a.java"),
                                         FileFinder::kindOf("a.html"), FileFinder::kindOf("a.sql"),
                                         FileFinder::kindOf("notes")};
    for (int round = 0; round < 200; ++round) {
        std::string bytes = seed.substr(0, random() % (seed.size() + 1));
        for (int i = 0; i < 8; ++i)
            if (!bytes.empty())
                bytes[random() % bytes.size()] = static_cast<char>(1 + random() % 255);
        for (const workspace::FileKind kind : kinds)
            for (const bool whole : {true, false}) {
                const FileFindResult result = finder("a", round % 2 == 0, whole).searchBytes(bytes, kind);
                for (const FindHit& hit : result.hits) {
                    EXPECT_GE(hit.line, 1);
                    EXPECT_GE(hit.column, 0);
                }
            }
    }
}

} // namespace
} // namespace olv::app
