// "View Formatted" and "Save Formatted...": the formatted text shown in a text viewer, and
// saved through a temporary file that replaces the chosen one only on success.
#include "app/actions/tests/FileActionsTestSupport.h"
#include "app/actions/ui/FormatCommands.h"
#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectMenus.h"

#include "codemodel/FormatGuard.h"
#include "codemodel/ParsedDocumentTree.h"
#include "parsing/CodeDictionaries.h"
#include "parsing/ParsingClasses.h"

#include "platform/ui/Component.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Frame.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include <filesystem>
#include <iterator>

namespace olv::app {
namespace {

namespace fs = std::filesystem;
using FormaterCpp = testing::StandInFormater<"FormaterCpp">;
using FormaterJava = testing::StandInFormater<"FormaterJava">;

// The text of the viewer the frame shows; the frame is closed.
std::string viewerText(const Ref<Object>& frame)
{
    // A null window gives a placeholder text instead of a crash, so the caller's comparison fails
    // with something readable.
    const Ref<ui::Component> window = ui::componentOf(frame.get());
    if (!window)
        return "(no viewer)";
    const auto editors = window->getWidget()->findChildren<QPlainTextEdit*>();
    const std::string text = editors.isEmpty() ? "(no text)" : editors.first()->toPlainText().toStdString();
    // The text is already copied out, so closing the frame cannot take it away.
    if (auto f = queryInterface<ui::Frame>(frame.get()))
        f->close();
    return text;
}

class FormatCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::app();
        registerDocViewerRegistryClasses();
        registerClass<FormaterCpp>();
        registerClass<FormaterJava>();
        parsing::registerParsingClasses();
        FormaterCpp::answer = true;
        FormaterCpp::fail = false;
        actions->setDocViewerRegistry(nullptr);
    }
    // These members are made when the fixture is constructed, before SetUp calls app() and
    // registers the classes, so making them must not depend on either.
    Ref<ObjectActions> actions = make<ObjectActions>();
    Ref<ObjectString> model = make<ObjectString>("class A");
    ::olv::testing::TempDir dir;
};

TEST_F(FormatCommands, ViewFormattedShowsTheText)
{
    ActionContext context = actions->makeContext(model.get());
    auto formatter = make<FormaterCpp>();
    const Ref<Object> frame = viewFormatted(context, formatter.get());
    ASSERT_TRUE(frame);
    const Ref<ui::Component> window = ui::componentOf(frame.get());
    ASSERT_TRUE(window);
    const auto editors = window->getWidget()->findChildren<QPlainTextEdit*>();
    ASSERT_FALSE(editors.isEmpty());
    EXPECT_EQ(editors.first()->toPlainText().toStdString(), "FormaterCpp: class A\n");
    if (auto f = queryInterface<ui::Frame>(frame.get()))
        f->close();
}

TEST_F(FormatCommands, RefusedFormatShowsNothing)
{
    FormaterCpp::answer = false;
    ActionContext context = actions->makeContext(model.get());
    auto formatter = make<FormaterCpp>();
    // A refusal is no exception: it comes back as a null frame, not as an empty viewer.
    EXPECT_FALSE(viewFormatted(context, formatter.get()));
}

TEST_F(FormatCommands, SaveFormattedReplacesTheFileOnlyOnSuccess)
{
    // One context and one target go through three saves: refused, thrown, successful. The
    // successful one must be last, since the old text can be checked only while no save has
    // replaced it.
    const String target = dir.write("A.cpp", "old text\n");
    ui::ScopedModalHooks hooks;
    int asked = 0;
    hooks->fileDialog = [&](ui::FileDialog& d) {
        ++asked;
        EXPECT_EQ(d.getMode(), ui::FileDialog::SAVE);
        return target;
    };
    ActionContext context = actions->makeContext(model.get());
    auto formatter = make<FormaterCpp>();

    FormaterCpp::answer = false;
    EXPECT_FALSE(saveFormatted(context, formatter.get()));
    EXPECT_EQ(dir.read("A.cpp"), "old text\n");
    FormaterCpp::answer = true;
    FormaterCpp::fail = true;
    // The formatter's exception reaches the caller instead of becoming false, and the old file
    // must still be whole afterwards.
    EXPECT_ANY_THROW(saveFormatted(context, formatter.get()));
    EXPECT_EQ(dir.read("A.cpp"), "old text\n");
    FormaterCpp::fail = false;
    // The file replaced keeps who may read it.
    const fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    // Narrowed just before the one save that replaces the file, so a replacement left with wider
    // default permissions would show below.
    fs::permissions(target.str(), ownerOnly);
    EXPECT_TRUE(saveFormatted(context, formatter.get()));
    EXPECT_EQ(dir.read("A.cpp"), "FormaterCpp: class A\n");
    EXPECT_EQ(fs::status(target.str()).permissions() & fs::perms::mask, ownerOnly);
    // The refused and the throwing save ask for a file name too, so three saves make three
    // questions.
    EXPECT_EQ(asked, 3);
    // Only A.cpp may remain. Counting the entries catches a leftover of any of the three saves,
    // whatever its name.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path().str()), fs::directory_iterator()), 1)
        << "a temporary file was left";
}

