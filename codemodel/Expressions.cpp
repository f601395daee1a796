/*
 * Renders expression trees as text, passes the surrounding parent and dictionary down them, and
 * declares the fields the runtime knows each node by. A writeParts method appends its own
 * punctuation to a TextParts and adds its children either bare or through writeOperand, which
 * decides on extra parentheses. The setParent overrides go to the base class and to the children,
 * so one call at the root carries the dictionary down to the nested tokens and types. Keyword and
 * name tokens are turned into text through the node's own tokenToString, whereas operator ids are
 * looked up in the keyword tables.
 */
#include "codemodel/Expressions.h"

#include "parsing/CodeKeywordTables.h"

#include "platform/runtime/DeferredRelease.h"

namespace olv::codemodel {

using parsing::getKeywordText;
using parsing::getOperatorText;

// Decides from the operand's kind alone, never from operator precedence, so "a * b" under "+" is
// wrapped as well. Null and every kind not tested here, such as constants and calls, stay bare.
bool needsParentheses(const Object* operand)
{
    if (!operand)
        return false;
    const ClassHelper* cls = operand->getClass();
    // This test has to come before the unary one below: ExpressionLinesC is itself a unary
    // expression and would otherwise be wrapped there.
    if (cls->isKindOf(&ParenthesesExpressionC::staticClass()) ||
        cls->isKindOf(&ExpressionLinesC::staticClass()))
        return false;
    // Member access is a binary expression by kind but reads as one unit, so "a.b" stays bare
    // while other binary operands are wrapped.
    if (cls->isKindOf(&BinaryExpressionC::staticClass()))
        return !cls->isKindOf(&ReferenceExpressionC::staticClass());
    return cls->isKindOf(&UnaryExpressionC::staticClass()) ||
           cls->isKindOf(&QuestionExpressionC::staticClass());
}

// A binary operand a + b comes out as "(a + b)", a plain name unchanged. Callers whose own syntax
// already encloses the child append it with parts.object instead, which avoids doubled
// parentheses.
void writeOperand(TextParts& parts, const Object* operand)
{
    if (needsParentheses(operand))
        parts.text("(").object(operand).text(")");
    else
        parts.object(operand);
}

// Any token that is not an operator gives an empty string; operators spelled as keywords need the
// overload that takes a holder.
String operatorText(Token op)
{
    return op.isOperator() ? getOperatorText(op.getId()) : String();
}

// A keyword token is spelled by the holder, so the holder must be the node that owns the token;
// other tokens fall through to the table lookup.
String operatorText(const ObjectTokenized& holder, Token op)
{
    return op.isKeyword() ? holder.tokenToString(op) : operatorText(op);
}

// --- Values, array elements, member access, classes in place ------------------------------

String ConstantExpressionC::toString() const
{
    return m_constant ? m_constant->toString() : String();
}

void ConstantExpressionC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_constant", "Object", &ConstantExpressionC::m_constant);
}

ArrayElementC::~ArrayElementC()
{
    // The body of a destructor runs before the members are destroyed, so the references are still
    // held here and can be handed over. The other destructors in this group of classes do the same
    // with their children.
    releaseDeferred(m_object);
    releaseDeferred(m_array);
}

void ArrayElementC::addIndex(ExpressionC* index)
{
    // The group is created with the first index, so a null m_array means that no index was ever
    // added; writeParts relies on this.
    if (!m_array)
        m_array = make<ObjectGroup>();
    m_array->add(Ref<Object>(index));
}

// Only the indexed object may need parentheses, since the brackets already delimit each index:
// object a + b with indices i + 1 and j gives "(a + b)[i + 1][j]".
void ArrayElementC::writeParts(TextParts& parts) const
{
    writeOperand(parts, m_object.get());
    if (!m_array)
        return;
    for (const Ref<Object>& index : m_array->items())
        parts.text("[").object(index.get()).text("]");
}

void ArrayElementC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    ExpressionC::setParent(parent, dictionary);
    // The object receives the same parent as this element, unlike the operands of unary and binary
    // expressions, for which null is passed. The indices are given the dictionary only.
    passParent(m_object.get(), parent, dictionary);
    setDictionaryOfAll(m_array.get(), dictionary);
}

