// The C-family parsers that build code-model objects: ParserHelperC, the base of them all,
// which the name look-ups will live on once the file's object pool exists, and the short-lived
// sub-parsers made for one construct each (control-flow heads, types, variables, methods,
// classes, expressions).
//
// A sub-parser is made on its caller's stack, from its parent (reading on from the parent's
// place) or from its parent and a group's tokens (reading those alone), and dropped once its
// construct is built.
#pragma once

#include "cparser/ParserC.h"

#include "codemodel/Declarations.h"
#include "codemodel/Statements.h"

namespace olv::cparser {

class ParserHelperC : public Extends<ParserHelperC, ParserC> {
public:
    static constexpr const char* s_className = "ParserHelperC";
    using Extends::Extends;

    // One expression read from the current position with no terminator; an empty statement
    // when there is none. Expressions are not read yet, so the answer is always the empty
    // statement and nothing is consumed.
    Ref<codemodel::StatementC> parseExpressionOrEmpty();
    // The same over the tokens of a group.
    Ref<codemodel::StatementC> parseTokensOrEmpty(TokenArray* tokens);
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
    void setPendingHolder(codemodel::UnresolvedObjectC* entry) { m_pendingHolder = entry; }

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
    void setPendingHolder(codemodel::UnresolvedObjectC* entry) { m_pendingHolder = entry; }

private:
    Token m_terminator;
    Ref<codemodel::UnresolvedObjectC> m_pendingHolder;
};

} // namespace olv::cparser
