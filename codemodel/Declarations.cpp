/*
 * Holds the parts that declarations are made of: variables and their scope words, parameter lists,
 * template arguments, base class entries, brace initializers and notes on unresolved expressions.
 * The list-like types create their group with the first entry, so an empty list costs no group.
 * Their lookups answer null for a bad index or an unmatched name instead of throwing. Types are
 * compared and rendered through their own equals and toString, which lets a parameter list work
 * with any type descriptor. Each declareFields names the members that make up the object's
 * described state.
 */
#include "codemodel/Declarations.h"

#include "parsing/CodeKeywordTables.h"

#include "platform/runtime/Throwable.h"
#include "platform/runtime/Types.h"

namespace olv::codemodel {

using parsing::getKeywordText;

int getScopeCode(Token token)
{
    // An id has its meaning only together with the token's kind, so the kind is tested before the
    // id is compared with keyword numbers.
    if (!token.isKeyword())
        return kScopeNone;
    switch (token.getId()) {
    case parsing::kKwPublic:
        return kScopePublic;
    case parsing::kKwProtected:
        return kScopeProtected;
    case parsing::kKwPrivate:
        return kScopePrivate;
    case parsing::kKwInternal:
        return kScopeInternal;
    default:
        return kScopeNone;
    }
}

// The way back from getScopeCode: the code for public gives its keyword again, while kScopeNone
// and unknown codes give empty text.
String getScopeText(int code)
{
    switch (code) {
    case kScopePublic:
        return getKeywordText(parsing::kKwPublic);
    case kScopeProtected:
        return getKeywordText(parsing::kKwProtected);
    case kScopePrivate:
        return getKeywordText(parsing::kKwPrivate);
    case kScopeInternal:
        return getKeywordText(parsing::kKwInternal);
    default:
        return String();
    }
}

// --- VariableC ----------------------------------------------------------------------------

String VariableC::getTypeString() const
{
    // The placeholder keeps a variable without a type printable, so toString can be called on a
    // half-built model.
    return m_type ? m_type->toString() : String("-- Empty Data Type --");
}

String VariableC::getModifiersText() const
{
    StringBuffer out;
    if (hasStaticFlag())
        out.append(getKeywordText(parsing::kKwStatic));
    // Each word after static brings its own space in front: static and const give "static const",
    // const alone gives " const". Scope is not part of this text.
    const auto add = [&](bool on, int keyword) {
        if (on)
            out.append(' ').append(getKeywordText(keyword));
    };
    add(isTransient(), parsing::kKwTransient);
    add(isConst(), parsing::kKwConst);
    add(isFinal(), parsing::kKwFinal);
    return out.toString();
}

String VariableC::toString() const
{
    const NamespaceC* ns = getNamespace();
    // With a namespace that is more than a declaration the name alone is returned, without type or
    // qualifier. A declaration-only namespace is written out, as in "int Outer::count".
    if (ns && !ns->isDeclarationOnly())
        return m_name;
    StringBuffer out;
    out.append(getTypeString()).append(' ');
    if (ns)
        out.append(ns->getName()).append(parsing::getOperatorText(parsing::kOpScope));
    out.append(m_name);
    return out.toString();
}

void VariableC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_namespace", "NamespaceC", &VariableC::m_namespace);
    // The member m_modifiers is described under the name "m_flags"; the two names differ on
    // purpose of the field table, so a lookup by name has to use "m_flags".
    fields.addByte("m_flags", &VariableC::m_modifiers);
    auto bits = make<TypeFlags>();
    bits->setType("byte");
    // Three bits for the scope and one for each of the five marks fill the byte exactly, so there
    // is no room for another mark.
    bits->addBitfield("m_scope", 3);
    bits->addBitfield("m_static", 1);
    bits->addBitfield("m_volatile", 1);
    bits->addBitfield("m_const", 1);
    bits->addBitfield("m_final", 1);
    bits->addBitfield("m_varargs", 1);
    fields.last().setType(bits);
    addTokenField(fields, "m_other", &VariableC::m_other);
    fields.addBoolean("m_declaredWithPrevious", &VariableC::m_declaredWithPrevious);
    fields.addByte("m_nameDimensions", &VariableC::m_nameDimensions);
    fields.addBoolean("m_extern", &VariableC::m_extern);
    addTokenField(fields, "m_declarator", &VariableC::m_declarator);
    addTokenField(fields, "m_defaultValue", &VariableC::m_defaultValue);
    // Marked transient, unlike the other fields here.
    fields.addInteger("m_lineNumber", &VariableC::m_lineNumber).setTransient();
}

