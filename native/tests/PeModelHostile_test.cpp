// Image models fed what a hostile or broken image gives the reader: sections that overlap,
// wrap the address space or lie past SizeOfImage, relocation words at a page's or section's
// end, blocks for pages without bytes. Every look-up must stay inside the bytes held.
#include "native/tests/PeModelFixture.h"

#include <gtest/gtest.h>

#include <random>

namespace olv::native {
namespace {

using testing::ImageBuilder;

// Both tests put together a model that contradicts itself and hand it to walk. walk expects no
// particular result, so a bad read shows only as a crash or in a memory checker.
class PeModelHostile : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::registerModel(); }

    // Every look-up at addresses around the sections and page edges, and every page's objects.
    static void walk(ObjectFilePE& file, std::mt19937& random)
    {
        // These are the edges where sums go wrong: both sides of a page boundary, the largest
        // signed value, and the last page, where 0xFFFFFFFC + 4 is 0 in 32 bits.
        std::vector<std::uint32_t> addresses = {0,          1,          0xFFE,      0xFFF,      0x1000,
                                                0x7FFFFFFF, 0xFFFFEFFF, 0xFFFFF000, 0xFFFFFFFC, 0xFFFFFFFF};
        for (int i = 0; i < 2000; ++i)
            addresses.push_back(random() % 0x20000);
        for (std::uint32_t a : addresses) {
            for (std::uint32_t length : {1u, 2u, 4u, 16u})
                // Overlapping sections share bytes, so a pointer need not lead back to `a`.
                if (const std::uint8_t* p = file.getPointer(a, length))
                    file.toAddress(p);
            // The results are dropped on purpose: with such sections there is no one right answer,
            // and each call only has to return.
            file.findObjectAt(a);
            file.getMethodAt(a);
            file.resolveAddress(a);
            file.resolveIndirectTarget(a);
            file.getVirtualMethod(a, 1);
            file.nextRelocation(a);
            file.nextRelocationTarget(a);
            file.isInAddressTable(a);
        }
        for (const auto& [number, page] : file.getPages())
            for (const Ref<Object>& object : page->getObjects()) {
                object->toString();
                // An object that is not static data yields null children, and the loop condition
                // below stops on that before asking for a size.
                auto* data = asKindOf<StaticObjectPE>(object.get());
                const Ref<VectorObject> children = data ? data->getChildren() : nullptr;
                for (int i = 0; children && i < children->size(); ++i)
                    if (auto* view = asKindOf<VariableDataPE>(children->get(i))) {
                        const Ref<VectorObject> entries = view->getChildren();
                        for (const Ref<Object>& entry : *entries)
                            entry->toString();
                    }
            }
        file.getChildren();
    }
};

TEST_F(PeModelHostile, SectionsThatOverlapWrapOrLiePastTheImage)
{
    std::mt19937 random(62);
    // The buffer and the stated image size are both 0x3000, so the sections at 0x5000 and above
    // lie outside the image.
    ImageBuilder b(0x3000, 0x3000);
    b.file->setTextSection(b.section(0x1000, 0x2000, 0x1000));  // its bytes run to the buffer end
    b.file->setRDataSection(b.section(0x1800, 0x1000, 0x800));  // inside the code range
    b.file->setDataSection(b.section(0xFFFFF000, 0x2000, 0x0)); // wraps the address space
    b.file->addCodeSection(b.section(0xFFFFFFF0, 0x100, 0x10));
    b.file->addCodeSection(b.section(0x80000000, 0xFFFFFFFF, 0x0)); // past SizeOfImage, huge
    b.file->addSectionRange(b.section(0x5000, 0, 0x0));
    EXPECT_EQ(b.file->getSectionData(0x1900)->address, 0x1000u) << "the code range comes first";
    // 0xFFFFFFFF + 4 is 3 in 32 bits, so an end check done by plain addition would let this read
    // pass.
    EXPECT_FALSE(b.file->getPointer(0xFFFFFFFF, 4)) << "no read wraps to address 0";
    for (std::uint32_t a : {0x10u, 0x1000u, 0x1FFEu, 0xFFFFF000u, 0x80000000u}) {
        // The mask keeps each write near the start of the buffer. Three of the addresses mask to
        // 0, so the dword left there is the one for 0x80000000.
        b.put32(a & 0xFFF, ImageBuilder::kBase + a);
        b.file->addExport("e", 1, a);
        // With this size the end wraps to just below the start: 0x10 + 0xFFFFFFFF is 0xF.
        b.file->createStaticObject(a, 0xFFFFFFFF);
        b.file->addStaticObject(String(), a, 0xFFFFFFFF);
    }
    // The high four bits of an entry are its type, the low twelve its offset in the page. At 0xFFE
    // and 0xFFF a dword crosses the page's end, while 0xFFC is the last place where a whole one
    // fits.
    const std::uint16_t entries[] = {0x3FFE, 0x3FFF, 0x3000, 0xFFFF, 0x0FFF, 0x3FFC};
    for (std::uint32_t page : {0x0u, 0x1000u, 0x2000u, 0xFFFFF000u, 0x80000000u, 0x7FFFF000u})
        b.file->addRelocationBlock(page, entries);
    // Both tables claim nearly the whole address space, one from just below its end and one from
    // inside the code.
    b.file->addAddressTable(0xFFFFFFF0, 0xFFFFFFFF, false);
    b.file->addAddressTable(0x1FF0, 0xFFFFFFFF, true);
    walk(*b.file, random);
    EXPECT_LE(b.file->getPages().size(), 16u) << "pages are made only where something is put";
}

