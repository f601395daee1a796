// The executable views' format step: a static string of the image prints as a declaration of
// its variable with the quoted value; a decompiled function as its C; anything else prints as
// itself.
#include "native/DecompiledCWriter.h"
#include "native/ImageFormatStep.h"
#include "native/ObjectFilePE.h"
#include "native/PEStatistics.h"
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

// A decompiled function and its "C++" block print as the C the block's own view shows, not as
// the code model's C++ printer writes the converted statements.
// A statistics list hands its objects over as such a vector: "Strings" prints its declarations.
TEST(FormatCommands, ImageStepPrintsAStringsList)
{
    testing::registerModel();
    testing::ImageBuilder b = testing::ImageBuilder::standard();
    b.putText(0x3000, std::string_view("hi\0", 3));
    b.putText(0x3010, std::string_view("yo\0", 3));
    for (std::uint32_t at : {0x3000u, 0x3010u}) {
        Token name;
        b.file->createStaticObject(at, 3)->setDescriptor(b.file->createStringVariable(name, true));
    }
    for (const Ref<FilterVectorPE>& filter : makeStaticObjectFilters(b.file.get()))
        if (filter->getCaption() == "Strings") {
            ImageFormatStep step;
            const std::string text = printed(step, filter->getChildren().get());
            EXPECT_NE(text.find("= \"hi\";"), std::string::npos) << text;
            EXPECT_NE(text.find("= \"yo\";"), std::string::npos) << text;
        }
}

TEST(FormatCommands, ImageStepPrintsAFunctionAsItsC)
{
    testing::registerModel();
    testing::ImageBuilder b = testing::ImageBuilder::standard();
    // mov eax, [esp+4]; add eax, eax; ret
    b.put(0x1000, {0x8B, 0x44, 0x24, 0x04, 0x01, 0xC0, 0xC3});
    Ref<MethodPE> function = b.file->newMethod("twice", 0x1000);
    function->setSize(7);
    ASSERT_TRUE(b.file->addMethod(function.get()));
    const String c = DecompiledCWriter::functionText(function.get());
    ASSERT_FALSE(c.isEmpty());
    EXPECT_NE(c.str().find("twice("), std::string::npos) << c.str();

    ImageFormatStep step;
    EXPECT_EQ(printed(step, function.get()), c.str());
    const Ref<VectorObject> children = function->getChildren();
    Ref<codemodel::BlockC> block;
    for (int i = 0; i < children->size(); ++i)
        if (auto* found = asKindOf<codemodel::BlockC>(children->get(i)); found && found->getName() == "C++")
            block = Ref<codemodel::BlockC>(found);
    ASSERT_TRUE(block);
    block->setParent(function.get(), function->getDictionary());
    EXPECT_EQ(printed(step, block.get()), c.str());
}

} // namespace
} // namespace olv::native
