/*
 * Keeps the objects and relocation data of one page searchable by address. search bisects the
 * object list through the virtual compareObject, and insertSorted, getObjectAt and the code-target
 * lookup rest on its result, so the list must stay in the order compareObject reports. Code and
 * data pages change that comparison to let one object answer for a range of addresses. Relocation
 * entries are held twice, in block order and sorted, and the offsets that relocated pointers point
 * at are held sorted without duplicates, so that queries on them can bisect too.
 */
#include "native/PagePE.h"

#include "native/ObjectFilePE.h"

#include <algorithm>

namespace olv::native {

namespace {

// -1, 0 or 1 as the start lies before, at or after the address.
int compareStart(std::uint32_t start, std::uint32_t address)
{
    return start < address ? -1 : (start == address ? 0 : 1);
}

} // namespace

PagePE::PagePE(ObjectFilePE* owner, std::uint32_t number) : m_number(number), m_owner(owner) {}

int PagePE::compareObject(const Object* object, std::uint32_t address) const
{
    std::uint32_t start = 0;
    std::uint32_t size = 0;
    ObjectFilePE::getAddressRange(object, start, size);
    return compareStart(start, address);
}

// A miss encodes the insertion index as a number below -1, so it cannot be taken for a hit. With
// objects starting at 0x1000, 0x1010 and 0x1020, address 0x1018 ends with low at 2 and gives -4,
// from which insertSorted gets back -2 - (-4) = 2.
int PagePE::search(std::uint32_t address) const
{
    int low = 0;
    int high = size() - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int c = compareObject(m_items[static_cast<std::size_t>(middle)].get(), address);
        if (c < 0)
            low = middle + 1;
        else if (c > 0)
            high = middle - 1;
        else
            return middle;
    }
    return -2 - low;
}

void PagePE::insertSorted(Ref<Object> object, std::uint32_t address)
{
    // Objects that arrive in ascending order are appended without a search. isEmpty has to be
    // tested first, because back() on an empty vector is undefined.
    if (isEmpty() || compareObject(m_items.back().get(), address) < 0) {
        add(std::move(object));
        return;
    }
    const int index = search(address);
    add(index >= 0 ? index : -2 - index, std::move(object));
}

Object* PagePE::getObjectAt(std::uint32_t address) const
{
    const int index = search(address);
    return index >= 0 ? m_items[static_cast<std::size_t>(index)].get() : nullptr;
}

void PagePE::addRelocations(const std::uint16_t* entries, std::size_t count)
{
    if (count == 0)
        return;
    m_relocations.insert(m_relocations.end(), entries, entries + count);
    // Taken before the insert and kept as a count, since growing the vector can invalidate
    // iterators. It marks where the old sorted run ends and the new entries begin; inplace_merge
    // needs both runs sorted.
    const auto middle = static_cast<std::ptrdiff_t>(m_relocationIndex.size());
    m_relocationIndex.insert(m_relocationIndex.end(), entries, entries + count);
    // Linkers write a block's entries in order: most blocks need no sorting.
    if (!std::is_sorted(m_relocationIndex.begin() + middle, m_relocationIndex.end()))
        std::sort(m_relocationIndex.begin() + middle, m_relocationIndex.end());
    std::inplace_merge(m_relocationIndex.begin(), m_relocationIndex.begin() + middle,
                       m_relocationIndex.end());
}

bool PagePE::hasRelocationAt(std::uint32_t offset) const
{
    // A larger offset would carry into the type bits: 0x1000 + 0x3000 is 0x4000, an entry of
    // another type. Offset 0x123 is looked up as 0x3123, so entries of other types at that offset
    // do not count.
    if (offset > 0xFFF)
        return false;
    return std::binary_search(m_relocationIndex.begin(), m_relocationIndex.end(),
                              static_cast<std::uint16_t>(offset + kRelocationHighLow));
}

void PagePE::addRelocTarget(std::uint16_t offset)
{
    auto at = std::lower_bound(m_relocTargets.begin(), m_relocTargets.end(), offset);
    if (at == m_relocTargets.end() || *at != offset)
        m_relocTargets.insert(at, offset);
}

bool PagePE::isRelocTarget(std::uint32_t offset) const
{
    return offset <= 0xFFF && std::binary_search(m_relocTargets.begin(), m_relocTargets.end(),
                                                 static_cast<std::uint16_t>(offset));
}

