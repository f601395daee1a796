// ParserHelperC's name resolution: scopes, look-ups, binding and the passes over the pool's
// unresolved entries.
#include "cparser/ParserHelperC.h"

#include "codemodel/Classes.h"
#include "codemodel/Conditionals.h"
#include "codemodel/Expressions.h"
#include "codemodel/KeywordExpressionStatements.h"
#include "codemodel/LambdaExpressions.h"
#include "codemodel/NewExpressions.h"

#include "parsing/CodeKeywordTables.h"
#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/SourceTypes.h"

#include <algorithm>
#include <array>
#include <queue>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace olv::cparser {

using namespace codemodel;

// What the passes after a class need to try only the entries that may bind: the entries tried
// before (by name and by the member access they stand in), each with its place in the list, and
// the names declared since the last pass.
class PendingIndex {
public:
    using Entry = Ref<UnresolvedObjectC>;

    // The pool list the index describes and how many of its entries were tried.
    const ObjectGroup* list = nullptr;
    int tried = 0;
    std::unordered_set<std::string> declared;
    std::unordered_map<std::string, std::vector<Entry>> byName;
    std::unordered_map<const Object*, std::vector<Entry>> byContext;
    // By the object of the member access they stand in: a call there scopes them once bound.
    std::unordered_map<const Object*, std::vector<Entry>> byObject;
    // Entries named this, super or base: their names depend on the class they stand in.
    std::vector<Entry> selfNamed;
    // The order of the entries in the list.
    std::unordered_map<const UnresolvedObjectC*, long> order;
    long nextOrder = 0;

    // The pass running now: the entry being tried, and entries to try after it that the pass
    // found (their names were declared, or the member access they stand in changed).
    bool running = false;
    long current = -1;
    std::vector<Entry> found;
    // Whether the entry of each place was queued in the pass running now.
    std::vector<char> queued;

    // Variables of large blocks by name (the first of each name), learnt as children are added
    // and learnt again after any other change of the child list: a header's thousands of
    // declarations, or a method body's statements, are not scanned for every name.
    static constexpr int kIndexedBlockSize = 16;
    struct BlockVariables {
        Ref<ObjectBlock> block;
        const ObjectGroup* list = nullptr;
        std::uint64_t edits = 0;
        int indexed = 0;
        std::unordered_map<std::string, Ref<VariableC>> first;
    };
    std::unordered_map<const ObjectBlock*, BlockVariables> blockVariables;

    VariableC* variableIn(ObjectBlock* block, const std::string& name)
    {
        BlockVariables& known = blockVariables[block];
        const int count = block->getChildCount();
        const ObjectGroup* list = block->getObjects();
        if (known.block != block || known.list != list || !list || known.edits != list->getEditCount() ||
            count < known.indexed) {
            known = BlockVariables();
            known.block = block;
            known.list = list;
            known.edits = list ? list->getEditCount() : 0;
        }
        for (; known.indexed < count; ++known.indexed)
            if (VariableC* v = declaredVariable(block->getChild(known.indexed)))
                known.first.emplace(std::string(v->getName().view()), v);
        const auto found = known.first.find(name);
        return found == known.first.end() ? nullptr : found->second.get();
    }

    // Methods of large blocks by name (the first of each name), learnt as children are added
    // and learnt again after any other change of the child list: a class of hundreds of members
    // is not scanned for every call.
    struct BlockMethods {
        Ref<ObjectBlock> block;
        const ObjectGroup* list = nullptr;
        std::uint64_t edits = 0;
        int indexed = 0;
        std::unordered_map<std::uint32_t, MethodC*> first;
    };
    std::unordered_map<const ObjectBlock*, BlockMethods> blockMethods;

    MethodC* methodIn(const ObjectBlock* block, Token name)
    {
        BlockMethods& known = blockMethods[block];
        const ObjectGroup* list = block->getObjects();
        if (known.block != block || known.list != list || !list || known.edits != list->getEditCount()) {
            known = BlockMethods();
            known.block = const_cast<ObjectBlock*>(block);
            known.list = list;
            known.edits = list ? list->getEditCount() : 0;
        }
        const int count = block->getChildCount();
        for (; known.indexed < count; ++known.indexed)
            if (auto* method = asKindOf<MethodC>(block->getChild(known.indexed)))
                known.first.emplace(method->getNameToken().getWord(), method);
        const auto found = known.first.find(name.getWord());
        if (found == known.first.end())
            return nullptr;
        // A method named again since it was learnt: the list is read again next time.
        if (!(found->second->getNameToken() == name)) {
            known = BlockMethods();
            return ParserHelperC::findMethod(name, block);
        }
        return found->second;
    }

    // The fields of large classes by name (the first of each name), learnt as fields are added.
    static constexpr int kIndexedFieldCount = 16;
    struct ClassFields {
        Ref<ObjectFields> fields;
        int indexed = 0;
        std::unordered_map<std::string, VariableC*> first;
    };
    std::unordered_map<const ObjectFields*, ClassFields> classFields;

    VariableC* fieldIn(const ObjectFields* fields, const std::string& name)
    {
        ClassFields& known = classFields[fields];
        const int count = fields->getFieldCount();
        if (known.fields != fields || count < known.indexed) {
            known = ClassFields();
            known.fields = const_cast<ObjectFields*>(fields);
        }
        for (; known.indexed < count; ++known.indexed) {
            ClassFieldInfo* field = fields->getField(known.indexed);
            known.first.emplace(std::string(field->getName().view()), asKindOf<VariableC>(field));
        }
        const auto found = known.first.find(name);
        if (found == known.first.end())
            return nullptr;
        // A field named again since it was learnt: the list is read again next time.
        if (found->second && found->second->getName().view() != name) {
            known = ClassFields();
            return asKindOf<VariableC>(fields->findField(name));
        }
        return found->second;
    }

