// The preview of Visual Basic forms: every corpus form built and shown on Qt's offscreen
// platform, its items, texts, states and places (the designer's twips at 96 dots per inch)
// against the table beside the corpus, and the edge cases of scales, frames, controls of other
// types and enabled states. Screenshots under out/<preset>/screens/vb-preview-*.png.
#include "resources/ui/DialogBuilder.h"
#include "resources/ui/FormContainerVbSink.h"

#include "languages/tests/VbCorpus.h"

#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QWidget>

#include <cstdlib>

namespace olv::resources {
namespace {

using Kind = ui::JFormContainer::Kind;
using languages::testing::ParsedVB;
using languages::testing::parseVB;
using languages::testing::readVBFile;
using languages::testing::readVBTable;

constexpr std::array<int, 2> kResolution = {96, 96};

const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::Button:
        return "button";
    case Kind::Label:
        return "label";
    case Kind::TextField:
        return "text";
    case Kind::ListBox:
        return "list";
    case Kind::Checkbox:
        return "check";
    case Kind::RadioButton:
        return "option";
    case Kind::Component:
        return "frame";
    default:
        return "other";
    }
}

// The form's first class, built.
Ref<ui::JFormContainer> preview(const ParsedVB& parsed)
{
    ui::testing::app();
    for (int i = 0; i < parsed.file->getChildCount(); ++i)
        if (auto* c = asKindOf<languages::ClassVB>(parsed.file->getChild(i)))
            return buildVbForm(c, kResolution);
    return nullptr;
}

// One line per item: kind, text, pixels relative to its form, and "off" when disabled; a
// frame's items follow it, indented.
void describe(ui::JFormContainer& form, int depth, std::vector<std::string>& out)
{
    form.doLayout();
    for (int i = 0; i < form.getItemCount(); ++i) {
        QWidget* widget = form.getItemWidget(i);
        const QRect at = widget ? widget->geometry() : QRect();
        ui::JFormContainer* frame = form.getFrame(i);
        std::string line = std::string(static_cast<std::size_t>(depth) * 2, ' ') +
                           (frame ? "frame" : kindName(form.getItemKind(i))) + " \"" + form.getText(i).str() +
                           "\" " + std::to_string(at.x()) + "," + std::to_string(at.y()) + "," +
                           std::to_string(at.width()) + "," + std::to_string(at.height());
        if (widget && !widget->isEnabled())
            line += " off";
        out.push_back(line);
        if (frame)
            describe(*frame, depth + 1, out);
    }
}

std::vector<std::string> describe(ui::JFormContainer& form)
{
    std::vector<std::string> out{"form \"" + form.getTitle().str() + "\""};
    describe(form, 1, out);
    return out;
}

// Two item lines agree when all but their places are equal and each coordinate is within two
// pixels: the places round through dialog units of the form's font.
bool sameItem(const std::string& a, const std::string& b)
{
    const auto split = [](const std::string& line, std::string& head, std::vector<int>& numbers,
                          std::string& tail) {
        const auto quote = line.rfind('"');
        if (quote == std::string::npos || quote + 2 > line.size()) {
            head = line;
            return;
        }
        head = line.substr(0, quote + 1);
        std::string rest = line.substr(quote + 2);
        const auto blank = rest.find(' ');
        tail = blank == std::string::npos ? "" : rest.substr(blank);
        rest = rest.substr(0, blank);
        for (std::size_t at = 0; at < rest.size();) {
            const auto comma = rest.find(',', at);
            numbers.push_back(std::atoi(rest.substr(at, comma - at).c_str()));
            at = comma == std::string::npos ? rest.size() : comma + 1;
        }
    };
    std::string headA, headB, tailA, tailB;
    std::vector<int> a4, b4;
    split(a, headA, a4, tailA);
    split(b, headB, b4, tailB);
    if (headA != headB || tailA != tailB || a4.size() != b4.size())
        return false;
    for (std::size_t i = 0; i < a4.size(); ++i)
        if (std::abs(a4[i] - b4[i]) > 2)
            return false;
    return true;
}

