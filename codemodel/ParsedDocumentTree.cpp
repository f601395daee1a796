#include "codemodel/ParsedDocumentTree.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/DeferredRelease.h"
#include "platform/runtime/ObjectProps.h"

#include <unordered_set>
#include <vector>

namespace olv::codemodel {

// --- ObjectTokenized ----------------------------------------------------------------------

void ObjectTokenized::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    if (m_shared)
        return;
    m_parent = parent;
    holdDictionary(dictionary);
}

namespace {

// Members deeper than this are queued instead of being reached by a nested call.
constexpr int kMaxDirectPassDepth = 256;

struct PendingParent {
    ObjectTokenized* member;
    ObjectTokenized* parent;
    TokenDictionary* dictionary;
    bool operator==(const PendingParent&) const = default;
};

struct PendingParentHash {
    std::size_t operator()(const PendingParent& p) const noexcept
    {
        const std::hash<const void*> h;
        return h(p.member) ^ (h(p.parent) * 31) ^ (h(p.dictionary) * 131);
    }
};

// The state of one outermost handing on: the members queued for later, and the shared
// members already given a parent and dictionary, so that an operand shared by many holders
// (a pooled expression, or a damaged file that repeats one) is passed through once for each
// parent it is given rather than once for each path that leads to it.
struct PassRun {
    int depth = 0;
    std::vector<PendingParent> pending;
    std::unordered_set<PendingParent, PendingParentHash> shared;
};

thread_local PassRun* t_passRun = nullptr;

// Counts one level of nested handing on for the time of a call.
class PassLevel {
public:
    explicit PassLevel(PassRun& run) : m_run(run) { ++m_run.depth; }
    ~PassLevel() { --m_run.depth; }
    PassLevel(const PassLevel&) = delete;
    PassLevel& operator=(const PassLevel&) = delete;

private:
    PassRun& m_run;
};

// Whether the member was handed these already in this run; only members held more than once
// can be met twice, so only they are remembered.
bool alreadyPassed(PassRun& run, const PendingParent& entry)
{
    return entry.member->getRefCount() > 1 && !run.shared.insert(entry).second;
}

} // namespace

void ObjectTokenized::passParent(Object* member, ObjectTokenized* parent, TokenDictionary* dictionary)
{
    auto* t = asKindOf<ObjectTokenized>(member);
    if (!t)
        return;
    const PendingParent entry{t, parent, dictionary};
    if (PassRun* run = t_passRun) {
        if (alreadyPassed(*run, entry))
            return;
        if (run->depth >= kMaxDirectPassDepth) {
            run->pending.push_back(entry);
            return;
        }
        const PassLevel level(*run);
        t->setParent(parent, dictionary);
        return;
    }
    // The outermost call owns the run and empties its queue, each entry from the top again.
    PassRun run;
    run.shared.insert(entry);
    t_passRun = &run;
    try {
        {
            const PassLevel level(run);
            t->setParent(parent, dictionary);
        }
        while (!run.pending.empty()) {
            const PendingParent next = run.pending.back();
            run.pending.pop_back();
            const PassLevel level(run);
            next.member->setParent(next.parent, next.dictionary);
        }
    } catch (...) {
        t_passRun = nullptr;
        throw;
    }
    t_passRun = nullptr;
}

void ObjectTokenized::serializeTreeTop(Archive& ar)
{
    ar.ioObject(m_d, "TokenDictionary");
    DataObject::serialize(ar);
    if (ar.IsStoring())
        return;
    // Without a held dictionary the propagation cannot stop at this object, so the
    // dictionary and the parent links reach every object of the loaded tree.
    const Ref<TokenDictionary> dictionary = std::move(m_d);
    setParent(nullptr, dictionary.get());
}

String ObjectTokenized::tokenToString(Token token) const
{
    return m_d ? m_d->toString(token) : String();
}

String ObjectTokenized::tokensToString(std::span<const Token> tokens) const
{
    return m_d ? m_d->tokensToString(tokens, true) : String();
}

void ObjectTokenized::declareFields(ObjectFields& fields)
{
    fields.addObject("m_d", "TokenDictionary", &ObjectTokenized::m_d).setTransient();
    fields.addObject("m_parent", "Object", &ObjectTokenized::m_parent).setWeakReference().setTransient();
}

// --- ObjectBlock --------------------------------------------------------------------------

// Most blocks of a binary's model never get a child: the list is made by the first one.
ObjectBlock::ObjectBlock() = default;

ObjectBlock::~ObjectBlock()
{
    releaseDeferred(m_objects);
}

