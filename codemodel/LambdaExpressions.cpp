/*
 * Renders lambda expressions as text and passes the token dictionary down to their parts. The
 * parameters belong to the body block, so the lambda reads them through its body, while an
 * expression body hangs on the lambda itself. On attachment the body hands the dictionary to its
 * parameter types, and the lambda to its expression and body.
 */
#include "codemodel/LambdaExpressions.h"

#include "codemodel/DataTypes.h"

#include "parsing/CodeKeywordTables.h"

#include "platform/runtime/DeferredRelease.h"
#include "platform/runtime/TokenArray.h"

namespace olv::codemodel {

void LambdaBodyC::addParam(VariableC* parameter)
{
    // A body cleared by a failed load has lost its list, so one is made before the add.
    if (!m_params)
        m_params = make<ParametersC>();
    m_params->add(parameter);
}

void LambdaBodyC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    UnnamedBlockC::setParent(parent, dictionary);
    for (int i = 0; m_params && i < m_params->getCount(); ++i)
        if (const VariableC* parameter = m_params->get(i))
            setTypeDictionary(parameter->getType(), dictionary);
}

void LambdaBodyC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_params", "ParametersC", &LambdaBodyC::m_params);
}

LambdaC::~LambdaC()
{
    releaseDeferred(m_expression);
    releaseDeferred(m_body);
}

void LambdaC::writeParts(TextParts& parts) const
{
    const ParametersC* params = m_body ? m_body->getParams() : nullptr;
    const int count = params ? params->getCount() : 0;
    // Only a single parameter can stand bare: x with the flag off gives "x ->", while no
    // parameters, or no body at all, give "()" and two give "(a, b)" whatever the flag says.
    if (m_parenthesized || count != 1)
        parts.text("(");
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            parts.text(", ");
        if (const VariableC* parameter = params->get(i)) {
            if (parameter->getType())
                parts.text(parameter->getTypeString() + " ");
            parts.text(parameter->getName());
        }
    }
    if (m_parenthesized || count != 1)
        parts.text(")");
    parts.text(" ").text(parsing::getOperatorText(parsing::kOpArrow)).text(" ");
    if (m_expression)
        parts.object(m_expression.get());
    else
        parts.text("{...}");
}

void LambdaC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    ExpressionC::setParent(parent, dictionary);
    passParent(m_expression.get(), nullptr, dictionary);
    // Calling setParent on the body instead would replace its parent, the block around the lambda.
    if (m_body)
        m_body->setDictionary(dictionary);
}

void LambdaC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_body", "LambdaBodyC", &LambdaC::m_body);
    fields.addObject("m_expression", "ExpressionC", &LambdaC::m_expression);
    fields.addBoolean("m_parenthesized", &LambdaC::m_parenthesized);
    addTokenField(fields, "m_head", &LambdaC::m_head);
}

} // namespace olv::codemodel

// The header declares these instantiations extern, so they have to be defined here for the program
// to link.
template class olv::ClassRecord<olv::codemodel::LambdaBodyC>;
template class olv::ClassRecord<olv::codemodel::LambdaC>;
