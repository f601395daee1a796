/*
 * Counts and lists the functions, static data objects and base relocations of a PE image by
 * walking its pages. The factory functions build filters that share one path: a page test, then a
 * collector picked by the walk kind, with the number of hits kept in the filter. The two
 * statistics nodes first walk their filters without an output list, because the counts decide
 * which filters are shown, and then hand the filters out as children that walk again when opened.
 * The function filters are found by position, so their table and the enum that indexes it must
 * keep the same order. The remaining nodes show integer ranges, pages and single relocations.
 */
#include "native/PEStatistics.h"

#include "native/PEModelFilters.h"

#include "platform/runtime/CodeModule.h"
#include "platform/runtime/HexText.h"
#include "platform/runtime/Values.h"

namespace olv::native {

namespace {

// Recognises the bare number that collectTargets puts in place of a method when none is found at a
// target address.
bool isIntegerObject(const Object* object)
{
    return asKindOf<Integer>(object) != nullptr;
}

} // namespace

// The walk kind stays Walk::Objects, the only one that consults the predicate.
FilterVectorPE::FilterVectorPE(String caption, ObjectFilePE* image, PageTest pages, Predicate predicate,
                               bool decompiling)
    : Extends(std::move(caption)), m_image(image), m_pages(pages), m_predicate(std::move(predicate)),
      m_decompiling(decompiling)
{}

// The page test stays at Every and the predicate stays empty, so the object test for these walks
// must not depend on a predicate.
FilterVectorPE::FilterVectorPE(String caption, ObjectFilePE* image, Walk walk)
    : Extends(std::move(caption)), m_image(image), m_walk(walk)
{}

// The object test depends on the walk: the predicate for page objects, the bare-number test for
// unresolved targets, the base class for the rest. collectUnresolved does its own checks and does
// not come through here.
bool FilterVectorPE::includeObject(const Object* object) const
{
    switch (m_walk) {
    case Walk::Objects:
        // Calling an empty std::function throws, so a filter without a predicate takes nothing.
        // Null objects are turned down here too, which spares the predicates that check.
        return m_predicate && object && m_predicate(object);
    case Walk::UnresolvedTargets:
        return isIntegerObject(object);
    default:
        return FilterVector::includeObject(object);
    }
}

bool FilterVectorPE::includePage(const PagePE* page) const
{
    switch (m_pages) {
    case PageTest::Code:
        return isCodePage(page);
    case PageTest::DataOrEvery:
        return isDataPageOrAny(page, m_decompiling);
    default:
        return true;
    }
}

std::int64_t FilterVectorPE::walk(VectorObject* out)
{
    // Starting from zero keeps repeated walks from adding up, and leaves the count at 0 when there
    // is no image.
    m_count = 0;
    if (!m_image)
        return 0;
    for (const auto& [number, page] : m_image->getPages())
        if (page && includePage(page.get()))
            collect(*page, out);
    return m_count;
}

void FilterVectorPE::collect(const PagePE& page, VectorObject* out)
{
    // Only the Objects case leaves the switch and reaches the loop below; the relocation walks
    // have collectors of their own and return.
    switch (m_walk) {
    case Walk::RelocationTargets:
    case Walk::UnresolvedTargets:
        collectTargets(page, out);
        return;
    case Walk::UnresolvedRelocations:
        collectUnresolved(page, out);
        return;
    case Walk::Objects:
        break;
    }
    for (const Ref<Object>& object : page.getObjects()) {
        if (!includeObject(object.get()))
            continue;
        if (out)
            out->add(object);
        ++m_count;
    }
}

// Works on the places in this page that relocations point to, kept as offsets from the page's
// first address: offset 0x24 in a page starting at 0x1000 gives 0x1024. Targets inside the address
// table are dropped before any lookup. What is left becomes a method or, failing that, its address
// as a number.
void FilterVectorPE::collectTargets(const PagePE& page, VectorObject* out)
{
    const std::uint32_t first = page.getFirstAddress();
    for (std::uint16_t offset : page.getRelocTargets()) {
        const std::uint32_t address = first + offset;
        if (m_image->isInAddressTable(address))
            continue;
        Ref<Object> object(m_image->getMethodAt(address));
        // This must come before the object test, since the UnresolvedTargets walk knows an
        // unresolved target only by the number standing in for it.
        if (!object)
            object = make<HexInteger>(static_cast<int>(address));
        if (!includeObject(object.get()))
            continue;
        if (out)
            out->add(object);
        ++m_count;
    }
}

// Works on the places in this page that are patched, not on the targets. It lists an entry when
// the address stored there is neither in the address table nor that of a known method. The type is
// compared only with 0, so an entry of any other type is read as a dword.
void FilterVectorPE::collectUnresolved(const PagePE& page, VectorObject* out)
{
    const std::uint32_t first = page.getFirstAddress();
    for (std::uint16_t entry : page.getRelocations()) {
        // A type-0 entry only pads its block to a dword boundary.
        if ((entry >> 12) == 0)
            continue;
        // The upper four bits of an entry are its type and the lower twelve its offset: 0x3124 on
        // a page starting at 0x2000 is type 3 at 0x2124.
        const std::uint32_t address = first + (entry & 0xFFF);
        std::uint32_t word = 0;
        // An entry whose dword cannot be read is neither listed nor counted.
        if (!m_image->readDword(address, word))
            continue;
        // The stored word is an absolute address, while lookups take addresses relative to the
        // image base: 0x00403010 with base 0x00400000 gives 0x3010. A word below the base wraps
        // round to a large unsigned value.
        const std::uint32_t target = word - m_image->getImageBase32();
        if (m_image->isInAddressTable(target) || m_image->getMethodAt(target))
            continue;
        if (out)
            out->add(make<ObjectPropDword>(String::format("0x%08x", address), target));
        ++m_count;
    }
}

Ref<VectorObject> FilterVectorPE::getChildren()
{
    auto children = make<VectorObject>();
    walk(children.get());
    if (m_decompiling && children->size() > 0) {
        WaitCursor waiting;
        for (const Ref<Object>& object : *children)
            if (auto* method = asKindOf<MethodPE>(object.get()))
                method->decompile(false);
    }
    return children;
}

// The order is a contract with the enum in FunctionStatisticsPE::getChildren. An entry added at
// the end lands under "Misc" by itself; one inserted among the first thirteen needs a matching
// enumerator in the same place.
std::vector<Ref<FilterVectorPE>> makeMethodFilters(ObjectFilePE* image)
{
    using P = FilterVectorPE::Predicate;
    auto kind = [](int callType) -> P {
        // The call type is captured by value because the predicate outlives this call.
        return [callType](const Object* o) {
            return hasCallType(o, callType);
        };
    };
    const std::pair<const char*, P> table[] = {
        {"Unreferenced", isUnreferenced},
        {"No Direct Callers", isReferencedOnly},
        {"One Caller", hasOneCaller},
        {"Multiple Callers", hasManyCallers},
        {"Called Instruction Blocks", isIrregularCalled},
        {"Exports", isExport},
        {"C Call Type", kind(codemodel::MethodC::kCallCdecl)},
        {"Standard Call Type", kind(codemodel::MethodC::kCallStdcall)},
        {"Exception Handlers", kind(MethodPE::kCallHandler)},
        {"Instruction Blocks", kind(MethodPE::kCallIrregular)},
        {"Class Methods - Unknown Class", isOrphanThiscall},
        {"Class Methods - Known Class", isMember},
        {"Unknown Call Type", kind(MethodPE::kCallUnknown)},
        {"All No Direct Callers", hasNoCallers},
        {"All No Externals", hasNoExternals},
        {"All Jump Only", isJumpedInto},
        {"All Functions With Goto", isGotoTarget},
        {"Unknown Parameters", isUnsettled},
        {"Unresolved Externals", hasUnresolvedCall},
    };
    std::vector<Ref<FilterVectorPE>> filters;
    for (const auto& [caption, predicate] : table)
        filters.push_back(
            make<FilterVectorPE>(caption, image, FilterVectorPE::PageTest::Code, predicate, true));
    return filters;
}

std::vector<Ref<FilterVectorPE>> makeStaticObjectFilters(ObjectFilePE* image)
{
    using P = FilterVectorPE::Predicate;
    // The predicate holds a Ref, so the type lives as long as the filter that compares against it.
    auto typed = [](Ref<TypeBase> type) -> P {
        return [type](const Object* o) {
            return hasVariableType(o, type.get());
        };
    };
    // The class record is captured by reference and must therefore outlive the filters; the ones
    // passed in come from staticClass().
    auto described = [](const ClassHelper& cls) -> P {
        return [&cls](const Object* o) {
            return matchesDescriptor(o, [&cls](const Object* d) { return d->isKindOf(&cls); });
        };
    };
    // The type may be null, in which case the caption falls back to "SwitchTable".
    const Ref<TypeBase> switchType = ObjectFilePE::getSwitchTableType();
    const std::pair<String, P> table[] = {
        {"Unknown Variables",
         [](const Object* o) {
             // An object with no variable at all is not counted as unknown; it needs a variable
             // whose type is missing.
             const auto* data = asKindOf<StaticObjectPE>(o);
             const VariablePE* variable = data ? data->getVariable() : nullptr;
             return variable && !variable->getType();
         }},
        {"Strings", typed(ObjectFilePE::getCharArrayType(true))},
        {"Unicode Strings", typed(ObjectFilePE::getCharArrayType(false))},
        {"Virtual Function Tables", described(VariablePEVftable::staticClass())},
        {"FunctionPointer", described(VariablePEFunction::staticClass())},
        {switchType ? switchType->getName() : String("SwitchTable"), typed(switchType)},
        {"ExceptionBlocks", typed(ObjectFilePE::getExceptionBlocksType())},
        {"ExceptionFrame", typed(ObjectFilePE::getExceptionFrameType())},
    };
    std::vector<Ref<FilterVectorPE>> filters;
    for (const auto& [caption, predicate] : table)
        filters.push_back(
            make<FilterVectorPE>(caption, image, FilterVectorPE::PageTest::DataOrEvery, predicate));
    return filters;
}

// The first two filters walk the same targets, the second keeping only those without a method. The
// third walks the patched places instead, so its count is not comparable with theirs.
std::vector<Ref<FilterVectorPE>> makeRelocationFilters(ObjectFilePE* image)
{
    using W = FilterVectorPE::Walk;
    return {make<FilterVectorPE>("Relocation", image, W::RelocationTargets),
            make<FilterVectorPE>("Unresolved Relocation Objects", image, W::UnresolvedTargets),
            make<FilterVectorPE>("Unresolved Relocations", image, W::UnresolvedRelocations)};
}

namespace {

// The number of objects of the class on the pages the test lets through.
std::int64_t countOnPages(const ObjectFilePE& image, const ClassHelper& cls, bool (*pageTest)(const PagePE*))
{
    std::int64_t count = 0;
    for (const auto& [number, page] : image.getPages()) {
        // A null page test lets every page through.
        if (!page || (pageTest && !pageTest(page.get())))
            continue;
        for (const Ref<Object>& object : page->getObjects())
            if (object && object->isKindOf(&cls))
                ++count;
    }
    return count;
}

// The functions of the code pages; instruction blocks are parts of functions, not functions.
std::int64_t countFunctions(const ObjectFilePE& image)
{
    std::int64_t count = 0;
    for (const auto& [number, page] : image.getPages()) {
        if (!page || !isCodePage(page.get()))
            continue;
        for (const Ref<Object>& object : page->getObjects())
            if (auto* method = asKindOf<MethodPE>(object.get());
                method && method->getCallType() != MethodPE::kCallIrregular)
                ++count;
    }
    return count;
}

Ref<ObjectPropInt> countProperty(const char* name, std::int64_t count)
{
    // The property holds an int: a count beyond it shows as the largest.
    return make<ObjectPropInt>(name, static_cast<int>(std::min<std::int64_t>(count, INT32_MAX)));
}

} // namespace

// The filters are built and counted on the first call and reused afterwards. The function count
// therefore stays as first found, and getFunctionCount answers 0 until then, while a filter renews
// its own count whenever it is opened.
Ref<VectorObject> FunctionStatisticsPE::getChildren()
{
    auto children = make<VectorObject>();
    if (!m_image)
        return children;
    if (m_filters.empty()) {
        WaitCursor waiting;
        m_filters = makeMethodFilters(m_image.get());
        // The counts must be in place before the children are added, because add reads them to
        // leave out empty filters.
        for (const Ref<FilterVectorPE>& filter : m_filters)
            filter->walk(nullptr);
        m_functionCount = countFunctions(*m_image);
    }
    // Positions in the table of makeMethodFilters. kFirstMisc is 13, the index of the first filter
    // that has no enumerator of its own.
    enum {
        kUnreferenced,
        kNoDirect,
        kOne,
        kMany,
        kCalledBlocks,
        kExports,
        kC,
        kStd,
        kHandlers,
        kBlocks,
        kUnknownClass,
        kKnownClass,
        kUnknownCall,
        kFirstMisc
    };
    // With onlyWhenFound set, a filter that counted nothing is left out; otherwise it is shown
    // even when empty.
    auto add = [this](VectorObject& to, int index, bool onlyWhenFound) {
        const Ref<FilterVectorPE>& filter = m_filters[static_cast<std::size_t>(index)];
        if (!onlyWhenFound || filter->getCount() > 0)
            to.add(filter);
    };
    children->add(countProperty("Function Count", m_functionCount));
    add(*children, kUnreferenced, true);
    add(*children, kNoDirect, true);
    add(*children, kOne, false);
    add(*children, kMany, false);
    add(*children, kCalledBlocks, true);
    add(*children, kExports, false);
    auto callType = make<ObjectVector>("Call Type");
    for (int index : {kC, kStd, kHandlers, kBlocks})
        add(*callType, index, false);
    add(*callType, kUnknownClass, true);
    add(*callType, kKnownClass, true);
    add(*callType, kUnknownCall, false);
    children->add(callType);
    auto misc = make<ObjectVector>("Misc");
    // Takes whatever follows the named positions: with nineteen filters, indexes 13 to 18.
    for (int index = kFirstMisc; index < static_cast<int>(m_filters.size()); ++index)
        add(*misc, index, false);
    children->add(misc);
    return children;
}

Ref<VectorObject> VariableStatisticsPE::getChildren()
{
    auto children = make<VectorObject>();
    if (!m_image)
        return children;
    WaitCursor waiting;
    // The two lists stay separate because relocation filters are shown even when empty and object
    // filters are not. m_filters refers to the same filter objects, so walking it fills the counts
    // of both lists.
    std::vector<Ref<FilterVectorPE>> relocations = makeRelocationFilters(m_image.get());
    std::vector<Ref<FilterVectorPE>> objects = makeStaticObjectFilters(m_image.get());
    m_filters = relocations;
    m_filters.insert(m_filters.end(), objects.begin(), objects.end());
    for (const Ref<FilterVectorPE>& filter : m_filters)
        filter->walk(nullptr);
    // The lambda fixes the second argument of isDataPageOrAny; it captures nothing, so it converts
    // to the plain function pointer that countOnPages takes.
    const std::int64_t inData = countOnPages(*m_image, StaticObjectPE::staticClass(),
                                             [](const PagePE* page) { return isDataPageOrAny(page, true); });
    // This count covers every page, so the difference below is the static objects on pages the
    // data test turns down: 120 in all with 90 on data pages gives 30. It cannot be negative, as
    // the first count is part of the second.
    const std::int64_t all = countOnPages(*m_image, StaticObjectPE::staticClass(), nullptr);
    children->add(countProperty("Static Variable Count", inData));
    children->add(countProperty("Const Variable Count", all - inData));
    for (const Ref<FilterVectorPE>& filter : relocations)
        children->add(filter);
    // "Unknown Variables" comes last.
    for (std::size_t i = 1; i <= objects.size(); ++i) {
        // Starting at 1 and wrapping moves the first filter to the end: with eight filters the
        // indexes run 1 to 7, then 0.
        const Ref<FilterVectorPE>& filter = objects[i % objects.size()];
        if (filter->getCount() > 0)
            children->add(filter);
    }
    return children;
}

// Both ends of a range belong to it, so a range with equal ends is a single value. In decimal, a
// set of 5 and 16 to 31 gives the children 5 and "16 - 31".
Ref<VectorObject> ObjectIntegerSet::getChildren()
{
    auto children = make<VectorObject>();
    for (const IntegerSet::Range& range : m_set.ranges()) {
        if (range.first == range.last) {
            const int value = static_cast<int>(range.first);
            children->add(m_hex ? Ref<Object>(make<HexInteger>(value)) : Ref<Object>(make<Integer>(value)));
            continue;
        }
        auto bound = [this](std::uint32_t v) {
            return m_hex ? Integer::toHexString(static_cast<int>(v)) : String::valueOf(v);
        };
        String text = bound(range.first);
        text += " - ";
        text += bound(range.last);
        children->add(make<ObjectString>(text));
    }
    return children;
}

// Pages keep the order of the image's page map, and null entries are passed over.
Ref<VectorObject> PagesCollectionPE::getChildren()
{
    auto children = make<VectorObject>();
    if (m_image)
        for (const auto& [number, page] : m_image->getPages())
            if (page)
                children->add(page);
    return children;
}

String RelocationReferencePE::toString() const
{
    String text = "0x";
    text += hexText(m_address);
    // A target of 0 means there is nothing to add: makePageRelocations passes 0 when the
    // relocation points exactly at the object's start.
    if (m_target != 0) {
        text += " -> 0x";
        text += hexText(m_target);
    }
    text += " = ";
    if (Object* object = getAggregate())
        text += object->toString();
    return text;
}

// Decodes entries as collectUnresolved does, but lists the resolved ones too. The result is null
// when the page has no owner or no entries, so callers must check it; if every entry is skipped,
// the node exists but is empty.
Ref<ObjectVector> makePageRelocations(const PagePE& page)
{
    ObjectFilePE* image = page.getOwner();
    if (!image || page.getRelocations().empty())
        return nullptr;
    auto relocations = make<ObjectVector>("Relocations");
    const std::uint32_t first = page.getFirstAddress();
    for (std::uint16_t entry : page.getRelocations()) {
        if ((entry >> 12) == 0)
            continue;
        const std::uint32_t address = first + (entry & 0xFFF);
        std::uint32_t word = 0;
        if (!image->readDword(address, word))
            continue;
        const std::uint32_t value = word - image->getImageBase32();
        if (Object* object = image->findObjectAt(value)) {
            std::uint32_t start = 0, size = 0;
            ObjectFilePE::getAddressRange(object, start, size);
            // For an object starting at 0x3000, a value of 0x3000 is passed as 0 and a value of
            // 0x3008 as it is, so only a pointer into the object's interior shows its target.
            relocations->add(
                make<RelocationReferencePE>(Ref<Object>(object), address, value == start ? 0 : value));
        } else {
            // With no object at the target, the row is named by the patched address and holds the
            // image-relative value.
            relocations->add(make<ObjectPropDword>(hexText(address), value));
        }
    }
    return relocations;
}

std::int64_t paddingTotal(const ObjectFilePE& image)
{
    // No page test applies here, so padding on code and data pages alike is summed.
    std::int64_t total = 0;
    for (const auto& [number, page] : image.getPages())
        if (page)
            for (const Ref<Object>& object : page->getObjects())
                if (auto* padding = asKindOf<ObjectMemoryPadding>(object.get()))
                    total += padding->getLength();
    return total;
}

// A new node class in this group needs a line here as well as a ClassRecord instantiation at the
// end.
void registerPEStatisticsClasses()
{
    registerClass<FilterVectorPE>();
    registerClass<FunctionStatisticsPE>();
    registerClass<VariableStatisticsPE>();
    registerClass<ObjectIntegerSet>();
    registerClass<PagesCollectionPE>();
    registerClass<RelocationReferencePE>();
}

} // namespace olv::native

// The header declares these instantiations extern, which stops other sources from generating them,
// so each needs its one definition here; leaving one out can break the link.
template class olv::ClassRecord<olv::native::FilterVectorPE>;
template class olv::ClassRecord<olv::native::FunctionStatisticsPE>;
template class olv::ClassRecord<olv::native::VariableStatisticsPE>;
template class olv::ClassRecord<olv::native::ObjectIntegerSet>;
template class olv::ClassRecord<olv::native::PagesCollectionPE>;
template class olv::ClassRecord<olv::native::RelocationReferencePE>;
