// libFuzzer entry: undecorates the input as a name and parses it into a method of a C++
// dictionary. Any read outside the input, undefined behaviour or exhausted stack stops the
// fuzzer.
#include "native/NameUndecorator.h"

#include "codemodel/tests/CodeModelFixture.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace olv;
    static const bool registered = [] {
        codemodel::testing::registerAll();
        return true;
    }();
    (void)registered;
    const String name(reinterpret_cast<const char*>(data), size);
    native::NameUndecorator::undecorate(name);
    const Ref<TokenDictionary> dictionary = make<parsing::TokenDictionaryCpp>();
    auto method = make<codemodel::MethodC>();
    method->setDictionary(dictionary.get());
    native::NameUndecorator state;
    state.parseInto(method.get(), name);
    method->toString();
    return 0;
}
