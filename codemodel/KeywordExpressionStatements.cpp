/*
 * Prints and links the statements made of a keyword and an optional expression. The base class
 * keeps the expression, writes the text and passes on the dictionary, while the derived classes
 * mostly supply just their word through getName. The assert statement also adds a second
 * expression, its message, and extends each of those steps after calling the base.
 */
#include "codemodel/KeywordExpressionStatements.h"

#include "parsing/CodeKeywordTables.h"

#include "platform/runtime/DeferredRelease.h"

namespace olv::codemodel {

using parsing::getKeywordText;

KeywordExpressionStatementC::~KeywordExpressionStatementC()
{
    releaseDeferred(m_expression);
}

void KeywordExpressionStatementC::setExpression(ExpressionC* expression)
{
    // Null is accepted and clears the expression; the statement then prints as its keyword alone.
    m_expression = expression;
    if (expression)
        expression->linkParent(this);
}

void KeywordExpressionStatementC::writeParts(TextParts& parts) const
{
    // getName is virtual, so this one body serves every derived statement: "return" without an
    // expression, "return x" with one. The expression is handed over as an object, not as finished
    // text.
    parts.text(getName());
    if (m_expression)
        parts.text(" ").object(m_expression.get());
}

void KeywordExpressionStatementC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    KeywordStatementC::setParent(parent, dictionary);
    passParent(m_expression.get(), nullptr, dictionary);
}

void KeywordExpressionStatementC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_expression", "ExpressionC", &KeywordExpressionStatementC::m_expression);
}

String ReturnStatementC::getName() const
{
    return getKeywordText(parsing::kKwReturn);
}

String DeleteStatementC::getName() const
{
    return getKeywordText(parsing::kKwDelete);
}

String DeleteArrayStatementC::getName() const
{
    return getKeywordText(parsing::kKwDelete) + " " + parsing::getOperatorText(parsing::kOpBrackets);
}

String ThrowStatementC::getName() const
{
    return getKeywordText(parsing::kKwThrow);
}

AssertStatementC::~AssertStatementC()
{
    // Runs before the base destructor, so the message is handed over ahead of the expression.
    releaseDeferred(m_message);
}

void AssertStatementC::setMessage(ExpressionC* message)
{
    m_message = message;
    if (message)
        message->linkParent(this);
}

String AssertStatementC::getName() const
{
    // The word is a literal, not looked up by id like return or throw, and is built once, on the
    // first call.
    static const String keyword("assert");
    return keyword;
}

void AssertStatementC::writeParts(TextParts& parts) const
{
    // The base must write first, so that the message follows the condition: "assert x : m".
    KeywordExpressionStatementC::writeParts(parts);
    if (m_message)
        parts.text(" : ").object(m_message.get());
}

void AssertStatementC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    KeywordExpressionStatementC::setParent(parent, dictionary);
    passParent(m_message.get(), nullptr, dictionary);
}

void AssertStatementC::declareFields(ObjectFields& fields)
{
    // Declares the message alone; the condition is declared by the base class.
    fields.addObject("m_message", "ExpressionC", &AssertStatementC::m_message);
}

String YieldStatementC::getName() const
{
    static const String keyword("yield");
    return keyword;
}

String FriendStatementC::getName() const
{
    return getKeywordText(parsing::kKwFriend);
}

} // namespace olv::codemodel

template class olv::ClassRecord<olv::codemodel::KeywordExpressionStatementC>;
template class olv::ClassRecord<olv::codemodel::ReturnStatementC>;
template class olv::ClassRecord<olv::codemodel::DeleteStatementC>;
template class olv::ClassRecord<olv::codemodel::DeleteArrayStatementC>;
template class olv::ClassRecord<olv::codemodel::ThrowStatementC>;
template class olv::ClassRecord<olv::codemodel::AssertStatementC>;
template class olv::ClassRecord<olv::codemodel::YieldStatementC>;
template class olv::ClassRecord<olv::codemodel::FriendStatementC>;