ObjectGroup& ObjectBlock::objects()
{
    // A tree read from an archive may come without a child list.
    if (!m_objects)
        m_objects = make<ObjectGroup>();
    return *m_objects;
}

const ObjectGroup* ObjectBlock::getObjects() const
{
    static const Ref<ObjectGroup> empty = make<ObjectGroup>();
    return m_objects ? m_objects.get() : empty.get();
}

void ObjectBlock::checkNotHeldBy(const Object* object) const
{
    if (object == this)
        throw IllegalArgumentException("a block cannot hold itself");
    const auto* block = asKindOf<ObjectBlock>(object);
    if (!block || block->getChildCount() == 0)
        return;
    // Blocks are usually added while still empty; a filled one is searched for this block.
    // Only a block with more than one reference can be met twice on the way down (each list
    // that holds it holds a reference), so only those are remembered.
    std::vector<const ObjectBlock*> pending{block};
    std::unordered_set<const ObjectBlock*> seen;
    while (!pending.empty()) {
        const ObjectBlock* b = pending.back();
        pending.pop_back();
        if (!b->m_objects)
            continue;
        for (const Ref<Object>& child : b->m_objects->items()) {
            if (child.get() == this)
                throw IllegalArgumentException("a block cannot hold a block that holds it");
            const auto* inner = asKindOf<ObjectBlock>(child.get());
            if (inner && inner->getChildCount() > 0 && inner != block &&
                (inner->getRefCount() <= 1 || seen.insert(inner).second))
                pending.push_back(inner);
        }
    }
}

void ObjectBlock::insertChild(int index, Object* object)
{
    checkNotHeldBy(object);
    objects().add(index, Ref<Object>(object));
    adoptChild(object);
}

void ObjectBlock::addChild(Object* object)
{
    checkNotHeldBy(object);
    objects().add(Ref<Object>(object));
    adoptChild(object);
}

void ObjectBlock::removeChild(Object* object)
{
    // Held here until its parent link is settled.
    const Ref<Object> keep = keepAlive(object);
    if (m_objects)
        m_objects->removeObject(object);
    releaseChild(object);
}

void ObjectBlock::removeAddedChild(Object* object)
{
    const int last = getChildCount() - 1;
    if (last < 0 || m_objects->items().back().get() != object) {
        removeChild(object);
        return;
    }
    const Ref<Object> keep = m_objects->remove(last);
    releaseChild(object);
}

void ObjectBlock::adoptChild(Object* object)
{
    auto* child = asKindOf<ObjectTokenized>(object);
    if (child && !child->m_shared && !child->getParent())
        child->m_parent = this;
}

void ObjectBlock::releaseChild(Object* object)
{
    auto* child = asKindOf<ObjectTokenized>(object);
    if (child && child->getParent() == this)
        child->m_parent = nullptr;
}

void ObjectBlock::initObjects(const VectorObject& objects)
{
    for (const Ref<Object>& o : objects.items())
        checkNotHeldBy(o.get());
    this->objects().init(objects);
}

int ObjectBlock::appendChildren(ObjectBlock& source, bool reparent)
{
    // A copy: the source may be this block.
    const std::vector<Ref<Object>> children =
        source.m_objects ? source.m_objects->items() : std::vector<Ref<Object>>();
    for (const Ref<Object>& child : children) {
        if (reparent)
            if (auto* t = asKindOf<ObjectTokenized>(child.get()))
                t->m_parent = nullptr;
        addChild(child.get());
    }
    return static_cast<int>(children.size());
}

Ref<VectorObject> ObjectBlock::getChildren()
{
    return m_objects ? m_objects->getChildren() : make<VectorObject>();
}

ObjectBlock* ObjectBlock::findBlockAtLine(int line) const
{
    if (line > m_lineLast || !m_objects)
        return nullptr;
    for (const Ref<Object>& child : m_objects->items()) {
        auto* block = asKindOf<ObjectBlock>(child.get());
        if (!block)
            continue;
        if (block->m_lineFirst > line)
            return nullptr;
        if (block->m_lineLast >= line)
            return block;
    }
    return nullptr;
}

void ObjectBlock::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    if (getParent() == parent && getDictionary() == dictionary)
        return;
    ObjectTokenized::setParent(parent, dictionary);
    if (!m_objects)
        return;
    for (const Ref<Object>& child : m_objects->items()) {
        // A named list of entries among the children (a project file's "Forms") holds
        // tokenized objects too: they take the dictionary and keep no parent.
        if (const auto* list = asKindOf<ObjectVector>(child.get()))
            for (const Ref<Object>& entry : list->items())
                passParent(entry.get(), nullptr, dictionary);
        passParent(child.get(), this, dictionary);
    }
}