TEST_F(FormatCommands, CancelledDialogWritesNothing)
{
    ui::ScopedModalHooks hooks;
    hooks->fileDialog = [](ui::FileDialog&) {
        // An empty path is how the dialog reports that the user cancelled.
        return String();
    };
    ActionContext context = actions->makeContext(model.get());
    auto formatter = make<FormaterCpp>();
    EXPECT_FALSE(saveFormatted(context, formatter.get()));
    EXPECT_TRUE(fs::is_empty(dir.path().str()));
}

TEST_F(FormatCommands, LanguageFollowsTheDocument)
{
    auto cpp = make<codemodel::ObjectFileBlock>();
    cpp->setDictionary(make<parsing::TokenDictionaryCpp>().get());
    auto java = make<codemodel::ObjectFileBlock>();
    java->setDictionary(make<parsing::TokenDictionaryJava>().get());
    auto bare = make<codemodel::ObjectFileBlock>();
    // The two edge cases are the last ones: a document without a dictionary counts as Java, while
    // an object that is no document, here a plain string, counts as C++.
    const std::vector<std::pair<Ref<Object>, bool>> cases = {
        {cpp, false}, {java, true}, {bare, true}, {model, false}};
    const String target = dir.path("out.txt");
    ui::ScopedModalHooks hooks;
    hooks->fileDialog = [&](ui::FileDialog&) {
        return target;
    };
    for (const auto& [object, asJava] : cases) {
        SCOPED_TRACE(object->toString().str());
        EXPECT_EQ(isFormattedAsJava(object.get()), asJava);
        ActionContext context = actions->makeContext(object.get());
        codemodel::FormatStep plain;
        saveFormattedChosen(plain, context);
        // Thirteen characters hold "FormaterJava:" whole and "FormaterCpp: " with its space, so
        // one length serves both. Each pass writes over the same file and reads back its own
        // result.
        EXPECT_EQ(dir.read("out.txt").str().substr(0, 13), asJava ? "FormaterJava:" : "FormaterCpp: ");
    }
}

TEST_F(FormatCommands, ChosenSaveWritesTheDocumentsLanguage)
{
    auto java = make<codemodel::ObjectFileBlock>();
    java->setDictionary(make<parsing::TokenDictionaryJava>().get());
    const String target = dir.path("A.java");
    ui::ScopedModalHooks hooks;
    hooks->fileDialog = [&](ui::FileDialog&) {
        return target;
    };
    ActionContext context = actions->makeContext(java.get());
    codemodel::FormatStep plain;
    saveFormattedChosen(plain, context);
    EXPECT_EQ(dir.read("A.java").str().substr(0, 14), "FormaterJava: ");
    // A failed save leaves nothing behind.
    FormaterJava::answer = false;
    // A new name, since A.java exists from the first save and could not show that the failed one
    // wrote nothing.
    const String other = dir.path("B.java");
    hooks->fileDialog = [&](ui::FileDialog&) {
        return other;
    };
    saveFormattedChosen(plain, context);
    // Put back before the checks, because the switch is static and SetUp does not reset this one.
    FormaterJava::answer = true;
    EXPECT_FALSE(fs::exists(other.str()));
    EXPECT_FALSE(fs::exists((other + ".part").str()));
}

TEST_F(FormatCommands, CollectionPrintsEachChildAndReportsAFailure)
{
    auto files = make<VectorObject>();
    for (const char* name : {"a", "b", "c"})
        files->add(make<ObjectString>(name));
    ActionContext context = actions->makeContext(files.get());
    auto formatter = make<FormaterCpp>();
    // The children are printed one after another in the order they were added, each by its own run
    // of the formatter, into one text.
    EXPECT_EQ(viewerText(viewFormatted(context, formatter.get())),
              "FormaterCpp: a\nFormaterCpp: b\nFormaterCpp: c\n");
    FormaterCpp::answer = false;
    EXPECT_FALSE(viewFormatted(context, formatter.get()));
}

