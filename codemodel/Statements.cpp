/*
 * Implements the shared base of the code model: handing parents and dictionaries to groups,
 * rendering nested statements, and the unparsed-expression and namespace classes. Rendering runs
 * through renderText, which asks a statement for its pieces, puts them on a work list and expands
 * nested objects from there instead of recursing. TextParts only writes to the list and text
 * buffer that renderText owns, so it must not outlive that call.
 */
#include "codemodel/Statements.h"

#include "codemodel/DataTypes.h"

#include "parsing/CodeKeywordTables.h"

#include "platform/runtime/Types.h"

#include <algorithm>

namespace olv::codemodel {

void setParentOfAll(const ObjectGroup* group, ObjectTokenized* parent, TokenDictionary* dictionary)
{
    if (!group)
        return;
    for (const Ref<Object>& o : group->items())
        ObjectTokenized::passParent(o.get(), parent, dictionary);
}

void setDictionaryOfAll(const ObjectGroup* group, TokenDictionary* dictionary)
{
    if (!group)
        return;
    // passParent sets parent and dictionary together, so the current parent is handed back to
    // leave it unchanged.
    for (const Ref<Object>& o : group->items())
        if (auto* t = asKindOf<ObjectTokenized>(o.get()))
            ObjectTokenized::passParent(t, t->getParent(), dictionary);
}

void appendList(StringBuffer& out, const ObjectGroup* group)
{
    if (!group)
        return;
    // The separator depends on position, not on content, so an absent entry keeps its place: a,
    // none, c gives "a, , c".
    bool first = true;
    for (const Ref<Object>& o : group->items()) {
        if (!first)
            out.append(", ");
        first = false;
        if (o)
            out.append(o->toString());
    }
}

// Out of line, so that every rendering runs these (and the vector's code) as the library
// compiled them.
TextParts& TextParts::text(const char* literal)
{
    m_pieces.push_back({nullptr, literal, 0, 0});
    return *this;
}

TextParts& TextParts::text(const String& text)
{
    // The offset is read before the append: with 3 characters already in the buffer, "foo" is
    // recorded as offset 3, length 3. Offsets stay valid when the buffer reallocates, as pointers
    // would not.
    m_pieces.push_back({nullptr, nullptr, m_texts.size(), text.view().size()});
    m_texts += text.view();
    return *this;
}

TextParts& TextParts::object(const Object* object)
{
    if (object)
        m_pieces.push_back({object, nullptr, 0, 0});
    return *this;
}

TextParts& TextParts::list(const ObjectGroup* group)
{
    if (!group)
        return *this;
    bool first = true;
    for (const Ref<Object>& o : group->items()) {
        if (!first)
            text(", ");
        first = false;
        object(o.get());
    }
    return *this;
}

String renderText(const Object* object)
{
    std::string out;
    std::vector<TextParts::Piece> pending;
    // The statements' own texts, each piece naming its place here.
    std::string texts;
    TextParts parts(pending, texts);
    const auto expand = [&](const Object* o) {
        if (const auto* statement = asKindOf<StatementC>(o)) {
            // Pieces are taken from the back, so each statement's go in reversed.
            const std::size_t first = pending.size();
            // A class whose toString calls renderText must override writeParts, since the default
            // calls toString and the two would recurse without end.
            statement->writeParts(parts);
            // For a + b the list ends as b, +, a, so popping the back yields a first. The start is
            // kept as an index because writeParts may reallocate the vector.
            std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
        } else if (o) {
            out += o->toString().view();
        }
    };
    expand(object);
    while (!pending.empty()) {
        // Checked before each piece, so the result can pass the limit by the last piece added,
        // plus the dots.
        if (out.size() > static_cast<std::size_t>(kMaxRenderedLength)) {
            out += "...";
            break;
        }
        const TextParts::Piece piece = pending.back();
        pending.pop_back();
        if (piece.object)
            expand(piece.object);
        else if (piece.literal)
            out += piece.literal;
        else
            out.append(texts, piece.offset, piece.length);
    }
    return String(std::move(out));
}

void UnknownExpressionC::setTokens(TokenDictionary* dictionary, const TokenArray* tokens)
{
    setDictionary(dictionary);
    if (!tokens || tokens->isEmpty() || !dictionary)
        return;
    m_tokens = dictionary->addTokenGroup(*tokens, 0);
}

void UnknownExpressionC::setToken(TokenDictionary* dictionary, Token token)
{
    setDictionary(dictionary);
    // Stored before compacting, because compactGroup is given the member; without a dictionary the
    // token stays as passed.
    m_tokens = token;
    if (dictionary)
        dictionary->compactGroup(m_tokens);
}

void UnknownExpressionC::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_tokens", &UnknownExpressionC::m_tokens);
}

String NamespaceC::toString() const
{
    const String keyword = isInlineNamespace() ? parsing::getKeywordText(parsing::kKwInline) + " " +
                                                     parsing::getKeywordText(parsing::kKwNamespace)
                                               : parsing::getKeywordText(parsing::kKwNamespace);
    return m_name.isEmpty() ? keyword : keyword + " " + tokenToString(m_name);
}

void NamespaceC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    BlockC::setParent(parent, dictionary);
    // Only direct children that are variables are visited; their types are reached through getType
    // and need the dictionary handed over separately.
    for (int i = 0; i < getChildCount(); ++i)
        if (const auto* var = asKindOf<VariableC>(getChild(i)))
            setTypeDictionary(var->getType(), dictionary);
}

void NamespaceC::declareFields(ObjectFields& fields)
{
    fields.addByte("m_flags", &NamespaceC::m_flags);
    auto bits = make<TypeFlags>();
    bits->setType("byte");
    bits->addBitfield("m_declarationOnly", 1);
    // last() means the field added just above, so no other field may be declared between addByte
    // and this call.
    fields.last().setType(bits);
}

} // namespace olv::codemodel

template class olv::ClassRecord<olv::codemodel::StatementC>;
template class olv::ClassRecord<olv::codemodel::ExpressionC>;
template class olv::ClassRecord<olv::codemodel::UnknownExpressionC>;
template class olv::ClassRecord<olv::codemodel::BlockC>;
template class olv::ClassRecord<olv::codemodel::UnnamedBlockC>;
template class olv::ClassRecord<olv::codemodel::NamespaceC>;
