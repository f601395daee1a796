#include "codemodel/Calls.h"

#include "codemodel/Identifiers.h"

#include "parsing/CodeKeywordTables.h"

namespace olv::codemodel {

using parsing::getKeywordText;
using parsing::getOperatorText;

void CallExpressionC::addParam(ExpressionC* param)
{
    if (!m_params)
        m_params = make<ObjectGroup>();
    m_params->add(Ref<Object>(param));
}

void CallExpressionC::appendCall(StringBuffer& out) const
{
    if (const MethodC* method = getMethod())
        method->appendName(out);
    else
        out.append(tokenToString(m_name));
    out.append('(');
    appendList(out, m_params.get());
    out.append(')');
}

String CallExpressionC::toString() const
{
    StringBuffer out;
    appendCall(out);
    return out.toString();
}

void CallExpressionC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    ExpressionC::setParent(parent, dictionary);
    setParentOfAll(m_params.get(), parent, dictionary);
}

void CallExpressionC::compact()
{
    if (m_params)
        m_params->compact();
}

void CallExpressionC::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_name", &CallExpressionC::m_name);
    fields.addObject("m_params", "Object", &CallExpressionC::m_params);
    fields.addObject("m_method", "MethodC", &CallExpressionC::m_method);
}

String IndirectCallC::toString() const
{
    StringBuffer out;
    out.append("(*");
    if (const VariableC* var = getVariable())
        out.append(var->getName());
    out.append(")(");
    appendList(out, m_params.get());
    out.append(')');
    return out.toString();
}

void IndirectCallC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_var", "VariableC", &IndirectCallC::m_var);
}

String ThisCallC::toString() const
{
    StringBuffer out;
    out.append(getKeywordText(parsing::kKwThis)).append(getMemberSeparator(getDictionary()));
    appendCall(out);
    return out.toString();
}

String SuperCallC::toString() const
{
    StringBuffer out;
    out.append(getKeywordText(parsing::kKwSuper)).append(getMemberSeparator(getDictionary()));
    appendCall(out);
    return out.toString();
}

String GlobalCallC::toString() const
{
    StringBuffer out;
    out.append(getOperatorText(parsing::kOpScope));
    appendCall(out);
    return out.toString();
}

String NamespaceCallC::toString() const
{
    StringBuffer out;
    if (!m_namespace.isEmpty())
        out.append(tokenToString(m_namespace)).append(' ');
    out.append(getOperatorText(parsing::kOpScope));
    appendCall(out);
    return out.toString();
}

void NamespaceCallC::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_namespace", &NamespaceCallC::m_namespace);
}

} // namespace olv::codemodel
