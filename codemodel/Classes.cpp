/*
 * Builds, links, saves and prints the class-like nodes of the code model. The parser's objects
 * enter through ClassC::addChild, which sorts them into children, field list, friends and an
 * as-written member list; derived kinds mostly adjust a step and hand on to ClassC. Adding depends
 * on state left by earlier calls: the current access label, the class name, the dictionary and a
 * lazily built method index. setParent later passes the dictionary to what hangs outside the child
 * list. Each serialize runs one sequence for both storing and loading, so the order of its calls
 * is the stored format.
 */
#include "codemodel/Classes.h"

#include "codemodel/KeywordExpressionStatements.h"

#include "parsing/CodeKeywordTables.h"

#include "platform/runtime/Types.h"

namespace olv::codemodel {

using parsing::getKeywordText;

namespace {

// A group written in place: its count and its objects; none is written as an empty group and
// an empty group reads back as none.
void serializeGroupInPlace(Archive& ar, Ref<ObjectGroup>& group)
{
    if (ar.IsStoring()) {
        if (group)
            group->serialize(ar);
        else
            ar.writeCount(0);
        return;
    }
    // Loading starts from a new group, so entries the class held before are replaced, not added
    // to, and another holder of the old group sees no change.
    group = make<ObjectGroup>();
    group->serialize(ar);
    if (group->size() == 0)
        group = nullptr;
}

// The field list's entries follow it: the runtime's list keeps only its name.
void serializeFieldEntries(Archive& ar, ObjectFields& fields)
{
    if (ar.IsStoring()) {
        ar.writeCount(static_cast<std::size_t>(fields.getFieldCount()));
        for (int i = 0; i < fields.getFieldCount(); ++i)
            ar.writeObject(fields.getField(i));
        return;
    }
    // The count is read first because nothing marks the end of the entries. They come back in
    // index order, so the field order survives a save and load.
    const std::size_t n = ar.readCount(1);
    for (std::size_t i = 0; i < n; ++i) {
        Ref<Object> entry = ar.readObject("VariableC");
        if (!entry)
            ar.fail("a class field entry is missing");
        fields.addField(ref_cast<ClassFieldInfo>(entry));
    }
}

// The blank is written together with the token, so an empty token adds nothing at all: an unnamed
// interface prints as its bare keyword, with no trailing space.
void appendTokenText(StringBuffer& out, const ObjectTokenized& o, Token token)
{
    if (token.isEmpty())
        return;
    out.append(" ");
    out.append(o.tokenToString(token));
}

} // namespace

// --- ClassC -----------------------------------------------------------------------------------

void ClassC::addChild(Object* object)
{
    // A definition written outside the class (its parent is already the block it stands in)
    // is no member of the body as written.
    const auto* outside = asKindOf<MethodC>(object);
    if (object && !(outside && outside->getParent() && outside->getParent() != this)) {
        // Recorded before the object is sorted below, because labels, friends and plain fields
        // return early and never become children. This list is the one place that keeps them in
        // order with the methods.
        if (!m_members)
            m_members = make<ObjectGroup>();
        m_members->add(object);
    }
    // A label only changes state: methods and fields added after it take its keyword until the
    // next label replaces it.
    if (auto* label = asKindOf<ScopeStatementC>(object)) {
        m_accessLabel = label->getKeyword();
        return;
    }
    if (auto* friendStatement = asKindOf<FriendStatementC>(object)) {
        addFriend(friendStatement->getExpression());
        return;
    }
    // Methods are matched by comparing name tokens, which have a common meaning only within one
    // dictionary. A method from another dictionary skips addMember and is added at the end as an
    // ordinary child.
    if (auto* method = asKindOf<MethodC>(object); method && method->getDictionary() == getDictionary()) {
        addMember(method);
        return;
    }
    if (auto* field = asKindOf<VariableC>(object)) {
        addField(field);
        return;
    }
    // There is no return here on purpose: the variable joins the field list, and the initializer
    // itself still becomes a child below, so its value is kept.
    if (auto* initializer = asKindOf<VariableInitializerC>(object); initializer && initializer->getVariable())
        addField(initializer->getVariable());
    NamespaceC::addChild(object);
}

// Adds a method of the class's own dictionary. A body that arrives with a namespace is first tried
// against the declarations already present; if it merges, it does not become a child. Otherwise
// the method is given its namespace, scope and name, and only then added.
void ClassC::addMember(MethodC* method)
{
    // A definition merges into its declaration; a second declaration (an overload the model
    // cannot tell apart) stays a member of its own.
    if (method->getNamespace() && !method->isDeclarationOnly()) {
        // The declaration must already have been added for this to find it. When it takes the
        // definition it keeps its own place among the children, its namespace and its scope, since
        // the steps below are skipped.
        MethodC* declaration = findMatchingMethod(method);
        if (declaration && declaration->isDeclarationOnly()) {
            declaration->takeDefinition(method);
            declaration->setFlag(MethodC::kDefinedOutside, true);
            return;
        }
    }
    // "friend R *detail::make(A);": a friend named with its own namespace stays of it.
    if (!method->hasFlag(MethodC::kFriend) || !method->getNamespace())
        method->setNamespace(this);
    // With no label in force the method keeps the scope it came with.
    if (!m_accessLabel.isEmpty())
        method->setScope(m_accessLabel);
    // An unnamed constructor or destructor takes the class's name. This comes before the method is
    // added, so that the index in findMatchingMethod learns it under that name.
    if (method->getNameToken().isEmpty() && (method->isConstructor() || method->isDestructor()))
        method->setNameToken(m_name);
    // Calls the base directly: ClassC::addChild would sort the method again and come back here.
    NamespaceC::addChild(method);
}

ObjectFields& ClassC::fieldList()
{
    if (!m_fields)
        m_fields = make<ObjectFields>("Fields");
    return *m_fields;
}

// Fields go to m_fields and not through NamespaceC::addChild, so code that walks the children does
// not meet them; setParent and getField use the list instead.
void ClassC::addField(VariableC* field)
{
    ObjectFields& fields = fieldList();
    field->setNamespace(this);
    if (!m_accessLabel.isEmpty())
        field->setScope(m_accessLabel);
    fields.addField(Ref<ClassFieldInfo>(field));
}

// Packs the code into bits 5 and 6 and the virtual mark into bit 7, leaving the five low bits
// alone. For public (1) with virtual, 1 << 5 is 0x20, and with 0x80 the upper bits become 0xA0.
// The mask keeps a larger code out of the virtual bit: 4 << 5 is 0x80, which masks to 0 and reads
// back as no access written.
void ClassC::setBaseAccess(int code, bool isVirtual, bool accessBeforeVirtual)
{
    const auto access = static_cast<std::uint8_t>((code << kBaseAccessShift) & kBaseAccessMask);
    m_flagsExtra = static_cast<std::uint8_t>((m_flagsExtra & ~(kBaseAccessMask | kVirtualBase)) | access |
                                             (isVirtual ? kVirtualBase : 0));
    m_flags = static_cast<std::uint8_t>(accessBeforeVirtual ? (m_flags | kBaseAccessBeforeVirtual)
                                                            : (m_flags & ~kBaseAccessBeforeVirtual));
}

void ClassC::addInterface(ClassInterfaceC* entry)
{
    if (!m_interfaces)
        m_interfaces = make<ObjectGroup>();
    m_interfaces->add(entry);
    if (entry)
        passParent(entry, this, getDictionary());
}

void ClassC::addFriend(Object* expression)
{
    if (!m_friends)
        m_friends = make<ObjectGroup>();
    m_friends->add(expression);
}

void ClassC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    BlockC::setParent(parent, dictionary);
    // Fields are not children, so their types are given the dictionary here. addField does not do
    // it, which matters for a class whose dictionary is set after its fields were added.
    if (m_fields) {
        m_fields->setName("Fields");
        for (int i = 0; i < m_fields->getFieldCount(); ++i)
            setTypeDictionary(m_fields->getField(i)->getType(), dictionary);
    }
    setParentOfAll(m_interfaces.get(), this, dictionary);
    // Friends keep their parents but need the dictionary: a loaded class renders them too.
    setDictionaryOfAll(m_friends.get(), dictionary);
}

