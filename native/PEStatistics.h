// The statistics of an analysed image: filtered lists of its functions, static data objects and
// base relocations, each walking the image's pages anew whenever it is counted or opened, and
// the two nodes "Function Statistics" and "Variable Statistics" that hold them with counts.
#pragma once

#include "native/ObjectFilePE.h"

#include "platform/runtime/Collections.h"

#include <functional>

namespace olv::native {

class FilterVectorPE : public Extends<FilterVectorPE, FilterVector> {
public:
    static constexpr const char* s_className = "FilterVectorPE";
    enum class PageTest { Every, Code, DataOrEvery };
    // Objects: the page's objects through the predicate. The other walks replace that walk.
    enum class Walk { Objects, RelocationTargets, UnresolvedTargets, UnresolvedRelocations };
    using Predicate = std::function<bool(const Object*)>;

    FilterVectorPE() = default;
    FilterVectorPE(String caption, ObjectFilePE* image, PageTest pages, Predicate predicate,
                   bool decompiling = false);
    // A relocation filter: every page, its own walk.
    FilterVectorPE(String caption, ObjectFilePE* image, Walk walk);

    ObjectFilePE* getImage() const { return m_image.get(); }
    bool includeObject(const Object* object) const override;
    bool includePage(const PagePE* page) const;
    // Walks every page the test lets through, counting what passes and listing it in `out`
    // when there is one; answers the count, which is also kept.
    std::int64_t walk(VectorObject* out);
    // A fresh walk; a decompiling filter then decompiles each function listed (without C).
    Ref<VectorObject> getChildren() override;

private:
    void collect(const PagePE& page, VectorObject* out);
    void collectTargets(const PagePE& page, VectorObject* out);
    void collectUnresolved(const PagePE& page, VectorObject* out);

    Ref<ObjectFilePE> m_image;
    PageTest m_pages = PageTest::Every;
    Walk m_walk = Walk::Objects;
    Predicate m_predicate;
    bool m_decompiling = false;
};

// The nineteen function filters, in the order "Function Statistics" lists them.
std::vector<Ref<FilterVectorPE>> makeMethodFilters(ObjectFilePE* image);
// "Unknown Variables", "Strings", "Unicode Strings", "Virtual Function Tables",
// "FunctionPointer", the switch-table type's name, "ExceptionBlocks", "ExceptionFrame".
std::vector<Ref<FilterVectorPE>> makeStaticObjectFilters(ObjectFilePE* image);
// "Relocation", "Unresolved Relocation Objects", "Unresolved Relocations".
std::vector<Ref<FilterVectorPE>> makeRelocationFilters(ObjectFilePE* image);

class FunctionStatisticsPE : public Extends<FunctionStatisticsPE, ObjectCollection> {
public:
    static constexpr const char* s_className = "FunctionStatisticsPE";
    FunctionStatisticsPE() = default;
    explicit FunctionStatisticsPE(ObjectFilePE* image) : m_image(image) {}
    bool hasChildren() override { return true; }
    // "Function Count", then the filters; the empty ones of "Unreferenced", "No Direct
    // Callers", "Called Instruction Blocks" and the class-method filters are left out.
    Ref<VectorObject> getChildren() override;
    String toString() const override { return "Function Statistics"; }
    std::int64_t getFunctionCount() const { return m_functionCount; }

private:
    Ref<ObjectFilePE> m_image;
    std::vector<Ref<FilterVectorPE>> m_filters;
    std::int64_t m_functionCount = 0;
};

class VariableStatisticsPE : public Extends<VariableStatisticsPE, ObjectCollection> {
public:
    static constexpr const char* s_className = "VariableStatisticsPE";
    VariableStatisticsPE() = default;
    explicit VariableStatisticsPE(ObjectFilePE* image) : m_image(image) {}
    bool hasChildren() override { return true; }
    // The two counts, the three relocation filters, then the static-object filters that found
    // something; walked anew at every request.
    Ref<VectorObject> getChildren() override;
    String toString() const override { return "Variable Statistics"; }

private:
    Ref<ObjectFilePE> m_image;
    std::vector<Ref<FilterVectorPE>> m_filters;
};

// A named integer set: one child per range, a value alone or "first - last".
class ObjectIntegerSet : public Extends<ObjectIntegerSet, ObjectCollection> {
public:
    static constexpr const char* s_className = "ObjectIntegerSet";
    ObjectIntegerSet() = default;
    ObjectIntegerSet(String name, const IntegerSet& set) : m_name(std::move(name)), m_set(set) {}
    void setHexadecimal(bool on) { m_hex = on; }
    bool hasChildren() override { return !m_set.isEmpty(); }
    Ref<VectorObject> getChildren() override;
    String toString() const override { return m_name; }

private:
    String m_name;
    bool m_hex = true;
    IntegerSet m_set;
};

// The image's pages as one node.
class PagesCollectionPE : public Extends<PagesCollectionPE, ObjectCollection> {
public:
    static constexpr const char* s_className = "PagesCollectionPE";
    PagesCollectionPE() = default;
    explicit PagesCollectionPE(ObjectFilePE* image) : m_image(image) {}
    bool hasChildren() override { return m_image && !m_image->getPages().empty(); }
    Ref<VectorObject> getChildren() override;
    String toString() const override { return "Pages"; }

private:
    Ref<ObjectFilePE> m_image;
};

// A base relocation shown with the object it points into: "0x" address, " -> 0x" target when
// it points past the object's start, " = " and the object's text.
class RelocationReferencePE : public Extends<RelocationReferencePE, ObjectAggregateStrong> {
public:
    static constexpr const char* s_className = "RelocationReferencePE";
    RelocationReferencePE() = default;
    RelocationReferencePE(Ref<Object> object, std::uint32_t address, std::uint32_t target)
        : Extends(std::move(object)), m_address(address), m_target(target)
    {}
    std::uint32_t getAddress() const { return m_address; }
    std::uint32_t getTarget() const { return m_target; }
    String toString() const override;

private:
    std::uint32_t m_address = 0;
    std::uint32_t m_target = 0;
};

// The page's "Relocations" node, none when it has no relocation entries. Padding entries (type
// 0) are left out, and so is an entry whose four bytes the image does not hold.
Ref<ObjectVector> makePageRelocations(const PagePE& page);

// The number of filler bytes in the image's padding runs.
std::int64_t paddingTotal(const ObjectFilePE& image);

void registerPEStatisticsClasses();

} // namespace olv::native

extern template class olv::ClassRecord<olv::native::FilterVectorPE>;
extern template class olv::ClassRecord<olv::native::FunctionStatisticsPE>;
extern template class olv::ClassRecord<olv::native::VariableStatisticsPE>;
extern template class olv::ClassRecord<olv::native::ObjectIntegerSet>;
extern template class olv::ClassRecord<olv::native::PagesCollectionPE>;
extern template class olv::ClassRecord<olv::native::RelocationReferencePE>;
