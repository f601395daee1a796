/*
 * Derives field records from markup in two ways. For a DTD, one pass over the tree indexes the
 * entities by name and a second turns element declarations into records, following parameter
 * entities to the attribute lists they stand for and keeping a list's record for its next use. For
 * a document element, the record is inferred from its attributes and child elements. The class
 * view tries the declarations first and falls back to the element. The parsed tree must outlive
 * the builder, which holds plain pointers into it.
 */
#include "languages/xml/DtdSchemaBuilder.h"

#include "languages/xml/XmlModel.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace olv::languages {

namespace {

// Bounds the descent through lists and entities. Entities that name each other in a ring are not
// remembered the way lists are, so for them this count is what ends the recursion.
constexpr int kMaxListDepth = 64;

class SchemaBuilder {
public:
    explicit SchemaBuilder(codemodel::ObjectBlock& result) : m_result(result) {}

    // The entities of the tree by name, the first declaration of a name holding.
    void indexEntities(Object* object)
    {
        if (auto* entity = asKindOf<EntityDef>(object)) {
            const String name = entity->tokenToString(entity->getName());
            m_entities.try_emplace(name.str(), entity);
            return;
        }
        if (auto* block = asKindOf<codemodel::ObjectBlock>(object))
            for (int i = 0; i < block->getChildCount(); ++i)
                indexEntities(block->getChild(i));
    }

    void walk(Object* object)
    {
        if (auto* element = asKindOf<ElementDef>(object)) {
            addElement(*element);
            return;
        }
        if (auto* block = asKindOf<codemodel::ObjectBlock>(object)) {
            for (int i = 0; i < block->getChildCount(); ++i)
                walk(block->getChild(i));
            return;
        }
        if (auto* vector = asKindOf<VectorObject>(object))
            for (const Ref<Object>& item : vector->items())
                walk(item.get());
    }

private:
    static Ref<TypeBase> stringType() { return TypeBase::getBasicType("String"); }

    // Maps the type code to a field type and the default code to the not-null flag. For example,
    // type 3 with default 2 gives a string field flagged kFieldPrimary and kFieldNotNull, 0x20 |
    // 0x01 = 0x21, while type 5 gives a vector of "Object".
    static Ref<ClassFieldInfo> fieldOf(const AttributeDef& attribute)
    {
        Ref<TypeBase> type;
        int flags = 0;
        switch (attribute.getType()) {
        case 3:
            type = stringType();
            flags = kFieldPrimary;
            break;
        case 4:
        case 6:
            type = make<TypeObject>();
            break;
        case 5:
        case 7:
            type = make<TypeObject>(BasicType::Vector, "Object");
            break;
        default:
            type = stringType();
            break;
        }
        if (attribute.getDefaultValue() == 2)
            flags |= kFieldNotNull;
        else if (attribute.getDefaultValue() == 3)
            flags &= ~kFieldNotNull;
        return make<ClassFieldInfo>(attribute.tokenToString(attribute.getName()), type, flags);
    }

    // An attribute declared twice for one element is the first declaration's, as XML reads it.
    static void addFirst(ObjectFields& record, Ref<ClassFieldInfo> field)
    {
        if (record.findFieldIndex(field->getName().view()) < 0)
            record.addField(std::move(field));
    }
    static void addAllFirst(ObjectFields& record, const ObjectFields& fields)
    {
        // The new fields are gathered apart and added in one call. Testing against the record
        // alone is enough: a list's own record was filled through the same first-wins checks and
        // has no name twice.
        ObjectFields fresh;
        for (int i = 0; i < fields.getFieldCount(); ++i)
            if (record.findFieldIndex(fields.getField(i)->getName().view()) < 0)
                fresh.addField(Ref<ClassFieldInfo>(fields.getField(i)));
        record.addAllFields(fresh);
    }

    // The fields of an element's or a list's definitions into the record.
    void addFields(Object& holder, ObjectFields& record, int depth)
    {
        const Ref<VectorObject> children = asKindOf<ObjectCollection>(&holder)
                                               ? asKindOf<ObjectCollection>(&holder)->getChildren()
                                               : nullptr;
        if (!children)
            return;
        // The children are taken in order, which lets the first declaration win when a direct
        // attribute and one from a list share a name.
        for (const Ref<Object>& child : children->items()) {
            if (auto* attribute = asKindOf<AttributeDef>(child.get())) {
                addFirst(record, fieldOf(*attribute));
            } else if (auto* list = asKindOf<EntityAttrListDef>(child.get())) {
                if (const ObjectFields* fields = listRecord(*list, depth + 1))
                    addAllFirst(record, *fields);
            } else if (auto* entity = asKindOf<EntityDef>(child.get())) {
                addReferenced(*entity, record, depth + 1);
            }
        }
    }

    // An entity of references only ("%role.attrib;") gives the fields of the lists it names.
    void addReferenced(const EntityDef& entity, ObjectFields& record, int depth)
    {
        const TokenDictionary* d = entity.getDictionary();
        if (!d || depth > kMaxListDepth || !entity.getValue().isGroup())
            return;
        for (const Token item : d->getGroupTokens(entity.getValue())) {
            const std::span<const Token> parts = d->getGroupTokens(item);
            // The first item that is not a "%" reference ends the reading; fields from the
            // references before it stay in the record.
            if (parts.size() < 2 || !parts[0].isOperator() || d->getText(parts[0]) != "%")
                return;
            const auto found = m_entities.find(d->toString(parts[1]).str());
            if (found == m_entities.end())
                continue;
            if (auto* list = asKindOf<EntityAttrListDef>(found->second)) {
                if (const ObjectFields* fields = listRecord(*list, depth + 1))
                    addAllFirst(record, *fields);
            } else {
                addReferenced(*found->second, record, depth + 1);
            }
        }
    }

