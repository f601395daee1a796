// libFuzzer entry: the input, less its first two bytes, is the code section of a small image
// with relocation data; the first byte spaces the relocated dwords, the second picks where the
// decompiled function starts and its flags. The function is decompiled with labels at every
// 7th byte, so that data stretches inside the code are met too. Reads outside the bytes,
// undefined behaviour, a hang or a listing that leaves the function stop the fuzzer.
#include "native/ParserIntelVM.h"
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
    method->setSize(0x1000 + codeSize - start);
    method->setFlagsPE(data[1] & 0x203);
    method->setCallType(data[0] & 7);
    b.file->addMethod(method.get());
    Ref<MethodPE> caller = b.file->newMethod(String(), 0x1000);
    if (data[1] & 0x80)
        caller->addCall(method.get());
    for (std::uint32_t at = 7; at < method->getSize(); at += 7)
        method->labels().add(at);

    Parser_IntelVM parser(method.get());
    parser.beginBody();
    int expected = 0;
    codemodel::AsmBlockC* block = parser.getAsmBlock();
    for (int i = 0; i < block->getChildCount(); ++i) {
        Object* child = block->getChild(i);
        if (auto* instruction = asKindOf<x86::Instruction>(child)) {
            if (instruction->getOffset() != expected)
                std::abort();
            expected += instruction->getLength();
        } else if (auto* stretch = asKindOf<ObjectBinaryVector>(child)) {
            expected += static_cast<int>(stretch->getLength());
        }
    }
    if (expected < parser.getLength())
        std::abort();
    method->getChildren();
    return 0;
}
