// libFuzzer entry: loads the input as a saved code-model tree, renders every object, hands the
// root a dictionary and renders again. An input loads or fails with the archive's error, never
// a crash, a hang or a read outside the input.
#include "codemodel/tests/SampleModel.h"

#include "platform/runtime/Archive.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace olv;

TokenDictionary& dictionary()
{
    static const Ref<TokenDictionary> d = [] {
        codemodel::testing::registerAll();
        return Ref<TokenDictionary>(make<parsing::TokenDictionaryCpp>());
    }();
    return *d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TokenDictionary& d = dictionary();
    try {
        Archive in("fuzz.prs", std::span<const std::uint8_t>(data, size));
        const auto file = ref_cast<codemodel::ObjectFileBlock>(in.readObject("ObjectFileBlock"));
        if (!file)
            return 0;
        codemodel::testing::renderTree(file.get());
        file->setDictionary(&d);
        codemodel::testing::renderTree(file.get());
    } catch (const ArchiveException&) {
    }
    return 0;
}
