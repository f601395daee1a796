/*
 * Reads the declarations of a document type definition and builds the entity, element and
 * attribute objects they describe. parseDeclaration reads the keyword and hands over to the reader
 * for its kind, which adds what it makes to the current container. These readers take their input
 * through nextDtdToken, which folds references, lists, literals and comments into single group
 * tokens, and mostly through nextInDeclaration, which drops the comments and stops before new
 * markup. Entities and elements are also registered with the XML parser when there is one. Order
 * matters: how a reference in an ATTLIST or ELEMENT is read depends on the entity found under its
 * name at that moment.
 */
#include "languages/xml/ParserDtd.h"

#include "languages/xml/ParserXml.h"

#include "parsing/HtmlTokenizer.h"

#include <vector>

namespace olv::languages {

using namespace parsing;

namespace {

// Markup that a declaration left open ends before.
bool startsMarkup(Token t)
{
    // Tested on a peeked token, which is left unread, so that the markup is still whole for
    // whoever reads it next.
    return t.isOperator(kHtmlLess) || t.isOperator(kHtmlEndTagOpen) || t.isOperator(kHtmlDeclOpen) ||
           t.isOperator(kHtmlCommentOpen) || t.isOperator(kHtmlPiOpen) || t.isOperator(kHtmlSectionOpen);
}

} // namespace

ParserDtd::ParserDtd(ParserXml* parent) : Extends(parent), m_xml(parent), m_reader(parent->getReader()) {}

int ParserDtd::wordOf(Token t) const
{
    return m_xml ? m_xml->wordOf(t) : (t.isKeyword() ? t.getId() : 0);
}

// A reference such as "%name;" is a name group too, so it passes as a name wherever one is
// expected.
bool ParserDtd::isName(Token t) const
{
    return XmlTokenReader::isWord(t) || (t.isGroup() && getDictionary()->getGroupType(t) == kGroupName);
}

// The leading "%" tells a reference from other name groups. The ";" is not asked for, since
// nextDtdToken also builds references without it.
bool ParserDtd::isReference(Token t) const
{
    const std::span<const Token> parts =
        t.isGroup() ? getDictionary()->getGroupTokens(t) : std::span<const Token>();
    return getDictionary()->getGroupType(t) == kGroupName && parts.size() >= 2 &&
           parts.front().isOperator(kHtmlPercent);
}

Token ParserDtd::referenceName(Token reference) const
{
    const std::span<const Token> parts = getDictionary()->getGroupTokens(reference);
    return parts.size() >= 2 ? parts[1] : Token();
}

// The span looks into the dictionary's storage: a caller that adds a group while it still needs
// the items has to copy them first.
std::span<const Token> ParserDtd::itemsOf(Token group) const
{
    return group.isGroup() ? getDictionary()->getGroupTokens(group) : std::span<const Token>();
}

Token ParserDtd::nextDtdToken()
{
    const Token t = m_reader.nextPlain();
    // Only a "%" that touches a word starts a reference: "%name;" becomes one group, while in "%
    // name" the "%" is returned alone, as entityDeclaration expects it.
    if (t.isOperator(kHtmlPercent) && !m_reader.isSpaceNext() &&
        XmlTokenReader::isWord(m_reader.peekPlain())) {
        std::vector<Token> reference{t, m_reader.nextName()};
        if (!m_reader.isSpaceNext() && m_reader.peekPlain().isOperator(kHtmlSemicolon))
            reference.push_back(m_reader.nextPlain());
        return m_reader.internGroup(reference, kGroupName);
    }
    if (XmlTokenReader::isWord(t))
        return m_reader.qualifyName(t);
    // The "(" is already read and is not put in the group; readDtdList leaves out the ")" as well.
    if (t.isOperator(kHtmlOpenParen))
        return readDtdList(1);
    if (t.isOperator(kHtmlQuote) || t.isOperator(kHtmlApostrophe))
        return readLiteral(t, Token());
    if (t.isOperator(kHtmlDashDash))
        return readSgmlComment(t, Token());
    return t;
}

// Nested lists become nested groups: "(a | (b, c))" gives a, "|" and a group of b, "," and c. The
// separators are kept, since alternationOf and the content model need them.
Token ParserDtd::readDtdList(int depth)
{
    std::vector<Token> items;
    for (Token next = m_reader.peekPlain(); !next.isEmpty(); next = m_reader.peekPlain()) {
        // A list ends at its ")"; the ">" or markup it never reached ends it too and stays.
        if (next.isOperator(kHtmlGreater) || startsMarkup(next))
            break;
        if (next.isOperator(kHtmlCloseParen)) {
            m_reader.nextPlain();
            break;
        }
        if (next.isOperator(kHtmlOpenParen) && depth < kMaxListDepth) {
            m_reader.nextPlain();
            items.push_back(readDtdList(depth + 1));
            continue;
        }
        // At the depth limit a "(" is taken as a plain token. Passing it to nextDtdToken would
        // start a new list at depth 1 and lift the limit. The next ")" then ends this list, not
        // the one the "(" seemed to open.
        items.push_back(next.isOperator(kHtmlOpenParen) ? m_reader.nextPlain() : nextDtdToken());
    }
    return getDictionary()->addTokenGroup(items, kGroupList);
}

// The opening quote is already read, and neither quote goes into the group. An empty literal gives
// an empty group, which namesEmptyEntity relies on. Without a closing quote the literal runs to
// the end of the input.
Token ParserDtd::readLiteral(Token quote, Token outer)
{
    // A literal is text to be put into declarations: lists, references, "--" comments and a
    // literal in the other quote inside it are read as in a declaration, but nothing runs past
    // the closing quote (nor past the enclosing literal's).
    std::vector<Token> items;
    for (Token next = m_reader.peekPlain(); !next.isEmpty(); next = m_reader.peekPlain()) {
        if (next == quote) {
            m_reader.nextPlain();
            break;
        }
        // The enclosing literal's quote stays unread, because the outer call must see it to end.
        // In "a 'b" the inner literal holds b and stops before the double quote.
        if (next == outer)
            break;
        if (next.isOperator(kHtmlQuote) || next.isOperator(kHtmlApostrophe)) {
            m_reader.nextPlain();
            items.push_back(outer.isEmpty() ? readLiteral(next, quote) : next);
            continue;
        }
        if (next.isOperator(kHtmlDashDash)) {
            items.push_back(readSgmlComment(m_reader.nextPlain(), quote));
            continue;
        }
        items.push_back(nextDtdToken());
    }
    return getDictionary()->addTokenGroup(items, kGroupQuoted);
}

Token ParserDtd::readSgmlComment(Token opener, Token quote)
{
    // "--" to the next "--" (one "-" after it taken too); the ">" after it stays to end the
    // declaration. Inside a literal the comment also ends before the literal's closing quote.
    std::vector<Token> tokens{opener};
    TokenParser& raw = *m_reader.getRaw();
    // Raw tokens are read rather than grouped ones, so a quote, "(" or "%" inside a comment opens
    // nothing.
    for (Token t = XmlTokenReader::rawAt(raw, 0); !t.isEmpty(); t = XmlTokenReader::rawAt(raw, 0)) {
        if (!quote.isEmpty() && t == quote)
            break;
        raw.nextToken();
        tokens.push_back(t);
        if (t.isOperator(kHtmlDashDash)) {
            if (XmlTokenReader::rawAt(raw, 0).isOperator(kHtmlMinus))
                tokens.push_back(raw.nextToken());
            break;
        }
    }
    return getDictionary()->addTokenGroup(tokens, kGroupComment);
}

// Comments may stand between the parts of a declaration, so the readers skip them here. An empty
// token means the input has ended.
Token ParserDtd::nextNonComment()
{
    for (Token t = nextDtdToken(); !t.isEmpty(); t = nextDtdToken())
        if (getDictionary()->getGroupType(t) != kGroupComment || !t.isGroup())
            return t;
    return Token();
}

// An empty result means that the declaration was left open, and the markup after it is still
// unread. A ">" is different: it is returned and consumed, so callers must check for it and not
// look for it again.
Token ParserDtd::nextInDeclaration()
{
    const Token next = m_reader.peekPlain();
    return next.isEmpty() || startsMarkup(next) ? Token() : nextNonComment();
}

// One declaration may name several elements: "(a | b)" comes back as a group of a and b. Anything
// else that is not a name is returned as read.
Token ParserDtd::nextNameOrAlternation()
{
    const Token t = nextInDeclaration();
    if (isName(t))
        return t;
    const Token names = alternationOf(t);
    return names.isEmpty() ? t : names;
}

// Gives the names alone when the group is names parted by "|", else an empty token. "(a | b | c)"
// gives a group of a, b, c, and "(a)" a group of one; "(a, b)" and "(a |)" give nothing.
Token ParserDtd::alternationOf(Token group) const
{
    const int type = group.isGroup() ? getDictionary()->getGroupType(group) : -1;
    if (type != kGroupList && type != kGroupQuoted)
        return Token();
    std::vector<Token> names;
    bool nameNext = true;
    for (const Token item : itemsOf(group)) {
        if (item.isGroup() && getDictionary()->getGroupType(item) == kGroupComment)
            continue;
        // Names and bars must take turns: where a name is due anything else fails, and where a bar
        // is due only "|" passes.
        if (nameNext != isName(item) || (!nameNext && !item.isOperator(kHtmlBar)))
            return Token();
        if (nameNext)
            names.push_back(item);
        nameNext = !nameNext;
    }
    // A name still due at the end means a trailing "|" or a group without names.
    if (names.empty() || nameNext)
        return Token();
    return getDictionary()->addTokenGroup(names, kGroupList);
}

// Ends after the ">" or before new markup. It must not be called once the ">" is consumed: after
// the last declaration of a subset it would run over the "]" and take the ">" of the DOCTYPE.
void ParserDtd::skipToDeclarationEnd()
{
    for (Token next = m_reader.peekPlain(); !next.isEmpty(); next = m_reader.peekPlain()) {
        if (startsMarkup(next))
            return;
        if (next.isOperator(kHtmlGreater)) {
            m_reader.nextPlain();
            return;
        }
        // Read as a grouped token, so that a ">" inside a literal or a "--" comment is passed over
        // with it.
        nextDtdToken();
    }
}

// The object gets the dictionary its tokens are looked up in, but no place in the tree: the caller
// adds it to its container or owner.
template <class T>
Ref<T> ParserDtd::placed()
{
    auto made = make<T>();
    made->setDictionary(getDictionary());
    return made;
}

Ref<Object> ParserDtd::parseDeclaration()
{
    const Token keyword = m_reader.peekPlain();
    if (keyword.isEmpty())
        return nullptr;
    if (keyword.isOperator(kHtmlGreater) || startsMarkup(keyword)) {
        // "<!>" or "<!" before other markup: a declaration without a word.
        if (keyword.isOperator(kHtmlGreater))
            m_reader.nextPlain();
        auto element = make<XmlElement>(XmlElement::kDeclaration);
        element->setDictionary(getDictionary());
        if (codemodel::ObjectBlock* container = getCurrentContainer())
            container->addChild(element.get());
        return element;
    }
    // Reading the keyword and putting one token back leaves the position at the keyword itself,
    // past what nextPlain skipped before it. otherDeclaration takes the source from there.
    m_reader.nextPlain();
    m_reader.getRaw()->ungetTokens(1);
    m_declarationStart = m_reader.getPosition();
    const Token k = nextDtdToken();
    switch (wordOf(k)) {
    case kHtmlWordEntity:
        return entityDeclaration();
    case kHtmlWordElement:
        return elementDeclaration();
    case kHtmlWordAttlist:
        return attributeListDeclaration();
    // DOCTYPE comes here too, as does a word with no reader of its own.
    default:
        return otherDeclaration(k);
    }
}

Ref<Object> ParserDtd::otherDeclaration(Token keyword)
{
    auto element = make<XmlElement>(XmlElement::kDeclaration);
    element->setDictionary(getDictionary());
    element->setTag(keyword);
    // Added before its parts are read, so the element is already in the tree when the subset of a
    // DOCTYPE is parsed into it.
    if (codemodel::ObjectBlock* container = getCurrentContainer())
        container->addChild(element.get());
    const bool doctype = wordOf(keyword) == kHtmlWordDoctype;
    for (Token next = m_reader.peekPlain(); !next.isEmpty(); next = m_reader.peekPlain()) {
        if (startsMarkup(next))
            break;
        // The internal subset is parsed into this element, and the loop then goes on to the ">"
        // after it. Without an XML parser the "[" is kept as an ordinary value.
        if (doctype && next.isOperator(kHtmlOpenBracket) && m_xml) {
            m_reader.nextPlain();
            m_xml->parseSubset(element.get());
            continue;
        }
        const Token t = nextNonComment();
        if (t.isEmpty())
            break;
        if (t.isOperator(kHtmlGreater)) {
            // The declaration as written, for printing it back unchanged.
            const int end = m_reader.getPosition();
            // The source runs from the keyword through the ">", without the "<!". With the keyword
            // at token 10 and the position at 15 after the ">", tokens 10 to 14 are kept. A
            // declaration that never reaches its ">" gets no source.
            if (const TokenArray* tokens = m_reader.getRaw()->getTokens(); tokens && end > m_declarationStart)
                element->setSource(getDictionary()->addTokenGroup(
                    tokens->tokens().subspan(static_cast<std::size_t>(m_declarationStart),
                                             static_cast<std::size_t>(end - m_declarationStart)),
                    0));
            break;
        }
        // Each part of the declaration becomes a property with a value and no name, in the order
        // written.
        auto value = make<XmlAttribute>();
        value->setDictionary(getDictionary());
        value->setValue(t);
        element->addProperty(value.get());
    }
    return element;
}

Ref<Object> ParserDtd::entityDeclaration()
{
    // The "%" of a parameter entity is dropped: parameter and general entities make the same kinds
    // of objects.
    if (m_reader.peekPlain().isOperator(kHtmlPercent))
        m_reader.nextPlain();
    const Token name = m_reader.nextName();
    const Token t = nextInDeclaration();
    Ref<EntityDef> entity;
    const int word = wordOf(t);
    if (word == kHtmlWordSystem) {
        entity = placed<EntitySystemDef>();
        // A ">" is only peeked at, so that it does not become the value and is still there for
        // skipToDeclarationEnd.
        if (!m_reader.peekPlain().isOperator(kHtmlGreater))
            entity->setValue(nextInDeclaration());
    } else if (word == kHtmlWordPublic) {
        entity = placed<EntityPublicDef>();
        if (!m_reader.peekPlain().isOperator(kHtmlGreater))
            entity->setPublic(nextInDeclaration());
        // The system literal after the public identifier may be left out in SGML.
        if (!m_reader.peekPlain().isOperator(kHtmlGreater))
            entity->setValue(nextInDeclaration());
    } else {
        // The items must not be used after the next line, since alternationOf may add a group and
        // move the storage they look into.
        const std::span<const Token> items = itemsOf(t);
        const Token values = items.size() == 1 ? alternationOf(items[0]) : Token();
        const Token names = alternationOf(t);
        // The narrowest form is tried first. The literal "(left | right)" holds one list and makes
        // an EntityValueDef; "a | b" or a single name makes an EntityNameDef; "id ID #IMPLIED"
        // makes an attribute list. Whatever fits none of these, an empty literal included, is kept
        // as a plain EntityDef with its tokens.
        if (!values.isEmpty()) {
            entity = placed<EntityValueDef>();
            entity->setValue(values);
        } else if (isName(t)) {
            entity = placed<EntityNameDef>();
            entity->setValue(t);
        } else if (!names.isEmpty()) {
            entity = placed<EntityNameDef>();
            entity->setValue(names);
        } else if (Ref<EntityAttrListDef> list = attributeListOf(t)) {
            entity = list;
        } else {
            entity = placed<EntityDef>();
            entity->setValue(t);
        }
    }
    entity->setName(name);
    if (codemodel::ObjectBlock* container = getCurrentContainer())
        container->addChild(entity.get());
    // Registered only after the value is read, so a value that refers to its own entity does not
    // find this one.
    if (m_xml)
        m_xml->addEntity(entity.get());
    skipToDeclarationEnd();
    return entity;
}

// The current container is searched first, so a definition in the section being read wins over one
// found elsewhere.
ElementDef* ParserDtd::findElement(Token name) const
{
    const codemodel::ObjectBlock* container = getCurrentContainer();
    for (int i = 0; container && i < container->getChildCount(); ++i)
        if (auto* element = asKindOf<ElementDef>(container->getChild(i));
            element && getDictionary()->equalTokens(element->getName(), name))
            return element;
    // Declared in another section (or outside the one being read): the same element, when the
    // DTD surely reads both places.
    if (ElementDef* element = m_xml ? m_xml->findIncludedElement(name) : nullptr;
        element && getDictionary()->equalTokens(element->getName(), name))
        return element;
    return nullptr;
}

Ref<ElementDef> ParserDtd::newElement(Token name)
{
    auto element = placed<ElementDef>();
    element->setName(name);
    if (codemodel::ObjectBlock* container = getCurrentContainer())
        container->addChild(element.get());
    if (m_xml)
        m_xml->addElementDef(element.get());
    return element;
}

bool ParserDtd::standsForDefinitions(const EntityDef& entity) const
{
    // Three or more tokens, or references only: the entity holds definitions, not a name.
    std::size_t count = 0;
    bool references = true;
    for (const Token item : itemsOf(entity.getValue()))
        if (getDictionary()->getGroupType(item) != kGroupComment || !item.isGroup()) {
            // Comments are not counted, so a remark inside the value cannot make a name look like
            // definitions.
            ++count;
            references = references && isReference(item);
        }
    if (!entity.getValue().isGroup())
        return false;
    // "id ID #IMPLIED" is four tokens ("#" counts alone) and holds definitions, and so does "%a;
    // %b;", or "%a;" alone. One or two tokens that are not all references do not.
    return count >= 3 || (count > 0 && references);
}

bool ParserDtd::namesEmptyEntity(Token t) const
{
    if (!isReference(t) || !m_xml)
        return false;
    const EntityDef* entity = m_xml->findEntity(referenceName(t));
    // An external entity's value is its identifier, not its text, so it is never taken for empty.
    // An undeclared entity is not either.
    if (!entity || asKindOf<EntitySystemDef>(entity) || asKindOf<EntityPublicDef>(entity) ||
        asKindOf<EntityAttrListDef>(entity))
        return false;
    const Token value = entity->getValue();
    return value.isEmpty() || (value.isGroup() && itemsOf(value).empty());
}

Ref<Object> ParserDtd::elementDeclaration()
{
    const Token name = nextNameOrAlternation();
    // An ATTLIST may come first: its element is declared then, without content.
    Ref<ElementDef> element(findElement(name));
    // An element that already has content was declared before: the second declaration gets its own
    // definition and leaves the first as it was.
    if (!element || element->getContent())
        element = newElement(name);
    Token t = nextInDeclaration();
    if (t.isOperator(kHtmlMinus) || t.isIdentifier()) {
        const String text = getDictionary()->toString(t);
        if (t.isOperator(kHtmlMinus) || text == "O" || text == "o") {
            // In "<!ELEMENT p - O (a)>" the flags are "-" and "O", and the token read next is the
            // content model. A word other than "O" or "o" is not a flag and stays in t as the
            // content.
            element->setOmissionFlags(t, nextInDeclaration());
            t = nextDtdToken();
        }
    }
    // A reference to an empty entity adds nothing to the declaration, so the content is looked for
    // after it.
    while (namesEmptyEntity(t))
        t = nextInDeclaration();
    // XML has no omission flags: a reference followed by a content model stands in their place
    // (an entity of another file, such as DocBook's "%ho;").
    if (isReference(t)) {
        // The reference is dropped only if a content model can follow it. In "%ho; (a, b)" the
        // list is the model; in "%content;>" nothing follows and the reference itself is the
        // model.
        const Token next = m_reader.peekPlain();
        const int word = wordOf(next);
        if (next.isOperator(kHtmlOpenParen) || next.isOperator(kHtmlPercent) || word == kHtmlWordEmpty ||
            word == kHtmlWordAny)
            t = nextInDeclaration();
    }
    auto content = placed<ElementContentDef>();
    // Setting the content marks the element as declared: a later ELEMENT with this name makes a
    // new definition instead of filling this one.
    element->setContent(content);
    const int word = wordOf(t);
    if (word == kHtmlWordAny)
        content->setContentKind(ElementContentDef::kAny);
    else if (word == kHtmlWordEmpty)
        content->setContentKind(ElementContentDef::kEmpty);
    else if (getDictionary()->getGroupType(t) == kGroupList || isReference(t))
        content->setModel(t);
    // An occurrence sign must touch the model. The blank is what tells the "+" of "(a)+" from the
    // one that starts an inclusion in "(a) +(b)".
    if (!m_reader.isSpaceNext()) {
        const Token occurrence = m_reader.peekPlain();
        if (occurrence.isOperator(kHtmlGreater)) {
            m_reader.nextPlain();
            return element;
        }
        m_reader.nextPlain();
        // "(a | b)*" gives 3. A touching token that is no occurrence sign is consumed as well and
        // gives 0.
        content->setOccurrence(occurrence.isOperator(kHtmlQuestion) ? 1
                               : occurrence.isOperator(kHtmlPlus)   ? 2
                               : occurrence.isOperator(kHtmlStar)   ? 3
                                                                    : 0);
    }
    const Token u = nextInDeclaration();
    if (u.isEmpty() || u.isOperator(kHtmlGreater))
        return element;
    // A sign touching its list is an SGML inclusion or exclusion: "+(a)" stores the list with 1,
    // "-(a)" with 2. Anything else is kept as it is with 0.
    if (!m_reader.isSpaceNext() && (u.isOperator(kHtmlPlus) || u.isOperator(kHtmlMinus)))
        content->setExclusion(nextDtdToken(), u.isOperator(kHtmlPlus) ? 1 : 2);
    else
        content->setExclusion(u, 0);
    skipToDeclarationEnd();
    return element;
}

Ref<Object> ParserDtd::attributeListDeclaration()
{
    const Token name = nextNameOrAlternation();
    Ref<ElementDef> element(findElement(name));
    // The ATTLIST came before its ELEMENT. The element made here has no content, which lets
    // elementDeclaration find it and fill it in later.
    if (!element)
        element = newElement(name);
    for (Token next = m_reader.peekPlain(); !next.isEmpty(); next = m_reader.peekPlain()) {
        if (startsMarkup(next))
            break;
        const Token t = nextInDeclaration();
        if (t.isEmpty() || t.isOperator(kHtmlGreater))
            return element;
        const Ref<Object> attribute = attributeDefinition(t);
        if (!attribute) {
            skipToDeclarationEnd();
            break;
        }
        // The child is not always an AttributeDef: a reference can give the entity or attribute
        // list that findEntity returned, the object itself rather than a copy.
        element->addChild(attribute.get());
    }
    return element;
}

// Gives one child for the element: an attribute, or what stands for a reference in its place. Null
// means that the declaration ended before the type or the default was read.
Ref<Object> ParserDtd::attributeDefinition(Token first)
{
    Token name = first;
    bool twoTokenValue = false;
    if (isReference(first)) {
        EntityDef* entity = m_xml ? m_xml->findEntity(referenceName(first)) : nullptr;
        if (auto* list = asKindOf<EntityAttrListDef>(entity))
            return Ref<Object>(list);
        if (!entity) {
            // An entity the file does not declare (another module's) stands for definitions
            // that cannot be read here: it stays a reference, by its name.
            auto reference = placed<EntityDef>();
            reference->setName(referenceName(first));
            return reference;
        }
        const Token value = entity->getValue();
        const std::size_t count = value.isGroup() ? itemsOf(value).size() : (value.isEmpty() ? 0 : 1);
        // An empty entity, or one that holds whole definitions, takes the place of the attribute:
        // no type or default is read after it.
        if (count == 0 || standsForDefinitions(*entity))
            return Ref<Object>(entity);
        twoTokenValue = count == 2;
        // The attribute takes the name of the entity, not the text the entity stands for.
        name = referenceName(first);
    }
    const Token type = nextInDeclaration();
    if (type.isEmpty() || type.isOperator(kHtmlGreater))
        return nullptr;
    // In "NOTATION (gif | png) #IMPLIED" the list has to be taken here, or it would be read as the
    // default and "#" as the start of the next attribute.
    const Token notations =
        wordOf(type) == kHtmlWordNotation && m_reader.peekPlain().isOperator(kHtmlOpenParen)
            ? nextInDeclaration()
            : Token();
    const Ref<AttributeDef> attribute = attributeOfType(name, type, notations);
    if (twoTokenValue)
        return attribute;
    const Token t = nextInDeclaration();
    if (t.isEmpty() || t.isOperator(kHtmlGreater))
        return nullptr;
    readDefault(*attribute, t);
    return attribute;
}

// Shared by ATTLIST declarations and attribute lists in entity values, so it reads no input: the
// caller hands over the type and a notation list it has already read. A type that is no known
// keyword, list or reference leaves the attribute without one.
Ref<AttributeDef> ParserDtd::attributeOfType(Token name, Token type, Token notations)
{
    auto attribute = placed<AttributeDef>();
    attribute->setName(name);
    switch (wordOf(type)) {
    case kHtmlWordCdata:
        attribute->setType(2);
        return attribute;
    case kHtmlWordId:
        attribute->setType(3);
        return attribute;
    case kHtmlWordIdref:
        attribute->setType(4);
        return attribute;
    case kHtmlWordIdrefs:
        attribute->setType(5);
        return attribute;
    case kHtmlWordEntity:
        attribute->setType(6);
        return attribute;
    case kHtmlWordEntities:
        attribute->setType(7);
        return attribute;
    case kHtmlWordNmtoken:
        attribute->setType(8);
        return attribute;
    case kHtmlWordNmtokens:
        attribute->setType(9);
        return attribute;
    case kHtmlWordNotation: {
        // The notation names that follow belong to the type, not to the default.
        attribute->setType(10);
        if (!notations.isEmpty()) {
            const Token alternation = alternationOf(notations);
            attribute->setTypeToken(alternation.isEmpty() ? notations : alternation, true);
            // Set again so that the type is 10 whatever setTypeToken leaves in it.
            attribute->setType(10);
        }
        return attribute;
    }
    case kHtmlWordNumber:
        attribute->setType(12);
        return attribute;
    default:
        break;
    }
    if (getDictionary()->getGroupType(type) == kGroupList) {
        // A list that is no plain alternation, such as "(a, b)", is kept as read rather than lost.
        const Token alternation = alternationOf(type);
        attribute->setTypeToken(alternation.isEmpty() ? type : alternation, true);
    } else if (isReference(type)) {
        const EntityDef* entity = m_xml ? m_xml->findEntity(referenceName(type)) : nullptr;
        // The flag is true when the entity's value is a parenthesised alternation, as in "(left |
        // right)": the reference then stands for a list of values.
        attribute->setTypeToken(type, asKindOf<EntityValueDef>(entity) != nullptr);
    }
    return attribute;
}

// The "#" and its word are separate tokens. Without "#" the token itself is the default value;
// after "#FIXED" the next token is the value, stored with true. An unknown word after "#" is kept
// as the default, without the "#".
void ParserDtd::readDefault(AttributeDef& attribute, Token t)
{
    if (!t.isOperator(kHtmlHash)) {
        attribute.setDefaultToken(t, false);
        return;
    }
    const Token word = nextInDeclaration();
    switch (wordOf(word)) {
    case kHtmlWordRequired:
        attribute.setDefaultValue(2);
        break;
    case kHtmlWordImplied:
        attribute.setDefaultValue(3);
        break;
    case kHtmlWordFixed:
        attribute.setDefaultToken(nextInDeclaration(), true);
        break;
    default:
        attribute.setDefaultToken(word, false);
        break;
    }
}

// Reads an entity's value as a run of name, type and default: "id ID #IMPLIED lang CDATA
// #REQUIRED" gives two attributes. The first part that does not fit gives null and drops what was
// built, and entityDeclaration then keeps the value as plain tokens.
Ref<EntityAttrListDef> ParserDtd::attributeListOf(Token group)
{
    const std::span<const Token> span = itemsOf(group);
    if (span.empty())
        return nullptr;
    // The items are held here: adding groups below may move the dictionary's storage.
    const std::vector<Token> items(span.begin(), span.end());
    auto list = placed<EntityAttrListDef>();
    int nesting = 0;
    const TokenDictionary& d = *getDictionary();
    std::size_t i = 0;
    const auto isComment = [&d](Token t) {
        return t.isGroup() && d.getGroupType(t) == kGroupComment;
    };
    while (i < items.size()) {
        // Comments are skipped between definitions only; one inside a definition is taken for its
        // next part.
        if (isComment(items[i])) {
            ++i;
            continue;
        }
        Token name = items[i++];
        if (namesEmptyEntity(name))
            continue;
        if (isReference(name)) {
            EntityDef* entity = m_xml ? m_xml->findEntity(referenceName(name)) : nullptr;
            // Unlike in an ATTLIST, where an unknown entity becomes a reference by name, here it
            // makes the whole value unreadable as a list.
            if (!entity)
                return nullptr;
            // Definitions this list cannot read one by one leave the whole value to be read as text.
            if (!asKindOf<EntityAttrListDef>(entity) && standsForDefinitions(*entity))
                return nullptr;
            if (auto* inner = asKindOf<EntityAttrListDef>(entity)) {
                // Lists of lists go 64 deep at most; one deeper, or the list itself, is left out.
                const int depth = m_xml ? m_xml->listNesting(inner) : 0;
                if (depth + 1 < kMaxListNesting && inner != list.get()) {
                    list->addAttribute(inner);
                    // The nesting is that of the deepest inner list plus one: a list of attributes
                    // alone has 0, and a list that includes it has 1.
                    nesting = std::max(nesting, depth + 1);
                }
                continue;
            }
            name = referenceName(name);
        } else if (name.isGroup()) {
            const int type = d.getGroupType(name);
            if (type != kGroupName && type != 0)
                return nullptr;
        } else if (!XmlTokenReader::isWord(name)) {
            return nullptr;
        }
        if (i >= items.size())
            return nullptr;
        const Token type = items[i++];
        Token notations;
        if (wordOf(type) == kHtmlWordNotation && i < items.size() && d.getGroupType(items[i]) == kGroupList)
            notations = items[i++];
        const Ref<AttributeDef> attribute = attributeOfType(name, type, notations);
        list->addAttribute(attribute.get());
        if (i >= items.size())
            return nullptr;
        const Token value = items[i++];
        // The default must be "#" with a word, a reference, a list or a literal; readDefault
        // accepts more. This keeps ordinary text out: in "one two three" the third word is no
        // default, so the value is not a list.
        if (value.isOperator(kHtmlHash)) {
            if (i >= items.size())
                return nullptr;
            const Token word = items[i++];
            switch (wordOf(word)) {
            case kHtmlWordRequired:
                attribute->setDefaultValue(2);
                break;
            case kHtmlWordImplied:
                attribute->setDefaultValue(3);
                break;
            case kHtmlWordFixed:
                if (i >= items.size())
                    return nullptr;
                attribute->setDefaultToken(items[i++], true);
                break;
            default:
                attribute->setDefaultToken(word, false);
                break;
            }
        } else if (isReference(value) || d.getGroupType(value) == kGroupList ||
                   d.getGroupType(value) == kGroupQuoted) {
            attribute->setDefaultToken(value, false);
        } else {
            return nullptr;
        }
    }
    // A value of comments or empty references alone passes the loop but defines nothing, so it is
    // no list.
    if (list->getAttributeCount() == 0)
        return nullptr;
    // Recorded only for a finished list, so that a later list including this one can work out its
    // own depth.
    if (m_xml)
        m_xml->setListNesting(list.get(), nesting);
    return list;
}

} // namespace olv::languages

// An explicit instantiation definition may appear only once in a program, so it belongs in this
// source file and not in a header.
template class olv::ClassRecord<olv::languages::ParserDtd>;
