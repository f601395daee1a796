/*
 * Builds up methods and enums piece by piece, renders their heads as text and stores or describes
 * their fields. A method starts as a declaration; parameters, thrown types and initialisers are
 * added to it, and takeDefinition later fills in the body once isSameSignature accepts the
 * definition. Thrown types, initialisers and trailing words are grouped through the token
 * dictionary, so a method needs its dictionary before any of them is added. An enum keeps names
 * and values in two lists that share an index, with preprocessor lines standing among the names as
 * entries of their own.
 */
#include "codemodel/Methods.h"
#include "codemodel/PreprocessorStatements.h"

#include "parsing/CodeKeywordTables.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/Throwable.h"

namespace olv::codemodel {

using parsing::getKeywordText;
using parsing::getOperatorText;

// --- MethodC ----------------------------------------------------------------------------------

void MethodC::setWrittenParams(UnknownExpressionC* list)
{
    // The written form is kept by the parameter list, so a method without parameters still gets a
    // list to hold it.
    if (!m_params)
        m_params = make<ParametersC>();
    m_params->setWritten(list);
}

void MethodC::addParam(VariableC* param)
{
    if (!param)
        return;
    if (!m_params)
        m_params = make<ParametersC>();
    // The access code is set before the variable joins the list; a null parameter has already been
    // ignored and creates no list.
    param->setScope(kScopeParameter);
    m_params->add(param);
}

void MethodC::addException(Token type)
{
    // The dictionary does the grouping, so a method without one throws here instead of losing the
    // type silently.
    if (!m_d)
        throw IllegalStateException("the thrown types of a method need its dictionary");
    m_d->addToGroup(m_exceptions, type);
}

void MethodC::addInitializer(Token initializer)
{
    if (!m_d)
        throw IllegalStateException("the initialisers of a method need its dictionary");
    m_d->addToGroup(m_initializers, initializer);
}

void MethodC::setScope(Token keyword)
{
    // A token that is no scope keyword yields 0 and so clears the access bits already set.
    setScope(getScopeCode(keyword));
}

String MethodC::getModifiers() const
{
    StringBuffer out(16);
    if (hasStaticFlag())
        out.append(getKeywordText(parsing::kKwStatic));
    // The order of this table is the order of the words, not that of the bits: kConst is bit 4 and
    // kVirtual bit 6, yet " virtual" comes before " const". Flags missing from the table, such as
    // kOverride or kNoexcept, leave nothing in the text.
    const struct {
        std::uint32_t flag;
        int keyword;
    } modifiers[] = {{kInline, parsing::kKwInline},
                     {kVirtual, parsing::kKwVirtual},
                     {kConst, parsing::kKwConst},
                     {kAbstract, parsing::kKwAbstract},
                     {kFinal, parsing::kKwFinal},
                     {kNative, parsing::kKwNative},
                     {kSynchronized, parsing::kKwSynchronized},
                     {kStrict, parsing::kKwStrictfp}};
    for (const auto& m : modifiers)
        if (hasFlag(m.flag))
            out.append(' ').append(getKeywordText(m.keyword));
    return out.toString();
}

Ref<TypeBase> MethodC::getDwordType() const
{
    return TypeBase::getBasicType("dword");
}

void MethodC::ensureParameterCount(int count)
{
    // The limit is tested first, so a count of 257 throws even for a method that already has that
    // many parameters. Zero or a negative count passes and returns below without a change.
    if (count > kMaxEnsuredParameters)
        throw IllegalArgumentException(
            String::format("%d parameters asked for, more than %d", count, kMaxEnsuredParameters));
    if (getParamCount() >= count)
        return;
    // The added parameters share one type object. Names follow the position: a method with one
    // parameter, asked for three, gains "param_2" and "param_3". The loop ends because addParam
    // raises the count each time.
    const Ref<TypeBase> dword = getDwordType();
    while (getParamCount() < count) {
        auto param = make<VariableC>();
        param->setName("param_" + String::valueOf(getParamCount() + 1));
        param->setType(dword);
        addParam(param.get());
    }
}

bool MethodC::isSameSignature(const MethodC* other) const
{
    if (!other)
        return false;
    constexpr std::uint32_t kKind = kOperator | kDestructor | kLvalueRef | kRvalueRef;
    if ((m_flags & kKind) != (other->m_flags & kKind))
        return false;
    // A missing list and an empty one count as equal, so both sides are tested by count before the
    // lists are compared.
    const bool sameParams = (getParamCount() == 0 && other->getParamCount() == 0) ||
                            (m_params && m_params->equals(other->m_params.get()));
    if (!m_returnType)
        return sameParams && !other->m_returnType;
    return sameParams && m_returnType->equals(other->m_returnType.get()) && isConst() == other->isConst();
}

void MethodC::addTrailing(Token word)
{
    if (!m_d)
        throw IllegalStateException("the trailing words of a method need its dictionary");
    m_d->addToGroup(m_trailing, word);
}

void MethodC::takeDefinition(MethodC* other)
{
    // Only a declaration can take, and only from a method that has its definition; a second call
    // finds this method defined and changes nothing.
    if (!other || other == this || !isDeclarationOnly() || other->isDeclarationOnly() ||
        !isSameSignature(other))
        return;
    if (other->getChildCount() > 0)
        appendChildren(*other, true);
    // The body uses the parameter names of the definition, so its list replaces the declaration's.
    // Both methods then hold the same list object, and a parameter added through one shows in the
    // other. Flags such as virtual stay those of the declaration.
    m_params = other->m_params;
    m_initializers = other->m_initializers;
    // The body is here now: printers that skip declarations must print this method whole.
    setDeclarationOnly(false);
}

String MethodC::getName() const
{
    if (!isOperator() && !isDestructor())
        return tokenToString(m_name);
    StringBuffer out(64);
    if (isDestructor())
        out.append('~');
    if (isOperator())
        out.append(getKeywordText(parsing::kKwOperator)).append(' ');
    // A conversion operator takes its name from the return type, so setReturnType also renames it:
    // with int it is "operator int", with no type just "operator" and a blank.
    if (m_name.isOperator(parsing::kOpCall))
        out.append(m_returnType ? m_returnType->toString() : String());
    else
        out.append(tokenToString(m_name));
    return out.toString();
}

String MethodC::getParamsText() const
{
    return m_params ? m_params->toString() : getOperatorText(parsing::kOpCall);
}

String MethodC::toString() const
{
    const NamespaceC* ns = getNamespace();
    const ObjectTokenized* parent = getParent();
    // A non-static method inside its class is written bare, as "run(int x)". Once the namespace is
    // gone its link reads none, and the text falls back to the bare form as well.
    const bool qualified = ns && (hasStaticFlag() || !parent || !parent->isKindOf("ClassC"));
    if (!qualified)
        return getName() + getParamsText();
    StringBuffer out(64);
    out.append(tokenToString(ns->getNameToken())).append(getOperatorText(parsing::kOpScope));
    out.append(getName()).append(getParamsText());
    return out.toString();
}

void MethodC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    BlockC::setParent(parent, dictionary);
    setTypeDictionary(m_returnType.get(), dictionary);
    // getParamCount gives 0 without a list, which keeps m_params from being read when it is null.
    for (int i = 0; i < getParamCount(); ++i)
        if (const VariableC* param = m_params->get(i))
            setTypeDictionary(param->getType(), dictionary);
}