    static VariableC* declaredVariable(Object* child)
    {
        if (auto* statement = asKindOf<VariableStatementC>(child))
            return statement->getVariable();
        return asKindOf<VariableC>(child);
    }

    void clear()
    {
        tried = 0;
        declared.clear();
        byName.clear();
        byContext.clear();
        byObject.clear();
        selfNamed.clear();
        order.clear();
    }

    long orderOf(const UnresolvedObjectC* entry) const
    {
        const auto found = order.find(entry);
        return found == order.end() ? -1 : found->second;
    }

    // Marks the entry of that place queued; false when it was.
    bool markQueued(long at)
    {
        const auto i = static_cast<std::size_t>(at);
        if (i >= queued.size())
            queued.resize(i + 1, 0);
        if (queued[i])
            return false;
        queued[i] = 1;
        return true;
    }

    // Queues the listed entries that come after the one being tried, in the pass running now.
    void queueAfterCurrent(std::vector<Entry>& entries)
    {
        if (!running)
            return;
        for (const Entry& e : entries) {
            const long at = orderOf(e.get());
            if (at > current && markQueued(at))
                found.push_back(e);
        }
    }

    // The unique types of plain type names (a word, no pointer, reference or lengths) of this
    // dictionary, each already added to the pool: a header names the same few types thousands of
    // times.
    const TokenDictionary* plainTypesOf = nullptr;
    const ObjectPoolC* plainTypesPool = nullptr;
    std::unordered_map<std::uint32_t, Ref<TypeBase>> plainTypes;
};

namespace {

// The text of a name token; names of groups (A::B) are their written text.
std::string nameText(Token name, const TokenDictionary* d)
{
    if (!d || name.isEmpty())
        return {};
    if (!name.isGroup())
        return std::string(d->getText(name));
    return std::string(d->toString(name).view());
}

bool isExactlyNamespace(const Object* object)
{
    return asKindOf<NamespaceC>(object) && !asKindOf<ClassC>(object);
}

// A block read from the source text (it has lines), not one the pool made for a name.
bool isWrittenBlock(const ObjectBlock* block)
{
    return block->getLineFirst() >= 0;
}

Token entryName(const UnresolvedObjectC& entry)
{
    const ExpressionC* exp = entry.getExpression();
    if (const auto* call = asKindOf<CallExpressionC>(exp))
        return call->getNameToken();
    if (const auto* identifier = asKindOf<IdentifierExpressionC>(exp))
        return identifier->getNameToken();
    return Token();
}

// A short list of blocks kept in place, on the heap only past a few: a name look-up walks
// a couple of owners, and runs for nearly every name read.
class BlockList {
public:
    bool empty() const { return m_size == 0; }
    ObjectBlock* takeLast()
    {
        --m_size;
        if (m_size < m_inline.size())
            return m_inline[m_size];
        ObjectBlock* last = m_more.back();
        m_more.pop_back();
        return last;
    }
    void add(ObjectBlock* block)
    {
        if (m_size < m_inline.size())
            m_inline[m_size] = block;
        else
            m_more.push_back(block);
        ++m_size;
    }
    // Adds the block unless it is there; false when it was.
    bool addOnce(ObjectBlock* block)
    {
        for (std::size_t i = 0; i < m_size; ++i)
            if (at(i) == block)
                return false;
        add(block);
        return true;
    }

private:
    ObjectBlock* at(std::size_t i) const
    {
        return i < m_inline.size() ? m_inline[i] : m_more[i - m_inline.size()];
    }

    std::array<ObjectBlock*, 8> m_inline{};
    std::vector<ObjectBlock*> m_more;
    std::size_t m_size = 0;
};

// Walks from a scope outwards, hopping to the owner of each method defined outside its class
// before going on past the method; each owner is walked once, so crossed owner links end.
// `visit` answers what it found in one block, or none to go on.
template <class Visit>
auto walkScopes(ObjectBlock* scope, Visit visit) -> decltype(visit(scope))
{
    BlockList starts;
    starts.add(scope);
    BlockList walkedOwners;
    while (!starts.empty()) {
        ObjectBlock* block = starts.takeLast();
        while (block) {
            if (auto found = visit(block))
                return found;
            auto* method = asKindOf<MethodC>(block);
            ObjectBlock* outer = asKindOf<ObjectBlock>(block->getParent());
            if (method && method->getNamespace() && walkedOwners.addOnce(method->getNamespace())) {
                if (outer)
                    starts.add(outer);
                starts.add(method->getNamespace());
                break;
            }
            block = outer;
        }
    }
    return nullptr;
}

// The nodes a walk has passed: searched in place while they are few (the expressions of one
// statement), hashed past that.
class SeenNodes {
public:
    // False when the node was passed before.
    bool insert(const Object* node)
    {
        if (m_hashed.empty()) {
            const auto end = m_few.begin() + static_cast<std::ptrdiff_t>(m_count);
            if (std::find(m_few.begin(), end, node) != end)
                return false;
            if (m_count < m_few.size()) {
                m_few[m_count++] = node;
                return true;
            }
            m_hashed.insert(m_few.begin(), m_few.end());
        }
        return m_hashed.insert(node).second;
    }

private:
    std::array<const Object*, 16> m_few{};
    std::size_t m_count = 0;
    std::unordered_set<const Object*> m_hashed;
};

// Replaces the element `old` of a holder's list in place. The holders hand their lists out
// read-only; resolution is the one writer that swaps an element for its binding.
bool replaceInGroup(const ObjectGroup* group, const Object* old, ExpressionC* replacement)
{
    if (!group)
        return false;
    const int index = group->indexOf(old);
    if (index < 0)
        return false;
    const_cast<ObjectGroup*>(group)->set(index, Ref<Object>(replacement));
    return true;
}

} // namespace

