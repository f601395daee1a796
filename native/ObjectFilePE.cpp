/*
 * Models a PE image as sections, pages of 4096 bytes and the objects found on them, and answers
 * what lies at an address. The section setters come first: translation, page creation and
 * relocations all rest on the ranges they store. Plain addresses count from the image base, while
 * values read from the image and parameters named absolute include it, so the base is subtracted
 * before any look-up. Relocation blocks then fill the pages with relocations and their targets,
 * which the table scan and the next-relocation searches read. Look-ups go from address to page to
 * object and mostly end at the import tables.
 */
#include "native/ObjectFilePE.h"

#include "native/X86Decoder.h"
#include "native/X86Instructions.h"

#include "platform/runtime/ByteOrder.h"
#include "platform/runtime/ClassHelper.h"

#include <algorithm>

namespace olv::native {

namespace {

std::uint32_t endOf(const SectionRange& s)
{
    // The sum is taken in 64 bits and capped: address 0xFFFFF000 with size 0x2000 ends at
    // 0xFFFFFFFF instead of wrapping to 0x1000.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t(s.address) + s.size, UINT32_MAX));
}

void addRangeOf(IntegerSet& set, std::uint32_t start, std::uint32_t size)
{
    // The set takes inclusive bounds, so start 0x1000 with size 0x200 becomes 0x1000 to 0x11FF. An
    // empty range has no last address and must leave here, as size - 1 would otherwise give an end
    // before the start.
    if (size == 0)
        return;
    const std::uint64_t last = std::uint64_t(start) + size - 1;
    set.addRange(start, static_cast<std::uint32_t>(std::min<std::uint64_t>(last, UINT32_MAX)));
}

bool holds(const SectionRange& s, const std::uint8_t* p)
{
    // The pointer may belong to another section's buffer, and ordering pointers into different
    // arrays is not defined, so integers are compared. Subtracting only after at >= begin keeps
    // the difference from wrapping.
    const auto begin = reinterpret_cast<std::uintptr_t>(s.bytes.data());
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    return s.bytes.data() && at >= begin && at - begin < s.bytes.size();
}

} // namespace

ObjectFilePE::ObjectFilePE()
    : m_namedClasses(make<ObjectGroup>()), m_autoClasses(make<ObjectGroup>()),
      m_autoInterfaces(make<ObjectGroup>()), m_emptyInterfaces(make<ObjectGroup>())
{
    // The dictionary is created by its registered name. When the runtime gives nothing, or an
    // object of another class, the image is left without this dictionary.
    const Ref<Object> created = globalRuntime().createObject("TokenDictionaryCpp");
    if (auto* dictionary = dynamic_cast<TokenDictionary*>(created.get()))
        setParent(nullptr, dictionary);
}

ObjectFilePE::~ObjectFilePE() = default;

// --- Sections -----------------------------------------------------------------------------------

void ObjectFilePE::setTextSection(const SectionRange& section)
{
    m_text = section;
    m_code = section;
    // Starts the code range anew: parts joined earlier by addCodeSection are dropped, so this call
    // belongs before the further code sections are added.
    m_codeParts.assign(1, section);
    m_hasCode = true;
    addRangeOf(m_sectionRanges, section.address, section.size);
}

void ObjectFilePE::setRDataSection(const SectionRange& section)
{
    m_rdata = section;
    addRangeOf(m_sectionRanges, section.address, section.size);
}

void ObjectFilePE::setDataSection(const SectionRange& section)
{
    m_data = section;
    addRangeOf(m_sectionRanges, section.address, section.size);
}

void ObjectFilePE::setRelocSection(const SectionRange& section)
{
    m_reloc = section;
    addRangeOf(m_sectionRanges, section.address, section.size);
}

void ObjectFilePE::setUnwindSection(const SectionRange& section)
{
    m_unwind = section;
    // The cached ranges describe the former section; dropping them makes the next getUnwindRanges
    // call read the new bytes.
    m_unwindRanges.reset();
    addSectionRange(section);
}

const std::vector<UnwindRange>& ObjectFilePE::getUnwindRanges()
{
    // Read on first use and kept, with the image base in force at that moment, so the base must be
    // set before the first unwind look-up.
    if (!m_unwindRanges)
        m_unwindRanges = readUnwindRanges(m_unwind.bytes, m_unwind.address, getImageBase32());
    return *m_unwindRanges;
}

const UnwindRange* ObjectFilePE::findUnwindRange(std::uint32_t start)
{
    const std::vector<UnwindRange>& ranges = getUnwindRanges();
    // The bisection relies on the ranges being sorted by start. It finds the first one not below
    // the address, which counts only when it starts exactly there.
    const auto found = std::lower_bound(ranges.begin(), ranges.end(), start,
                                        [](const UnwindRange& r, std::uint32_t a) { return r.start < a; });
    return found != ranges.end() && found->start == start ? &*found : nullptr;
}

const UnwindRange* ObjectFilePE::findUnwindRangeInside(std::uint32_t address)
{
    const std::vector<UnwindRange>& ranges = getUnwindRanges();
    auto after = std::upper_bound(ranges.begin(), ranges.end(), address,
                                  [](std::uint32_t a, const UnwindRange& r) { return a < r.start; });
    // Ranges do not nest: the last one starting at or below the address is the only candidate.
    if (after == ranges.begin())
        return nullptr;
    const UnwindRange& range = *std::prev(after);
    // The start itself is excluded: for a range at 0x1000 of size 0x20, address 0x1010 gives the
    // range, while 0x1000 and 0x1020 give null.
    return address > range.start && address - range.start < range.size ? &range : nullptr;
}

void ObjectFilePE::addCodeSection(const SectionRange& section)
{
    addRangeOf(m_sectionRanges, section.address, section.size);
    if (!m_hasCode) {
        m_code = section;
        m_codeParts.assign(1, section);
        m_hasCode = true;
        return;
    }
    // Unsigned: a section before the code end never extends it.
    const std::uint32_t end = endOf(m_code);
    // A section joins the main code range when it shares its displacement and begins less than a
    // page after its end. Code from 0x1000 to 0x2800 takes in a section at 0x3000, a gap of 0x800,
    // but one at 0x4000 goes to the extra code.
    if (section.displacement == m_code.displacement && section.address - end < kPageSize) {
        m_code.size = static_cast<std::uint32_t>(std::min<std::uint64_t>(
            std::uint64_t(section.address) + section.size - m_code.address, UINT32_MAX));
        // The enlarged m_code also covers the gap, so the true pieces are kept apart for reading
        // bytes.
        m_codeParts.push_back(section);
        return;
    }
    addRangeOf(m_extraCodeRanges, section.address, section.size);
    m_extraCode.push_back(section);
}

void ObjectFilePE::addSectionRange(const SectionRange& section)
{
    addRangeOf(m_sectionRanges, section.address, section.size);
}

// --- Translation --------------------------------------------------------------------------------

bool ObjectFilePE::isCodeAddress(std::uint32_t address) const
{
    // True in the gaps between joined parts as well, where no bytes are held; code that needs
    // bytes must go through getSectionData or getPointer.
    return (m_hasCode && m_code.contains(address)) || m_extraCodeRanges.contains(address);
}

const SectionRange* ObjectFilePE::codePartAt(std::uint32_t address) const
{
    for (const SectionRange& part : m_codeParts)
        if (part.contains(address))
            return &part;
    return nullptr;
}

const SectionRange* ObjectFilePE::extraCodeAt(std::uint32_t address) const
{
    for (const SectionRange& range : m_extraCode)
        if (range.contains(address))
            return &range;
    return nullptr;
}

const SectionRange* ObjectFilePE::getSectionData(std::uint32_t address) const
{
    // An address in the main code range is settled here: in a gap between parts the answer is null
    // and the other sections are not asked.
    if (m_hasCode && m_code.contains(address))
        return codePartAt(address);
    if (m_rdata.size && m_rdata.contains(address))
        return &m_rdata;
    if (m_data.size && m_data.contains(address))
        return &m_data;
    return extraCodeAt(address);
}

const std::uint8_t* ObjectFilePE::getPointer(std::uint32_t address, std::uint32_t length) const
{
    const SectionRange* section = getSectionData(address);
    // Null means that no section covers the address or that the section gives no pointer for this
    // length; callers use it as their bounds check.
    return section ? section->pointer(address, length) : nullptr;
}

std::span<const std::uint8_t> ObjectFilePE::getBytes(std::uint32_t address) const
{
    const SectionRange* section = getSectionData(address);
    const std::uint8_t* p = section ? section->pointer(address, 0) : nullptr;
    if (!p)
        return {};
    // The span runs from the address to the last byte held by that one section, never on into the
    // next, so a decoder given it stops at the section's end.
    return {p, static_cast<std::size_t>(section->bytes.data() + section->bytes.size() - p)};
}

bool ObjectFilePE::readDword(std::uint32_t address, std::uint32_t& value) const
{
    const std::uint8_t* p = getPointer(address, 4);
    if (!p)
        return false;
    value = loadLE32(p);
    return true;
}

bool ObjectFilePE::findAddress(const std::uint8_t* p, std::uint32_t& address) const
{
    auto at = [&](const SectionRange& s) {
        // The offset is added in 64 bits first: a pointer whose address would pass 32 bits is
        // refused instead of being given a wrapped address.
        if (!holds(s, p) || std::uint64_t(s.address) + (p - s.bytes.data()) > UINT32_MAX)
            return false;
        address = s.address + static_cast<std::uint32_t>(p - s.bytes.data());
        return true;
    };
    for (const SectionRange& part : m_codeParts)
        if (at(part))
            return true;
    for (const SectionRange& range : m_extraCode)
        if (at(range))
            return true;
    return (m_rdata.size && at(m_rdata)) || (m_data.size && at(m_data));
}

std::uint32_t ObjectFilePE::toAddress(const std::uint8_t* p) const
{
    std::uint32_t address = 0;
    // Zero also stands for a pointer outside the sections; where address 0 must be told apart from
    // failure, use findAddress.
    return findAddress(p, address) ? address : 0;
}

// --- Pages and look-ups -------------------------------------------------------------------------

PagePE* ObjectFilePE::getPage(std::uint32_t address, bool create)
{
    const std::uint32_t number = address / kPageSize;
    if (auto found = m_pages.find(number); found != m_pages.end())
        return found->second.get();
    if (!create)
        return nullptr;
    Ref<PagePE> page;
    // The address asked for decides the kind of page, and the page keeps that kind from then on.
    // Outside both the code and the image size no page is made, so null is possible even with
    // create set.
    if (isCodeAddress(address))
        page = make<CodePagePE>(this, number);
    else if (address < m_imageSize)
        page = make<DataPagePE>(this, number);
    else
        return nullptr;
    m_pages.emplace(number, page);
    return page.get();
}

Object* ObjectFilePE::findObjectAt(std::uint32_t address) const
{
    auto found = m_pages.find(address / kPageSize);
    if (found == m_pages.end())
        return nullptr;
    const PagePE& page = *found->second;
    const int index = page.search(address);
    if (index >= 0)
        return page.get(index);
    // A miss is encoded as -2 minus the number of objects before the address: -5 means three
    // objects lie before it, so the one at index 2 is returned. The object found need not reach as
    // far as the address.
    const int before = -2 - index;
    if (before > 0)
        return page.get(before - 1);
    // Nothing before the address on its page: the last object of the nearest earlier page.
    if (found == m_pages.begin())
        return nullptr;
    const PagePE& earlier = *std::prev(found)->second;
    // Only the nearest existing earlier page is looked at; when it is empty the answer is null,
    // even if pages further back hold objects.
    return earlier.isEmpty() ? nullptr : earlier.get(earlier.size() - 1);
}

Object* ObjectFilePE::getCodeObjectAt(std::uint32_t address) const
{
    auto found = m_pages.find(address / kPageSize);
    if (found != m_pages.end())
        if (auto* code = asKindOf<CodePagePE>(found->second.get()))
            if (Object* target = code->getCodeTargetAt(address))
                return target;
    // Import slots are asked last, so a code target on the page wins over an import at the same
    // address.
    return getImportAt(address);
}

Object* ObjectFilePE::getMethodAt(std::uint32_t address) const
{
    // getCodeObjectAt, then findStaticObject, with the page found and searched once: both
    // look at the object at the address on its page.
    auto found = m_pages.find(address / kPageSize);
    Object* object = found != m_pages.end() ? found->second->getObjectAt(address) : nullptr;
    if (object && asKindOf<CodePagePE>(found->second.get()))
        if (Object* target = CodePagePE::codeTargetOf(object, address))
            return asKindOf<MethodPE>(target);
    if (MethodPEImport* import = getImportAt(address))
        return import;
    auto* data = asKindOf<StaticObjectPE>(object);
    return data && data->getStart() == address ? data : nullptr;
}

Object* ObjectFilePE::resolveAddress(std::uint32_t address) const
{
    auto found = m_pages.find(address / kPageSize);
    if (found != m_pages.end()) {
        if (Object* object = found->second->getObjectAt(address)) {
            // Data answers with its descriptor and a jump table with the target of the entry at
            // this address, so callers get what the address stands for rather than the container
            // on the page.
            if (auto* data = asKindOf<StaticObjectPE>(object))
                return data->getDescriptor();
            if (auto* table = asKindOf<JumpTable>(object))
                return table->getTarget(address);
            return object;
        }
    }
    return getImportAt(address);
}

StaticObjectPE* ObjectFilePE::findStaticObject(std::uint32_t absoluteAddress) const
{
    // Pages are keyed by address without the base: with base 0x400000, absolute 0x401010 is looked
    // up as 0x1010. Only an object starting exactly there counts.
    const std::uint32_t address = absoluteAddress - getImageBase32();
    auto found = m_pages.find(address / kPageSize);
    if (found == m_pages.end())
        return nullptr;
    auto* data = asKindOf<StaticObjectPE>(found->second->getObjectAt(address));
    return data && data->getStart() == address ? data : nullptr;
}

Object* ObjectFilePE::getStaticVariable(std::uint32_t absoluteAddress) const
{
    StaticObjectPE* data = findStaticObject(absoluteAddress);
    return data ? data->getDescriptor() : nullptr;
}

Object* ObjectFilePE::resolveIndirectTarget(std::uint32_t address) const
{
    if (address >= m_imageSize)
        return nullptr;
    // Imports come before the read because the file's bytes in an import slot are filled in by the
    // loader and need not be a code address. In other slots the stored value is absolute.
    if (MethodPEImport* import = getImportAt(address))
        return import;
    std::uint32_t value = 0;
    if (!readDword(address, value))
        return nullptr;
    return getCodeObjectAt(value - getImageBase32());
}

MethodPE* ObjectFilePE::getVirtualMethod(std::uint32_t absoluteObject, int index) const
{
    StaticObjectPE* object = findStaticObject(absoluteObject);
    std::uint32_t table = 0;
    // The object's first dword is taken as the absolute address of its virtual function table. The
    // method is found only if static objects start at both addresses and the second one's
    // descriptor is a vftable.
    if (!object || !readDword(object->getStart(), table))
        return nullptr;
    StaticObjectPE* vtable = findStaticObject(table);
    auto* variable = vtable ? asKindOf<VariablePEVftable>(vtable->getDescriptor()) : nullptr;
    return variable ? variable->getMethod(index) : nullptr;
}

MethodPEImport* ObjectFilePE::getImportAt(std::uint32_t address) const
{
    if (!m_importTables)
        return nullptr;
    const ClassHelper* importClass = &ImportTable::staticClass();
    for (const Ref<Object>& entry : *m_importTables) {
        // Every entry the reader adds is an import table: its class is compared first.
        Object* object = entry.get();
        auto* table = object->getClass() == importClass ? static_cast<ImportTable*>(object)
                                                        : asKindOf<ImportTable>(object);
        if (!table || address < table->getSlotStart())
            continue;
        // Slots are four bytes wide: with a slot start of 0x2000, address 0x2008 gives index 2, as
        // do 0x2009 to 0x200B. A null answer moves on to the next table, since this one may end
        // before the address.
        if (MethodPEImport* import = table->getImport((address - table->getSlotStart()) / 4))
            return import;
    }
    return nullptr;
}

MethodPEImport* ObjectFilePE::getThunkImport(std::uint32_t address) const
{
    const std::uint8_t* p = getPointer(address, JumpTable::kThunkSize);
    // FF 25 is the x86 jump through an absolute 32-bit address; that operand follows the two
    // opcode bytes and includes the image base.
    if (!p || p[0] != 0xFF || p[1] != 0x25)
        return nullptr;
    return getImportAt(loadLE32(p + 2) - getImageBase32());
}

void ObjectFilePE::getAddressRange(const Object* object, std::uint32_t& start, std::uint32_t& size)
{
    // Null and objects of other classes leave both outputs at zero, so a size of 0 can mean
    // unknown as well as empty.
    start = 0;
    size = 0;
    if (!object)
        return;
    // Page look-ups compare objects at every step of a bisection: the exact classes are
    // tried first, which costs a pointer comparison, before the walk up the class chain.
    const ClassHelper* cls = object->getClass();
    const MethodPE* method = nullptr;
    if (cls == &MethodPE::staticClass() || cls == &MethodPEExport::staticClass() ||
        cls == &MethodPEImport::staticClass())
        method = static_cast<const MethodPE*>(object);
    else if (cls == &StaticObjectPE::staticClass()) {
        auto* data = static_cast<const StaticObjectPE*>(object);
        start = data->getStart();
        size = data->getSize();
        return;
    } else
        method = asKindOf<MethodPE>(object);
    if (method) {
        start = method->getOffset();
        size = method->getSize();
    } else if (auto* data = asKindOf<StaticObjectPE>(object)) {
        start = data->getStart();
        size = data->getSize();
    } else if (auto* table = asKindOf<JumpTable>(object)) {
        start = table->getStart();
        size = table->getLength();
    } else if (auto* padding = asKindOf<ObjectMemoryPadding>(object)) {
        start = padding->getStart();
        size = padding->getLength();
    }
}

Object* ObjectFilePE::findOrSplitMethod(std::uint32_t address, bool create)
{
    if (Object* found = getCodeObjectAt(address))
        return found;
    // An address strictly inside an unwind range belongs to a function whose extent the image
    // itself records, so it is never split there.
    if (!create || findUnwindRangeInside(address))
        return nullptr;
    Object* object = findObjectAt(address);
    auto* method = asKindOf<MethodPE>(object);
    auto* data = method ? nullptr : asKindOf<StaticObjectPE>(object);
    if (!method && !data)
        return nullptr;
    std::uint32_t start = 0;
    std::uint32_t size = 0;
    getAddressRange(object, start, size);
    auto setSize = [&](std::uint32_t s) {
        if (method)
            method->setSize(s);
        else
            data->setSize(s);
    };
    // An object without a size yet is given one that ends at the address, but no new method is
    // made for the rest, because its end is not known.
    if (size == 0) {
        setSize(address - start);
        return nullptr;
    }
    // Neither at the object's own start (it would be cut to nothing) nor outside it.
    if (address - start >= size || address == start)
        return nullptr;
    // The old object shrinks before the new method is added, so they do not overlap. A method at
    // 0x1000 of size 0x100 split at 0x1040 keeps 0x40 bytes, and the new one gets 0xC0.
    setSize(address - start);
    Ref<MethodPE> split = newMethod(String(), address);
    split->setSize(size - (address - start));
    return addMethod(split.get()) ? split.get() : nullptr;
}

Object* ObjectFilePE::resolveBranchTarget(const Object* instruction, bool create)
{
    auto* x86 = asKindOf<x86::Instruction>(instruction);
    if (!x86)
        return nullptr;
    const std::span<const std::uint8_t> bytes = x86->getBytes();
    std::uint32_t address = 0;
    // The address comes from where the instruction's bytes lie in memory, so they must be a view
    // into this image's sections; a copy held elsewhere resolves to null.
    if (bytes.empty() || !findAddress(bytes.data(), address))
        return nullptr;
    X86Decoder decoder;
    const int length = decoder.decodeInstruction(bytes);
    if (length <= 0 || decoder.isTruncated() || !decoder.m_descriptor)
        return nullptr;
    // The operand of E8 is relative to the next instruction. Unsigned addition handles backward
    // calls: at 0x1000 an operand of -0x10 gives 0xFF5. Only this direct call can create a method.
    if (bytes[0] == 0xE8 && length == 5)
        return findOrSplitMethod(address + 5 + static_cast<std::uint32_t>(decoder.m_immediate), create);
    // FF /2 (call) and FF /4 (jmp) through an absolute address.
    const bool indirect = decoder.m_opcode == 0xFF && (decoder.getReg() == 2 || decoder.getReg() == 4);
    // With mod 0 and a direct address the displacement alone is the slot's absolute address. Forms
    // that use a register cannot be resolved from the bytes and give null.
    if (indirect && decoder.hasModRM() && decoder.getMod() == 0 && decoder.isDirectAddress())
        return resolveIndirectTarget(static_cast<std::uint32_t>(decoder.m_displacement) - getImageBase32());
    return nullptr;
}

// --- Relocations --------------------------------------------------------------------------------

void ObjectFilePE::addRelocationBlock(std::uint32_t pageAddress, std::span<const std::uint16_t> entries)
{
    PagePE* page = getPage(pageAddress, true);
    if (!page || !page->getSectionData())
        return;
    // Blocks are padded to a multiple of four bytes with an entry of type 0; one at the end is
    // dropped so that the page does not store it.
    std::size_t count = entries.size();
    if (count > 0 && (entries[count - 1] >> 12) == 0)
        --count;
    const std::uint32_t base = getImageBase32();
    // Neighbouring entries mostly lead to one page: the last one found is asked first.
    PagePE* lastTargetPage = nullptr;
    std::uint32_t lastTargetNumber = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // The top four bits are the type and the low twelve the offset in the page: 0x3014 is type
        // 3 at offset 0x014.
        const std::uint16_t entry = entries[i];
        if ((entry >> 12) == 0)
            continue;
        std::uint32_t value = 0;
        const std::uint64_t at = std::uint64_t(pageAddress) + (entry & 0xFFF);
        if (at > UINT32_MAX || !readDword(static_cast<std::uint32_t>(at), value))
            continue;
        // The relocated value is absolute. One below the base wraps to a large number, so the
        // single comparison with the image size normally rejects both ends.
        const std::uint32_t target = value - base;
        if (target >= m_imageSize)
            continue;
        if (!lastTargetPage || target / kPageSize != lastTargetNumber) {
            lastTargetPage = getPage(target, true);
            lastTargetNumber = target / kPageSize;
        }
        // The target is noted on the page it leads to, while the entries themselves go to the page
        // that holds them, after the loop.
        if (lastTargetPage)
            lastTargetPage->addRelocTarget(static_cast<std::uint16_t>(target & 0xFFF));
    }
    page->addRelocations(entries.data(), count);
}

