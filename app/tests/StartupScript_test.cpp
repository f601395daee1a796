/*
 * Checks how parseStartupScript() turns a script into a list of StartupStep values. The accepting
 * tests compare the steps by index, so they cover order as well as content; a step's kind decides
 * whether its argument is found in command, name, path or button, while text keeps the step as
 * written. Faulty scripts sit in a table that a parameterized test goes through, expecting an
 * exception whose message contains the row's words.
 */
#include "app/StartupScript.h"

#include "platform/runtime/Throwable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::app {
namespace {

using Kind = StartupStep::Kind;
using Button = StartupStep::Button;
using ::testing::HasSubstr;

TEST(StartupScript, ACommandIdAloneIsOneStep)
{
    const auto steps = parseStartupScript("57665");
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].kind, Kind::Command);
    EXPECT_EQ(steps[0].command, 57665);
    EXPECT_EQ(steps[0].text, "57665");
}

TEST(StartupScript, ReadsEveryKindOfStepInOrder)
{
    // Semicolons and newlines both end a step, and blank pieces between them vanish, so ";;" and
    // the empty line add nothing and twelve steps remain.
    const auto steps =
        parseStartupScript(" select $/ > /tmp/w >a.c ;folder /tmp/w\n1410;file;"
                           "file  /tmp/my w.src \n\n;yes;no;ok;cancel;pause;;57665\n; pane  Archives ");
    ASSERT_EQ(steps.size(), 12u);
    EXPECT_EQ(steps[0].kind, Kind::Select);
    // Captions are trimmed after the split at ">", so uneven spacing does not matter here; text
    // keeps the inner spacing and loses just the outer blanks.
    EXPECT_EQ(steps[0].path, (std::vector<String>{"$/", "/tmp/w", "a.c"}));
    EXPECT_EQ(steps[0].text, "select $/ > /tmp/w >a.c");
    EXPECT_EQ(steps[1].kind, Kind::FolderAnswer);
    EXPECT_EQ(steps[1].name, "/tmp/w");
    EXPECT_EQ(steps[2].command, 1410);
    EXPECT_EQ(steps[3].kind, Kind::FileAnswer);
    EXPECT_EQ(steps[3].name, ""); // a cancelled dialog
    EXPECT_EQ(steps[4].name, "/tmp/my w.src");
    const Button buttons[] = {Button::Yes, Button::No, Button::Ok, Button::Cancel};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(steps[5 + i].kind, Kind::MessageAnswer);
        EXPECT_EQ(steps[5 + i].button, buttons[i]);
    }
    EXPECT_EQ(steps[9].kind, Kind::Pause);
    EXPECT_EQ(steps[10].command, 57665);
    EXPECT_EQ(steps[11].kind, Kind::Pane);
    EXPECT_EQ(steps[11].name, "Archives");
}

TEST(StartupScript, ADialogStepNamesATemplateAndOptionallyItsFile)
{
    // The id goes to command and the rest of the step to name, so a file name may contain spaces.
    const auto steps = parseStartupScript("dialog 139; dialog 101  /tmp/my dialogs.res ");
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].kind, Kind::Dialog);
    EXPECT_EQ(steps[0].command, 139);
    EXPECT_EQ(steps[0].name, "");
    EXPECT_EQ(steps[1].command, 101);
    EXPECT_EQ(steps[1].name, "/tmp/my dialogs.res");
}

TEST(StartupScript, AFindStepAnswersTheFindDialog)
{
    const auto steps = parseStartupScript("find  size_t + 1 ; find; 57636");
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].kind, Kind::FindAnswer);
    EXPECT_EQ(steps[0].name, "size_t + 1");
    EXPECT_EQ(steps[1].kind, Kind::FindAnswer);
    EXPECT_EQ(steps[1].name, ""); // cancels the dialog
    EXPECT_EQ(steps[2].command, 57636);
}

TEST(StartupScript, TabsPopupsAndTypedTextKeepTheirCaptionsAndText)
{
    // Just ">" separates captions, so "Save As ..." is one entry. Typed text loses its outer
    // blanks: "type   int x = 1 " gives the name "int x = 1", while text keeps the three blanks
    // after the first word.
    const auto steps = parseStartupScript("tab  Token Dictionary ;popup Tools >View Decompressed;"
                                          "popup Save As ...;type   int x = 1 ;key Ctrl+End");
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[0].kind, Kind::Tab);
    EXPECT_EQ(steps[0].name, "Token Dictionary");
    EXPECT_EQ(steps[1].kind, Kind::Popup);
    EXPECT_EQ(steps[1].path, (std::vector<String>{"Tools", "View Decompressed"}));
    EXPECT_EQ(steps[2].path, (std::vector<String>{"Save As ..."}));
    EXPECT_EQ(steps[3].kind, Kind::Type);
    EXPECT_EQ(steps[3].name, "int x = 1");
    EXPECT_EQ(steps[3].text, "type   int x = 1");
    EXPECT_EQ(steps[4].kind, Kind::Key);
    EXPECT_EQ(steps[4].name, "Ctrl+End");
}

