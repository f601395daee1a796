// The text of tokens as C-family source writes them: what the parser grouped between brackets
// gets its brackets back, white space between tokens reads as one blank, and a blank is put
// wherever two neighbours would otherwise read as one token ("a" "b", "+" "+", "-" ">").
#pragma once

#include "platform/runtime/TokenDictionary.h"

#include <span>
#include <string_view>
#include <vector>

namespace olv::codemodel {

String writtenText(const TokenDictionary* dictionary, Token token);
String writtenText(const TokenDictionary* dictionary, std::span<const Token> tokens);
// The same tokens laid out as a declaration: "const char *s = 0, int n".
String spacedText(const TokenDictionary* dictionary, std::span<const Token> tokens);
String spacedText(const TokenDictionary* dictionary, Token token);

// The words of a token that is one word or an untyped group of them (kind 0).
std::vector<Token> groupWords(const TokenDictionary* dictionary, Token token);
// Whether one of those words reads `word`.
bool holdsWord(const TokenDictionary* dictionary, Token words, std::string_view word);

// Whether the tokens of a parentheses group hold its ")": written in the branches of an "#if"
// opened inside the group ("f(int a,\n#if X\n long b)\n#else\n int b)\n#endif"), where each
// branch closes it. A ")" among the lines of branches whose "#if" stands before the group is
// theirs, not the group's.
bool closesInBranches(const TokenDictionary* dictionary, std::span<const Token> tokens);

} // namespace olv::codemodel