void ClassC::compact()
{
    NamespaceC::compact();
    // The body is read: a definition written outside the class learns the list again.
    m_methodIndex.reset();
    // The three tokens may stand for groups held in the dictionary, so they can be compacted only
    // when the class has one.
    if (m_d) {
        m_d->compactGroup(m_qualifiers);
        m_d->compactGroup(m_other);
        m_d->compactGroup(m_baseClass);
    }
    if (m_interfaces)
        m_interfaces->compact();
    if (m_friends)
        m_friends->compact();
}

void ClassC::setScope(Token keyword)
{
    setScope(getScopeCode(keyword));
}

MethodC* ClassC::findMethod(Token name) const
{
    for (int i = 0; i < getChildCount(); ++i)
        if (auto* method = asKindOf<MethodC>(getChild(i)); method && method->getNameToken() == name)
            return method;
    return nullptr;
}

// Short lists are scanned and longer ones go through the index; both visit candidates in list
// order, so both return the same first match. Although const, the call may build or discard
// m_methodIndex.
MethodC* ClassC::findMatchingMethod(const MethodC* method) const
{
    const ObjectGroup* list = getObjects();
    if (!method || !list)
        return nullptr;
    // The method itself is ruled out, so one that is already a child does not match itself.
    const auto matches = [method](const MethodC* candidate) {
        return candidate != method && candidate->getNameToken() == method->getNameToken() &&
               method->isSameSignature(candidate);
    };
    // Asked for every method added, of every member: the class record is looked up once.
    const ClassHelper* methodClass = &classOf<MethodC>();
    // The limit counts all children, not just methods: with 15 the list is scanned, from 16 on the
    // index is used.
    if (list->size() < kIndexedMethodCount) {
        for (const Ref<Object>& child : list->items())
            if (child && child->getClass()->isKindOf(methodClass) &&
                matches(static_cast<MethodC*>(child.get())))
                return static_cast<MethodC*>(child.get());
        return nullptr;
    }
    if (!m_methodIndex)
        m_methodIndex = std::make_unique<MethodIndex>();
    MethodIndex& index = *m_methodIndex;
    // The index holds plain pointers, kept alive by the list's own references. It is therefore
    // dropped when the list is another one, has been edited or has become shorter than the part
    // already learnt.
    if (index.list.get() != list || index.edits != list->getEditCount() || index.indexed > list->size()) {
        index = MethodIndex();
        index.list = const_cast<ObjectGroup*>(list);
        index.edits = list->getEditCount();
    }
    // Learning resumes where the last call stopped. If 16 children were learnt and one was added
    // since, only item 16 is read. Children that are not methods are counted too, so that the
    // position stays in step with the list.
    for (const std::vector<Ref<Object>>& items = list->items(); index.indexed < list->size();
         ++index.indexed) {
        Object* child = items[static_cast<std::size_t>(index.indexed)].get();
        if (child && child->getClass()->isKindOf(methodClass)) {
            auto* learnt = static_cast<MethodC*>(child);
            index.byName[learnt->getNameToken().getWord()].push_back(learnt);
        }
    }
    const auto found = index.byName.find(method->getNameToken().getWord());
    if (found == index.byName.end())
        return nullptr;
    for (MethodC* candidate : found->second) {
        // A method named again since it was learnt: the list is read again.
        if (!(candidate->getNameToken().getWord() == found->first)) {
            // The reset destroys the index, the bucket and the vector being walked, so the method
            // must return at once without touching them. The repeated call learns every name
            // afresh; its buckets then agree with the current names, and it does not come back
            // here.
            m_methodIndex.reset();
            return findMatchingMethod(method);
        }
        if (matches(candidate))
            return candidate;
    }
    return nullptr;
}

