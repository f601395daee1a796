// A type library as a code model: an ObjectFileC named by the library, holding its interfaces,
// dispatch interfaces, coclasses, records and unions as classes with their methods and
// fields, its enumerations with their values and its aliases, typed by the runtime's and the
// automation world's descriptors. Names are tokens of a Java dictionary.
//
// Classes and interfaces are entered into the file's pool by name before their members are
// read, so a type that refers to itself, directly or through others, finds itself; a class
// built early as the implemented type of another stays listed once, at its own index, and one
// of another library is pooled but never listed. Descriptors are shared within the file's pool.
#pragma once

#include "codemodel/Classes.h"
#include "codemodel/ObjectPool.h"
#include "platform/os/TypeLib.h"

#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace olv::executables {

class TlbCodeModelBuilder {
public:
    // Makes the Java token dictionary and the empty file.
    TlbCodeModelBuilder();

    // The library's model; none when the Java token dictionary could not be made. A type that
    // cannot be read is left out, a member that cannot be read is skipped.
    Ref<codemodel::ObjectFileC> build(os::TypeLib& lib);
    codemodel::ObjectFileC* getFile() const { return m_file.get(); }

    // The code-model object of a type info: EnumC, ClassC, InterfaceC or TypedefStatementC;
    // none for a module, a damaged type or one already being built further up (an alias of
    // itself). Throws EFormat when the type's attributes cannot be read.
    Ref<codemodel::ObjectTokenized> buildTypeInfo(os::TypeInfo& info);
    // The descriptor of a type description of the owner; none for a VARTYPE without a type.
    Ref<TypeBase> convertType(const os::TypeDesc& desc, os::TypeInfo& owner);

private:
    Ref<codemodel::ObjectTokenized> buildNested(os::TypeInfo& info);
    Ref<codemodel::ClassC> buildClass(os::TypeInfo& info, const os::TypeAttr& attr);
    Ref<codemodel::ClassC> buildInterface(os::TypeInfo& info, const os::TypeAttr& attr);
    // The class of that name from the pool, else `made`, named, pooled and queued for its members.
    Ref<codemodel::ClassC> pooledClass(os::TypeInfo* info, const os::TypeAttr* attr, const String& name,
                                       Ref<codemodel::ClassC> made);
    void addMembers(codemodel::ClassC& target, os::TypeInfo& info, const os::TypeAttr& attr);
    void addMethods(codemodel::ClassC& target, os::TypeInfo& info, const os::TypeAttr& attr);
    void addFields(codemodel::ClassC& target, os::TypeInfo& info, const os::TypeAttr& attr);
    void addImplementedTypes(codemodel::ClassC& target, os::TypeInfo& info, const os::TypeAttr& attr);
    Ref<codemodel::EnumC> buildEnum(os::TypeInfo& info, const os::TypeAttr& attr);
    Ref<codemodel::TypedefStatementC> buildAlias(os::TypeInfo& info, const os::TypeAttr& attr);
    Ref<Object> enumValue(const os::VarDesc& var);
    Ref<TypeBase> userDefinedType(std::uint32_t hreftype, os::TypeInfo& owner);
    Ref<TypeBase> shared(TypeBase* type);
    Token nameToken(const String& name);
    template <class T>
    Ref<T> tokenized(Ref<T> object);
    // Reads the members of the classes pooled and not yet filled, in the order they were made:
    // a chain of bases of any length needs no deep recursion.
    void fillPendingClasses();

    Ref<TokenDictionary> m_d;
    Ref<codemodel::ObjectFileC> m_file;
    codemodel::ObjectPoolC* m_pool = nullptr;
    struct Pending {
        Ref<codemodel::ClassC> target;
        Ref<os::TypeInfo> info;
        os::TypeAttr attr;
    };
    std::deque<Pending> m_pending;
    bool m_filling = false;
    // Enumerations and aliases by name and kind: each is built once however often it is used.
    std::unordered_map<std::string, Ref<codemodel::ObjectTokenized>> m_built;
    // Enumerations and aliases being built: a type met again on its own path stays unresolved,
    // as does one nested deeper than kMaxNesting.
    std::unordered_set<std::string> m_onPath;
    static constexpr std::size_t kMaxNesting = 64;
    Ref<TypeBase> m_vtTypes[os::VT_CLSID + 1];
    // Pointer types by the element they point at (held by the pointer).
    std::unordered_map<const TypeBase*, Ref<TypeBase>> m_pointers;
};

} // namespace olv::executables
