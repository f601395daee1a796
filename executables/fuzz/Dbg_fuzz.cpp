// libFuzzer entry for the debug-information reader: the input as a separate debug file, as a
// debug directory whose entries point into it, as CodeView data and as a run of CodeView
// symbol records, each tree asked for every label and property. A read outside the input,
// undefined behaviour, a hang or runaway memory stops the fuzzer.
#include "executables/ParseDBG.h"
#include "executables/ParserPE.h"
#include "resources/tests/ResourceTree.h"

#include "platform/runtime/RuntimeClasses.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace olv;
    static const bool registered = [] {
        registerRuntimeClasses();
        executables::registerExecutableClasses();
        return true;
    }();
    (void)registered;
    // A copy of exactly `size` bytes, so that AddressSanitizer sees a read one byte past it.
    const std::vector<std::uint8_t> bytes(data, data + size);
    const int n = static_cast<int>(bytes.size());
    auto root = make<ObjectVector>("fuzz");
    executables::ParseDBG reader;
    reader.setData(bytes.data(), n);
    if (reader.isDbgFile())
        reader.readDbgFile(root.get());
    reader.readDebugDirectory(root.get(), 0, n);
    reader.readCodeView(root.get(), 0, n);
    for (int i = 0; i < 64 && reader.readSymbolRecord(root.get()); ++i) {
    }
    resources::testing::treeLines(*root);
    return 0;
}