VariableC* ClassC::getField(Token name) const
{
    if (!m_fields)
        return nullptr;
    // The list is searched by text, so the token is rendered with this class's dictionary first.
    // An entry that is not a VariableC gives null.
    return dynamic_cast<VariableC*>(m_fields->findField(tokenToString(name).view()));
}

void ClassC::copyFrom(const ClassC& other)
{
    // The dictionary and the name must be in place before the children are added: addChild
    // compares dictionaries to recognise its own methods, and addMember gives the class name to
    // unnamed constructors.
    setDictionary(other.getDictionary());
    m_name = other.m_name;
    setLineFirst(other.getLineFirst());
    setLineLast(other.getLineLast());
    setDeclarationOnly(other.isDeclarationOnly());
    m_baseClass = other.m_baseClass;
    // Only the one bit that belongs to the first base is taken; the other bits of this class's
    // namespace flags stay as they are.
    m_flags = static_cast<std::uint8_t>((m_flags & ~kBaseAccessBeforeVirtual) |
                                        (other.m_flags & kBaseAccessBeforeVirtual));
    // A group of its own: a friend added to one class later must not show in the other.
    m_friends = other.m_friends ? make<ObjectGroup>(other.m_friends->items()) : nullptr;
    m_classFlags = other.m_classFlags;
    m_flagsExtra = other.m_flagsExtra;
    // Children are shared, not cloned, and adding them here has its usual effects: a method
    // accepted by addMember normally gets this class as its namespace, and an initializer brings
    // its variable into this field list.
    for (int i = 0; i < other.getChildCount(); ++i) {
        Object* child = other.getChild(i);
        if (auto* method = asKindOf<MethodC>(child)) {
            if (method->isAbstract() || method->hasStaticFlag())
                addChild(method);
        } else if (auto* variable = dynamic_cast<VariableC*>(child)) {
            if (variable->hasStaticFlag())
                addChild(variable);
        } else {
            addChild(child);
        }
    }
    // What the body held as written, labels and fields among the members.
    m_members = other.m_members ? make<ObjectGroup>(other.m_members->items()) : nullptr;
}

