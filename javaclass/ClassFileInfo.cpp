#include "javaclass/ClassFileInfo.h"

#include "javaclass/ClassFileRecords.h"

#include "codemodel/Declarations.h"

namespace olv::javaclass {

const PoolEntry* ClassFileInfo::entry(int index) const
{
    if (index <= 0 || static_cast<std::size_t>(index) >= pool.size())
        return nullptr;
    return &pool[static_cast<std::size_t>(index)];
}

std::uint8_t ClassFileInfo::tag(int index) const
{
    const PoolEntry* e = entry(index);
    return e ? e->tag : 0;
}

std::string_view ClassFileInfo::utf8(int index) const
{
    const PoolEntry* e = entry(index);
    return e && e->tag == CONSTANT_Utf8 ? std::string_view(e->text) : std::string_view();
}

std::string_view ClassFileInfo::className(int index) const
{
    const PoolEntry* e = entry(index);
    return e && e->tag == CONSTANT_Class ? utf8(e->a) : std::string_view();
}

std::optional<MemberRef> ClassFileInfo::memberRef(int index) const
{
    const PoolEntry* e = entry(index);
    if (!e || (e->tag != CONSTANT_Fieldref && e->tag != CONSTANT_Methodref &&
               e->tag != CONSTANT_InterfaceMethodref))
        return std::nullopt;
    const PoolEntry* nameAndType = entry(e->b);
    if (!nameAndType || nameAndType->tag != CONSTANT_NameAndType)
        return std::nullopt;
    MemberRef ref;
    ref.owner = className(e->a);
    ref.name = utf8(nameAndType->a);
    ref.descriptor = utf8(nameAndType->b);
    ref.isInterface = e->tag == CONSTANT_InterfaceMethodref;
    if (ref.owner.empty() || ref.name.empty() || ref.descriptor.empty())
        return std::nullopt;
    return ref;
}

const InnerClassEntry* ClassFileInfo::innerClass(std::string_view internalName) const
{
    for (const InnerClassEntry& e : innerClasses)
        if (e.inner == internalName)
            return &e;
    return nullptr;
}

const MemberInfo* ClassFileInfo::findMethod(std::string_view methodName, std::string_view descriptor) const
{
    for (const MemberInfo& m : methods)
        if (m.name == methodName && m.descriptor == descriptor)
            return &m;
    return nullptr;
}

const MemberInfo* ClassFileInfo::findField(std::string_view fieldName) const
{
    for (const MemberInfo& f : fields)
        if (f.name == fieldName)
            return &f;
    return nullptr;
}

int scopeOfAccess(unsigned flags)
{
    if (flags & kAccPublic)
        return codemodel::kScopePublic;
    if (flags & kAccProtected)
        return codemodel::kScopeProtected;
    if (flags & kAccPrivate)
        return codemodel::kScopePrivate;
    return codemodel::kScopeNone;
}

} // namespace olv::javaclass
