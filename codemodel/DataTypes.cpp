/*
 * Builds, compares and renders written data types, and gives typedefs and one-variable statements
 * their text, parents and field descriptions. A type holds only tokens and the dictionary that
 * turns them into text, so the dictionary has to be set before array suffixes are added or text is
 * asked for. The statements hand it down: setParent runs the base class's step first, then gives
 * the dictionary to the type and makes the statement the parent of its initial value, arguments or
 * width. The richer variable statements build their text on that of the plain one.
 */
#include "codemodel/DataTypes.h"

#include "parsing/CodeKeywordTables.h"

#include "platform/runtime/Throwable.h"

namespace olv::codemodel {

using parsing::getKeywordText;
using parsing::getOperatorText;

// --- DataTypeC ----------------------------------------------------------------------------

void DataTypeC::setDictionary(TokenDictionary* dictionary)
{
    if (m_d.get() != dictionary)
        m_d = dictionary;
}

void DataTypeC::setPointer(int depth)
{
    // The depth has only the low six bits of m_flags. 64 is 0x40 and would set the reference mark
    // instead, so it is refused before anything changes.
    if (depth < 0 || depth > kMaxPointerDepth)
        throw IllegalArgumentException(
            String::format("pointer depth %d outside 0 to %d", depth, kMaxPointerDepth));
    // Replaces the depth bits and keeps both reference marks: flags 0x41 (one star and a
    // reference) with depth 2 become 0x42.
    m_flags = static_cast<std::uint8_t>((m_flags & ~kPointerMask) | depth);
}

void DataTypeC::setRvalueReference(bool on)
{
    // Touches its own bit alone; the plain reference mark stays as it was. When both are set,
    // toString writes the plain one.
    m_flags = static_cast<std::uint8_t>(on ? (m_flags | kRvalueReference) : (m_flags & ~kRvalueReference));
}

void DataTypeC::setReference(bool on)
{
    m_flags = static_cast<std::uint8_t>(on ? (m_flags | kReference) : (m_flags & ~kReference));
}

bool DataTypeC::isBuiltInType() const
{
    // A single token carries its own kind and needs no dictionary. A group can only be read
    // through one, so without it the answer is false.
    if (!m_type.isGroup())
        return m_type.isKeyword();
    if (!m_d)
        return false;
    const std::span<const Token> tokens = m_d->getGroupTokens(m_type);
    if (tokens.empty())
        return false;
    // One token of another kind decides it: unsigned long passes, a group with an identifier in it
    // does not.
    for (const Token t : tokens)
        if (!t.isKeyword() && !t.isOperator())
            return false;
    return true;
}

bool DataTypeC::isVoid() const
{
    // The whole flag byte at zero rules out stars and both reference marks in one test. Qualifiers
    // are not looked at, so const void still counts as void.
    return m_type.isKeyword(parsing::kKwVoid) && m_flags == 0 && m_arrays.isEmpty();
}

void DataTypeC::addArray(Token token)
{
    if (!m_d)
        throw IllegalStateException("array suffixes of a type need its dictionary");
    // Done before the token enters the group, on this method's own copy; the caller's token stays
    // as it was.
    token.compact(*m_d);
    m_d->addToGroup(m_arrays, token);
}

void DataTypeC::addArrayDimensions(int count)
{
    // Zero or a negative count adds nothing and needs no dictionary; a positive one throws from
    // addArray when there is none. A count of 2 turns "int" into "int[][]".
    for (int i = 0; i < count; ++i)
        addArray(Token(parsing::kOpBrackets, Token::kOperator));
}

int DataTypeC::getArrayCount() const
{
    // A lone suffix may stand in m_arrays as a bare token and counts as 1. A group, as for
    // "int[10][]", is counted through the dictionary and gives 0 without it.
    if (!m_arrays.isGroup())
        return m_arrays.isEmpty() ? 0 : 1;
    return m_d ? static_cast<int>(m_d->getGroupTokens(m_arrays).size()) : 0;
}

bool DataTypeC::equals(const Object* other) const
{
    if (other == this)
        return true;
    const auto* t = asKindOf<DataTypeC>(other);
    // Dictionaries are compared by identity, so the one passed to the token comparisons serves
    // both sides. Pointer words and qualifiers count as well: a return type of const char differs
    // from char.
    return t && t->m_d == m_d && t->m_flags == m_flags && m_type.equals(t->m_type, m_d.get()) &&
           m_pointerWords.equals(t->m_pointerWords, m_d.get()) &&
           m_qualifiers.equals(t->m_qualifiers, m_d.get());
}

int DataTypeC::hashCode() const
{
    // Equal groups spell the same text, so the text keeps the hash in step with equals.
    const auto name = m_type.isGroup() && m_d ? static_cast<std::uint32_t>(m_d->toString(m_type).hashCode())
                                              : m_type.getWord();
    // The flags keep int and int* apart, adding 0 for the one and 1 for the other. Arrays must
    // stay out, because equals ignores them and equal types have to hash alike.
    return static_cast<int>(name * 31u + m_flags);
}

String DataTypeC::toString() const
{
    // Tokens mean nothing without the dictionary, so even the stars are not written then.
    if (!m_d)
        return String();
    StringBuffer out;
    if (m_type.isGroup())
        out.append(m_d->tokensToString(m_d->getGroupTokens(m_type), true));
    else if (!m_type.isEmpty())
        out.append(m_d->toString(m_type));
    // Stars come from the depth bits alone. The pointer words are not rendered, so a qualified
    // pointer shows plain stars here.
    for (int i = 0; i < getPointer(); ++i)
        out.append('*');
    if (isReference())
        out.append(getOperatorText(parsing::kOpAnd));
    else if (isRvalueReference())
        out.append(getOperatorText(parsing::kOpLogicalAnd));
    const auto appendSuffix = [&](Token t) {
        // The "[]" token brings both brackets itself. Any other token is taken as a size and gets
        // brackets around it, so 10 becomes "[10]".
        if (t.isOperator(parsing::kOpBrackets)) {
            out.append(getOperatorText(parsing::kOpBrackets));
            return;
        }
        out.append(getOperatorText(parsing::kOpOpenBracket)).append(m_d->toString(t));
        out.append(getOperatorText(parsing::kOpCloseBracket));
    };
    if (m_arrays.isGroup()) {
        for (const Token t : m_d->getGroupTokens(m_arrays))
            appendSuffix(t);
    } else if (!m_arrays.isEmpty()) {
        appendSuffix(m_arrays);
    }
    return out.toString();
}

void DataTypeC::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_type", &DataTypeC::m_type);
    addTokenField(fields, "m_arrays", &DataTypeC::m_arrays);
    addTokenField(fields, "m_pointerWords", &DataTypeC::m_pointerWords);
    addTokenField(fields, "m_qualifiers", &DataTypeC::m_qualifiers);
    // The bit fields below describe the same byte as the masks: six bits for 0x3F, one each for
    // 0x40 and 0x80, eight in all. A change to the masks has to be made here too.
    fields.addByte("m_flags", &DataTypeC::m_flags);
    auto bits = make<TypeFlags>();
    bits->setType("byte");
    bits->addBitfield("m_pointer", 6);
    bits->addBitfield("m_reference", 1);
    bits->addBitfield("m_rvalueReference", 1);
    // Applies to the field added last, so no other field may be added between m_flags and this
    // call.
    fields.last().setType(bits);
}