TEST(VbFormPreview, EveryCorpusFormShowsItsControlsWhereTheDesignerPutThem)
{
    const auto table = readVBTable("vb_previews.txt");
    ASSERT_EQ(table.size(), 5u);
    for (const auto& [file, expected] : table) {
        SCOPED_TRACE(file);
        const ParsedVB parsed = parseVB(readVBFile(file));
        const Ref<ui::JFormContainer> form = preview(parsed);
        ASSERT_TRUE(form);
        const std::vector<std::string> shown = describe(*form);
        ASSERT_EQ(shown.size(), expected.size());
        for (std::size_t i = 0; i < shown.size(); ++i)
            EXPECT_TRUE(sameItem(shown[i], expected[i])) << shown[i] << " against " << expected[i];
        // The form in its preview window, as the user sees it.
        const Ref<ui::Dialog> window = createFormPreview(form.get());
        const Ref<ui::Component> component = queryInterface<ui::Component>(window);
        ASSERT_TRUE(component);
        component->setVisible(true);
        const std::string shot = "vb-preview-" + file.substr(0, file.find('.'));
        EXPECT_GT(QFileInfo(ui::testing::screenshot(component->getWidget(), shot.c_str())).size(), 400);
        component->setVisible(false);
    }
}

std::vector<std::string> previewOf(const std::string& source)
{
    const Ref<ui::JFormContainer> form = preview(parseVB(source));
    return form ? describe(*form) : std::vector<std::string>{"(no preview)"};
}

TEST(VbFormPreview, ScaleOfTheForm)
{
    // ClientWidth and ScaleWidth alike: units are twips, 4680 of them 312 pixels at 96 per inch.
    const Ref<ui::JFormContainer> form = preview(
        parseVB("Begin VB.Form F\n ClientWidth = 4680\n ClientHeight = 1440\n ScaleWidth = 4680\nEnd\n"));
    ASSERT_TRUE(form);
    const ui::Dimension size = form->doLayout();
    EXPECT_NEAR(size.width, 312, 2);
    EXPECT_NEAR(size.height, 96, 2);
    // Without scale properties a button's Left 120 and Top 240 are twips.
    EXPECT_TRUE(sameItem(previewOf("Begin VB.Form F\n Begin VB.CommandButton b\n  Left = 120\n  Top = 240\n"
                                   "  Width = 1440\n  Height = 360\n End\nEnd\n")[1],
                         "  button \"\" 8,16,96,24"));
    // ScaleWidth 100 over a client width of 1440 twips: a unit is 0.96 pixels.
    EXPECT_TRUE(
        sameItem(previewOf("Begin VB.Form F\n ClientWidth = 1440\n ClientHeight = 1440\n ScaleWidth = 100\n"
                           " ScaleHeight = 50\n Begin VB.Label l\n  Left = 50\n  Top = 25\n  Width = 25\n"
                           "  Height = 10\n End\nEnd\n")[1],
                 "  label \"\" 48,48,24,19"));
    // A scale of 0 is passed over; a negative size gives an empty item.
    EXPECT_TRUE(
        sameItem(previewOf("Begin VB.Form F\n ClientWidth = 1440\n ScaleWidth = 0\n ScaleHeight = 0\n"
                           " Begin VB.Label l\n  Left = 1440\n  Width = -500\n  Height = -1\n End\nEnd\n")[1],
                 "  label \"\" 96,0,0,0"));
}

