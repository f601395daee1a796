// "C++ Target Compiler Options" on the offscreen platform, answered through the modal hooks:
// the page sets of both toolchain kinds, the defaults they show, unknown switches in "Custom
// options:" surviving OK, edits written into the target's lines, Cancel changing nothing, and
// the "..." buttons of the General page with the folder dialog answered and cancelled.
#include "build/ui/tests/OptionsUiSupport.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <gtest/gtest.h>

namespace olv::build {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Compared position by position with the tabs, so the order here is part of the test. The list has
// 13 titles, the page count that PageSetsOfBothKinds also expects for a configuration the settings
// lack.
const char* const kMicrosoftPages[] = {
    "General",       "C++ Language", "Code Generation",     "Customize",
    "Listing files", "Preprocessor", "Precompiled headers", "Optimizations",
    "Link General",  "Link Input",   "Link Output",         "Resources",
    "MIDL"};

class TargetOptionsSheet : public ::testing::Test {
protected:
    // Runs before each test; startOptionsUi() registers the item UIs through a static, so repeated
    // calls do not register them twice.
    void SetUp() override { testing::startOptionsUi(); }
    void TearDown() override { ui::testing::closeFrames(); }
};

TEST_F(TargetOptionsSheet, PageSetsOfBothKinds)
{
    const Ref<BuildProject> microsoft = testing::optionsProject("Win32 Debug", "/W3");
    // Answering false makes runSheet press Cancel: this test only looks at the pages.
    testing::runSheet(microsoft->getTargetAt(0), [](ui::JTabDialog& sheet) {
        EXPECT_EQ(sheet.getTitle(), "C++ Target Compiler Options");
        EXPECT_THAT(testing::pageTitles(sheet), ElementsAreArray(kMicrosoftPages));
        EXPECT_EQ(sheet.getTabSheet()->getStyleOption(), 1);
        // Its thirteen tabs do not make it wider than a screen of 1,024 pixels.
        EXPECT_LE(sheet.dialog()->frameGeometry().width(), 1024);
        EXPECT_LE(sheet.dialog()->minimumSizeHint().width(), 1024);
        return false;
    });
    const Ref<BuildProject> unknown = testing::optionsProject("Other Build", "/W3");
    testing::runSheet(unknown->getTargetAt(0), [](ui::JTabDialog& sheet) {
        EXPECT_EQ(sheet.getPageCount(), 13) << "a configuration the settings lack is a Microsoft one";
        return false;
    });
    const Ref<BuildProject> gnu = testing::optionsProject("GNU Win32 Debug", "/g");
    // Built without doModal(): the pages exist once the sheet is constructed, so neither a hook
    // nor a button is needed. The GNU set has no "MIDL" page, and its options hold no midl line
    // either.
    CppTargetOptionsSheet gnuSheet(gnu->getTargetAt(0));
    EXPECT_THAT(testing::pageTitles(gnuSheet),
                ElementsAre("General", "C/C++ Options", "Preprocessor", "Link", "Resources"));
    EXPECT_EQ(gnuSheet.getOptions().midl, nullptr);
}

TEST_F(TargetOptionsSheet, DefaultsAndUnknownSwitchesShowAndSurviveOk)
{
    const Ref<BuildProject> project = testing::optionsProject("Win32 Debug", "/nologo /Wall /D \"_DEBUG\" /c",
                                                              "kernel32.lib /subsystem:windows /machine:ebc");
    BuildTarget* target = project->getTargetAt(0);
    const int result = testing::runSheet(target, [](ui::JTabDialog& sheet) {
        ui::DialogLayout* generation = testing::pageTitled(sheet, "Code Generation");
        // No switch in the CPP line sets these two choices or the warning level below, so each
        // shows an entry ending in "*". Values the lines do give, such as "windows" and "ebc",
        // show without the star.
        EXPECT_EQ(testing::choiceText(*generation, 9), "8 Bytes*");
        EXPECT_EQ(testing::choiceText(*generation, 3), "Blend*");
        ui::DialogLayout* customize = testing::pageTitled(sheet, "Customize");
        EXPECT_EQ(testing::choiceText(*customize, 3), "Level 1*");
        // Just the switch no control stands for lands in this text: "/Wall" comes out as "-Wall",
        // while nologo has its own box and "/c" is left out.
        EXPECT_EQ(customize->getText(9), "-Wall");
        EXPECT_TRUE(customize->getBoolean(7)) << "nologo";
        ui::DialogLayout* output = testing::pageTitled(sheet, "Link Output");
        EXPECT_EQ(testing::choiceText(*output, 7), "windows");
        EXPECT_EQ(testing::choiceText(*output, 5), "ebc");
        EXPECT_EQ(testing::pageTitled(sheet, "Link General")->getText(5), "kernel32.lib");
        testing::screenshotPage(sheet, "Link Output", "target-options-link-output");
        testing::screenshotPage(sheet, "Optimizations", "target-options-optimizations");
        testing::screenshotPage(sheet, "Customize", "target-options-ms");
        return true;
    });
    EXPECT_EQ(result, 1);
    // Nothing is lost, but the order becomes the sheet's: "/nologo /Wall /D _DEBUG /c" comes back
    // with c before the definition and Wall, the custom option, last.
    EXPECT_EQ(testing::lineText(*target, "CPP"), "nologo c D=_DEBUG Wall") << "nothing edited, nothing lost";
    // A library has no switch name, so nothing stands before its "=". Here too the order changes:
    // machine now precedes subsystem.
    EXPECT_EQ(testing::lineText(*target, "LINK32"), "=kernel32.lib machine=ebc subsystem=windows");
    // OK marks the target and its project modified even though no control was touched.
    EXPECT_TRUE(target->isModified());
    EXPECT_TRUE(project->isModified()) << "Save is offered";

    // A GNU target's switches without value are the "C/C++ Options" text.
    const Ref<BuildProject> gnu = testing::optionsProject("GNU Win32 Debug", "/D \"WIN32\" /g /O2");
    testing::runSheet(gnu->getTargetAt(0), [](ui::JTabDialog& sheet) {
        EXPECT_EQ(testing::pageTitled(sheet, "C/C++ Options")->getText(3), "-g -O2");
        EXPECT_EQ(testing::pageTitled(sheet, "Preprocessor")->getText(3), "WIN32");
        testing::screenshotPage(sheet, "C/C++ Options", "target-options-gnu");
        return true;
    });
    EXPECT_EQ(testing::lineText(*gnu->getTargetAt(0), "CPP"), "D=WIN32 g O2");
}

TEST_F(TargetOptionsSheet, EditsAreWrittenAndCancelKeepsTheLines)
{
    const Ref<BuildProject> project =
        testing::optionsProject("Win32 Debug", "/W3 /Od /D \"_DEBUG\"", "/debug");
    BuildTarget* target = project->getTargetAt(0);
    // Holds the addresses of the lines, not their text: Cancel must leave the very same objects in
    // the target, and equal copies would fail the comparison below.
    std::vector<const Object*> before;
    for (int i = 0; i < target->getPropertyCount(); ++i)
        before.push_back(target->getPropertyAt(i));
    // Two of the edits that the second run confirms with OK, so the lines would change if Cancel
    // wrote anything.
    testing::runSheet(target, [](ui::JTabDialog& sheet) {
        testing::pageTitled(sheet, "Customize")->setBoolean(4, true);
        testing::pageTitled(sheet, "Customize")->setText(9, "-Fo \"my objs/\"");
        return false;
    });
    for (int i = 0; i < target->getPropertyCount(); ++i)
        EXPECT_EQ(target->getPropertyAt(i), before[static_cast<std::size_t>(i)]) << "Cancel keeps every line";
    EXPECT_FALSE(target->isModified());

    testing::runSheet(target, [](ui::JTabDialog& sheet) {
        ui::DialogLayout* customize = testing::pageTitled(sheet, "Customize");
        customize->setBoolean(4, true);
        // The quotes only keep the blank inside the value: the line gets Fo with the value my
        // objs/ and no quotes.
        customize->setText(9, "-Fo \"my objs/\"");
        // The comma separates two definitions and each becomes a D of its own. The blank inside
        // the quotes does not split the second, and its quotes stay because they belong to the
        // macro's value.
        testing::pageTitled(sheet, "Preprocessor")->setText(3, "_DEBUG,GREETING=\"hi there\"");
        testing::pageTitled(sheet, "Optimizations")->setSel(7, 3);
        // The choice and the header name in item 5 together make one switch, Yc=stdafx.h.
        testing::pageTitled(sheet, "Precompiled headers")->setSel(3, 3);
        testing::pageTitled(sheet, "Precompiled headers")->setText(5, "stdafx.h");
        testing::pageTitled(sheet, "Link Output")->setText(14, "0x100000");
        testing::pageTitled(sheet, "Link Output")->setText(16, "0x1000");
        return true;
    });
    // W3 was there before, WX comes from box 4 of "Customize", and O2 has replaced the Od of the
    // original line rather than joining it. The custom option comes last.
    EXPECT_EQ(testing::lineText(*target, "CPP"),
              "W3 WX Yc=stdafx.h O2 D=_DEBUG D=GREETING=\"hi there\" Fo=my objs/");
    // The two fields of "Link Output" become one switch, joined with a comma; debug was in the
    // line already.
    EXPECT_EQ(testing::lineText(*target, "LINK32"), "debug stack=0x100000,0x1000");
}

TEST_F(TargetOptionsSheet, FolderButtonsOfTheGeneralPage)
{
    // The two folders differ, so the start folder handed to the dialog tells which field a button
    // belongs to.
    const Ref<BuildProject> project = testing::readProject(
        testing::crlf(
            "!IF  \"$(CFG)\" == \"P - Win32 Debug\"\n# PROP Output_Dir \"Debug\"\n# PROP Include_Path "
            "\"inc\"\n# ADD LINK32 /nologo\n!ENDIF\n"),
        "P");
    BuildTarget* target = project->getTargetAt(0);
    // Declared outside the lambda because the start folders are checked after the sheet has
    // closed.
    std::vector<String> starts;
    testing::runSheet(target, [&](ui::JTabDialog& sheet) {
        ui::DialogLayout* general = testing::pageTitled(sheet, "General");
        EXPECT_EQ(general->getText(Dlg_DevGeneral::ITEM_OUTPUT_BIN), "Debug");
        // runSheet owns the scoped hooks, so the folder hook is set from inside the open sheet. It
        // is replaced between the two presses to give each button its own answer.
        ui::ModalHooks& hooks = ui::modalHooks();
        hooks.dirDialog = [&](const String& start) {
            starts.push_back(start);
            return String("/proj/include");
        };
        general->pressButton(13);
        EXPECT_EQ(general->getText(Dlg_DevGeneral::ITEM_INCLUDE_PATH), "/proj/include");
        hooks.dirDialog = [&](const String& start) {
            starts.push_back(start);
            return String();
        };
        general->pressButton(4);
        EXPECT_EQ(general->getText(Dlg_DevGeneral::ITEM_OUTPUT_BIN), "Debug") << "cancelled: unchanged";
        return true;
    });
    // In the order of the presses: button 13 starts from the include path, button 4 from the
    // output folder.
    EXPECT_THAT(starts, ElementsAre("inc", "Debug"));
    EXPECT_EQ(target->getPropertyValue("Include_Path", false), "/proj/include");
    EXPECT_EQ(target->getPropertyValue("Output_Dir", false), "Debug");
}

TEST_F(TargetOptionsSheet, HostileLinesLoadShowAndComeBack)
{
    // 100,000 switches, empty names, a value of 1 MB and control bytes.
    auto target = make<BuildTarget>(String("H - Win32 Debug"));
    auto cpp = make<BuildCppParams>("CPP");
    cpp->setHeader("CPP", 1, false);
    // Every third name is empty and every fifth switch has a value, so all four mixes occur: i = 0
    // is a value without a name, 3 has neither, 5 is Q5 with a value and 1 is Q1 alone. Names
    // repeat after 97 steps, so duplicates occur too.
    for (int i = 0; i < 100000; ++i)
        cpp->add(make<BuildParam>(i % 3 == 0 ? String() : String("Q") + String::valueOf(i % 97),
                                  i % 5 == 0 ? String("v\x01\x7f\"") : String())
                     .get());
    cpp->add(make<BuildParam>(String("D"), String(std::string(1 << 20, 'x'))).get());
    cpp->add(make<BuildParam>(String(std::string("\x1b\t\r\n", 4)), String("\x02")).get());
    target->addProperty(cpp.get());
    // Looks the line up anew on each call, so it does not rely on the line object outliving OK.
    const auto switches = [&] {
        std::vector<std::pair<std::string, std::string>> all;
        const BuildParams* line = getToolLine(*target, "CPP");
        for (int i = 0; i < line->getParamCount(); ++i)
            all.emplace_back(line->getParamAt(i)->getName().str(), line->getParamAt(i)->getValue().str());
        // OK may reorder the switches, so the lists are sorted before they are compared.
        // Duplicates still count: i = 1 and i = 98 both give a bare Q1, and losing one of them
        // would show.
        std::sort(all.begin(), all.end());
        return all;
    };
    const auto before = switches();
    testing::runSheet(target.get(), [](ui::JTabDialog& sheet) {
        // The switches without a control are all in this one text, which must not be cut short.
        EXPECT_GT(testing::pageTitled(sheet, "Customize")->getText(9).length(), 100000);
        return true;
    });
    // Written back as they were read (the define first): the text was not edited.
    EXPECT_TRUE(switches() == before);
}

} // namespace
} // namespace olv::build
