/*
 * Implements the nodes for conditions, loops, switches and exception handling, from their links to
 * their children to their one-line text. Setters store a child and link it to its node, and
 * setParent later carries the dictionary down, each override calling its base first. The toString
 * methods combine the keyword with rendered parts and leave the body out, so they describe a
 * heading and not a whole statement. The declareFields methods list the members of each class for
 * the registry. Negating a condition either changes a comparison in place or wraps the expression
 * in a new node.
 */
#include "codemodel/Conditionals.h"

#include "parsing/CodeKeywordTables.h"

#include "platform/runtime/DeferredRelease.h"

namespace olv::codemodel {

using parsing::getKeywordText;

// --- ConditionalC -----------------------------------------------------------------------------

ConditionalC::~ConditionalC()
{
    // Body and condition are handed over here, before the members themselves are destroyed. A
    // subclass destructor runs earlier, so the extra parts of a ForLoopC go before these two.
    releaseDeferred(m_code);
    releaseDeferred(m_condition);
}

// Null is allowed and leaves the node without a condition, in which case toString falls back to
// the bare keyword.
void ConditionalC::setCondition(ExpressionC* condition)
{
    m_condition = condition;
    if (condition)
        condition->linkParent(this);
}

// The fallback for a class that supplies no keyword of its own.
String ConditionalC::getKeyword() const
{
    static const String unknown("unknown conditional");
    return unknown;
}

// The result may be the same object, altered, or a new node around it, so a caller has to compare
// the two to know which it got. A null condition gives null. The dictionary argument matters only
// for a new node.
Ref<ExpressionC> negateExpression(ExpressionC* condition, TokenDictionary* dictionary)
{
    if (!condition)
        return nullptr;
    if (auto* comparison = asKindOf<LogicalExpressionC>(condition)) {
        const Token op = comparison->getOperator();
        // 0 means that there is no opposite, either because the token is not an operator or
        // because the table offers none. The comparison is then left unchanged and goes under "!"
        // like any other expression.
        const int opposite = op.isOperator() ? parsing::negateComparisonOperator(op.getId()) : 0;
        if (opposite != 0) {
            comparison->setOperator(Token(opposite, Token::kOperator));
            return Ref<ExpressionC>(condition);
        }
    }
    // Not a comparison: the opposite is the condition under "!".
    auto negation = make<PreUnaryExpressionC>();
    // The condition's own dictionary takes precedence; the one passed in serves when it has none.
    negation->setDictionary(condition->getDictionary() ? condition->getDictionary() : dictionary);
    negation->setOperator(Token(parsing::kOpNot, Token::kOperator));
    negation->setExpression(condition);
    return negation;
}

void ConditionalC::negateCondition()
{
    if (!m_condition)
        return;
    // A second reference keeps the old expression alive while setCondition overwrites m_condition.
    const Ref<ExpressionC> condition = m_condition;
    const Ref<ExpressionC> negated = negateExpression(condition.get(), getDictionary());
    // The comparison was changed in place and is still this node's condition, so there is nothing
    // to replace.
    if (negated == condition)
        return;
    condition->linkParent(nullptr);
    setCondition(negated.get());
}

String ConditionalC::toString() const
{
    if (!m_condition)
        return getKeyword();
    return getKeyword() + " ( " + renderText(m_condition.get()) + " )";
}

void ConditionalC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    ObjectBlock::setParent(parent, dictionary);
    // Passes the dictionary on with no parent given; setCondition is where the condition is linked
    // to this node.
    passParent(m_condition.get(), nullptr, dictionary);
}

// Each class lists its own members alone: ForLoopC adds two and does not repeat these four. The
// names are plain strings, so renaming a member does not rename it here.
void ConditionalC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_condition", "ExpressionC", &ConditionalC::m_condition);
    fields.addObject("m_code", "ObjectBlock", &ConditionalC::m_code);
    fields.addByte("m_braces", &ConditionalC::m_braces);
    fields.addBoolean("m_constexpr", &ConditionalC::m_constexpr);
}