bool ClassC::isInterfaceCandidate(const ClassC& c)
{
    // An empty interface group is accepted, but a field list rules the class out even when it has
    // no entries, as after a bare call of fieldList().
    if ((c.m_interfaces && c.m_interfaces->size() > 0) || c.m_fields)
        return false;
    bool anyMethod = false;
    for (int i = 0; i < c.getChildCount(); ++i) {
        // Children of other kinds are passed over and do not count as methods, so a class holding
        // only nested types is no candidate.
        if (const auto* method = asKindOf<MethodC>(c.getChild(i))) {
            if (!method->isAbstract())
                return false;
            anyMethod = true;
        }
    }
    return anyMethod;
}

int ClassC::getKindKeywordId() const
{
    return parsing::kKwClass;
}

// Goes through the virtual id, so a derived kind changes its keyword by overriding
// getKindKeywordId alone. RecordC does not override it and gets the keyword of a class.
String ClassC::getKindKeyword() const
{
    return getKeywordText(getKindKeywordId());
}

String ClassC::getInterfacesText() const
{
    if (!m_interfaces)
        return String();
    StringBuffer out;
    bool first = true;
    for (const Ref<Object>& entry : m_interfaces->items()) {
        if (!first)
            out.append(", ");
        first = false;
        if (const auto* named = asKindOf<ObjectNamedBlock>(entry.get()))
            out.append(named->getNameText(getDictionary()));
    }
    return out.toString();
}

