// The option sheet's edits in real builds of the samples' console program: "Warnings as errors"
// ticked makes MinGW's gcc fail on the variable the program never uses, and a definition with
// a blank added on the "Preprocessor" page reaches the program the system's gcc builds.
#include "build/tests/BuildTestSupport.h"
#include "build/ui/tests/OptionsUiSupport.h"

#include "testing/Peer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::build {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(TargetOptionsPeer, WarningsAsErrorsAndADefinitionThroughTheSheet)
{
    testing::startOptionsUi();
    testing::SampleWorkspace samples;
    BuildProject* hello = samples.project("Hello");
    BuildTarget* debug = samples.target("Hello", "Win32 Debug");
    testing::runSheet(debug, [](ui::JTabDialog& sheet) {
        testing::pageTitled(sheet, "Customize")->setBoolean(4, true);
        return true;
    });
    EXPECT_TRUE(hello->isModified());
    const testing::BuildRun strict = testing::buildWith(testing::presetNamed("MinGW Gcc"), hello, debug);
    EXPECT_FALSE(strict.ok);
    EXPECT_THAT(strict.lines, Contains(::testing::AllOf(HasSubstr("Error"), HasSubstr("spare"))))
        << testing::joined(strict.lines);
    EXPECT_THAT(strict.lines.back(), StartsWith("Hello.exe - 1 error(s)")) << testing::joined(strict.lines);

    testing::runSheet(debug, [](ui::JTabDialog& sheet) {
        testing::pageTitled(sheet, "Customize")->setBoolean(4, false);
        ui::DialogLayout* preprocessor = testing::pageTitled(sheet, "Preprocessor");
        preprocessor->setText(3, preprocessor->getText(3) + ",GREETING=\"hi there\"");
        return true;
    });
    const testing::BuildRun native =
        testing::buildWith(testing::presetNamed("GNU gcc (this system)"), hello, debug);
    ASSERT_TRUE(native.ok) << testing::joined(native.lines);
    const ::olv::testing::PeerResult run =
        ::olv::testing::runPeer({samples.path("Hello/Debug/Hello.exe").str()});
    EXPECT_EQ(run.out, "hi there\nHello from the samples: 2 + 3 = 5 (MyLib)\n");
}

} // namespace
} // namespace olv::build
