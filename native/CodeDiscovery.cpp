/*
 * Sweeps the code range of a 32-bit x86 image from its first address to its last and turns the
 * bytes into page objects: functions, data, strings, thunk tables and padding.
 * ObjectFilePE::ensureAnalyzed drives the phases in a fixed order: the sweep, the splitting of
 * data pages, the linking of jumps, calls and references, and last the renaming of functions that
 * only jumps reach. The phases share the file's page map, so what one inserts bounds what the next
 * sees. In the sweep, scanCode asks visitObjectsAt about known starts and visitGap about the bytes
 * between, and both answer with how far to move on.
 */
#include "native/CodeDiscovery.h"

#include "native/MethodScan.h"
#include "native/X86Decoder.h"
#include "native/X86Instructions.h"

#include "platform/runtime/ByteOrder.h"

#include <algorithm>

namespace olv::native {

namespace {

constexpr std::uint16_t kMachineI386 = 0x14C;

std::uint32_t startOf(const Object* object)
{
    std::uint32_t start = 0, size = 0;
    ObjectFilePE::getAddressRange(object, start, size);
    return start;
}

// The objects starting exactly at the address, in page order.
std::vector<Ref<Object>> objectsAt(const PagePE* page, std::uint32_t address)
{
    // Owning references are collected, so a caller can go on through the list while its scans
    // insert objects into the page.
    std::vector<Ref<Object>> found;
    if (!page)
        return found;
    const std::vector<Ref<Object>>& objects = page->getObjects();
    // The binary search relies on the page keeping its objects sorted by start. Several can share
    // one start, so the walk goes on while it still matches.
    auto it = std::lower_bound(objects.begin(), objects.end(), address,
                               [](const Ref<Object>& o, std::uint32_t a) { return startOf(o.get()) < a; });
    for (; it != objects.end() && startOf(it->get()) == address; ++it)
        found.push_back(*it);
    return found;
}

// These are int3, the one-byte nop and zero fill. In the sweep each value makes a run of its own,
// while paddingLength takes any mix of them.
bool isPaddingByte(std::uint8_t b)
{
    return b == 0xCC || b == 0x90 || b == 0x00;
}

} // namespace

// The multi-byte no-operations assemblers align code with (lea esi,[esi+0] and its kin, mov
// esi,esi, 66 90, the 0F 1F forms): they fill the gaps between functions as single 0x90 bytes do.
int CodeDiscovery::alignmentNopLength(std::span<const std::uint8_t> bytes)
{
    static const std::vector<std::vector<std::uint8_t>> forms = {
        {0x66, 0x90},
        {0x89, 0xF6},
        {0x89, 0xFF},
        {0x8D, 0x36},
        {0x8D, 0x3F},
        {0x8D, 0x76, 0x00},
        {0x8D, 0x7F, 0x00},
        {0x8D, 0x74, 0x26, 0x00},
        {0x8D, 0x7C, 0x27, 0x00},
        {0x8D, 0xB6, 0x00, 0x00, 0x00, 0x00},
        {0x8D, 0xBF, 0x00, 0x00, 0x00, 0x00},
        {0x8D, 0xB4, 0x26, 0x00, 0x00, 0x00, 0x00},
        {0x8D, 0xBC, 0x27, 0x00, 0x00, 0x00, 0x00},
        {0x2E, 0x8D, 0xB4, 0x26, 0x00, 0x00, 0x00, 0x00},
        {0x0F, 0x1F, 0x00},
        {0x0F, 0x1F, 0x40, 0x00},
        {0x0F, 0x1F, 0x44, 0x00, 0x00},
        {0x66, 0x0F, 0x1F, 0x44, 0x00, 0x00},
        {0x0F, 0x1F, 0x80, 0x00, 0x00, 0x00, 0x00},
        {0x0F, 0x1F, 0x84, 0x00, 0x00, 0x00, 0x00, 0x00},
        {0x66, 0x0F, 0x1F, 0x84, 0x00, 0x00, 0x00, 0x00, 0x00},
        {0x66, 0x2E, 0x0F, 0x1F, 0x84, 0x00, 0x00, 0x00, 0x00, 0x00},
    };
    // No form is the beginning of another, so the order of the table does not matter. A form
    // longer than the bytes at hand does not match.
    for (const std::vector<std::uint8_t>& form : forms)
        if (form.size() <= bytes.size() && std::equal(form.begin(), form.end(), bytes.begin()))
            return static_cast<int>(form.size());
    return 0;
}

// Counts padding bytes and whole alignment forms in any mix, up to the first byte that is neither:
// CC CC 8D 76 00 55 gives 2 + 3 = 5.
std::uint32_t CodeDiscovery::paddingLength(std::span<const std::uint8_t> bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (isPaddingByte(bytes[at]))
            ++at;
        else if (const int nop = alignmentNopLength(bytes.subspan(at)); nop > 0)
            at += static_cast<std::size_t>(nop);
        else
            break;
    }
    return static_cast<std::uint32_t>(at);
}