void MethodC::compact()
{
    BlockC::compact();
    if (m_params)
        m_params->compact();
    // These groups are compacted through the dictionary; without one they stay as they are.
    if (m_d) {
        m_d->compactGroup(m_exceptions);
        m_d->compactGroup(m_initializers);
    }
}

void MethodC::serialize(Archive& ar)
{
    // Loading follows the same sequence as storing, so adding, dropping or swapping an item here
    // makes models already stored unreadable from that point on.
    serializeClass(ar, &BlockC::staticClass());
    ar.ioObject(m_namespace, "NamespaceC");
    ar.io(m_flags);
    ar.ioObject(m_returnType, "TypeBase");
    ar.ioObject(m_params, "ParametersC");
    m_exceptions.serialize(ar);
    m_initializers.serialize(ar);
    // Kept so that a reloaded method keeps the letter of an unlisted calling convention.
    m_other.serialize(ar);
    m_trailing.serialize(ar);
}

void MethodC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_namespace", "NamespaceC", &MethodC::m_namespace);
    fields.addObject("m_returnType", "TypeBase", &MethodC::m_returnType);
    fields.addObject("m_params", "ParametersC", &MethodC::m_params);
    const Ref<TypeBase> dword = TypeBase::getBasicType("dword");
    addTokenField(fields, "m_exceptions", &MethodC::m_exceptions).setType(dword);
    addTokenField(fields, "m_initializers", &MethodC::m_initializers).setType(dword);
    addTokenField(fields, "m_other", &MethodC::m_other);
    addTokenField(fields, "m_trailing", &MethodC::m_trailing);
    fields.addDword("m_flags", &MethodC::m_flags);
    auto bits = make<TypeFlags>();
    bits->setType("dword");
    // The widths must follow the flag enum from bit 0 without a gap: m_scope takes bits 0 to 2,
    // m_static bit 3, m_callType bits 16 to 18 and m_friend bit 31, 32 bits in total. A new flag
    // has to change both places.
    for (const auto& [name, width] :
         {std::pair{"m_scope", 3}, {"m_static", 1},         {"m_const", 1},           {"m_inline", 1},
          {"m_virtual", 1},        {"m_abstract", 1},       {"m_final", 1},           {"m_native", 1},
          {"m_synchronized", 1},   {"m_strict", 1},         {"m_declarationOnly", 1}, {"m_operator", 1},
          {"m_constructor", 1},    {"m_destructor", 1},     {"m_callType", 3},        {"m_explicit", 1},
          {"m_constexpr", 1},      {"m_extern", 1},         {"m_noexcept", 1},        {"m_override", 1},
          {"m_defaulted", 1},      {"m_deleted", 1},        {"m_lvalueRef", 1},       {"m_rvalueRef", 1},
          {"m_trailingReturn", 1}, {"m_definedOutside", 1}, {"m_voidParameters", 1},  {"m_friend", 1}})
        bits->addBitfield(name, width);
    // last() means the field added most recently, so m_flags has to remain the final one added
    // above.
    fields.last().setType(bits);
}

