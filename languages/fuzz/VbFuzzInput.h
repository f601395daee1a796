// The fuzz input tokenized and parsed as Visual Basic, for the VB fuzz targets.
#pragma once

#include "languages/vb/ParserVB.h"
#include "languages/vb/VBClasses.h"
#include "parsing/TokenizerVB.h"

#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/TokenizeObject.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace olv::languages::fuzz {

struct VbFuzzInput {
    // None when the tokenizer refused the input.
    Ref<TokenizeObject> doc;
    // None when the parse ended with the runtime's exception (nesting or a loop bound).
    Ref<Object> file;
};

inline VbFuzzInput parseFuzzInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = [] {
        registerRuntimeClasses();
        registerVBClasses();
        return true;
    }();
    (void)registered;
    VbFuzzInput input;
    auto doc = make<TokenizeObject>();
    auto in = make<MemoryInputStream>(std::vector<std::uint8_t>(data, data + size));
    if (doc->tokenizeFile(in.get(), make<parsing::TokenizerVB>().get()) < 0)
        return input;
    input.doc = doc;
    auto parser = make<ParserVB>();
    parser->setTokenInput(doc.get());
    parser->setName("fuzz.frm");
    try {
        input.file = parser->parse();
    } catch (const Exception&) {
    }
    return input;
}

} // namespace olv::languages::fuzz
