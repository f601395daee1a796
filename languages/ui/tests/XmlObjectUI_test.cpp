/*
 * Checks what the object actions answer for nodes of a parsed markup tree: icon indexes, popup
 * menu items, command states, and the file that a formatted save writes. Before each test the
 * fixture registers the languages and the code model and sets up a new ObjectActions with their
 * handlers. A test then parses a short markup string, wraps one node in an ActionContext and asks
 * the actions, or a handler directly. The save test puts hooks in place of the file dialog and the
 * message box, so the command runs through to a file in a temporary directory.
 */
#include "languages/tests/LanguageParse.h"
#include "languages/ui/LanguagesObjectUI.h"
#include "languages/ui/XmlObjectUI.h"
#include "languages/xml/FormaterXml.h"

#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectMenus.h"
#include "app/actions/ui/ObjectTreeViewer.h"
#include "codemodel/CodeModelClasses.h"
#include "codemodel/ui/CodeBrowserUI.h"
#include "platform/runtime/Streams.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

namespace olv::languages::ui_tests {
namespace {

using namespace olv::languages;
using namespace olv::languages::testing;

// The fixture has the same name as the handler it tests and hides it here, so the handler has to
// be written languages::XmlObjectUI in the tests.
class XmlObjectUI : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::app();
        registerLanguages();
        codemodel::registerCodeModel();
        actions = make<app::ObjectActions>();
        codemodel::registerTokenObjectActions(actions.get());
        registerLanguagesObjectUI(actions.get());
    }

    // Asks through a context built for this one call, so no state passes from one icon query to
    // the next.
    int icon(Object* object, int flags = 0)
    {
        app::ActionContext context(object, actions.get());
        return actions->getIconIndex(context, flags);
    }

    Ref<app::ObjectActions> actions;
};

TEST_F(XmlObjectUI, IconsByKind)
{
    const Ref<HtmlDocument> document = parseMarkup(
        "<!ENTITY % list \"id ID #IMPLIED\"><!ENTITY e \"x\"><!ELEMENT a (b)><!ATTLIST a name CDATA #IMPLIED>"
        "<a href=\"x\">text<!-- c --></a>",
        21);
    // Top-level nodes come in source order: children 0 to 2 are the declarations and child 3 is
    // the "a" element.
    auto* list = document->getChild(0);
    auto* entity = document->getChild(1);
    auto* element = asKindOf<ElementDef>(document->getChild(2));
    auto* tag = asKindOf<XmlElement>(document->getChild(3));
    // An assertion that stops the test, because the lines below dereference both pointers.
    ASSERT_TRUE(element && tag);
    EXPECT_EQ(icon(list), 0);
    EXPECT_EQ(icon(list, 1), 1);
    EXPECT_EQ(icon(entity), 21);
    EXPECT_EQ(icon(element), 24);
    EXPECT_EQ(icon(element->getChild(1)), 20); // an AttributeDef
    EXPECT_EQ(icon(tag->getProperty(0)), 20);  // an XmlAttribute
    EXPECT_EQ(icon(tag->getChild(0)), 3);      // text
    EXPECT_EQ(icon(tag), 0);
    EXPECT_EQ(icon(tag, 2), 1);
    EXPECT_EQ(icon(document.get()), 0);
    EXPECT_EQ(icon(element->getChild(0)), 0); // the content model
    // An element lists its attributes, then its children.
    app::ActionContext context(tag, actions.get());
    EXPECT_TRUE(actions->hasProperties(context));
    EXPECT_EQ(actions->getChildren(context)->size(), 2);
}

