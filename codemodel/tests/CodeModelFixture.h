// Builds code-model objects by hand for the tests: a C++ and a Java dictionary, tokens by
// text, and objects given a dictionary as the builders do.
#pragma once

#include "codemodel/CodeModelClasses.h"
#include "codemodel/DataTypes.h"
#include "codemodel/Expressions.h"
#include "codemodel/SimpleStatements.h"

#include "parsing/CodeDictionaries.h"
#include "parsing/CodeKeywordTables.h"
#include "parsing/ParsingClasses.h"

#include "platform/runtime/RuntimeClasses.h"

#include <initializer_list>
#include <string_view>

namespace olv::codemodel::testing {

// Both test fixtures call this from SetUp, which gtest runs before every test, so the three
// registrations are repeated within one process and have to bear that.
inline void registerAll()
{
    registerRuntimeClasses();
    parsing::registerParsingClasses();
    registerCodeModel();
}

// Objects of one dictionary.
class ModelBuilder {
public:
    explicit ModelBuilder(Ref<TokenDictionary> dictionary) : d(std::move(dictionary)) {}

    template <class T>
    Ref<T> made() const
    {
        // The object gets a dictionary but no parent. A test that needs a place in a tree adds the
        // object to one itself.
        auto object = make<T>();
        object->setDictionary(d.get());
        return object;
    }
    Token word(std::string_view text) const { return d->getToken(text); }
    // A group of the words' tokens (a multi-word type, a dotted name).
    Token group(std::initializer_list<std::string_view> words) const
    {
        std::vector<Token> tokens;
        for (std::string_view w : words)
            tokens.push_back(word(w));
        return d->addTokenGroup(tokens, 0);
    }
    Ref<DataTypeC> type(Token name, int pointer = 0, bool reference = false) const
    {
        // Made with the dictionary set, so that a test can later tell whether another dictionary
        // has replaced it.
        auto t = make<DataTypeC>();
        t->setDictionary(d.get());
        t->setTypeToken(name);
        t->setPointer(pointer);
        t->setReference(reference);
        return t;
    }
    Ref<DataTypeC> type(std::string_view name) const { return type(word(name)); }
    Ref<VariableC> variable(std::string_view name, Ref<TypeBase> type = nullptr) const
    {
        // Unlike the type, the variable gets no dictionary here, and its name is set as plain
        // text, not as a token.
        auto v = make<VariableC>();
        v->setName(String(name));
        v->setType(std::move(type));
        return v;
    }
    template <class T = IdentifierExpressionC>
    Ref<T> identifier(std::string_view name) const
    {
        auto i = made<T>();
        i->setNameToken(word(name));
        return i;
    }

    // Expressions as the expression parser builds them.
    static Token op(int id) { return Token(id, Token::kOperator); }
    template <class T = ArithmeticExpressionC>
    Ref<T> binary(const Ref<ExpressionC>& left, int opId, const Ref<ExpressionC>& right) const
    {
        auto e = made<T>();
        e->setLeft(left.get());
        // An opId of 0 stands for no operator and gives the node an empty token.
        e->setOperator(opId ? op(opId) : Token());
        e->setRight(right.get());
        return e;
    }
    template <class T = PreUnaryExpressionC>
    Ref<T> unary(int opId, const Ref<ExpressionC>& operand) const
    {
        auto e = made<T>();
        e->setOperator(op(opId));
        e->setExpression(operand.get());
        return e;
    }
    template <class T = CastExpressionC>
    Ref<T> typed(const Ref<TypeBase>& type, const Ref<ExpressionC>& operand) const
    {
        auto e = made<T>();
        // Node classes without setDataType compile too; for those the type argument is dropped
        // without notice.
        if constexpr (requires { e->setDataType(type.get()); })
            e->setDataType(type.get());
        e->setExpression(operand.get());
        return e;
    }
    // Returns the base Ref, which is the operand type that binary, unary and typed take, so calls
    // can be nested directly.
    Ref<ExpressionC> name(std::string_view text) const { return identifier(text); }

    Ref<TokenDictionary> d;
};

inline ModelBuilder cppModel()
{
    return ModelBuilder(make<parsing::TokenDictionaryCpp>());
}
inline ModelBuilder javaModel()
{
    return ModelBuilder(make<parsing::TokenDictionaryJava>());
}

} // namespace olv::codemodel::testing