bool ObjectFilePE::hasRelocationAt(std::uint32_t address) const
{
    auto found = m_pages.find(address / kPageSize);
    return found != m_pages.end() && found->second->hasRelocationAt(address & 0xFFF);
}

bool ObjectFilePE::isRelocationTarget(std::uint32_t address) const
{
    auto found = m_pages.find(address / kPageSize);
    return found != m_pages.end() && found->second->isRelocTarget(address & 0xFFF);
}

std::int64_t ObjectFilePE::nextRelocationTarget(std::uint32_t address) const
{
    auto found = m_pages.find(address / kPageSize);
    if (found == m_pages.end())
        return -1;
    // The result is a full address, or -1 when there is none. The search passes to later pages
    // only while their numbers follow without a hole.
    if (const std::int64_t next = found->second->nextRelocationTarget(address); next >= 0)
        return next;
    // The following pages, as long as they exist.
    for (auto it = std::next(found); it != m_pages.end() && it->first == std::prev(it)->first + 1; ++it)
        if (!it->second->getRelocTargets().empty())
            return std::int64_t(it->second->getFirstAddress()) + it->second->getRelocTargets().front();
    return -1;
}

std::int64_t ObjectFilePE::nextRelocation(std::uint32_t address) const
{
    if (!m_reloc.size)
        return -1;
    auto found = m_pages.find(address / kPageSize);
    if (found == m_pages.end())
        return -1;
    // The rest of the starting page is asked first; a missing starting page already gives -1, even
    // if later pages have relocations.
    if (const std::int64_t next = found->second->nextRelocation(address); next >= 0)
        return next;
    for (auto it = std::next(found); it != m_pages.end() && it->first == std::prev(it)->first + 1; ++it) {
        // From before the page's first byte: its first 32-bit entry.
        const std::int64_t next = it->second->nextRelocation(it->second->getFirstAddress() - 1);
        if (next >= 0)
            return next;
    }
    return -1;
}

