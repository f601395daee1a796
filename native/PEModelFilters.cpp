/*
 * Answers yes-or-no questions about one model object at a time: each filter casts the object to
 * the kind it asks about, then reads its call type, flags or link lists. Many start from a private
 * helper that narrows the object to a function, and the choice of helper decides whether exports,
 * handlers and irregular functions can match. An object of the wrong kind gives false, not an
 * error. The filters keep no state and change nothing in the model, so they can be called in any
 * order.
 */
#include "native/PEModelFilters.h"

#include "native/ObjectFilePE.h"

namespace olv::native {

namespace {

// A null list counts as 0, so a function that never got a link can be tested without checking the
// pointer first.
int countOf(const ObjectGroup* list)
{
    return list ? list->size() : 0;
}

// A function whose call type is neither 5 nor 6, exports included.
const MethodPE* regularMethod(const Object* object)
{
    const auto* method = asKindOf<MethodPE>(object);
    if (!method)
        return nullptr;
    const int callType = method->getCallType();
    return callType == MethodPE::kCallHandler || callType == MethodPE::kCallIrregular ? nullptr : method;
}

const MethodPE* liveMethod(const Object* object)
{
    const MethodPE* method = regularMethod(object);
    return method && !asKindOf<MethodPEExport>(method) ? method : nullptr;
}

// Unlike liveMethod this keeps call types 5 and 6; isIrregularCalled asks for type 6 and could
// never match through regularMethod.
const MethodPE* nonExport(const Object* object)
{
    const auto* method = asKindOf<MethodPE>(object);
    return method && !asKindOf<MethodPEExport>(method) ? method : nullptr;
}

} // namespace

bool isCodePage(const Object* object)
{
    return asKindOf<CodePagePE>(object) != nullptr;
}

// With `dataOnly` false the object is not looked at, so even a null one passes.
bool isDataPageOrAny(const Object* object, bool dataOnly)
{
    return !dataOnly || asKindOf<DataPagePE>(object) != nullptr;
}

bool isUnreferenced(const Object* object)
{
    const MethodPE* m = liveMethod(object);
    return m && !countOf(m->getCallers()) && !countOf(m->getJumps()) && !countOf(m->getReferences());
}

// One caller or one jump is enough to turn a function away: 0 callers, 0 jumps and 2 references
// match.
bool isReferencedOnly(const Object* object)
{
    const MethodPE* m = liveMethod(object);
    return m && !countOf(m->getCallers()) && !countOf(m->getJumps()) && countOf(m->getReferences()) > 0;
}

bool hasOneCaller(const Object* object)
{
    const MethodPE* m = liveMethod(object);
    return m && countOf(m->getCallers()) == 1;
}

bool hasManyCallers(const Object* object)
{
    const MethodPE* m = liveMethod(object);
    return m && countOf(m->getCallers()) > 1;
}

bool isIrregularCalled(const Object* object)
{
    const MethodPE* m = nonExport(object);
    return m && m->getCallType() == MethodPE::kCallIrregular && countOf(m->getCallers()) > 0;
}

bool hasCallType(const Object* object, int callType)
{
    const auto* m = asKindOf<MethodPE>(object);
    return m && m->getCallType() == callType;
}

bool isExport(const Object* object)
{
    return asKindOf<MethodPEExport>(object) != nullptr;
}

bool isOrphanThiscall(const Object* object)
{
    const MethodPE* m = nonExport(object);
    return m && !m->getParent() && m->getCallType() == codemodel::MethodC::kCallThiscall;
}

// Only the pointer is tested, so a namespace that is no class counts too.
bool isMember(const Object* object)
{
    const MethodPE* m = nonExport(object);
    return m && m->getNamespace();
}

// Exports can match here, and jumps and references are ignored, so a function reached only by a
// jump still counts as having no callers.
bool hasNoCallers(const Object* object)
{
    const MethodPE* m = regularMethod(object);
    return m && !countOf(m->getCallers());
}

bool hasNoExternals(const Object* object)
{
    const MethodPE* m = regularMethod(object);
    return m && !countOf(m->getExternals());
}

bool isJumpedInto(const Object* object)
{
    const MethodPE* m = regularMethod(object);
    return m && !countOf(m->getCallers()) && countOf(m->getJumps()) > 0;
}

bool isGotoTarget(const Object* object)
{
    const MethodPE* m = regularMethod(object);
    return m && !countOf(m->getCallers()) && countOf(m->getExternalGotos()) > 0;
}

bool isUnsettled(const Object* object)
{
    const auto* m = asKindOf<MethodPE>(object);
    if (!m)
        return false;
    const int callType = m->getCallType();
    // Tested before the flags: an unknown call type is unsettled even when kParametersFinal is
    // set.
    if (callType == MethodPE::kCallUnknown)
        return true;
    // Handlers and irregular functions count as settled without the flag. For other types, flags
    // 0x100 give true and 0x300 give false.
    return callType != MethodPE::kCallHandler && callType != MethodPE::kCallIrregular &&
           (m->getFlagsPE() & MethodPE::kParametersFinal) == 0;
}

bool hasUnresolvedCall(const Object* object)
{
    const auto* m = asKindOf<MethodPE>(object);
    if (!m || !m->getCalls())
        return false;
    for (const Ref<Object>& call : *m->getCalls()) {
        const Object* target = call.get();
        // Functions are held through weak links, so the link is opened before its target's kind is
        // tested.
        if (auto* link = asKindOf<ObjectAggregateWeak>(target))
            target = link->getAggregate();
        // What is left, such as a call instruction that resolved to nothing, makes the answer true
        // at the first hit.
        if (!asKindOf<MethodPE>(target) && !asKindOf<StaticObjectPE>(target))
            return true;
    }
    return false;
}

bool hasVariableType(const Object* object, const TypeBase* type)
{
    const auto* data = asKindOf<StaticObjectPE>(object);
    const VariablePE* variable = data ? data->getVariable() : nullptr;
    const TypeBase* own = variable ? variable->getType() : nullptr;
    // The identity test comes first and spares the deeper comparison; a missing type on either
    // side never matches.
    return own && type && (own == type || own->equals(type));
}

// The predicate receives the descriptor, not the static object. An empty std::function is tested
// for first because calling one throws.
bool matchesDescriptor(const Object* object, const std::function<bool(const Object*)>& accepts)
{
    const auto* data = asKindOf<StaticObjectPE>(object);
    return data && data->getDescriptor() && accepts && accepts(data->getDescriptor());
}

} // namespace olv::native