// --- Entry --------------------------------------------------------------------------------------

void ObjectFilePE::ensureAnalyzed()
{
    if (m_analysisState != kAnalysisPending)
        return;
    // The sweep decodes 32-bit x86 only. For another machine the state leaves pending with nothing
    // discovered, so later calls return at once.
    if (m_machine != kMachineI386) {
        m_analysisState = 0;
        return;
    }
    settleDecoratedImports();
    findIndexedTables();
    // The order matters: references can only be linked to functions and variables that are already
    // in place, and renameBlocks judges a function by the callers and jumps recorded on it by
    // then.
    CodeDiscovery discovery(this);
    discovery.scanCode();
    discovery.splitDataPages();
    discovery.resolveReferences();
    discovery.renameBlocks();
}

// --- The sweep ----------------------------------------------------------------------------------

CodeDiscovery::Cursor CodeDiscovery::nextObject(std::uint32_t address)
{
    // The first object at or after an address is also the answer for every address up to that
    // object's start, so the cached one holds for that span until the page generation changes.
    // After a search from 0x1000 found an object at 0x1040, a query for 0x1020 needs no search,
    // while 0x1041 does.
    if (m_cursorGeneration == m_file->getPageGeneration() && address >= m_cursorFrom &&
        address <= m_cursorUntil)
        return m_cursor;
    // With no object left below the code end, the answer is the code end with a null object, so
    // callers can use the start as a bound without testing the object.
    m_cursor = Cursor{m_codeEnd, nullptr};
    const auto& pages = m_file->getPages();
    for (auto it = pages.lower_bound(address / ObjectFilePE::kPageSize); it != pages.end(); ++it) {
        const PagePE& page = *it->second;
        if (page.getFirstAddress() >= m_codeEnd)
            break;
        const std::vector<Ref<Object>>& objects = page.getObjects();
        auto at =
            std::lower_bound(objects.begin(), objects.end(), address,
                             [](const Ref<Object>& o, std::uint32_t a) { return startOf(o.get()) < a; });
        if (at == objects.end())
            continue;
        const std::uint32_t start = startOf(at->get());
        if (start < m_codeEnd)
            m_cursor = Cursor{start, at->get()};
        break;
    }
    m_cursorFrom = address;
    m_cursorUntil = m_cursor.start;
    m_cursorGeneration = m_file->getPageGeneration();
    return m_cursor;
}

// Unlike nextObject, this passes over all objects starting at the address itself, so the result
// can bound the size of an object there. The code end caps it and also stands for no further
// object.
std::uint32_t CodeDiscovery::nextObjectAfter(std::uint32_t address) const
{
    const auto& pages = m_file->getPages();
    for (auto it = pages.lower_bound(address / ObjectFilePE::kPageSize); it != pages.end(); ++it) {
        if (it->second->getFirstAddress() >= m_codeEnd)
            break;
        const std::vector<Ref<Object>>& objects = it->second->getObjects();
        auto after =
            std::upper_bound(objects.begin(), objects.end(), address,
                             [](std::uint32_t a, const Ref<Object>& o) { return a < startOf(o.get()); });
        if (after != objects.end())
            return std::min(startOf(after->get()), m_codeEnd);
    }
    return m_codeEnd;
}

// Something may begin at a relocation target, so a gap ends before one just as it does before an
// object. From 0x1000, with the next object at 0x1080 and the next target at 0x1030, the gap ends
// at 0x1030. A result that is not above the address is disregarded.
std::uint32_t CodeDiscovery::gapEnd(std::uint32_t address, std::uint32_t next) const
{
    std::uint32_t end = std::min(next, m_codeEnd);
    const std::int64_t target = m_file->nextRelocationTarget(address);
    if (target > address && target < end)
        end = static_cast<std::uint32_t>(target);
    return end;
}

// An x86 instruction has at most 15 bytes, so 15 are offered to the decoder and the sixteenth
// stays zero, as do those past the bytes held. 0 means that no complete, known instruction was
// decoded; the buffer is filled even then, because the sweep tests it for padding and thunks.
int CodeDiscovery::decodeLength(std::uint32_t address, std::uint8_t (&bytes)[16]) const
{
    std::fill(std::begin(bytes), std::end(bytes), 0);
    const std::span<const std::uint8_t> held = m_file->getBytes(address);
    std::copy_n(held.begin(), std::min<std::size_t>(held.size(), 15), bytes);
    X86Decoder decoder;
    const int length = decoder.decodeInstruction(std::span<const std::uint8_t>(bytes, 15));
    return length > 0 && !decoder.isTruncated() && decoder.m_descriptor ? length : 0;
}