void setTypeDictionary(TypeBase* type, TokenDictionary* dictionary)
{
    if (auto* t = asKindOf<DataTypeC>(type))
        t->setDictionary(dictionary);
}

// --- TypedefStatementC --------------------------------------------------------------------

String TypedefStatementC::toString() const
{
    StringBuffer out;
    // An alias is written this way too, since m_alias is not asked. A pointer PFN to a void
    // function of one int reads "typedef PFN : void function(int)", the parentheses coming with
    // m_params.
    out.append(getKeywordText(parsing::kKwTypedef)).append(' ');
    if (m_name.isGroup() && m_d)
        out.append(m_d->tokensToString(m_d->getGroupTokens(m_name), true));
    else if (!m_name.isEmpty())
        out.append(tokenToString(m_name));
    if (m_dataType)
        out.append(" : ").append(m_dataType->toString());
    if (!m_params.isEmpty())
        out.append(" function").append(tokenToString(m_params));
    return out.toString();
}

void TypedefStatementC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    StatementC::setParent(parent, dictionary);
    // The type gets no parent from here, only the dictionary, without which a DataTypeC renders as
    // empty text.
    setTypeDictionary(m_dataType.get(), dictionary);
}

void TypedefStatementC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_dataType", "TypeBase", &TypedefStatementC::m_dataType);
    addTokenField(fields, "m_name", &TypedefStatementC::m_name);
    addTokenField(fields, "m_params", &TypedefStatementC::m_params);
    addTokenField(fields, "m_lengths", &TypedefStatementC::m_lengths);
    addTokenField(fields, "m_declarator", &TypedefStatementC::m_declarator);
    fields.addBoolean("m_alias", &TypedefStatementC::m_alias);
    fields.addBoolean("m_declaredWithPrevious", &TypedefStatementC::m_declaredWithPrevious);
    addTokenField(fields, "m_template", &TypedefStatementC::m_template);
    fields.addInteger("m_lineFirst", &TypedefStatementC::m_lineFirst);
    fields.addInteger("m_lineLast", &TypedefStatementC::m_lineLast);
}

