/*
 * Implements the nodes of the markup tree: how they hold attributes, pass on parent and
 * dictionary, render themselves as text and name their fields for storage. A node's attributes
 * start as a flat run of name and value tokens and become objects only when something asks for
 * them, through props(). Once that group exists, additions go to it and the flat run is no longer
 * extended. Making the group is guarded for concurrent readers; the setters and add methods take
 * no lock of their own.
 */
#include "languages/xml/XmlModel.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/DeferredRelease.h"

#include <array>
#include <mutex>

namespace olv::languages {

using codemodel::ObjectTokenized;

// --- PropBlockXml and HtmlDocument ---------------------------------------------------------

namespace {

// Makes the attributes of trees read by several threads once.
std::mutex& attributesMutex()
{
    // One mutex serves the nodes of every tree, which keeps a lock out of each node. It is held
    // only while one node's attributes are made, and readers of finished attributes do not take
    // it.
    static std::mutex mutex;
    return mutex;
}

} // namespace

// Returns the attribute group, building it from m_written on the first call. With nothing written
// it returns m_props as it stands, which is null unless addProperty made a group. m_written keeps
// its tokens afterwards, so m_made, not an empty m_written, tells that the work is done.
ObjectGroup* PropBlockXml::props() const
{
    if (m_written.empty() || m_made.load(std::memory_order_acquire))
        return m_props.get();
    const std::lock_guard lock(attributesMutex());
    // Another thread may have built the group between the first test and the lock, so the flag is
    // read again. Relaxed order is enough here because the mutex already orders the two threads.
    if (!m_made.load(std::memory_order_relaxed)) {
        auto* self = const_cast<PropBlockXml*>(this);
        auto group = make<ObjectGroup>();
        // Takes tokens in pairs: four tokens give attributes at i = 0 and i = 2. The bound i + 1
        // leaves out a last name that has no value slot.
        for (std::size_t i = 0; i + 1 < m_written.size(); i += 2) {
            auto attribute = make<XmlAttribute>();
            attribute->setDictionary(getDictionary());
            attribute->setName(m_written[i]);
            attribute->setValue(m_written[i + 1]);
            attribute->linkParent(self);
            group->add(Ref<Object>(attribute));
        }
        // The group is filled before it is stored, and stored before the flag is released. A
        // reader that sees m_made true without the lock therefore sees the whole group; setting
        // the flag earlier would expose a missing one.
        m_props = std::move(group);
        m_made.store(true, std::memory_order_release);
    }
    return m_props.get();
}

// Adds an object as a property; null is ignored.
void PropBlockXml::addProperty(Object* object)
{
    if (!object)
        return;
    // Attributes still held as tokens are made first, so that they keep their place ahead of the
    // new one. A group is created here only if there were none.
    props();
    if (!m_props)
        m_props = make<ObjectGroup>();
    m_props->add(Ref<Object>(object));
    // An object that already has a parent keeps it; only an unattached one is linked to this node.
    if (auto* tokenized = asKindOf<ObjectTokenized>(object))
        if (!tokenized->getParent())
            tokenized->linkParent(this);
}

// While no group exists, an attribute costs two tokens in m_written. Once there is one, props() no
// longer reads new tokens from m_written, so the attribute must be made at once and added to the
// group.
void PropBlockXml::addAttribute(Token name, Token value)
{
    if (m_props) {
        auto attribute = make<XmlAttribute>();
        attribute->setDictionary(getDictionary());
        attribute->setName(name);
        attribute->setValue(value);
        addProperty(attribute.get());
        return;
    }
    m_written.push_back(name);
    m_written.push_back(value);
}

// Appends a whole start tag's attributes in one step when they can stay tokens. An odd count goes
// pair by pair instead, which drops the unpaired last token and keeps m_written even: five tokens
// add two attributes.
void PropBlockXml::addAttributes(std::span<const Token> namesAndValues)
{
    if (m_props || namesAndValues.size() % 2 != 0) {
        for (std::size_t i = 0; i + 1 < namesAndValues.size(); i += 2)
            addAttribute(namesAndValues[i], namesAndValues[i + 1]);
        return;
    }
    m_written.insert(m_written.end(), namesAndValues.begin(), namesAndValues.end());
}

// Counts without making the objects: six written tokens are three properties. After the group is
// made its own size counts, since later additions are found only there.
int PropBlockXml::getPropertyCount() const
{
    if (!m_written.empty() && !m_made.load(std::memory_order_acquire))
        return static_cast<int>(m_written.size() / 2);
    return m_props ? m_props->size() : 0;
}

bool PropBlockXml::hasProperties()
{
    // What shows the node shows its properties: they are made now.
    const ObjectGroup* group = props();
    return group && group->size() > 0;
}

// An index below 0 or past the end gives null, as does a node without attributes.
Object* PropBlockXml::getProperty(int index) const
{
    const ObjectGroup* group = props();
    return group && index >= 0 && index < group->size() ? group->get(index) : nullptr;
}

// Without a group the caller gets a new empty vector that is not tied to the node, so adding to it
// does not add a property.
Ref<VectorObject> PropBlockXml::getProperties()
{
    const ObjectGroup* group = props();
    return group ? group->getChildren() : make<VectorObject>();
}

// Does nothing when neither link changes, which spares the walk over the properties. It looks at
// m_props directly so as not to force the objects into being: attributes still held as tokens take
// the node's dictionary and parent when props() makes them.
void PropBlockXml::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    if (getParent() == parent && getDictionary() == dictionary)
        return;
    BlockXml::setParent(parent, dictionary);
    if (m_props)
        for (const Ref<Object>& property : m_props->items())
            passParent(property.get(), this, dictionary);
}

