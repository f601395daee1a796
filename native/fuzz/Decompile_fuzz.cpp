// libFuzzer entry: the input, less its first two bytes, is the code section of a small image
// with relocation data; the first byte spaces the relocated dwords, the second picks where the
// decompiled function starts and its flags. The function is decompiled with labels at every
// 7th byte, so that data stretches inside the code are met too, and then with its C (call
// types up to 4), which is printed as C text. Reads outside the bytes, undefined behaviour,
// a hang or a listing that leaves the function stop the fuzzer.
#include "native/DecompiledCWriter.h"
#include "native/ParserIntelVM.h"
#include "native/fuzz/FuzzCodeImage.h"

#include "codemodel/Statements.h"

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
    const Ref<MethodPE>& method = image.method;
    method->setSize(image.sizeFromStart());
    method->setFlagsPE(data[1] & 0x203);
    method->setCallType(data[0] & 7);
    Ref<MethodPE> caller = image.b.file->newMethod(String(), 0x1000);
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
    const Ref<VectorObject> children = method->getChildren();
    for (int i = 0; children && i < children->size(); ++i)
        if (auto* c = asKindOf<codemodel::BlockC>(children->get(i)); c && c->getName() == "C++")
            DecompiledCWriter::write(*method, *c);
    return 0;
}