VariableC* findVariable(const ObjectBlock& block, std::string_view name)
{
    // Looks at direct children that are themselves variables, not inside nested blocks or
    // statements. With duplicate names the first in child order wins.
    for (int i = 0; i < block.getChildCount(); ++i)
        if (auto* v = asKindOf<VariableC>(block.getChild(i)); v && v->getName().view() == name)
            return v;
    return nullptr;
}

// --- ParametersC --------------------------------------------------------------------------

void ParametersC::add(VariableC* parameter)
{
    if (!m_params)
        m_params = make<ObjectGroup>();
    m_params->add(Ref<Object>(parameter));
}

VariableC* ParametersC::get(int index) const
{
    // The range test comes first, so the group is not touched for a bad index. An entry that is no
    // VariableC also gives null, which callers have to expect even within range.
    return index >= 0 && index < getCount()
               ? asKindOf<VariableC>(m_params->items()[static_cast<std::size_t>(index)].get())
               : nullptr;
}

VariableC* ParametersC::findByName(std::string_view name) const
{
    for (int i = 0; i < getCount(); ++i)
        if (VariableC* v = get(i); v && v->getName().view() == name)
            return v;
    return nullptr;
}

// Two lists are equal when their types and constness match position by position. Names and default
// values are not compared, so (int a) equals (int b).
bool ParametersC::equals(const Object* other) const
{
    if (other == this)
        return true;
    const auto* p = asKindOf<ParametersC>(other);
    if (!p || p->getCount() != getCount())
        return false;
    for (int i = 0; i < getCount(); ++i) {
        const VariableC* a = get(i);
        const VariableC* b = p->get(i);
        const TypeBase* ta = a ? a->getType() : nullptr;
        const TypeBase* tb = b ? b->getType() : nullptr;
        // The same type object, or none on both sides, passes without a call. One missing type
        // makes the lists differ, and the null tests must come before equals is called.
        if (ta != tb && (!ta || !tb || !ta->equals(tb)))
            return false;
        // f(const T&) and f(T&) overload each other.
        if (a && b && a->isConst() != b->isConst())
            return false;
    }
    return true;
}

String ParametersC::toString() const
{
    if (getCount() == 0)
        return parsing::getOperatorText(parsing::kOpCall);
    StringBuffer out;
    out.append('(');
    for (int i = 0; i < getCount(); ++i) {
        if (i > 0)
            out.append(", ");
        // Read straight from the group rather than through get, so an entry that is no VariableC
        // is rendered too. A null entry leaves its place empty between the commas.
        const Object* p = m_params->items()[static_cast<std::size_t>(i)].get();
        if (p)
            out.append(p->toString());
    }
    out.append(')');
    return out.toString();
}

void ParametersC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_params", "Object", &ParametersC::m_params);
    fields.addObject("m_written", "UnknownExpressionC", &ParametersC::m_written);
}

// --- Template arguments -------------------------------------------------------------------

void TemplateArgumentC::setTokens(const TokenArray* tokens)
{
    // Null or empty input changes nothing, so a new argument stays without tokens and its text is
    // empty.
    if (!tokens || tokens->isEmpty())
        return;
    // The tokens are copied into an array of the argument's own; later changes to the caller's
    // array do not reach it.
    m_tokens = make<TokenArray>(std::vector<Token>(tokens->begin(), tokens->end()));
}

String TemplateArgumentC::getText(const TokenDictionary* dictionary) const
{
    // An argument does not keep a dictionary, so the caller passes the one its tokens belong to.
    // Null gives empty text.
    return m_tokens && dictionary ? dictionary->tokensToString(*m_tokens, true) : String();
}

void TemplateArgumentC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_tokens", "TokenArray", &TemplateArgumentC::m_tokens);
}

void TemplateArgumentsC::add(const TokenArray& tokens)
{
    auto argument = make<TemplateArgumentC>();
    // An empty token array still adds an argument, which keeps the later ones at their positions.
    argument->setTokens(&tokens);
    if (!m_arguments)
        m_arguments = make<ObjectGroup>();
    m_arguments->add(argument);
}

TemplateArgumentC* TemplateArgumentsC::get(int index) const
{
    return index >= 0 && index < getCount()
               ? asKindOf<TemplateArgumentC>(m_arguments->items()[static_cast<std::size_t>(index)].get())
               : nullptr;
}

String TemplateArgumentsC::getText(const TokenDictionary* dictionary) const
{
    StringBuffer out;
    for (int i = 0; i < getCount(); ++i) {
        if (out.length() > 0)
            out.append(", ");
        if (const TemplateArgumentC* argument = get(i))
            out.append(argument->getText(dictionary));
    }
    return out.toString();
}

void TemplateArgumentsC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_arguments", "Object", &TemplateArgumentsC::m_arguments);
}

