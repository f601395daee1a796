#include "native/ObjectFilePE.h"

#include "native/ObjectExe.h"

#include "platform/runtime/Object.h"

#include <algorithm>
#include <mutex>

namespace olv::native {

String StaticObjectPE::toString() const
{
    const String label = m_label.isEmpty() ? String::format("data_%x", m_address) : m_label;
    return label + String::format(" [0x%x, %u bytes]", m_address, m_size);
}

Ref<TypeBase> ObjectFilePE::getDwordType()
{
    return TypeBase::getBasicType("dword");
}

void PagePE::addObject(Ref<Object> object, std::uint32_t address)
{
    auto at = std::upper_bound(m_entries.begin(), m_entries.end(), address,
                               [](std::uint32_t a, const auto& entry) { return a < entry.first; });
    const auto index = at - m_entries.begin();
    m_entries.insert(at, {address, object});
    m_objects.insert(m_objects.begin() + index, std::move(object));
}

void ObjectFilePE::setTextSection(const SectionRange& section)
{
    m_text = section;
    m_code = section;
    m_hasCode = true;
    addSectionRange(section);
}

void ObjectFilePE::setRDataSection(const SectionRange& section)
{
    m_rdata = section;
    addSectionRange(section);
}

void ObjectFilePE::setDataSection(const SectionRange& section)
{
    m_data = section;
    addSectionRange(section);
}

void ObjectFilePE::setRelocSection(const SectionRange& section)
{
    m_reloc = section;
    addSectionRange(section);
}

void ObjectFilePE::addCodeSection(const SectionRange& section)
{
    addSectionRange(section);
    if (!m_hasCode) {
        m_code = section;
        m_hasCode = true;
        return;
    }
    const std::uint64_t end = std::uint64_t(m_code.address) + m_code.size;
    if (section.displacement == m_code.displacement && section.address >= end &&
        section.address - end < kPageSize) {
        m_code.size = static_cast<std::uint32_t>(std::min<std::uint64_t>(
            std::uint64_t(section.address) + section.size - m_code.address, UINT32_MAX));
        return;
    }
    m_extraCode.push_back(section);
}

void ObjectFilePE::addSectionRange(const SectionRange& section)
{
    m_mapped.push_back(section);
}

bool ObjectFilePE::isCode(std::uint32_t va) const
{
    if (m_hasCode && m_code.contains(va))
        return true;
    return std::any_of(m_extraCode.begin(), m_extraCode.end(),
                       [va](const SectionRange& r) { return r.contains(va); });
}

bool ObjectFilePE::isMapped(std::uint32_t va) const
{
    return std::any_of(m_mapped.begin(), m_mapped.end(),
                       [va](const SectionRange& r) { return r.contains(va); });
}

Ref<MethodPE> ObjectFilePE::newMethod(const String& name, std::uint32_t va)
{
    if (!name.isEmpty())
        return make<MethodPE>(name, va);
    return make<MethodPE>("fn_" + String::valueOf(m_methodCounter++), va);
}

bool ObjectFilePE::addMethod(MethodPE* method)
{
    if (!method || !isCode(method->getOffset()))
        return false;
    getPage(method->getOffset(), true)->addObject(Ref<Object>(method), method->getOffset());
    return true;
}

Ref<StaticObjectPE> ObjectFilePE::createStaticObject(std::uint32_t va, std::uint32_t size)
{
    if (!isMapped(va))
        return nullptr;
    auto object = make<StaticObjectPE>(String(), va, size);
    getPage(va, true)->addObject(object, va);
    return object;
}

void ObjectFilePE::setEntryPoint(std::uint32_t va)
{
    m_entryPoint = va;
    if (va != 0)
        addExport("PEMain", 0, va);
}

Ref<Object> ObjectFilePE::addExport(const String& name, int ordinal, std::uint32_t va)
{
    const String label = name.isEmpty() ? "export_" + String::valueOf(ordinal) : name;
    if (isCode(va)) {
        Ref<MethodPE> method = newMethod(label, va);
        method->setExport(true);
        addMethod(method.get());
        return method;
    }
    if (va < m_imageSize && isMapped(va)) {
        auto object = make<StaticObjectPE>(label, va, 0);
        getPage(va, true)->addObject(object, va);
        return object;
    }
    return nullptr;
}

PagePE* ObjectFilePE::getPage(std::uint32_t va, bool create)
{
    const std::uint32_t number = va / kPageSize;
    auto found = m_pages.find(number);
    if (found != m_pages.end())
        return found->second.get();
    if (!create)
        return nullptr;
    // A page is a code page when any byte of it lies in a code range.
    bool code = false;
    for (std::uint32_t probe = 0; probe < kPageSize && !code; probe += 256)
        code = isCode(number * kPageSize + probe);
    code = code || isCode(va);
    auto page = make<PagePE>(number, code);
    m_pages.emplace(number, page);
    return page.get();
}

void registerPEModelClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerClass<ObjectFilePE>();
        registerClass<MethodPE>();
        registerClass<VariablePE>();
        registerClass<StaticObjectPE>();
        registerClass<PagePE>();
        registerClass<ObjectExe>();
    });
}

} // namespace olv::native