void PropBlockXml::serialize(Archive& ar)
{
    // The stored form holds the attribute objects.
    props();
    BlockXml::serialize(ar);
}

void PropBlockXml::declareFields(ObjectFields& fields)
{
    // m_written has no entry here, so attributes reach storage only because serialize calls
    // props() beforehand.
    fields.addObject("m_props", "Object", &PropBlockXml::m_props);
}

void HtmlDocument::serialize(Archive& ar)
{
    // As in PropBlockXml, attributes must be objects before the fields are written.
    props();
    serializeTreeTop(ar);
}

void HtmlDocument::declareFields(ObjectFields& fields)
{
    fields.addString("m_document", &HtmlDocument::m_document);
}

// Climbs from the node itself, so a document finds itself. The result is null when the climb ends
// without meeting one.
HtmlDocument* findDocument(Object* node)
{
    auto* tokenized = asKindOf<ObjectTokenized>(node);
    // Parent links are weak and finite, but a damaged tree is not walked for ever.
    for (int steps = 0; tokenized && !asKindOf<HtmlDocument>(tokenized) && steps < 1000000; ++steps)
        tokenized = tokenized->getParent();
    return asKindOf<HtmlDocument>(tokenized);
}

// --- XmlElement ----------------------------------------------------------------------------

String XmlElement::toString() const
{
    // Indexed by m_type, so the order is fixed by the numbers of the kinds. An element of kind 3
    // with the tag BR reads "/BR", kinds 0 and 4 show the bare tag, and 5 or more gives "Error".
    static constexpr std::array<const char*, 5> kPrefixes = {"", "?", "!", "/", ""};
    if (m_type >= kPrefixes.size())
        return "Error";
    return String(kPrefixes[m_type]) + tokenToString(m_tag);
}

void XmlElement::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_tag", &XmlElement::m_tag);
    fields.addByte("m_type", &XmlElement::m_type);
    addTokenField(fields, "m_source", &XmlElement::m_source);
}

// --- Element declarations ------------------------------------------------------------------

void ElementDef::setContent(Ref<ElementContentDef> content)
{
    // The old content is unlinked while m_content still holds it; after the assignment this node
    // would have no reference left to remove it by. Null content just leaves the element without
    // any.
    if (m_content)
        removeChild(m_content.get());
    m_content = std::move(content);
    if (m_content)
        addChild(m_content.get());
}

// Sets a flag for each token that reads "O" or "o". Any other token leaves its flag as it was, so
// calls can add flags but not clear them.
void ElementDef::setOmissionFlags(Token start, Token end)
{
    const auto omissible = [this](Token t) {
        const String text = tokenToString(t);
        return text == "O" || text == "o";
    };
    if (omissible(start))
        m_flags |= kStartOmissible;
    if (omissible(end))
        m_flags |= kEndOmissible;
}

void ElementDef::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_name", &ElementDef::m_name);
    fields.addObject("m_content", "ElementContentDef", &ElementDef::m_content);
    fields.addByte("m_flags", &ElementDef::m_flags);
}

void ElementContentDef::setModel(Token model)
{
    m_content = model;
    setContentKind(kModel);
}

// Keeps the occurrence in bits 4 to 7 and leaves the other bits alone. An occurrence of 2 is
// stored as 0x20 and shown as "+"; only the low four bits of the argument count, so 18 would be
// stored as 2 too.
void ElementContentDef::setOccurrence(int occurrence)
{
    m_bitField = (m_bitField & ~0xF0u) | ((static_cast<std::uint32_t>(occurrence) & 0xF) << 4);
}

