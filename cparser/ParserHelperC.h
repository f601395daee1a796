// The C-family parsers that build code-model objects: ParserHelperC, the base of them all,
// which binds names to their declarations over the file's object pool, and the short-lived
// sub-parsers made for one construct each (control-flow heads, types, variables, methods,
// classes, expressions).
//
// A sub-parser is made on its caller's stack, from its parent (reading on from the parent's
// place) or from its parent and a group's tokens (reading those alone), and dropped once its
// construct is built. It takes the pool of the file its parent builds.
//
// Name resolution: a name is looked up from the block it stands in outwards, through classes,
// their base classes (as the pool's namespaces of their names) and the owners of methods
// defined outside their class. What is not found yet is listed in the pool as unresolved and
// tried again after a class is complete; only the entries whose names were declared since the
// last try are tried again, so the passes stay linear in the file.
#pragma once

#include "cparser/ParserC.h"

#include "codemodel/Declarations.h"
#include "codemodel/ObjectPool.h"
#include "codemodel/Statements.h"

#include <memory>
#include <unordered_set>
#include <vector>

namespace olv::codemodel {
class ClassC;
class MethodC;
} // namespace olv::codemodel

namespace olv::cparser {

class PendingIndex;

class ParserHelperC : public Extends<ParserHelperC, ParserC> {
public:
    static constexpr const char* s_className = "ParserHelperC";

    ParserHelperC();
    explicit ParserHelperC(ParserC* parent);
    ParserHelperC(ParserC* parent, TokenArray* tokens);
    ~ParserHelperC() override;

    // The pool of the file being built; none before a parse made the file.
    codemodel::ObjectPoolC* getObjectPool() const { return m_pool.get(); }
    // For a parser that resolves names in a tree built without parsing.
    void setObjectPool(codemodel::ObjectPoolC* pool);

    // Scopes.
    // The class a method body or class member stands in: a method's owner (A::f), a class
    // itself; none for a method without owner and at the top.
    codemodel::NamespaceC* getEnclosingClass(const Object* object) const;
    // The pool's namespace named by the base class of the enclosing class (made when missing).
    codemodel::NamespaceC* getBaseClassNamespace(const Object* object);
    // The class or pool namespace named by a type: the enclosing class of `context` when it has
    // that name, else the pool's namespace of the name (made when missing).
    codemodel::NamespaceC* classOfType(const TypeBase* type, const Object* context);
    // Where a member of `context` (a member access whose left side is known, or a block) is
    // looked up; `fallback` when there is no context.
    codemodel::ObjectBlock* findScope(const Object* context, codemodel::ObjectBlock* fallback);

    // Look-ups.
    static codemodel::VariableC* findVariable(std::string_view name, const codemodel::ObjectBlock* block);
    static codemodel::MethodC* findMethod(Token name, const codemodel::ObjectBlock* block);
    // From the scope outwards: class fields, block variables, method parameters, for heads.
    codemodel::VariableC* findField(Token name, codemodel::ObjectBlock* scope) const;
    // From the scope outwards: class methods, methods of the file and of namespaces. The
    // argument count is not compared.
    codemodel::MethodC* findMethodInScope(Token name, int argumentCount, codemodel::ObjectBlock* scope) const;

    // Binding.
    codemodel::VariableC* resolveVariable(Token name, codemodel::ObjectBlock* scope);
    codemodel::MethodC* resolveMethod(Token name, int argumentCount, codemodel::ObjectBlock* scope);
    // The expression a name stands for: a field or namespace identifier, else the pooled name
    // listed as unresolved (that entry becomes the pending holder link).
    Ref<codemodel::ExpressionC> resolveName(Token name, const Object* context);
    // Puts `replacement` where `old` stands in `holder` or in what it holds. False when it
    // could not: the holder is of a kind that holds no expressions, or `old` is not there.
    bool replaceChild(Object* holder, const codemodel::ExpressionC* old, codemodel::ExpressionC* replacement);
    // Tries every unresolved entry of the pool again; those bound leave the list.
    void resolvePending();
    // The pass after a class is complete: tries the entries not tried yet and those whose names
    // were declared since the last pass, with the bindings of a full pass.
    void resolvePendingAfter(codemodel::ClassC* completed);
    // Notes a declaration placed in the tree (a variable, method, class or namespace) so that
    // the next pass tries the names it may bind.
    void noteDeclaration(const Object* object);

    // The link to the unresolved entry made for the last name read; the parsers of expressions
    // and variables keep it for the statement that will hold the name.
    virtual void setPendingHolder(codemodel::UnresolvedObjectC*) {}

