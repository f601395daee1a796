// libFuzzer entry: views the input through every record of "Res" and "Bmp", as a shown view
// (which stops where the bytes end) and as a measured one. EFormat is the answer to bad input;
// a read outside the input, undefined behaviour or a hang stops the fuzzer.
#include "resources/ResRecords.h"

#include "platform/runtime/ObjectProperties.h"
#include "platform/runtime/RuntimeClasses.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace olv;
    using namespace olv::resources;
    static const bool registered = [] {
        registerRuntimeClasses();
        registerResRecords();
        return true;
    }();
    (void)registered;
    // A copy of exactly `size` bytes, so that AddressSanitizer sees a read one byte past it.
    const std::vector<std::uint8_t> bytes(data, data + size);
    std::vector<ObjectFields*> records;
    for (int i = 0; i < kResRecordCount; ++i)
        records.push_back(resRecord(static_cast<ResRecord>(i)));
    records.push_back(bmpRecord(BmpRecord::BitmapInfoHeader));
    records.push_back(bmpRecord(BmpRecord::FileHeader));
    for (ObjectFields* record : records) {
        auto node = make<ObjectVector>("fuzz");
        appendRecordView(node.get(), record, bytes);
        for (const auto& property : *node)
            property->toString();
        try {
            VariableObject(*record, RecordData(bytes, false)).getSize();
        } catch (const EFormat&) {
        }
    }
    return 0;
}