// --- Address tables and references --------------------------------------------------------------

void ObjectFilePE::addAddressTable(std::uint32_t start, std::uint32_t size, bool flagged)
{
    // Flagged and other tables have separate sets, but the targets of both go into the one sorted
    // list.
    std::unique_ptr<IntegerSet>& set = flagged ? m_flaggedTables : m_switchTables;
    if (!set)
        set = std::make_unique<IntegerSet>();
    // A start inside a table already recorded in this set counts as known, which keeps its targets
    // from being added twice.
    if (set->contains(start))
        return;
    addRangeOf(*set, start, size);
    const std::uint32_t base = getImageBase32();
    // Bytes beyond the last whole entry are not read: size 10 gives two targets, though all ten
    // bytes count as table.
    for (std::uint32_t i = 0; i < size / 4; ++i) {
        std::uint32_t value = 0;
        // A table ends with the bytes held, whatever size it was given.
        if (!readDword(start + 4 * i, value))
            break;
        m_tableTargets.addSorted(static_cast<int>(value - base));
    }
}

void ObjectFilePE::findIndexedTables()
{
    m_indexedTables.clear();
    if (!m_hasCode)
        return;
    const std::span<const std::uint8_t> code = m_code.bytes;
    const std::uint32_t base = getImageBase32();
    // JMP, CALL or MOV with a ModRM of [index*4 + disp32]: the relocated displacement is the table.
    for (std::size_t i = 0; i + 7 <= code.size(); ++i) {
        const std::uint8_t op = code[i], modrm = code[i + 1], sib = code[i + 2];
        const bool branch = op == 0xFF && (modrm == 0x24 || modrm == 0x14);
        const bool load = op == 0x8B && (modrm & 0xC7) == 0x04;
        // The SIB mask asks for scale 4 and no base register, with any index but 4, which means
        // none. FF 24 85 00 20 40 00 passes with index 0 and displacement 0x402000; with base
        // 0x400000 the table is at 0x2000.
        if ((!branch && !load) || (sib & 0xC7) != 0x85 || ((sib >> 3) & 7) == 4)
            continue;
        const auto at = m_code.address + static_cast<std::uint32_t>(i + 3);
        std::uint32_t value = 0;
        // A relocation on the displacement separates real addresses from bytes that match by
        // chance, so the relocation blocks must have been added before this scan.
        if (!hasRelocationAt(at) || !readDword(at, value))
            continue;
        const std::uint32_t table = value - base;
        if (table < getImageSize() && !isCodeAddress(table))
            m_indexedTables.push_back(table);
    }
    // Several instructions may use one table; sorting puts equal addresses side by side, as unique
    // needs in order to drop them.
    std::sort(m_indexedTables.begin(), m_indexedTables.end());
    m_indexedTables.erase(std::unique(m_indexedTables.begin(), m_indexedTables.end()), m_indexedTables.end());
}