std::int64_t PagePE::nextRelocationTarget(std::uint32_t address) const
{
    // An address below the page (its first byte less one) finds the page's first target.
    const std::int64_t offset = std::int64_t(address) - getFirstAddress();
    auto next = std::upper_bound(m_relocTargets.begin(), m_relocTargets.end(), offset,
                                 [](std::int64_t v, std::uint16_t e) { return v < e; });
    if (next == m_relocTargets.end())
        return -2;
    return std::int64_t(getFirstAddress()) + *next;
}

std::int64_t PagePE::nextRelocation(std::uint32_t address) const
{
    const std::int64_t offset = std::int64_t(address) - getFirstAddress();
    // For an address before the page, the key 0x2FFF sorts just below the first type 3 entry. On
    // page 5, address 0x5010 gives the key 0x3010, and a next entry of 0x3024 gives 0x5024. The
    // type is checked afterwards because the next entry may already be of a higher type.
    const std::int64_t key = offset < 0 ? kRelocationHighLow - 1 : (offset & 0xFFF) + kRelocationHighLow;
    auto next = std::upper_bound(m_relocationIndex.begin(), m_relocationIndex.end(), key,
                                 [](std::int64_t v, std::uint16_t e) { return v < e; });
    if (next == m_relocationIndex.end() || (*next >> 12) != 3)
        return -2;
    return std::int64_t(getFirstAddress()) + (*next & 0xFFF);
}

String PagePE::toString() const
{
    return Integer::toHexString(static_cast<int>(m_number)) + "000";
}

// --- Code pages ---------------------------------------------------------------------------------

const SectionRange* CodePagePE::getSectionData() const
{
    ObjectFilePE* owner = getOwner();
    if (!owner)
        return nullptr;
    if (const SectionRange* section = owner->getSectionData(getFirstAddress()))
        return section;
    return owner->getCodeRange();
}

int CodePagePE::compareObject(const Object* object, std::uint32_t address) const
{
    // A thunk table answers for every thunk in it, so calls to its later entries resolve.
    // Functions, the most objects of a code page, are told by their exact class first.
    const ClassHelper* cls = object ? object->getClass() : nullptr;
    const bool method = cls == &MethodPE::staticClass() || cls == &MethodPEExport::staticClass() ||
                        cls == &MethodPEImport::staticClass();
    if (auto* table = method ? nullptr : asKindOf<JumpTable>(object)) {
        const std::uint32_t start = table->getStart();
        if (address < start)
            return 1;
        // The subtraction cannot wrap, since address is at least start here. A table at 0x1000 of
        // length 12 matches 0x1000 to 0x100B; one of length 0 matches just its start.
        return address - start < table->getLength() || address == start ? 0 : -1;
    }
    return PagePE::compareObject(object, address);
}

Object* CodePagePE::getCodeTargetAt(std::uint32_t address) const
{
    return codeTargetOf(getObjectAt(address), address);
}

Object* CodePagePE::codeTargetOf(Object* object, std::uint32_t address)
{
    if (auto* method = asKindOf<MethodPE>(object))
        return method->getOffset() == address ? method : nullptr;
    if (auto* table = asKindOf<JumpTable>(object))
        return table->getTarget(address);
    return nullptr;
}

// --- Data pages ---------------------------------------------------------------------------------

const SectionRange* DataPagePE::getSectionData() const
{
    ObjectFilePE* owner = getOwner();
    return owner ? owner->getSectionData(getFirstAddress()) : nullptr;
}

int DataPagePE::compareObject(const Object* object, std::uint32_t address) const
{
    auto* data = asKindOf<StaticObjectPE>(object);
    // An object of another class counts as lying before the address, so the bisection goes on to
    // its right.
    if (!data)
        return -1;
    const std::uint32_t start = data->getStart();
    if (address < start)
        return 1;
    if (address - start < data->getSize() || (data->getSize() == 0 && address == start))
        return 0;
    return -1;
}

String DataPagePE::toString() const
{
    String text = Integer::toHexString(static_cast<int>(m_number)) + "000 Data";
    const ObjectFilePE* owner = getOwner();
    const SectionRange* data = owner ? owner->getDataSection() : nullptr;
    // With the data section at 0x5000, page 4 is marked Read-Only and page 5 is not.
    if (data && m_number < data->address / kPageSize)
        text = text + " Read-Only";
    return text;
}

} // namespace olv::native

// The header declares these instantiations extern, so their definitions have to be given here.
template class olv::ClassRecord<olv::native::PagePE>;
template class olv::ClassRecord<olv::native::CodePagePE>;
template class olv::ClassRecord<olv::native::DataPagePE>;
