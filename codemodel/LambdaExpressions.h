// Java's lambda expressions: "(String a, b) -> a + b", "x -> { return x; }", and C++'s
// ("[&](int x) { return x; }"). The parameters
// stand in the body block, which is the scope the body's names are looked up in: a parameter
// hides a field of its name there. An expression body is held by the lambda; a block body's
// statements are the body's children.
#pragma once

#include "codemodel/Declarations.h"
#include "codemodel/Statements.h"

namespace olv::codemodel {

// The scope of a lambda: its parameters, and the statements of a block body.
class LambdaBodyC : public Extends<LambdaBodyC, UnnamedBlockC> {
public:
    static constexpr const char* s_className = "LambdaBodyC";

    // Never none, except in a body cleared by an archive that failed to load.
    ParametersC* getParams() const { return m_params.get(); }
    void addParam(VariableC* parameter);
    // The parameters' types take the dictionary.
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    static void declareFields(ObjectFields& fields);

private:
    Ref<ParametersC> m_params = make<ParametersC>();
};

class LambdaC : public Extends<LambdaC, ExpressionC> {
public:
    static constexpr const char* s_className = "LambdaC";
    ~LambdaC() override;

    LambdaBodyC* getBody() const { return m_body.get(); }
    // Holds the body without making this expression its parent: the body's parent stays the
    // block the lambda was written in, the scope around it.
    void setBody(LambdaBodyC* body) { m_body = body; }
    // The body's expression; none for a block body.
    ExpressionC* getExpression() const { return m_expression.get(); }
    void setExpression(ExpressionC* expression) { m_expression = expression; }
    // "(x) ->" rather than "x ->": the parameters were written in parentheses.
    bool isParenthesized() const { return m_parenthesized; }
    void setParenthesized(bool on) { m_parenthesized = on; }
    // C++: what stands before the body as written, the captures, the parameters and the words
    // after them ("[&](int x) mutable -> bool"), one token or a group; empty for Java.
    Token getHead() const { return m_head; }
    void setHead(Token head) { m_head = head; }

    // "(String a, b) -> a + b"; a block body writes "{...}".
    String toString() const override { return renderText(this); }
    void writeParts(TextParts& parts) const override;
    // The expression gets no parent and the dictionary; the body takes the dictionary alone.
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    static void declareFields(ObjectFields& fields);

private:
    Ref<LambdaBodyC> m_body;
    Ref<ExpressionC> m_expression;
    bool m_parenthesized = true;
    Token m_head;
};

} // namespace olv::codemodel

extern template class olv::ClassRecord<olv::codemodel::LambdaBodyC>;
extern template class olv::ClassRecord<olv::codemodel::LambdaC>;