void ObjectBlock::compact()
{
    if (m_objects && m_objects->size() < kCompactLimit)
        m_objects->compact();
}

void ObjectBlock::declareFields(ObjectFields& fields)
{
    fields.addObject("m_objects", "Object", &ObjectBlock::m_objects);
    fields.addInteger("m_lineFirst", &ObjectBlock::m_lineFirst);
    fields.addInteger("m_lineLast", &ObjectBlock::m_lineLast);
}

// --- ObjectNamedBlock and ObjectFileBlock -------------------------------------------------

void ObjectNamedBlock::setName(std::string_view text)
{
    m_name = m_d ? m_d->getToken(text) : Token();
}

String ObjectNamedBlock::getNameText(const TokenDictionary* dictionary) const
{
    return dictionary ? dictionary->toString(m_name) : String();
}

void ObjectNamedBlock::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_name", &ObjectNamedBlock::m_name);
}

void ObjectFileBlock::serialize(Archive& ar)
{
    serializeTreeTop(ar);
}

void ObjectFileBlock::declareFields(ObjectFields& fields)
{
    fields.addInteger("m_rowCount", &ObjectFileBlock::m_rowCount);
}

// --- Token runs, properties and comments --------------------------------------------------

void ObjectTokenArray::setTokens(TokenDictionary* dictionary, Token tokens)
{
    setDictionary(dictionary);
    m_tokens = tokens;
}

String ObjectTokenArray::toString() const
{
    return tokenToString(m_tokens);
}

void ObjectTokenArray::compact()
{
    if (m_d)
        m_d->compactGroup(m_tokens);
}

void ObjectTokenArray::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_tokens", &ObjectTokenArray::m_tokens);
}

String ObjectTokenProp::toString() const
{
    return tokenToString(m_name) + " = " + tokenToString(m_value);
}

void ObjectTokenProp::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_name", &ObjectTokenProp::m_name);
    addTokenField(fields, "m_value", &ObjectTokenProp::m_value);
}

void ObjectComment::addComment(Token comment)
{
    if (m_comments.isEmpty() && comment.isSingle()) {
        m_comments = comment;
        return;
    }
    if (!m_d)
        throw IllegalStateException("a comment of several tokens needs its dictionary");
    m_d->addToGroup(m_comments, comment);
}

int ObjectComment::getCommentCount() const
{
    if (!m_comments.isGroup())
        return m_comments.isEmpty() ? 0 : 1;
    return m_d ? static_cast<int>(m_d->getGroupTokens(m_comments).size()) : 0;
}

Token ObjectComment::getComment(int index) const
{
    if (!m_comments.isGroup())
        return index == 0 ? m_comments : Token();
    if (!m_d)
        return Token();
    const std::span<const Token> tokens = m_d->getGroupTokens(m_comments);
    return index >= 0 && static_cast<std::size_t>(index) < tokens.size()
               ? tokens[static_cast<std::size_t>(index)]
               : Token();
}

String ObjectComment::toString() const
{
    return tokenToString(getComment(0));
}

Ref<VectorObject> ObjectComment::getChildren()
{
    auto texts = make<VectorObject>();
    const int count = getCommentCount();
    for (int i = 0; i < count; ++i)
        texts->add(make<ObjectString>(tokenToString(getComment(i))));
    return texts;
}

void ObjectComment::compact()
{
    if (m_d)
        m_d->compactGroup(m_comments);
}

void ObjectComment::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_comments", &ObjectComment::m_comments);
}

void registerParsedDocumentClasses()
{
    registerClass<ObjectTokenized>();
    registerClass<ObjectTokenArray>();
    registerClass<ObjectComment>();
    registerClass<ObjectBlock>();
    registerClass<ObjectNamedBlock>();
    registerClass<ObjectFileBlock>();
    registerClass<ObjectTokenProp>();
}

} // namespace olv::codemodel

template class olv::ClassRecord<olv::codemodel::ObjectTokenized>;
template class olv::ClassRecord<olv::codemodel::ObjectBlock>;
template class olv::ClassRecord<olv::codemodel::ObjectNamedBlock>;
template class olv::ClassRecord<olv::codemodel::ObjectFileBlock>;
template class olv::ClassRecord<olv::codemodel::ObjectTokenArray>;
template class olv::ClassRecord<olv::codemodel::ObjectTokenProp>;
template class olv::ClassRecord<olv::codemodel::ObjectComment>;