String ClassC::getModifiersText() const
{
    StringBuffer out;
    out.append(getScopeText(getScope()));
    // The table fixes the order of the output, whatever order the source used. Flags of 0x29 are
    // scope 1, kFinal and kStatic, giving "public static final". The friend bit is not written.
    const std::pair<std::uint8_t, int> modifiers[] = {
        {kStatic, parsing::kKwStatic},
        {kAbstract, parsing::kKwAbstract},
        {kFinal, parsing::kKwFinal},
        {kStrict, parsing::kKwStrictfp},
    };
    for (const auto& [bit, keyword] : modifiers) {
        if (hasClassFlag(bit)) {
            out.append(" ");
            out.append(getKeywordText(keyword));
        }
    }
    return out.toString();
}

void ClassC::appendBaseAndInterfaces(StringBuffer& out) const
{
    if (!m_baseClass.isEmpty()) {
        out.append(" : ");
        out.append(getBaseClassName());
    }
    if (m_interfaces && m_interfaces->size() > 0) {
        out.append(" - ");
        out.append(getInterfacesText());
    }
}

String ClassC::toString() const
{
    StringBuffer out;
    out.append(getKindKeyword());
    out.append(" ");
    out.append(getName());
    appendBaseAndInterfaces(out);
    return out.toString();
}

// Derived kinds call this first and append their own data, so a change here moves everything
// stored after it. The method index is not stored, as it can be learnt again from the children.
void ClassC::serialize(Archive& ar)
{
    serializeClass(ar, &NamespaceC::staticClass());
    m_qualifiers.serialize(ar);
    m_other.serialize(ar);
    m_baseClass.serialize(ar);
    ar.ioObject(m_fields, "ObjectFields");
    // On loading, the list just read decides whether entries follow, which mirrors the store:
    // without a list not even a count is written.
    if (m_fields)
        serializeFieldEntries(ar, *m_fields);
    serializeGroupInPlace(ar, m_interfaces);
    serializeGroupInPlace(ar, m_friends);
    ar.io(m_classFlags);
    ar.io(m_flagsExtra);
    serializeGroupInPlace(ar, m_members);
}

void ClassC::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_qualifiers", &ClassC::m_qualifiers);
    addTokenField(fields, "m_other", &ClassC::m_other);
    addTokenField(fields, "m_baseClass", &ClassC::m_baseClass);
    fields.addObject("m_fields", "ObjectFields", &ClassC::m_fields);
    fields.addVector("m_interfaces", "ClassInterfaceC", &ClassC::m_interfaces);
    fields.addVector("m_friends", "ClassInterfaceC", &ClassC::m_friends);
    fields.addByte("m_flags", &ClassC::m_classFlags);
    auto bits = make<TypeFlags>();
    bits->setType("byte");
    // The widths add up to 8, and their order repeats the constants from the low bit up: three
    // bits of scope, then kFinal at bit 3 through kFriend at bit 7. A flag moved in one place must
    // move in the other.
    for (const auto& [name, width] : {std::pair{"m_scope", 3},
                                      {"m_final", 1},
                                      {"m_abstract", 1},
                                      {"m_static", 1},
                                      {"m_strict", 1},
                                      {"m_friend", 1}})
        bits->addBitfield(name, width);
    // last() is the field added most recently, so the type has to be set before another field is
    // declared.
    fields.last().setType(bits);
    fields.addByte("m_flagsExtra", &ClassC::m_flagsExtra);
    auto extra = make<TypeFlags>();
    extra->setType("byte");
    for (const char* name :
         {"m_dataObject", "m_codeObject", "m_comObject", "m_objectFieldsObject", "m_typedef"})
        extra->addBitfield(name, 1);
    // After the five single bits above, these two widths land on bits 5 to 6 and bit 7, where
    // kBaseAccessMask and kVirtualBase expect them.
    extra->addBitfield("m_baseAccess", 2);
    extra->addBitfield("m_virtualBase", 1);
    fields.last().setType(extra);
    fields.addVector("m_members", "Object", &ClassC::m_members);
}