TEST_F(PeModelHostile, RandomRelocationBlocksAndObjects)
{
    // A fixed seed lets a failing round be run again.
    std::mt19937 random(6201);
    for (int round = 0; round < 40; ++round) {
        // The buffer is 0x2000 to 0x4FFF bytes long. In about a third of the rounds the image size
        // is the largest possible and so rules out no address.
        ImageBuilder b(0x2000 + random() % 0x3000, random() % 3 == 0 ? 0xFFFFFFFF : random() % 0x30000);
        // At least a quarter of the bytes become 0xE9, the opcode of a near jump, so that
        // addresses picked at random often seem to start one.
        for (auto& byte : b.bytes)
            byte = static_cast<std::uint8_t>(random() % 4 == 0 ? 0xE9 : random());
        // Dwords that point into the image now and then.
        for (std::size_t at = 0; at + 4 <= b.bytes.size(); at += 4 * (1 + random() % 8))
            b.put32(at, ImageBuilder::kBase + random() % 0x8000);
        // Address, size and offset are drawn independently, so sections may overlap, be empty, or
        // start past the end of the buffer and hold no bytes.
        b.file->setTextSection(b.section(random() % 0x3000, random() % 0x4000, random() % 0x4000));
        b.file->setRDataSection(b.section(random() % 0x8000, random() % 0x3000, random() % 0x4000));
        b.file->setDataSection(b.section(random() % 0x8000, random() % 0x3000, random() % 0x4000));
        b.file->addCodeSection(b.section(random() % 0x8000, random() % 0x2000, random() % 0x4000));
        b.file->setRelocSection(b.section(random() % 0x8000, random() % 0x100, 0));
        b.file->setEntryPoint(random() % 0x8000);
        for (int i = 0; i < 50; ++i) {
            // The count runs from 0 to 11, so empty blocks occur too, and the block's address
            // below need not be the start of a page.
            std::vector<std::uint16_t> entries(random() % 12);
            for (auto& e : entries)
                e = static_cast<std::uint16_t>(random());
            b.file->addRelocationBlock(random() % 0x9000, entries);
            const std::uint32_t at = random() % 0x9000;
            // The four ways to put something at an address are mixed in one image, and at may lie
            // outside every section or hit an address already taken.
            switch (random() % 4) {
            case 0:
                b.file->addMethod(b.file->newMethod(String(), at).get());
                break;
            case 1:
                b.file->createStaticObject(at, random() % 64);
                break;
            case 2:
                b.file->addExport(String(), i, at);
                break;
            default:
                b.file->findOrSplitMethod(at, true);
                break;
            }
        }
        // The size is a full 32-bit number and mostly reaches far past the image.
        b.file->addAddressTable(random() % 0x9000, random(), random() % 2 == 0);
        walk(*b.file, random);
    }
}

} // namespace
} // namespace olv::native