TEST(StartupScript, AFormAnswerKeepsItsItemsInOrder)
{
    // Commas separate items inside a form step, so pause and cancel are items here and not steps
    // of their own: two steps come out. An item may have an empty value, as "5=" does.
    const auto steps = parseStartupScript("form page User, 3=jim,7=local , 5=, press 6, pause, cancel; form");
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].kind, Kind::FormAnswer);
    EXPECT_EQ(steps[0].path,
              (std::vector<String>{"page User", "3=jim", "7=local", "5=", "press 6", "pause", "cancel"}));
    EXPECT_EQ(steps[1].kind, Kind::FormAnswer);
    EXPECT_TRUE(steps[1].path.empty()) << "OK and nothing filled";
}

TEST(StartupScript, AWaitStepHasItsTextAndItsSeconds)
{
    // A number at the end counts as seconds if text precedes it: "The application exited  90"
    // splits into the text and 90. In "wait 42" no text would be left, so 42 itself is the text.
    const auto steps = parseStartupScript("wait Breakpoint hit: ; wait The application exited  90;wait 42");
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].kind, Kind::Wait);
    EXPECT_EQ(steps[0].name, "Breakpoint hit:");
    EXPECT_EQ(steps[0].command, 60) << "the default time";
    EXPECT_EQ(steps[1].name, "The application exited");
    EXPECT_EQ(steps[1].command, 90);
    EXPECT_EQ(steps[2].name, "42") << "a number alone is the text";
}

TEST(StartupScript, LineAndFrameStepsNameANumberFromOne)
{
    const auto steps = parseStartupScript("line 4; line  120 ;frame 2");
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].kind, Kind::Line);
    EXPECT_EQ(steps[0].command, 4);
    EXPECT_EQ(steps[1].command, 120);
    EXPECT_EQ(steps[2].kind, Kind::Frame);
    EXPECT_EQ(steps[2].command, 2);
}

// The name becomes part of a test name, so it must be unique in the table and made of letters,
// digits or underscores. The message may be any part of the exception's text.
struct BadScript {
    const char* name;
    const char* script;
    const char* message;
};

// Some rows sit right at a limit: 65536 is one above the largest 16-bit value, and 0 and 3601 lie
// just outside the 1 to 3600 seconds of wait. "-5" is reported as an unknown step, not as a bad
// id, and "step 2" in a message shows that steps count from one.
const BadScript kBadScripts[] = {
    {"Empty", "", "no step"},
    {"OnlySeparators", " ;\n ; ", "no step"},
    {"UnknownWord", "57665;selct $/", "step 2 \"selct $/\": unknown step"},
    {"NegativeId", "-5", "unknown step"},
    {"IdZero", "0", "step 1 \"0\": not a command id"},
    {"IdTooLarge", "99999999999", "not a command id"},
    {"SelectWithoutPath", "select", "select needs the captions"},
    {"EmptyCaption", "select $/ >> a.c", "empty caption"},
    {"TrailingSeparator", "select $/ >", "empty caption"},
    {"PaneWithoutCaption", "pane", "pane needs a tab's caption"},
    {"AnswerWithArgument", "yes please", "yes takes nothing after it"},
    {"PauseWithArgument", "pause 5", "pause takes nothing after it"},
    {"CaseMatters", "YES", "unknown step"},
    {"DialogWithoutId", "dialog", "dialog needs a template id"},
    {"DialogIdNotANumber", "dialog x.res", "dialog needs a template id"},
    {"DialogIdTooLarge", "dialog 65536", "dialog needs a template id"},
    {"TabWithoutCaption", "tab", "tab needs a tab's caption"},
    {"PopupWithoutCaption", "popup  ", "popup needs the captions of a menu item"},
    {"PopupEmptyCaption", "popup Tools >", "empty caption"},
    {"TypeWithoutText", "type", "type needs the text"},
    {"KeyWithoutName", "key ", "key needs the name of a key"},
    {"FormItemWithoutIndex", "form =jim", "form needs items"},
    {"FormIndexNotANumber", "form x=jim", "form needs items"},
    {"FormEmptyItem", "form 3=a,,4=b", "form needs items"},
    {"FormPageWithoutCaption", "form page ", "form needs items"},
    {"FormUnknownItem", "form ok", "form needs items"},
    {"FormPressWithoutNumber", "form press x", "form needs items"},
    {"WaitWithoutText", "wait", "wait needs the text of a log line"},
    {"WaitTooLong", "wait exited 3601", "wait allows 1 to 3600 seconds"},
    {"WaitNoTime", "wait exited 0", "wait allows 1 to 3600 seconds"},
    {"LineWithoutNumber", "line", "line needs a number"},
    {"LineZero", "line 0", "line needs a number"},
    {"LineNotANumber", "line x4", "line needs a number"},
    {"FrameWithoutNumber", "frame", "frame needs a number"},
};

class StartupScriptErrors : public ::testing::TestWithParam<BadScript> {};

TEST_P(StartupScriptErrors, NameTheStepAndTheFault)
{
    try {
        parseStartupScript(GetParam().script);
        // ADD_FAILURE records the failure without throwing, so the handler below is not entered.
        // An exception of an unrelated type passes that handler, and GoogleTest reports it as a
        // failure.
        ADD_FAILURE() << "accepted";
    } catch (const IllegalArgumentException& e) {
        EXPECT_THAT(e.getMessage().str(), HasSubstr(GetParam().message));
    }
}

// Each case is named after its row instead of an index, so a failing test ends in a name such as
// "IdZero".
INSTANTIATE_TEST_SUITE_P(StartupScript, StartupScriptErrors, ::testing::ValuesIn(kBadScripts),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace olv::app