String IfConditionalC::getKeyword() const
{
    return getKeywordText(parsing::kKwIf) + (m_constexpr ? " constexpr" : "");
}

String ElseConditionalC::getKeyword() const
{
    return getKeywordText(parsing::kKwElse);
}

// Both keywords are joined into one heading, giving "else if", or "else if constexpr" when the
// flag is set.
String ElseIfConditionalC::getKeyword() const
{
    return getKeywordText(parsing::kKwElse) + " " + getKeywordText(parsing::kKwIf) +
           (m_constexpr ? " constexpr" : "");
}

// --- Loops ------------------------------------------------------------------------------------

ForLoopC::~ForLoopC()
{
    releaseDeferred(m_endExpression);
    releaseDeferred(m_initStatement);
}

// Takes any object because this slot holds either a statement or a bare variable. One that is not
// an ObjectTokenized is stored without a parent link.
void ForLoopC::setInitStatement(Object* statement)
{
    m_initStatement = statement;
    if (auto* t = asKindOf<ObjectTokenized>(statement))
        t->linkParent(this);
}

// Despite the member's name this is the step, the third part of the header; the test that ends the
// loop is the inherited condition.
void ForLoopC::setEndExpression(ExpressionC* step)
{
    m_endExpression = step;
    if (step)
        step->linkParent(this);
}

String ForLoopC::getKeyword() const
{
    return getKeywordText(parsing::kKwFor);
}

// Parts A, B and C give "for (A;B;C)", with no space after the semicolons.
String ForLoopC::toString() const
{
    StringBuffer out;
    out.append(getKeywordText(parsing::kKwFor)).append(" (").append(renderText(m_initStatement.get()));
    out.append(';').append(renderText(m_condition.get())).append(';');
    out.append(renderText(m_endExpression.get())).append(')');
    return out.toString();
}

void ForLoopC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    ConditionalC::setParent(parent, dictionary);
    // For a bare variable the dictionary goes to its type; any other first part receives it
    // directly.
    if (const auto* var = asKindOf<VariableC>(m_initStatement.get()))
        setTypeDictionary(var->getType(), dictionary);
    else
        passParent(m_initStatement.get(), nullptr, dictionary);
    passParent(m_endExpression.get(), nullptr, dictionary);
}

void ForLoopC::declareFields(ObjectFields& fields)
{
    // Declared as any object: the header may declare a variable, which is no statement.
    fields.addObject("m_initStatement", "Object", &ForLoopC::m_initStatement);
    fields.addObject("m_endExpression", "ExpressionC", &ForLoopC::m_endExpression);
}

// The loop variable sits in the slot ForLoopC uses for its first part, in one of two shapes:
// wrapped in a declaration statement or bare. Anything else gives null.
VariableC* ForEachLoopC::getVariable() const
{
    if (auto* statement = asKindOf<VariableStatementC>(getInitStatement()))
        return statement->getVariable();
    return asKindOf<VariableC>(getInitStatement());
}

// Replaces the three-part heading: variable V over values X reads "for (V : X)".
String ForEachLoopC::toString() const
{
    StringBuffer out;
    out.append(getKeywordText(parsing::kKwFor)).append(" (").append(renderText(getInitStatement()));
    out.append(" : ").append(renderText(getValues())).append(')');
    return out.toString();
}

String WhileLoopC::getKeyword() const
{
    return getKeywordText(parsing::kKwWhile);
}

String DoLoopC::getKeyword() const
{
    return getKeywordText(parsing::kKwDo);
}

// --- Switches and exceptions ----------------------------------------------------------------

String SwitchC::getKeyword() const
{
    return getKeywordText(parsing::kKwSwitch);
}

String SwitchCaseC::getKeyword() const
{
    return getKeywordText(parsing::kKwCase);
}

String SwitchCaseC::toString() const
{
    // The case's value is kept as the inherited condition. A value X reads "case X ->" in the
    // arrow form and "case X :" otherwise.
    return getKeyword() + " " + renderText(m_condition.get()) + (isArrow() ? " ->" : " :");
}