// --- TemplateMethodC --------------------------------------------------------------------------

String TemplateMethodC::toString() const
{
    StringBuffer out;
    out.append(getName());
    // Without arguments a single blank is left between name and parameters, as in "max (int a)".
    // Unlike a plain method, the text carries no namespace.
    if (m_templateArguments && m_templateArguments->getCount() > 0)
        out.append(' ').append(m_templateArguments->getText(getDictionary()));
    out.append(' ').append(getParamsText());
    return out.toString();
}

void TemplateMethodC::compact()
{
    MethodC::compact();
    if (m_templateArguments)
        m_templateArguments->compact();
}

void TemplateMethodC::serialize(Archive& ar)
{
    MethodC::serialize(ar);
    // The arguments are stored in place through this pointer, so a method cleared by a failed load
    // needs a fresh object first.
    if (!m_templateArguments)
        m_templateArguments = make<TemplateArgumentsC>();
    m_templateArguments->serialize(ar);
}

void TemplateMethodC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_templateArguments", "TemplateArgumentsC", &TemplateMethodC::m_templateArguments);
}

// --- EnumC ------------------------------------------------------------------------------------

void EnumC::addValue(Token name, Object* value)
{
    if (!m_enumNames)
        m_enumNames = make<TokenArray>();
    m_enumNames->add(name);
    if (!value)
        return;
    if (!m_enumValues)
        m_enumValues = make<VectorObject>();
    const int index = m_enumNames->getCount() - 1;
    // The value list is made late and padded only as far as needed. If A and B have no value and C
    // has one, the index is 2, the list grows to three nulls and the last is replaced. A following
    // D without a value leaves it at three.
    while (m_enumValues->size() <= index)
        m_enumValues->add(nullptr);
    m_enumValues->set(index, Ref<Object>(value));
}

bool EnumC::isLine(int index) const
{
    const Token name = getValueName(index);
    // The name alone is not enough: the value must also be a preprocessor statement. A comma is
    // accepted as the name so that an entry marked by setCommaAfterLastLine still counts as a
    // line.
    return (name.isEmpty() || name.isOperator(parsing::kOpComma)) && asKindOf<PreprocessorC>(getValue(index));
}

bool EnumC::isCommaAfterLine(int index) const
{
    return isLine(index) && getValueName(index).isOperator(parsing::kOpComma);
}

void EnumC::setCommaAfterLastLine()
{
    // In an empty enum this is -1, an index for which getValue gives none.
    const int last = getValueCount() - 1;
    if (isLine(last))
        m_enumNames->set(last, Token(parsing::kOpComma, Token::kOperator));
}

Token EnumC::getValueName(int index) const
{
    return m_enumNames ? m_enumNames->get(index) : Token();
}

Object* EnumC::getValue(int index) const
{
    // The value list may be shorter than the name list, so an index valid for a name can lie past
    // its end.
    return m_enumValues && index >= 0 && index < m_enumValues->size() ? m_enumValues->get(index) : nullptr;
}

String EnumC::getName() const
{
    // For "typedef enum T {...} N", with T as tag and N as name, this gives N.
    if (!m_name.isEmpty())
        return tokenToString(m_name);
    return m_tag.isEmpty() ? String() : tokenToString(m_tag);
}

String EnumC::toString() const
{
    return getKeywordText(parsing::kKwEnum) + " " + getName();
}

void EnumC::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_tag", &EnumC::m_tag);
    addTokenField(fields, "m_name", &EnumC::m_name);
    fields.addObject("m_enumNames", "TokenArray", &EnumC::m_enumNames);
    // The element class is the general Object because preprocessor lines stand in this list beside
    // the values.
    fields.addVector("m_enumValues", "Object", &EnumC::m_enumValues);
    fields.addInteger("m_lineFirst", &EnumC::m_lineFirst);
    fields.addInteger("m_lineLast", &EnumC::m_lineLast);
    addTokenField(fields, "m_head", &EnumC::m_head);
    fields.addBoolean("m_typedef", &EnumC::m_typedef);
    fields.addBoolean("m_lastComma", &EnumC::m_lastComma);
}

} // namespace olv::codemodel

// Each record declared extern in the header needs its definition here, or users of the class fail
// to link.
template class olv::ClassRecord<olv::codemodel::MethodC>;
template class olv::ClassRecord<olv::codemodel::OperatorMethodC>;
template class olv::ClassRecord<olv::codemodel::TemplateMethodC>;
template class olv::ClassRecord<olv::codemodel::EnumC>;
