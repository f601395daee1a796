// Calls: a target named by a token and, once resolved, the method it calls (not counted: the
// method belongs to its class or file), with the argument expressions in a group. Subclasses
// tell how the target is reached. Arguments get the call's own parent, not the call.
#pragma once

#include "codemodel/Declarations.h"
#include "codemodel/Methods.h"

namespace olv::codemodel {

class CallExpressionC : public Extends<CallExpressionC, ExpressionC> {
public:
    static constexpr const char* s_className = "CallExpressionC";

    ~CallExpressionC() override;

    Token getNameToken() const { return m_name; }
    void setNameToken(Token name) { m_name = name; }
    MethodC* getMethod() const { return m_method.get(); }
    void setMethod(MethodC* method) { m_method = method; }
    void addParam(ExpressionC* param);
    void setParams(Ref<ObjectGroup> params) { m_params = std::move(params); }
    int getParamCount() const { return m_params ? m_params->size() : 0; }
    const ObjectGroup* getParams() const { return m_params.get(); }

    // "name(a, b)": the method's name when resolved, else the name token's text.
    String toString() const override { return renderText(this); }
    void writeParts(TextParts& parts) const override { writeCall(parts); }
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    void compact() override;
    static void declareFields(ObjectFields& fields);

protected:
    // The target's name and the argument list.
    void writeCall(TextParts& parts) const;

    Token m_name;
    Ref<ObjectGroup> m_params;
    Weak<MethodC> m_method;
};

// A call through a function pointer: "(*fp)(1)". Read from text, the callee is the
// expression written before the arguments ("(*pfn)", "table[i]").
class IndirectCallC : public Extends<IndirectCallC, CallExpressionC> {
public:
    static constexpr const char* s_className = "IndirectCallC";
    ~IndirectCallC() override;
    VariableC* getVariable() const { return m_var.get(); }
    void setVariable(VariableC* var) { m_var = var; }
    ExpressionC* getCallee() const { return m_callee.get(); }
    void setCallee(ExpressionC* callee) { m_callee = callee; }
    void writeParts(TextParts& parts) const override;
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    static void declareFields(ObjectFields& fields);

private:
    Weak<VariableC> m_var;
    Ref<ExpressionC> m_callee;
};

class ThisCallC : public Extends<ThisCallC, CallExpressionC> {
public:
    static constexpr const char* s_className = "ThisCallC";
    void writeParts(TextParts& parts) const override;
};

class SuperCallC : public Extends<SuperCallC, CallExpressionC> {
public:
    static constexpr const char* s_className = "SuperCallC";
    void writeParts(TextParts& parts) const override;
};

class GlobalCallC : public Extends<GlobalCallC, CallExpressionC> {
public:
    static constexpr const char* s_className = "GlobalCallC";
    void writeParts(TextParts& parts) const override;
};

// A preprocessor macro used like a call.
class MacroC : public Extends<MacroC, CallExpressionC> {
public:
    static constexpr const char* s_className = "MacroC";

    // Written with no ";" after it: at the end of its line ("PROFILE(char)", "Q_DISABLE_COPY(T)")
    // or before the block it heads ("list_for_each(p, &head) {").
    bool endsItsLine() const { return m_endsItsLine; }
    void setEndsItsLine(bool on) { m_endsItsLine = on; }
    // A macro's word alone, without parentheses, as the last statement of a block
    // ("BOOST_CATCH_END\n}").
    bool isWordAlone() const { return m_wordAlone; }
    void setWordAlone(bool on) { m_wordAlone = on; }
    static void declareFields(ObjectFields& fields);

private:
    bool m_endsItsLine = false;
    bool m_wordAlone = false;
};

// A call qualified by a namespace or class: "Util ::f(x)".
class NamespaceCallC : public Extends<NamespaceCallC, GlobalCallC> {
public:
    static constexpr const char* s_className = "NamespaceCallC";
    Token getNamespaceToken() const { return m_namespace; }
    void setNamespaceToken(Token ns) { m_namespace = ns; }
    void writeParts(TextParts& parts) const override;
    static void declareFields(ObjectFields& fields);

private:
    Token m_namespace;
};

} // namespace olv::codemodel

extern template class olv::ClassRecord<olv::codemodel::CallExpressionC>;
extern template class olv::ClassRecord<olv::codemodel::IndirectCallC>;
extern template class olv::ClassRecord<olv::codemodel::ThisCallC>;
extern template class olv::ClassRecord<olv::codemodel::SuperCallC>;
extern template class olv::ClassRecord<olv::codemodel::GlobalCallC>;
extern template class olv::ClassRecord<olv::codemodel::MacroC>;
extern template class olv::ClassRecord<olv::codemodel::NamespaceCallC>;
