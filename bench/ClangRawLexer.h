// clang's raw lexer called in this process, the peer of the code tokenizers: no preprocessor, no
// files, every token and every run of white space or comment returned (white space kept, as
// ours keeps it), so that it pays for neither a process nor printing. Built only where clang's
// C++ headers are installed (OLV_CLANG_LEXER; packages libclang-dev and libclang-cpp14-dev).
#pragma once

#ifdef OLV_CLANG_LEXER

#include <clang/Basic/LangOptions.h>
#include <clang/Lex/Lexer.h>

#include <cstdint>
#include <string>
#include <vector>

namespace olv::bench {

inline clang::LangOptions clangLexerOptions(bool cpp)
{
    clang::LangOptions options;
    options.LineComment = 1;
    if (cpp) {
        options.CPlusPlus = options.CPlusPlus11 = options.CPlusPlus14 = options.CPlusPlus17 = 1;
        options.Bool = 1;
    } else {
        options.C99 = options.C11 = options.C17 = 1;
    }
    return options;
}

// Every token of every text, the end of each text included. The lexer expects a zero byte after
// the text: a std::string has one.
inline std::int64_t clangRawLexTexts(const std::vector<std::string>& texts, const clang::LangOptions& options)
{
    std::int64_t tokens = 0;
    for (const std::string& text : texts) {
        const char* begin = text.data();
        clang::Lexer lexer(clang::SourceLocation(), options, begin, begin, begin + text.size());
        lexer.SetKeepWhitespaceMode(true);
        clang::Token token;
        do {
            lexer.LexFromRawLexer(token);
            ++tokens;
        } while (token.isNot(clang::tok::eof));
    }
    return tokens;
}

} // namespace olv::bench

#endif
