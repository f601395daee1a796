// libFuzzer entry: tokenizes the input as COBOL, parses it and renders every object of the tree.
// The tokens must give the input back (keywords in the table's case); a parse may end with the
// runtime's exception (nesting or a loop bound), never with a crash, a hang or a read outside
// the input.
#include "languages/tests/LanguageParse.h"

#include "platform/runtime/Throwable.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace olv;

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Ref<TokenizeObject> doc = languages::testing::tokenize<parsing::TokenizerCobol>(
        std::string_view(reinterpret_cast<const char*>(data), size));
    if (!doc)
        return 0;
    std::string text;
    for (const Token t : *doc->getTokens())
        text.append(doc->getDictionary()->getText(t));
    if (upper(text) != upper(std::string(reinterpret_cast<const char*>(data), size)))
        std::abort();
    try {
        const Ref<Object> file = languages::testing::parse<Object, languages::ParserCobol>(doc, "fuzz.cbl");
        std::string out;
        if (file)
            languages::testing::renderTree(file.get(), out);
    } catch (const Exception&) {
    }
    return 0;
}
