// The written data type (a type name of one token or a group such as unsigned long, a pointer
// depth, a reference mark and array suffixes), typedefs, and the statements that wrap one
// variable declaration: plain, with an initial value, with constructor arguments, or as a bit
// field. DataTypeC is a runtime type descriptor, so it stands wherever a field holds a type.
#pragma once

#include "codemodel/Declarations.h"

#include "platform/runtime/Types.h"

namespace olv::codemodel {

class DataTypeC : public Extends<DataTypeC, TypeBase> {
public:
    static constexpr const char* s_className = "DataTypeC";
    // The descriptor's runtime type code.
    static constexpr int kTypeCode = 28;
    static constexpr int kMaxPointerDepth = 63;

    DataTypeC() { m_basic = kTypeCode; }

    // The dictionary that renders the type's tokens (setType is the same).
    void setDictionary(TokenDictionary* dictionary);
    void setType(TokenDictionary* dictionary) { setDictionary(dictionary); }
    TokenDictionary* getDictionary() const { return m_d.get(); }

    Token getTypeToken() const { return m_type; }
    void setTypeToken(Token type) { m_type = type; }
    Token getArrays() const { return m_arrays; }
    int getPointer() const { return m_flags & kPointerMask; }
    // Throws IllegalArgumentException outside 0 to 63.
    void setPointer(int depth);
    bool isReference() const { return (m_flags & kReference) != 0; }
    void setReference(bool on);
    // "T&&": a C++ rvalue reference (or forwarding reference).
    bool isRvalueReference() const { return (m_flags & kRvalueReference) != 0; }
    void setRvalueReference(bool on);

    // "const" written before the type where no variable holds it (a return type).
    Token getQualifiers() const { return m_qualifiers; }
    void setQualifiers(Token words) { m_qualifiers = words; }
    // The pointer declarator's words when a qualifier stands among its stars
    // ("* const", "*__restrict"), one token or a group; empty for plain stars.
    Token getPointerWords() const { return m_pointerWords; }
    void setPointerWords(Token words) { m_pointerWords = words; }

    // A keyword, or a group of keywords and operators (unsigned long); false when empty.
    bool isBuiltInType() const;
    // Exactly void: no pointer, no reference, no arrays.
    bool isVoid() const;
    // Appends a size token or the "[]" operator token; the dictionary must be set.
    void addArray(Token token);
    void addArrayDimensions(int count);
    int getArrayCount() const;

    // Same dictionary, pointer depth and reference mark, and type tokens equal through the
    // dictionary; arrays do not count.
    bool equals(const Object* other) const override;
    int hashCode() const override;
    // "char**&", "int[10][]"; empty without a dictionary.
    String toString() const override;

    static void declareFields(ObjectFields& fields);

private:
    static constexpr std::uint8_t kPointerMask = 0x3F;
    static constexpr std::uint8_t kReference = 0x40;
    static constexpr std::uint8_t kRvalueReference = 0x80;

    Ref<TokenDictionary> m_d;
    Token m_type;
    Token m_arrays;
    Token m_pointerWords;
    Token m_qualifiers;
    std::uint8_t m_flags = 0;
};

// Gives a type the dictionary when it is a DataTypeC (other descriptors need none).
void setTypeDictionary(TypeBase* type, TokenDictionary* dictionary);

class TypedefStatementC : public Extends<TypedefStatementC, StatementC> {
public:
    static constexpr const char* s_className = "TypedefStatementC";

    TypeBase* getDataType() const { return m_dataType.get(); }
    void setDataType(TypeBase* type) { m_dataType = type; }
    Token getNameToken() const { return m_name; }
    void setNameToken(Token name) { m_name = name; }
    // A function-pointer typedef's parameter list, parentheses included.
    Token getParamsToken() const { return m_params; }
    void setParamsToken(Token params) { m_params = params; }
    // What is written after the name: an array type's lengths ("typedef char Yes[1];"),
    // brackets included, and attributes ("__attribute__ ((mode (SI)))").
    Token getLengthsToken() const { return m_lengths; }
    void setLengthsToken(Token lengths) { m_lengths = lengths; }
    // A function type's declarator in parentheses as written ("(WINAPI *PFN)").
    Token getDeclaratorToken() const { return m_declarator; }
    void setDeclaratorToken(Token declarator) { m_declarator = declarator; }

