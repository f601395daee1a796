// libFuzzer entry: tokenizes the input as COBOL, parses it and renders every object of the tree.
// The tokens must give the input back (keywords in the table's case); a parse may end with the
// runtime's exception (nesting or a loop bound), never with a crash, a hang or a read outside
// the input.
#include "languages/cobol/CobolClasses.h"
#include "languages/cobol/ParserCobol.h"
#include "parsing/TokenizerCobol.h"

#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/Throwable.h"
#include "platform/runtime/TokenizeObject.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace olv;

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Every object's text, depth first.
void render(Object* root, std::string& out)
{
    std::vector<Object*> work{root};
    while (!work.empty()) {
        Object* object = work.back();
        work.pop_back();
        out += object->toString().str();
        out += '\n';
        if (auto* block = asKindOf<codemodel::ObjectBlock>(object))
            for (int i = block->getChildCount() - 1; i >= 0; --i)
                work.push_back(block->getChild(i));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = [] {
        registerRuntimeClasses();
        languages::registerCobolClasses();
        return true;
    }();
    (void)registered;
    auto doc = make<TokenizeObject>();
    auto in = make<MemoryInputStream>(std::vector<std::uint8_t>(data, data + size));
    if (doc->tokenizeFile(in.get(), make<parsing::TokenizerCobol>().get()) < 0)
        return 0;
    std::string text;
    for (const Token t : *doc->getTokens())
        text.append(doc->getDictionary()->getText(t));
    if (upper(text) != upper(std::string(reinterpret_cast<const char*>(data), size)))
        std::abort();
    auto parser = make<languages::ParserCobol>();
    parser->setTokenInput(doc.get());
    parser->setName("fuzz.cbl");
    try {
        const Ref<Object> file = parser->parse();
        std::string out;
        if (file)
            render(file.get(), out);
    } catch (const Exception&) {
    }
    return 0;
}
