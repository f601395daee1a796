// The image the native fuzz targets make of their input: the input, less its first two bytes, is
// the code section of a small image with relocation data; the first byte spaces the relocated
// dwords, the second picks where the function under test starts. The code lies at the end of the
// buffer, so that AddressSanitizer sees a read past it.
#pragma once

#include "native/tests/PeModelFixture.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace olv::native::testing {

struct FuzzCodeImage {
    static constexpr std::uint32_t kText = 0x1000;

    // Needs at least three bytes.
    FuzzCodeImage(const std::uint8_t* data, std::size_t size)
        : codeSize(static_cast<std::uint32_t>(size - 2)), b(kText + codeSize, kText + codeSize + 0x1000),
          start(kText + data[1] % codeSize)
    {
        static const bool registered = [] {
            registerModel();
            return true;
        }();
        (void)registered;
        const std::uint32_t stride = 4 + data[0] % 61;
        std::copy(data + 2, data + size, b.bytes.begin() + kText);
        b.file->setTextSection(b.section(kText, codeSize, kText));
        b.file->setRelocSection(b.section(0x800, 0x10, 0x800));
        std::map<std::uint32_t, std::vector<std::uint16_t>> blocks;
        for (std::uint32_t at = 0; at + 4 <= codeSize; at += stride)
            blocks[(kText + at) & ~0xFFFu].push_back(
                static_cast<std::uint16_t>(0x3000 | ((kText + at) & 0xFFF)));
        for (auto& [page, entries] : blocks)
            b.file->addRelocationBlock(page, entries);
        method = b.file->newMethod(String(), start);
        b.file->addMethod(method.get());
    }

    // The bytes from the function's start to the end of the code.
    std::uint32_t sizeFromStart() const { return kText + codeSize - start; }

    std::uint32_t codeSize;
    ImageBuilder b;
    std::uint32_t start;
    Ref<MethodPE> method;
};

} // namespace olv::native::testing
