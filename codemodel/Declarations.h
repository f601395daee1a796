// The records declarations are made of: variables (fields, parameters, locals, globals),
// parameter lists, template arguments, base-class entries, brace initialiser lists and the note
// that an expression was left unresolved. VariableC is also the runtime's field descriptor, so
// a class of the model can list its fields like any registered class.
#pragma once

#include "codemodel/Statements.h"

#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/TokenArray.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace olv::codemodel {

// Access codes shared by variables, methods, classes and base-class entries.
inline constexpr int kScopeNone = 0;
inline constexpr int kScopePublic = 1;
inline constexpr int kScopeProtected = 2;
inline constexpr int kScopePrivate = 3;
inline constexpr int kScopeInternal = 4;
inline constexpr int kScopeLocal = 5;
inline constexpr int kScopeParameter = 6;

// 1 to 4 for the keywords public, protected, private and internal; 0 for any other token.
int getScopeCode(Token token);
// The keyword text of codes 1 to 4; empty for every other code.
String getScopeText(int code);

class VariableC : public Extends<VariableC, ClassFieldInfo> {
public:
    static constexpr const char* s_className = "VariableC";

    // The namespace or class that declares the variable; none for locals, parameters, globals
    // outside any namespace, and once that namespace is gone (the namespace holds its
    // variables, so this link must not hold it).
    NamespaceC* getNamespace() const { return m_namespace.get(); }
    void setNamespace(NamespaceC* ns) { m_namespace = ns; }

    int getScope() const { return m_modifiers & kScopeMask; }
    void setScope(int code)
    {
        m_modifiers = static_cast<std::uint8_t>((m_modifiers & ~kScopeMask) | (code & kScopeMask));
    }
    // The access code of a scope keyword.
    void setScope(Token keyword) { setScope(getScopeCode(keyword)); }
    bool hasStaticFlag() const { return (m_modifiers & kStatic) != 0; }
    void setStatic(bool on) { setModifier(kStatic, on); }
    bool isVolatile() const { return (m_modifiers & kVolatile) != 0; }
    void setVolatile(bool on) { setModifier(kVolatile, on); }
    bool isConst() const { return (m_modifiers & kConst) != 0; }
    void setConst(bool on) { setModifier(kConst, on); }
    bool isFinal() const { return (m_modifiers & kFinal) != 0; }
    void setFinal(bool on) { setModifier(kFinal, on); }
    // C and C++: declared "extern", defined elsewhere.
    bool isExtern() const { return m_extern; }
    void setExtern(bool on) { m_extern = on; }
    // C and C++: a declarator written in parentheses around the name, "(*cb)" of
    // "int (*cb)(int)" (the type holds the parameter list); empty for a plain name.
    Token getDeclarator() const { return m_declarator; }
    void setDeclarator(Token declarator) { m_declarator = declarator; }
    // A parameter's default argument as its tokens were written; empty when it has none.
    Token getDefaultValue() const { return m_defaultValue; }
    void setDefaultValue(Token value) { m_defaultValue = value; }
    // A Java parameter that takes a variable number of arguments ("String... names").
    bool isVarargs() const { return (m_modifiers & kVarargs) != 0; }
    void setVarargs(bool on) { setModifier(kVarargs, on); }
    // The annotations written before the declaration ("@Deprecated"), as MethodC and ClassC
    // keep theirs: one annotation group, or an untyped group of them; rendered through the
    // dictionary of whatever holds the variable.
    Token getOther() const { return m_other; }
    void setOther(Token other) { m_other = other; }
    // A further declarator of the declaration before it ("b" in "int a, b;"): it shares that
    // declaration's type and modifiers.
    bool isDeclaredWithPrevious() const { return m_declaredWithPrevious; }
    void setDeclaredWithPrevious(bool on) { m_declaredWithPrevious = on; }
    // Array dimensions written after the name rather than with the type ("byte b[]"), which the
    // type holds all the same.
    int getNameDimensions() const { return m_nameDimensions; }
    void setNameDimensions(int count)
    {
        m_nameDimensions = static_cast<std::uint8_t>(std::clamp(count, 0, 255));
    }
    // The transient modifier is the descriptor's own transient flag.
    void setTransient(bool on) { m_flags = on ? (m_flags | kFieldTransient) : (m_flags & ~kFieldTransient); }
    std::uint8_t getModifiers() const { return m_modifiers; }
    // Static when marked so, or when no namespace declares it.
    bool isStatic() const { return hasStaticFlag() || !getNamespace(); }

    int getLineNumber() const { return m_lineNumber; }
    void setLineNumber(int line) { m_lineNumber = line; }

