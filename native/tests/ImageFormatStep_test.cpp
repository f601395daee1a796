// The executable views' format step: a static string of the image prints as a declaration of
// its variable with the quoted value; anything else prints as itself.
#include "native/ImageFormatStep.h"
#include "native/ObjectFilePE.h"

#include "codemodel/CodeModelClasses.h"
#include "codemodel/FormaterCpp.h"
#include "parsing/CodeDictionaries.h"
#include "parsing/ParsingClasses.h"

#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>

namespace olv::native {
namespace {

std::string printed(codemodel::FormatStep& step, Object* object)
{
    const auto out = newByteArrayStream();
    const auto formatter = make<codemodel::FormaterCpp>();
    EXPECT_TRUE(codemodel::formatObjects(step, formatter.get(), object, out.get()));
    return std::string(out->bytes().begin(), out->bytes().end());
}

TEST(FormatCommands, ImageStepQuotesAStaticString)
{
    registerRuntimeClasses();
    parsing::registerParsingClasses();
    codemodel::registerCodeModel();
    registerPEModelClasses();
    const auto dictionary = make<parsing::TokenDictionaryCpp>();
    auto type = make<codemodel::DataTypeC>();
    type->setDictionary(dictionary.get());
    type->setTypeToken(dictionary->getToken("char"));
    type->setPointer(1);
    auto variable = make<VariablePE>();
    variable->setName("s_text");
    variable->setType(type.get());

    auto text = make<StaticObjectPE>(String("s_text"), 0x403000, 8);
    text->setVariable(variable);
    text->setValueText("a\nb\t");
    auto empty = make<StaticObjectPE>(String("s_empty"), 0x403010, 4);
    empty->setVariable(variable);
    auto other = make<StaticObjectPE>(String("s_other"), 0x403020, 4);
    other->setVariable(make<codemodel::VariableC>());
    other->setValueText("x");

    ImageFormatStep step;
    EXPECT_EQ(printed(step, text.get()), "char * s_text = \"a\\nb\\t\";\r\n");
    // Without a value, or with a variable of another kind, the object prints as itself.
    EXPECT_EQ(printed(step, empty.get()), empty->toString().str() + "\r\n");
    EXPECT_EQ(printed(step, other.get()), other->toString().str() + "\r\n");
    // Three objects of one command share the step's kept objects.
    auto selection = make<VectorObject>();
    for (const auto& o : {text, empty, text})
        selection->add(o);
    const std::string all = printed(step, selection.get());
    EXPECT_EQ(all, printed(step, text.get()) + printed(step, empty.get()) + printed(step, text.get()));
}

} // namespace
} // namespace olv::native