void ArrayElementC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_object", "ExpressionC", &ArrayElementC::m_object);
    // Declared as "Object" because the member is the group of indices, not an expression.
    fields.addObject("m_array", "Object", &ArrayElementC::m_array);
}

ObjectIdentifierC::~ObjectIdentifierC()
{
    releaseDeferred(m_namespace);
}

void ObjectIdentifierC::writeParts(TextParts& parts) const
{
    // Qualifier, operator and name run together without blanks, as in "a::b"; an empty operator
    // adds nothing.
    writeOperand(parts, m_namespace.get());
    if (!m_operator.isEmpty())
        parts.text(tokenToString(m_operator));
    parts.text(tokenToString(m_name));
}

void ObjectIdentifierC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    IdentifierExpressionC::setParent(parent, dictionary);
    passParent(m_namespace.get(), nullptr, dictionary);
}

void ObjectIdentifierC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_namespace", "ExpressionC", &ObjectIdentifierC::m_namespace);
    addTokenField(fields, "m_operator", &ObjectIdentifierC::m_operator);
}

String ClassExpressionC::toString() const
{
    // The body is never rendered, only marked by "{ ... }" after the class's own text.
    return m_class ? m_class->toString() + "{ ... }" : String();
}

void ClassExpressionC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    // The class is passed the parent this expression receives, not the expression itself.
    passParent(m_class.get(), parent, dictionary);
    ExpressionC::setParent(parent, dictionary);
}

void ClassExpressionC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_class", "ClassC", &ClassExpressionC::m_class);
}

// --- Unary expressions ----------------------------------------------------------------------

UnaryExpressionC::~UnaryExpressionC()
{
    releaseDeferred(m_expression);
}

void UnaryExpressionC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    ExpressionC::setParent(parent, dictionary);
    passParent(m_expression.get(), nullptr, dictionary);
}

void UnaryExpressionC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_expression", "ExpressionC", &UnaryExpressionC::m_expression);
}

void OperatorExpressionC::writeParts(TextParts& parts) const
{
    parts.text(operatorText(m_operator));
    // A nested unary operand gets parentheses here, so minus applied to -a gives "-(-a)" and the
    // two signs cannot run together into "--a".
    writeOperand(parts, m_expression.get());
}

void OperatorExpressionC::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_operator", &OperatorExpressionC::m_operator);
}

void PostUnaryExpressionC::writeParts(TextParts& parts) const
{
    writeOperand(parts, m_expression.get());
    // A blank separates operand and operator: "i ++".
    parts.text(" ").text(operatorText(m_operator));
}

void DataTypeExpressionC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    UnaryExpressionC::setParent(parent, dictionary);
    // The type is no child expression, so it gets the dictionary but no parent.
    setTypeDictionary(m_dataType.get(), dictionary);
}

void DataTypeExpressionC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_dataType", "TypeBase", &DataTypeExpressionC::m_dataType);
}

void InstanceofC::writeParts(TextParts& parts) const
{
    writeOperand(parts, m_expression.get());
    // The type is appended bare. With a binding the result reads "o instanceof String s"; without
    // one it ends after the type.
    parts.text(" " + getKeywordText(parsing::kKwInstanceof) + " ").object(m_dataType.get());
    if (!m_binding.isEmpty())
        parts.text(" " + tokenToString(m_binding));
}

void InstanceofC::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_binding", &InstanceofC::m_binding);
}

void CastExpressionC::writeParts(TextParts& parts) const
{
    // The type sits in its own spaced parentheses and the operand follows the usual rule: "( int )
    // (a + b)".
    parts.text("( ").object(m_dataType.get()).text(" ) ");
    writeOperand(parts, m_expression.get());
}

void ExpressionLinesC::addLineBefore(StatementC* line)
{
    if (!m_before)
        m_before = make<ObjectGroup>();
    m_before->add(Ref<Object>(line));
}

void ExpressionLinesC::addLineAfter(StatementC* line)
{
    if (!m_after)
        m_after = make<ObjectGroup>();
    m_after->add(Ref<Object>(line));
}

void ExpressionLinesC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    UnaryExpressionC::setParent(parent, dictionary);
    // The base call must come first: the lines before and after the expression get the parent as
    // getParent() reports it once that call is done, not the argument.
    setParentOfAll(m_before.get(), getParent(), dictionary);
    setParentOfAll(m_after.get(), getParent(), dictionary);
}