// --- construction --------------------------------------------------------------------------------

ParserHelperC::ParserHelperC()
{
    m_pending = std::make_shared<PendingIndex>();
}

ParserHelperC::ParserHelperC(ParserC* parent) : Extends(parent)
{
    shareResolution(parent);
}

ParserHelperC::ParserHelperC(ParserC* parent, TokenArray* tokens) : Extends(parent, tokens)
{
    shareResolution(parent);
}

void ParserHelperC::shareResolution(ParserC* parent)
{
    if (auto* helper = asKindOf<ParserHelperC>(parent)) {
        m_pool = decltype(m_pool)::borrowed(helper->m_pool);
        m_pending = decltype(m_pending)::borrowed(helper->m_pending);
        return;
    }
    if (auto* file = asKindOf<ObjectFileC>(getResult()))
        m_pool = file->getObjectPool();
    m_pending = std::make_shared<PendingIndex>();
}

ParserHelperC::~ParserHelperC() = default;

TypeBase* ParserHelperC::knownPlainType(Token name) const
{
    if (m_pending->plainTypesOf != getDictionary() || m_pending->plainTypesPool != m_pool.get())
        return nullptr;
    const auto found = m_pending->plainTypes.find(name.getWord());
    return found == m_pending->plainTypes.end() ? nullptr : found->second.get();
}

void ParserHelperC::rememberPlainType(Token name, TypeBase* type)
{
    PendingIndex& index = *m_pending;
    if (index.plainTypesOf != getDictionary() || index.plainTypesPool != m_pool.get()) {
        index.plainTypes.clear();
        index.plainTypesOf = getDictionary();
        index.plainTypesPool = m_pool.get();
    }
    index.plainTypes.emplace(name.getWord(), type);
}

void ParserHelperC::setObjectPool(ObjectPoolC* pool)
{
    m_pool = pool;
    *m_pending = PendingIndex();
}

// --- scopes --------------------------------------------------------------------------------------

NamespaceC* ParserHelperC::getEnclosingClass(const Object* object) const
{
    for (auto* at = const_cast<ObjectTokenized*>(asKindOf<ObjectTokenized>(object)); at;
         at = at->getParent()) {
        if (auto* method = asKindOf<MethodC>(at))
            return method->getNamespace();
        if (auto* c = asKindOf<ClassC>(at))
            return c;
    }
    return nullptr;
}

NamespaceC* ParserHelperC::getBaseClassNamespace(const Object* object)
{
    auto* c = asKindOf<ClassC>(getEnclosingClass(object));
    if (!c || c->getBaseClass().isEmpty() || !m_pool)
        return nullptr;
    return poolNamespace(c->getBaseClass());
}

NamespaceC* ParserHelperC::poolNamespace(Token name)
{
    bool made = false;
    const Ref<NamespaceC> ns = m_pool->getNamespace(name, made);
    if (made)
        noteName(name);
    return ns.get();
}

NamespaceC* ParserHelperC::classOfType(const TypeBase* type, const Object* context)
{
    TokenDictionary* d = getDictionary();
    if (!type || !d || !m_pool)
        return nullptr;
    Token name;
    if (const auto* dataType = asKindOf<DataTypeC>(type))
        name = dataType->getTypeToken();
    else if (asKindOf<TypeReference>(type) || typeid(*type) == typeid(TypeBase))
        name = m_pool->getDictionary() == d ? m_pool->typeNameToken(type->getName())
               : type->getName().isEmpty()  ? Token()
                                            : d->getToken(type->getName().view());
    else if (asKindOf<TypeArray>(type) && !isCLike())
        name = d->getToken("Array[]");
    if (name.isEmpty())
        return nullptr;
    NamespaceC* enclosing = getEnclosingClass(context);
    if (enclosing && nameText(enclosing->getNameToken(), d) == nameText(name, d))
        return enclosing;
    return poolNamespace(name);
}

ObjectBlock* ParserHelperC::findScope(const Object* context, ObjectBlock* fallback)
{
    if (!context)
        return fallback;
    if (auto* block = asKindOf<ObjectBlock>(context))
        return const_cast<ObjectBlock*>(block);
    const auto* reference = asKindOf<ReferenceExpressionC>(context);
    const ExpressionC* object = reference ? reference->getLeft() : nullptr;
    if (!object)
        return fallback;
    if (const auto* ns = asKindOf<NamespaceIdentifierC>(object))
        return ns->getNamespace();
    if (const auto* field = asKindOf<FieldIdentifierC>(object))
        return field->getVariable() ? classOfType(field->getVariable()->getType(), fallback) : nullptr;
    if (const auto* keyword = asKindOf<ConstantKeywordC>(object)) {
        const Token word = keyword->getNameToken();
        if (word.isKeyword(parsing::kKwThis))
            return getEnclosingClass(fallback);
        if (word.isKeyword(parsing::kKwSuper) || word.isKeyword(parsing::kKwBase))
            return getBaseClassNamespace(fallback);
        return nullptr;
    }
    if (const auto* cast = asKindOf<CastExpressionC>(object))
        return classOfType(cast->getDataType(), fallback);
    if (const auto* call = asKindOf<CallExpressionC>(object))
        return call->getMethod() ? classOfType(call->getMethod()->getReturnType(), fallback) : nullptr;
    if (const auto* constant = asKindOf<ConstantIdentifierC>(object);
        constant && constant->getNameToken().isString())
        return classOfType(TypeBase::getBasicType("String").get(), fallback);
    return nullptr;
}