    const ObjectFields* listRecord(EntityAttrListDef& list, int depth)
    {
        const auto found = m_lists.find(&list);
        if (found != m_lists.end())
            return found->second.get(); // none while it is being built: a list inside itself
        if (depth > kMaxListDepth)
            return nullptr;
        // The empty entry marks the list as under way. If the list names itself, the inner call
        // finds this entry and gets null instead of recursing again.
        m_lists[&list] = nullptr;
        auto record = make<ObjectFields>(list.tokenToString(list.getName()));
        addFields(list, *record, depth);
        // The entry is looked up again by key, because building the fields may have added other
        // lists to the map and rehashed it.
        m_lists[&list] = record;
        return record.get();
    }

    void addElement(ElementDef& element)
    {
        const TokenDictionary* d = element.getDictionary();
        const Token name = element.getName();
        // A group of names is walked token by token; otherwise the span covers the one local
        // `name`. A group of the tokens a, | and b gives two records, one for a and one for b.
        const std::span<const Token> names = d && name.isGroup() && d->getGroupType(name) != kGroupName
                                                 ? d->getGroupTokens(name)
                                                 : std::span<const Token>(&name, 1);
        Ref<ObjectFields> first;
        for (const Token each : names) {
            if (d && each.isOperator())
                continue; // the "|" between the names
            auto record = make<ObjectFields>(element.tokenToString(each));
            if (!first) {
                // The definitions are read for the first name alone; later names copy its fields,
                // so the records agree.
                addFields(element, *record, 0);
                first = record;
            } else {
                record->addAllFields(*first);
            }
            m_result.addChild(record.get());
        }
    }

    codemodel::ObjectBlock& m_result;
    std::unordered_map<const EntityAttrListDef*, Ref<ObjectFields>> m_lists;
    std::unordered_map<std::string, EntityDef*> m_entities;
};

} // namespace

Ref<codemodel::ObjectBlock> buildRecordDeclaration(Object* object)
{
    auto result = make<codemodel::ObjectBlock>();
    SchemaBuilder builder(*result);
    // The index must be complete before the walk: an element may name an entity that stands later
    // in the tree, and without its entry those fields would be missing.
    builder.indexEntities(object);
    builder.walk(object);
    return result->getChildCount() > 0 ? result : nullptr;
}

namespace {

// An element that stands for data: a start tag with its content, or an empty one.
XmlElement* dataElement(Object* object)
{
    auto* element = asKindOf<XmlElement>(object);
    return element &&
                   (element->getType() == XmlElement::kStartTag || element->getType() == XmlElement::kEmpty)
               ? element
               : nullptr;
}

bool hasChildElement(const XmlElement& element)
{
    for (int i = 0; i < element.getChildCount(); ++i)
        if (dataElement(element.getChild(i)))
            return true;
    return false;
}

} // namespace

Ref<ObjectFields> buildElementRecord(Object* object)
{
    XmlElement* element = dataElement(object);
    if (!element)
        return nullptr;
    // One entry per name, in the order first met. Types are settled after the children have been
    // read, since a later child can still turn a field into a vector.
    struct Field {
        String name;
        String objectClass; // empty for a string
        bool repeated = false;
    };
    std::vector<Field> fields;
    const auto find = [&](const String& name) {
        return std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return f.name == name; });
    };
    // Attributes come first and share the name table with the children: an element with an id
    // attribute and an id child ends with one id field, a vector of strings.
    for (int i = 0; i < element->getPropertyCount(); ++i) {
        auto* attribute = asKindOf<XmlAttribute>(element->getProperty(i));
        const String name = attribute ? attribute->tokenToString(attribute->getName()) : String();
        if (!name.isEmpty() && name != "xmlns" && !name.startsWith("xmlns:") && find(name) == fields.end())
            fields.push_back({name, String(), false});
    }
    for (int i = 0; i < element->getChildCount(); ++i) {
        XmlElement* child = dataElement(element->getChild(i));
        const String name = child ? child->toString() : String();
        if (name.isEmpty())
            continue;
        // Only the flag changes here; the item type stays the one the first entry of this name
        // gave.
        if (const auto known = find(name); known != fields.end()) {
            known->repeated = true;
            continue;
        }
        const bool nested = child->getPropertyCount() > 0 || hasChildElement(*child);
        fields.push_back({name, nested ? name : String(), false});
    }
    auto record = make<ObjectFields>(element->toString());
    // An element with an attribute x, two b children holding text and a c child with an attribute
    // of its own gives x as a string, b as a vector of "String" and c as an object of class "c".
    for (const Field& field : fields) {
        Ref<TypeBase> type;
        if (field.repeated)
            type = make<TypeObject>(BasicType::Vector,
                                    field.objectClass.isEmpty() ? "String" : field.objectClass);
        else if (!field.objectClass.isEmpty())
            type = make<TypeObject>(BasicType::Object, field.objectClass);
        else
            type = TypeBase::getBasicType("String");
        record->addField(make<ClassFieldInfo>(field.name, type, 0));
    }
    return record;
}

Ref<Object> buildClassView(Object* object, const String& title)
{
    const Ref<codemodel::ObjectBlock> declared = buildRecordDeclaration(object);
    if (!declared)
        return buildElementRecord(object);
    if (declared->getChildCount() == 1)
        return Ref<Object>(declared->getChild(0));
    auto records = make<ObjectVector>(title);
    // The vector takes its own Ref to each record, so the records outlast `declared`, which ends
    // with this call.
    for (int i = 0; i < declared->getChildCount(); ++i)
        records->add(Ref<Object>(declared->getChild(i)));
    return records;
}

} // namespace olv::languages
