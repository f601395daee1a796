// libFuzzer entry: tokenizes the input as HTML, XML and CSS (the first byte picks the kind),
// parses it, renders every node with its attributes, and saves and loads the tree. A parse may
// end with the runtime's Exception (nesting past the bound), never with a crash, a hang or a
// read outside the input; the loaded tree must render as the parsed one.
#include "languages/tests/LanguageParse.h"

#include "platform/runtime/Archive.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace olv;
using namespace olv::languages;

void render(Object* node, std::string& out)
{
    out += node->toString().str();
    out += '\n';
    if (auto* element = asKindOf<PropBlockXml>(node))
        for (int i = 0; i < element->getPropertyCount(); ++i)
            render(element->getProperty(i), out);
    if (auto* block = asKindOf<codemodel::ObjectBlock>(node))
        for (int i = 0; i < block->getChildCount(); ++i)
            render(block->getChild(i), out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = [] {
        testing::registerLanguages();
        return true;
    }();
    (void)registered;
    if (size == 0)
        return 0;
    constexpr int kKinds[] = {19, 20, 24, 21};
    const int kind = kKinds[data[0] % 4];
    // A copy of exactly the rest, so that AddressSanitizer sees a read one byte past it.
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    Ref<HtmlDocument> document;
    try {
        document = testing::parseMarkup(text, kind);
    } catch (const Exception&) {
        return 0;
    }
    std::string before;
    render(document.get(), before);
    Archive out("fuzz.prs");
    out.writeObject(document.get());
    const std::vector<std::uint8_t> bytes = out.takeBytes();
    Archive in("fuzz.prs", bytes);
    const Ref<HtmlDocument> loaded = ref_cast<HtmlDocument>(in.readObject("HtmlDocument"));
    std::string after;
    render(loaded.get(), after);
    if (before != after)
        std::abort();
    return 0;
}
