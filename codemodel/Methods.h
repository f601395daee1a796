// Methods and enums of the code model. A method is a named block whose children are its body
// statements, with the namespace it was qualified by (A::f), a return type, parameters,
// thrown types, constructor initialisers and a 32-bit flag word. A class merges a definition
// written outside it into its declaration (takeDefinition). An enum keeps its names and
// values for the printers and renders only its head.
#pragma once

#include "codemodel/DataTypes.h"

#include <cstdint>

namespace olv::codemodel {

class MethodC : public Extends<MethodC, BlockC> {
public:
    static constexpr const char* s_className = "MethodC";
    // Bits of the flag word, from bit 0: the access code (three bits), then the modifiers.
    enum : std::uint32_t {
        kScopeMask = 0x7,
        kStatic = 1u << 3,
        kConst = 1u << 4,
        kInline = 1u << 5,
        kVirtual = 1u << 6,
        kAbstract = 1u << 7,
        kFinal = 1u << 8,
        kNative = 1u << 9,
        kSynchronized = 1u << 10,
        kStrict = 1u << 11,
        kDeclarationOnly = 1u << 12,
        kOperator = 1u << 13,
        kConstructor = 1u << 14,
        kDestructor = 1u << 15,
        // C++ words after bit 18 (the calling convention): the specifiers in front of the
        // name, and what follows the parameters.
        kExplicit = 1u << 19,
        kConstexpr = 1u << 20,
        kExtern = 1u << 21,
        // noexcept, with its condition (when one is written) as the thrown-types token.
        kNoexcept = 1u << 22,
        kOverride = 1u << 23,
        kDefaulted = 1u << 24,      // = default
        kDeleted = 1u << 25,        // = delete
        kLvalueRef = 1u << 26,      // the "&" qualifier
        kRvalueRef = 1u << 27,      // the "&&" qualifier
        kTrailingReturn = 1u << 28, // the return type was written after "->"
        kDefinedOutside = 1u << 29, // declared in its class, its body taken from a definition outside
        kVoidParameters = 1u << 30, // C's "(void)": no parameters, said so
        kFriend = 1u << 31,         // declared a friend of the class it stands in
    };
    static constexpr int kCallTypeShift = 16;
    // Calling conventions as the native-code builders code them; kCallOther keeps its letter
    // in the m_other token.
    enum CallType { kCallStdcall, kCallCdecl, kCallFastcall, kCallThiscall, kCallOther };
    // The most parameters ensureParameterCount adds: counts come from untrusted images.
    static constexpr int kMaxEnsuredParameters = 256;

    // The namespace or class the name was qualified by; not held: the pool or the class owns
    // it, and the link reads none once it is gone.
    NamespaceC* getNamespace() const { return m_namespace.get(); }
    void setNamespace(NamespaceC* ns) { m_namespace = ns; }
    TypeBase* getReturnType() const { return m_returnType.get(); }
    void setReturnType(TypeBase* type) { m_returnType = type; }
    ParametersC* getParams() const { return m_params.get(); }
    void setParams(ParametersC* params) { m_params = params; }
    // Makes the variable a parameter (access code 6, its other flags kept) and appends it.
    void addParam(VariableC* param);
    // C and C++: the parameter list as written when preprocessor lines stand in it.
    void setWrittenParams(UnknownExpressionC* list);
    int getParamCount() const { return m_params ? m_params->getCount() : 0; }
    // The thrown types and the constructor's initialiser list, each one token or a group.
    Token getExceptions() const { return m_exceptions; }
    void setExceptions(Token exceptions) { m_exceptions = exceptions; }
    void addException(Token type);
    Token getInitializers() const { return m_initializers; }
    void setInitializers(Token initializers) { m_initializers = initializers; }
    void addInitializer(Token initializer);
    // One more token of the declaration: the letter of an unlisted calling convention.
    Token getOther() const { return m_other; }
    void setOther(Token other) { m_other = other; }
    // C and C++: attribute words after the parameters ("LLVM_READNONE", "__attribute__((x))"),
    // one token or a group, as written.
    Token getTrailing() const { return m_trailing; }
    void addTrailing(Token word);
    // C and C++: the head ends a conditional branch without ";" or body ("#ifdef W\n int wf(a)\n
    // #else\n int f(a)\n#endif\n{"): the body after the branches is every head's. Not stored
    // with the model.
    bool headEndsBranch() const { return m_headEndsBranch; }
    void setHeadEndsBranch(bool on) { m_headEndsBranch = on; }