void ExpressionLinesC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_before", "Object", &ExpressionLinesC::m_before);
    fields.addObject("m_after", "Object", &ExpressionLinesC::m_after);
}

void ParenthesesExpressionC::writeParts(TextParts& parts) const
{
    // The child is appended directly because writeOperand would turn a + b into "((a + b))".
    parts.text("(").object(m_expression.get()).text(")");
}

void SizeofExpressionC::writeParts(TextParts& parts) const
{
    // The flag keeps apart the two spellings "sizeof x" and "sizeof(x)".
    if (m_bare) {
        parts.text(getKeywordText(parsing::kKwSizeof) + " ").object(m_expression.get());
        return;
    }
    parts.text(getKeywordText(parsing::kKwSizeof) + "(").object(m_expression.get()).text(")");
}

void SizeofExpressionC::declareFields(ObjectFields& fields)
{
    fields.addBoolean("m_bare", &SizeofExpressionC::m_bare);
}

// --- Binary and conditional expressions -----------------------------------------------------

BinaryExpressionC::~BinaryExpressionC()
{
    releaseDeferred(m_left);
    releaseDeferred(m_right);
}

// Shared by the derived kinds, which differ in two choices. An assignment keeps its operands bare
// but spaced, "x = a + b". Member access may wrap them but sets no blanks, "(a + b).c". Other
// operators do both, "(a + b) * c". Without an operator the operands are bare with a single blank
// between them, "a b".
void BinaryExpressionC::writeParts(TextParts& parts) const
{
    const bool noOperator = m_operator.isEmpty();
    const bool bare = noOperator || isKindOf(&AssignmentExpressionC::staticClass());
    const bool blanks = !noOperator && !isKindOf(&ReferenceExpressionC::staticClass());
    const auto operand = [&](const ExpressionC* e) {
        if (bare)
            parts.object(e);
        else
            writeOperand(parts, e);
    };
    // A missing side drops its own blank too, while the operator is written in either case.
    if (m_left) {
        operand(m_left.get());
        if (blanks)
            parts.text(" ");
    }
    // With no operator this blank is the only separator, which is why blanks is false in that
    // case.
    parts.text(noOperator ? String(" ") : operatorText(*this, m_operator));
    if (m_right) {
        if (blanks)
            parts.text(" ");
        operand(m_right.get());
    }
}

void BinaryExpressionC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    ExpressionC::setParent(parent, dictionary);
    passParent(m_left.get(), nullptr, dictionary);
    passParent(m_right.get(), nullptr, dictionary);
}

void BinaryExpressionC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_left", "ExpressionC", &BinaryExpressionC::m_left);
    addTokenField(fields, "m_operator", &BinaryExpressionC::m_operator);
    fields.addObject("m_right", "ExpressionC", &BinaryExpressionC::m_right);
}

QuestionExpressionC::~QuestionExpressionC()
{
    releaseDeferred(m_condition);
    releaseDeferred(m_valueTrue);
    releaseDeferred(m_valueFalse);
}

void QuestionExpressionC::setCondition(ExpressionC* condition)
{
    m_condition = condition;
    // The child is linked to this node as soon as it is set; null just empties the slot, so the
    // link has to be guarded.
    if (condition)
        condition->linkParent(this);
}

void QuestionExpressionC::setValueTrue(ExpressionC* value)
{
    m_valueTrue = value;
    if (value)
        value->linkParent(this);
}

void QuestionExpressionC::writeParts(TextParts& parts) const
{
    // The fixed parentheses enclose all three parts, so none goes through writeOperand. As an
    // operand the whole is wrapped once more: "( ( c ) ? ( a ) : ( b ) )".
    parts.text(" ( ").object(m_condition.get()).text(" ) ? ( ").object(m_valueTrue.get());
    parts.text(" ) : ( ").object(m_valueFalse.get()).text(" ) ");
}

void QuestionExpressionC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    ExpressionC::setParent(parent, dictionary);
    passParent(m_condition.get(), nullptr, dictionary);
    passParent(m_valueTrue.get(), nullptr, dictionary);
    passParent(m_valueFalse.get(), nullptr, dictionary);
}