TEST_F(FormatCommands, ExecutableViewsHandleTheirFourCommands)
{
    ActionContext context = actions->makeContext(model.get());
    codemodel::FormatStep step;
    // These ids must leave the context unhandled. They come first because the same context is used
    // below for a command that marks it handled.
    for (int ignored : {1113, 1114, 1116}) {
        doFormatCommand(context, ignored, step);
        EXPECT_FALSE(context.isHandled()) << ignored;
    }
    // A refused format opens no viewer; the command is handled all the same.
    FormaterCpp::answer = false;
    doFormatCommand(context, kCmdViewFormattedCpp, step);
    EXPECT_TRUE(context.isHandled());
}

// A parsed document whose print is not its source's program: "Save Formatted..." writes
// nothing and says where, in a message box and the log; "View Formatted" shows the text under
// the same notice. A print that is the same program is saved.
TEST_F(FormatCommands, SaveFormattedRefusesAPrintThatChangesTheProgram)
{
    auto file = make<codemodel::ObjectFileBlock>();
    file->setDictionary(make<parsing::TokenDictionaryCpp>().get());
    file->setName("A");
    const auto source = [&](const std::string& text) {
        file->setSource(codemodel::FormatGuard::tokenize(
            {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, nullptr, "LineTokenizerCpp"));
    };
    source("// the one line\nFormaterCpp: B\n");
    const String target = dir.write("A.cpp", "old text\n");
    ui::ScopedModalHooks hooks;
    hooks->fileDialog = [&](ui::FileDialog&) {
        return target;
    };
    std::vector<std::string> boxes;
    hooks->messageBox = [&](const String& text, const String&, int) {
        boxes.push_back(text.str());
        return ui::IDOK;
    };
    ActionContext context = actions->makeContext(file.get());
    auto formatter = make<FormaterCpp>();
    EXPECT_FALSE(saveFormatted(context, formatter.get()));
    EXPECT_EQ(dir.read("A.cpp"), "old text\n");
    EXPECT_FALSE(fs::exists((target + ".part").str()));
    ASSERT_EQ(boxes.size(), 1u);
    // The message joins the tokens with single spaces, which is why a space stands before the
    // colon although neither the source nor the print has one.
    EXPECT_EQ(boxes[0], "Formatting would change the code at line 2: \"FormaterCpp : B\" would be printed as "
                        "\"FormaterCpp : A\"");
    // Viewing is not refused: the notice comes first, then an empty line, then the text. Searching
    // backwards from position 0 tests that the text starts this way.
    const std::string viewed = viewerText(viewFormatted(context, formatter.get()));
    EXPECT_EQ(viewed.rfind(boxes[0] + "\n\nFormaterCpp: A", 0), 0u) << viewed;

    // Line breaks, spacing and the comment differ from the print, but the tokens are the same, so
    // the save goes through.
    source("FormaterCpp :\n    A /* the same program */\n");
    EXPECT_TRUE(saveFormatted(context, formatter.get()));
    EXPECT_EQ(dir.read("A.cpp"), "FormaterCpp: A\n");
    EXPECT_EQ(viewerText(viewFormatted(context, formatter.get())), "FormaterCpp: A\n");
    // Still the one box of the refused save: neither viewing nor the good save opened another.
    EXPECT_EQ(boxes.size(), 1u);
}

// A file that began with a UTF-8 byte-order mark is saved with it; one without gets none.
TEST_F(FormatCommands, SaveFormattedKeepsTheByteOrderMark)
{
    auto file = make<codemodel::ObjectFileBlock>();
    file->setDictionary(make<parsing::TokenDictionaryCpp>().get());
    file->setName("A");
    const String target = dir.path("A.cpp");
    ui::ScopedModalHooks hooks;
    hooks->fileDialog = [&](ui::FileDialog&) {
        return target;
    };
    ActionContext context = actions->makeContext(file.get());
    auto formatter = make<FormaterCpp>();
    // The pass without a mark writes over the file saved with one, so the mark must follow the
    // document's source and not the file being replaced.
    for (const std::string mark : {"\xEF\xBB\xBF", ""}) {
        const std::string text = mark + "FormaterCpp :\n    A\n";
        file->setSource(codemodel::FormatGuard::tokenize(
            {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, nullptr, "LineTokenizerCpp"));
        EXPECT_TRUE(saveFormatted(context, formatter.get()));
        EXPECT_EQ(dir.read("A.cpp").str(), mark + "FormaterCpp: A\n");
    }
}

} // namespace
} // namespace olv::app