// The sign sits in bits 8 to 11: 1 becomes 0x100 and is shown as " +", 2 becomes 0x200 and is
// shown as " -".
void ElementContentDef::setExclusion(Token group, int sign)
{
    m_exclusion = group;
    m_bitField = (m_bitField & ~0xF00u) | ((static_cast<std::uint32_t>(sign) & 0xF) << 8);
}

// A model A with occurrence 3 reads "Content = A*"; occurrences beyond the table add no suffix.
// ANY and EMPTY leave m_content out, while an exclusion group is appended whatever the kind.
String ElementContentDef::toString() const
{
    String text = "Content = ";
    switch (getContentKind()) {
    case kAny:
        text += "ANY";
        break;
    case kEmpty:
        text += "EMPTY";
        break;
    default: {
        static constexpr std::array<const char*, 4> kOccurrences = {"", "?", "+", "*"};
        text += tokenToString(m_content);
        if (getOccurrence() < static_cast<int>(kOccurrences.size()))
            text += kOccurrences[static_cast<std::size_t>(getOccurrence())];
        break;
    }
    }
    if (!m_exclusion.isEmpty()) {
        const int sign = getExclusionSign();
        text += sign == 1 ? " +" : sign == 2 ? " -" : " ???";
        text += tokenToString(m_exclusion);
    }
    return text;
}

void ElementContentDef::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_content", &ElementContentDef::m_content);
    addTokenField(fields, "m_exclusion", &ElementContentDef::m_exclusion);
    // The packed word is stored whole, so moving a bit range in the setters would change the
    // meaning of stored trees.
    fields.addDword("m_bitField", &ElementContentDef::m_bitField);
}

// --- Entities --------------------------------------------------------------------------------

String EntityDef::toString() const
{
    return tokenToString(m_name) + " = " + tokenToString(m_value);
}

void EntityDef::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_name", &EntityDef::m_name);
    addTokenField(fields, "m_value", &EntityDef::m_value);
    addTokenField(fields, "m_public", &EntityDef::m_public);
}

String EntityPublicDef::toString() const
{
    return EntityDef::toString() + " PUBLIC " + tokenToString(m_public);
}

String EntitySystemDef::toString() const
{
    return EntityDef::toString() + " SYSTEM";
}

String EntityNameDef::toString() const
{
    return tokenToString(m_name) + " = " + tokenToString(m_value);
}

String EntityValueDef::toString() const
{
    return tokenToString(m_name) + " = ( " + tokenToString(m_value) + " )";
}

// The vector exists from the start, which lets addAttribute and setParent use it without a null
// test.
EntityAttrListDef::EntityAttrListDef() : m_attrs(make<VectorObject>()) {}

EntityAttrListDef::~EntityAttrListDef()
{
    // Attribute lists can contain further lists, and letting the member's destructor free them
    // would recurse once per level. The vector is handed over for deferred release instead.
    releaseDeferred(m_attrs);
}

// Unlike PropBlockXml::addProperty, this makes the list the parent even of an object that already
// had one.
void EntityAttrListDef::addAttribute(Object* object)
{
    if (!object)
        return;
    m_attrs->add(Ref<Object>(object));
    if (auto* tokenized = asKindOf<ObjectTokenized>(object))
        tokenized->linkParent(this);
}

// Passes the dictionary on to the attributes present now, with this list as their parent. The
// early return saves walking them again when nothing changed.
void EntityAttrListDef::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    if (getParent() == parent && getDictionary() == dictionary)
        return;
    EntityDef::setParent(parent, dictionary);
    for (const Ref<Object>& attribute : m_attrs->items())
        passParent(attribute.get(), this, dictionary);
}

void EntityAttrListDef::declareFields(ObjectFields& fields)
{
    fields.addVector("m_attrs", "Object", &EntityAttrListDef::m_attrs);
}

// --- AttributeDef ----------------------------------------------------------------------------

const char* AttributeDef::typeName(int type)
{
    // The position is the type number that declareFields stores as a byte, so entries must not be
    // moved. Types 0 and 1 have no word, and a number outside the table gives an empty string too.
    static constexpr std::array<const char*, 13> kNames = {
        "",         "",        "cdata",    "id",       "idref",       "idrefs", "entity",
        "entities", "nmtoken", "nmtokens", "notation", "enumeration", "number"};
    return type >= 0 && type < static_cast<int>(kNames.size()) ? kNames[static_cast<std::size_t>(type)] : "";
}

const char* AttributeDef::defaultName(int value)
{
    static constexpr std::array<const char*, 5> kNames = {"", "", "required", "implied", "fixed"};
    return value >= 0 && value < static_cast<int>(kNames.size()) ? kNames[static_cast<std::size_t>(value)]
                                                                 : "";
}

