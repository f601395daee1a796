/*
 * Turns the leaf expressions of the code model into source text and names the fields each of them
 * saves. An identifier that points to a declaration asks it for its name on every call, so the
 * text follows the declaration as it stands then. The others keep a token and turn it into text
 * through their dictionary, or keep the value itself. Names and subscripts therefore depend on
 * setParent having supplied the dictionary before toString is called.
 */
#include "codemodel/Identifiers.h"

#include "parsing/CodeKeywordTables.h"

#include "platform/runtime/Values.h"

namespace olv::codemodel {

using parsing::getKeywordText;
using parsing::getOperatorText;

namespace {

// A referring identifier saves the declaration it names as its identity.
template <class C, class T>
void addReferenceKey(ObjectFields& fields, const char* name, const char* className, Weak<T> C::*member)
{
    // The reference is the only thing such an identifier holds, so it has to serve as the key. The
    // weak mark matches the Weak member: the link doesn't own the declaration.
    fields.addObject(name, className, member).setPrimaryKey().setWeakReference().setUniqueReference();
}

} // namespace

String getMemberSeparator(const TokenDictionary* dictionary)
{
    // Other languages number their own words (Visual Basic's 78 is Begin): the word must be
    // volatile itself.
    const Keyword* volatileWord = dictionary && dictionary->getKeywords()
                                      ? dictionary->getKeywords()->getKeyword(parsing::kKwVolatile)
                                      : nullptr;
    // The id alone proves nothing. Where it yields Begin, the texts differ and the result is the
    // dot, as it is for a dictionary with no keyword table.
    const bool cLike = volatileWord && volatileWord->getText() == "volatile";
    return getOperatorText(cLike ? parsing::kOpArrow : parsing::kOpDot);
}

String FieldIdentifierC::toString() const
{
    const VariableC* var = getVariable();
    if (!var)
        return "unknown_var";
    const NamespaceC* ns = var->getNamespace();
    // A static variable without a namespace falls through to its bare name, since there is nothing
    // to write before the scope operator.
    if (var->hasStaticFlag() && ns)
        return ns->getName() + getOperatorText(parsing::kOpScope) + var->getName();
    return var->getName();
}

void FieldIdentifierC::declareFields(ObjectFields& fields)
{
    addReferenceKey(fields, "m_var", "VariableC", &FieldIdentifierC::m_var);
}

String MethodIdentifierC::toString() const
{
    const MethodC* method = getMethod();
    if (!method)
        return "unknown_method";
    StringBuffer out;
    method->appendName(out);
    return out.toString();
}

void MethodIdentifierC::declareFields(ObjectFields& fields)
{
    addReferenceKey(fields, "m_method", "MethodC", &MethodIdentifierC::m_method);
}

String NamespaceIdentifierC::toString() const
{
    const NamespaceC* ns = getNamespace();
    // The token comes from the namespace but is looked up through this identifier's dictionary, so
    // both must number their tokens alike. A missing namespace gives empty text, not a placeholder
    // as for a field or method.
    return ns ? tokenToString(ns->getNameToken()) : String();
}

void NamespaceIdentifierC::declareFields(ObjectFields& fields)
{
    addReferenceKey(fields, "m_ns", "NamespaceC", &NamespaceIdentifierC::m_ns);
}

void IdentifierExpressionC::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_name", &IdentifierExpressionC::m_name);
}

void ArrayIdentifierC::addIndex(ExpressionC* index)
{
    // The group is created with the first index; until then the null pointer stands for no
    // subscripts, and the other methods test for it.
    if (!m_array)
        m_array = make<ObjectGroup>();
    // A null index is added too and prints as empty brackets: the name m with the indexes i and
    // null gives "m[i][]".
    m_array->add(Ref<Object>(index));
    // Passing the index its own dictionary back changes the parent alone.
    if (index)
        index->setParent(this, index->getDictionary());
}

