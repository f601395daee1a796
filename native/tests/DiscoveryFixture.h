// Images for the code discovery tests: nasm assembles a fragment at 0x401000 whose bytes run on
// from .text (0x1000) into .rdata (0x2000) and .data (0x3000) of a hand-built image, so one
// fragment holds code and the data it points at. A label "R_name" marks a relocated dword at
// its address, "D_name" one that ends at its address (an instruction's last four bytes); the
// relocation table lists them page by page as a linker would.
#pragma once

#include "native/CodeDiscovery.h"
#include "native/tests/PeModelFixture.h"

#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

namespace olv::native::testing {

struct DiscoveryImage {
    static constexpr std::uint32_t kText = 0x1000;

    ImageBuilder b = ImageBuilder::standard();
    std::map<std::string, std::uint32_t> symbols; // image-relative
    std::map<std::uint32_t, std::vector<std::uint16_t>> blocks;

    // ".rdata" and ".data" in a fragment start those sections (nasm pads the gap).
    void assemble(std::string fragment, bool relocations = true)
    {
        auto section = [&](const char* name, std::uint32_t address) {
            const std::string mark = std::string("\n") + name + "\n";
            if (const auto at = fragment.find(mark); at != std::string::npos)
                fragment.replace(at, mark.size(),
                                 "\ntimes " + std::to_string(address - kText) + "-($-$$) db 0\n");
        };
        section(".rdata", 0x2000);
        section(".data", 0x3000);
        olv::testing::TempDir dir;
        dir.write("f.asm", String("bits 32\norg 0x401000\n[map symbols f.map]\n" + fragment + "\n"));
        olv::testing::runPeer({"nasm", "-f", "bin", "-w-all", "f.asm", "-o", "f.bin"}, dir.path().str());
        std::ifstream in(dir.path("f.bin").str(), std::ios::binary);
        const std::vector<char> code{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_LE(code.size(), 0x3000u);
        std::copy_n(code.begin(), std::min<std::size_t>(code.size(), 0x3000), b.bytes.begin() + kText);
        std::ifstream map(dir.path("f.map").str());
        for (std::string line; std::getline(map, line);) {
            std::istringstream fields(line);
            std::string real, virt, name;
            if (!(fields >> real >> virt >> name) || !std::isxdigit(static_cast<unsigned char>(real[0])))
                continue;
            const auto address =
                static_cast<std::uint32_t>(std::stoul(virt, nullptr, 16)) - ImageBuilder::kBase;
            symbols[name] = address;
            if (name.find('.') != std::string::npos)
                continue;
            std::uint32_t at = address;
            if (name.starts_with("D_"))
                at -= 4;
            else if (!name.starts_with("R_"))
                continue;
            blocks[at & ~0xFFFu].push_back(static_cast<std::uint16_t>(0x3000 | (at & 0xFFF)));
        }
        if (relocations) {
            b.file->setRelocSection(b.section(0x5000, 0x10, 0));
            for (auto& [page, entries] : blocks) {
                std::sort(entries.begin(), entries.end());
                b.file->addRelocationBlock(page, entries);
            }
        }
    }
    std::uint32_t at(const std::string& name) const
    {
        auto found = symbols.find(name);
        EXPECT_NE(found, symbols.end()) << name;
        return found == symbols.end() ? 0 : found->second;
    }
    // Import slots at 0x2F00 of .rdata, named as given.
    void imports(const std::vector<std::string>& names)
    {
        auto table = make<ImportTable>();
        table->setDictionary(b.file->getDictionary());
        table->setName("KERNEL32.dll");
        table->setSlotStart(0x2F00);
        table->addChild(make<ObjectString>("descriptor").get());
        for (const std::string& name : names) {
            auto import = make<MethodPEImport>();
            import->setOwner(b.file.get());
            import->initByOrdinal(String(name), {});
            table->addChild(import.get());
        }
        b.file->addImportTable(table.get());
    }
    ObjectFilePE& analyze()
    {
        b.file->ensureAnalyzed();
        return *b.file;
    }
    // The objects starting at the label, in page order.
    std::vector<Object*> objectsAt(const std::string& name) const
    {
        std::vector<Object*> found;
        const std::uint32_t address = at(name);
        if (const PagePE* page = b.file->getPage(address, false))
            for (const Ref<Object>& object : page->getObjects()) {
                std::uint32_t start = 0, size = 0;
                ObjectFilePE::getAddressRange(object.get(), start, size);
                if (start == address)
                    found.push_back(object.get());
            }
        return found;
    }
    template <class T>
    T* objectAt(const std::string& name) const
    {
        for (Object* object : objectsAt(name))
            if (auto* typed = asKindOf<T>(object))
                return typed;
        return nullptr;
    }
};

// The object a weak link of a model list stands for.
inline Object* linked(Object* item)
{
    if (auto* link = dynamic_cast<ObjectAggregateWeak*>(item))
        return link->getAggregate();
    return item;
}

inline bool listHolds(const ObjectGroup* list, const Object* object)
{
    if (!list)
        return false;
    for (int i = 0; i < list->size(); ++i)
        if (linked(list->get(i)) == object)
            return true;
    return false;
}

inline std::string variableName(const StaticObjectPE* object)
{
    const VariablePE* variable = object ? object->getVariable() : nullptr;
    return variable ? variable->getName().str() : std::string();
}

inline std::string typeText(const StaticObjectPE* object)
{
    const VariablePE* variable = object ? object->getVariable() : nullptr;
    return variable && variable->getType() ? variable->getType()->toString().str() : std::string();
}

} // namespace olv::native::testing
