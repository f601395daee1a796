// The image model of an executable as far as its reader fills it: the sections with their
// mapped and code ranges, the image base and size, the entry point, and the functions and
// static objects that the reader places in the image's 4096-byte pages. Code discovery and
// the data directories add to it later.
#pragma once

#include "codemodel/Declarations.h"

#include "platform/runtime/Collections.h"
#include "platform/runtime/Types.h"

#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace olv::native {

// A function of the image, at its start address.
class MethodPE : public Extends<MethodPE, DataObject> {
public:
    static constexpr const char* s_className = "MethodPE";
    MethodPE() = default;
    MethodPE(String name, std::uint32_t offset) : m_name(std::move(name)), m_offset(offset) {}
    const String& getName() const { return m_name; }
    std::uint32_t getOffset() const { return m_offset; }
    bool isExport() const { return m_export; }
    void setExport(bool on) { m_export = on; }
    String toString() const override { return m_name; }

private:
    String m_name;
    std::uint32_t m_offset = 0;
    bool m_export = false;
};

// The variable that describes a static data object of the image; private to the image.
class VariablePE : public Extends<VariablePE, codemodel::VariableC> {
public:
    static constexpr const char* s_className = "VariablePE";
    VariablePE() { setScope(codemodel::kScopePrivate); }
};

// A static data object of the image: a stretch of bytes with an optional label, the variable
// that describes it and, once read, its value as text.

class StaticObjectPE : public Extends<StaticObjectPE, DataObject> {
public:
    static constexpr const char* s_className = "StaticObjectPE";
    StaticObjectPE() = default;
    StaticObjectPE(String label, std::uint32_t address, std::uint32_t size)
        : m_label(std::move(label)), m_address(address), m_size(size)
    {}
    const String& getLabel() const { return m_label; }
    std::uint32_t getAddress() const { return m_address; }
    std::uint32_t getSize() const { return m_size; }
    codemodel::VariableC* getVariable() const { return m_variable.get(); }
    void setVariable(Ref<codemodel::VariableC> variable) { m_variable = std::move(variable); }
    // The value read from the image as text; empty when it has none.
    const String& getValueText() const { return m_valueText; }
    void setValueText(String text) { m_valueText = std::move(text); }
    String toString() const override;

private:
    Ref<codemodel::VariableC> m_variable;
    String m_valueText;
    String m_label;
    std::uint32_t m_address = 0;
    std::uint32_t m_size = 0;
};

// One 4096-byte page: the model objects that start in it, in address order.
class PagePE : public Extends<PagePE, DataObject> {
public:
    static constexpr const char* s_className = "PagePE";
    PagePE() = default;
    PagePE(std::uint32_t number, bool code) : m_number(number), m_code(code) {}
    std::uint32_t getNumber() const { return m_number; }
    bool isCodePage() const { return m_code; }
    const std::vector<Ref<Object>>& getObjects() const { return m_objects; }
    // Inserts after the objects at lower or equal addresses.
    void addObject(Ref<Object> object, std::uint32_t address);

private:
    std::uint32_t m_number = 0;
    bool m_code = false;
    std::vector<std::pair<std::uint32_t, Ref<Object>>> m_entries;
    std::vector<Ref<Object>> m_objects;
};

// A section's place in the image: [address, address + size) with its bytes as held. The
// displacement (file offset minus address) tells sections that share one block of data.
struct SectionRange {
    std::uint32_t address = 0;
    std::uint32_t size = 0;
    std::span<const std::uint8_t> bytes;
    std::int64_t displacement = 0;
    bool contains(std::uint32_t va) const { return va - address < size; }
};

class ObjectFilePE : public Extends<ObjectFilePE, DataObject> {
public:
    static constexpr const char* s_className = "ObjectFilePE";
    static constexpr std::uint32_t kPageSize = 4096;

    ObjectFilePE() = default;

    // The runtime's 32-bit word type, which the image's methods give the parameters they add
    // (MethodC::ensureParameterCount); the image itself is not consulted.
    static Ref<TypeBase> getDwordType();

    bool isMemoryImage() const { return m_memoryImage; }
    void setMemoryImage(bool on) { m_memoryImage = on; }
    // The image base is the header's ImageBase, which PE32+ images give in 64 bits.
    std::uint64_t getImageBase() const { return m_imageBase; }
    void setImageBase(std::uint64_t base) { m_imageBase = base; }
    std::uint32_t getImageSize() const { return m_imageSize; }
    void setImageSize(std::uint32_t size) { m_imageSize = size; }

    // The named sections: each is recorded and joins the mapped ranges; ".text" becomes the
    // code range.
    void setTextSection(const SectionRange& section);
    void setRDataSection(const SectionRange& section);
    void setDataSection(const SectionRange& section);
    void setRelocSection(const SectionRange& section);
    // A further code section: the code range when there is none; an extension of it when it
    // shares its block and starts less than a page after its end; else an extra code range.
    void addCodeSection(const SectionRange& section);
    void addSectionRange(const SectionRange& section);

    // A new method at va, named `name` or, when that is empty, "fn_" and a running number.
    Ref<MethodPE> newMethod(const String& name, std::uint32_t va);
    // Adds the method to its page; false when va is not in a code range.
    bool addMethod(MethodPE* method);
    // An unlabelled static object in the page of va, or none when va is not mapped.
    Ref<StaticObjectPE> createStaticObject(std::uint32_t va, std::uint32_t size);
    // Records the entry point; a non-zero one becomes the export "PEMain".
    void setEntryPoint(std::uint32_t va);
    std::uint32_t getEntryPoint() const { return m_entryPoint; }
    // A method named `name` (or "export_" and the ordinal) in the code ranges, a labelled static
    // object for a mapped data address, else none.
    Ref<Object> addExport(const String& name, int ordinal, std::uint32_t va);

    // The page of va, made when absent and `create` is true.
    PagePE* getPage(std::uint32_t va, bool create);
    const std::map<std::uint32_t, Ref<PagePE>>& getPages() const { return m_pages; }

    const SectionRange* getCodeRange() const { return m_hasCode ? &m_code : nullptr; }
    const std::vector<SectionRange>& getExtraCodeRanges() const { return m_extraCode; }
    const std::vector<SectionRange>& getMappedRanges() const { return m_mapped; }
    const SectionRange* getTextSection() const { return m_text.size ? &m_text : nullptr; }
    const SectionRange* getRDataSection() const { return m_rdata.size ? &m_rdata : nullptr; }
    const SectionRange* getDataSection() const { return m_data.size ? &m_data : nullptr; }
    const SectionRange* getRelocSection() const { return m_reloc.size ? &m_reloc : nullptr; }
    bool isCode(std::uint32_t va) const;
    bool isMapped(std::uint32_t va) const;

private:
    bool m_memoryImage = false;
    std::uint64_t m_imageBase = 0;
    std::uint32_t m_imageSize = 0;
    std::uint32_t m_entryPoint = 0;
    int m_methodCounter = 0;
    SectionRange m_text, m_rdata, m_data, m_reloc, m_code;
    bool m_hasCode = false;
    std::vector<SectionRange> m_extraCode;
    std::vector<SectionRange> m_mapped;
    std::map<std::uint32_t, Ref<PagePE>> m_pages;
};

// Registers the image model's classes once per process.
void registerPEModelClasses();

} // namespace olv::native