String ArrayIdentifierC::toString() const
{
    StringBuffer out;
    out.append(getName());
    if (!m_array)
        return out.toString();
    for (const Ref<Object>& index : m_array->items()) {
        out.append(getOperatorText(parsing::kOpOpenBracket));
        if (index)
            out.append(index->toString());
        out.append(getOperatorText(parsing::kOpCloseBracket));
    }
    return out.toString();
}

void ArrayIdentifierC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    IdentifierExpressionC::setParent(parent, dictionary);
    // The indexes get the same dictionary as the name, so the whole text is resolved through one
    // table.
    setParentOfAll(m_array.get(), nullptr, dictionary);
}

void ArrayIdentifierC::compact()
{
    if (m_array)
        m_array->compact();
}

void ArrayIdentifierC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_array", "Object", &ArrayIdentifierC::m_array);
}

String GlobalIdentifierC::toString() const
{
    return getOperatorText(parsing::kOpScope) + getName();
}

String PointerIdentifierC::toString() const
{
    return getOperatorText(parsing::kOpAnd) + getName();
}

String ThisIdentifierC::toString() const
{
    // The separator is chosen on each call: the name x prints as "this->x" under a C++ dictionary
    // and as "this.x" under one without volatile.
    return getKeywordText(parsing::kKwThis) + getMemberSeparator(getDictionary()) + getName();
}

String SuperIdentifierC::toString() const
{
    return getKeywordText(parsing::kKwSuper) + getMemberSeparator(getDictionary()) + getName();
}

void ConstantTextC::declareFields(ObjectFields& fields)
{
    fields.addString("m_text", &ConstantTextC::m_text);
}

void ConstantIntegerC::declareFields(ObjectFields& fields)
{
    // The value is the key, which fits constants shared by value: two uses of 5 can stand for one
    // object.
    fields.addInteger("m_value", &ConstantIntegerC::m_value).setPrimaryKey();
}

String ConstantDoubleC::toString() const
{
    return Double::toString(m_value);
}

void ConstantDoubleC::declareFields(ObjectFields& fields)
{
    fields.addDouble("m_value", &ConstantDoubleC::m_value).setPrimaryKey();
}

void ConstantIdentifierC::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_name", &ConstantIdentifierC::m_name);
}

String ConstantKeywordC::getName() const
{
    // The id of a token that is no keyword would pick an unrelated word from the keyword table, so
    // such a token gives empty text.
    return m_name.isKeyword() ? getKeywordText(m_name.getId()) : String();
}

void ConstantKeywordC::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_name", &ConstantKeywordC::m_name);
}

} // namespace olv::codemodel

// These definitions pair with the extern template lines in the header. A class added there needs
// its line here too, or its record may be left undefined at link time.
template class olv::ClassRecord<olv::codemodel::FieldIdentifierC>;
template class olv::ClassRecord<olv::codemodel::MethodIdentifierC>;
template class olv::ClassRecord<olv::codemodel::NamespaceIdentifierC>;
template class olv::ClassRecord<olv::codemodel::IdentifierExpressionC>;
template class olv::ClassRecord<olv::codemodel::ArrayIdentifierC>;
template class olv::ClassRecord<olv::codemodel::GlobalIdentifierC>;
template class olv::ClassRecord<olv::codemodel::PointerIdentifierC>;
template class olv::ClassRecord<olv::codemodel::ThisIdentifierC>;
template class olv::ClassRecord<olv::codemodel::SuperIdentifierC>;
template class olv::ClassRecord<olv::codemodel::ConstantC>;
template class olv::ClassRecord<olv::codemodel::ConstantTextC>;
template class olv::ClassRecord<olv::codemodel::ConstantIntegerC>;
template class olv::ClassRecord<olv::codemodel::ConstantDoubleC>;
template class olv::ClassRecord<olv::codemodel::ConstantIdentifierC>;
template class olv::ClassRecord<olv::codemodel::ConstantKeywordC>;
