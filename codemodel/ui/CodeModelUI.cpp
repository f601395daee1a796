/*
 * Turns code-model objects into tree nodes: captions, child lists and icons. Each handler casts
 * the context's object to its class and reads it through getters, wrapping texts as named property
 * nodes and lists as named vectors. An object of another kind gets a neutral answer (null, false,
 * an empty caption or -1). The expander test and the child list are separate calls, so a change to
 * one usually needs a matching change in the other. Some answers also depend on the node's parent:
 * methods and variables shorten their captions under their owner. The handlers hold no state and
 * are shared static instances entered by registerCodeModelActions.
 */
#include "codemodel/ui/CodeModelUI.h"

#include "codemodel/Calls.h"
#include "codemodel/Classes.h"
#include "codemodel/Conditionals.h"
#include "codemodel/ObjectPool.h"
#include "codemodel/ui/ObjectHashTable.h"

#include "app/actions/ui/ObjectActions.h"

#include "parsing/TokenDictionaryVector.h"

#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/TokenizeObject.h"

namespace olv::codemodel {

namespace {

enum : int {
    kIconStatic = 22,
    kIconField = 20,
    kIconStaticMethod = 23,
    kIconMethod = 21,
    kIconComment = 49,
    kIconClass = 24,
    kIconStruct = 25,
    kIconInterface = 26,
    kIconUnion = 27,
    kIconCall = 42,
    kOverlayProtected = 31,
    kOverlayInternal = 32,
    kOverlayNone = 36,
    kOverlayPrivate = 37,
};

// The method flags from static to strictfp: any of them gives a method a "Modifiers" node.
constexpr std::uint32_t kMethodModifierFlags = MethodC::kStatic | MethodC::kConst | MethodC::kInline |
                                               MethodC::kVirtual | MethodC::kAbstract | MethodC::kFinal |
                                               MethodC::kNative | MethodC::kSynchronized | MethodC::kStrict;

template <class T>
T* objectOf(const app::ActionContext& context)
{
    return asKindOf<T>(context.object);
}

// An empty text adds no node, so callers pass optional texts without testing them first.
void addText(VectorObject& list, const String& name, const String& text)
{
    if (!text.isEmpty())
        list.add(make<ObjectPropString>(name, text));
}

// Null child slots are skipped, so the list can be shorter than getChildCount().
void addChildrenOf(VectorObject& list, const ObjectBlock& block)
{
    for (int i = 0; i < block.getChildCount(); ++i)
        if (Object* child = block.getChild(i))
            list.add(Ref<Object>(child));
}

// Builds a new vector holding the same objects under a caption; the source list is not changed.
Ref<ObjectVector> namedVector(const String& name, const VectorObject& items)
{
    auto vector = make<ObjectVector>(name);
    for (const Ref<Object>& item : items.items())
        vector->add(item);
    return vector;
}

// The call an assignment takes its value from, or none.
CallExpressionC* callOf(const app::ActionContext& context)
{
    // Only a call that is itself the right side counts. One nested in another expression yields
    // null, and the assignment is then treated as an ordinary one.
    const auto* assignment = objectOf<AssignmentExpressionC>(context);
    return assignment ? asKindOf<CallExpressionC>(assignment->getRight()) : nullptr;
}

// Null stands for both no call and an unresolved call, so callers need no test of their own. A
// non-null list holds exactly one method.
Ref<VectorObject> methodOf(CallExpressionC* call)
{
    MethodC* method = call ? call->getMethod() : nullptr;
    if (!method)
        return nullptr;
    auto list = make<VectorObject>();
    list->add(Ref<Object>(method));
    return list;
}

// Tells by the parent node, not by the variable, whether a variable is being shown in a class's
// field list.
bool underFields(const app::ActionContext& context)
{
    return asKindOf<ObjectFields>(context.parent) != nullptr;
}

} // namespace

// A protected method, for example, gives 31 * 65536 + 21 = 2031637: overlay 31 in the high half,
// icon 21 in the low half.
int accessIcon(int base, int scope)
{
    switch (scope) {
    case kScopePublic:
        return base;
    case kScopeProtected:
        return withOverlay(base, kOverlayProtected);
    case kScopePrivate:
        return withOverlay(base, kOverlayPrivate);
    case kScopeNone:
        return withOverlay(base, kOverlayNone);
    // Any code not named above lands here and gets the internal overlay, so a new access code
    // needs its own case to look different.
    default:
        return withOverlay(base, kOverlayInternal);
    }
}

int ObjectCommentUI::getIconIndex(app::ActionContext&, int)
{
    return kIconComment;
}

Ref<VectorObject> TokenizeObjectUI::getChildren(app::ActionContext& context)
{
    auto* document = objectOf<TokenizeObject>(context);
    if (!document)
        return nullptr;
    return make<parsing::TokenDictionaryVector>(Ref<TokenizeObject>(document));
}

// The flags value itself is the icon index: 0 gives icon 0 and 1 gives icon 1.
int TokenizeObjectUI::getIconIndex(app::ActionContext&, int flags)
{
    return flags;
}

bool ConditionalCUI::hasChildren(app::ActionContext& context)
{
    auto* conditional = objectOf<ConditionalC>(context);
    if (!conditional)
        return false;
    // Both methods make the same choice, the inner block if there is one and otherwise the
    // conditional itself. They must keep agreeing, or the expander would promise children that the
    // list lacks.
    ObjectBlock* code = conditional->getCode();
    return code ? code->hasChildren() : conditional->hasChildren();
}

Ref<VectorObject> ConditionalCUI::getChildren(app::ActionContext& context)
{
    auto* conditional = objectOf<ConditionalC>(context);
    if (!conditional)
        return nullptr;
    ObjectBlock* code = conditional->getCode();
    return code ? code->getChildren() : conditional->getChildren();
}

bool ClassCUI::hasChildren(app::ActionContext& context)
{
    const auto* c = objectOf<ClassC>(context);
    if (!c)
        return false;
    // Modifiers and member blocks are not asked about here. A class that has only those gets
    // false, which leaves the question open for the next handler up the chain.
    return c->getFieldList() || (c->getInterfaces() && !c->getInterfaces()->isEmpty()) || c->getOther() ||
           c->getQualifiers();
}

Ref<VectorObject> ClassCUI::getChildren(app::ActionContext& context)
{
    const auto* c = objectOf<ClassC>(context);
    if (!c)
        return nullptr;
    auto list = make<VectorObject>();
    addText(*list, "Modifiers", c->getModifiersText());
    addText(*list, "Qualifiers", c->getQualifiersText());
    addText(*list, "Other", c->getOtherText());
    if (ObjectFields* fields = c->getFieldList())
        list->add(Ref<Object>(fields));
    // An interface list that exists but is empty gets no node, matching the test in hasChildren.
    if (const ObjectGroup* interfaces = c->getInterfaces(); interfaces && !interfaces->isEmpty())
        list->add(namedVector("Interfaces", *interfaces));
    addChildrenOf(*list, *c);
    return list;
}

int ClassCUI::getIconIndex(app::ActionContext& context, int)
{
    const Object* c = context.object;
    // The special kinds are tested first and ClassC last, since a struct, union or interface that
    // also counts as a ClassC would otherwise show the plain class icon.
    if (asKindOf<InterfaceC>(c))
        return kIconInterface;
    if (asKindOf<UnionC>(c))
        return kIconUnion;
    if (asKindOf<StructC>(c))
        return kIconStruct;
    return asKindOf<ClassC>(c) ? kIconClass : -1;
}

String MethodCUI::getCaption(app::ActionContext& context)
{
    const auto* method = objectOf<MethodC>(context);
    if (!method)
        return {};
    StringBuffer out;
    // The prefix is dropped only when the parent node is the very same namespace object, compared
    // by pointer. A method shown elsewhere, for example under a call that resolves to it, keeps
    // the prefix.
    if (const NamespaceC* ns = method->getNamespace(); ns && ns != context.parent) {
        out.append(ns->getName());
        out.append("::");
    }
    out.append(method->getName());
    const ParametersC* params = method->getParams();
    // Without a parameter list the caption still ends in "()", so it reads as a method and not as
    // a variable.
    out.append(params ? params->toString() : String("()"));
    return out.toString();
}

bool MethodCUI::hasChildren(app::ActionContext& context)
{
    const auto* method = objectOf<MethodC>(context);
    // hasFlag takes the whole mask, so a single modifier such as const is enough for an expander
    // even if the method has no body or return type.
    return method && (method->getReturnType() || method->hasFlag(kMethodModifierFlags) ||
                      method->getInitializers() || method->getExceptions() || method->getChildCount() > 0);
}

Ref<VectorObject> MethodCUI::getChildren(app::ActionContext& context)
{
    const auto* method = objectOf<MethodC>(context);
    if (!method)
        return nullptr;
    auto list = make<VectorObject>();
    if (const TypeBase* type = method->getReturnType())
        list->add(make<ObjectPropString>("Return Type", type->toString()));
    addText(*list, "Modifiers", method->getModifiers());
    // Exceptions, the other part and initialisers are kept as tokens and turned into text only
    // when the node is expanded.
    addText(*list, "Throws", method->tokenToString(method->getExceptions()));
    addText(*list, "Other", method->tokenToString(method->getOther()));
    if (method->getInitializers())
        list->add(make<ObjectString>(method->tokenToString(method->getInitializers())));
    addChildrenOf(*list, *method);
    return list;
}

int MethodCUI::getIconIndex(app::ActionContext& context, int)
{
    const auto* method = objectOf<MethodC>(context);
    if (!method)
        return -1;
    // Static selects the base icon and the access code the overlay: a private static method gives
    // 37 * 65536 + 23 = 2424855.
    return accessIcon(method->isStatic() ? kIconStaticMethod : kIconMethod, method->getScope());
}

String VariableCUI::getCaption(app::ActionContext& context)
{
    const auto* variable = objectOf<VariableC>(context);
    if (!variable)
        return {};
    // In the field list the type is already a "Data Type" child and the class is the node above,
    // so the name alone is enough.
    if (underFields(context))
        return variable->getName();
    StringBuffer out;
    out.append(variable->getTypeString());
    out.append(" ");
    // Unlike a method's caption, this one adds the namespace without comparing it with the parent.
    if (const NamespaceC* ns = variable->getNamespace()) {
        out.append(ns->getName());
        out.append("::");
    }
    out.append(variable->getName());
    return out.toString();
}

bool VariableCUI::hasChildren(app::ActionContext& context)
{
    const auto* variable = objectOf<VariableC>(context);
    // The modifiers byte holds the access code in its low three bits: above 7 some modifier is set.
    return variable && (underFields(context) || variable->getModifiers() > 7);
}

Ref<VectorObject> VariableCUI::getChildren(app::ActionContext& context)
{
    const auto* variable = objectOf<VariableC>(context);
    if (!variable)
        return nullptr;
    auto list = make<VectorObject>();
    const String type = variable->getTypeString();
    // A variable with no type text gives an empty list, and its modifiers are not listed either.
    if (type.isEmpty())
        return list;
    addText(*list, "Data Type", type);
    addText(*list, "Modifiers", variable->getModifiersText());
    return list;
}

int VariableCUI::getIconIndex(app::ActionContext& context, int)
{
    const auto* variable = objectOf<VariableC>(context);
    if (!variable)
        return -1;
    // Locals return before accessIcon, whose default case would otherwise draw the internal
    // overlay on them.
    if (variable->getScope() == kScopeLocal)
        return kIconField;
    return accessIcon(variable->isStatic() ? kIconStatic : kIconField, variable->getScope());
}

bool EnumCUI::hasChildren(app::ActionContext& context)
{
    const auto* e = objectOf<EnumC>(context);
    return e && e->getValueCount() > 0;
}

Ref<VectorObject> EnumCUI::getChildren(app::ActionContext& context)
{
    const auto* e = objectOf<EnumC>(context);
    if (!e)
        return nullptr;
    auto list = make<VectorObject>();
    // Names, values and conditional lines share one index. For A, a conditional line, then B = 2,
    // the indexes are 0, 1 and 2: the list gets "A", nothing for 1, and "B" with its value object.
    // Skipping by index keeps each name paired with its own value.
    for (int i = 0; i < e->getValueCount(); ++i) {
        if (e->isLine(i))
            continue; // a conditional line among the names
        const String name = e->tokenToString(e->getValueName(i));
        if (Object* value = e->getValue(i))
            list->add(make<ObjectPropObject>(name, Ref<Object>(value)));
        else
            list->add(make<ObjectString>(name));
    }
    return list;
}

bool VariableInitializerCUI::hasChildren(app::ActionContext& context)
{
    const auto* initializer = objectOf<VariableInitializerC>(context);
    // Only a brace list expands; an initialiser such as "= 5" has no expander. An empty brace list
    // answers true and then yields an empty list.
    return initializer && asKindOf<InitStructC>(initializer->getExpression());
}

Ref<VectorObject> VariableInitializerCUI::getChildren(app::ActionContext& context)
{
    const auto* initializer = objectOf<VariableInitializerC>(context);
    const auto* values = initializer ? asKindOf<InitStructC>(initializer->getExpression()) : nullptr;
    if (!values)
        return nullptr;
    auto list = make<VectorObject>();
    if (const ObjectGroup* elements = values->getValues())
        for (const Ref<Object>& element : elements->items())
            list->add(element);
    return list;
}

bool CallExpressionCUI::hasChildren(app::ActionContext& context)
{
    const auto* call = objectOf<CallExpressionC>(context);
    return call && call->getMethod();
}

Ref<VectorObject> CallExpressionCUI::getChildren(app::ActionContext& context)
{
    return methodOf(objectOf<CallExpressionC>(context));
}

bool AssignmentExpressionCUI::hasChildren(app::ActionContext& context)
{
    // Without a call the context stays unmarked and false leaves the question open. With one, the
    // context is marked handled whether or not the method was resolved, so false then means that
    // the call has nothing to expand.
    CallExpressionC* call = callOf(context);
    if (!call)
        return false;
    context.setHandled();
    return call->getMethod() != nullptr;
}

Ref<VectorObject> AssignmentExpressionCUI::getChildren(app::ActionContext& context)
{
    Ref<VectorObject> list = methodOf(callOf(context));
    // Marked handled only when a method was found; null for a missing or unresolved call leaves
    // the context as it was.
    if (list)
        context.setHandled();
    return list;
}

int AssignmentExpressionCUI::getIconIndex(app::ActionContext& context, int)
{
    // Returns -1 for an assignment without a call, leaving the icon to the next handler, where
    // CodeBrowserUI has one for assignments.
    if (!callOf(context))
        return -1;
    context.setHandled();
    return kIconCall;
}

Ref<VectorObject> ObjectPoolCUI::getChildren(app::ActionContext& context)
{
    const auto* pool = objectOf<ObjectPoolC>(context);
    if (!pool)
        return nullptr;
    auto list = make<VectorObject>();
    const std::pair<const char*, const ObjectGroup*> lists[] = {
        {"Namespaces", pool->getNamespaces()},
        {"Data Types", pool->getDataTypes()},
        {"Methods", pool->getMethods()},
        {"Fields", pool->getFields()},
    };
    // The nodes appear in array order. Only a null list is left out; one that exists but is empty
    // still gets its node.
    for (const auto& [name, items] : lists)
        if (items)
            list->add(namedVector(name, *items));
    // Identifiers and constants are keyed by string and held as HashTableString, while the numeric
    // tables below are plain HashTable, hence the two arrays. The Ref keeps each table alive while
    // its node is built.
    const std::pair<const char*, Ref<HashTableString>> texts[] = {
        {"Identifiers", Ref<HashTableString>(pool->getIdentifiers())},
        {"Constants", Ref<HashTableString>(pool->getConstants())},
    };
    for (const auto& [name, table] : texts)
        if (table)
            list->add(make<ObjectHashTable>(name, table));
    const std::pair<const char*, Ref<HashTable>> numbers[] = {
        {"Integers", Ref<HashTable>(pool->getConstantsInt())},
        {"Dwords", Ref<HashTable>(pool->getConstantsDword())},
    };
    for (const auto& [name, table] : numbers)
        if (table)
            list->add(make<ObjectHashTable>(name, table));
    if (HashTableString* expressions = pool->getExpressions())
        list->add(make<ObjectHashTable>("Expressions", Ref<HashTableString>(expressions)));
    if (const ObjectGroup* unresolved = pool->getUnresolved())
        list->add(namedVector("Unresolved", *unresolved));
    return list;
}

int ObjectPoolCUI::getIconIndex(app::ActionContext&, int flags)
{
    // Any non-zero flags value selects icon 1, the open folder in CodeBrowserUI's list, and zero
    // selects icon 0.
    return flags != 0 ? 1 : 0;
}

bool ObjectFieldsUI::hasChildren(app::ActionContext& context)
{
    const auto* fields = objectOf<ObjectFields>(context);
    return fields && fields->getFieldCount() > 0;
}

Ref<VectorObject> ObjectFieldsUI::getChildren(app::ActionContext& context)
{
    const auto* fields = objectOf<ObjectFields>(context);
    if (!fields)
        return nullptr;
    auto list = make<VectorObject>();
    for (int i = 0; i < fields->getFieldCount(); ++i)
        if (ClassFieldInfo* field = fields->getField(i))
            list->add(Ref<Object>(field));
    return list;
}

bool ObjectHashTableUI::hasChildren(app::ActionContext& context)
{
    auto* table = objectOf<ObjectHashTable>(context);
    // The wrapper lists its own table, so this handler only passes the question on.
    return table && table->hasChildren();
}

Ref<VectorObject> ObjectHashTableUI::getChildren(app::ActionContext& context)
{
    auto* table = objectOf<ObjectHashTable>(context);
    return table ? table->getChildren() : nullptr;
}

// The handlers are static because actions receives their addresses. ObjectCommentUI and
// TokenizeObjectUI are not entered here; registerTokenObjectActions does that, so a complete tree
// needs both functions called.
void registerCodeModelActions(app::ObjectActions* actions)
{
    static ConditionalCUI conditionals;
    static ClassCUI classes;
    static MethodCUI methods;
    static VariableCUI variables;
    static EnumCUI enums;
    static CallExpressionCUI calls;
    static AssignmentExpressionCUI assignments;
    static ObjectPoolCUI pools;
    static VariableInitializerCUI initializers;
    static ObjectFieldsUI fields;
    static ObjectHashTableUI tables;
    // Comes before the null test so that ObjectHashTable is registered even when there are no
    // actions to fill.
    registerObjectHashTable();
    if (!actions)
        return;
    actions->registerObjectUI(&ConditionalC::staticClass(), &conditionals);
    actions->registerObjectUI(&ClassC::staticClass(), &classes);
    actions->registerObjectUI(&MethodC::staticClass(), &methods);
    actions->registerObjectUI(&VariableC::staticClass(), &variables);
    actions->registerObjectUI(&EnumC::staticClass(), &enums);
    actions->registerObjectUI(&CallExpressionC::staticClass(), &calls);
    actions->registerObjectUI(&AssignmentExpressionC::staticClass(), &assignments);
    actions->registerObjectUI(&ObjectPoolC::staticClass(), &pools);
    actions->registerObjectUI(&VariableInitializerC::staticClass(), &initializers);
    actions->registerObjectUI(&ObjectFields::staticClass(), &fields);
    actions->registerObjectUI(&ObjectHashTable::staticClass(), &tables);
}

} // namespace olv::codemodel