// --- look-ups ------------------------------------------------------------------------------------

VariableC* ParserHelperC::findVariable(std::string_view name, const ObjectBlock* block)
{
    return block ? codemodel::findVariable(*block, name) : nullptr;
}

MethodC* ParserHelperC::findMethod(Token name, const ObjectBlock* block)
{
    if (!block)
        return nullptr;
    for (int i = 0; i < block->getChildCount(); ++i)
        if (auto* method = asKindOf<MethodC>(block->getChild(i)); method && method->getNameToken() == name)
            return method;
    return nullptr;
}

namespace {

// The classes findField asks about of every block it passes and every child of the small ones,
// their records looked up once: each look-up is a call, and a name's walk makes hundreds.
struct ScopeKinds {
    const ClassHelper* classC = &classOf<ClassC>();
    const ClassHelper* method = &classOf<MethodC>();
    const ClassHelper* attempt = &classOf<TryWithResourcesC>();
    const ClassHelper* lambda = &classOf<LambdaBodyC>();
    const ClassHelper* loop = &classOf<ForLoopC>();
    const ClassHelper* statement = &classOf<VariableStatementC>();
    const ClassHelper* variable = &classOf<VariableC>();

    // PendingIndex::declaredVariable with the records at hand.
    VariableC* declaredVariable(Object* child) const
    {
        if (!child)
            return nullptr;
        const ClassHelper* kind = child->getClass();
        if (kind->isKindOf(statement))
            return static_cast<VariableStatementC*>(child)->getVariable();
        return kind->isKindOf(variable) ? static_cast<VariableC*>(child) : nullptr;
    }
};

const ScopeKinds& scopeKinds()
{
    static const ScopeKinds kinds;
    return kinds;
}

} // namespace

VariableC* ParserHelperC::findField(Token name, ObjectBlock* scope) const
{
    const std::string text = nameText(name, getDictionary());
    if (text.empty())
        return nullptr;
    const ScopeKinds& kinds = scopeKinds();
    return walkScopes(scope, [&](ObjectBlock* block) -> VariableC* {
        const ClassHelper* kind = block->getClass();
        if (kind->isKindOf(kinds.classC)) {
            const ObjectFields* fields = static_cast<ClassC*>(block)->getFieldList();
            if (fields && fields->getFieldCount() >= PendingIndex::kIndexedFieldCount)
                return m_pending->fieldIn(fields, text);
            return fields ? asKindOf<VariableC>(fields->findField(text)) : nullptr;
        }
        if (block->getChildCount() >= PendingIndex::kIndexedBlockSize) {
            if (VariableC* v = m_pending->variableIn(block, text))
                return v;
        } else if (block->getObjects()) {
            for (const Ref<Object>& child : block->getObjects()->items())
                if (VariableC* v = kinds.declaredVariable(child.get()); v && v->getName().view() == text)
                    return v;
        }
        if (auto* method = kind->isKindOf(kinds.method) ? static_cast<MethodC*>(block) : nullptr;
            method && method->getParams())
            if (VariableC* parameter = method->getParams()->findByName(text))
                return parameter;
        if (auto* attempt = kind->isKindOf(kinds.attempt) ? static_cast<TryWithResourcesC*>(block) : nullptr;
            attempt && attempt->getResources()) {
            const ObjectBlock* resources = attempt->getResources();
            for (int i = 0; i < resources->getChildCount(); ++i)
                if (VariableC* v = PendingIndex::declaredVariable(resources->getChild(i));
                    v && v->getName().view() == text)
                    return v;
        }
        if (auto* lambda = kind->isKindOf(kinds.lambda) ? static_cast<LambdaBodyC*>(block) : nullptr;
            lambda && lambda->getParams())
            if (VariableC* parameter = lambda->getParams()->findByName(text))
                return parameter;
        if (auto* loop = kind->isKindOf(kinds.loop) ? static_cast<ForLoopC*>(block) : nullptr) {
            if (auto* init = asKindOf<VariableStatementC>(loop->getInitStatement()))
                if (VariableC* v = init->getVariable(); v && v->getName().view() == text)
                    return v;
            // "for (int i = 0, j = n; ...)": a block of the declarations.
            if (auto* list = asKindOf<ObjectBlock>(loop->getInitStatement()))
                for (int i = 0; i < list->getChildCount(); ++i)
                    if (VariableC* v = PendingIndex::declaredVariable(list->getChild(i));
                        v && v->getName().view() == text)
                        return v;
        }
        return nullptr;
    });
}

MethodC* ParserHelperC::findMethodInScope(Token name, int, ObjectBlock* scope) const
{
    return walkScopes(scope, [&](ObjectBlock* block) -> MethodC* {
        if (asKindOf<ClassC>(block) || asKindOf<ObjectFileC>(block) || asKindOf<NamespaceC>(block))
            return methodOf(name, block);
        return nullptr;
    });
}

