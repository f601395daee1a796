// The parser bases on real code nobody here wrote: Java files of the JDK's src.zip
// (LineTokenizerJava) and the C and C++ headers the tokenizer peers read (LineTokenizerC,
// LineTokenizerCpp), parsed by the brace parser. Per file:
// - the tree holds the file's tokens in order, less those the skipping reader passes over,
//   and the tokens' texts are the file's bytes: every byte is accounted for;
// - every block starts on the line of its "{" and ends on the line of its "}" (or, left open,
//   on the file's last line);
// - the file block counts as many lines as `awk 'END{print NR}'`;
// - every type, function, method and namespace that universal-ctags reports over several lines,
//   with a "}" on its end line, has a block ending on that line.
// Files where the tokenizers read the text differently from the languages (Java text blocks,
// C++ digit separators, strings continued past a line end, a carriage return alone) may
// differ; they are listed with the reason. Any other difference fails.
//
// The corpora are sampled (every 40th Java file, every 5th C and 10th C++ header, by sorted
// name) to keep the test to seconds; OLV_PEER_FULL_CORPUS=1 in the environment takes every file.
#include "BraceBlockParser.h"
#include "CodeLexemes.h"
#include "PeerCorpus.h"
#include "codemodel/tests/SavedTree.h"

#include "parsing/CodeTokenizers.h"
#include "parsing/ParsingClasses.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/RuntimeClasses.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