void QuestionExpressionC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_condition", "ExpressionC", &QuestionExpressionC::m_condition);
    fields.addObject("m_valueTrue", "ExpressionC", &QuestionExpressionC::m_valueTrue);
    fields.addObject("m_valueFalse", "ExpressionC", &QuestionExpressionC::m_valueFalse);
}

// --- Calls on an object, keyword expressions ------------------------------------------------

ObjectCallC::~ObjectCallC()
{
    releaseDeferred(m_object);
}

void ObjectCallC::writeParts(TextParts& parts) const
{
    // Without an object the blank after it is dropped as well, leaving the operator, if there is
    // one, and the call. With both, the parts are spaced: "a . " and then the call.
    if (m_object) {
        writeOperand(parts, m_object.get());
        parts.text(" ");
    }
    if (!m_operator.isEmpty())
        parts.text(tokenToString(m_operator) + " ");
    writeCall(parts);
}

void ObjectCallC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    CallExpressionC::setParent(parent, dictionary);
    passParent(m_object.get(), nullptr, dictionary);
}

void ObjectCallC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_object", "ExpressionC", &ObjectCallC::m_object);
    addTokenField(fields, "m_operator", &ObjectCallC::m_operator);
}

UnknownKeywordExpressionC::~UnknownKeywordExpressionC()
{
    releaseDeferred(m_expression);
}

void UnknownKeywordExpressionC::setExpression(ExpressionC* expression)
{
    m_expression = expression;
    if (expression)
        expression->linkParent(this);
}

void UnknownKeywordExpressionC::writeParts(TextParts& parts) const
{
    // The keyword appears only together with its expression; without one nothing is written, not
    // even the keyword.
    if (m_expression)
        parts.text(tokenToString(m_keyword) + " ").object(m_expression.get());
}

void UnknownKeywordExpressionC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    ExpressionC::setParent(parent, dictionary);
    passParent(m_expression.get(), nullptr, dictionary);
}

void UnknownKeywordExpressionC::declareFields(ObjectFields& fields)
{
    addTokenField(fields, "m_keyword", &UnknownKeywordExpressionC::m_keyword);
    fields.addObject("m_expression", "ExpressionC", &UnknownKeywordExpressionC::m_expression);
}

} // namespace olv::codemodel

// Explicit instantiation definitions: the ClassRecord code for these classes is generated in this
// translation unit. Each may be defined only once in the program, and they stand outside
// olv::codemodel because ClassRecord belongs to the enclosing namespace olv.
template class olv::ClassRecord<olv::codemodel::ConstantExpressionC>;
template class olv::ClassRecord<olv::codemodel::ArrayElementC>;
template class olv::ClassRecord<olv::codemodel::ObjectIdentifierC>;
template class olv::ClassRecord<olv::codemodel::ClassExpressionC>;
template class olv::ClassRecord<olv::codemodel::UnaryExpressionC>;
template class olv::ClassRecord<olv::codemodel::OperatorExpressionC>;
template class olv::ClassRecord<olv::codemodel::PreUnaryExpressionC>;
template class olv::ClassRecord<olv::codemodel::PostUnaryExpressionC>;
template class olv::ClassRecord<olv::codemodel::DataTypeExpressionC>;
template class olv::ClassRecord<olv::codemodel::InstanceofC>;
template class olv::ClassRecord<olv::codemodel::CastExpressionC>;
template class olv::ClassRecord<olv::codemodel::ParenthesesExpressionC>;
template class olv::ClassRecord<olv::codemodel::ExpressionLinesC>;
template class olv::ClassRecord<olv::codemodel::SizeofExpressionC>;
template class olv::ClassRecord<olv::codemodel::BinaryExpressionC>;
template class olv::ClassRecord<olv::codemodel::ReferenceExpressionC>;
template class olv::ClassRecord<olv::codemodel::LogicalExpressionC>;
template class olv::ClassRecord<olv::codemodel::ArithmeticExpressionC>;
template class olv::ClassRecord<olv::codemodel::AssignmentExpressionC>;
template class olv::ClassRecord<olv::codemodel::QuestionExpressionC>;
template class olv::ClassRecord<olv::codemodel::ObjectCallC>;
template class olv::ClassRecord<olv::codemodel::UnknownKeywordExpressionC>;
