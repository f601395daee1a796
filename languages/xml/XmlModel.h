// The document tree of HTML, XML, DTD, entity, XSL and CSS files: what ParserXml and ParserDtd
// build, the workspace shows with icons, and the XML formatter prints back. Leaves derive from
// ObjectXml, containers from BlockXml; names, values and text are tokens (single or groups) of
// the document's TokenDictionary, and each node renders as one line of text (toString).
#pragma once

#include "languages/xml/MarkupLayout.h"

#include "codemodel/ParsedDocumentTree.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace olv::languages {

// Group types of the token groups the XML reader makes, which the renderers and the formatter
// read back.
enum XmlGroupType : int {
    kGroupList = 22,     // "(" ... ")": the items without the parentheses
    kGroupName = 25,     // a name with "." "-" or ":" parts, or a parameter-entity reference
    kGroupUnquoted = 26, // an attribute value of several tokens written without quotes
    kGroupQuoted = 28,   // a quoted string, its quotes included
    kGroupEntity = 29,   // an entity reference in text: "&", the name, ";"
    kGroupComment = 30,  // a comment from "<!--" through "-->"; the raw content of a script
};

class ObjectXml : public Extends<ObjectXml, codemodel::ObjectTokenized> {
public:
    static constexpr const char* s_className = "ObjectXml";
};

class BlockXml : public Extends<BlockXml, codemodel::ObjectBlock> {
public:
    static constexpr const char* s_className = "BlockXml";
};

// A container with attributes (XmlAttribute objects), shown as its properties.
class PropBlockXml : public Extends<PropBlockXml, BlockXml> {
public:
    static constexpr const char* s_className = "PropBlockXml";

    void addProperty(Object* object);
    // An attribute as the parser reads it: its XmlAttribute is made when the properties are
    // first asked for (most are never shown), in the order of every property added.
    void addAttribute(Token name, Token value);
    // Attributes read together: names and values in turn.
    void addAttributes(std::span<const Token> namesAndValues);
    int getPropertyCount() const;
    Object* getProperty(int index) const;
    bool hasProperties() override;
    Ref<VectorObject> getProperties() override;
    void setParent(codemodel::ObjectTokenized* parent, TokenDictionary* dictionary) override;
    void serialize(Archive& ar) override;

    static void declareFields(ObjectFields& fields);

protected:
    // The properties, the attributes read but not yet made first made.
    ObjectGroup* props() const;

private:
    mutable Ref<ObjectGroup> m_props;
    // Name and value of each attribute read before any property was made; not changed once
    // the tree is built, so that threads reading the tree may make the objects.
    std::vector<Token> m_written;
    mutable std::atomic<bool> m_made{false};
};

// The top of a parsed file, named after it. It saves the document's dictionary ahead of the
// tree and hands it to every node when loaded, as a file block does.
class HtmlDocument : public Extends<HtmlDocument, PropBlockXml> {
public:
    static constexpr const char* s_className = "HtmlDocument";

    HtmlDocument() = default;
    explicit HtmlDocument(String document) : m_document(std::move(document)) {}

    const String& getDocument() const { return m_document; }
    String toString() const override { return m_document; }
    void serialize(Archive& ar) override;

    // The tokenized text the tree was read from and how it was written (MarkupLayout.h), which
    // the formatter and its guard read; none for a tree loaded from an archive. Not saved.
    TokenizeObject* getSource() const { return m_source.get(); }
    const MarkupLayout* getLayout() const { return m_layout.get(); }
    void setSource(Ref<TokenizeObject> source, std::shared_ptr<MarkupLayout> layout)
    {
        m_source = std::move(source);
        m_layout = std::move(layout);
    }

    static void declareFields(ObjectFields& fields);

private:
    String m_document;
    Ref<TokenizeObject> m_source;
    std::shared_ptr<MarkupLayout> m_layout;
};

// The document that holds the node (the node itself when it is one), by its parents; none for
// a node of no document.
HtmlDocument* findDocument(Object* node);

class XmlElement : public Extends<XmlElement, PropBlockXml> {
public:
    static constexpr const char* s_className = "XmlElement";
    // Kinds, and the text put before the tag.
    static constexpr std::uint8_t kStartTag = 0;              // may hold content
    static constexpr std::uint8_t kProcessingInstruction = 1; // "?"
    static constexpr std::uint8_t kDeclaration = 2;           // "!": after "<!", or a "<![" section
    static constexpr std::uint8_t kStrayEndTag = 3;           // "/": an end tag that closed nothing
    static constexpr std::uint8_t kEmpty = 4;                 // "<x/>", or a void element of HTML

    XmlElement() = default;
    explicit XmlElement(std::uint8_t type) : m_type(type) {}