namespace olv::parsing {
namespace {

using codemodel::ObjectBlock;
using codemodel::ObjectFileBlock;
using codemodel::ObjectTokenized;
using olv::testing::runPeer;
using olv::testing::TempDir;
using namespace olv::parsing::testing;

bool fullCorpus()
{
    const char* full = std::getenv("OLV_PEER_FULL_CORPUS");
    return full && std::strcmp(full, "1") == 0;
}

// Every `step`-th of the sorted names.
std::vector<std::string> sample(std::vector<std::string> names, std::size_t step)
{
    std::sort(names.begin(), names.end());
    std::vector<std::string> out;
    for (std::size_t i = 0; i < names.size(); i += fullCorpus() ? 1 : step)
        out.push_back(names[i]);
    return out;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Line counts of the files as awk has them, by path.
std::map<std::string, int> awkLineCounts(const std::vector<std::string>& paths)
{
    std::vector<std::string> argv = {"awk",
                                     "FNR == 1 && f != \"\" { print n \"\\t\" f } { f = FILENAME; n = FNR } "
                                     "END { if (f != \"\") print n \"\\t\" f }"};
    argv.insert(argv.end(), paths.begin(), paths.end());
    std::map<std::string, int> counts;
    for (const std::string& path : paths)
        counts[path] = 0; // a file without a line prints nothing
    for (const std::string& line : lines(runPeer(argv).out)) {
        const std::size_t tab = line.find('\t');
        counts[line.substr(tab + 1)] = std::stoi(line.substr(0, tab));
    }
    return counts;
}

// The 1-based end lines of the multi-line tags of the given kinds, by path.
std::map<std::string, std::vector<int>> ctagsEnds(const std::vector<std::string>& paths, const char* language,
                                                  std::string_view kinds)
{
    std::string list;
    for (const std::string& path : paths)
        list += path + "\n";
    const std::string out =
        runPeer({"ctags", "-f", "-", "--fields=+ne", std::string("--language-force=") + language, "-L", "-"},
                {}, {}, list)
            .out;
    std::map<std::string, std::vector<int>> ends;
    for (const std::string& tag : lines(out)) {
        const std::size_t fileStart = tag.find('\t') + 1;
        const std::string file = tag.substr(fileStart, tag.find('\t', fileStart) - fileStart);
        const std::size_t fieldsAt = tag.rfind(";\"\t");
        if (fieldsAt == std::string::npos)
            continue;
        std::istringstream fields(tag.substr(fieldsAt + 3));
        std::string kind;
        int line = 0, end = 0;
        for (std::string field; std::getline(fields, field, '\t');) {
            if (kind.empty())
                kind = field.starts_with("kind:") ? field.substr(5) : field;
            else if (field.starts_with("line:"))
                line = std::stoi(field.substr(5));
            else if (field.starts_with("end:"))
                end = std::stoi(field.substr(4));
        }
        if (kind.size() == 1 && kinds.find(kind[0]) != std::string_view::npos && end > line)
            ends[file].push_back(end);
    }
    return ends;
}

// The tree's tokens in order, and where each block's tokens begin and end among them.
struct BlockSpan {
    const ObjectBlock* block;
    std::size_t first;
    std::size_t last;
};

void flatten(const Object* object, const TokenDictionary& d, std::vector<Token>& tokens,
             std::vector<BlockSpan>& spans)
{
    const auto* block = dynamic_cast<const ObjectBlock*>(object);
    if (!block) {
        appendTreeTokens(object, d, tokens);
        return;
    }
    const std::size_t first = tokens.size();
    for (int i = 0; i < block->getChildCount(); ++i)
        flatten(block->getChild(i), d, tokens, spans);
    if (!dynamic_cast<const ObjectFileBlock*>(block))
        spans.push_back({block, first, tokens.size() - 1});
}

struct FileResult {
    std::string problem;
    std::string reason; // a known reading of the tokenizers, when there is one
    std::size_t bytes = 0;
    std::size_t blocks = 0;
    std::size_t tagsChecked = 0;
};

FileResult checkFile(const std::string& path, Ref<Tokenizer> tokenizer, Family family, int awkLines,
                     const std::vector<int>& tagEnds)
{
    FileResult result;
    const std::vector<std::uint8_t> bytes = readFileBytes(path);
    result.bytes = bytes.size();
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const Ref<TokenizeObject> doc = tokenizeText(text, tokenizer);
    if (!doc) {
        result.problem = "does not tokenize";
        return result;
    }
    const TokenDictionary& d = *doc->getDictionary();
    const TokenArray& all = *doc->getTokens();
    std::string problems;
    std::string joined;
    for (const Token t : all)
        joined += d.getText(t);
    if (joined != text)
        problems += " the tokens are not the file's bytes;";

    const Ref<ObjectFileBlock> file = parseBraces(doc.get(), path.c_str());
    const SignificantTokens expected = significantTokens(all, &d);
    std::vector<Token> held;
    std::vector<BlockSpan> spans;
    flatten(file.get(), d, held, spans);
    if (held != expected.tokens)
        problems += " the tree's tokens are not the file's;";
    else
        for (const BlockSpan& s : spans) {
            const ObjectBlock& b = *s.block;
            const bool opens = expected.tokens[s.first].isOperator(kOpOpenBrace);
            const bool closes = b.getState() == 0 && expected.tokens[s.last].isOperator(kOpCloseBrace);
            if (!opens || b.getLineFirst() != expected.lines[s.first] ||
                (b.getState() == 0 && (!closes || b.getLineLast() != expected.lines[s.last])) ||
                (b.getState() != 0 && b.getLineLast() != file->getLineLast())) {
                problems += " block at line " + std::to_string(b.getLineFirst() + 1) + " to " +
                            std::to_string(b.getLineLast() + 1) + " is not on its braces;";
                break;
            }
        }
    result.blocks = spans.size();
    if (file->getLineCount() != awkLines)
        problems += " " + std::to_string(file->getLineCount()) + " lines, awk counts " +
                    std::to_string(awkLines) + ";";

    std::set<int> blockEnds, braceLines;
    for (const BlockSpan& s : spans)
        if (s.block->getState() == 0)
            blockEnds.insert(s.block->getLineLast() + 1);
    for (std::size_t i = 0; i < expected.tokens.size(); ++i)
        if (expected.tokens[i].isOperator(kOpCloseBrace))
            braceLines.insert(expected.lines[i] + 1);
    for (const int end : tagEnds) {
        if (!braceLines.count(end))
            continue;
        ++result.tagsChecked;
        if (!blockEnds.count(end)) {
            problems += " no block ends on line " + std::to_string(end) + " where ctags ends one;";
            break;
        }
    }
    if (problems.empty())
        return result;
    result.problem = problems;
    const Lexemes lex = collectLexemes(d, all.tokens(), text, family);
    bool loneCarriageReturn = false;
    for (const Token t : all)
        loneCarriageReturn = loneCarriageReturn || (t.isNewline() && t.getId() == Token::kNewlineCR);
    if (family == Family::Java && text.find("\"\"\"") != std::string_view::npos)
        result.reason = "a text block (\"\"\")";
    else if (lex.continuedStrings)
        result.reason = "a string continued past its line's end, kept within its line";
    else if (lex.digitSeparators)
        result.reason = "a digit separator (1'000), read as a character literal";
    else if (loneCarriageReturn)
        result.reason = "a carriage return alone, a line end to the tokenizer and none to awk";
    return result;
}

struct Corpus {
    const char* name;
    std::vector<std::string> paths;
    std::function<Ref<Tokenizer>()> tokenizer;
    Family family;
    const char* ctagsLanguage;
    std::string_view kinds; // ctags kinds of types, functions, methods and namespaces
};

void checkCorpus(const Corpus& corpus)
{
    SCOPED_TRACE(corpus.name);
    const std::map<std::string, int> awk = awkLineCounts(corpus.paths);
    const std::map<std::string, std::vector<int>> tags =
        ctagsEnds(corpus.paths, corpus.ctagsLanguage, corpus.kinds);
    std::vector<std::string> failures;
    std::map<std::string, std::vector<std::string>> explained;
    std::size_t bytes = 0, blocks = 0, tagsChecked = 0;
    for (const std::string& path : corpus.paths) {
        const auto it = tags.find(path);
        const FileResult r = checkFile(path, corpus.tokenizer(), corpus.family, awk.at(path),
                                       it == tags.end() ? std::vector<int>() : it->second);
        bytes += r.bytes;
        blocks += r.blocks;
        tagsChecked += r.tagsChecked;
        if (r.problem.empty())
            continue;
        if (r.reason.empty())
            failures.push_back(path + ":" + r.problem);
        else
            explained[r.reason].push_back(path + ":" + r.problem);
    }
    std::cout << corpus.name << ": " << corpus.paths.size() << " files, " << bytes << " bytes, " << blocks
              << " blocks, " << tagsChecked << " ctags block ends checked\n";
    for (const auto& [reason, list] : explained) {
        std::cout << "  " << list.size() << " files differ by " << reason << ":\n";
        for (const std::string& f : list)
            std::cout << "    " << f << "\n";
    }
    EXPECT_GT(tagsChecked, corpus.paths.size()) << "ctags reported too few block ends to compare";
    std::string listed;
    for (std::size_t i = 0; i < failures.size() && i < 20; ++i)
        listed += "\n  " + failures[i];
    EXPECT_TRUE(failures.empty()) << failures.size() << " files differ:" << listed;
}

class ParserBasesPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerParsingClasses();
    }
};

constexpr const char* kSavedJavaFile = "java.base/java/util/HashMap.java";

// Every object of two trees in order: its text, and in the loaded one its dictionary and parent.
void expectSameTree(const Object* original, const Object* loaded, const TokenDictionary* dictionary,
                    const ObjectBlock* parent, int& objects)
{
    ++objects;
    ASSERT_EQ(original->getClass(), loaded->getClass());
    ASSERT_EQ(original->toString(), loaded->toString());
    const auto* t = dynamic_cast<const ObjectTokenized*>(loaded);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->getDictionary(), dictionary);
    ASSERT_EQ(t->getParent(), parent);
    const auto* a = dynamic_cast<const ObjectBlock*>(original);
    const auto* b = dynamic_cast<const ObjectBlock*>(loaded);
    if (!a)
        return;
    ASSERT_EQ(a->getChildCount(), b->getChildCount());
    ASSERT_EQ(a->getLineFirst(), b->getLineFirst());
    ASSERT_EQ(a->getLineLast(), b->getLineLast());
    for (int i = 0; i < a->getChildCount(); ++i)
        expectSameTree(a->getChild(i), b->getChild(i), dictionary, b, objects);
}

