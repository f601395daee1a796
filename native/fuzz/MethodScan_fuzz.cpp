// libFuzzer entry: the input, less its first two bytes, is the code section of a small image
// with relocation data; the first byte spaces the relocated dwords, the second picks where the
// scanned function starts. The function is scanned strictly and then tolerantly, and every
// function the scans made is scanned too. Reads outside the bytes, undefined behaviour, a
// hang or a function reaching past the code stop the fuzzer.
#include "native/MethodScan.h"
#include "native/tests/PeModelFixture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace olv;
    using namespace olv::native;
    static const bool registered = [] {
        testing::registerModel();
        return true;
    }();
    (void)registered;
    if (size < 3)
        return 0;
    const std::uint32_t stride = 4 + data[0] % 61;
    const std::uint32_t codeSize = static_cast<std::uint32_t>(size - 2);
    const std::uint32_t start = 0x1000 + data[1] % codeSize;
    // The code lies at the end of the buffer, so that AddressSanitizer sees a read past it.
    testing::ImageBuilder b(0x1000 + codeSize, 0x1000 + codeSize + 0x1000);
    std::copy(data + 2, data + size, b.bytes.begin() + 0x1000);
    b.file->setTextSection(b.section(0x1000, codeSize, 0x1000));
    b.file->setRelocSection(b.section(0x800, 0x10, 0x800));
    std::map<std::uint32_t, std::vector<std::uint16_t>> blocks;
    for (std::uint32_t at = 0; at + 4 <= codeSize; at += stride)
        blocks[(0x1000 + at) & ~0xFFFu].push_back(
            static_cast<std::uint16_t>(0x3000 | ((0x1000 + at) & 0xFFF)));
    for (auto& [page, entries] : blocks)
        b.file->addRelocationBlock(page, entries);

    Ref<MethodPE> method = b.file->newMethod(String(), start);
    b.file->addMethod(method.get());
    for (const bool tolerant : {false, true}) {
        method->setSize(0x1000 + codeSize - start);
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
