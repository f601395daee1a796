// The VB tokenizer beside pygments' VB.NET lexer over the hand-written corpus: the places of
// strings, comments, numbers (&H numbers included) and words (names and keywords) must agree.
// Ours are read as the parser reads them: a comment runs from "'" (or a Rem statement) to its
// line's end, and digits "." digits are one number.
//
// pygments' lexer is mended in two places (vb_lexemes.py): it reads "&H1F" as "&" and a name,
// and String$ as the keyword String and "$".
//
// Readings that differ by design, left out of the comparison on both sides:
// - a type suffix after a name (i%, PI#, n&): pygments takes it into the name, ours is the
//   suffix operator after the name (the parser reads it as a cast); their word is compared
//   without it. "$" is part of a name on both sides (Left$);
// - a date literal "#12/31/2024#": pygments reads one date token, our table has no date token
//   and gives "#" and the numbers between;
// - a class id in braces outside a string ({BDD1F052-858B-...} after BeginProperty): VB does not
//   read it as code, and digits followed by letters split differently there.
#include "languages/tests/VbCorpus.h"

#include "parsing/VBDictionaries.h"

#include "testing/Peer.h"
#include "testing/TokenText.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace olv::languages {
namespace {

using namespace testing;
using namespace parsing;

struct Lexeme {
    char kind;
    std::size_t start;
    std::size_t end;
    bool operator==(const Lexeme&) const = default;
};

struct FileLexemes {
    std::vector<Lexeme> lexemes;
    std::vector<std::pair<std::size_t, std::size_t>> left; // spans left out of the comparison
};

FileLexemes ours(const std::string& text)
{
    auto tokenizer = make<parsing::TokenizerVB>();
    const std::vector<Token> tokens = olv::testing::tokenize(*tokenizer, text);
    const TokenDictionary& d = *tokenizer->getDictionary();
    FileLexemes out;
    std::vector<std::size_t> at(tokens.size() + 1, 0);
    for (std::size_t i = 0; i < tokens.size(); ++i)
        at[i + 1] = at[i] + d.getText(tokens[i]).size();
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token t = tokens[i];
        if (t.isOperator(kVbOpComment)) {
            std::size_t j = i;
            while (j < tokens.size() && !tokens[j].isNewline())
                ++j;
            out.lexemes.push_back({'c', at[i], at[j]});
            i = j;
        } else if (t.isOperator(kOpOpenBrace)) {
            std::size_t j = i;
            while (j < tokens.size() && !tokens[j].isNewline() && !tokens[j].isOperator(kOpCloseBrace))
                ++j;
            out.left.push_back({at[i], at[j]});
        } else if (t.isString()) {
            out.lexemes.push_back({'s', at[i], at[i + 1]});
        } else if (t.isComment()) {
            out.lexemes.push_back({'c', at[i], at[i + 1]});
        } else if (t.isNumber()) {
            const std::size_t start = at[i];
            if (i + 2 < tokens.size() && tokens[i + 1].isOperator(kOpDot) && tokens[i + 2].isNumber())
                i += 2;
            out.lexemes.push_back({'n', start, at[i + 1]});
        } else if (t.isIdentifier() || t.isKeyword()) {
            out.lexemes.push_back({'w', at[i], at[i + 1]});
        }
    }
    return out;
}

// pygments' lexemes of every corpus file, from one run of the lexer.
std::map<std::string, FileLexemes> theirs(const std::vector<std::string>& files)
{
    std::vector<std::string> argv{"python3", OLV_VB_TESTS_DIR "/vb_lexemes.py"};
    for (const std::string& file : files)
        argv.push_back(std::string(OLV_VB_DATA_DIR "/") + file);
    std::istringstream lines(olv::testing::runPeer(argv).out);
    std::map<std::string, FileLexemes> all;
    FileLexemes* current = nullptr;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("= ", 0) == 0) {
            current = &all[line.substr(line.rfind('/') + 1)];
            continue;
        }
        std::istringstream fields(line);
        Lexeme l{};
        fields >> l.kind >> l.start >> l.end;
        if (!current)
            continue;
        if (l.kind == 'd')
            current->left.push_back({l.start, l.end});
        else
            current->lexemes.push_back(l);
    }
    return all;
}

std::vector<Lexeme> compared(const FileLexemes& side, const FileLexemes& a, const FileLexemes& b)
{
    std::vector<Lexeme> kept;
    for (const Lexeme& l : side.lexemes) {
        bool left = false;
        for (const auto* spans : {&a.left, &b.left})
            for (const auto& [start, end] : *spans)
                left = left || (l.start >= start && l.start < end);
        if (!left)
            kept.push_back(l);
    }
    return kept;
}

std::string shown(const std::string& text, const std::vector<Lexeme>& list, std::size_t i)
{
    if (i >= list.size())
        return "(none)";
    const Lexeme& l = list[i];
    return std::string(1, l.kind) + " \"" + text.substr(l.start, l.end - l.start) + "\" at " +
           std::to_string(l.start);
}

TEST(VbTokenizerPeer, StringsCommentsNumbersAndWordsAgreeWithPygments)
{
    const std::vector<std::string> files = corpusFiles();
    const std::map<std::string, FileLexemes> pygments = theirs(files);
    std::size_t total = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::string text = readVBFile(file);
        const FileLexemes here = ours(text);
        const auto there = pygments.find(file);
        ASSERT_NE(there, pygments.end());
        const std::vector<Lexeme> a = compared(here, here, there->second);
        const std::vector<Lexeme> b = compared(there->second, here, there->second);
        std::size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i])
            ++i;
        EXPECT_TRUE(i == a.size() && i == b.size())
            << "lexeme " << i << " of " << a.size() << " here, " << b.size() << " there: here "
            << shown(text, a, i) << ", there " << shown(text, b, i);
        total += a.size();
    }
    // The comparison covers the corpus, not a few lines of it.
    EXPECT_GT(total, 8000u);
}

} // namespace
} // namespace olv::languages