TEST_F(ParserBasesPeer, JdkSourcesParseOntoTheirBraces)
{
    TempDir dir;
    const std::string root = dir.path("src").str();
    std::vector<std::string> java;
    for (const std::string& name : lines(runPeer({"unzip", "-Z1", kJdkSourceZip}).out))
        if (name.ends_with(".java"))
            java.push_back(name);
    ASSERT_GT(java.size(), 15000u);
    std::vector<std::string> names = sample(java, 40);
    std::vector<std::string> argv = {"unzip", "-q", kJdkSourceZip};
    argv.insert(argv.end(), names.begin(), names.end());
    if (std::find(names.begin(), names.end(), kSavedJavaFile) == names.end())
        argv.push_back(kSavedJavaFile);
    argv.insert(argv.end(), {"-d", root});
    runPeer(argv);

    Corpus corpus{"Java",       {},     [] { return Ref<Tokenizer>(make<LineTokenizerJava>()); },
                  Family::Java, "Java", "acgim"};
    for (const std::string& name : names)
        corpus.paths.push_back(root + "/" + name);
    checkCorpus(corpus);

    // A parsed file saved and loaded through the archive renders the same.
    const std::string saved = root + "/" + kSavedJavaFile;
    const Ref<TokenizeObject> doc = tokenizeText(
        [&] {
            const std::vector<std::uint8_t> b = readFileBytes(saved);
            return std::string(b.begin(), b.end());
        }(),
        make<LineTokenizerJava>());
    const Ref<ObjectFileBlock> file = parseBraces(doc.get(), "HashMap.java");
    const auto loaded = codemodel::testing::saveAndLoad(file.get(), "HashMap.prs");
    ASSERT_TRUE(loaded);
    ASSERT_NE(loaded->getDictionary(), nullptr);
    int objects = 0;
    expectSameTree(file.get(), loaded.get(), loaded->getDictionary(), nullptr, objects);
    EXPECT_GT(objects, 1000);
}

TEST_F(ParserBasesPeer, SystemHeadersParseOntoTheirBraces)
{
    for (const HeaderSet& set : headerSets()) {
        const bool c = set.language == std::string("c");
        Corpus corpus{c ? "C" : "C++",
                      sample(set.files, c ? 5 : 10),
                      [c] {
                          return c ? Ref<Tokenizer>(make<LineTokenizerC>())
                                   : Ref<Tokenizer>(make<LineTokenizerCpp>());
                      },
                      c ? Family::C : Family::Cpp,
                      c ? "C" : "C++",
                      c ? "fgsu" : "cfgnsu"};
        ASSERT_GT(corpus.paths.size(), 20u);
        checkCorpus(corpus);
    }
}

} // namespace
} // namespace olv::parsing