void CodeDiscovery::scanCode()
{
    m_file->setAnalysisStarted();
    m_classified.clear();
    const SectionRange* code = m_file->getCodeRange();
    if (!code || code->size == 0)
        return;
    m_codeStart = code->address;
    // The sum is formed in 64 bits, as a range may claim to pass the 32-bit limit: 0xFFFFF000 +
    // 0x2000 is cut to 0xFFFFFFFF instead of wrapping round to 0x1000.
    m_codeEnd = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t(code->address) + code->size, UINT32_MAX));
    // Starts known beforehand go in before the sweep, so that gaps end at them and visitObjectsAt
    // handles them. Symbols come second and pass over a start the unwind ranges already filled.
    addUnwindStarts();
    addSymbolStarts();
    std::uint32_t address = m_codeStart;
    while (address < m_codeEnd) {
        Cursor next = nextObject(address);
        if (m_paddingOpen && m_fill == 0 && m_file->getBytes(address).empty()) {
            // Past the bytes held everything reads as zero: the run reaches the next object or
            // relocation target at once, however large the range claims to be.
            const std::uint32_t end = gapEnd(address, next.start);
            if (end > address && next.start != address && !m_file->isRelocationTarget(address)) {
                address = end;
                continue;
            }
        }
        std::uint8_t bytes[16];
        const int length = decodeLength(address, bytes);
        // Here an open run grows by its own fill byte and, for 0x90, by whole alignment forms. An
        // object or a relocation target ends it even where the same bytes go on. CC CC 90 90
        // becomes two padding objects of two bytes each.
        if (m_paddingOpen) {
            if (next.start != address && !m_file->isRelocationTarget(address)) {
                if (bytes[0] == m_fill) {
                    ++address;
                    continue;
                }
                const int nop = m_fill == 0x90 ? alignmentNopLength(bytes) : 0;
                // A form is taken only whole: one that would run across the next object's start
                // ends the run instead.
                if (nop > 0 && std::uint64_t(address) + nop <= next.start) {
                    address += static_cast<std::uint32_t>(nop);
                    continue;
                }
            }
            closePadding(address);
            // Closing the run may have inserted an object, so the earlier answer is not relied on.
            next = nextObject(address);
        }
        std::uint32_t advance = 0;
        if (next.object && next.start == address)
            advance = visitObjectsAt(address);
        // Zero from visitObjectsAt means that nothing starting here covers any bytes, as with an
        // import or a function whose scan left it empty. The bytes are then examined as a gap that
        // reaches to the first object past this address.
        if (advance == 0)
            advance = visitGap(address,
                               next.object && next.start == address ? nextObjectAfter(address) : next.start,
                               bytes, length);
        // Every step moves on, also past objects that reach nothing.
        const std::uint64_t to = std::uint64_t(address) + std::max<std::uint32_t>(advance, 1);
        address = static_cast<std::uint32_t>(std::min<std::uint64_t>(to, m_codeEnd));
    }
    if (m_paddingOpen)
        closePadding(m_codeEnd);
}

// Unwind ranges give function starts that no call needs to lead to. A start outside the code
// range, an import's thunk or an address that already has an object is passed over. The size is
// settled when the sweep arrives there.
void CodeDiscovery::addUnwindStarts()
{
    for (const UnwindRange& range : m_file->getUnwindRanges()) {
        if (range.start < m_codeStart || range.start >= m_codeEnd || m_file->getThunkImport(range.start) ||
            !objectsAt(m_file->getPage(range.start, false), range.start).empty())
            continue;
        const Ref<MethodPE> method = m_file->newMethod(String(), range.start);
        m_file->addMethod(method.get());
    }
}

void CodeDiscovery::addSymbolStarts()
{
    for (const std::uint32_t start : m_file->getFunctionSymbolStarts()) {
        // An import's thunk becomes an entry of a thunk table where the sweep meets it.
        if (start < m_codeStart || start >= m_codeEnd || m_file->getThunkImport(start) ||
            !objectsAt(m_file->getPage(start, false), start).empty())
            continue;
        const Ref<MethodPE> method = m_file->newMethod(String(), start);
        m_file->addMethod(method.get());
    }
}

// Unwind data can give a function more bytes than the scan followed. A range no longer than the
// scanned size changes nothing, nor does one for a function of size 0, and the next object still
// limits the growth: size 0x30, range 0x50 and an object at +0x40 give 0x40.
void CodeDiscovery::extendToUnwindRange(MethodPE* method)
{
    const std::uint32_t start = method->getOffset();
    const UnwindRange* range = m_file->findUnwindRange(start);
    if (!range || method->getSize() == 0 || range->size <= method->getSize())
        return;
    method->setSize(std::min(range->size, nextObjectAfter(start) - start));
}

