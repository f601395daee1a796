// The words, strings and numbers of a tokenized source file, put together the way the outside
// lexers the tests compare with report them: line comments (the operator "//" and the rest of
// its row) and comments are left out, a preprocessor word counts without its "#", a string
// prefix ("L", "u8") and a C++ literal suffix belong to its string, and a number is joined with the dots,
// exponent signs and suffixes that the tokenizer gives as tokens of their own ("1" "." "5e" "-" "3"). Shared
// by the peer tests and the benchmark.
#pragma once

#include "parsing/CodeKeywordTables.h"

#include "platform/runtime/TokenDictionary.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace olv::parsing::testing {

struct Lexemes {
    std::vector<std::string> words;
    std::vector<std::string> strings;
    std::vector<std::string> numbers;
    int keywords = 0;
    // Byte ranges of the source read as one string each (the text blocks of Java 15).
    int replacedRanges = 0;
    // Tokens that run over an end of such a range: the two readings cannot be aligned there.
    int misaligned = 0;
    // Constructs that the code tokenizers read differently from a C or C++ compiler: a string
    // continued over its row's end by a backslash (the tokenizers keep a string within its
    // row), and a C++14 digit separator (1'000, read as a character literal).
    int continuedStrings = 0;
    int digitSeparators = 0;
};

enum class Family { Java, C, Cpp };

// `source` is the text the tokens were made of; `asStrings` byte ranges of it to take as
// one string each, sorted.
inline Lexemes collectLexemes(const TokenDictionary& d, std::span<const Token> tokens,
                              std::string_view source, Family family,
                              const std::vector<std::pair<std::size_t, std::size_t>>& asStrings = {})
{
    Lexemes out;
    const auto at = [&](std::size_t i) {
        return i < tokens.size() ? tokens[i] : Token();
    };
    const auto text = [&](Token t) {
        return d.getText(t);
    };
    const bool c = family != Family::Java;
    std::size_t offset = 0;
    std::size_t range = 0;
    bool lineComment = false;
    bool openQuote = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token t = tokens[i];
        const std::size_t start = offset;
        offset += text(t).size();
        while (range < asStrings.size() && start >= asStrings[range].second)
            ++range;
        if (range < asStrings.size() && offset > asStrings[range].first) {
            const auto [begin, end] = asStrings[range];
            if (start <= begin) {
                out.strings.emplace_back(source.substr(begin, end - begin));
                ++out.replacedRanges;
                out.misaligned += start < begin;
            }
            out.misaligned += offset > end;
            while (range < asStrings.size() && offset >= asStrings[range].second)
                ++range;
            continue;
        }
        if (lineComment) {
            if (!t.isNewline())
                continue;
            lineComment = false;
        }
        if (t.isNewline())
            openQuote = false;
        if (t.isOperator(kOpDoubleQuote) || t.isOperator(kOpApostrophe))
            openQuote = true;
        if (t.isLineContinuation() && openQuote)
            ++out.continuedStrings;
        if (t.isOperator(kOpLineComment)) {
            lineComment = true;
            continue;
        }
        if (t.isComment() || t.isWhiteSpace() || t.isNewline())
            continue;
        if (t.isKeyword() || t.isIdentifier() || t.isPreString()) {
            std::string word(text(t));
            if (t.isKeyword())
                ++out.keywords;
            if (word.starts_with("#")) {
                word.erase(0, 1);
                if (word.empty())
                    continue;
            }
            static constexpr std::string_view kPrefixes[] = {"L",  "u",  "U",  "u8", "R",
                                                             "LR", "uR", "UR", "u8R"};
            if (c && at(i + 1).isString() &&
                std::find(std::begin(kPrefixes), std::end(kPrefixes), word) != std::end(kPrefixes)) {
                out.strings.push_back(word + std::string(text(at(i + 1))));
                offset += text(at(i + 1)).size();
                ++i;
                continue;
            }
            out.words.push_back(std::move(word));
            continue;
        }
        if (t.isString()) {
            out.strings.emplace_back(text(t));
            // A C++ literal suffix belongs to the string (""s, ""sv): one that starts with "_", or
            // one of the standard library's C++14 suffixes (clang leaves later ones, ""d, apart).
            static constexpr std::string_view kStandardSuffixes[] = {"s",  "sv", "h", "min", "ms",
                                                                     "us", "ns", "i", "il",  "if"};
            const Token next = at(i + 1);
            const std::string_view suffix = text(next);
            if (family == Family::Cpp && (next.isIdentifier() || next.isKeyword()) &&
                (suffix.starts_with("_") ||
                 std::find(std::begin(kStandardSuffixes), std::end(kStandardSuffixes), suffix) !=
                     std::end(kStandardSuffixes))) {
                out.strings.back() += text(at(i + 1));
                offset += text(at(i + 1)).size();
                ++i;
            }
            continue;
        }
        const bool leadingDot = t.isOperator(kOpDot) && at(i + 1).isNumber();
        if (!t.isNumber() && !leadingDot)
            continue;
        // A number and what the tokenizer split off it.
        std::string number(text(t));
        char last = leadingDot ? '.' : 'n';
        const auto hex = [&] {
            return number.size() > 1 && number[0] == '0' && (number[1] == 'x' || number[1] == 'X');
        };
        const auto exponentEnd = [&] {
            const char e = number.back();
            if (c)
                return e == 'e' || e == 'E' || e == 'p' || e == 'P';
            return hex() ? e == 'p' || e == 'P' : e == 'e' || e == 'E';
        };
        for (;;) {
            const Token next = at(i + 1);
            bool take = false;
            if (next.isOperator(kOpDot))
                take = c ? last != '.' : last == 'n' && number.find('.') == std::string::npos;
            else if (next.isNumber())
                take = last == '.' || last == 's';
            else if (next.isIdentifier())
                take = last == '.' &&
                       (c || hex() ||
                        std::string_view("eEfFdD").find(text(next).front()) != std::string_view::npos);
            else if (next.isOperator(kOpPlus) || next.isOperator(kOpMinus))
                take = (last == 'n' || last == 'i') && exponentEnd() && at(i + 2).isNumber();
            if (!take)
                break;
            last = next.isOperator(kOpDot) ? '.' : next.isNumber() ? 'n' : next.isIdentifier() ? 'i' : 's';
            number += text(next);
            offset += text(next).size();
            ++i;
        }
        out.numbers.push_back(std::move(number));
        if (at(i + 1).isOperator(kOpApostrophe) || (at(i + 1).isString() && text(at(i + 1)).starts_with("'")))
            ++out.digitSeparators;
    }
    return out;
}

} // namespace olv::parsing::testing