MethodC* ParserHelperC::methodOf(Token name, const ObjectBlock* block) const
{
    if (block && block->getChildCount() >= PendingIndex::kIndexedBlockSize)
        return m_pending->methodIn(block, name);
    return findMethod(name, block);
}

// --- binding -------------------------------------------------------------------------------------

VariableC* ParserHelperC::resolveVariable(Token name, ObjectBlock* scope)
{
    TokenDictionary* d = getDictionary();
    if (!scope || !d || name.isEmpty())
        return nullptr;
    if (isExactlyNamespace(scope)) {
        const std::string text = nameText(name, d);
        if (VariableC* found = findVariable(text, scope))
            return found;
        // A namespace the source wrote holds what the source declares in it, nothing more.
        if (isWrittenBlock(scope))
            return nullptr;
        auto variable = make<VariableC>();
        variable->setName(String(text));
        variable->setNamespace(static_cast<NamespaceC*>(scope));
        scope->addChild(variable.get());
        if (m_pool)
            m_pool->addField(variable.get());
        noteName(text);
        return variable.get();
    }
    if (name.isKeyword(parsing::kKwThis)) {
        NamespaceC* c = getEnclosingClass(scope);
        if (!c)
            return nullptr;
        name = c->getNameToken();
    } else if (name.isKeyword(parsing::kKwSuper) || name.isKeyword(parsing::kKwBase)) {
        NamespaceC* base = getBaseClassNamespace(scope);
        if (!base)
            return nullptr;
        name = base->getNameToken();
    }
    VariableC* variable = findField(name, scope);
    if (!variable)
        return nullptr;
    if (auto* owner = asKindOf<ClassC>(variable->getNamespace()); owner && m_pool) {
        NamespaceC* ns = poolNamespace(owner->getNameToken());
        if (ns != owner && !asKindOf<ClassC>(ns) && !findVariable(variable->getName().view(), ns))
            ns->addChild(variable);
    }
    return variable;
}

MethodC* ParserHelperC::resolveMethod(Token name, int argumentCount, ObjectBlock* scope, bool unqualified)
{
    TokenDictionary* d = getDictionary();
    if (!scope || !d || name.isEmpty())
        return nullptr;
    if (name.isKeyword(parsing::kKwThis)) {
        NamespaceC* c = getEnclosingClass(scope);
        if (!c)
            return nullptr;
        name = c->getNameToken();
    } else if (name.isKeyword(parsing::kKwSuper) || name.isKeyword(parsing::kKwBase)) {
        scope = getBaseClassNamespace(scope);
        if (!scope)
            return nullptr;
    }
    if (isExactlyNamespace(scope)) {
        if (MethodC* found = methodOf(name, scope))
            return found;
        // A plain call read in a namespace ("int n = f(2);") declares nothing there, nor does
        // a qualified one in a namespace the source wrote ("fusion::g(a)").
        if (unqualified || isWrittenBlock(scope))
            return nullptr;
        auto method = make<MethodC>();
        method->setDictionary(d);
        method->setNameToken(name);
        method->setNamespace(static_cast<NamespaceC*>(scope));
        scope->addChild(method.get());
        if (m_pool)
            m_pool->addMethod(method.get());
        noteName(name);
        return method.get();
    }
    MethodC* method = findMethodInScope(name, argumentCount, scope);
    if (!method)
        return nullptr;
    if (auto* owner = asKindOf<ClassC>(method->getNamespace()); owner && m_pool) {
        NamespaceC* ns = poolNamespace(owner->getNameToken());
        if (ns != owner && !asKindOf<ClassC>(ns) && !methodOf(method->getNameToken(), ns))
            ns->addChild(method);
    }
    return method;
}

Ref<ExpressionC> ParserHelperC::resolveName(Token name, const Object* context)
{
    TokenDictionary* d = getDictionary();
    if (!m_pool || !d)
        return nullptr;
    ObjectBlock* current = getCurrentContainer();
    ObjectBlock* scope = findScope(context, current);
    if (name.isIdentifier() && scope) {
        setPendingHolder(nullptr);
        // A plain name read in a namespace ("B = 1 << A" of an enum) declares nothing there: only
        // a name qualified by the namespace makes its variable.
        const bool plain = !context && isExactlyNamespace(scope);
        VariableC* variable = plain ? findVariable(nameText(name, d), scope) : resolveVariable(name, scope);
        if (variable)
            return m_pool->getFieldIdentifier(variable);
        NamespaceC* enclosing = getEnclosingClass(current);
        if (enclosing && nameText(enclosing->getNameToken(), d) == nameText(name, d))
            return m_pool->getNamespaceIdentifier(enclosing);
        if (NamespaceC* ns = m_pool->findNamespace(name))
            return m_pool->getNamespaceIdentifier(ns);
    }
    Ref<IdentifierExpressionC> identifier = m_pool->getIdentifier(name);
    Ref<UnresolvedObjectC> entry = m_pool->addUnresolved(identifier.get(), current);
    if (auto* reference = asKindOf<ReferenceExpressionC>(context))
        entry->setExpressionParent(const_cast<ReferenceExpressionC*>(reference));
    setPendingHolder(entry.get());
    return identifier;
}

// --- replacing a bound name ----------------------------------------------------------------------