// Hands bytes left over inside an unwind range to the function that starts the range, and returns
// how many to pass over; 0 leaves them to be tried as a function. With a range of 0x80 bytes at
// 0x1000, an owner of size 0x40 and the next object at 0x1100, address 0x1040 returns 0x40 and the
// owner grows to 0x80.
std::uint32_t CodeDiscovery::joinUnwindRange(std::uint32_t address, std::uint32_t next)
{
    const UnwindRange* range = m_file->findUnwindRangeInside(address);
    auto* owner = range ? asKindOf<MethodPE>(m_file->getMethodAt(range->start)) : nullptr;
    if (!owner || owner->getSize() == 0 || owner->getOffset() + owner->getSize() > address)
        return 0;
    // The owner's bytes up to here are its own (padding between may lie before): it reaches on.
    const std::uint32_t end = std::min(range->start + range->size, next);
    if (end <= address)
        return 0;
    // When padding lies between the owner and these bytes, the owner keeps its size, which would
    // otherwise cover the padding object. The bytes are passed over all the same.
    if (owner->getOffset() + owner->getSize() == address)
        owner->setSize(end - owner->getOffset());
    return end - address;
}

void CodeDiscovery::closePadding(std::uint32_t end)
{
    m_paddingOpen = false;
    if (end > m_paddingStart)
        m_file->insertObject(make<ObjectMemoryPadding>(m_paddingStart, end - m_paddingStart, m_fill),
                             m_paddingStart);
}

// Settles the objects that start here and returns the size of the longest, so that the sweep
// clears them all in one step: a 4-byte variable and a 0x20-byte function at one address give
// 0x20.
std::uint32_t CodeDiscovery::visitObjectsAt(std::uint32_t address)
{
    std::uint32_t reach = 0;
    const std::vector<Ref<Object>> objects = objectsAt(m_file->getPage(address, false), address);
    for (const Ref<Object>& object : objects) {
        if (auto* data = asKindOf<StaticObjectPE>(object.get())) {
            // A size-0 object sharing its start with another is passed over: it would swallow it.
            if (data->getSize() == 0 && objects.size() == 1)
                data->setSize(gapEnd(address, nextObjectAfter(address)) - address);
            reach = std::max(reach, data->getSize());
        } else if (auto* method = asKindOf<MethodPE>(object.get())) {
            if (asKindOf<MethodPEImport>(method))
                continue;
            // The scan starts from the whole span up to the next object. A size of 0 after it
            // means that no function was found, and the declaration flag, labels and aliases are
            // then left alone.
            method->setSize(nextObjectAfter(address) - address);
            MethodScan scan(method);
            scan.run(true);
            extendToUnwindRange(method);
            if (method->getSize() != 0) {
                method->setDeclarationOnly(false);
                if (const IntegerSet* labels = scan.getLabels())
                    method->labels() = *labels;
                addAliases(method);
            }
            reach = std::max(reach, method->getSize());
        } else {
            std::uint32_t start = 0, size = 0;
            ObjectFilePE::getAddressRange(object.get(), start, size);
            reach = std::max(reach, size);
        }
    }
    return reach;
}

