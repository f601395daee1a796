/*
 * Turns a type library into a model file of classes, interfaces, enumerations and typedefs.
 * Enumerations and aliases are built at once, while a class is pooled by name, handed out without
 * members and queued, so types that refer to each other need no deep recursion. Draining the queue
 * converts the members' types, which may build or queue further types. Names become tokens of one
 * dictionary, and an entry that fails to read with EFormat is left out while the rest goes on.
 */
#include "executables/TlbCodeModelBuilder.h"

#include "executables/TlbTypes.h"

#include "codemodel/Methods.h"
#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/Throwable.h"

#include <limits>
#include <typeinfo>
#include <unordered_set>

namespace olv::executables {

using namespace codemodel;

namespace {

// Names of functions asked for: the function's and 39 parameters'.
constexpr unsigned kMaxFunctionNames = 40;
constexpr unsigned kMaxVariableNames = 10;

// The kind is part of the key so that an enumeration and an alias of the same name stay apart: the
// name Color with kind 0 gives Color#0.
std::string typeKey(const String& name, std::uint32_t kind)
{
    return name.str() + "#" + std::to_string(kind);
}

// enumValue takes a constant's integer only for these kinds; text and floating-point constants are
// turned down.
bool isIntegerVarType(std::uint16_t vt)
{
    switch (vt) {
    case os::VT_I1:
    case os::VT_I2:
    case os::VT_I4:
    case os::VT_I8:
    case os::VT_UI1:
    case os::VT_UI2:
    case os::VT_UI4:
    case os::VT_UI8:
    case os::VT_INT:
    case os::VT_UINT:
        return true;
    default:
        return false;
    }
}

// The name of the model object a user-defined type stands for.
String modelName(const ObjectTokenized* object)
{
    if (const auto* cls = asKindOf<ClassC>(object))
        return cls->getName();
    if (const auto* e = asKindOf<EnumC>(object))
        return e->getName();
    if (const auto* alias = asKindOf<TypedefStatementC>(object))
        return alias->tokenToString(alias->getNameToken());
    return "Unresolved";
}

} // namespace

TlbCodeModelBuilder::TlbCodeModelBuilder()
{
    registerTlbTypeClasses();
    // The dictionary is made by its runtime class name. If that gives none, m_d is null and build
    // returns no file.
    m_d = ref_cast<TokenDictionary>(globalRuntime().createObject("TokenDictionaryJava"));
    m_file = make<ObjectFileC>();
    m_file->setDictionary(m_d.get());
    m_pool = m_file->getObjectPool();
}

Ref<ObjectFileC> TlbCodeModelBuilder::build(os::TypeLib& lib)
{
    if (!m_d)
        return nullptr;
    try {
        // Index -1 stands for the library itself.
        m_file->setName(lib.getDocumentation(-1).name.view());
    } catch (const EFormat&) {
        // The library's name is unreadable: the file stays unnamed.
    }
    // A class built early as another's implemented type is listed at its own index, once.
    std::unordered_set<const Object*> listed;
    for (unsigned i = 0; i < lib.getTypeInfoCount(); ++i) {
        try {
            auto info = lib.getTypeInfo(i);
            if (auto object = buildTypeInfo(*info); object && listed.insert(object.get()).second)
                m_file->addChild(object.get());
        } catch (const EFormat&) {
            // A type that does not read has no object; the record tree says why.
        }
        // buildTypeInfo drains the queue itself, but not when building throws; classes queued
        // before the failure are filled here.
        fillPendingClasses();
    }
    return m_file;
}

Ref<ObjectTokenized> TlbCodeModelBuilder::buildTypeInfo(os::TypeInfo& info)
{
    auto object = buildNested(info);
    fillPendingClasses();
    return object;
}

// May hand out a class whose members are still to be read, so callers within a fill use just its
// name. Types of other libraries and kinds not listed give null.
Ref<ObjectTokenized> TlbCodeModelBuilder::buildNested(os::TypeInfo& info)
{
    if (info.isExternal())
        return nullptr;
    const os::TypeAttr attr = info.getTypeAttr();
    switch (attr.typekind) {
    case os::TKIND_RECORD:
    case os::TKIND_COCLASS:
    case os::TKIND_UNION:
        return Ref<ObjectTokenized>(buildClass(info, attr).get());
    case os::TKIND_INTERFACE:
    case os::TKIND_DISPATCH:
        return Ref<ObjectTokenized>(buildInterface(info, attr).get());
    case os::TKIND_ENUM:
    case os::TKIND_ALIAS:
        break;
    default:
        return nullptr;
    }
    const String name = info.getDocumentation(os::MEMBERID_NIL).name;
    const std::string key = typeKey(name, attr.typekind);
    if (auto it = m_built.find(key); it != m_built.end())
        return it->second;
    // m_onPath holds the enumerations and aliases being built. An alias that refers to itself
    // comes back here with its key present, gets null, and the inner reference is named
    // Unresolved.
    if (m_onPath.size() >= kMaxNesting || !m_onPath.insert(key).second)
        return nullptr;
    Ref<ObjectTokenized> built;
    try {
        if (attr.typekind == os::TKIND_ENUM)
            built = buildEnum(info, attr);
        else
            built = buildAlias(info, attr);
    } catch (...) {
        // A key left behind would make a later request for this type look like a loop and answer
        // null.
        m_onPath.erase(key);
        throw;
    }
    m_onPath.erase(key);
    m_built.emplace(key, built);
    return built;
}

Ref<ClassC> TlbCodeModelBuilder::buildClass(os::TypeInfo& info, const os::TypeAttr& attr)
{
    return pooledClass(&info, &attr, info.getDocumentation(os::MEMBERID_NIL).name, make<ClassC>());
}

Ref<ClassC> TlbCodeModelBuilder::buildInterface(os::TypeInfo& info, const os::TypeAttr& attr)
{
    // The model kind matters later: addImplementedTypes sets a base class on an InterfaceC but
    // lists interfaces on other classes.
    return pooledClass(&info, &attr, info.getDocumentation(os::MEMBERID_NIL).name, make<InterfaceC>());
}

// One name stands for one class: when the pool has it, that class is returned and made is dropped.
// A null info means just the name is known, so the class is pooled but not queued.
Ref<ClassC> TlbCodeModelBuilder::pooledClass(os::TypeInfo* info, const os::TypeAttr* attr, const String& name,
                                             Ref<ClassC> made)
{
    const Token token = nameToken(name);
    if (auto* found = asKindOf<ClassC>(m_pool->findNamespace(token)))
        return Ref<ClassC>(found);
    made = tokenized(made);
    made->setNameToken(token);
    made->setDeclarationOnly(false);
    // Pooled before its members are read, so a member that refers back to this class finds it and
    // queues nothing new.
    m_pool->addNamespace(made.get());
    if (info)
        m_pending.push_back({made, Ref<os::TypeInfo>(info), *attr});
    return made;
}

void TlbCodeModelBuilder::fillPendingClasses()
{
    // A call made during a fill starts no second loop; the running one takes what was queued.
    if (m_filling)
        return;
    m_filling = true;
    while (!m_pending.empty()) {
        // Copied out and popped first, since addMembers may queue more. If A has a field of class
        // B, B is queued while A is filled and gets its own turn afterwards.
        const Pending next = m_pending.front();
        m_pending.pop_front();
        try {
            addMembers(*next.target, *next.info, next.attr);
        } catch (const EFormat&) {
            // Members read so far stay; the record tree shows what is wrong.
        }
    }
    m_filling = false;
}

void TlbCodeModelBuilder::addMembers(ClassC& target, os::TypeInfo& info, const os::TypeAttr& attr)
{
    addMethods(target, info, attr);
    addFields(target, info, attr);
    addImplementedTypes(target, info, attr);
}

void TlbCodeModelBuilder::addMethods(ClassC& target, os::TypeInfo& info, const os::TypeAttr& attr)
{
    for (unsigned i = 0; i < attr.cFuncs; ++i) {
        try {
            const os::FuncDesc f = info.getFuncDesc(i);
            // By index: a property's get and put share a member id, not their parameters.
            const std::vector<String> names = info.getFuncNames(i, kMaxFunctionNames);
            if (names.empty() || names[0].str().empty())
                continue; // a member without a name is skipped, the others follow
            auto method = tokenized(make<MethodC>());
            method->setNameToken(nameToken(names[0]));
            const auto& params = f.lprgelemdescParam;
            for (std::size_t j = 0; j < params.size(); ++j) {
                auto param = make<VariableC>();
                // names[0] is the function's own, so parameter j has names[j + 1]. With the names
                // Open and path and two parameters, the first is called path and the second, past
                // the end of the names, arg2.
                const bool named = j + 1 < names.size() && !names[j + 1].str().empty();
                param->setName(named ? names[j + 1] : String("arg" + std::to_string(j + 1)));
                param->setType(convertType(params[j].tdesc, info));
                method->addParam(param.get());
            }
            method->setReturnType(convertType(f.elemdescFunc.tdesc, info).get());
            // Added last, so a method that fails partway does not appear half built.
            target.addChild(method.get());
        } catch (const EFormat&) {
            // This function does not read; the next may.
        }
    }
}

void TlbCodeModelBuilder::addFields(ClassC& target, os::TypeInfo& info, const os::TypeAttr& attr)
{
    for (unsigned i = 0; i < attr.cVars; ++i) {
        try {
            const os::VarDesc v = info.getVarDesc(i);
            const std::vector<String> names = info.getNames(v.memid, kMaxVariableNames);
            if (names.empty() || names[0].str().empty())
                continue;
            auto field = make<VariableC>();
            field->setName(names[0]);
            field->setType(convertType(v.elemdescVar.tdesc, info));
            target.addChild(field.get());
        } catch (const EFormat&) {
        }
    }
}

void TlbCodeModelBuilder::addImplementedTypes(ClassC& target, os::TypeInfo& info, const os::TypeAttr& attr)
{
    // The type an interface implements is the one it derives from and becomes its base; on a
    // record or coclass it becomes an entry in the interface list.
    const bool isInterface = asKindOf<InterfaceC>(&target) != nullptr;
    for (unsigned i = 0; i < attr.cImplTypes; ++i) {
        Ref<ObjectTokenized> implemented;
        try {
            auto ref = info.getRefTypeInfo(info.getRefTypeOfImplType(static_cast<int>(i)));
            // A type of another library is known by its name alone, and is pooled as one.
            if (ref->isExternal())
                implemented = pooledClass(nullptr, nullptr, ref->getDocumentation(os::MEMBERID_NIL).name,
                                          make<InterfaceC>())
                                  .get();
            else
                implemented = buildNested(*ref);
        } catch (const EFormat&) {
            continue;
        }
        if (!implemented)
            continue;
        const Token name = nameToken(modelName(implemented.get()));
        if (isInterface) {
            target.setBaseClass(name);
        } else {
            auto entry = tokenized(make<ClassInterfaceC>());
            entry->setNameToken(name);
            target.addInterface(entry.get());
        }
    }
}

Ref<EnumC> TlbCodeModelBuilder::buildEnum(os::TypeInfo& info, const os::TypeAttr& attr)
{
    auto result = tokenized(make<EnumC>());
    result->setNameToken(nameToken(info.getDocumentation(os::MEMBERID_NIL).name));
    // A constant that does not read is left out; one with a name but no usable integer is added
    // with a null value.
    for (unsigned i = 0; i < attr.cVars; ++i) {
        try {
            const os::VarDesc v = info.getVarDesc(i);
            const std::vector<String> names = info.getNames(v.memid, kMaxVariableNames);
            if (names.empty() || names[0].str().empty())
                continue;
            result->addValue(nameToken(names[0]), enumValue(v).get());
        } catch (const EFormat&) {
        }
    }
    return result;
}

Ref<Object> TlbCodeModelBuilder::enumValue(const os::VarDesc& var)
{
    // Libraries keep an enumeration's constants as constants with their value; a default value
    // of type int is the other way a value is given.
    const os::Variant* value = nullptr;
    if (var.varkind == os::VAR_CONST && var.value && isIntegerVarType(var.value->vt))
        value = &*var.value;
    else if ((var.elemdescVar.wParamFlags & os::PARAMFLAG_FHASDEFAULT) && var.elemdescVar.defaultValue &&
             var.elemdescVar.defaultValue->vt == os::VT_INT)
        value = &*var.elemdescVar.defaultValue;
    if (!value)
        return nullptr;
    const std::int64_t n = value->intVal;
    // 5 becomes a pooled integer constant, while 3000000000 is above 2147483647 and goes on to the
    // digits below.
    if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
        return m_pool->getConstantInteger(static_cast<int>(n));
    // Wider than 32 bits: a constant of its digits.
    return m_pool->getConstant(m_d->getNumberToken(std::to_string(n)));
}

Ref<TypedefStatementC> TlbCodeModelBuilder::buildAlias(os::TypeInfo& info, const os::TypeAttr& attr)
{
    auto result = tokenized(make<TypedefStatementC>());
    result->setNameToken(nameToken(info.getDocumentation(os::MEMBERID_NIL).name));
    result->setDataType(convertType(attr.tdescAlias, info).get());
    return result;
}

Ref<TypeBase> TlbCodeModelBuilder::convertType(const os::TypeDesc& desc, os::TypeInfo& owner)
{
    // The mask drops flags such as VT_BYREF: VT_BYREF with VT_I4 is 0x4003 and is handled as 3,
    // VT_I4.
    const std::uint16_t vt = desc.vt & os::VT_TYPEMASK;
    switch (vt) {
    case os::VT_PTR: {
        // Inner types come first: for a pointer to a pointer, the inner pointer is found or made,
        // and its address is then the key for the outer one.
        Ref<TypeBase> element = desc.lptdesc ? convertType(*desc.lptdesc, owner) : nullptr;
        // Element types are shared, so a pointer is found by its element before one is made.
        Ref<TypeBase>& pointer = m_pointers[element.get()];
        if (!pointer)
            pointer = shared(make<TypePointer>(element).get());
        return pointer;
    }
    case os::VT_CARRAY: {
        if (!desc.lpadesc)
            return nullptr;
        const auto& bounds = desc.lpadesc->rgbounds;
        // The length comes from the first bound, 0 without bounds, and is capped at the largest
        // int before the cast.
        const std::uint32_t count = bounds.empty() ? 0 : bounds[0].cElements;
        // Arrays compare by their kind alone, so each keeps its own descriptor.
        return make<TypeArray>(
            convertType(desc.lpadesc->tdescElem, owner),
            static_cast<int>(std::min<std::uint32_t>(count, std::numeric_limits<int>::max())));
    }
    case os::VT_USERDEFINED:
        return userDefinedType(desc.hreftype, owner);
    default:
        // A basic kind is kept in its slot once converted. One beyond the table, or one
        // typeOfVarType gives nothing for, answers null.
        if (vt >= std::size(m_vtTypes))
            return nullptr;
        if (!m_vtTypes[vt])
            if (auto made = typeOfVarType(vt))
                m_vtTypes[vt] = shared(made.get());
        return m_vtTypes[vt];
    }
}

Ref<TypeBase> TlbCodeModelBuilder::userDefinedType(std::uint32_t hreftype, os::TypeInfo& owner)
{
    Ref<os::TypeInfo> ref;
    try {
        ref = owner.getRefTypeInfo(hreftype);
    } catch (const EFormat&) {
        // A reference that cannot be followed yields no name either, so a bare type stands in.
        return make<TypeUserDefined>();
    }
    String name = "Unresolved";
    if (ref->isExternal()) {
        name = ref->getDocumentation(os::MEMBERID_NIL).name;
    } else {
        try {
            // The type returned below refers to the built object by name alone, so a class need
            // not have its members yet.
            auto object = buildNested(*ref);
            if (object)
                name = modelName(object.get());
        } catch (const EFormat&) {
            // A type that does not read stays unresolved.
        }
    }
    auto type = make<TypeBinary>();
    type->setClass(name, 0);
    return shared(type.get());
}

Ref<TypeBase> TlbCodeModelBuilder::shared(TypeBase* type)
{
    if (!type)
        return nullptr;
    // typeid sees the object's real class through the reference, so types derived from TypeBase go
    // on to the pool. The pool may answer with another object, so callers keep the result and not
    // their argument.
    const TypeBase& held = *type;
    // The runtime's basic types are shared already.
    if (typeid(held) == typeid(TypeBase))
        return Ref<TypeBase>(type);
    return m_pool->getUniqueType(type);
}

Token TlbCodeModelBuilder::nameToken(const String& name)
{
    // A name of a type library is one name, whatever characters it holds.
    return m_d->getIdentifierToken(name.view());
}

// Sets the dictionary that name tokens come from, so it is applied before setNameToken. The body
// stands in this file, so other files cannot instantiate it.
template <class T>
Ref<T> TlbCodeModelBuilder::tokenized(Ref<T> object)
{
    object->setDictionary(m_d.get());
    return object;
}

} // namespace olv::executables