bool ParserHelperC::replaceChild(Object* holder, const ExpressionC* old, ExpressionC* replacement)
{
    return replaceWithin(holder, old, replacement) != nullptr;
}

const Object* ParserHelperC::replaceWithin(Object* holder, const ExpressionC* old, ExpressionC* replacement)
{
    if (!holder || !old)
        return nullptr;
    // Depth first, left before right, each node once: pooled expressions are shared, and a deep
    // tree must not take the stack.
    std::vector<Object*> work{holder};
    SeenNodes seen;
    const auto tryMember = [&](ExpressionC* member, auto&& set) -> bool {
        if (!member)
            return false;
        if (member == old) {
            set(replacement);
            return true;
        }
        work.push_back(member);
        return false;
    };
    while (!work.empty()) {
        Object* node = work.back();
        work.pop_back();
        if (!seen.insert(node))
            continue;
        const std::size_t mark = work.size();
        bool done = false;
        if (auto* binary = asKindOf<BinaryExpressionC>(node)) {
            done = tryMember(binary->getLeft(), [&](ExpressionC* r) { binary->setLeft(r); }) ||
                   tryMember(binary->getRight(), [&](ExpressionC* r) { binary->setRight(r); });
        } else if (auto* unary = asKindOf<UnaryExpressionC>(node)) {
            done = tryMember(unary->getExpression(), [&](ExpressionC* r) { unary->setExpression(r); });
        } else if (auto* element = asKindOf<ArrayElementC>(node)) {
            done = tryMember(element->getObject(), [&](ExpressionC* r) { element->setObject(r); }) ||
                   replaceInGroup(element->getIndexes(), old, replacement);
            if (!done && element->getIndexes())
                for (const Ref<Object>& index : element->getIndexes()->items())
                    work.push_back(index.get());
        } else if (auto* call = asKindOf<CallExpressionC>(node)) {
            done = replaceInGroup(call->getParams(), old, replacement);
            if (!done && call->getParams())
                for (const Ref<Object>& argument : call->getParams()->items())
                    work.push_back(argument.get());
            if (auto* objectCall = asKindOf<ObjectCallC>(node); !done && objectCall)
                done = tryMember(objectCall->getObject(), [&](ExpressionC* r) { objectCall->setObject(r); });
        } else if (auto* creation = asKindOf<NewExpressionC>(node)) {
            done = replaceInGroup(creation->getParams(), old, replacement);
            if (!done && creation->getParams())
                for (const Ref<Object>& argument : creation->getParams()->items())
                    work.push_back(argument.get());
        } else if (auto* initializer = asKindOf<VariableInitializerC>(node)) {
            done = tryMember(initializer->getExpression(),
                             [&](ExpressionC* r) { initializer->setExpression(r); });
        } else if (auto* synchronized = asKindOf<SynchronizedBlockC>(node)) {
            done = tryMember(synchronized->getExpression(),
                             [&](ExpressionC* r) { synchronized->setExpression(r); });
        } else if (auto* keyword = asKindOf<KeywordExpressionStatementC>(node)) {
            done = tryMember(keyword->getExpression(), [&](ExpressionC* r) { keyword->setExpression(r); });
            if (auto* check = asKindOf<AssertStatementC>(node); !done && check)
                done = tryMember(check->getMessage(), [&](ExpressionC* r) { check->setMessage(r); });
        } else if (auto* word = asKindOf<UnknownKeywordExpressionC>(node)) {
            done = tryMember(word->getExpression(), [&](ExpressionC* r) { word->setExpression(r); });
        } else if (auto* question = asKindOf<QuestionExpressionC>(node)) {
            done = tryMember(question->getCondition(), [&](ExpressionC* r) { question->setCondition(r); }) ||
                   tryMember(question->getValueTrue(), [&](ExpressionC* r) { question->setValueTrue(r); }) ||
                   tryMember(question->getValueFalse(), [&](ExpressionC* r) { question->setValueFalse(r); });
        } else if (auto* conditional = asKindOf<ConditionalC>(node)) {
            done =
                tryMember(conditional->getCondition(), [&](ExpressionC* r) { conditional->setCondition(r); });
            if (auto* loop = asKindOf<ForLoopC>(node); !done && loop)
                done =
                    tryMember(loop->getEndExpression(), [&](ExpressionC* r) { loop->setEndExpression(r); });
        } else if (auto* lambda = asKindOf<LambdaC>(node)) {
            done = tryMember(lambda->getExpression(), [&](ExpressionC* r) { lambda->setExpression(r); });
        } else if (auto* list = asKindOf<InitStructC>(node)) {
            done = replaceInGroup(list->getValues(), old, replacement);
            if (!done && list->getValues())
                for (const Ref<Object>& value : list->getValues()->items())
                    work.push_back(value.get());
        }
        if (done)
            return node;
        // The members were pushed left first; the left one is searched first.
        std::reverse(work.begin() + static_cast<std::ptrdiff_t>(mark), work.end());
    }
    return nullptr;
}

// --- the passes ----------------------------------------------------------------------------------

ExpressionC* ParserHelperC::bindingOf(const IdentifierExpressionC& identifier, ObjectBlock* scope, bool plain)
{
    const Token name = identifier.getNameToken();
    if (VariableC* variable =
            plain ? findVariable(nameText(name, getDictionary()), scope) : resolveVariable(name, scope))
        return m_pool->getFieldIdentifier(variable).get();
    NamespaceC* ns = m_pool->findNamespace(name);
    if (!ns && !isCLike() && !name.isEmpty())
        ns = poolNamespace(name);
    return ns ? m_pool->getNamespaceIdentifier(ns).get() : nullptr;
}

