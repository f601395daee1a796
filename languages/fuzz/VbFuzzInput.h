// The fuzz input tokenized and parsed as Visual Basic, for the VB fuzz targets.
#pragma once

#include "languages/tests/LanguageParse.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace olv::languages::fuzz {

struct VbFuzzInput {
    // None when the tokenizer refused the input.
    Ref<TokenizeObject> doc;
    // None when the parse ended with the runtime's exception (nesting or a loop bound).
    Ref<Object> file;
};

inline VbFuzzInput parseFuzzInput(const std::uint8_t* data, std::size_t size)
{
    VbFuzzInput input;
    input.doc =
        testing::tokenize<parsing::TokenizerVB>(std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        input.file = testing::parse<Object, ParserVB>(input.doc, "fuzz.frm");
    } catch (const Exception&) {
    }
    return input;
}

} // namespace olv::languages::fuzz
