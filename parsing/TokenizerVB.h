// The Visual Basic tokenizer over the runtime's scanner. Names may hold "_" and "$" (Left$), a
// "_" after a blank at a line's end joins the next line, and a doubled quote stands inside a
// string. makeToken takes over for a double quote (one string token up to the closing quote on
// the same row; without one the quote stays an operator), for "&H" (one number token with its
// hexadecimal digits) and for names: "Rem" at the start of a statement (first on its row or
// after a ":") opens a comment to the row's end, one comment token that keeps its text. An
// apostrophe stays operator 30 followed by the ordinary tokens of the rest of its row, which
// the parser gathers into a comment.
#pragma once

#include "platform/runtime/Tokenizer.h"

namespace olv::parsing {

class TokenizerVB : public Extends<TokenizerVB, Tokenizer> {
public:
    static constexpr const char* s_className = "TokenizerVB";

    // With a new VBTokenDictionary.
    TokenizerVB();

    Token makeToken(int code) override;

private:
    bool isRemStatement();
};

// Registers VBKeyword, TokenizerVB and VBTokenDictionary; a second call changes nothing.
void registerVBTokenizerClasses();

} // namespace olv::parsing

extern template class olv::ClassRecord<olv::parsing::TokenizerVB>;
