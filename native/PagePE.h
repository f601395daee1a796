// One 4096-byte page of an image: the model objects that start on it in ascending address
// order, its base-relocation entries as the image lists them, and the offsets on it that
// relocated pointers of the image point at. Code pages order their objects by start address;
// data pages find a static object by any address inside it.
#pragma once

#include "platform/runtime/Collections.h"

#include <cstdint>
#include <vector>

namespace olv::native {

class ObjectFilePE;
struct SectionRange;

class PagePE : public Extends<PagePE, ObjectVector> {
public:
    static constexpr const char* s_className = "PagePE";
    static constexpr std::uint32_t kPageSize = 4096;
    static constexpr std::uint16_t kRelocationHighLow = 0x3000;
    // What search answers for an empty page: no element, insertion index 0.
    static constexpr int kNotFoundEmpty = -2;

    PagePE() = default;
    PagePE(ObjectFilePE* owner, std::uint32_t number);

    std::uint32_t getNumber() const { return m_number; }
    std::uint32_t getFirstAddress() const { return m_number * kPageSize; }
    ObjectFilePE* getOwner() const { return m_owner.get(); }
    const std::vector<Ref<Object>>& getObjects() const { return items(); }

    // The section whose bytes the page's addresses translate through, or none.
    virtual const SectionRange* getSectionData() const { return nullptr; }
    // -1 when the object lies before the address, 0 when it matches it, 1 when it lies after.
    virtual int compareObject(const Object* object, std::uint32_t address) const;

    // The index of the element matching the address, else -2 - k with k the number of
    // elements before the address.
    int search(std::uint32_t address) const;
    // Inserts in address order (in front of an element matching the address).
    void insertSorted(Ref<Object> object, std::uint32_t address);
    Object* getObjectAt(std::uint32_t address) const;

    // The relocation entries in block order (type in the top 4 bits, offset in the low 12).
    const std::vector<std::uint16_t>& getRelocations() const { return m_relocations; }
    void addRelocations(const std::uint16_t* entries, std::size_t count);
    bool hasRelocationAt(std::uint32_t offset) const;
    // The ascending offsets on this page that relocated pointers point at.
    const std::vector<std::uint16_t>& getRelocTargets() const { return m_relocTargets; }
    void addRelocTarget(std::uint16_t offset);
    bool isRelocTarget(std::uint32_t offset) const;
    // The first target after the address's offset, as an address on this page, or -2.
    std::int64_t nextRelocationTarget(std::uint32_t address) const;
    // The first 32-bit relocation after the address's offset, as an address, or -2.
    std::int64_t nextRelocation(std::uint32_t address) const;

    // The page number in hexadecimal and "000".
    String toString() const override;

protected:
    std::uint32_t m_number = static_cast<std::uint32_t>(-1);
    Weak<ObjectFilePE> m_owner;

private:
    std::vector<std::uint16_t> m_relocations;
    // The same entries sorted, for the bisections: blocks may repeat a page or list its entries
    // out of order.
    std::vector<std::uint16_t> m_relocationIndex;
    std::vector<std::uint16_t> m_relocTargets;
};

class CodePagePE : public Extends<CodePagePE, PagePE> {
public:
    static constexpr const char* s_className = "CodePagePE";
    using Extends::Extends;
    const SectionRange* getSectionData() const override;
    int compareObject(const Object* object, std::uint32_t address) const override;
    // The function that starts at the address, or the target a thunk table gives for it.
    Object* getCodeTargetAt(std::uint32_t address) const;
    // The same for the object a code page's search found at the address.
    static Object* codeTargetOf(Object* object, std::uint32_t address);
};

class DataPagePE : public Extends<DataPagePE, PagePE> {
public:
    static constexpr const char* s_className = "DataPagePE";
    using Extends::Extends;
    const SectionRange* getSectionData() const override;
    int compareObject(const Object* object, std::uint32_t address) const override;
    // "000 Data" after the number, and " Read-Only" below the data section.
    String toString() const override;
};

} // namespace olv::native

extern template class olv::ClassRecord<olv::native::PagePE>;
extern template class olv::ClassRecord<olv::native::CodePagePE>;
extern template class olv::ClassRecord<olv::native::DataPagePE>;
