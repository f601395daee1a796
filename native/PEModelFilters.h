// The questions the image views' filters ask of the model's pages, functions and static
// objects. A live function is a MethodPE that is no export and neither an exception handler
// (call type 5) nor irregular (call type 6).
#pragma once

#include "platform/runtime/Object.h"

#include <functional>

namespace olv {
class TypeBase;
}

namespace olv::native {

bool isCodePage(const Object* object);
// A data page when `dataOnly` is set; anything otherwise.
bool isDataPageOrAny(const Object* object, bool dataOnly);
bool isUnreferenced(const Object* object);
bool isReferencedOnly(const Object* object);
bool hasOneCaller(const Object* object);
bool hasManyCallers(const Object* object);
bool isIrregularCalled(const Object* object);
bool hasCallType(const Object* object, int callType);
bool isExport(const Object* object);
bool isOrphanThiscall(const Object* object);
bool isMember(const Object* object);
bool hasNoCallers(const Object* object);
bool hasNoExternals(const Object* object);
bool isJumpedInto(const Object* object);
bool isGotoTarget(const Object* object);
bool isUnsettled(const Object* object);
bool hasUnresolvedCall(const Object* object);
// A static object whose variable has the type (equal descriptors count as the same).
bool hasVariableType(const Object* object, const TypeBase* type);
bool matchesDescriptor(const Object* object, const std::function<bool(const Object*)>& accepts);

} // namespace olv::native