    // The type's text, or "-- Empty Data Type --" without a type.
    String getTypeString() const;
    // "static", then " transient", " const" and " final" for those that are set.
    String getModifiersText() const;
    // "type name" for locals, parameters and members of a class known only by name (then
    // "type Class::name"); the name alone for a member of a defined class.
    String toString() const override;

    static void declareFields(ObjectFields& fields);

private:
    static constexpr std::uint8_t kScopeMask = 0x07;
    static constexpr std::uint8_t kStatic = 0x08;
    static constexpr std::uint8_t kVolatile = 0x10;
    static constexpr std::uint8_t kConst = 0x20;
    static constexpr std::uint8_t kFinal = 0x40;
    static constexpr std::uint8_t kVarargs = 0x80;

    void setModifier(std::uint8_t bit, bool on)
    {
        m_modifiers = static_cast<std::uint8_t>(on ? (m_modifiers | bit) : (m_modifiers & ~bit));
    }

    Weak<NamespaceC> m_namespace;
    std::uint8_t m_modifiers = 0; // saved as "m_flags"
    Token m_other;
    bool m_declaredWithPrevious = false;
    std::uint8_t m_nameDimensions = 0;
    bool m_extern = false;
    Token m_declarator;
    Token m_defaultValue;
    int m_lineNumber = -1;
};

// The first child of the block that is a variable of that name; none when there is none.
VariableC* findVariable(const ObjectBlock& block, std::string_view name);

// A method's parameter list.
class ParametersC : public Extends<ParametersC, DataObject> {
public:
    static constexpr const char* s_className = "ParametersC";

    void add(VariableC* parameter);
    // C and C++: the whole list's tokens as written when preprocessor lines stand in it, each
    // line a group of its own; the parameters are those of its first branches.
    const UnknownExpressionC* getWritten() const { return m_written.get(); }
    void setWritten(UnknownExpressionC* list) { m_written = list; }
    int getCount() const { return m_params ? m_params->size() : 0; }
    // The parameter at the index; none outside the list or when the entry is no variable.
    VariableC* get(int index) const;
    // The first parameter whose name is exactly the text.
    VariableC* findByName(std::string_view name) const;
    // Same count and, position by position, the same or equal types; names do not count.
    bool equals(const Object* other) const override;
    int hashCode() const override { return getCount(); }
    // "()" without parameters, else "(" the parameters separated by ", " ")".
    String toString() const override;
    void compact()
    {
        if (m_params)
            m_params->compact();
    }

    static void declareFields(ObjectFields& fields);

private:
    Ref<ObjectGroup> m_params;
    Ref<UnknownExpressionC> m_written;
};

// One template argument or parameter as the tokens it was read as. Template records have no
// dictionary, so the tokens are kept in an array of the record's own; the caller gives the
// dictionary that renders them.
class TemplateArgumentC : public Extends<TemplateArgumentC, DataObject> {
public:
    static constexpr const char* s_className = "TemplateArgumentC";

    // Keeps a copy of the tokens; a missing or empty array changes nothing.
    void setTokens(const TokenArray* tokens);
    const TokenArray* getTokens() const { return m_tokens.get(); }
    // The tokens' text, spaced as in source; empty without tokens or dictionary.
    String getText(const TokenDictionary* dictionary) const;

    static void declareFields(ObjectFields& fields);

private:
    Ref<TokenArray> m_tokens;
};

class TemplateArgumentsC : public Extends<TemplateArgumentsC, DataObject> {
public:
    static constexpr const char* s_className = "TemplateArgumentsC";

    // Appends one argument made of the tokens.
    void add(const TokenArray& tokens);
    void addArgument(const TokenArray& tokens) { add(tokens); }
    int getCount() const { return m_arguments ? m_arguments->size() : 0; }
    TemplateArgumentC* get(int index) const;
    // The arguments' texts, each after ", " once some text was written.
    String getText(const TokenDictionary* dictionary) const;
    void compact()
    {
        if (m_arguments)
            m_arguments->compact();
    }

    static void declareFields(ObjectFields& fields);

private:
    Ref<ObjectGroup> m_arguments;
};

// One entry of a class's base-class, interface or friend list; the name is the block's name.
class ClassInterfaceC : public Extends<ClassInterfaceC, ObjectNamedBlock> {
public:
    static constexpr const char* s_className = "ClassInterfaceC";
    static constexpr std::uint8_t kVirtualBase = 0x08;
    static constexpr std::uint8_t kPermitted = 0x10;
    // C++: the access was written before "virtual" ("public virtual B").
    static constexpr std::uint8_t kAccessBeforeVirtual = 0x20;