    Token getTag() const { return m_tag; }
    void setTag(Token tag) { m_tag = tag; }
    std::uint8_t getType() const { return m_type; }
    void setType(std::uint8_t type) { m_type = type; }
    // A declaration (a DOCTYPE with its internal subset) as written, from its keyword through
    // its ">": what an XML document prints back.
    Token getSource() const { return m_source; }
    void setSource(Token source) { m_source = source; }
    String toString() const override;

    static void declareFields(ObjectFields& fields);

private:
    Token m_tag;
    std::uint8_t m_type = kStartTag;
    Token m_source;
};

class ElementContentDef;

// An ELEMENT declaration: the declared name (a name or a group of alternatives) holding its
// content model as its only child.
class ElementDef : public Extends<ElementDef, BlockXml> {
public:
    static constexpr const char* s_className = "ElementDef";
    static constexpr std::uint8_t kStartOmissible = 1;
    static constexpr std::uint8_t kEndOmissible = 2;

    Token getName() const { return m_name; }
    void setName(Token name) { m_name = name; }
    ElementContentDef* getContent() const { return m_content.get(); }
    // Stores the content model and makes it the only child.
    void setContent(Ref<ElementContentDef> content);
    std::uint8_t getFlags() const { return m_flags; }
    // SGML's "O" (either case) marks the start or the end tag as omissible.
    void setOmissionFlags(Token start, Token end);
    String toString() const override { return tokenToString(m_name); }

    static void declareFields(ObjectFields& fields);

private:
    Token m_name;
    Ref<ElementContentDef> m_content;
    std::uint8_t m_flags = 0;
};

// A content model: its kind (bits 0-3: 0 ANY, 1 EMPTY, 3 the model in m_content), the
// model's occurrence (bits 4-7: 0 none, 1 "?", 2 "+", 3 "*") and the sign of an SGML
// inclusion or exclusion group (bits 8-11: 1 "+", 2 "-").
class ElementContentDef : public Extends<ElementContentDef, ObjectXml> {
public:
    static constexpr const char* s_className = "ElementContentDef";
    static constexpr int kAny = 0, kEmpty = 1, kModel = 3;

    Token getModel() const { return m_content; }
    Token getExclusion() const { return m_exclusion; }
    std::uint32_t getBitField() const { return m_bitField; }
    int getContentKind() const { return static_cast<int>(m_bitField & 0xF); }
    int getOccurrence() const { return static_cast<int>((m_bitField >> 4) & 0xF); }
    int getExclusionSign() const { return static_cast<int>((m_bitField >> 8) & 0xF); }
    void setContentKind(int kind)
    {
        m_bitField = (m_bitField & ~0xFu) | (static_cast<std::uint32_t>(kind) & 0xF);
    }
    void setModel(Token model);
    void setOccurrence(int occurrence);
    void setExclusion(Token group, int sign);
    String toString() const override;

    static void declareFields(ObjectFields& fields);

private:
    Token m_content;
    Token m_exclusion;
    std::uint32_t m_bitField = kEmpty;
};

class EntityDef : public Extends<EntityDef, ObjectXml> {
public:
    static constexpr const char* s_className = "EntityDef";

    Token getName() const { return m_name; }
    void setName(Token name) { m_name = name; }
    Token getValue() const { return m_value; }
    void setValue(Token value) { m_value = value; }
    Token getPublic() const { return m_public; }
    void setPublic(Token id) { m_public = id; }
    String toString() const override;

    static void declareFields(ObjectFields& fields);

protected:
    Token m_name;
    Token m_value;
    Token m_public;
};

class EntityPublicDef : public Extends<EntityPublicDef, EntityDef> {
public:
    static constexpr const char* s_className = "EntityPublicDef";
    String toString() const override;
};

class EntitySystemDef : public Extends<EntitySystemDef, EntityDef> {
public:
    static constexpr const char* s_className = "EntitySystemDef";
    String toString() const override;
};

class EntityNameDef : public Extends<EntityNameDef, EntityDef> {
public:
    static constexpr const char* s_className = "EntityNameDef";
    String toString() const override;
};

class EntityValueDef : public Extends<EntityValueDef, EntityDef> {
public:
    static constexpr const char* s_className = "EntityValueDef";
    String toString() const override;
};

// An ATTLIST declaration's attributes, or a parameter entity standing for such a list; one
// list may be shared by several elements.
class EntityAttrListDef : public Extends<EntityAttrListDef, EntityDef> {
public:
    static constexpr const char* s_className = "EntityAttrListDef";

