// The expressions of the code model beyond names, constants and plain calls: values, array
// elements, member access, unary, cast, instanceof and sizeof expressions, the four kinds of
// binary expression, the conditional expression, calls on an object and expressions behind a
// leading word. Each renders one line of C-like text; operands are parenthesised by their kind
// alone (needsParentheses), never by precedence, so a + (b * c) keeps its parentheses.
//
// Operator tokens hold the id of the C-family operator table and render through it whatever
// the document's dictionary. Setters store what they are given; only the conditional
// expression's condition and true value, and a keyword expression's operand, become children
// of the expression when set. Operands get no parent and the document's dictionary when the
// statement that holds them is placed.
#pragma once

#include "codemodel/Calls.h"
#include "codemodel/DataTypes.h"
#include "codemodel/Identifiers.h"

namespace olv::codemodel {

// True for the operands written in parentheses: binary expressions other than member
// references, unary expressions of every kind (casts, instanceof and sizeof too, but not the
// parentheses the source wrote, which are their own) and conditional expressions.
bool needsParentheses(const Object* operand);
// The operand's text in its place, parenthesised when needsParentheses says so.
void writeOperand(TextParts& parts, const Object* operand);
// The text of an operator token by its id; empty for a token that is no operator.
String operatorText(Token op);
// The same, and a keyword that stands as an operator (Visual Basic's Xor, Like) as written,
// through the holder's dictionary.
String operatorText(const ObjectTokenized& holder, Token op);

// A constant whose value is a runtime value object (an Integer, or one that prints itself in
// hexadecimal).
class ConstantExpressionC : public Extends<ConstantExpressionC, ExpressionC> {
public:
    static constexpr const char* s_className = "ConstantExpressionC";
    Object* getConstant() const { return m_constant.get(); }
    void setConstant(Ref<Object> constant) { m_constant = std::move(constant); }
    // The value's text; empty without one.
    String toString() const override;
    static void declareFields(ObjectFields& fields);

private:
    Ref<Object> m_constant;
};

// An element of an array: the array, then one index per dimension, "m[i][j]". The array, like
// the object of a member access or of a call, follows the operand rule: "(p + 1)[0]".
class ArrayElementC : public Extends<ArrayElementC, ExpressionC> {
public:
    static constexpr const char* s_className = "ArrayElementC";
    ~ArrayElementC() override;
    ExpressionC* getObject() const { return m_object.get(); }
    void setObject(ExpressionC* object) { m_object = object; }
    void addIndex(ExpressionC* index);
    int getIndexCount() const { return m_array ? m_array->size() : 0; }
    const ObjectGroup* getIndexes() const { return m_array.get(); }

    String toString() const override { return renderText(this); }
    void writeParts(TextParts& parts) const override;
    // The array gets this expression's parent; the indexes keep theirs and take the
    // dictionary, which a loaded tree has from nowhere else.
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    static void declareFields(ObjectFields& fields);

private:
    Ref<ExpressionC> m_object;
    Ref<ObjectGroup> m_array;
};

// Member access written without blanks: object, access operator, member name ("p->next").
// The member name is the inherited name token.
class ObjectIdentifierC : public Extends<ObjectIdentifierC, IdentifierExpressionC> {
public:
    static constexpr const char* s_className = "ObjectIdentifierC";
    ~ObjectIdentifierC() override;
    ExpressionC* getNamespace() const { return m_namespace.get(); }
    void setNamespace(ExpressionC* object) { m_namespace = object; }
    Token getOperator() const { return m_operator; }
    void setOperator(Token op) { m_operator = op; }

