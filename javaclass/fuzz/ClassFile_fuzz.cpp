// libFuzzer entry: shows the input as a class file with the viewer, decodes the code of every
// method, and reads it into the code model with the reader, which decompiles every method's
// body; the model is then written as Java. EFormat is the answer to bad input; anything else, a
// read outside the input, undefined behaviour or a hang stops the fuzzer.
#include "javaclass/BytecodeDecoder.h"
#include "javaclass/JavaClassClasses.h"
#include "javaclass/ParserCLASS.h"
#include "javaclass/ViewerCLASS.h"
#include "javaclass/tests/ClassFileTree.h"

#include "codemodel/CodeModelClasses.h"
#include "codemodel/FormaterJava.h"
#include "platform/runtime/Streams.h"
#include "parsing/ParsingClasses.h"
#include "platform/runtime/RuntimeClasses.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace olv;
    using namespace olv::javaclass;
    static const bool registered = [] {
        registerRuntimeClasses();
        parsing::registerParsingClasses();
        codemodel::registerCodeModel();
        registerJavaClassClasses();
        return true;
    }();
    (void)registered;
    // A copy of exactly `size` bytes, so that AddressSanitizer sees a read one byte past it.
    const std::vector<std::uint8_t> bytes(data, data + size);
    auto viewer = make<ViewerCLASS>();
    viewer->setData(bytes.data(), static_cast<int>(bytes.size()));
    try {
        Ref<ObjectByteArray> tree = ref_cast<ObjectByteArray>(viewer->parse("fuzz.class"));
        if (!tree)
            return 0;
        for (const auto& method : testing::ClassFileTree(*tree).methods())
            for (const auto& attribute : method.attributes)
                if (attribute.name == "Code") {
                    try {
                        const Ref<VectorObject> code =
                            BytecodeDecoder().decodeAll(testing::codeOf(attribute.data));
                        for (const Ref<Object>& i : *code)
                            i->toString();
                    } catch (const EFormat&) {
                    }
                }
    } catch (const EFormat&) {
    }
    auto reader = make<ParserCLASS>();
    reader->setData(bytes.data(), static_cast<int>(bytes.size()));
    try {
        if (Ref<Object> file = reader->parse("fuzz.class")) {
            file->toString();
            make<codemodel::FormaterJava>()->format(file.get(), newByteArrayStream().get());
        }
    } catch (const EFormat&) {
    }
    return 0;
}
