// A tokenizer's whole output for a text, and the text again from the tokens, for the tests of
// the runtime's tokenizer and of the code tokenizers built on it.
#pragma once

#include "platform/runtime/TokenArray.h"
#include "platform/runtime/TokenDictionary.h"
#include "platform/runtime/Tokenizer.h"

#include <string>
#include <string_view>
#include <vector>

namespace olv::testing {

inline std::vector<Token> tokenize(Tokenizer& tokenizer, std::string_view text)
{
    tokenizer.setInput(text);
    TokenArray out;
    tokenizer.tokenize(out);
    return {out.begin(), out.end()};
}

// The texts of the tokens one after the other: the input again, byte for byte.
inline std::string rebuild(const TokenDictionary& d, const std::vector<Token>& tokens)
{
    std::string text;
    for (const Token t : tokens)
        text.append(d.getText(t));
    return text;
}

} // namespace olv::testing
