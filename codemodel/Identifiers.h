// The leaf expressions of the code model: names and literal values. Some identifiers hold the
// name as it was read; others point to the declaration they name and render its name. Those
// links are not counted: the declaration belongs to its class, namespace or file, and one
// identifier is shared by all its uses. Integer, double and keyword constants are shared too,
// so they take neither a parent nor a dictionary.
#pragma once

#include "codemodel/Declarations.h"
#include "codemodel/Methods.h"

namespace olv::codemodel {

// "->" when the dictionary knows the keyword volatile (C and C++ source), else "." (also
// without a dictionary).
String getMemberSeparator(const TokenDictionary* dictionary);

class FieldIdentifierC : public Extends<FieldIdentifierC, ExpressionC> {
public:
    static constexpr const char* s_className = "FieldIdentifierC";
    VariableC* getVariable() const { return m_var.get(); }
    void setVariable(VariableC* var) { m_var = var; }
    // "unknown_var" without a variable; "Ns::name" for a static member; else the name.
    String toString() const override;
    static void declareFields(ObjectFields& fields);

private:
    Weak<VariableC> m_var;
};

class MethodIdentifierC : public Extends<MethodIdentifierC, ExpressionC> {
public:
    static constexpr const char* s_className = "MethodIdentifierC";
    MethodC* getMethod() const { return m_method.get(); }
    void setMethod(MethodC* method) { m_method = method; }
    // The method's name; "unknown_method" without one.
    String toString() const override;
    static void declareFields(ObjectFields& fields);

private:
    Weak<MethodC> m_method;
};

class NamespaceIdentifierC : public Extends<NamespaceIdentifierC, ExpressionC> {
public:
    static constexpr const char* s_className = "NamespaceIdentifierC";
    NamespaceC* getNamespace() const { return m_ns.get(); }
    void setNamespace(NamespaceC* ns) { m_ns = ns; }
    // The namespace's name token through this identifier's dictionary; empty without one.
    String toString() const override;
    static void declareFields(ObjectFields& fields);

private:
    Weak<NamespaceC> m_ns;
};

// A name as it was read.
class IdentifierExpressionC : public Extends<IdentifierExpressionC, ExpressionC> {
public:
    static constexpr const char* s_className = "IdentifierExpressionC";
    Token getNameToken() const { return m_name; }
    void setNameToken(Token name) { m_name = name; }
    String getName() const override { return tokenToString(m_name); }
    static void declareFields(ObjectFields& fields);

protected:
    Token m_name;
};

// A name with subscripts: "m[i][j]".
class ArrayIdentifierC : public Extends<ArrayIdentifierC, IdentifierExpressionC> {
public:
    static constexpr const char* s_className = "ArrayIdentifierC";
    // Appends an index; a present one gets this identifier as its parent.
    void addIndex(ExpressionC* index);
    int getIndexCount() const { return m_array ? m_array->size() : 0; }
    String toString() const override;
    // The indexes get the dictionary and no parent.
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    void compact() override;
    static void declareFields(ObjectFields& fields);

private:
    Ref<ObjectGroup> m_array;
};

class GlobalIdentifierC : public Extends<GlobalIdentifierC, IdentifierExpressionC> {
public:
    static constexpr const char* s_className = "GlobalIdentifierC";
    String toString() const override;
};

class PointerIdentifierC : public Extends<PointerIdentifierC, IdentifierExpressionC> {
public:
    static constexpr const char* s_className = "PointerIdentifierC";
    String toString() const override;
};

class ThisIdentifierC : public Extends<ThisIdentifierC, IdentifierExpressionC> {
public:
    static constexpr const char* s_className = "ThisIdentifierC";
    String toString() const override;
};

class SuperIdentifierC : public Extends<SuperIdentifierC, IdentifierExpressionC> {
public:
    static constexpr const char* s_className = "SuperIdentifierC";
    String toString() const override;
};

class ConstantC : public Extends<ConstantC, ExpressionC> {
public:
    static constexpr const char* s_className = "ConstantC";
};

// A constant written as its stored text: a quoted string made up by a printer, for instance.
class ConstantTextC : public Extends<ConstantTextC, ConstantC> {
public:
    static constexpr const char* s_className = "ConstantTextC";
    const String& getText() const { return m_text; }
    void setText(String text) { m_text = std::move(text); }
    String toString() const override { return m_text; }
    static void declareFields(ObjectFields& fields);

private:
    String m_text;
};

class ConstantIntegerC : public Extends<ConstantIntegerC, ConstantC> {
public:
    static constexpr const char* s_className = "ConstantIntegerC";
    int getValue() const { return m_value; }
    void setValue(int value) { m_value = value; }
    String toString() const override { return String::valueOf(m_value); }
    // Shared by every use of the value: it takes no parent and no dictionary.
    void setParent(ObjectTokenized*, TokenDictionary*) override {}
    static void declareFields(ObjectFields& fields);

private:
    int m_value = 0;
};

class ConstantDoubleC : public Extends<ConstantDoubleC, ConstantC> {
public:
    static constexpr const char* s_className = "ConstantDoubleC";
    double getValue() const { return m_value; }
    void setValue(double value) { m_value = value; }
    String toString() const override;
    void setParent(ObjectTokenized*, TokenDictionary*) override {}
    static void declareFields(ObjectFields& fields);

private:
    double m_value = 0;
};

// A literal held as its token: a string, a character, a named constant.
class ConstantIdentifierC : public Extends<ConstantIdentifierC, ConstantC> {
public:
    static constexpr const char* s_className = "ConstantIdentifierC";
    Token getNameToken() const { return m_name; }
    void setNameToken(Token name) { m_name = name; }
    String getName() const override { return tokenToString(m_name); }
    static void declareFields(ObjectFields& fields);

private:
    Token m_name;
};

// A keyword literal (true, false, null): the C-family text of its token's id, so it needs no
// dictionary. No kind of ConstantIdentifierC; its token is saved with it.
class ConstantKeywordC : public Extends<ConstantKeywordC, ConstantC> {
public:
    static constexpr const char* s_className = "ConstantKeywordC";
    Token getNameToken() const { return m_name; }
    void setNameToken(Token name) { m_name = name; }
    String getName() const override;
    void setParent(ObjectTokenized*, TokenDictionary*) override {}
    static void declareFields(ObjectFields& fields);

private:
    Token m_name;
};

} // namespace olv::codemodel

extern template class olv::ClassRecord<olv::codemodel::FieldIdentifierC>;
extern template class olv::ClassRecord<olv::codemodel::MethodIdentifierC>;
extern template class olv::ClassRecord<olv::codemodel::NamespaceIdentifierC>;
extern template class olv::ClassRecord<olv::codemodel::IdentifierExpressionC>;
extern template class olv::ClassRecord<olv::codemodel::ArrayIdentifierC>;
extern template class olv::ClassRecord<olv::codemodel::GlobalIdentifierC>;
extern template class olv::ClassRecord<olv::codemodel::PointerIdentifierC>;
extern template class olv::ClassRecord<olv::codemodel::ThisIdentifierC>;
extern template class olv::ClassRecord<olv::codemodel::SuperIdentifierC>;
extern template class olv::ClassRecord<olv::codemodel::ConstantC>;
extern template class olv::ClassRecord<olv::codemodel::ConstantTextC>;
extern template class olv::ClassRecord<olv::codemodel::ConstantIntegerC>;
extern template class olv::ClassRecord<olv::codemodel::ConstantDoubleC>;
extern template class olv::ClassRecord<olv::codemodel::ConstantIdentifierC>;
extern template class olv::ClassRecord<olv::codemodel::ConstantKeywordC>;
