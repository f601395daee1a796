// libFuzzer entry: tokenizes the input as C and as Java, parses it with the brace parser, saves
// and loads the tree and renders every object. The tree must hold the input's tokens in order
// and load back the same; a parse may end with the runtime's exception (nesting or a loop
// bound), never with a crash, a hang or a read outside the input.
#include "parsing/tests/BraceBlockParser.h"

#include "codemodel/tests/SavedTree.h"

#include "parsing/CodeTokenizers.h"
#include "parsing/ParsingClasses.h"

#include "platform/runtime/RuntimeClasses.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace olv;
using namespace olv::parsing;

// Every object's text, in order.
void render(Object* object, std::string& out)
{
    out += object->toString().str();
    out += '\n';
    if (auto* block = dynamic_cast<codemodel::ObjectBlock*>(object)) {
        for (int i = 0; i < block->getChildCount(); ++i)
            render(block->getChild(i), out);
    } else if (auto* comment = dynamic_cast<codemodel::ObjectComment*>(object)) {
        const Ref<VectorObject> lines = comment->getChildren();
        for (const Ref<Object>& line : *lines)
            out += line->toString().str();
    }
}

void check(std::string_view text, Ref<Tokenizer> tokenizer)
{
    const Ref<TokenizeObject> doc = testing::tokenizeText(text, tokenizer);
    if (!doc)
        return;
    Ref<codemodel::ObjectFileBlock> file;
    try {
        file = testing::parseBraces(doc.get());
    } catch (const Exception&) {
        return;
    }
    std::vector<Token> held;
    testing::appendTreeTokens(file.get(), *doc->getDictionary(), held);
    if (held != testing::significantTokens(*doc->getTokens()).tokens)
        std::abort();
    const auto loaded = codemodel::testing::saveAndLoad(file.get(), "fuzz");
    std::string before, after;
    render(file.get(), before);
    render(loaded.get(), after);
    if (before != after)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = [] {
        registerRuntimeClasses();
        registerParsingClasses();
        return true;
    }();
    (void)registered;
    // A copy of exactly `size` bytes, so that AddressSanitizer sees a read one byte past it.
    const std::string text(reinterpret_cast<const char*>(data), size);
    check(text, make<LineTokenizerC>());
    check(text, make<LineTokenizerJava>());
    return 0;
}
