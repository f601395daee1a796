// Statements made of one keyword and one expression: return, delete, delete of an array,
// throw, assert (with its message) and friend. The keyword comes from the class ("return a + b", "delete []
// p"); a statement without its expression writes the keyword alone. No terminator is written.
#pragma once

#include "codemodel/SimpleStatements.h"

namespace olv::codemodel {

class KeywordExpressionStatementC : public Extends<KeywordExpressionStatementC, KeywordStatementC> {
public:
    static constexpr const char* s_className = "KeywordExpressionStatementC";
    ~KeywordExpressionStatementC() override;

    ExpressionC* getExpression() const { return m_expression.get(); }
    // The expression becomes a child of the statement.
    void setExpression(ExpressionC* expression);

    // The keyword (getName), a blank and the expression; the keyword alone without one.
    String toString() const override { return renderText(this); }
    void writeParts(TextParts& parts) const override;
    // The expression gets no parent and the dictionary.
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    static void declareFields(ObjectFields& fields);

private:
    Ref<ExpressionC> m_expression;
};

class ReturnStatementC : public Extends<ReturnStatementC, KeywordExpressionStatementC> {
public:
    static constexpr const char* s_className = "ReturnStatementC";
    String getName() const override;
};

class DeleteStatementC : public Extends<DeleteStatementC, KeywordExpressionStatementC> {
public:
    static constexpr const char* s_className = "DeleteStatementC";
    String getName() const override;
};

// "delete []".
class DeleteArrayStatementC : public Extends<DeleteArrayStatementC, DeleteStatementC> {
public:
    static constexpr const char* s_className = "DeleteArrayStatementC";
    String getName() const override;
};

class ThrowStatementC : public Extends<ThrowStatementC, KeywordExpressionStatementC> {
public:
    static constexpr const char* s_className = "ThrowStatementC";
    String getName() const override;
};

// Java's "assert condition : message;": the condition is the statement's expression, the
// message (none without one) an expression of its own.
class AssertStatementC : public Extends<AssertStatementC, KeywordExpressionStatementC> {
public:
    static constexpr const char* s_className = "AssertStatementC";
    ~AssertStatementC() override;

    ExpressionC* getMessage() const { return m_message.get(); }
    // The message becomes a child of the statement.
    void setMessage(ExpressionC* message);

    // "assert".
    String getName() const override;
    // The keyword, the condition, then " : " and the message when there is one.
    void writeParts(TextParts& parts) const override;
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    static void declareFields(ObjectFields& fields);

private:
    Ref<ExpressionC> m_message;
};

// Java's "yield value;", the value of a switch expression's label.
class YieldStatementC : public Extends<YieldStatementC, KeywordExpressionStatementC> {
public:
    static constexpr const char* s_className = "YieldStatementC";
    String getName() const override;
};

// A friend declaration; a class keeps its expression in its friend list, not the statement.
class FriendStatementC : public Extends<FriendStatementC, KeywordExpressionStatementC> {
public:
    static constexpr const char* s_className = "FriendStatementC";
    String getName() const override;
};

} // namespace olv::codemodel

extern template class olv::ClassRecord<olv::codemodel::KeywordExpressionStatementC>;
extern template class olv::ClassRecord<olv::codemodel::ReturnStatementC>;
extern template class olv::ClassRecord<olv::codemodel::DeleteStatementC>;
extern template class olv::ClassRecord<olv::codemodel::DeleteArrayStatementC>;
extern template class olv::ClassRecord<olv::codemodel::ThrowStatementC>;
extern template class olv::ClassRecord<olv::codemodel::AssertStatementC>;
extern template class olv::ClassRecord<olv::codemodel::YieldStatementC>;
extern template class olv::ClassRecord<olv::codemodel::FriendStatementC>;