bool ObjectFilePE::isInAddressTable(std::uint32_t address) const
{
    // True for an address within a table and also for one that a table entry leads to. The last
    // test bisects, which works because the targets are added in sorted order.
    return (m_flaggedTables && m_flaggedTables->contains(address)) ||
           (m_switchTables && m_switchTables->contains(address)) ||
           m_tableTargets.binarySearch(static_cast<int>(address)) >= 0;
}

void ObjectFilePE::addReferrer(std::unordered_map<std::uint32_t, Ref<Object>>& map, std::uint32_t address,
                               Object* referrer)
{
    // A single referrer is stored as itself and a vector appears only with the second, so readers
    // must handle both forms. Repeated referrers are kept.
    Ref<Object>& entry = map[address];
    if (!entry) {
        entry = Ref<Object>(referrer);
        return;
    }
    // Only a plain vector holds several: a referrer may itself be a vector (a thunk table).
    if (entry->getClass() == &VectorObject::staticClass()) {
        static_cast<VectorObject*>(entry.get())->add(Ref<Object>(referrer));
        return;
    }
    auto both = make<VectorObject>();
    both->add(entry);
    both->add(Ref<Object>(referrer));
    entry = both;
}

void ObjectFilePE::addCallReference(Object* referrer, std::uint32_t address)
{
    addReferrer(m_references, address, referrer);
}