void SwitchCaseC::declareFields(ObjectFields& fields)
{
    fields.addByte("m_form", &SwitchCaseC::m_form);
}

SwitchExpressionC::~SwitchExpressionC()
{
    releaseDeferred(m_switch);
}

String SwitchExpressionC::toString() const
{
    // The braces stand in for the body. Without a switch just the keyword remains.
    return m_switch ? m_switch->toString() + " {...}" : getKeywordText(parsing::kKwSwitch);
}

void SwitchExpressionC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    ExpressionC::setParent(parent, dictionary);
    // The nested switch receives the dictionary alone; no parent is set on it here.
    if (m_switch)
        m_switch->setDictionary(dictionary);
}

void SwitchExpressionC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_switch", "SwitchC", &SwitchExpressionC::m_switch);
}

String DefaultCaseC::getKeyword() const
{
    return getKeywordText(parsing::kKwDefault);
}

String DefaultCaseC::toString() const
{
    return getKeyword() + ":";
}

String TryC::getKeyword() const
{
    return getKeywordText(parsing::kKwTry);
}

TryWithResourcesC::~TryWithResourcesC()
{
    releaseDeferred(m_resources);
}

// Null is accepted and clears the resources; a block that is given gets linked to this node.
void TryWithResourcesC::setResources(ObjectBlock* resources)
{
    m_resources = resources;
    if (resources)
        resources->linkParent(this);
}

String TryWithResourcesC::toString() const
{
    // The resources are not rendered, so the text is the same whatever the block holds and even
    // when there is none.
    return getKeyword() + " (...)";
}

void TryWithResourcesC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    TryC::setParent(parent, dictionary);
    // Unlike the condition, the resource block is given this node as its parent along with the
    // dictionary.
    passParent(m_resources.get(), this, dictionary);
}

void TryWithResourcesC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_resources", "ObjectBlock", &TryWithResourcesC::m_resources);
}

String FinallyC::getKeyword() const
{
    return getKeywordText(parsing::kKwFinally);
}

String CatchC::getKeyword() const
{
    return getKeywordText(parsing::kKwCatch);
}

String CatchC::toString() const
{
    // The caught variable takes the place of a condition; without one the text is "catch ()".
    return getKeyword() + " (" + (m_var ? m_var->toString() : String()) + ")";
}

void CatchC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    ConditionalC::setParent(parent, dictionary);
    // As with a bare variable in a for header, the dictionary goes to the variable's type.
    if (m_var)
        setTypeDictionary(m_var->getType(), dictionary);
}

void CatchC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_var", "VariableC", &CatchC::m_var);
}

} // namespace olv::codemodel

// These explicit instantiations stand outside olv::codemodel because C++ allows them only in a
// namespace that encloses the template's own, and ClassRecord belongs to olv. Each class listed
// also has its registerClass line in CodeModelClasses.cpp, so a new node kind touches both places.
template class olv::ClassRecord<olv::codemodel::ConditionalC>;
template class olv::ClassRecord<olv::codemodel::IfConditionalC>;
template class olv::ClassRecord<olv::codemodel::ElseConditionalC>;
template class olv::ClassRecord<olv::codemodel::ElseIfConditionalC>;
template class olv::ClassRecord<olv::codemodel::ForLoopC>;
template class olv::ClassRecord<olv::codemodel::ForEachLoopC>;
template class olv::ClassRecord<olv::codemodel::WhileLoopC>;
template class olv::ClassRecord<olv::codemodel::DoLoopC>;
template class olv::ClassRecord<olv::codemodel::SwitchC>;
template class olv::ClassRecord<olv::codemodel::SwitchExpressionC>;
template class olv::ClassRecord<olv::codemodel::SwitchCaseC>;
template class olv::ClassRecord<olv::codemodel::DefaultCaseC>;
template class olv::ClassRecord<olv::codemodel::TryC>;
template class olv::ClassRecord<olv::codemodel::TryWithResourcesC>;
template class olv::ClassRecord<olv::codemodel::FinallyC>;
template class olv::ClassRecord<olv::codemodel::CatchC>;