std::uint32_t CodeDiscovery::visitGap(std::uint32_t address, std::uint32_t next, std::uint8_t (&bytes)[16],
                                      int length)
{
    const std::uint32_t end = gapEnd(address, next);
    const std::uint32_t gap = end - address;
    // A relocation here means that the bytes hold a pointer, so they are data whatever they would
    // decode to. The gap is passed over even when no object could be made for it.
    if (m_file->hasRelocationAt(address)) {
        if (Ref<StaticObjectPE> object = m_file->createStaticObject(address, gap)) {
            m_file->createStaticVariable(object.get());
            tryInSwitchTable(object.get());
        }
        return gap;
    }
    // An address that something points to is tried as a handler table, a string, data when nothing
    // decodes, an import's thunk and last a function. Padding is not considered, so a zero or 0x90
    // byte that is pointed to does not vanish into a run.
    if (m_file->isRelocationTarget(address)) {
        if (const std::uint32_t table = measureHandlerTable(address, gap); table > 0) {
            if (Ref<StaticObjectPE> object = m_file->createStaticObject(address, table))
                m_file->addExceptionBlockTable(object.get(), nullptr, -1);
            return table;
        }
        const std::span<const std::uint8_t> held = m_file->getBytes(address);
        const int limit = static_cast<int>(std::min<std::size_t>(gap, held.size()));
        // The magnitude is the length in bytes and the sign picks the kind of string. The closing
        // zero is looked for in the last byte for a positive measure and two bytes before the end
        // for a negative one.
        const int measured = measureString(held, limit);
        const std::uint32_t text = static_cast<std::uint32_t>(measured < 0 ? -measured : measured);
        if (text > 0) {
            const bool zeroEnd = measured > 0 ? held[text - 1] == 0 : text >= 2 && held[text - 2] == 0;
            // Text counts as a string when it fills the gap, when a 0x90 follows, or when it is
            // longer than 4 bytes and either ends in zero or leaves fewer than 4 bytes over; with
            // that few left, a closing zero alone also suffices. In a gap of 10 with no 0x90
            // behind it, "abc" and its zero (4 bytes) are not enough, while "abcd" and its zero (5
            // bytes) are.
            const bool isString = text == gap || (text < held.size() && held[text] == 0x90) ||
                                  (gap - text < 4 && (zeroEnd || text > 4)) || (zeroEnd && text > 4);
            if (isString) {
                if (Ref<StaticObjectPE> object = m_file->createStaticObject(address, text)) {
                    Token name;
                    object->setDescriptor(m_file->createStringVariable(name, measured > 0));
                }
                return text;
            }
        } else if (length <= 0) {
            // Reached only when no text was measured at all. Text too doubtful for a string goes
            // on to the tests below, even if no instruction decodes here.
            classifiedObject(address, gap);
            return gap;
        }
        // A thunk whose address the program takes is still the import's thunk.
        if (m_file->getThunkImport(address))
            if (Ref<JumpTable> table = tryThunkTable(address, gap))
                return table->getLength();
        return sweepCandidate(address, next, end);
    }
    if (isPaddingByte(bytes[0])) {
        // One byte is enough to open a run. The following rounds of scanCode extend it, and
        // closePadding makes the object once its end is known.
        m_paddingOpen = true;
        m_fill = bytes[0];
        m_paddingStart = address;
        return 1;
    }
    if (const int nop = alignmentNopLength(bytes); nop > 0 && std::uint64_t(address) + nop <= end) {
        // The run is given the fill 0x90 although the form has other bytes, so that forms and
        // single nops join: 8D 76 00 90 is one run of four bytes.
        m_paddingOpen = true;
        m_fill = 0x90;
        m_paddingStart = address;
        return static_cast<std::uint32_t>(nop);
    }
    // FF 25 is the indirect jump through an absolute address, the usual shape of an import thunk.
    // If no table comes of it, the bytes are tried as a function.
    if (bytes[0] == 0xFF && bytes[1] == 0x25)
        if (Ref<JumpTable> table = tryThunkTable(address, gap))
            return table->getLength();
    return sweepCandidate(address, next, end);
}

std::uint32_t CodeDiscovery::sweepCandidate(std::uint32_t address, std::uint32_t next, std::uint32_t end)
{
    // Something already starts here and reached nothing: the sweep moves on a byte.
    if (!objectsAt(m_file->getPage(address, false), address).empty())
        return 1;
    if (const std::uint32_t taken = joinUnwindRange(address, next))
        return taken;
    // The candidate joins the file only after its scan has succeeded. It may reach up to `next`,
    // across relocation targets within its code such as switch cases, while rejected bytes become
    // data only as far as `end`, where the first such target cuts them.
    Ref<MethodPE> method = m_file->newMethod(String(), address);
    const int number = m_file->getFunctionCount();
    method->setSize(next - address);
    MethodScan scan(method.get());
    scan.run(false);
    extendToUnwindRange(method.get());
    if (method->getSize() == 0) {
        // Its number goes back unless a function made during the scan took a later one.
        if (m_file->getFunctionCount() == number)
            m_file->giveBackFunctionNumber();
        classifiedObject(address, end - address);
        return end - address;
    }
    method->setDeclarationOnly(false);
    if (const IntegerSet* labels = scan.getLabels())
        method->labels() = *labels;
    m_file->addMethod(method.get());
    addAliases(method.get());
    return method->getSize();
}

void CodeDiscovery::addAliases(MethodPE* method)
{
    auto* several = dynamic_cast<VectorObject*>(m_file->getReferrers(method->getOffset()));
    // Only an exact VectorObject is a list of several referrers. An object of a derived class is a
    // single referrer in its own right, so the class is compared and not just the kind.
    if (!several || several->getClass() != &VectorObject::staticClass())
        return;
    for (const Ref<Object>& referrer : *several) {
        auto* alias = asKindOf<MethodPE>(referrer.get());
        // Two functions already related as parent and child are left alone, so that neither ends
        // up being both to the other. The search through the children below keeps a repeated visit
        // from adding the function twice.
        if (!alias || alias == method || alias->getParent() == method || method->getParent() == alias)
            continue;
        bool held = false;
        for (int i = 0; i < alias->getChildCount() && !held; ++i)
            held = alias->getChild(i) == method;
        if (!held)
            alias->addChild(method);
    }
}

