// The setup the C writer's tests share: the model and native classes registered, a method "f"
// and an empty block to write as its body, and makers of the statements they all use.
#pragma once

#include "native/DecompiledCWriter.h"
#include "native/NativeClasses.h"

#include "codemodel/Conditionals.h"
#include "codemodel/KeywordExpressionStatements.h"
#include "codemodel/Statements.h"
#include "codemodel/tests/CodeModelFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace olv::native::testing {

class CWriterFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        codemodel::testing::registerAll();
        registerNativeClasses();
    }
    void SetUp() override
    {
        method = m.made<codemodel::MethodC>();
        method->setName("f");
        block = m.made<codemodel::BlockC>();
    }

    // An if on a name, with no body yet.
    Ref<codemodel::IfConditionalC> branch(std::string_view condition) const
    {
        auto c = m.made<codemodel::IfConditionalC>();
        c->setCondition(m.name(condition).get());
        return c;
    }
    // A return of the value, or a bare return.
    Ref<codemodel::ReturnStatementC> ret(const Ref<codemodel::ExpressionC>& value = nullptr) const
    {
        auto r = m.made<codemodel::ReturnStatementC>();
        if (value)
            r->setExpression(value.get());
        return r;
    }
    // The method with the block as its body, as the writer gives it.
    std::string text() const { return DecompiledCWriter::write(*method, *block).str(); }

    codemodel::testing::ModelBuilder m = codemodel::testing::cppModel();
    Ref<codemodel::MethodC> method;
    Ref<codemodel::BlockC> block;
};

} // namespace olv::native::testing