bool ParserHelperC::placeBinding(UnresolvedObjectC& entry, ExpressionC* replacement)
{
    ExpressionC* old = entry.getExpression();
    Object* holder = entry.getHolder();
    if (!holder)
        holder = entry.getExpressionParent();
    if (holder) {
        const Object* where = replaceWithin(holder, old, replacement);
        if (!where)
            return false;
        if (m_pending && m_pending->running) {
            const auto dependents = m_pending->byContext.find(where);
            if (dependents != m_pending->byContext.end())
                m_pending->queueAfterCurrent(dependents->second);
        }
        return true;
    }
    ObjectBlock* block = entry.getBlock();
    const int index = block && block->getObjects() ? block->getObjects()->indexOf(old) : -1;
    if (index < 0)
        return false;
    const Ref<ExpressionC> keep(old);
    block->removeChild(old);
    block->insertChild(index, replacement);
    return true;
}

bool ParserHelperC::tryEntry(UnresolvedObjectC& entry)
{
    ExpressionC* exp = entry.getExpression();
    ObjectBlock* scope = findScope(entry.getExpressionParent(), entry.getBlock());
    if (!scope)
        return false;
    if (auto* call = asKindOf<CallExpressionC>(exp)) {
        if (call->getMethod())
            return true;
        call->setMethod(
            resolveMethod(call->getNameToken(), call->getParamCount(), scope, !entry.getExpressionParent()));
        if (!call->getMethod())
            return false;
        // Members of what the call gives are looked up in its method's return type now.
        if (m_pending->running)
            if (const auto dependents = m_pending->byObject.find(call);
                dependents != m_pending->byObject.end())
                m_pending->queueAfterCurrent(dependents->second);
        return true;
    }
    const auto* identifier = asKindOf<IdentifierExpressionC>(exp);
    ExpressionC* replacement =
        identifier ? bindingOf(*identifier, scope, !entry.getExpressionParent() && isExactlyNamespace(scope))
                   : nullptr;
    return replacement && placeBinding(entry, replacement);
}

void ParserHelperC::resolvePending()
{
    const ObjectGroup* list = m_pool ? m_pool->getUnresolved() : nullptr;
    if (!list)
        return;
    PendingIndex& index = *m_pending;
    index.clear();
    std::vector<PendingIndex::Entry> all;
    for (const Ref<Object>& o : list->items())
        if (auto* entry = asKindOf<UnresolvedObjectC>(o.get()))
            all.emplace_back(entry);
    runPass(std::move(all));
}

void ParserHelperC::resolvePendingAfter(ClassC* completed)
{
    const ObjectGroup* list = m_pool ? m_pool->getUnresolved() : nullptr;
    if (!list)
        return;
    PendingIndex& index = *m_pending;
    if (index.list != list || index.tried > list->size()) {
        resolvePending();
        return;
    }
    noteDeclaration(completed);
    if (completed) {
        for (int i = 0; i < completed->getChildCount(); ++i)
            noteDeclaration(completed->getChild(i));
        if (const ObjectFields* fields = completed->getFieldList())
            for (int i = 0; i < fields->getFieldCount(); ++i)
                noteName(fields->getField(i)->getName().view());
    }
    // The entries not tried yet, those of the declared names and those named this or super.
    std::vector<PendingIndex::Entry> candidates;
    std::unordered_set<const UnresolvedObjectC*> taken;
    for (int i = index.tried; i < list->size(); ++i)
        if (auto* entry = asKindOf<UnresolvedObjectC>(list->get(i)); entry && taken.insert(entry).second)
            candidates.emplace_back(entry);
    for (const std::string& name : index.declared)
        if (const auto found = index.byName.find(name); found != index.byName.end())
            for (const PendingIndex::Entry& entry : found->second)
                if (taken.insert(entry.get()).second)
                    candidates.push_back(entry);
    for (const PendingIndex::Entry& entry : index.selfNamed)
        if (taken.insert(entry.get()).second)
            candidates.push_back(entry);
    runPass(std::move(candidates));
}