    int getScope() const { return m_flags & 0x07; }
    // Bits 0-2 become the code's low three bits.
    void setScope(int code) { m_flags = static_cast<std::uint8_t>((m_flags & ~0x07) | (code & 0x07)); }
    // The keyword's access code and the virtual-base mark; bits 4-7 stay.
    void setScopeFlags(Token keyword, bool virtualBase);
    bool isVirtualBase() const { return (m_flags & kVirtualBase) != 0; }
    bool isAccessBeforeVirtual() const { return (m_flags & kAccessBeforeVirtual) != 0; }
    void setAccessBeforeVirtual(bool on)
    {
        m_flags = static_cast<std::uint8_t>(on ? (m_flags | kAccessBeforeVirtual)
                                               : (m_flags & ~kAccessBeforeVirtual));
    }
    // Java: a subclass the sealed type permits ("permits A, B"), no interface it implements.
    bool isPermitted() const { return (m_flags & kPermitted) != 0; }
    void setPermitted(bool on)
    {
        m_flags = static_cast<std::uint8_t>(on ? (m_flags | kPermitted) : (m_flags & ~kPermitted));
    }
    std::uint8_t getFlags() const { return m_flags; }

    static void declareFields(ObjectFields& fields);

private:
    std::uint8_t m_flags = kScopePublic;
};

// A brace initialiser list; it renders as "{...}" whatever it holds.
class InitStructC : public Extends<InitStructC, ExpressionC> {
public:
    static constexpr const char* s_className = "InitStructC";

    void addValue(ExpressionC* value);
    // C and C++: a conditional line written between the values ("#if X", "#endif"), kept in
    // its place among them.
    void addLine(StatementC* line);
    int getCount() const { return m_values ? m_values->size() : 0; }
    const ObjectGroup* getValues() const { return m_values.get(); }
    // A comma written after the last value, "{1, 2, }".
    bool hasLastComma() const { return m_lastComma; }
    void setLastComma(bool on) { m_lastComma = on; }
    // Read from C or C++ text: the commas written after each value or line, so that a value
    // ending a conditional branch ("b\n#else\n c\n#endif") keeps having none. Not stored with
    // the model.
    bool knowsCommas() const { return m_commasKnown; }
    void setCommasKnown(bool on) { m_commasKnown = on; }
    // The value or line added last has a comma after it.
    void markCommaAfterLast();
    bool isCommaAfter(int index) const
    {
        return index >= 0 && static_cast<std::size_t>(index) < m_commaAfter.size() && m_commaAfter[index];
    }
    // C++: a variable's list written right after its name, without "=" ("int n{0};").
    bool isDirect() const { return m_direct; }
    void setDirect(bool on) { m_direct = on; }
    String toString() const override { return "{...}"; }
    // The elements get the list's own parent and the dictionary.
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    void compact() override;

    static void declareFields(ObjectFields& fields);

private:
    // Declared as "Object": the group itself is no expression.
    Ref<ObjectGroup> m_values;
    bool m_lastComma = false;
    bool m_direct = false;
    bool m_commasKnown = false;
    std::vector<bool> m_commaAfter;
};

// A note that an expression's target was not found when it was read. It holds none of the
// objects it names: they belong to the tree.
class UnresolvedObjectC : public Extends<UnresolvedObjectC, DataObject> {
public:
    static constexpr const char* s_className = "UnresolvedObjectC";

    ExpressionC* getExpression() const { return m_exp.get(); }
    void setExpression(ExpressionC* exp) { m_exp = exp; }
    // The member-access expression that holds the expression, when there is one. Only a
    // "ReferenceExpressionC" is taken (IllegalArgumentException otherwise): the saved note
    // could not be read back with another kind.
    ExpressionC* getExpressionParent() const { return m_expParent.get(); }
    void setExpressionParent(ExpressionC* exp);
    ObjectBlock* getBlock() const { return m_block.get(); }
    void setBlock(ObjectBlock* block) { m_block = block; }
    StatementC* getHolder() const { return m_holder.get(); }
    void setHolder(StatementC* holder) { m_holder = holder; }

    // The expression's text; empty when this note is reached again while rendering it.
    String toString() const override;

    static void declareFields(ObjectFields& fields);

private:
    Weak<ExpressionC> m_exp;
    Weak<ExpressionC> m_expParent;
    Weak<ObjectBlock> m_block;
    Weak<StatementC> m_holder;
    mutable bool m_rendering = false;
};

} // namespace olv::codemodel

extern template class olv::ClassRecord<olv::codemodel::VariableC>;
extern template class olv::ClassRecord<olv::codemodel::ParametersC>;
extern template class olv::ClassRecord<olv::codemodel::TemplateArgumentC>;
extern template class olv::ClassRecord<olv::codemodel::TemplateArgumentsC>;
extern template class olv::ClassRecord<olv::codemodel::ClassInterfaceC>;
extern template class olv::ClassRecord<olv::codemodel::InitStructC>;
extern template class olv::ClassRecord<olv::codemodel::UnresolvedObjectC>;