    String toString() const override { return renderText(this); }
    void writeParts(TextParts& parts) const override;
    // The object gets no parent and the dictionary, as an operand does.
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    static void declareFields(ObjectFields& fields);

private:
    Ref<ExpressionC> m_namespace;
    Token m_operator;
};

// A class, structure or union defined where an expression stands: "struct P{ ... }".
class ClassExpressionC : public Extends<ClassExpressionC, ExpressionC> {
public:
    static constexpr const char* s_className = "ClassExpressionC";
    NamespaceC* getDefinedClass() const { return m_class.get(); }
    void setDefinedClass(NamespaceC* definition) { m_class = definition; }
    String toString() const override;
    // The class gets this expression's parent before the expression takes its own.
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    static void declareFields(ObjectFields& fields);

private:
    Ref<NamespaceC> m_class;
};

// An expression with one operand; by itself it renders the operand.
class UnaryExpressionC : public Extends<UnaryExpressionC, ExpressionC> {
public:
    static constexpr const char* s_className = "UnaryExpressionC";
    ~UnaryExpressionC() override;
    ExpressionC* getExpression() const { return m_expression.get(); }
    void setExpression(ExpressionC* operand) { m_expression = operand; }

    String toString() const override { return renderText(this); }
    void writeParts(TextParts& parts) const override { parts.object(m_expression.get()); }
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    static void declareFields(ObjectFields& fields);

protected:
    Ref<ExpressionC> m_expression;
};

// A unary operator written in front of its operand: "-x", "!(a == b)".
class OperatorExpressionC : public Extends<OperatorExpressionC, UnaryExpressionC> {
public:
    static constexpr const char* s_className = "OperatorExpressionC";
    Token getOperator() const { return m_operator; }
    void setOperator(Token op) { m_operator = op; }
    void writeParts(TextParts& parts) const override;
    static void declareFields(ObjectFields& fields);

protected:
    Token m_operator;
};

class PreUnaryExpressionC : public Extends<PreUnaryExpressionC, OperatorExpressionC> {
public:
    static constexpr const char* s_className = "PreUnaryExpressionC";
};

// A postfix operator, after one blank: "i ++".
class PostUnaryExpressionC : public Extends<PostUnaryExpressionC, OperatorExpressionC> {
public:
    static constexpr const char* s_className = "PostUnaryExpressionC";
    void writeParts(TextParts& parts) const override;
};

// An operand together with a data type (normally a DataTypeC); by itself it renders the operand.
class DataTypeExpressionC : public Extends<DataTypeExpressionC, UnaryExpressionC> {
public:
    static constexpr const char* s_className = "DataTypeExpressionC";
    TypeBase* getDataType() const { return m_dataType.get(); }
    void setDataType(TypeBase* type) { m_dataType = type; }
    // The operand as a unary expression's; a DataTypeC type takes the dictionary too.
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    static void declareFields(ObjectFields& fields);

protected:
    Ref<TypeBase> m_dataType;
};

// "x instanceof T", and Java's pattern "x instanceof T t", which binds t when it holds.
class InstanceofC : public Extends<InstanceofC, DataTypeExpressionC> {
public:
    static constexpr const char* s_className = "InstanceofC";
    // The pattern's variable; the empty token for a plain test.
    Token getBinding() const { return m_binding; }
    void setBinding(Token name) { m_binding = name; }
    void writeParts(TextParts& parts) const override;
    static void declareFields(ObjectFields& fields);

private:
    Token m_binding;
};

// "( int ) x", "( long ) (a + b)".
class CastExpressionC : public Extends<CastExpressionC, DataTypeExpressionC> {
public:
    static constexpr const char* s_className = "CastExpressionC";
    void writeParts(TextParts& parts) const override;
};

// An operand the source wrote in parentheses, "(a + b)": kept so that a print gives them where
// they stood. It is an operand of its own, never parenthesised again.
class ParenthesesExpressionC : public Extends<ParenthesesExpressionC, UnaryExpressionC> {
public:
    static constexpr const char* s_className = "ParenthesesExpressionC";
    void writeParts(TextParts& parts) const override;
};

// C and C++: an operand or a list's value with the preprocessor lines written right before or
// after it inside an expression ("a != b\n#ifdef X\n&& a != c\n#endif"), kept in their
// places. It is never parenthesised itself; its expression takes the rule of its place.
class ExpressionLinesC : public Extends<ExpressionLinesC, UnaryExpressionC> {
public:
    static constexpr const char* s_className = "ExpressionLinesC";
    void addLineBefore(StatementC* line);
    void addLineAfter(StatementC* line);
    const ObjectGroup* getLinesBefore() const { return m_before.get(); }
    const ObjectGroup* getLinesAfter() const { return m_after.get(); }
    Ref<ObjectGroup> takeLinesBefore() { return std::move(m_before); }
    Ref<ObjectGroup> takeLinesAfter() { return std::move(m_after); }
    void setLinesBefore(Ref<ObjectGroup> lines) { m_before = std::move(lines); }
    void setLinesAfter(Ref<ObjectGroup> lines) { m_after = std::move(lines); }
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    static void declareFields(ObjectFields& fields);

private:
    Ref<ObjectGroup> m_before;
    Ref<ObjectGroup> m_after;
};

// "sizeof(x)": the operand is written as it is, without the parenthesis rule.
class SizeofExpressionC : public Extends<SizeofExpressionC, UnaryExpressionC> {
public:
    static constexpr const char* s_className = "SizeofExpressionC";
    // Written without parentheses around an expression: "sizeof *p".
    bool isBare() const { return m_bare; }
    void setBare(bool on) { m_bare = on; }
    void writeParts(TextParts& parts) const override;
    static void declareFields(ObjectFields& fields);

private:
    bool m_bare = false;
};

// Two operands and an operator: "a + b". An assignment writes its operands bare; a member
// reference writes no blanks; an empty operator writes the operands bare, one blank apart.
class BinaryExpressionC : public Extends<BinaryExpressionC, ExpressionC> {
public:
    static constexpr const char* s_className = "BinaryExpressionC";
    ~BinaryExpressionC() override;
    ExpressionC* getLeft() const { return m_left.get(); }
    void setLeft(ExpressionC* left) { m_left = left; }
    Token getOperator() const { return m_operator; }
    void setOperator(Token op) { m_operator = op; }
    ExpressionC* getRight() const { return m_right.get(); }
    void setRight(ExpressionC* right) { m_right = right; }