Ref<StaticObjectPE> CodeDiscovery::classifiedObject(std::uint32_t address, std::uint32_t size)
{
    Ref<StaticObjectPE> object = m_file->createStaticObject(address, size);
    if (object)
        classifyStaticObject(object.get());
    return object;
}

// --- Data pages ---------------------------------------------------------------------------------

void CodeDiscovery::splitDataPages()
{
    m_classified.clear();
    // The pages are copied out first, so that the loop does not walk the page map while splitting
    // creates objects in it.
    std::vector<Ref<PagePE>> pages;
    for (const auto& [number, page] : m_file->getPages())
        if (asKindOf<DataPagePE>(page.get()))
            pages.push_back(page);
    for (const Ref<PagePE>& page : pages)
        splitDataPage(page.get());
}

// First puts objects of size 0 at the relocation targets that no static object covers, then sizes
// the page's variables by the distance to the next start. Targets at 0x2000, 0x2004 and 0x2010 on
// an empty page give sizes 4 and 0xC; the last one has no neighbour and needs the rules further
// down.
void CodeDiscovery::splitDataPage(PagePE* page)
{
    if (!page)
        return;
    const std::uint32_t first = page->getFirstAddress();
    const std::vector<std::uint16_t> targets = page->getRelocTargets();
    for (std::uint16_t offset : targets) {
        const std::uint32_t address = first + offset;
        // A pointer outside every section leads nowhere; one into zero-filled data (no bytes
        // held) still starts a variable.
        if (m_file->getImportAt(address) || m_file->getSectionRanges().findRange(address) < 0)
            continue;
        Object* holder = m_file->findObjectAt(address);
        std::uint32_t start = 0, size = 0;
        ObjectFilePE::getAddressRange(holder, start, size);
        const bool inside = asKindOf<StaticObjectPE>(holder) && (start == address || address - start < size);
        if (!inside)
            m_file->createStaticObject(address, 0);
    }
    const std::vector<Ref<Object>> objects = page->getObjects();
    // A variable that already has a type keeps it, and sizes other than 4, 2 and 1 leave it
    // untyped.
    auto typeBySize = [](StaticObjectPE* data) {
        VariablePE* variable = data->getVariable();
        if (!variable || variable->getType())
            return;
        if (data->getSize() == 4)
            variable->setType(ObjectFilePE::getDwordType());
        else if (data->getSize() == 2)
            variable->setType(TypeBase::getBasicType("word"));
        else if (data->getSize() == 1)
            variable->setType(TypeBase::getBasicType("byte"));
    };
    for (std::size_t i = 0; i < objects.size(); ++i) {
        auto* data = asKindOf<StaticObjectPE>(objects[i].get());
        if (!data)
            continue;
        // The next start decides even when the object already had a size. Of two objects sharing a
        // start, the first gets size 0.
        if (i + 1 < objects.size()) {
            data->setSize(startOf(objects[i + 1].get()) - data->getStart());
        } else if (data->getSize() == 0) {
            // The page's last variable can run on into the next page. From 0x2FF0, with pages of
            // 0x1000 bytes and the next page's first target at offset 0x10, it ends at 0x3010 and
            // has size 0x20. Without targets there it stops at the page boundary, and without
            // section data there it reaches to the end of the data section.
            const std::uint64_t nextFirst = std::uint64_t(first) + ObjectFilePE::kPageSize;
            const SectionRange* section = m_file->getDataSection();
            if (nextFirst <= UINT32_MAX && m_file->getSectionData(static_cast<std::uint32_t>(nextFirst))) {
                std::uint64_t end = nextFirst;
                if (PagePE* following = m_file->getPage(static_cast<std::uint32_t>(nextFirst), false);
                    following && !following->getRelocTargets().empty())
                    end += following->getRelocTargets().front();
                data->setSize(static_cast<std::uint32_t>(end - data->getStart()));
            } else if (section) {
                const std::uint64_t end = std::uint64_t(section->address) + section->size;
                if (data->getStart() < end)
                    data->setSize(static_cast<std::uint32_t>(
                        std::min<std::uint64_t>(end - data->getStart(), UINT32_MAX)));
            }
        }
        typeBySize(data);
    }
}

// --- Linking ------------------------------------------------------------------------------------

void CodeDiscovery::resolveReferences()
{
    m_classified.clear();
    linkPendingJumps();
    std::vector<Ref<JumpTable>> tables;
    if (ObjectVector* all = m_file->getJumpTables())
        for (const Ref<Object>& entry : *all)
            if (auto* table = asKindOf<JumpTable>(entry.get()))
                tables.emplace_back(table);
    // The tables take their own entries first. The page walk then appends the functions that call
    // through a table, by way of resolveCalls, and resolveElements goes over the completed lists
    // last.
    for (const Ref<JumpTable>& table : tables)
        table->resolveEntries();
    std::vector<Ref<PagePE>> pages;
    for (const auto& [number, page] : m_file->getPages())
        if (page->getSectionData())
            pages.push_back(page);
    for (const Ref<PagePE>& page : pages)
        resolvePageReferences(page.get());
    for (const Ref<JumpTable>& table : tables)
        table->resolveElements();
}

