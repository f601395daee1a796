// Builds code-model objects by hand for the tests: a C++ and a Java dictionary, tokens by
// text, and objects given a dictionary as the builders do.
#pragma once

#include "codemodel/CodeModelClasses.h"
#include "codemodel/DataTypes.h"
#include "codemodel/SimpleStatements.h"

#include "parsing/CodeDictionaries.h"
#include "parsing/CodeKeywordTables.h"
#include "parsing/ParsingClasses.h"

#include "platform/runtime/RuntimeClasses.h"

#include <initializer_list>
#include <string_view>

namespace olv::codemodel::testing {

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