    std::uint32_t getFlags() const { return m_flags; }
    void setFlags(std::uint32_t flags) { m_flags = flags; }
    int getScope() const { return static_cast<int>(m_flags & kScopeMask); }
    void setScope(int code)
    {
        m_flags = (m_flags & ~kScopeMask) | (static_cast<std::uint32_t>(code) & kScopeMask);
    }
    // The access code of a scope keyword (0 for any other token).
    void setScope(Token keyword);
    bool hasFlag(std::uint32_t flag) const { return (m_flags & flag) != 0; }
    void setFlag(std::uint32_t flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
    bool hasStaticFlag() const { return hasFlag(kStatic); }
    void setStatic(bool on) { setFlag(kStatic, on); }
    bool isConst() const { return hasFlag(kConst); }
    void setConst(bool on) { setFlag(kConst, on); }
    bool isVirtual() const { return hasFlag(kVirtual); }
    void setVirtual(bool on) { setFlag(kVirtual, on); }
    bool isAbstract() const { return hasFlag(kAbstract); }
    void setAbstract(bool on) { setFlag(kAbstract, on); }
    bool isDeclarationOnly() const { return hasFlag(kDeclarationOnly); }
    void setDeclarationOnly(bool on) { setFlag(kDeclarationOnly, on); }
    bool isOperator() const { return hasFlag(kOperator); }
    void setOperator(bool on) { setFlag(kOperator, on); }
    bool isConstructor() const { return hasFlag(kConstructor); }
    void setConstructor(bool on) { setFlag(kConstructor, on); }
    bool isDestructor() const { return hasFlag(kDestructor); }
    void setDestructor(bool on) { setFlag(kDestructor, on); }
    int getCallType() const { return static_cast<int>((m_flags >> kCallTypeShift) & 0x7); }
    void setCallType(int callType)
    {
        m_flags = (m_flags & ~(0x7u << kCallTypeShift)) |
                  ((static_cast<std::uint32_t>(callType) & 0x7) << kCallTypeShift);
    }
    // Static when marked so, or a free function (no namespace).
    bool isStatic() const { return hasStaticFlag() || !getNamespace(); }
    // "static", then " inline", " virtual", " const", " abstract", " final", " native",
    // " synchronized" and " strictfp" for those that are set: a virtual method that is not
    // static gives " virtual".
    String getModifiers() const;

    // Adds parameters "param_1", "param_2", ... typed as 32-bit words until the method has
    // `count`. Throws IllegalArgumentException above kMaxEnsuredParameters.
    void ensureParameterCount(int count);
    // Same operator, destructor and reference-qualifier marks, equal parameters and, when this
    // one has a return type, an equal return type and the same const mark. Names are not
    // compared.
    bool isSameSignature(const MethodC* other) const;
    // A declaration takes the body, parameters and initialisers of its definition found later
    // with the same signature, and is a declaration no more.
    void takeDefinition(MethodC* other);

    // The written name: "~A" for a destructor, "operator +" or, for a conversion operator named
    // by "()", "operator int".
    String getName() const override;
    // Appends the written name, as calls and method identifiers write it.
    virtual void appendName(StringBuffer& out) const { out.append(getName()); }
    // The signature: "run(int x)", or "A::run(int x)" for a static method or a definition
    // outside its class. No return type, modifier or body.
    String toString() const override;
    // The body as a block's; the return and parameter types take the dictionary.
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    void compact() override;
    // The block's fields, then the namespace (a link), the flags as 32 bits, the return type,
    // the parameters, the thrown types, the initialisers, the other token and the trailing words.
    void serialize(Archive& ar) override;

    static void declareFields(ObjectFields& fields);

protected:
    // The parameter list's text: "()" without parameters.
    String getParamsText() const;
    // The type of the parameters ensureParameterCount adds: the runtime's 32-bit word. The
    // methods of an executable image answer through their image.
    virtual Ref<TypeBase> getDwordType() const;

private:
    Weak<NamespaceC> m_namespace;
    Ref<TypeBase> m_returnType;
    Ref<ParametersC> m_params;
    Token m_exceptions;
    Token m_initializers;
    Token m_other;
    Token m_trailing;
    // A new method is only declared.
    std::uint32_t m_flags = kDeclarationOnly;
    bool m_headEndsBranch = false;
};

// A method declared as an operator by its class name alone; it behaves as a MethodC.
class OperatorMethodC : public Extends<OperatorMethodC, MethodC> {
public:
    static constexpr const char* s_className = "OperatorMethodC";
};

// A template method: "max T (T a, T b)".
class TemplateMethodC : public Extends<TemplateMethodC, MethodC> {
public:
    static constexpr const char* s_className = "TemplateMethodC";