    String toString() const override { return renderText(this); }
    void writeParts(TextParts& parts) const override;
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    static void declareFields(ObjectFields& fields);

protected:
    Ref<ExpressionC> m_left;
    Token m_operator;
    Ref<ExpressionC> m_right;
};

// A member reference ("a.b"): never parenthesised as an operand.
class ReferenceExpressionC : public Extends<ReferenceExpressionC, BinaryExpressionC> {
public:
    static constexpr const char* s_className = "ReferenceExpressionC";
};

class LogicalExpressionC : public Extends<LogicalExpressionC, BinaryExpressionC> {
public:
    static constexpr const char* s_className = "LogicalExpressionC";
};

class ArithmeticExpressionC : public Extends<ArithmeticExpressionC, BinaryExpressionC> {
public:
    static constexpr const char* s_className = "ArithmeticExpressionC";
};

class AssignmentExpressionC : public Extends<AssignmentExpressionC, BinaryExpressionC> {
public:
    static constexpr const char* s_className = "AssignmentExpressionC";
};

// The conditional expression, " ( c ) ? ( a ) : ( b ) " with its outer blanks.
class QuestionExpressionC : public Extends<QuestionExpressionC, ExpressionC> {
public:
    static constexpr const char* s_className = "QuestionExpressionC";
    ~QuestionExpressionC() override;
    ExpressionC* getCondition() const { return m_condition.get(); }
    // The condition and the value when true become children of this expression.
    void setCondition(ExpressionC* condition);
    ExpressionC* getValueTrue() const { return m_valueTrue.get(); }
    void setValueTrue(ExpressionC* value);
    ExpressionC* getValueFalse() const { return m_valueFalse.get(); }
    // Stored as given: builders hold the value when false without a parent link.
    void setValueFalse(ExpressionC* value) { m_valueFalse = value; }