TEST_F(XmlObjectUI, PopupAndCommandStates)
{
    const Ref<HtmlDocument> document = parseMarkup("<a>x</a>", 20);
    app::ActionContext context(document->getChild(0), actions.get());
    const Ref<ui::Menu> menu = actions->getPopupMenu(context);
    ASSERT_TRUE(menu);
    // Command id, label and enabled state go into one string per item, so a single comparison also
    // covers the order of the menu.
    std::vector<std::string> items;
    for (int i = 0; i < ui::MenuHelper::getItemCount(menu.get()); ++i)
        if (const Ref<ui::MenuItem> item = ui::MenuHelper::getItem(menu.get(), i))
            items.push_back(std::to_string(item->getCommandId()) + " " + item->getLabel().str() +
                            (item->isEnabled() ? "" : " (disabled)"));
    EXPECT_EQ(items,
              (std::vector<std::string>{"1113 View As Class", "1110 View Formatted", "1115 Save Formatted...",
                                        "57634 Copy\t(Ctrl+C) (disabled)", "1101 View As Text (disabled)",
                                        "1102 View Detached (disabled)"}));
    // Asked directly here, without the actions in between; the 1115 check after the loop goes
    // through the actions and must agree with it.
    languages::XmlObjectUI handler;
    for (const auto& [command, state] :
         std::vector<std::pair<int, int>>{{1110, 1}, {1113, 1}, {1115, 1}, {1111, 0}})
        EXPECT_EQ(handler.getCommandState(context, String::valueOf(command)), state) << command;
    EXPECT_EQ(actions->getObjectCommandState(context, "1115"), 1);
    // "View As Class" of an element without declarations shows the element's own record.
    app::ActionContext asClass(document->getChild(0), actions.get());
    handler.doCommand(asClass, 1113);
    EXPECT_TRUE(asClass.isHandled());
    // A new context is needed, because the first one is already marked as handled and would hide
    // that 1111 is refused.
    app::ActionContext other(document->getChild(0), actions.get());
    handler.doCommand(other, 1111);
    EXPECT_FALSE(other.isHandled());
}

// "Save Formatted..." of a document's node writes the document as "View Formatted" prints it,
// not the tree's captions as the code printers up the class chain would; a print that would
// change the document is not written, and the message box says where.
TEST_F(XmlObjectUI, SaveFormattedWritesTheDocument)
{
    ::olv::testing::TempDir dir;
    // Already laid out the way the formatter prints it, with two-blank indents, a comment, an
    // entity and a preserved double blank, so saving the whole document must give back exactly
    // this text.
    const std::string text =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE r>\n<r>\n  <!-- a comment -->\n"
        "  <e a=\"1\">text &amp; more</e>\n  <pre xml:space=\"preserve\"> x  y </pre>\n</r>\n";
    const Ref<HtmlDocument> document = parseMarkup(text, 20, "r.xml");
    const String target = dir.path("saved.xml");
    ui::ScopedModalHooks hooks;
    // Every save gets the same target, so each one overwrites the file of the save before it.
    hooks->fileDialog = [&](ui::FileDialog&) {
        return target;
    };
    std::vector<std::string> boxes;
    hooks->messageBox = [&](const String& message, const String&, int) {
        boxes.push_back(message.str());
        return ui::IDOK;
    };
    // The order matters: the "r" element comes last, so the file holds just that element when it
    // is compared with a part of the text after the loop.
    for (Object* node : {static_cast<Object*>(document.get()), document->getChild(2)}) {
        app::ActionContext context(node, actions.get());
        actions->doCommand(context, app::kCmdSaveFormatted);
        EXPECT_TRUE(context.isHandled());
        auto viewed = newByteArrayStream();
        FormaterXml().format(node, viewed.get());
        EXPECT_EQ(dir.read("saved.xml").str(), std::string(viewed->bytes().begin(), viewed->bytes().end()));
    }
    // Expects the text from "<r>" up to and including the last ">"; the newline after it belongs
    // to the document and not to the element.
    EXPECT_EQ(dir.read("saved.xml").str(),
              text.substr(text.find("<r>"), text.rfind('>') - text.find("<r>") + 1));
    // Puts the full text back into the file, which also gives the refused save below known content
    // to leave untouched.
    app::ActionContext whole(document.get(), actions.get());
    actions->doCommand(whole, app::kCmdSaveFormatted);
    EXPECT_EQ(dir.read("saved.xml").str(), text);
    EXPECT_TRUE(boxes.empty());

    // An HTML start tag with a stray "/" that the tree leaves out: the file is kept.
    const Ref<HtmlDocument> page = parseMarkup("<p>\n<a / href=x>x</a>\n</p>", 19, "page.html");
    app::ActionContext context(page.get(), actions.get());
    actions->doCommand(context, app::kCmdSaveFormatted);
    EXPECT_EQ(dir.read("saved.xml").str(), text);
    // Must stop the test when it fails, since boxes[0] is read next.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Formatting would change the document at line 2: ", 0), 0u) << boxes[0];
}

} // namespace
} // namespace olv::languages::ui_tests
