// libFuzzer entry: tokenizes the input as Visual Basic, parses it and renders every object of
// the tree. The tokens must give the input back byte for byte; a parse may end with the runtime's
// exception (nesting or a loop bound), never with a crash, a hang or a read outside the input.
#include "languages/fuzz/VbFuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace olv;
    const auto input = languages::fuzz::parseFuzzInput(data, size);
    if (!input.doc)
        return 0;
    std::string text;
    for (const Token t : *input.doc->getTokens())
        text.append(input.doc->getDictionary()->getText(t));
    if (text != std::string(reinterpret_cast<const char*>(data), size))
        std::abort();
    if (!input.file)
        return 0;
    std::string out;
    languages::testing::renderTree(input.file.get(), out);
    return 0;
}
