// libFuzzer entry: tokenizes the input as Visual Basic, parses it and renders every object of
// the tree. The tokens must give the input back byte for byte; a parse may end with the runtime's
// exception (nesting or a loop bound), never with a crash, a hang or a read outside the input.
#include "languages/vb/ParserVB.h"
#include "languages/vb/VBClasses.h"
#include "parsing/TokenizerVB.h"

#include "codemodel/ParsedDocumentTree.h"

#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/TokenizeObject.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace olv;

// Every object's text, depth first; a block's children (and a class's methods listed twice)
// are each visited once.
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
        languages::registerVBClasses();
        return true;
    }();
    (void)registered;
    auto doc = make<TokenizeObject>();
    auto in = make<MemoryInputStream>(std::vector<std::uint8_t>(data, data + size));
    if (doc->tokenizeFile(in.get(), make<parsing::TokenizerVB>().get()) < 0)
        return 0;
    std::string text;
    for (const Token t : *doc->getTokens())
        text.append(doc->getDictionary()->getText(t));
    if (text != std::string(reinterpret_cast<const char*>(data), size))
        std::abort();
    auto parser = make<languages::ParserVB>();
    parser->setTokenInput(doc.get());
    parser->setName("fuzz.frm");
    Ref<Object> file;
    try {
        file = parser->parse();
    } catch (const Exception&) {
        return 0;
    }
    std::string out;
    render(file.get(), out);
    return 0;
}
