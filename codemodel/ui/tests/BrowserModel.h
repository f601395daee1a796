// A small C++ code file for the code-tree tests: a pool with twelve identifiers, a class Demo
// with a private field, a protected static method with a body, a destructor and an operator,
// an enum and a free function.
#pragma once

#include "codemodel/Calls.h"
#include "codemodel/Classes.h"
#include "codemodel/KeywordExpressionStatements.h"
#include "codemodel/ObjectPool.h"
#include "codemodel/tests/CodeModelFixture.h"

namespace olv::codemodel::testing {

struct BrowserModel {
    ModelBuilder m = cppModel();
    Ref<ObjectFileC> file = make<ObjectFileC>();
    Ref<ClassC> demo;
    Ref<VariableC> count;
    Ref<MethodC> factory;
    Ref<EnumC> colour;

    BrowserModel()
    {
        // Set before the pool is first used and before any child is added.
        file->setDictionary(m.d.get());
        file->setName("Demo.cpp");
        // The returned identifiers are dropped: asking the pool for a name is what enters it
        // there.
        for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"})
            file->getObjectPool()->getIdentifier(m.word(name));

        demo = m.made<ClassC>();
        demo->setName("Demo");
        demo->setDeclarationOnly(false);
        count = m.variable("count", m.type("int"));
        count->setScope(kScopePrivate);
        demo->addChild(count.get());

        factory = method("make");
        factory->setScope(kScopeProtected);
        factory->setStatic(true);
        factory->setReturnType(m.type("Demo").get());
        factory->addParam(m.variable("x", m.type("int")).get());
        // Gives the method a statement of its own, which the tree lists as "return x" after the
        // method's property rows.
        auto result = m.made<ReturnStatementC>();
        result->setExpression(m.name("x").get());
        factory->addChild(result.get());
        demo->addChild(factory.get());

        // The name token carries no tilde; the destructor flag alone makes the caption "~Demo()".
        auto destructor = method("Demo");
        destructor->setDestructor(true);
        destructor->setScope(kScopePublic);
        demo->addChild(destructor.get());

        // Likewise the token is the bare sign, and the operator flag turns it into "operator
        // +(Demo a)".
        auto plus = method("+");
        plus->setOperator(true);
        plus->setScope(kScopePublic);
        plus->addParam(m.variable("a", m.type("Demo")).get());
        demo->addChild(plus.get());
        file->addChild(demo.get());

        colour = m.made<EnumC>();
        colour->setNameToken(m.word("Colour"));
        colour->addValue(m.word("red"), nullptr);
        // Red has no value and shows as its name alone; green's default-made constant shows as
        // "green = 0".
        colour->addValue(m.word("green"), m.made<ConstantIntegerC>().get());
        file->addChild(colour.get());

        auto free = method("main");
        free->setScope(kScopePublic);
        file->addChild(free.get());

        // The pool's lists are filled by hand and decide what its category nodes show. The
        // destructor and the operator are not entered, so Methods holds just make and main; a test
        // that compares the whole list depends on this.
        ObjectPoolC* pool = file->getObjectPool();
        pool->addNamespace(demo.get());
        pool->addMethod(factory.get());
        pool->addMethod(free.get());
        pool->addField(count.get());
    }

    // Makes a method that counts as a definition, with a name and nothing else: scope, flags,
    // return type and parameters are left to the caller, who must also add it to a class or file.
    Ref<MethodC> method(std::string_view name) const
    {
        auto made = m.made<MethodC>();
        made->setNameToken(m.word(name));
        made->setDeclarationOnly(false);
        return made;
    }
};

} // namespace olv::codemodel::testing
