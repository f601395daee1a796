// libFuzzer entry for the table archive: the input read as an archive holding an ArchivedTables
// (and, on its own, an ArchivedTable), every row shown. A read outside the input, undefined
// behaviour, a hang or runaway memory stops the fuzzer.
#include "database/ArchivedTable.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/RuntimeClasses.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace olv;
    static const bool registered = [] {
        registerRuntimeClasses();
        database::registerArchivedTableClasses();
        return true;
    }();
    (void)registered;
    // A copy of exactly `size` bytes, so that AddressSanitizer sees a read one byte past it.
    const std::vector<std::uint8_t> bytes(data, data + size);
    for (const char* className : {"ArchivedTables", "ArchivedTable"}) {
        try {
            Archive ar("fuzz", std::span<const std::uint8_t>(bytes));
            const Ref<Object> read = ar.readObject(className);
            if (auto* collection = dynamic_cast<ObjectCollection*>(read.get()))
                if (const Ref<VectorObject> children = collection->getChildren())
                    for (const Ref<Object>& child : *children)
                        if (auto* row = dynamic_cast<database::ArchivedRow*>(child.get()))
                            row->getProperties();
        } catch (const Exception&) {
        }
    }
    return 0;
}
