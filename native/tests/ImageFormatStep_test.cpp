// The executable views' format step: a static string of the image prints as a declaration of
// its variable with the quoted value; anything else prints as itself.
#include "native/ImageFormatStep.h"
#include "native/ObjectFilePE.h"
#include "native/tests/PeModelFixture.h"

#include "codemodel/CodeModelClasses.h"
#include "codemodel/FormaterCpp.h"
#include "parsing/CodeDictionaries.h"
#include "parsing/ParsingClasses.h"

#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>

namespace olv::native {
namespace {

// The executable views hand their selection over as a plain vector, whose members each go
// through the step (a static object alone would be formatted as the collection it also is).
std::string printed(codemodel::FormatStep& step, Object* object)
{
    Ref<VectorObject> selection(asKindOf<VectorObject>(object));
    if (!selection) {
        selection = make<VectorObject>();
        selection->add(Ref<Object>(object));
    }
    const auto out = newByteArrayStream();
    const auto formatter = make<codemodel::FormaterCpp>();
    EXPECT_TRUE(codemodel::formatObjects(step, formatter.get(), selection.get(), out.get()));
    return std::string(out->bytes().begin(), out->bytes().end());
}

TEST(FormatCommands, ImageStepQuotesAStaticString)
{
    testing::registerModel();
    testing::ImageBuilder b = testing::ImageBuilder::standard();
    b.putText(0x3000, std::string_view("a\nb\t\0", 6));
    auto variable = make<VariablePE>();
    variable->setName("s_text");
    variable->setType(ObjectFilePE::getCharArrayType(true));

    auto text = make<StaticObjectPE>(b.file.get(), 0x3000, 8, variable);
    // Zero bytes: no value.
    auto empty = make<StaticObjectPE>(b.file.get(), 0x3010, 4, variable);
    // Described by something other than a variable of the image.
    auto other = make<StaticObjectPE>(b.file.get(), 0x3000, 8, make<codemodel::VariableC>());

    ImageFormatStep step;
    EXPECT_EQ(printed(step, text.get()), "AsciiChar[] s_text = \"a\\nb\\t\";\r\n");
    // Without a value, or with a variable of another kind, the object prints as the formatter
    // prints it: its descriptor.
    EXPECT_EQ(printed(step, empty.get()), "AsciiChar[] s_text\r\n");
    EXPECT_EQ(printed(step, other.get()), "-- Empty Data Type -- \r\n");
    // Three objects of one command share the step's kept objects.
    auto selection = make<VectorObject>();
    for (const auto& o : {text, empty, text})
        selection->add(o);
    const std::string all = printed(step, selection.get());
    EXPECT_EQ(all, printed(step, text.get()) + printed(step, empty.get()) + printed(step, text.get()));
}

} // namespace
} // namespace olv::native
