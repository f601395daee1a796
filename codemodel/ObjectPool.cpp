/*
 * Interns objects by text, value or address: a method works out the key, returns what its table
 * holds, or else makes, stores and returns a new object. getConstant sorts a token into keyword,
 * integer, double or text constants; the first three go to process-wide tables behind one mutex,
 * the last to a table of the pool, which takes no lock. Namespaces are held both in a list and in
 * a name map, and the methods that add one update the two together. Most tables are made on first
 * use, so a null one means that nothing has been stored yet.
 */
#include "codemodel/ObjectPool.h"

#include "codemodel/Methods.h"

#include "platform/runtime/Throwable.h"

#include <algorithm>

#include <array>
#include <mutex>
#include <string>

namespace olv::codemodel {

namespace {

// The constants every pool of the process shares. Builders on action threads intern at once,
// so every look-up holds the lock; the objects themselves never change once made, and are
// marked shared before they are handed out so that no holder writes a parent link into them.
struct SharedConstants {
    std::mutex lock;
    std::unordered_map<int, Ref<ConstantKeywordC>> keywords;
    // One slot for each value from -20 to 20, which makes 20 + 20 + 1 = 41.
    std::array<Ref<ConstantIntegerC>, ObjectPoolC::kSmallIntegerMax - ObjectPoolC::kSmallIntegerMin + 1>
        small;
    std::unordered_map<int, Ref<ConstantIntegerC>> integers;
    std::unordered_map<std::string, Ref<ConstantDoubleC>> doubles;
};

SharedConstants& sharedConstants()
{
    // A function-local static is built on the first call, and the language makes that safe when
    // several threads arrive together.
    static SharedConstants constants;
    return constants;
}

// The element of the group, appended unless it is there already.
void addOnce(Ref<ObjectGroup>& group, Object* object)
{
    // Tested before the group is made, so a null object does not leave an empty group behind.
    if (!object)
        return;
    if (!group)
        group = make<ObjectGroup>();
    if (group->indexOf(object) < 0)
        group->add(object);
}

// Accepts digits and dots in any arrangement, so "." and "1.2.3" pass and getConstant has to count
// the dots. Signs, exponents, prefixes and suffixes fail: "1e5", "0x1F" and "10L" all end up as
// text constants.
bool isDecimalText(std::string_view text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (!(c >= '0' && c <= '9') && c != '.')
            return false;
    return true;
}

} // namespace

ObjectPoolC::~ObjectPoolC()
{
    // Empties the group rather than only dropping the reference, so another holder of the group
    // does not keep the entries alive through it.
    if (m_unresolved)
        m_unresolved->clear();
}

// The name and literal tables are keyed by this text and not by the token, so different tokens
// with the same text find the same object.
String ObjectPoolC::textOf(Token token) const
{
    return m_d ? m_d->toString(token) : String();
}

// --- registration lists -----------------------------------------------------------------------

HashTableString& ObjectPoolC::namespaceMap()
{
    if (!m_nsMap) {
        m_nsMap = make<HashTableString>();
        // A loaded pool has its list but not the map: the map is not stored.
        if (m_namespaces)
            for (const Ref<Object>& o : m_namespaces->items())
                if (const auto* ns = asKindOf<NamespaceC>(o.get()))
                    m_nsMap->put(textOf(ns->getNameToken()), o);
    }
    return *m_nsMap;
}

void ObjectPoolC::addNamespace(NamespaceC* ns)
{
    if (!ns)
        return;
    // Fetched before the list changes: a map rebuilt at this point holds only the earlier
    // namespaces, so the look-up below cannot find the new one merely because it was just listed.
    HashTableString& map = namespaceMap();
    if (!m_namespaces)
        m_namespaces = make<ObjectGroup>();
    const String key = textOf(ns->getNameToken());
    if (auto* old = asKindOf<NamespaceC>(map.get(key))) {
        // Only a definition that follows a declaration gets past this test. Given declaration A,
        // then definition B, then definition C, B replaces A and C is dropped; a declaration
        // arriving after B is dropped too.
        if (old == ns || ns->isDeclarationOnly() || !old->isDeclarationOnly())
            return;
        m_namespaces->removeObject(old);
    }
    // A replacement goes to the end of the list, not to the place of the declaration it replaces.
    // The map entry must change with it, or look-ups by name would still give the old object.
    m_namespaces->add(ns);
    map.put(key, ns);
}

void ObjectPoolC::addMethod(MethodC* method)
{
    addOnce(m_methods, method);
}

void ObjectPoolC::addField(VariableC* field)
{
    addOnce(m_fields, field);
}

void ObjectPoolC::addDataType(TypeBase* type)
{
    // The dictionary is needed to tell whether the name is a keyword, so without one nothing is
    // registered.
    if (!type || type->getName().isEmpty() || !m_d)
        return;
    const Token token = typeNameToken(type->getName());
    if (token.isKeyword())
        return;
    // A short list is searched; a long one is looked up in the set, filled from it once.
    constexpr int kSearched = 64;
    if (!m_dataTypes)
        m_dataTypes = make<ObjectGroup>();
    if (m_dataTypes->size() < kSearched) {
        if (m_dataTypes->indexOf(type) < 0)
            m_dataTypes->add(type);
    } else {
        // The set is empty until the list reaches 64 types. The next call copies those 64 in, and
        // from then on a type enters the set and the list together. The set holds bare addresses,
        // which stay valid because the list keeps the types alive.
        if (m_dataTypeSet.empty())
            for (const Ref<Object>& held : m_dataTypes->items())
                m_dataTypeSet.insert(held.get());
        if (m_dataTypeSet.insert(type).second)
            m_dataTypes->add(type);
    }
    // Called for its effect, not its result: it makes the namespace if the name has none. This
    // happens even when the type was listed before.
    getNamespace(token);
}

Token ObjectPoolC::typeNameToken(const String& name)
{
    if (!m_d || name.isEmpty())
        return Token();
    // A token has meaning only in the dictionary that produced it, so a change of dictionary
    // discards all the remembered ones.
    if (m_typeNameDictionary != m_d) {
        m_typeNameTokens.clear();
        m_typeNameDictionary = m_d;
    }
    // One look-up both finds the text and reserves its entry; the dictionary is asked only when
    // the entry is new.
    const auto [it, added] = m_typeNameTokens.try_emplace(std::string(name.view()));
    if (added)
        it->second = m_d->getToken(name.view());
    return it->second;
}

// The caller gets the listed entry itself, not a copy, so a later replaceUnresolvedBlock shows in
// it.
Ref<UnresolvedObjectC> ObjectPoolC::addUnresolved(ExpressionC* expression, ObjectBlock* block)
{
    auto entry = make<UnresolvedObjectC>();
    entry->setExpression(expression);
    entry->setBlock(block);
    // A damaged file may have loaded without the list.
    if (!m_unresolved)
        m_unresolved = make<ObjectGroup>();
    m_unresolved->add(entry);
    return entry;
}

void ObjectPoolC::replaceUnresolvedBlock(const ObjectBlock* oldBlock, ObjectBlock* newBlock)
{
    if (!m_unresolved)
        return;
    // Blocks are compared by address, and the loop goes on after a match because many references
    // can wait on the same block.
    for (const Ref<Object>& o : m_unresolved->items())
        if (auto* entry = asKindOf<UnresolvedObjectC>(o.get()); entry && entry->getBlock() == oldBlock)
            entry->setBlock(newBlock);
}

// --- lookups and shared objects ---------------------------------------------------------------

Ref<NamespaceC> ObjectPoolC::getNamespace(Token name)
{
    bool made = false;
    return getNamespace(name, made);
}

Ref<NamespaceC> ObjectPoolC::getNamespace(Token name, bool& made)
{
    made = false;
    const String key = textOf(name);
    // With neither a map nor a list there is nothing to search, so the look-up is skipped.
    if (m_nsMap || m_namespaces)
        if (auto* found = asKindOf<NamespaceC>(namespaceMap().get(key)))
            return Ref<NamespaceC>(found);
    // As addNamespace adds a namespace of a name not in the map.
    auto ns = make<NamespaceC>();
    // The new namespace gets the pool's dictionary but no parent here; setParent later hangs it
    // from the pool's parent if it still has none.
    ns->setDictionary(m_d.get());
    ns->setNameToken(name);
    HashTableString& map = namespaceMap();
    if (!m_namespaces)
        m_namespaces = make<ObjectGroup>();
    m_namespaces->add(ns);
    map.put(key, ns);
    made = true;
    return ns;
}

NamespaceC* ObjectPoolC::findNamespace(Token name)
{
    // Keeps a mere search from creating an empty map. The pointer returned is not owned by the
    // caller; the pool holds the namespace.
    if (!m_nsMap && !m_namespaces)
        return nullptr;
    return asKindOf<NamespaceC>(namespaceMap().get(textOf(name)));
}

// Every use of a name in the pool gets the same object, so a change made through one use shows in
// all the others.
Ref<IdentifierExpressionC> ObjectPoolC::getIdentifier(Token name)
{
    if (!m_identifiers)
        m_identifiers = make<HashTableString>();
    const String key = textOf(name);
    if (auto* found = asKindOf<IdentifierExpressionC>(m_identifiers->get(key)))
        return Ref<IdentifierExpressionC>(found);
    auto identifier = make<IdentifierExpressionC>();
    identifier->setDictionary(m_d.get());
    identifier->setNameToken(name);
    m_identifiers->put(key, identifier);
    return identifier;
}

Ref<ConstantC> ObjectPoolC::getConstant(Token token)
{
    if (token.isKeyword())
        return getKeywordConstant(token);
    const String text = textOf(token);
    // Digits alone do not decide: the token must itself be a number, or a group that the
    // dictionary marks as one.
    const bool number =
        token.isNumber() || (token.isGroup() && m_d && m_d->getGroupType(token) == kNumberGroupType);
    if (number && isDecimalText(text.view())) {
        // No dot leads to an integer, one dot to a double, and two or more to the text table
        // without any parsing.
        const auto dots = std::count(text.view().begin(), text.view().end(), '.');
        try {
            // A leading zero makes an integer octal ("0600"): its digits are no decimal value,
            // and it is kept as written.
            if (dots == 0 && (text.length() == 1 || text.view().front() != '0'))
                return getConstantInteger(Integer::parseInt(text));
            // A value that renders otherwise than written (".5", "0.000001", "1.50") is kept as
            // written, so that a print writes the literal the source had.
            if (dots == 1 && Double::toString(Double::parseDouble(text.view())) == text)
                return getConstantDouble(text);
        } catch (const NumberFormatException&) {
            // Too long for 32 bits, or a lone ".": kept as written.
        }
    }
    return getTextConstant(token, text);
}

Ref<ConstantC> ObjectPoolC::getTextConstant(Token token, const String& text)
{
    if (!m_constants)
        m_constants = make<HashTableString>();
    // A later token with the same text gets the constant made for the first one, which holds that
    // first token.
    if (auto* found = asKindOf<ConstantC>(m_constants->get(text)))
        return Ref<ConstantC>(found);
    // A constant that holds its token, so that strings and characters render as written.
    auto constant = make<ConstantIdentifierC>();
    constant->setDictionary(m_d.get());
    constant->setNameToken(token);
    m_constants->put(text, constant);
    return constant;
}

Ref<TypeBase> ObjectPoolC::getUniqueType(TypeBase* type)
{
    if (!type)
        return nullptr;
    // Unequal types can share a hash and then sit side by side in the multimap, so equals decides
    // among them. A stored type must not change in a way that alters its hash or equality, or
    // later look-ups would miss it.
    const int hash = type->hashCode();
    auto [first, last] = m_uniqueTypes.equal_range(hash);
    for (auto it = first; it != last; ++it)
        if (it->second->equals(type))
            return it->second;
    Ref<TypeBase> held(type);
    m_uniqueTypes.emplace(hash, held);
    return held;
}

Ref<ConstantKeywordC> ObjectPoolC::getKeywordConstant(Token keyword)
{
    SharedConstants& shared = sharedConstants();
    const std::lock_guard guard(shared.lock);
    // Keyed by the keyword's id, which needs no pool. The dictionary and token come from the pool
    // that asks first; later pools get the object as it is.
    Ref<ConstantKeywordC>& slot = shared.keywords[keyword.getId()];
    if (!slot) {
        slot = make<ConstantKeywordC>();
        slot->setDictionary(m_d.get());
        slot->setNameToken(keyword);
        slot->markShared();
    }
    return slot;
}

Ref<ConstantIntegerC> ObjectPoolC::getConstantInteger(int value)
{
    SharedConstants& shared = sharedConstants();
    const std::lock_guard guard(shared.lock);
    // The offset maps -20 to slot 0, 0 to slot 20 and 20 to slot 40; 21 already goes to the map.
    // Only the chosen branch is evaluated, so a small value adds no entry to the map.
    Ref<ConstantIntegerC>& slot = value >= kSmallIntegerMin && value <= kSmallIntegerMax
                                      ? shared.small[static_cast<std::size_t>(value - kSmallIntegerMin)]
                                      : shared.integers[value];
    if (!slot) {
        slot = make<ConstantIntegerC>();
        slot->setValue(value);
        slot->markShared();
    }
    // The returned Ref is copied before the guard is destroyed, so the slot is read while the lock
    // is still held.
    return slot;
}

Ref<ConstantDoubleC> ObjectPoolC::getConstantDouble(const String& text)
{
    SharedConstants& shared = sharedConstants();
    const std::lock_guard guard(shared.lock);
    // Searched with find rather than through a slot as above: parseDouble may throw for a bad
    // text, and this way no empty entry is left behind.
    auto found = shared.doubles.find(std::string(text.view()));
    if (found != shared.doubles.end())
        return found->second;
    auto constant = make<ConstantDoubleC>();
    constant->setValue(Double::parseDouble(text.view()));
    constant->markShared();
    shared.doubles.emplace(std::string(text.view()), constant);
    return constant;
}

// Kept per pool, unlike the bare integer constants, because the expression carries the pool's
// dictionary.
Ref<ConstantExpressionC> ObjectPoolC::getIntegerExpression(int value)
{
    if (!m_constantsInt)
        m_constantsInt = make<HashTable>();
    if (auto* found = asKindOf<ConstantExpressionC>(m_constantsInt->get(value)))
        return Ref<ConstantExpressionC>(found);
    auto expression = make<ConstantExpressionC>();
    expression->setDictionary(m_d.get());
    expression->setConstant(make<Integer>(value));
    m_constantsInt->put(value, expression);
    return expression;
}

Ref<ConstantExpressionC> ObjectPoolC::getDwordExpression(int value)
{
    // A table apart from the plain integers, since the same key must give different objects: 255
    // prints in decimal from one and in hexadecimal from the other.
    if (!m_constantsDword)
        m_constantsDword = make<HashTable>();
    if (auto* found = asKindOf<ConstantExpressionC>(m_constantsDword->get(value)))
        return Ref<ConstantExpressionC>(found);
    auto expression = make<ConstantExpressionC>();
    expression->setDictionary(m_d.get());
    expression->setConstant(make<IntegerHex>(value));
    m_constantsDword->put(value, expression);
    return expression;
}

Ref<ExpressionC> ObjectPoolC::getExpression(ExpressionC* expression)
{
    if (!expression)
        return nullptr;
    if (!m_expressions)
        m_expressions = make<HashTableString>();
    // The rendered text is the whole key, taken when the expression is stored; changing the
    // expression later does not move it. Callers must go on with the returned object, which may
    // not be the one they passed.
    const String key = renderText(expression);
    if (auto* found = asKindOf<ExpressionC>(m_expressions->get(key)))
        return Ref<ExpressionC>(found);
    m_expressions->put(key, expression);
    return Ref<ExpressionC>(expression);
}

Ref<FieldIdentifierC> ObjectPoolC::getFieldIdentifier(VariableC* field)
{
    Ref<FieldIdentifierC>& slot = m_fieldIdentifiers[field];
    // The key is a bare address that does not keep the variable alive, so a new variable can come
    // to stand where an old one was. The entry counts only if its identifier still names this very
    // field.
    if (!slot || slot->getVariable() != field) {
        slot = make<FieldIdentifierC>();
        slot->setDictionary(m_d.get());
        slot->setVariable(field);
    }
    return slot;
}

Ref<NamespaceIdentifierC> ObjectPoolC::getNamespaceIdentifier(NamespaceC* ns)
{
    Ref<NamespaceIdentifierC>& slot = m_namespaceIdentifiers[ns];
    // The same address check as for fields.
    if (!slot || slot->getNamespace() != ns) {
        slot = make<NamespaceIdentifierC>();
        slot->setDictionary(m_d.get());
        slot->setNamespace(ns);
    }
    return slot;
}

void ObjectPoolC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    ObjectTokenized::setParent(parent, dictionary);
    // Listed objects that sit in the tree keep their parents (the pool's parent would cut a
    // nested class off its holder); those only the pool knows hang from the pool's parent.
    for (const ObjectGroup* group : {m_namespaces.get(), m_methods.get(), m_fields.get()}) {
        // A list is null until something is added to it.
        if (!group)
            continue;
        for (const Ref<Object>& o : group->items())
            if (auto* t = asKindOf<ObjectTokenized>(o.get()))
                passParent(t, t->getParent() ? t->getParent() : parent, dictionary);
    }
}