Object* ObjectFilePE::getReferrers(std::uint32_t address) const
{
    auto found = m_references.find(address);
    return found == m_references.end() ? nullptr : found->second.get();
}

void ObjectFilePE::addCodeReference(Object* referrer, std::uint32_t address)
{
    addCallReference(referrer, address);
    const std::span<const std::uint8_t> bytes = getBytes(address);
    // E9 is a jump with a 32-bit relative operand. The referrer is noted at the stub and at its
    // destination: a stub at 0x1000 with operand 0x0B also counts for 0x1010. A further jump found
    // there is not followed.
    if (bytes.empty() || bytes[0] != 0xE9)
        return;
    X86Decoder decoder;
    const int length = decoder.decodeInstruction(bytes);
    if (length == 5 && !decoder.isTruncated())
        addCallReference(referrer, address + 5 + static_cast<std::uint32_t>(decoder.m_immediate));
}

void ObjectFilePE::addJumpReference(std::uint32_t address, Object* referrer)
{
    // The sorted array serves ordered searches and the map gives the referrers by address; both
    // must change together, as clearPendingJumps does.
    m_pendingTargets.addSorted(static_cast<int>(address));
    addReferrer(m_pendingJumps, address, referrer);
}

void ObjectFilePE::clearPendingJumps()
{
    m_pendingTargets = IntArray();
    m_pendingJumps.clear();
}

