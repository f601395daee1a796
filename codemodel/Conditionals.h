// The control-flow blocks: if, else, else if, for, while, do, switch, case, default, try,
// catch and finally. Each is a block of the statements it governs with an optional condition;
// toString gives the head line only ("if ( a == b )", "for (int i = 0;i < n;i ++)",
// "case 1 :", "catch (Exception e)"), the printers lay out the body.
#pragma once

#include "codemodel/Expressions.h"

#include <cstdint>

namespace olv::codemodel {

// The opposite of a condition: a comparison with its opposite operator ("a < b" becomes
// "a >= b", changed in place), any other condition under "!" ("!(a && b)"), the "!" taking the
// condition's dictionary or else `dictionary`.
Ref<ExpressionC> negateExpression(ExpressionC* condition, TokenDictionary* dictionary);

class ConditionalC : public Extends<ConditionalC, ObjectBlock> {
public:
    static constexpr const char* s_className = "ConditionalC";
    ~ConditionalC() override;

    ExpressionC* getCondition() const { return m_condition.get(); }
    // The condition becomes a child of this block.
    void setCondition(ExpressionC* condition);
    // A further block held with the conditional; neither rendered nor given a parent.
    ObjectBlock* getCode() const { return m_code.get(); }
    void setCode(ObjectBlock* code) { m_code = code; }

    // How the source wrote the body: in braces or as one statement. Unknown (a model built
    // otherwise) leaves the braces to the printers' rules.
    static constexpr std::uint8_t kBracesUnknown = 0;
    static constexpr std::uint8_t kBracesWritten = 1;
    static constexpr std::uint8_t kBracesLeftOut = 2;
    std::uint8_t getBraces() const { return m_braces; }
    void setBraces(std::uint8_t braces) { m_braces = braces; }
    // C++'s "if constexpr (...)": the word after the keyword.
    bool isConstexpr() const { return m_constexpr; }
    void setConstexpr(bool on) { m_constexpr = on; }

    // The head's keyword: "unknown conditional" here.
    virtual String getKeyword() const;
    // Turns the condition into its opposite: a comparison by its opposite operator ("a < b"
    // becomes "a >= b"); any other condition is wrapped in "!" ("!(a && b)"). Nothing without
    // a condition.
    void negateCondition();

    // The keyword, then " ( condition )" when there is one.
    String toString() const override;
    // The children as a block's; the condition gets no parent and the dictionary.
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    static void declareFields(ObjectFields& fields);

protected:
    Ref<ExpressionC> m_condition;
    Ref<ObjectBlock> m_code;
    std::uint8_t m_braces = kBracesUnknown;
    bool m_constexpr = false;
};

class IfConditionalC : public Extends<IfConditionalC, ConditionalC> {
public:
    static constexpr const char* s_className = "IfConditionalC";
    String getKeyword() const override;
};

class ElseConditionalC : public Extends<ElseConditionalC, ConditionalC> {
public:
    static constexpr const char* s_className = "ElseConditionalC";
    String getKeyword() const override;
};

class ElseIfConditionalC : public Extends<ElseIfConditionalC, ConditionalC> {
public:
    static constexpr const char* s_className = "ElseIfConditionalC";
    String getKeyword() const override;
};

// "for (init;condition;step)": the header's statements bring no ";" of their own.
class ForLoopC : public Extends<ForLoopC, ConditionalC> {
public:
    static constexpr const char* s_className = "ForLoopC";
    ~ForLoopC() override;

    // A statement or a VariableC.
    Object* getInitStatement() const { return m_initStatement.get(); }
    // A tokenized statement becomes a child of the loop.
    void setInitStatement(Object* statement);
    ExpressionC* getEndExpression() const { return m_endExpression.get(); }
    void setEndExpression(ExpressionC* step);

    String getKeyword() const override;
    String toString() const override;
    // A variable's type takes the dictionary; a statement and the step get no parent.
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    static void declareFields(ObjectFields& fields);

private:
    Ref<Object> m_initStatement;
    Ref<ExpressionC> m_endExpression;
};

// The loop over the elements of an array or collection: "for (T x : values)", Java's enhanced
// for and C++'s range for. Its init statement declares the element variable, and the values
// stand where a for loop's condition does.
class ForEachLoopC : public Extends<ForEachLoopC, ForLoopC> {
public:
    static constexpr const char* s_className = "ForEachLoopC";

    // The variable the init statement declares; none before it is set.
    VariableC* getVariable() const;
    ExpressionC* getValues() const { return getCondition(); }
    void setValues(ExpressionC* values) { setCondition(values); }

