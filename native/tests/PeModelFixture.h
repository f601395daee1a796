// Builds image models by hand for the tests: one buffer of bytes that the sections point into,
// fed to an ObjectFilePE as the reader would feed it.
#pragma once

#include "native/ObjectFilePE.h"

#include "codemodel/tests/CodeModelFixture.h"

#include "platform/runtime/ByteOrder.h"

#include <cstdint>
#include <vector>

namespace olv::native::testing {

inline void registerModel()
{
    codemodel::testing::registerAll();
    registerPEModelClasses();
}

struct ImageBuilder {
    static constexpr std::uint32_t kBase = 0x400000;

    explicit ImageBuilder(std::size_t size = 0x4000, std::uint32_t imageSize = 0x10000) : bytes(size)
    {
        file = make<ObjectFilePE>();
        file->setImageBase(kBase);
        file->setImageSize(imageSize);
    }
    // A section at `address` whose `size` bytes start at `offset` of the buffer (fewer held when
    // the buffer ends first).
    SectionRange section(std::uint32_t address, std::uint32_t size, std::size_t offset) const
    {
        const std::size_t from = std::min(offset, bytes.size());
        const std::size_t held = std::min<std::size_t>(size, bytes.size() - from);
        return SectionRange{address, size, std::span<const std::uint8_t>(bytes.data() + from, held),
                            std::int64_t(offset) - address};
    }
    void put32(std::size_t offset, std::uint32_t value) { storeLE32(bytes.data() + offset, value); }
    void put(std::size_t offset, std::initializer_list<std::uint8_t> values)
    {
        std::copy(values.begin(), values.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    void putText(std::size_t offset, std::string_view text)
    {
        std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    }

    // The usual layout: .text at 0x1000 (buffer 0x1000), .rdata at 0x2000, .data at 0x3000.
    static ImageBuilder standard()
    {
        ImageBuilder b;
        b.file->setTextSection(b.section(0x1000, 0x1000, 0x1000));
        b.file->setRDataSection(b.section(0x2000, 0x1000, 0x2000));
        b.file->setDataSection(b.section(0x3000, 0x1000, 0x3000));
        return b;
    }

    std::vector<std::uint8_t> bytes;
    Ref<ObjectFilePE> file;
};

} // namespace olv::native::testing
