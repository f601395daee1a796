// Decoded bytecode instructions take the instruction icon through their handler, wherever
// their class sits below Instruction, and keep their own text as caption.
#include "javaclass/Instructions.h"
#include "javaclass/JavaClassClasses.h"
#include "javaclass/ui/JavaInstructionObjectUI.h"

#include "app/actions/ui/ObjectActions.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

namespace olv::javaclass {
namespace {

// Asks one ObjectActions for icons before and after registerJavaInstructionObjectUI, so that a
// changed icon can be put down to that call. Instruction and ByteInst then have to show the
// handler's icon and their own toString text, while InstructionType has to keep the default.
TEST(JavaInstructionObjectUI, InstructionsTakeTheInstructionIcon)
{
    ui::testing::app();
    registerJavaClassClasses();
    auto actions = make<app::ObjectActions>();
    auto plain = make<Instruction>();
    auto byteInst = make<ByteInst>();
    auto other = make<InstructionType>();
    // Read ahead of the registration: the checks below would prove nothing if the ByteInst had the
    // instruction icon already.
    app::ActionContext before = actions->makeContext(byteInst.get());
    EXPECT_EQ(actions->getIconIndex(before, 0), app::ObjectActions::kDefaultIconIndex);
    registerJavaInstructionObjectUI(actions.get());
    for (Object* object : {static_cast<Object*>(plain.get()), static_cast<Object*>(byteInst.get())}) {
        app::ActionContext context = actions->makeContext(object);
        EXPECT_EQ(actions->getIconIndex(context, 0), JavaInstructionObjectUI::kIconIndex);
        EXPECT_EQ(actions->getCaption(context), object->toString());
    }
    // Guards against a handler that answers for unrelated objects as well.
    app::ActionContext unrelated = actions->makeContext(other.get());
    EXPECT_EQ(actions->getIconIndex(unrelated, 0), app::ObjectActions::kDefaultIconIndex);
}

} // namespace
} // namespace olv::javaclass