    // "for (T x : values)".
    String toString() const override;
};

class WhileLoopC : public Extends<WhileLoopC, ConditionalC> {
public:
    static constexpr const char* s_className = "WhileLoopC";
    String getKeyword() const override;
};

class DoLoopC : public Extends<DoLoopC, ConditionalC> {
public:
    static constexpr const char* s_className = "DoLoopC";
    String getKeyword() const override;
};

class SwitchC : public Extends<SwitchC, ConditionalC> {
public:
    static constexpr const char* s_className = "SwitchC";
    String getKeyword() const override;
};

// Java's switch that gives a value, "int n = switch (k) { case 1 -> 2; default -> 3; };": the
// switch block is its own, given no parent so that it stays in the scope around it.
class SwitchExpressionC : public Extends<SwitchExpressionC, ExpressionC> {
public:
    static constexpr const char* s_className = "SwitchExpressionC";
    ~SwitchExpressionC() override;
    SwitchC* getSwitch() const { return m_switch.get(); }
    void setSwitch(SwitchC* block) { m_switch = block; }
    // "switch ( k ) {...}".
    String toString() const override;
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    static void declareFields(ObjectFields& fields);

private:
    Ref<SwitchC> m_switch;
};

// "case 1 :"; without a label "case  :". Java's arrow labels ("case 1, 2 -> ...") hold their
// one statement, or the statements of the block that follows the arrow; a Java colon label
// followed by a block ("case 1: { ... }") holds the block's statements.
class SwitchCaseC : public Extends<SwitchCaseC, ConditionalC> {
public:
    static constexpr const char* s_className = "SwitchCaseC";
    // How the label goes on to its statements.
    enum Form : std::uint8_t { kColon = 0, kArrow = 1, kArrowBlock = 2, kColonBlock = 3 };
    bool isArrow() const { return m_form == kArrow || m_form == kArrowBlock; }
    int getForm() const { return m_form; }
    void setForm(int form) { m_form = static_cast<std::uint8_t>(form); }
    String getKeyword() const override;
    String toString() const override;
    static void declareFields(ObjectFields& fields);

private:
    std::uint8_t m_form = kColon;
};

// "default:".
class DefaultCaseC : public Extends<DefaultCaseC, SwitchCaseC> {
public:
    static constexpr const char* s_className = "DefaultCaseC";
    String getKeyword() const override;
    String toString() const override;
};

class TryC : public Extends<TryC, ConditionalC> {
public:
    static constexpr const char* s_className = "TryC";
    String getKeyword() const override;
};

// Java's "try (T r = open(); s) {...}": the resources, declarations or expressions in a block
// of their own, are closed when the body ends; their variables are seen in the body.
class TryWithResourcesC : public Extends<TryWithResourcesC, TryC> {
public:
    static constexpr const char* s_className = "TryWithResourcesC";
    ~TryWithResourcesC() override;

    ObjectBlock* getResources() const { return m_resources.get(); }
    // The block becomes a child of the try.
    void setResources(ObjectBlock* resources);

    // "try (...)".
    String toString() const override;
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    static void declareFields(ObjectFields& fields);

private:
    Ref<ObjectBlock> m_resources;
};

class FinallyC : public Extends<FinallyC, ConditionalC> {
public:
    static constexpr const char* s_className = "FinallyC";
    String getKeyword() const override;
};

// "catch (Exception e)".
class CatchC : public Extends<CatchC, ConditionalC> {
public:
    static constexpr const char* s_className = "CatchC";

    VariableC* getVariable() const { return m_var.get(); }
    void setVariable(VariableC* var) { m_var = var; }

    String getKeyword() const override;
    String toString() const override;
    // As a conditional's; the variable's type takes the dictionary.
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    static void declareFields(ObjectFields& fields);

private:
    Ref<VariableC> m_var;
};

} // namespace olv::codemodel

extern template class olv::ClassRecord<olv::codemodel::ConditionalC>;
extern template class olv::ClassRecord<olv::codemodel::IfConditionalC>;
extern template class olv::ClassRecord<olv::codemodel::ElseConditionalC>;
extern template class olv::ClassRecord<olv::codemodel::ElseIfConditionalC>;
extern template class olv::ClassRecord<olv::codemodel::ForLoopC>;
extern template class olv::ClassRecord<olv::codemodel::ForEachLoopC>;
extern template class olv::ClassRecord<olv::codemodel::WhileLoopC>;
extern template class olv::ClassRecord<olv::codemodel::DoLoopC>;
extern template class olv::ClassRecord<olv::codemodel::SwitchC>;
extern template class olv::ClassRecord<olv::codemodel::SwitchExpressionC>;
extern template class olv::ClassRecord<olv::codemodel::SwitchCaseC>;
extern template class olv::ClassRecord<olv::codemodel::DefaultCaseC>;
extern template class olv::ClassRecord<olv::codemodel::TryC>;
extern template class olv::ClassRecord<olv::codemodel::TryWithResourcesC>;
extern template class olv::ClassRecord<olv::codemodel::FinallyC>;
extern template class olv::ClassRecord<olv::codemodel::CatchC>;
