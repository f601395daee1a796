// libFuzzer entry: the input, less its first two bytes, is the code section of a small image
// with relocation data; the first byte spaces the relocated dwords, the second picks where the
// scanned function starts. The function is scanned strictly and then tolerantly, and every
// function the scans made is scanned too. Reads outside the bytes, undefined behaviour, a
// hang or a function reaching past the code stop the fuzzer.
#include "native/MethodScan.h"
#include "native/fuzz/FuzzCodeImage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace olv;
    using namespace olv::native;
    if (size < 3)
        return 0;
    testing::FuzzCodeImage image(data, size);
    const std::uint32_t codeSize = image.codeSize;
    const Ref<MethodPE>& method = image.method;
    for (const bool tolerant : {false, true}) {
        method->setSize(image.sizeFromStart());
        MethodScan scan(method.get());
        scan.run(tolerant);
        if (method->getOffset() + method->getSize() > 0x1000 + codeSize)
            std::abort();
        if (ObjectGroup* created = scan.getCreated())
            for (int i = 0; i < created->size(); ++i) {
                auto* other = asKindOf<MethodPE>(created->get(i));
                if (!other || other->getOffset() < 0x1000 || other->getOffset() >= 0x1000 + codeSize)
                    continue;
                other->setSize(0x1000 + codeSize - other->getOffset());
                MethodScan more(other);
                more.run(true);
            }
    }
    return 0;
}