// --- Variable statements ------------------------------------------------------------------

void VariableStatementC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    StatementC::setParent(parent, dictionary);
    // setVariable only stores its variable, so one set after this call has not been given the
    // dictionary by it.
    if (m_var)
        setTypeDictionary(m_var->getType(), dictionary);
}

void VariableStatementC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_var", "VariableC", &VariableStatementC::m_var);
}

String VariableInitializerC::toString() const
{
    String text = VariableStatementC::toString();
    return m_exp ? text + " = " + m_exp->toString() : text;
}

void VariableInitializerC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    VariableStatementC::setParent(parent, dictionary);
    // The parent is this statement, not the one passed in, so the way up from the expression leads
    // through its declaration.
    passParent(m_exp.get(), this, dictionary);
}

void VariableInitializerC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_exp", "ExpressionC", &VariableInitializerC::m_exp);
}

void VariableConstructorC::addParam(ExpressionC* param)
{
    // The group is made with the first argument; until then m_params is null and getParamCount
    // gives 0.
    if (!m_params)
        m_params = make<ObjectGroup>();
    m_params->add(Ref<Object>(param));
}

String VariableConstructorC::toString() const
{
    StringBuffer out;
    // The parentheses are written even without arguments, which tells this form from a plain
    // declaration.
    out.append(VariableStatementC::toString()).append('(');
    appendList(out, m_params.get());
    out.append(')');
    return out.toString();
}

void VariableConstructorC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    VariableStatementC::setParent(parent, dictionary);
    setParentOfAll(m_params.get(), this, dictionary);
}

void VariableConstructorC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_params", "Object", &VariableConstructorC::m_params);
}

String VariableBitfieldC::toString() const
{
    // VariableC::toString puts a space between type and name, so an empty name leaves "long " with
    // the space at its end. The copy is a std::string because it has to be shortened.
    std::string text = VariableStatementC::toString().str();
    // "long : 32": an unnamed field leaves no name before its width.
    while (m_width && !text.empty() && text.back() == ' ')
        text.pop_back();
    return m_width ? String(text) + " : " + m_width->toString() : String(text);
}

void VariableBitfieldC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    VariableStatementC::setParent(parent, dictionary);
    passParent(m_width.get(), this, dictionary);
}

void VariableBitfieldC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_width", "ExpressionC", &VariableBitfieldC::m_width);
}

} // namespace olv::codemodel

// The header declares these records extern, which keeps other files from instantiating them. A new
// class needs its line in both places, or its record is left undefined at link time.
template class olv::ClassRecord<olv::codemodel::DataTypeC>;
template class olv::ClassRecord<olv::codemodel::TypedefStatementC>;
template class olv::ClassRecord<olv::codemodel::VariableStatementC>;
template class olv::ClassRecord<olv::codemodel::VariableInitializerC>;
template class olv::ClassRecord<olv::codemodel::VariableConstructorC>;
template class olv::ClassRecord<olv::codemodel::VariableBitfieldC>;