void ParserHelperC::runPass(std::vector<Ref<UnresolvedObjectC>> candidates)
{
    PendingIndex& index = *m_pending;
    // The pool hands its list out read-only; the pass is its one writer, keeping what stayed.
    auto* list = const_cast<ObjectGroup*>(m_pool->getUnresolved());
    // Entries keep their places: those never indexed get theirs after the ones before them.
    const long firstNew = index.nextOrder;
    const int triedBefore = index.tried;
    const std::uint64_t editsBefore = list->getEditCount();
    for (int i = index.tried; i < list->size(); ++i)
        if (auto* entry = asKindOf<UnresolvedObjectC>(list->get(i)); entry && index.orderOf(entry) < 0)
            index.order.emplace(entry, index.nextOrder++);
    index.declared.clear();
    index.found.clear();
    index.queued.assign(static_cast<std::size_t>(index.nextOrder), 0);
    for (const PendingIndex::Entry& e : candidates)
        if (const long at = index.orderOf(e.get()); at >= 0)
            index.markQueued(at);
    // Tried in list order, as a full pass tries them; each entry is queued with its place.
    using Queued = std::pair<long, PendingIndex::Entry>;
    const auto later = [](const Queued& a, const Queued& b) {
        return a.first > b.first;
    };
    std::vector<Queued> places;
    places.reserve(candidates.size());
    for (PendingIndex::Entry& e : candidates)
        places.emplace_back(index.orderOf(e.get()), std::move(e));
    std::priority_queue<Queued, std::vector<Queued>, decltype(later)> queue(later, std::move(places));
    std::unordered_set<const UnresolvedObjectC*> gone;
    gone.reserve(queue.size());
    // Held until the index has forgotten them: the list and the index may hold their last links.
    std::vector<PendingIndex::Entry> leaving;
    index.running = true;
    try {
        while (!queue.empty() || !index.found.empty()) {
            for (PendingIndex::Entry& e : index.found)
                queue.emplace(index.orderOf(e.get()), std::move(e));
            index.found.clear();
            const PendingIndex::Entry entry = queue.top().second;
            queue.pop();
            index.current = index.orderOf(entry.get());
            if (index.current < 0)
                continue; // left the list at an earlier pass
            const ExpressionC* exp = entry->getExpression();
            // Entries of other kinds are dropped.
            const bool otherKind = !asKindOf<CallExpressionC>(exp) && !asKindOf<IdentifierExpressionC>(exp);
            if ((otherKind || tryEntry(*entry)) && gone.insert(entry.get()).second)
                leaving.push_back(entry);
        }
    } catch (...) {
        index.running = false;
        index.clear();
        index.list = nullptr;
        throw;
    }
    index.running = false;
    index.queued.clear();
    // The list keeps the entries that stayed; the index forgets those gone and learns the new.
    // Those that stood before the entries tried now were learnt by earlier passes, and still
    // come first.
    const bool onlyAppended = list->getEditCount() == editsBefore;
    int learnt = onlyAppended ? triedBefore : 0;
    if (!gone.empty()) {
        std::vector<Ref<Object>> kept;
        kept.reserve(static_cast<std::size_t>(list->size()));
        learnt = 0;
        for (int i = 0; i < list->size(); ++i) {
            const Ref<Object>& o = list->items()[static_cast<std::size_t>(i)];
            if (const auto* entry = asKindOf<UnresolvedObjectC>(o.get()); !entry || !gone.count(entry)) {
                kept.push_back(o);
                if (onlyAppended && i < triedBefore)
                    ++learnt;
            }
        }
        list->clear();
        for (Ref<Object>& o : kept)
            list->add(std::move(o));
    }
    forgetEntries(gone, firstNew);
    TokenDictionary* d = getDictionary();
    for (int i = learnt; i < list->size(); ++i) {
        auto* entry = asKindOf<UnresolvedObjectC>(list->items()[static_cast<std::size_t>(i)].get());
        if (!entry || index.orderOf(entry) < firstNew)
            continue;
        const Token name = entryName(*entry);
        if (isSelfKeyword(name))
            index.selfNamed.emplace_back(entry);
        else
            index.byName[nameText(name, d)].emplace_back(entry);
        if (const auto* context = asKindOf<ReferenceExpressionC>(entry->getExpressionParent())) {
            index.byContext[context].emplace_back(entry);
            if (context->getLeft())
                index.byObject[context->getLeft()].emplace_back(entry);
        }
    }
    index.list = list;
    index.tried = list->size();
}

void ParserHelperC::forgetEntries(const std::unordered_set<const UnresolvedObjectC*>& gone, long firstNew)
{
    PendingIndex& index = *m_pending;
    const auto isGone = [&](const PendingIndex::Entry& e) {
        return gone.count(e.get()) != 0;
    };
    const auto prune = [&](auto& map, const auto& key) {
        const auto found = map.find(key);
        if (found == map.end())
            return;
        std::erase_if(found->second, isGone);
        if (found->second.empty())
            map.erase(found);
    };
    TokenDictionary* d = getDictionary();
    for (const UnresolvedObjectC* entry : gone) {
        if (index.orderOf(entry) >= firstNew || index.orderOf(entry) < 0) {
            index.order.erase(entry);
            continue;
        }
        const Token name = entryName(*entry);
        if (isSelfKeyword(name))
            std::erase_if(index.selfNamed, isGone);
        else
            prune(index.byName, nameText(name, d));
        if (const auto* context = asKindOf<ReferenceExpressionC>(entry->getExpressionParent())) {
            prune(index.byContext, static_cast<const Object*>(context));
            if (context->getLeft())
                prune(index.byObject, static_cast<const Object*>(context->getLeft()));
        }
        index.order.erase(entry);
    }
}

// --- declarations --------------------------------------------------------------------------------

void ParserHelperC::noteName(std::string_view name)
{
    if (name.empty())
        return;
    PendingIndex& index = *m_pending;
    index.declared.emplace(name);
    if (index.running)
        if (const auto found = index.byName.find(std::string(name)); found != index.byName.end())
            index.queueAfterCurrent(found->second);
}

void ParserHelperC::noteName(Token name)
{
    noteName(nameText(name, getDictionary()));
}

void ParserHelperC::noteDeclaration(const Object* object)
{
    if (const auto* statement = asKindOf<VariableStatementC>(object)) {
        if (statement->getVariable())
            noteName(statement->getVariable()->getName().view());
    } else if (const auto* variable = asKindOf<VariableC>(object)) {
        noteName(variable->getName().view());
    } else if (const auto* named = asKindOf<ObjectNamedBlock>(object)) {
        noteName(named->getNameToken());
    }
}

} // namespace olv::cparser

template class olv::ClassRecord<olv::cparser::ParserHelperC>;