// --- InterfaceC, StructC, UnionC, TemplateClassC ----------------------------------------------

void InterfaceC::addChild(Object* object)
{
    // Marked before the base class sees it, and whether or not the method has a body. As a result
    // copyFrom keeps every method that came in this way.
    if (auto* method = asKindOf<MethodC>(object))
        method->setAbstract(true);
    ClassC::addChild(object);
}

int InterfaceC::getKindKeywordId() const
{
    return parsing::kKwInterface;
}

String InterfaceC::toString() const
{
    StringBuffer out;
    out.append(getKindKeyword());
    appendTokenText(out, *this, m_name);
    if (!m_baseClass.isEmpty()) {
        out.append(" : ");
        out.append(getBaseClassName());
    }
    return out.toString();
}

// Adds to the component list only. A component that should also be found as a field has to be
// passed to addChild as well.
void RecordC::addComponent(VariableC* component)
{
    if (!m_components)
        m_components = make<ParametersC>();
    m_components->add(component);
}

void RecordC::serialize(Archive& ar)
{
    ClassC::serialize(ar);
    ar.ioObject(m_components, "ParametersC");
}

void RecordC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_components", "ParametersC", &RecordC::m_components);
}

int EnumClassC::getKindKeywordId() const
{
    return parsing::kKwEnum;
}

void EnumClassC::serialize(Archive& ar)
{
    ClassC::serialize(ar);
    ar.io(m_constantsEnd);
}

void EnumClassC::declareFields(ObjectFields& fields)
{
    fields.addBoolean("m_constantsEnd", &EnumClassC::m_constantsEnd);
}

int StructC::getKindKeywordId() const
{
    return parsing::kKwStruct;
}

String StructC::getName() const
{
    return tokenToString(m_name.isEmpty() ? m_tag : m_name);
}

String StructC::toString() const
{
    if (m_name.isEmpty())
        return tokenToString(m_tag);
    if (m_tag.isEmpty())
        return tokenToString(m_name);
    return tokenToString(m_name) + " tag = " + tokenToString(m_tag);
}

void StructC::serialize(Archive& ar)
{
    ClassC::serialize(ar);
    m_tag.serialize(ar);
}

void StructC::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_tag", &StructC::m_tag);
}

int UnionC::getKindKeywordId() const
{
    return parsing::kKwUnion;
}

String TemplateClassC::toString() const
{
    StringBuffer out;
    out.append(getKindKeyword());
    appendTokenText(out, *this, m_name);
    // An argument object nearly always exists, so the count decides whether the template part is
    // written; with no arguments it is left out entirely.
    if (m_templateArguments && m_templateArguments->getCount() > 0) {
        out.append(" template<");
        out.append(m_templateArguments->getText(getDictionary()));
        out.append(">");
    }
    appendTokenText(out, *this, m_qualifiers);
    appendTokenText(out, *this, m_other);
    appendBaseAndInterfaces(out);
    return out.toString();
}

void TemplateClassC::serialize(Archive& ar)
{
    ClassC::serialize(ar);
    // The arguments are stored in place with no mark for a missing object, so one must exist in
    // both directions. A class without any stores a new, empty one.
    if (!m_templateArguments)
        m_templateArguments = make<TemplateArgumentsC>();
    m_templateArguments->serialize(ar);
}

void TemplateClassC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_templateArguments", "TemplateArgumentsC", &TemplateClassC::m_templateArguments);
}

// --- SynchronizedBlockC -----------------------------------------------------------------------

String SynchronizedBlockC::toString() const
{
    return getKeywordText(parsing::kKwSynchronized) + "(" + renderText(m_exp.get()) + ")";
}

