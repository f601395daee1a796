// libFuzzer entry: parses "<!DOCTYPE x [" + input + "]>" as an XML document, prints the tree
// with the XML formatter and runs the schema builder over it. A parse may end with the
// runtime's Exception (nesting past the bound), never with a crash, a hang or a read outside the
// input.
#include "languages/tests/LanguageParse.h"
#include "languages/xml/DtdSchemaBuilder.h"
#include "languages/xml/FormaterXml.h"

#include "platform/runtime/Streams.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace olv;
    using namespace olv::languages;
    static const bool registered = [] {
        testing::registerLanguages();
        return true;
    }();
    (void)registered;
    const std::string text =
        "<!DOCTYPE x [" + std::string(reinterpret_cast<const char*>(data), size) + "]><x/>";
    Ref<HtmlDocument> document;
    try {
        document = testing::parseMarkup(text, 20, "fuzz.xml");
    } catch (const Exception&) {
        return 0;
    }
    auto out = newByteArrayStream();
    FormaterXml().format(document.get(), out.get());
    buildRecordDeclaration(document.get());
    return 0;
}