    // A missing member writes nothing between its parentheses.
    String toString() const override { return renderText(this); }
    void writeParts(TextParts& parts) const override;
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    static void declareFields(ObjectFields& fields);

private:
    Ref<ExpressionC> m_condition;
    Ref<ExpressionC> m_valueTrue;
    Ref<ExpressionC> m_valueFalse;
};

// A call of a method on an object: "obj . run(a, b)".
class ObjectCallC : public Extends<ObjectCallC, CallExpressionC> {
public:
    static constexpr const char* s_className = "ObjectCallC";
    ~ObjectCallC() override;
    ExpressionC* getObject() const { return m_object.get(); }
    void setObject(ExpressionC* object) { m_object = object; }
    Token getOperator() const { return m_operator; }
    void setOperator(Token op) { m_operator = op; }

    void writeParts(TextParts& parts) const override;
    // The arguments as a call's, then the object with no parent.
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    static void declareFields(ObjectFields& fields);

private:
    Ref<ExpressionC> m_object;
    Token m_operator;
};

// A leading word, such as a macro name, before an expression: "MACRO x". Without the
// expression nothing is written, not even the word.
class UnknownKeywordExpressionC : public Extends<UnknownKeywordExpressionC, ExpressionC> {
public:
    static constexpr const char* s_className = "UnknownKeywordExpressionC";
    ~UnknownKeywordExpressionC() override;
    Token getKeyword() const { return m_keyword; }
    void setKeyword(Token keyword) { m_keyword = keyword; }
    ExpressionC* getExpression() const { return m_expression.get(); }
    // The expression becomes a child of this one.
    void setExpression(ExpressionC* expression);

    String toString() const override { return renderText(this); }
    void writeParts(TextParts& parts) const override;
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    static void declareFields(ObjectFields& fields);

private:
    Token m_keyword;
    Ref<ExpressionC> m_expression;
};

} // namespace olv::codemodel

extern template class olv::ClassRecord<olv::codemodel::ConstantExpressionC>;
extern template class olv::ClassRecord<olv::codemodel::ArrayElementC>;
extern template class olv::ClassRecord<olv::codemodel::ObjectIdentifierC>;
extern template class olv::ClassRecord<olv::codemodel::ClassExpressionC>;
extern template class olv::ClassRecord<olv::codemodel::UnaryExpressionC>;
extern template class olv::ClassRecord<olv::codemodel::OperatorExpressionC>;
extern template class olv::ClassRecord<olv::codemodel::PreUnaryExpressionC>;
extern template class olv::ClassRecord<olv::codemodel::PostUnaryExpressionC>;
extern template class olv::ClassRecord<olv::codemodel::DataTypeExpressionC>;
extern template class olv::ClassRecord<olv::codemodel::InstanceofC>;
extern template class olv::ClassRecord<olv::codemodel::CastExpressionC>;
extern template class olv::ClassRecord<olv::codemodel::ParenthesesExpressionC>;
extern template class olv::ClassRecord<olv::codemodel::ExpressionLinesC>;
extern template class olv::ClassRecord<olv::codemodel::SizeofExpressionC>;
extern template class olv::ClassRecord<olv::codemodel::BinaryExpressionC>;
extern template class olv::ClassRecord<olv::codemodel::ReferenceExpressionC>;
extern template class olv::ClassRecord<olv::codemodel::LogicalExpressionC>;
extern template class olv::ClassRecord<olv::codemodel::ArithmeticExpressionC>;
extern template class olv::ClassRecord<olv::codemodel::AssignmentExpressionC>;
extern template class olv::ClassRecord<olv::codemodel::QuestionExpressionC>;
extern template class olv::ClassRecord<olv::codemodel::ObjectCallC>;
extern template class olv::ClassRecord<olv::codemodel::UnknownKeywordExpressionC>;