// --- ClassInterfaceC, InitStructC, UnresolvedObjectC --------------------------------------

void ClassInterfaceC::setScopeFlags(Token keyword, bool virtualBase)
{
    // A token that is no scope keyword sets kScopeNone. For "virtual public Base" the scope
    // becomes public and the virtual bit is set.
    setScope(getScopeCode(keyword));
    m_flags = static_cast<std::uint8_t>(virtualBase ? (m_flags | kVirtualBase) : (m_flags & ~kVirtualBase));
}

void ClassInterfaceC::declareFields(ObjectFields& fields)
{
    fields.addByte("m_flags", &ClassInterfaceC::m_flags);
}

void InitStructC::addValue(ExpressionC* value)
{
    if (!m_values)
        m_values = make<ObjectGroup>();
    m_values->add(Ref<Object>(value));
}

// Lines go into the same group as values, so the order in which both were added is kept.
void InitStructC::addLine(StatementC* line)
{
    if (!m_values)
        m_values = make<ObjectGroup>();
    m_values->add(Ref<Object>(line));
}

// Call it right after adding the value that the comma follows. The flags run parallel to the
// values: with commas after the first and third of three, the first call gives [true], and the
// second fills the gap with false and ends at [true, false, true].
void InitStructC::markCommaAfterLast()
{
    if (getCount() == 0)
        return;
    // Grown a flag at a time: a resize of a bit vector costs far more, once for every value.
    const auto count = static_cast<std::size_t>(getCount());
    // The last value already has a flag, as when it is marked twice. Flags beyond the count are
    // cut off so that back() belongs to the last value.
    if (m_commaAfter.size() >= count) {
        m_commaAfter.resize(count);
        m_commaAfter.back() = true;
        return;
    }
    // Stops one short of the count, leaving the last place for the true flag.
    while (m_commaAfter.size() + 1 < count)
        m_commaAfter.push_back(false);
    m_commaAfter.push_back(true);
}

void InitStructC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    ExpressionC::setParent(parent, dictionary);
    // The values get the initializer's own parent, not the initializer. The base call has to come
    // first, because getParent() is read after it.
    setParentOfAll(m_values.get(), getParent(), dictionary);
}

void InitStructC::compact()
{
    if (m_values)
        m_values->compact();
}

void InitStructC::declareFields(ObjectFields& fields)
{
    // The per-value comma flags are not among the described fields; only the mark for a last comma
    // is.
    fields.addObject("m_values", "Object", &InitStructC::m_values);
    fields.addBoolean("m_lastComma", &InitStructC::m_lastComma);
    fields.addBoolean("m_direct", &InitStructC::m_direct);
}

void UnresolvedObjectC::setExpressionParent(ExpressionC* exp)
{
    // The class is tested by name, so its definition is not needed here. Null is accepted and
    // clears the holder; a wrong kind throws before the old holder is replaced.
    if (exp && !exp->isKindOf("ReferenceExpressionC"))
        throw IllegalArgumentException("the holder of an unresolved expression must be a member access");
    m_expParent = exp;
}

String UnresolvedObjectC::toString() const
{
    const ExpressionC* exp = m_exp.get();
    // A damaged archive can make the expression hold this note again.
    if (!exp || m_rendering)
        return String();
    // Set while the expression renders, so a call that comes back to this note returns empty text
    // instead of recursing without end.
    m_rendering = true;
    String text;
    try {
        text = exp->toString();
    } catch (...) {
        // The mark must be cleared on this path too, or every later call would return empty text.
        m_rendering = false;
        throw;
    }
    m_rendering = false;
    return text;
}

void UnresolvedObjectC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_exp", "ExpressionC", &UnresolvedObjectC::m_exp);
    // The member-access expression class joins the model later; until then the name is kept.
    fields.addObject("m_expParent", "ReferenceExpressionC", &UnresolvedObjectC::m_expParent);
    fields.addObject("m_block", "ObjectBlock", &UnresolvedObjectC::m_block);
    fields.addObject("m_holder", "StatementC", &UnresolvedObjectC::m_holder);
}

} // namespace olv::codemodel

// Explicit instantiation generates the members of each record in this file, whether or not the
// code above uses them.
template class olv::ClassRecord<olv::codemodel::VariableC>;
template class olv::ClassRecord<olv::codemodel::ParametersC>;
template class olv::ClassRecord<olv::codemodel::TemplateArgumentC>;
template class olv::ClassRecord<olv::codemodel::TemplateArgumentsC>;
template class olv::ClassRecord<olv::codemodel::ClassInterfaceC>;
template class olv::ClassRecord<olv::codemodel::InitStructC>;
template class olv::ClassRecord<olv::codemodel::UnresolvedObjectC>;