    // A further declarator of the typedef before it: "*PA" of "typedef struct { } A, *PA;". Its
    // type holds the shared words again; the declarator's stars are its own.
    bool isDeclaredWithPrevious() const { return m_declaredWithPrevious; }
    void setDeclaredWithPrevious(bool on) { m_declaredWithPrevious = on; }
    // Written "using Name = type;" rather than with typedef.
    bool isAlias() const { return m_alias; }
    void setAlias(bool alias) { m_alias = alias; }
    // An alias template's head, "template <class T>" as one group; empty for any other.
    Token getTemplateHead() const { return m_template; }
    void setTemplateHead(Token head) { m_template = head; }
    // The 0-based lines of its first and last token (-1 when not read from text).
    int getLineFirst() const { return m_lineFirst; }
    int getLineLast() const { return m_lineLast; }
    void setLines(int first, int last)
    {
        m_lineFirst = first;
        m_lineLast = last;
    }

    // "typedef DWORD : unsigned long"; " function(...)" for a function-pointer typedef.
    String toString() const override;
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    static void declareFields(ObjectFields& fields);

private:
    bool m_alias = false;
    bool m_declaredWithPrevious = false;
    Token m_template;
    int m_lineFirst = -1;
    int m_lineLast = -1;
    Ref<TypeBase> m_dataType;
    Token m_name;
    Token m_params;
    Token m_lengths;
    Token m_declarator;
};

class VariableStatementC : public Extends<VariableStatementC, StatementC> {
public:
    static constexpr const char* s_className = "VariableStatementC";

    VariableC* getVariable() const { return m_var.get(); }
    void setVariable(VariableC* var) { m_var = var; }
    // The variable's declaration; nothing without a variable.
    String toString() const override { return m_var ? m_var->toString() : String(); }
    // The variable's type gets the dictionary too.
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    static void declareFields(ObjectFields& fields);

protected:
    Ref<VariableC> m_var;
};

class VariableInitializerC : public Extends<VariableInitializerC, VariableStatementC> {
public:
    static constexpr const char* s_className = "VariableInitializerC";
    ExpressionC* getExpression() const { return m_exp.get(); }
    void setExpression(ExpressionC* exp) { m_exp = exp; }
    String toString() const override;
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    static void declareFields(ObjectFields& fields);

private:
    Ref<ExpressionC> m_exp;
};

class VariableConstructorC : public Extends<VariableConstructorC, VariableStatementC> {
public:
    static constexpr const char* s_className = "VariableConstructorC";
    void addParam(ExpressionC* param);
    int getParamCount() const { return m_params ? m_params->size() : 0; }
    // The constructor's arguments; none when there are none.
    const ObjectGroup* getParams() const { return m_params.get(); }
    String toString() const override;
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    static void declareFields(ObjectFields& fields);

private:
    Ref<ObjectGroup> m_params;
};

// A bit field; its width is saved after the variable.
class VariableBitfieldC : public Extends<VariableBitfieldC, VariableStatementC> {
public:
    static constexpr const char* s_className = "VariableBitfieldC";
    ExpressionC* getWidth() const { return m_width.get(); }
    void setWidth(ExpressionC* width) { m_width = width; }
    String toString() const override;
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    static void declareFields(ObjectFields& fields);

private:
    Ref<ExpressionC> m_width;
};

} // namespace olv::codemodel

extern template class olv::ClassRecord<olv::codemodel::DataTypeC>;
extern template class olv::ClassRecord<olv::codemodel::TypedefStatementC>;
extern template class olv::ClassRecord<olv::codemodel::VariableStatementC>;
extern template class olv::ClassRecord<olv::codemodel::VariableInitializerC>;
extern template class olv::ClassRecord<olv::codemodel::VariableConstructorC>;
extern template class olv::ClassRecord<olv::codemodel::VariableBitfieldC>;