    EntityAttrListDef();
    // Lists of lists can be long chains: they are let go from the release loop.
    ~EntityAttrListDef() override;
    // Appends the attribute definition and makes this list its parent.
    void addAttribute(Object* object);
    int getAttributeCount() const { return m_attrs->size(); }
    Object* getAttribute(int index) const { return m_attrs->get(index); }
    bool hasChildren() override { return !m_attrs->isEmpty(); }
    Ref<VectorObject> getChildren() override { return m_attrs; }
    String toString() const override { return tokenToString(m_name); }
    void setParent(codemodel::ObjectTokenized* parent, TokenDictionary* dictionary) override;

    static void declareFields(ObjectFields& fields);

private:
    Ref<VectorObject> m_attrs;
};

// One attribute of an ATTLIST: its name, type and default.
class AttributeDef : public Extends<AttributeDef, ObjectXml> {
public:
    static constexpr const char* s_className = "AttributeDef";
    // m_type: 1 a parameter entity naming no value group, 2 CDATA, 3 ID, 4 IDREF, 5 IDREFS,
    // 6 ENTITY, 7 ENTITIES, 8 NMTOKEN, 9 NMTOKENS, 10 NOTATION, 11 an enumeration, 12 NUMBER.
    static constexpr std::uint8_t kTypeEnumeration = 11;
    // m_defaultValue: 1 none given by keyword, 2 REQUIRED, 3 IMPLIED, 4 FIXED.
    static constexpr std::uint8_t kDefaultFixed = 4;

    Token getName() const { return m_name; }
    void setName(Token name) { m_name = name; }
    std::uint8_t getType() const { return m_type; }
    void setType(std::uint8_t type) { m_type = type; }
    std::uint8_t getDefaultValue() const { return m_defaultValue; }
    void setDefaultValue(std::uint8_t value) { m_defaultValue = value; }
    Token getTypeToken() const { return m_typeToken; }
    Token getDefaultValueToken() const { return m_defaultValueToken; }
    // The type becomes 11 (an enumeration) with the flag, else 1.
    void setTypeToken(Token type, bool enumeration);
    // The default kind becomes 4 (FIXED) with the flag, else stays.
    void setDefaultToken(Token value, bool fixed);
    String toString() const override;

    // The lower-case names of the type and default values, by their numbers ("" outside).
    static const char* typeName(int type);
    static const char* defaultName(int value);

    static void declareFields(ObjectFields& fields);

private:
    Token m_name;
    std::uint8_t m_type = 0;
    std::uint8_t m_defaultValue = 0;
    Token m_typeToken;
    Token m_defaultValueToken;
};

// Character data: its tokens as written, entity references as type-29 groups.
class ObjectText : public Extends<ObjectText, ObjectXml> {
public:
    static constexpr const char* s_className = "ObjectText";

    Token getText() const { return m_text; }
    void setText(Token text) { m_text = text; }
    // The text on one line: each run of white space that holds a line end reads as one blank.
    String toString() const override;
    void compact() override;

    static void declareFields(ObjectFields& fields);

private:
    Token m_text;
};

// The raw content of a script element.
class ObjectScript : public Extends<ObjectScript, ObjectText> {
public:
    static constexpr const char* s_className = "ObjectScript";
};

class XmlAttribute : public Extends<XmlAttribute, ObjectXml> {
public:
    static constexpr const char* s_className = "XmlAttribute";

    Token getName() const { return m_name; }
    void setName(Token name) { m_name = name; }
    Token getValue() const { return m_value; }
    void setValue(Token value) { m_value = value; }
    String toString() const override;

    static void declareFields(ObjectFields& fields);

private:
    Token m_name;
    Token m_value;
};

} // namespace olv::languages

extern template class olv::ClassRecord<olv::languages::ObjectXml>;
extern template class olv::ClassRecord<olv::languages::BlockXml>;
extern template class olv::ClassRecord<olv::languages::PropBlockXml>;
extern template class olv::ClassRecord<olv::languages::HtmlDocument>;
extern template class olv::ClassRecord<olv::languages::XmlElement>;
extern template class olv::ClassRecord<olv::languages::ElementDef>;
extern template class olv::ClassRecord<olv::languages::ElementContentDef>;
extern template class olv::ClassRecord<olv::languages::EntityDef>;
extern template class olv::ClassRecord<olv::languages::EntityPublicDef>;
extern template class olv::ClassRecord<olv::languages::EntitySystemDef>;
extern template class olv::ClassRecord<olv::languages::EntityNameDef>;
extern template class olv::ClassRecord<olv::languages::EntityValueDef>;
extern template class olv::ClassRecord<olv::languages::EntityAttrListDef>;
extern template class olv::ClassRecord<olv::languages::AttributeDef>;
extern template class olv::ClassRecord<olv::languages::ObjectText>;
extern template class olv::ClassRecord<olv::languages::ObjectScript>;
extern template class olv::ClassRecord<olv::languages::XmlAttribute>;