void CodeDiscovery::linkPendingJumps()
{
    const std::vector<int> targets = m_file->getPendingTargets().values();
    for (int value : targets) {
        const auto address = static_cast<std::uint32_t>(value);
        auto* method = asKindOf<MethodPE>(m_file->findObjectAt(address));
        // Only a function that holds the address is jumped into.
        if (!method || address - method->getOffset() >= method->getSize())
            continue;
        Object* referrers = m_file->getPendingJumps(address);
        auto link = [&](Object* referrer) {
            if (auto* from = asKindOf<MethodPE>(referrer)) {
                // The link is recorded on both sides: the target learns who jumps in and at which
                // offset, the source which function it leaves for. renameBlocks relies on the
                // first, and the search for block owners in the call graph follows the second.
                method->addJumpFrom(from, address - method->getOffset());
                from->addExternalGoto(method);
            }
        };
        if (referrers && referrers->getClass() == &VectorObject::staticClass()) {
            for (const Ref<Object>& referrer : *static_cast<VectorObject*>(referrers))
                link(referrer.get());
        } else {
            link(referrers);
        }
    }
    m_file->clearPendingJumps();
}

void CodeDiscovery::resolvePageReferences(PagePE* page)
{
    if (!page || !page->getSectionData())
        return;
    std::vector<std::uint32_t> entries;
    // A PE relocation entry holds its type in the upper 4 bits and the offset in the page in the
    // lower 12. Type 3 marks a full 32-bit address: 0x3124 on the page at 0x1000 is a pointer
    // stored at 0x1124.
    for (std::uint16_t entry : page->getRelocations())
        if ((entry >> 12) == 3)
            entries.push_back(page->getFirstAddress() + (entry & 0xFFF));
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    const std::uint32_t base = m_file->getImageBase32();
    const Ref<TypeBase> blocksType = ObjectFilePE::getExceptionBlocksType();
    const Ref<TypeBase> switchType = ObjectFilePE::getSwitchTableType();
    auto isSwitchTable = [&](const StaticObjectPE* data) {
        const VariablePE* variable = data->getVariable();
        return variable && variable->getType() && variable->getType()->equals(switchType.get());
    };
    const std::vector<Ref<Object>> objects = page->getObjects();
    // Objects and sorted entries both run upwards by address, so one cursor serves the whole page
    // and no entry is handled twice.
    std::size_t cursor = 0;
    bool seenFirst = false;
    for (const Ref<Object>& object : objects) {
        bool isSwitch = false;
        if (auto* method = asKindOf<MethodPE>(object.get())) {
            method->resolveCalls();
        } else if (auto* data = asKindOf<StaticObjectPE>(object.get())) {
            classifyStaticObject(data);
            if (VariablePE* variable = data->getVariable(); variable && variable->getType()) {
                if (variable->getType()->equals(blocksType.get()))
                    m_file->nameTableEntries(data, nullptr, variable->getName(), true);
                isSwitch = isSwitchTable(data);
            }
        } else if (!asKindOf<JumpTable>(object.get())) {
            continue;
        }
        const bool first = !seenFirst;
        seenFirst = true;
        std::uint32_t start = 0, size = 0;
        ObjectFilePE::getAddressRange(object.get(), start, size);
        if (size == 0)
            continue;
        const std::uint64_t end = std::uint64_t(start) + size;
        for (; cursor < entries.size() && entries[cursor] < end; ++cursor) {
            const std::uint32_t at = entries[cursor];
            std::uint32_t value = 0;
            if (!m_file->readDword(at, value))
                continue;
            // Stored pointers include the image base, while objects are found by addresses
            // relative to it: with base 0x400000 a stored 0x402010 leads to 0x2010.
            const std::uint32_t target = value - base;
            if (at >= start) {
                // A pointer back into the same object is not recorded as a reference, and neither
                // are the entries of a switch table.
                if (!isSwitch && (target < start || target >= end))
                    addReference(object.get(), target);
                continue;
            }
            // An entry ahead of the page's first function, variable or table can belong to an
            // object that starts on an earlier page and runs over, so its holder is looked up.
            // Entries between later objects are passed over.
            if (!first)
                continue;
            Object* holder = m_file->findObjectAt(at);
            auto* holderData = asKindOf<StaticObjectPE>(holder);
            if (!asKindOf<MethodPE>(holder) && !(holderData && !isSwitchTable(holderData)))
                continue;
            std::uint32_t holderStart = 0, holderSize = 0;
            ObjectFilePE::getAddressRange(holder, holderStart, holderSize);
            if (target < holderStart || target - holderStart >= holderSize)
                addReference(holder, target);
        }
    }
}