Object* ObjectFilePE::getPendingJumps(std::uint32_t address) const
{
    auto found = m_pendingJumps.find(address);
    return found == m_pendingJumps.end() ? nullptr : found->second.get();
}

// --- Children -----------------------------------------------------------------------------------

Ref<VectorObject> ObjectFilePE::getChildren()
{
    Ref<VectorObject> children = ObjectFileC::getChildren();
    if (m_importTables && !m_importTables->isEmpty()) {
        auto imports = make<ObjectVector>("Imports");
        // The nodes are built anew on each call, but their entries are references to the model's
        // own objects, not copies.
        for (const Ref<Object>& table : *m_importTables)
            imports->add(table);
        children->add(imports);
    }
    const std::pair<const char*, const ObjectGroup*> groups[] = {
        {"Classes", m_namedClasses.get()},
        {"Auto Classes", m_autoClasses.get()},
        {"Auto Interfaces", m_autoInterfaces.get()},
        {"Pure Interfaces", m_emptyInterfaces.get()}};
    for (const auto& [name, group] : groups) {
        if (group->isEmpty())
            continue;
        auto node = make<ObjectVector>(name);
        for (const Ref<Object>& member : *group)
            node->add(member);
        children->add(node);
    }
    // The map is ordered by page number, so pages appear in ascending address order after the
    // group nodes.
    for (const auto& [number, page] : m_pages)
        children->add(page);
    return children;
}

} // namespace olv::native

// Instantiates the class record of ObjectFilePE explicitly in this translation unit.
template class olv::ClassRecord<olv::native::ObjectFilePE>;