TEST(VbFormPreview, ItemsOfEachKind)
{
    const std::vector<std::string> shown =
        previewOf("Begin VB.Form F\n Caption = \"Kinds \"\"all\"\"\"\n"
                  " Begin VB.PictureBox pic\n  Width = 480\n  Height = 480\n End\n"
                  " Begin VB.Frame fr\n  Caption = \"Pick\"\n  Width = 2400\n  Height = 1200\n"
                  "  Begin VB.OptionButton a\n   Caption = \"A\"\n   Top = 240\n   Width = 960\n   Height = "
                  "240\n  End\n"
                  "  Begin VB.OptionButton b\n   Caption = \"B\"\n   Top = 600\n   Width = 960\n   Height = "
                  "240\n  End\n"
                  " End\n Begin VB.CommandButton off\n  Enabled = 0\n End\n Begin VB.CommandButton on\n  "
                  "Enabled = -1\n End\n"
                  " Begin VB.TextBox t\n End\n Begin VB.ListBox l\n End\n Begin VB.CheckBox c\n  Caption = "
                  "\"C\"\n End\nEnd\n");
    ASSERT_EQ(shown.size(), 10u);
    EXPECT_EQ(shown[0], "form \"Kinds \"all\"\"");
    EXPECT_TRUE(sameItem(shown[1], "  label \"pic\" 0,0,32,32")) << shown[1];
    EXPECT_TRUE(sameItem(shown[2], "  frame \"Pick\" 0,0,160,80")) << shown[2];
    EXPECT_TRUE(sameItem(shown[3], "    option \"A\" 0,16,64,16")) << shown[3];
    EXPECT_TRUE(sameItem(shown[4], "    option \"B\" 0,40,64,16")) << shown[4];
    EXPECT_TRUE(shown[5].ends_with(" off")) << shown[5];
    EXPECT_FALSE(shown[6].ends_with(" off")) << shown[6];
    EXPECT_EQ(shown[7].substr(0, 8), "  text \"");
    EXPECT_EQ(shown[8].substr(0, 8), "  list \"");
    EXPECT_EQ(shown[9].substr(0, 11), "  check \"C\"");
}

TEST(VbFormPreview, ControlsAndClassesOutsideAForm)
{
    const ParsedVB parsed =
        parseVB("Begin VB.Form F\n Caption = \"F\"\n Begin VB.CommandButton b\n  Caption = \"B\"\n"
                " End\nEnd\nBEGIN\nEND\n");
    ui::testing::app();
    // A control's preview: its form's properties, the control alone.
    languages::ClassVB* button = nullptr;
    languages::ClassVB* header = nullptr;
    for (int i = 0; i < parsed.file->getChildCount(); ++i)
        if (auto* c = asKindOf<languages::ClassVB>(parsed.file->getChild(i))) {
            if (asKindOf<languages::FormVB>(c))
                button = asKindOf<languages::ClassVB>(c->getChild(1));
            else
                header = c;
        }
    ASSERT_NE(button, nullptr);
    const Ref<ui::JFormContainer> form = buildVbForm(button, kResolution);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->getTitle().str(), "F");
    ASSERT_EQ(form->getItemCount(), 1);
    EXPECT_EQ(form->getText(0).str(), "B");
    // A class module has nothing to show.
    ASSERT_NE(header, nullptr);
    EXPECT_FALSE(buildVbForm(header, kResolution));
}

TEST(VbFormPreview, HostileFormsGiveTheItemsWritten)
{
    // An Index of two thousand million makes one item, not an array of them.
    const std::vector<std::string> array =
        previewOf("Begin VB.Form F\n Begin VB.Label l\n  Index = 2000000000\n  Caption = \"x\"\n End\nEnd\n");
    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(array[1].substr(0, 11), "  label \"x\"");
    // Places beyond any screen, and frames as deep as the parser lets them nest.
    EXPECT_EQ(previewOf("Begin VB.Form F\n ClientWidth = 2000000000\n ClientHeight = -5\n Begin VB.Label l\n"
                        "  Left = 99999999999\n  Top = -2147483648\n  Width = 2147483647\n End\nEnd\n")
                  .size(),
              2u);
    std::string nested = "Begin VB.Form F\n";
    for (int i = 0; i < 400; ++i)
        nested += "Begin VB.Frame f" + std::to_string(i) + "\n Left = 10\n";
    const Ref<ui::JFormContainer> deep = preview(parseVB(nested));
    ASSERT_TRUE(deep);
    int depth = 0;
    for (ui::JFormContainer* frame = deep.get(); frame && frame->getItemCount() == 1;
         frame = frame->getFrame(0))
        ++depth;
    EXPECT_EQ(depth, 400);
    deep->doLayout();
}

} // namespace
} // namespace olv::resources
