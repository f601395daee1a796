// libFuzzer entry: loads the input as a saved code-model tree and prints it with the Java and
// the C++ printer, each bounded to 1 MB of work. An input loads and prints, or fails with the archive's
// error; never a crash, a hang or a read outside the input.
#include "codemodel/FormaterCpp.h"
#include "codemodel/tests/SampleModel.h"

#include "platform/runtime/Archive.h"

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
    try {
        Archive in("fuzz.prs", std::span<const std::uint8_t>(data, size));
        const Ref<Object> loaded = in.readObject("ObjectFileBlock");
        if (!loaded)
            return 0;
        const auto java = make<codemodel::FormaterJava>();
        java->setLimit(1 << 20);
        java->format(loaded.get(), newByteArrayStream().get());
        const auto cpp = make<codemodel::FormaterCpp>();
        cpp->setLimit(1 << 20);
        cpp->setWriteInterfaceMacros(true);
        cpp->format(loaded.get(), newByteArrayStream().get());
    } catch (const ArchiveException&) {
    }
    return 0;
}