    TemplateMethodC() : m_templateArguments(make<TemplateArgumentsC>()) {}
    // Never none, except in a method cleared by an archive that failed to load.
    TemplateArgumentsC* getTemplateArguments() const { return m_templateArguments.get(); }

    String toString() const override;
    void compact() override;
    // A method's stored form, then the template arguments' fields in place.
    void serialize(Archive& ar) override;
    static void declareFields(ObjectFields& fields);

private:
    Ref<TemplateArgumentsC> m_templateArguments;
};

// An enumeration statement; it renders "enum " and its name, the enumerators being the
// printers' business.
class EnumC : public Extends<EnumC, StatementC> {
public:
    static constexpr const char* s_className = "EnumC";

    Token getTag() const { return m_tag; }
    void setTag(Token tag) { m_tag = tag; }
    Token getNameToken() const { return m_name; }
    void setNameToken(Token name) { m_name = name; }

    // Appends a name; a value (none: the name has no value of its own) is stored at its index.
    void addValue(Token name, Object* value);
    // C and C++: a conditional line between the names ("#ifdef X", "#endif"), kept in its place
    // as a value whose name is empty, or the comma when the comma between the names around the
    // line was written after it ("a\n#ifdef X\n, b").
    void addLine(StatementC* line) { addValue(Token(), line); }
    bool isLine(int index) const;
    bool isCommaAfterLine(int index) const;
    // The comma just read follows the line added last, not the name before it.
    void setCommaAfterLastLine();
    int getValueCount() const { return m_enumNames ? m_enumNames->getCount() : 0; }
    // The name at the index; the empty token outside the list.
    Token getValueName(int index) const;
    // The value at the index; none for a name without a value and outside the list.
    Object* getValue(int index) const;

    // C and C++: the words between "enum" and "{" as written ("class E : int"), whether a
    // typedef declared it and whether a comma follows the last name.
    Token getHead() const { return m_head; }
    void setHead(Token head) { m_head = head; }
    bool isTypedef() const { return m_typedef; }
    void setTypedef(bool on) { m_typedef = on; }
    bool hasLastComma() const { return m_lastComma; }
    void setLastComma(bool on) { m_lastComma = on; }

    // The name, else the tag, else empty.
    String getName() const override;
    String toString() const override;
    // The 0-based lines of its first token and its closing "}" (-1 when not read from text).
    int getLineFirst() const { return m_lineFirst; }
    int getLineLast() const { return m_lineLast; }
    void setLines(int first, int last)
    {
        m_lineFirst = first;
        m_lineLast = last;
    }
    static void declareFields(ObjectFields& fields);

private:
    int m_lineFirst = -1;
    int m_lineLast = -1;
    Token m_tag;
    Token m_name;
    Token m_head;
    bool m_typedef = false;
    bool m_lastComma = false;
    Ref<TokenArray> m_enumNames;
    Ref<VectorObject> m_enumValues;
};

} // namespace olv::codemodel

extern template class olv::ClassRecord<olv::codemodel::MethodC>;
extern template class olv::ClassRecord<olv::codemodel::OperatorMethodC>;
extern template class olv::ClassRecord<olv::codemodel::TemplateMethodC>;
extern template class olv::ClassRecord<olv::codemodel::EnumC>;