// A stored pool keeps the four fields not marked transient: namespaces, methods, fields and
// unresolved references. The other tables refill on demand, and members not named here, such as
// the type set and the identifier maps, start empty after a load.
void ObjectPoolC::declareFields(ObjectFields& fields)
{
    fields.addVector("m_namespaces", "NamespaceC", &ObjectPoolC::m_namespaces);
    fields.addVector("m_methods", "MethodC", &ObjectPoolC::m_methods);
    fields.addVector("m_fields", "VariableC", &ObjectPoolC::m_fields);
    fields.addVector("m_dataTypes", "TypeBase", &ObjectPoolC::m_dataTypes).setTransient();
    fields.addObject("m_identifiers", "HashTableString", &ObjectPoolC::m_identifiers).setTransient();
    fields.addObject("m_nsMap", "HashTableString", &ObjectPoolC::m_nsMap).setTransient();
    fields.addObject("m_constants", "HashTableString", &ObjectPoolC::m_constants).setTransient();
    fields.addObject("m_constantsInt", "HashTable", &ObjectPoolC::m_constantsInt).setTransient();
    fields.addObject("m_constantsDword", "HashTable", &ObjectPoolC::m_constantsDword).setTransient();
    fields.addObject("m_expressions", "HashTableString", &ObjectPoolC::m_expressions).setTransient();
    fields.addObject("m_unresolved", "Object", &ObjectPoolC::m_unresolved);
    fields.addInteger("m_autoDataType", &ObjectPoolC::m_autoDataType).setTransient();
}

// --- ObjectFileC ------------------------------------------------------------------------------

ObjectFileC::ObjectFileC() : m_objectPool(make<ObjectPoolC>())
{
    // Done in the constructor, before a caller can add any statement, which is what makes the pool
    // the first child.
    addChild(m_objectPool.get());
}

void ObjectFileC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    ObjectFileBlock::setParent(parent, dictionary);
    // With the file as its parent, the pool in turn hangs its parentless namespaces, methods and
    // fields from the file.
    passParent(m_objectPool.get(), this, dictionary);
}

void ObjectFileC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_objectPool", "ObjectPoolC", &ObjectFileC::m_objectPool);
}

void registerObjectPoolClasses()
{
    registerClass<IntegerHex>();
    registerClass<ObjectPoolC>();
    registerClass<ObjectFileC>();
}

} // namespace olv::codemodel

// Instantiated once here, to match the extern template lines of the header.
template class olv::ClassRecord<olv::codemodel::IntegerHex>;
template class olv::ClassRecord<olv::codemodel::ObjectPoolC>;
template class olv::ClassRecord<olv::codemodel::ObjectFileC>;
