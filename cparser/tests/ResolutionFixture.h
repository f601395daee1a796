// A code file built by hand for name resolution tests: the file, its pool, a parser resolving
// over it, and builders of classes, methods, variables, calls and member accesses.
#pragma once

#include "GroupedTokens.h"

#include "cparser/CParserClasses.h"
#include "cparser/ParserHelperC.h"

#include "codemodel/Classes.h"
#include "codemodel/Expressions.h"

#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>

namespace olv::cparser::testing {

using namespace codemodel;

// Lets a test put together a code model node by node and resolve names over it, with no source
// text to parse. start() has to run first, since the builders take their tokens through the
// dictionary it sets. Builders that are given a block attach the new node to it and return it for
// further nesting; the others return loose nodes that the test places itself.
class ResolutionFixture : public ::testing::Test {
protected:
    ResolutionFixture()
    {
        // gtest constructs a new fixture for each test, so both registrations run again every time
        // and have to bear repetition.
        registerRuntimeClasses();
        registerParserClasses();
    }

    // A new file of the language, with a parser that resolves over its pool.
    void start(Lang lang)
    {
        // The empty text adds no code; the document is here for its dictionary and as the parser's
        // input. A failed assertion leaves only start(), so the calling test runs on with whatever
        // was set before.
        m_doc = tokenize("", lang);
        ASSERT_TRUE(m_doc);
        d = m_doc->getDictionary();
        file = make<ObjectFileC>();
        file->setDictionary(d);
        pool = file->getObjectPool();
        parser = make<ParserHelperC>();
        parser->setInput(m_doc.get());
        // This is the pool unresolvedCount() reads; with a different one the count would not
        // reflect this parser's work.
        parser->setObjectPool(pool);
    }

    Token name(const char* text) { return d->getIdentifierToken(text); }
    Token keyword(const char* text) { return d->getNameToken(text); }

    Ref<ClassC> addClass(ObjectBlock* into, const char* className, const char* base = nullptr)
    {
        auto c = make<ClassC>();
        c->setDictionary(d);
        c->setNameToken(name(className));
        c->setDeclarationOnly(false);
        // The base is given by name alone, so its class may be added later or left out to test a
        // failed lookup.
        if (base)
            c->setBaseClass(name(base));
        into->addChild(c.get());
        return c;
    }

    Ref<MethodC> addMethod(ObjectBlock* into, const char* methodName)
    {
        auto m = make<MethodC>();
        m->setDictionary(d);
        m->setNameToken(name(methodName));
        m->setDeclarationOnly(false);
        into->addChild(m.get());
        return m;
    }

    Ref<DataTypeC> type(const char* typeName)
    {
        auto t = make<DataTypeC>();
        t->setDictionary(d);
        // Built-in names take the same path as class names: "int" also becomes an identifier
        // token.
        t->setTypeToken(name(typeName));
        return t;
    }

    // A field of a class goes to its field list; elsewhere a variable statement holds it.
    Ref<VariableC> addVariable(ObjectBlock* into, const char* variableName,
                               Ref<TypeBase> variableType = nullptr)
    {
        auto v = make<VariableC>();
        v->setName(variableName);
        // With no type given, addVariable(block, "n") declares an int n.
        v->setType(variableType ? variableType : type("int"));
        if (asKindOf<ClassC>(into)) {
            into->addChild(v.get());
        } else {
            auto statement = make<VariableStatementC>();
            statement->setVariable(v.get());
            into->addChild(statement.get());
        }
        // Outside a class this is still the variable, not the statement wrapped around it.
        return v;
    }

    Ref<CallExpressionC> call(const char* methodName)
    {
        auto c = make<CallExpressionC>();
        c->setDictionary(d);
        c->setNameToken(name(methodName));
        return c;
    }

    Ref<ReferenceExpressionC> member(ExpressionC* object, ExpressionC* memberExpression = nullptr)
    {
        auto r = make<ReferenceExpressionC>();
        r->setDictionary(d);
        // For x.f(), the object is x and the member is call("f"); without a member the right side
        // is set to null.
        r->setLeft(object);
        r->setRight(memberExpression);
        return r;
    }

    Ref<ArithmeticExpressionC> binary(ExpressionC* left, ExpressionC* right)
    {
        // No operator is set, only the two operands.
        auto b = make<ArithmeticExpressionC>();
        b->setLeft(left);
        b->setRight(right);
        return b;
    }

    int unresolvedCount() const { return pool->getUnresolved()->size(); }

    Ref<TokenizeObject> m_doc;
    TokenDictionary* d = nullptr;
    Ref<ObjectFileC> file;
    ObjectPoolC* pool = nullptr;
    Ref<ParserHelperC> parser;
};

} // namespace olv::cparser::testing