void SynchronizedBlockC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    BlockC::setParent(parent, dictionary);
    // The expression gets the outer parent, not this block. setExpression passes nothing on, so an
    // expression set after this call has no parent or dictionary from here until setParent runs
    // again.
    passParent(m_exp.get(), parent, dictionary);
}

void SynchronizedBlockC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_exp", "ExpressionC", &SynchronizedBlockC::m_exp);
}

// --- UnknownAsm -------------------------------------------------------------------------------

void UnknownAsm::addParam(Token param)
{
    if (!m_params)
        m_params = make<TokenArray>();
    m_params->add(param);
}

void UnknownAsm::addParams(const TokenArray& tokens)
{
    std::vector<Token> run;
    // Ends one operand. For "eax, [ebx+4]" the comma flushes the single token eax as it is, and
    // the final flush turns the five tokens of "[ebx+4]" into one group. That group lives in the
    // dictionary, so the line needs its dictionary before operands of several tokens are added.
    const auto flush = [&] {
        if (run.size() == 1)
            addParam(run.front());
        else if (run.size() > 1 && m_d)
            addParam(m_d->addTokenGroup(run, 0));
        run.clear();
    };
    for (const Token t : tokens) {
        if (t.isOperator(parsing::kOpComma))
            flush();
        else
            run.push_back(t);
    }
    // No comma follows the last operand, so it is flushed here.
    flush();
}

String UnknownAsm::toString() const
{
    String line = tokenToString(m_name);
    // Pads with blanks up to the column and leaves a line that already reaches it unchanged. "mov"
    // gets 5 blanks to reach 8; with "eax, [ebx+4]" the line is 20 long, and 12 more bring the
    // comment to 32.
    const auto padTo = [&line](int column) {
        const auto length = static_cast<int>(line.length());
        if (length < column)
            line = line + String(std::string(static_cast<std::size_t>(column - length), ' '));
    };
    padTo(kOperandColumn);
    StringBuffer operands;
    if (m_params) {
        for (int i = 0; i < m_params->getCount(); ++i) {
            if (i > 0)
                operands.append(", ");
            operands.append(tokenToString(m_params->get(i)));
        }
    }
    line = line + operands.toString();
    if (m_comment) {
        padTo(kCommentColumn);
        line = line + "; " + tokensToString(*m_comment);
    }
    return line;
}

void UnknownAsm::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_name", &UnknownAsm::m_name);
    fields.addObject("m_params", "TokenArray", &UnknownAsm::m_params);
    fields.addObject("m_comment", "TokenArray", &UnknownAsm::m_comment);
}

void registerClassClasses()
{
    registerClass<ClassC>();
    registerClass<InterfaceC>();
    registerClass<AnnotationTypeC>();
    registerClass<RecordC>();
    registerClass<EnumClassC>();
    registerClass<StructC>();
    registerClass<UnionC>();
    registerClass<TemplateClassC>();
    registerClass<SynchronizedBlockC>();
    registerClass<UnknownAsm>();
}

} // namespace olv::codemodel

// These match the extern template lines of the header, so the class records are instantiated here
// and not in each file that includes it. A new class needs both lines and a call in
// registerClassClasses.
template class olv::ClassRecord<olv::codemodel::ClassC>;
template class olv::ClassRecord<olv::codemodel::InterfaceC>;
template class olv::ClassRecord<olv::codemodel::AnnotationTypeC>;
template class olv::ClassRecord<olv::codemodel::RecordC>;
template class olv::ClassRecord<olv::codemodel::EnumClassC>;
template class olv::ClassRecord<olv::codemodel::StructC>;
template class olv::ClassRecord<olv::codemodel::UnionC>;
template class olv::ClassRecord<olv::codemodel::TemplateClassC>;
template class olv::ClassRecord<olv::codemodel::SynchronizedBlockC>;
template class olv::ClassRecord<olv::codemodel::UnknownAsm>;
