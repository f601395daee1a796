// Code for the method scan's tests: nasm assembles a 32-bit fragment at 0x401000 into the
// .text of a hand-built image. A label "R_name" marks a relocated dword at its address, a
// label "D_name" one that ends at its address (an instruction's displacement); the other
// labels give the fragment's addresses by name.
#pragma once

#include "native/MethodScan.h"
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

struct ScanImage {
    static constexpr std::uint32_t kText = 0x1000;

    ImageBuilder b = ImageBuilder::standard();
    std::map<std::string, std::uint32_t> symbols; // image-relative
    std::uint32_t end = kText;                    // after the fragment

    // Assembles the fragment into .text; with `relocations`, the image gets relocation data
    // and the marked dwords are relocated.
    void assemble(const std::string& fragment, bool relocations = true)
    {
        olv::testing::TempDir dir;
        dir.write("f.asm", String("bits 32\norg 0x401000\n[map symbols f.map]\n" + fragment + "\n"));
        olv::testing::runPeer({"nasm", "-f", "bin", "-w-all", "f.asm", "-o", "f.bin"}, dir.path().str());
        std::ifstream in(dir.path("f.bin").str(), std::ios::binary);
        const std::vector<char> code{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        place(std::vector<std::uint8_t>(code.begin(), code.end()));
        std::ifstream map(dir.path("f.map").str());
        std::vector<std::uint16_t> entries;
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
            if (name.starts_with("R_"))
                entries.push_back(static_cast<std::uint16_t>(0x3000 | (address - kText)));
            else if (name.starts_with("D_"))
                entries.push_back(static_cast<std::uint16_t>(0x3000 | (address - 4 - kText)));
        }
        if (relocations) {
            b.file->setRelocSection(b.section(0x5000, 0x10, 0));
            std::sort(entries.begin(), entries.end());
            b.file->addRelocationBlock(kText, entries);
        }
    }
    // Raw bytes as the fragment.
    void place(const std::vector<std::uint8_t>& code)
    {
        EXPECT_LE(code.size(), 0x1000u);
        std::copy(code.begin(), code.end(), b.bytes.begin() + kText);
        end = kText + static_cast<std::uint32_t>(code.size());
    }
    std::uint32_t at(const std::string& name) const
    {
        auto found = symbols.find(name);
        EXPECT_NE(found, symbols.end()) << name;
        return found == symbols.end() ? 0 : found->second;
    }
    // A function at the label reaching to `to` (the fragment's end when empty), on its page.
    Ref<MethodPE> method(const std::string& name, const std::string& to = std::string())
    {
        const std::uint32_t start = name.empty() ? kText : at(name);
        const std::uint32_t stop = to.empty() ? end : at(to);
        Ref<MethodPE> m = b.file->newMethod(String(name.empty() ? "f" : name), start);
        m->setSize(stop - start);
        b.file->addMethod(m.get());
        return m;
    }
    // Import slots at 0x2100 of .rdata, one import each, named "KERNEL32_" N.
    Ref<ImportTable> imports(int count)
    {
        auto table = make<ImportTable>();
        table->setDictionary(b.file->getDictionary());
        table->setName("KERNEL32.dll");
        table->setSlotStart(0x2100);
        table->addChild(make<ObjectString>("descriptor").get());
        for (int i = 0; i < count; ++i) {
            auto import = make<MethodPEImport>();
            import->setOwner(b.file.get());
            import->initByOrdinal("KERNEL32_" + String::valueOf(i + 1), {});
            table->addChild(import.get());
        }
        b.file->addImportTable(table.get());
        return table;
    }
    MethodPE* methodAt(const std::string& name) const
    {
        return asKindOf<MethodPE>(b.file->getMethodAt(at(name)));
    }
};

inline std::vector<std::string> parameterNames(const MethodPE& method)
{
    std::vector<std::string> names;
    if (codemodel::ParametersC* params = method.getParams())
        for (int i = 0; i < params->getCount(); ++i)
            names.push_back(params->get(i)->getName().str());
    return names;
}

} // namespace olv::native::testing