// Records a reference on both ends where it can. The target may be data as well as a function,
// despite the name of the look-up. Only a referring function keeps a list of what it refers to,
// and an address with no object goes into that list as a number.
void CodeDiscovery::addReference(Object* referrer, std::uint32_t address)
{
    Object* target = m_file->getMethodAt(address);
    if (auto* method = asKindOf<MethodPE>(target))
        method->addReference(referrer);
    else if (auto* data = asKindOf<StaticObjectPE>(target))
        data->addReferrer(referrer);
    auto* from = asKindOf<MethodPE>(referrer);
    if (!from)
        return;
    if (target)
        from->addExternal(target);
    else
        from->addExternal(make<HexInteger>(static_cast<int>(address)).get());
}

// Turns functions that are jumped into but never called into instruction blocks. This has to
// follow resolveReferences, since before it a called function could still lack its callers. By
// default the call graph leaves blocks out and credits their calls to the functions that jump into
// them.
void CodeDiscovery::renameBlocks()
{
    for (const auto& [number, page] : m_file->getPages()) {
        if (!asKindOf<CodePagePE>(page.get()))
            continue;
        for (const Ref<Object>& object : page->getObjects()) {
            auto* method = asKindOf<MethodPE>(object.get());
            if (!method || asKindOf<MethodPEExport>(method) || asKindOf<MethodPEImport>(method))
                continue;
            const ObjectGroup* callers = method->getCallers();
            const ObjectGroup* jumps = method->getJumps();
            if ((callers && !callers->isEmpty()) || !jumps || jumps->isEmpty())
                continue;
            // A function the image's symbols name is one, though only jumps reach it (a tail call).
            if (method->getCallType() == MethodPE::kCallHandler ||
                m_file->findSymbolName(method->getOffset()))
                continue;
            method->setCallType(MethodPE::kCallIrregular);
            method->setName(("block_" + method->getName()).view());
            method->setParams(nullptr);
        }
    }
}

// --- Calls and thunk tables ---------------------------------------------------------------------

void MethodPE::resolveCalls()
{
    ObjectFilePE* owner = getOwner();
    if (!m_calls || m_calls->isEmpty() || !owner)
        return;
    // The old list is held here while clearing m_calls makes the steps below build a new one.
    // Elements that are not instructions need no resolving and are carried over, and so is an
    // instruction whose target stays unknown.
    const Ref<ObjectGroup> previous = m_calls;
    m_calls = nullptr;
    for (const Ref<Object>& element : *previous) {
        if (!asKindOf<x86::Instruction>(element.get())) {
            group(m_calls).add(element);
            continue;
        }
        Object* resolved = owner->resolveBranchTarget(element.get(), true);
        if (auto* callee = asKindOf<MethodPE>(resolved)) {
            addCall(callee);
        } else if (auto* table = asKindOf<JumpTable>(resolved)) {
            // The table learns its caller, while the caller gets only a weak link back, as two
            // owning references would keep each other alive. The call graph draws no edge for such
            // a link, because it does not lead to a function.
            table->add(Ref<Object>(this));
            group(m_calls).add(make<ObjectAggregateWeak>(table));
        } else {
            group(m_calls).add(element);
        }
    }
}

void JumpTable::resolveEntries()
{
    ObjectFilePE* owner = getOwner();
    if (!owner || !m_block)
        return;
    for (int i = 0; i < m_block->getChildCount(); ++i) {
        Object* jump = m_block->getChild(i);
        Object* target = owner->resolveBranchTarget(jump, false);
        // A jump whose target is not found goes in itself, so each thunk of the block still adds
        // one element and resolveElements can try it again.
        add(Ref<Object>(target ? target : jump));
    }
}

void JumpTable::resolveElements()
{
    ObjectFilePE* owner = getOwner();
    if (!owner)
        return;
    // Element 0 is left as it is. In the others a number is taken as a code address and an
    // instruction as a branch. Replacement is in place and an element that leads nowhere stays, so
    // positions do not shift.
    for (int i = 1; i < size(); ++i) {
        Object* element = get(i);
        Object* resolved = nullptr;
        if (auto* value = asKindOf<Integer>(element)) {
            const auto address = static_cast<std::uint32_t>(value->intValue());
            resolved = owner->getCodeObjectAt(address);
        } else if (asKindOf<x86::Instruction>(element)) {
            resolved = owner->resolveBranchTarget(element, false);
        }
        if (resolved)
            set(i, Ref<Object>(resolved));
    }
}

} // namespace olv::native