    // One expression read from the current position with no terminator; an empty statement
    // when there is none. Expressions are not read yet, so the answer is always the empty
    // statement and nothing is consumed.
    Ref<codemodel::StatementC> parseExpressionOrEmpty();
    // The same over the tokens of a group.
    Ref<codemodel::StatementC> parseTokensOrEmpty(TokenArray* tokens);

private:
    // The pool and the resolution state of the parent's file.
    void shareResolution(ParserC* parent);
    // One try of an entry; true when it was bound and leaves the list.
    bool tryEntry(codemodel::UnresolvedObjectC& entry);
    codemodel::ExpressionC* bindingOf(const codemodel::IdentifierExpressionC& identifier,
                                      codemodel::ObjectBlock* scope);
    bool placeBinding(codemodel::UnresolvedObjectC& entry, codemodel::ExpressionC* replacement);
    void noteName(Token name);
    void noteName(std::string_view name);
    // The pool's namespace of the name; a namespace made for it is noted as declared.
    codemodel::NamespaceC* poolNamespace(Token name);
    // The node in which `old` was replaced, or none.
    const Object* replaceWithin(Object* holder, const codemodel::ExpressionC* old,
                                codemodel::ExpressionC* replacement);
    void runPass(std::vector<Ref<codemodel::UnresolvedObjectC>> candidates);
    // Takes the entries that left the list out of the index (those from `firstNew` on were
    // never in it).
    void forgetEntries(const std::unordered_set<const codemodel::UnresolvedObjectC*>& gone, long firstNew);

    Ref<codemodel::ObjectPoolC> m_pool;
    // Shared by the parsers of one file.
    std::shared_ptr<PendingIndex> m_pending;
};

// The heads of if, while, for, switch, catch and the like.
class ParserConditionalC : public Extends<ParserConditionalC, ParserHelperC> {
public:
    static constexpr const char* s_className = "ParserConditionalC";
    using Extends::Extends;
};

// A data type: its tokens are grouped as names are, except that a plain identifier stays alone.
class ParserDataTypeC : public Extends<ParserDataTypeC, ParserHelperC> {
public:
    static constexpr const char* s_className = "ParserDataTypeC";
    using Extends::Extends;

    Token filterToken(Token token) override { return groupTokens(token, TokenFilter::Type); }

    // Whether the type was read as constant (const, or final in Java and C#).
    bool isConst() const { return m_const; }
    void setConst(bool isConst) { m_const = isConst; }

private:
    bool m_const = false;
};

// Variable declarations, with what may follow the name.
class ParserVariableC : public Extends<ParserVariableC, ParserHelperC> {
public:
    static constexpr const char* s_className = "ParserVariableC";
    using Extends::Extends;

    // The entry made for the last name left without a binding, until the statement that holds
    // it takes it over.
    codemodel::UnresolvedObjectC* getPendingHolder() const { return m_pendingHolder.get(); }
    void setPendingHolder(codemodel::UnresolvedObjectC* entry) override { m_pendingHolder = entry; }

    Object* getConstructorArguments() const { return m_constructorArguments.get(); }
    void setConstructorArguments(Object* arguments) { m_constructorArguments = arguments; }
    Object* getInitializer() const { return m_initializer.get(); }
    void setInitializer(Object* initializer) { m_initializer = initializer; }
    Object* getBitfieldWidth() const { return m_bitfieldWidth.get(); }
    void setBitfieldWidth(Object* width) { m_bitfieldWidth = width; }

private:
    Ref<Object> m_constructorArguments;
    Ref<Object> m_initializer;
    Ref<Object> m_bitfieldWidth;
    Ref<codemodel::UnresolvedObjectC> m_pendingHolder;
};

class ParserMethodC : public Extends<ParserMethodC, ParserHelperC> {
public:
    static constexpr const char* s_className = "ParserMethodC";
    using Extends::Extends;
};

class ParserClassC : public Extends<ParserClassC, ParserHelperC> {
public:
    static constexpr const char* s_className = "ParserClassC";
    using Extends::Extends;
};

// Expressions: in C and C++ only operator and template names are grouped, everything else is
// read token by token.
class ParserExpressionC : public Extends<ParserExpressionC, ParserHelperC> {
public:
    static constexpr const char* s_className = "ParserExpressionC";
    using Extends::Extends;

    Token filterToken(Token token) override { return groupTokens(token, TokenFilter::Expression); }

    // The token that ends the expression (none: the expression ends where it cannot go on).
    Token getTerminator() const { return m_terminator; }
    void setTerminator(Token terminator) { m_terminator = terminator; }
    codemodel::UnresolvedObjectC* getPendingHolder() const { return m_pendingHolder.get(); }
    void setPendingHolder(codemodel::UnresolvedObjectC* entry) override { m_pendingHolder = entry; }

private:
    Token m_terminator;
    Ref<codemodel::UnresolvedObjectC> m_pendingHolder;
};

} // namespace olv::cparser