// A type given by a token alone gets number 1, for which typeName has no word; toString then
// relies on the token to show it.
void AttributeDef::setTypeToken(Token type, bool enumeration)
{
    m_typeToken = type;
    m_type = enumeration ? kTypeEnumeration : 1;
}

// Without `fixed` the kind of default stays as set before, and toString shows the token only if
// that kind is not 0.
void AttributeDef::setDefaultToken(Token value, bool fixed)
{
    m_defaultValueToken = value;
    if (fixed)
        m_defaultValue = kDefaultFixed;
}

// Each part appears only if it was set: name n with type 3 and default 2 reads "n = id :
// required". An enumeration's token is put in parentheses.
String AttributeDef::toString() const
{
    String text = tokenToString(m_name);
    if (m_type != 0) {
        text += " = ";
        text += typeName(m_type);
        if (!m_typeToken.isEmpty()) {
            if (m_type == kTypeEnumeration)
                text += " (";
            text += " " + tokenToString(m_typeToken);
            if (m_type == kTypeEnumeration)
                text += " )";
        }
    }
    if (m_defaultValue != 0) {
        text += " : ";
        text += defaultName(m_defaultValue);
        if (!m_defaultValueToken.isEmpty())
            text += " " + tokenToString(m_defaultValueToken);
    }
    return text;
}

void AttributeDef::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_name", &AttributeDef::m_name);
    fields.addByte("m_type", &AttributeDef::m_type);
    fields.addByte("m_defaultValue", &AttributeDef::m_defaultValue);
    addTokenField(fields, "m_typeToken", &AttributeDef::m_typeToken);
    addTokenField(fields, "m_defaultValueToken", &AttributeDef::m_defaultValueToken);
}

// --- Text and attributes ---------------------------------------------------------------------

String ObjectText::toString() const
{
    // The string is kept in a local because `text` is only a view into it and must not outlive it.
    const String written = tokenToString(m_text);
    const std::string_view text = written.view();
    String line;
    line.str().reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            line.str() += c;
            ++i;
            continue;
        }
        // Measures the whole run of blanks and notes whether a line ends in it. A run with a line
        // end shrinks to one space, so "a", CR, LF, two spaces, "b" becomes "a b"; a run within a
        // line, such as indentation between words, is copied unchanged.
        std::size_t end = i;
        bool lineEnd = false;
        while (end < text.size() &&
               (text[end] == ' ' || text[end] == '\t' || text[end] == '\r' || text[end] == '\n')) {
            lineEnd = lineEnd || text[end] == '\r' || text[end] == '\n';
            ++end;
        }
        if (lineEnd)
            line.str() += ' ';
        else
            line.str().append(text.substr(i, end - i));
        // The character at i was a blank, so end is at least i + 1 and the loop moves on.
        i = end;
    }
    return line;
}

void ObjectText::compact()
{
    // The text token is a group held by the dictionary, so a node without one has nothing to
    // compact.
    if (m_d)
        m_d->compactGroup(m_text);
}

void ObjectText::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_text", &ObjectText::m_text);
}

String XmlAttribute::toString() const
{
    String text = tokenToString(m_name);
    // An attribute with an empty value token shows its name alone, without " = ".
    if (!m_value.isEmpty())
        text += " = " + tokenToString(m_value);
    return text;
}

void XmlAttribute::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_name", &XmlAttribute::m_name);
    addTokenField(fields, "m_value", &XmlAttribute::m_value);
}

} // namespace olv::languages

// Explicit instantiations place each model class's record in this translation unit; a class newly
// added to the model needs its line here as well as its registerClass call.
template class olv::ClassRecord<olv::languages::ObjectXml>;
template class olv::ClassRecord<olv::languages::BlockXml>;
template class olv::ClassRecord<olv::languages::PropBlockXml>;
template class olv::ClassRecord<olv::languages::HtmlDocument>;
template class olv::ClassRecord<olv::languages::XmlElement>;
template class olv::ClassRecord<olv::languages::ElementDef>;
template class olv::ClassRecord<olv::languages::ElementContentDef>;
template class olv::ClassRecord<olv::languages::EntityDef>;
template class olv::ClassRecord<olv::languages::EntityPublicDef>;
template class olv::ClassRecord<olv::languages::EntitySystemDef>;
template class olv::ClassRecord<olv::languages::EntityNameDef>;
template class olv::ClassRecord<olv::languages::EntityValueDef>;
template class olv::ClassRecord<olv::languages::EntityAttrListDef>;
template class olv::ClassRecord<olv::languages::AttributeDef>;
template class olv::ClassRecord<olv::languages::ObjectText>;
template class olv::ClassRecord<olv::languages::ObjectScript>;
template class olv::ClassRecord<olv::languages::XmlAttribute>;
