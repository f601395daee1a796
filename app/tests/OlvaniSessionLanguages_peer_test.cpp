// The other language front ends in a session: HTML, XML and DTD files, mail messages and web logs,
// resource scripts, INI and project files, Visual Basic files and a form's preview, COBOL programs
// and record definitions.
#include "app/tests/OlvaniSession.h"

#include "archives/tests/DbxFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace olv::app::sessiontest {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// An HTML page and an XML file open as their document trees on the "Objects" tab; after the
// folder's "Parse" the elements are under the file's node of the workspace tree as well. An
// element's "Save Formatted..." writes it as the file has it, blanks and all, and its "View
// Formatted" shows the same text.
TEST_F(OlvaniSession, OpensHtmlAndXmlFilesAsDocumentTrees)
{
    // The p and li elements have no end tags and br never takes one, which HTML allows, so the
    // tree has to come from a page that would be refused as XML.
    m_data.write("page.html", "<!DOCTYPE html>\n<html><head><title>Olvani</title></head>\n<body>\n"
                              "<p>One<p>Two<br>three\n<ul><li>a<li>b</ul>\n</body></html>\n");
    // The namespace prefix, the &amp; entity, the comment and the two-blank indentation are all
    // things a rewriting save could change. The text expected from "Save Formatted..." further
    // down repeats them, so the two strings must be edited together.
    m_data.write("data.xml", "<?xml version=\"1.0\"?>\n<catalog xmlns:x=\"urn:x\">\n"
                             "  <x:book id=\"b1\"><title>Tokens &amp; trees</title></x:book>\n"
                             "  <!-- end -->\n</catalog>\n");
    // The same absolute path serves the "folder" step and the expected "SourceFile ..." texts, so
    // the checks hold wherever the test directory is created.
    const std::string data = m_data.path().str();
    // The folder's node goes by the last part of its path: for a directory /tmp/abc this gives
    // "select $/ > abc". Longer selections are made by appending " > name" to it.
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    // The target lies in m_work and not in m_data, the folder the session opens, so the saved copy
    // is kept apart from the source files.
    const String saved = m_work.path("catalog.xml");
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; 1013; " + root +
                " > page.html; tab Objects; pause; " + root + " > data.xml; tab Objects; pause; " + root +
                " > data.xml > catalog; pause; file " + saved.str() +
                "; popup Save Formatted...; popup View Formatted; pause; 57665",
            {"session-html-objects.png", "session-xml-objects.png", "session-xml-element.png",
             "session-xml-formatted.png"});
    // The transcript is streamed into the checks because a failure here happened inside another
    // program's run, and the bare values would not show which step went wrong.
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    // Each "pause" in the script closes a chunk and what follows the last one makes one more, so
    // four pauses give five chunks. This is an ASSERT because the lines below index into the
    // vector, and with fewer chunks they would read past its end.
    ASSERT_EQ(session.chunks.size(), 5u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    EXPECT_THAT(session.linesWith("Error : Action"), ::testing::IsEmpty());
    // The first chunk also covers the opening steps, where the folder itself is selected. Taking
    // the last "selected" value skips those and leaves the file chosen just before the pause.
    EXPECT_EQ(session.chunks[0].last("selected"), "SourceFile " + data + "/page.html")
        << session.transcript();
    // Only the start of the view's text is fixed; whatever follows the viewer's name is left open.
    EXPECT_THAT(session.chunks[0].last("view"), StartsWith("TabDataFileViewer"));
    EXPECT_EQ(session.chunks[0].last("tab"), "Objects");
    EXPECT_EQ(session.chunks[1].last("selected"), "SourceFile " + data + "/data.xml");
    EXPECT_EQ(session.chunks[1].last("tab"), "Objects");
    // This node lies below the file in the workspace tree, not on the "Objects" tab. The selected
    // text is the node's type followed by its name.
    EXPECT_EQ(session.chunks[2].last("selected"), "XmlElement catalog") << session.transcript();
    // The saved text starts at the element itself, so the <?xml?> line is not in it, and it ends
    // right at </catalog> without the newline that follows in data.xml. &amp; has to stay an
    // entity and not turn into a bare ampersand.
    EXPECT_EQ(m_work.read("catalog.xml"), "<catalog xmlns:x=\"urn:x\">\n"
                                          "  <x:book id=\"b1\"><title>Tokens &amp; trees</title></x:book>\n"
                                          "  <!-- end -->\n</catalog>")
        << session.transcript();
    // These are the names handed to run(), one for each pause and in the same order. The check is
    // that the picture was written; what it shows is not compared.
    for (const char* screen : {"session-html-objects.png", "session-xml-objects.png",
                               "session-xml-element.png", "session-xml-formatted.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

// A DTD opens as its declarations; an element's popup prints it formatted and shows its
// declarations as records ("View As Class").
TEST_F(OlvaniSession, ShowsADtdFormattedAndAsClasses)
{
    // The parameter entity is declared first because a DTD must declare one before using it. With
    // %attrs; replaced, note has three attributes, id, lang and priority (default "low"), while
    // body has just id and lang.
    m_data.write("note.dtd", "<!ENTITY % attrs \"id ID #IMPLIED lang NMTOKEN #IMPLIED\">\n"
                             "<!ELEMENT note (to, from, body)>\n"
                             "<!ATTLIST note %attrs; priority (low|high) \"low\">\n"
                             "<!ELEMENT to (#PCDATA)>\n<!ELEMENT from (#PCDATA)>\n<!ELEMENT body (#PCDATA)>\n"
                             "<!ATTLIST body %attrs;>\n");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    // The second popup has no "select" of its own. It relies on the note element still being the
    // selected node after the formatted view, so a step put between them must not move the
    // selection.
    const Session session = run(
        "select $/; folder " + data + "; 1410; " + root + "; 1412; 1013; " + root +
            " > note.dtd; tab Objects; pause; " + root +
            " > note.dtd > note; popup View Formatted; pause; 2206; popup View As Class; pause; 2206; 57665",
        {"session-dtd-objects.png", "session-dtd-formatted.png", "session-dtd-as-class.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    // Three pauses, hence four chunks; the last holds what the program writes after the final
    // pause, while it finishes.
    ASSERT_EQ(session.chunks.size(), 4u) << session.transcript();
    // The loop takes in the chunk after the last pause too, so an error on the way out also fails
    // the test. EXPECT lets it run on, and each offending line is reported rather than just the
    // first.
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            // " failed: " and "Error : Action" may stand anywhere in a line, while the
            // "unanswered" text counts only at its start.
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
            EXPECT_THAT(line, ::testing::Not(HasSubstr("Error : Action")));
        }
    EXPECT_EQ(session.chunks[0].last("selected"), "SourceFile " + data + "/note.dtd") << session.transcript();
    EXPECT_EQ(session.chunks[0].last("tab"), "Objects");
    // Checked in the second chunk, because the element is selected after the first pause and the
    // formatted view is opened before the second.
    EXPECT_EQ(session.chunks[1].last("selected"), "ElementDef note") << session.transcript();
    EXPECT_THAT(session.transcript(), HasSubstr("View Formatted"));
    EXPECT_THAT(session.transcript(), HasSubstr("View As Class"));
    for (const char* screen :
         {"session-dtd-objects.png", "session-dtd-formatted.png", "session-dtd-as-class.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

// A mail message opens as its headers; a web-server log as its statistics, its visits by
// client address.
TEST_F(OlvaniSession, OpensAMailMessageAndAWebLogAsTrees)
{
    // The first line, "From " without a colon, is the mailbox separator and not the From: header
    // further down. The Received header runs over two lines, the second beginning with a tab, and
    // the empty line ends the headers, so "Body" is not one of them.
    m_data.write("note.mail",
                 "From someone@example.org Mon Jan  1 00:00:00 2024\n"
                 "Received: from mail.example.org\n\tby mx.example.net; Mon, 1 Jan 2024\n"
                 "From: Someone <someone@example.org>\nSubject: Tokens\nX-Spam-Score: 0\n\nBody\n");
    m_data.write("access.log",
                 "#Software: Microsoft Internet Information Services 10.0\n"
                 "#Fields: date time c-ip cs-method cs-uri-stem cs-uri-query sc-status sc-bytes "
                 "cs(Referer)\n"
                 "2024-01-01 10:00:00 10.0.0.1 GET /index.htm - 200 5120 -\n"
                 "2024-01-01 10:00:01 10.0.0.1 GET /logo.gif - 200 900 http://example.org/\n"
                 "2024-01-01 10:00:02 10.0.0.2 HEAD /index.htm - 304 0 -\n");
    // A mailbox's messages are mail files too, which cannot be saved back.
    m_data.writeBytes("mail.dbx",
                      archives::testing::writeDbxFixture(archives::testing::dbxSampleSpec(1)).bytes);
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    // Answers to message boxes are given ahead of the step that raises them: "ok" stands before
    // 57856 and "no" before the closing 57665. The typed x changes the message's text first, so
    // that there is something to save. Moving an answer behind its step would leave the box
    // without one.
    const Session session =
        run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; 1013; " + root +
                " > note.mail; tab Objects; pause; " + root + " > access.log; tab Objects; pause; " + root +
                " > access.log > Visits > 10.0.0.1; pause; " + root +
                " > mail.dbx > Outlook Express (1) > e-mail0.mail; tab Objects; tab View; type x; ok; 57856; "
                "pause; no; 57665",
            {"session-mail-objects.png", "session-log-objects.png", "session-log-visits.png",
             "session-dbx-message.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    // Four pauses make five chunks; the "no" and the closing step fall into the fifth, which has
    // no check of its own beyond the general ones.
    ASSERT_EQ(session.chunks.size(), 5u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    EXPECT_THAT(session.linesWith("Error : Action"), ::testing::IsEmpty());
    EXPECT_EQ(session.chunks[0].last("selected"), "SourceFile " + data + "/note.mail")
        << session.transcript();
    EXPECT_EQ(session.chunks[0].last("tab"), "Objects");
    EXPECT_EQ(session.chunks[1].last("selected"), "SourceFile " + data + "/access.log");
    // The visits are grouped by client, so the node is a vector that carries the address as its
    // name.
    EXPECT_EQ(session.chunks[2].last("selected"), "ObjectVector 10.0.0.1") << session.transcript();
    // A message inside a mailbox is shown by its path within the mailbox, without the data folder
    // in front that a SourceFile has. The "(1)" belongs to the label used in the selection path
    // and is absent here.
    EXPECT_EQ(session.chunks[3].last("selected"), "DbxDataFile Outlook Express/e-mail0.mail")
        << session.transcript();
    // The box comes up before the fourth pause, so it is logged in this chunk, together with the
    // answer it got. Contains leaves room for other messages beside it.
    EXPECT_THAT(session.chunks[3].values("message"), Contains(HasSubstr(": Read Only -> ok")));
    for (const char* screen : {"session-mail-objects.png", "session-log-objects.png",
                               "session-log-visits.png", "session-dbx-message.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

// A resource script, an INI file and a VB project open as their trees on "Objects"; the
// script also opens coloured in the editor on "View".
TEST_F(OlvaniSession, OpensResourceScriptsIniAndProjectFilesAsTrees)
{
    // The ids are plain numbers (100, 200, 1, -1, 57665), so none of them depends on resource.h,
    // which this test does not write. One comment stands on its own line and one behind a control,
    // so both positions are read.
    m_data.write("app.rc",
                 "#include \"resource.h\"\n// The about box\n100 DIALOGEX 0, 0, 200, 60\n"
                 "STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION\nCAPTION \"About\"\nFONT 8, \"MS Sans Serif\"\n"
                 "BEGIN\n    LTEXT \"Olvani\", -1, 10, 10, 100, 8 // the name\n"
                 "    DEFPUSHBUTTON \"OK\", 1, 140, 40, 50, 14\nEND\n\n200 MENU\nBEGIN\n"
                 "    POPUP \"&File\"\n    BEGIN\n        MENUITEM \"E&xit\", 57665\n    END\nEND\n\n"
                 "STRINGTABLE\nBEGIN\n    1 \"One\"\nEND\n");
    // The url has "//" inside the address and again after a blank, and home holds a "$HOME" that
    // must come out as written, not replaced by a directory. The script selects that last entry by
    // its whole label, "home = $HOME/x", so both have to be changed together.
    m_data.write("settings.ini", "; settings\n[window]\nwidth = 640\nheight = 480\n[server]\n"
                                 "url = http://localhost:8080/path // kept\nhome = $HOME/x\n");
    // A Form entry gives only a file, while Module and Class give a name and a file parted by a
    // semicolon. The files named here are not written, so the tree can come only from the project
    // file's own text.
    m_data.write("project.vbp",
                 "Type=Exe\nReference=*\\G{00020430-0000-0000-C000-000000000046}#2.0#0#stdole2.tlb#OLE "
                 "Automation\nForm=frmMain.frm\nModule=Module1; Module1.bas\nClass=CItem; CItem.cls\n"
                 "Name=\"Project1\"\n");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    // app.rc is selected twice: first for its tree, then as the fourth stop for the "View" tab.
    // Naming the tab at each stop keeps a check from depending on which tab was open before.
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                " > app.rc; tab Objects; pause; " + root + " > settings.ini; tab Objects; pause; " + root +
                " > project.vbp; tab Objects; pause; " + root + " > app.rc; tab View; pause; 1013; " + root +
                " > settings.ini > server > home = $HOME/x; pause; 57665",
            {"session-rc-objects.png", "session-ini-objects.png", "session-vbp-objects.png",
             "session-rc-view.png", "session-ini-value.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    // Five pauses, so six chunks: three for the file trees, one for the script's text, one for the
    // INI value and the rest.
    ASSERT_EQ(session.chunks.size(), 6u) << session.transcript();
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.lines) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(" failed: ")));
            EXPECT_THAT(line, ::testing::Not(StartsWith("olvani: unanswered")));
            EXPECT_THAT(line, ::testing::Not(HasSubstr("Error : Action")));
        }
    // The order must be that of the first three stops in the script, since files[i] is compared
    // with chunks[i].
    const char* files[] = {"app.rc", "settings.ini", "project.vbp"};
    // The array has three names, so the loop ends before the chunks for the "View" tab and the INI
    // entry, which are checked separately below.
    for (std::size_t i = 0; i < std::size(files); ++i) {
        // Adds the file's name to a failure message; without it, a failed check in the loop would
        // not say which file it was about.
        SCOPED_TRACE(files[i]);
        EXPECT_EQ(session.chunks[i].last("selected"), "SourceFile " + data + "/" + files[i])
            << session.transcript();
        EXPECT_THAT(session.chunks[i].last("view"), StartsWith("TabDataFileViewer"));
        EXPECT_EQ(session.chunks[i].last("tab"), "Objects");
    }
    // At this stop app.rc is open again, and the script's own "tab View" must have taken it off
    // "Objects", where the first stop left it.
    EXPECT_EQ(session.chunks[3].last("tab"), "View");
    // An entry's value is the text after "=" as written.
    EXPECT_EQ(session.chunks[4].last("selected"), "ObjectTokenProp home = $HOME/x") << session.transcript();
    for (const char* screen : {"session-rc-objects.png", "session-ini-objects.png", "session-vbp-objects.png",
                               "session-rc-view.png", "session-ini-value.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

// A Visual Basic module, class module and form in the workspace: each opens in the tabbed file
// viewer with its code tree on "Objects", and the folder's parse lists their statements under
// their nodes.
TEST_F(OlvaniSession, OpensVisualBasicFilesAsCodeTrees)
{
    // The module and the class use bare newlines while the form uses CR LF, so the parser meets
    // both line ends in one session.
    m_data.write("Module1.bas",
                 "Attribute VB_Name = \"Module1\"\nOption Explicit\n\n' Adds two numbers.\n"
                 "Public Function Add(ByVal a As Long, ByVal b As Long) As Long\n"
                 "    If a > 0 Then\n        Add = a + b\n    Else\n        Add = b\n    End If\n"
                 "End Function\n");
    // The VERSION line and the BEGIN ... END block are a file header, not Basic statements, and
    // the header's property line has a comment behind its value. The class's code starts only
    // after them.
    m_data.write("Counter.cls", "VERSION 1.0 CLASS\nBEGIN\n  MultiUse = -1  'True\nEND\n"
                                "Attribute VB_Name = \"Counter\"\nOption Explicit\nPrivate mCount As Long\n\n"
                                "Public Sub Increment()\n    mCount = mCount + 1\nEnd Sub\n");
    // The Begin blocks nest, the button inside the form, and each needs its own End. The Attribute
    // line parts this layout from the code, whose cmdOK_Click is named after the button above.
    m_data.write("Form1.frm",
                 "VERSION 5.00\r\nBegin VB.Form Form1 \r\n   Caption         =   \"Hello\"\r\n"
                 "   ClientHeight    =   3000\r\n   ClientWidth     =   4000\r\n"
                 "   Begin VB.CommandButton cmdOK \r\n      Caption         =   \"OK\"\r\n"
                 "      Height          =   375\r\n      Left            =   120\r\n   End\r\nEnd\r\n"
                 "Attribute VB_Name = \"Form1\"\r\nPrivate Sub cmdOK_Click()\r\n    Unload Me\r\n"
                 "End Sub\r\n");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    // Form1.frm is visited twice, for its tree at the third stop and for its text at the fourth,
    // so the four pauses cover three files.
    const Session session = run(
        "select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; 1013; " + root +
            " > Module1.bas; tab Objects; pause; " + root + " > Counter.cls; tab Objects; pause; " + root +
            " > Form1.frm; tab Objects; pause; " + root + " > Form1.frm; tab View; pause; 57665",
        {"session-vb-module.png", "session-vb-class.png", "session-vb-form.png", "session-vb-form-text.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 5u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    EXPECT_THAT(session.linesWith("Error : Action"), ::testing::IsEmpty());
    const char* const files[] = {"Module1.bas", "Counter.cls", "Form1.frm"};
    // Stops at three because the fourth chunk shows Form1.frm once more, on "View", where the
    // "Objects" checks would fail.
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(files[i]);
        const Chunk& chunk = session.chunks[i];
        // Looks through all the selections of the chunk rather than the last one, so the check
        // still holds if another selection is logged after the file's.
        EXPECT_THAT(chunk.values("selected"), Contains("SourceFile " + data + "/" + files[i]));
        EXPECT_THAT(chunk.last("view"), StartsWith("TabDataFileViewer"));
        EXPECT_EQ(chunk.last("tab"), "Objects") << session.transcript();
        // Asks only that the tree has a current item, as a sign that it was filled; which item
        // that is differs from file to file.
        EXPECT_FALSE(chunk.last("item").empty()) << session.transcript();
    }
    // The folder's parse read each file with the VB parser: a timed line for each.
    for (const char* file : files)
        EXPECT_THAT(session.chunks[0].values("log"),
                    Contains(StartsWith(std::string("parse ") + file + " (")))
            << session.transcript();
    EXPECT_EQ(session.chunks[3].last("tab"), "View");
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-vb-form.png"));
}

// A VB form opened from the workspace: its class node in the Objects tab, and "Preview Form"
// from that node's popup shows the form as a live window beside the program.
TEST_F(OlvaniSession, PreviewsAVisualBasicFormFromItsPopup)
{
    // The two option buttons share the name optSize and differ by Index, 0 and 1, which makes them
    // a control array, so a name alone does not identify a control here. They sit inside the frame
    // and are placed from its corner: Left 120 in a frame at 120 is 240 from the form's edge. The
    // measures are twips, 1440 to the inch, so the form is 3 1/3 inches wide. cmdCancel is
    // disabled, with a comment behind the value.
    m_data.write(
        "Order.frm",
        "VERSION 5.00\r\nBegin VB.Form frmOrder \r\n   Caption         =   \"Order\"\r\n"
        "   ClientHeight    =   2400\r\n   ClientWidth     =   4800\r\n"
        "   Begin VB.Frame fraSize \r\n      Caption         =   \"Size\"\r\n      Height          =   "
        "1335\r\n"
        "      Left            =   120\r\n      Top             =   120\r\n      Width           =   2175\r\n"
        "      Begin VB.OptionButton optSize \r\n         Caption         =   \"Small\"\r\n"
        "         Height          =   255\r\n         Index           =   0\r\n"
        "         Left            =   120\r\n         Top             =   360\r\n"
        "         Width           =   1815\r\n      End\r\n"
        "      Begin VB.OptionButton optSize \r\n         Caption         =   \"Large\"\r\n"
        "         Height          =   255\r\n         Index           =   1\r\n"
        "         Left            =   120\r\n         Top             =   720\r\n"
        "         Width           =   1815\r\n      End\r\n   End\r\n"
        "   Begin VB.TextBox txtNote \r\n      Height          =   285\r\n      Left            =   2520\r\n"
        "      Top             =   240\r\n      Width           =   2055\r\n   End\r\n"
        "   Begin VB.CommandButton cmdOK \r\n      Caption         =   \"OK\"\r\n"
        "      Height          =   375\r\n      Left            =   2520\r\n      Top             =   "
        "1800\r\n"
        "      Width           =   1000\r\n   End\r\n"
        "   Begin VB.CommandButton cmdCancel \r\n      Caption         =   \"Cancel\"\r\n"
        "      Enabled         =   0   'False\r\n      Height          =   375\r\n"
        "      Left            =   3600\r\n      Top             =   1800\r\n      Width           =   "
        "1000\r\n"
        "   End\r\nEnd\r\nAttribute VB_Name = \"frmOrder\"\r\nPrivate Sub cmdOK_Click()\r\n"
        "    Unload Me\r\nEnd Sub\r\n");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    // The Objects tab opens at the file; its third node below is the form's class.
    const Session session =
        run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; 1013; " + root +
                " > Order.frm; tab Objects; key Down; key Down; key Down; pause; "
                "popup Preview Form; pause; 57665",
            {"session-vb-form-node.png", "session-vb-form-preview.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    // Two pauses, so three chunks: the chosen node, the open preview, and the end of the session.
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    EXPECT_THAT(session.linesWith("Error : Action"), ::testing::IsEmpty());
    EXPECT_EQ(session.chunks[0].last("tab"), "Objects") << session.transcript();
    // "Begin VB.Form frmOrder" becomes a class named after the form with the control type as its
    // base. The three "key Down" steps go by position, so this check also proves that the popup
    // after the pause is asked of the right node.
    EXPECT_EQ(session.chunks[0].last("item"), "class frmOrder : VB.Form") << session.transcript();
    EXPECT_THAT(session.transcript(), HasSubstr("popup Preview Form"));
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-vb-form-preview.png"));
}

// A record-definition file opens as its class schemas on the "Objects" tab, and "Parse" on its
// folder lists its records under the file's node, each record showing its fields.
TEST_F(OlvaniSession, ShowsRecordDefinitionsAsClassSchemas)
{
    // items takes its length from count, which therefore stands before it. DATA is written as a
    // sum, 1 + 1, so enum values are not all plain numbers. The bit field names 3 + 1 = 4 of the
    // dword's 32 bits. Entry lies outside the namespace, which is why the script finds it directly
    // under the file's node.
    m_data.write("defs/records.olv", "// The header of a sample file format.\n"
                                     "namespace Sample {\n"
                                     "    enum Kind { NONE = 0; TEXT = 1; DATA = 1 + 1; }\n"
                                     "    struct Header {\n"
                                     "        dword magic [ primary notNull unique ];\n"
                                     "        word count [ enum Kind ];\n"
                                     "        byte[count] items;\n"
                                     "        char[zero] name;\n"
                                     "        padding[4] pad;\n"
                                     "        bitfield dword flags { [3] level; [1] hidden; }\n"
                                     "    }\n"
                                     "}\n"
                                     "struct Entry {\n"
                                     "    word id;\n"
                                     "    word[8] slots;\n"
                                     "    long stamp;\n"
                                     "}\n");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const std::string defs = root + " > defs";
    // The key steps move by position and not by name, so adding or reordering declarations in
    // records.olv changes where they land. In the second half, Right opens Entry, Down goes to its
    // first child and the last Right opens that.
    const Session session = run(
        "select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + defs +
            " > records.olv; tab Objects; "
            "key End; key Up; key Right; key Down; key Down; key Right; key Down; key Right; pause; " +
            defs + "; 1013; " + defs + " > records.olv > Entry; key Right; key Down; key Right; pause; 57665",
        {"olv-objects-tab.png", "olv-record-fields.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    EXPECT_THAT(session.linesWith("Error : Action"), ::testing::IsEmpty());
    EXPECT_EQ(session.chunks[0].last("tab"), "Objects") << session.transcript();
    // Entry is selected first and the keys then move on, so it is found among the chunk's
    // selections and not as the last of them.
    EXPECT_THAT(session.chunks[1].values("selected"), Contains("StructC Entry")) << session.transcript();
    // Shows that "key Down" reached the child holding the fields, which is also the node the
    // second picture is taken at.
    EXPECT_EQ(session.chunks[1].last("selected"), "ObjectFields Fields") << session.transcript();
    for (const char* screen : {"olv-objects-tab.png", "olv-record-fields.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

// A COBOL program opens coloured on "View" and as its tree on "Objects": its record with its
// fields, and its paragraphs as methods holding their statements.
TEST_F(OlvaniSession, ShowsACobolProgramAsItsTree)
{
    m_data.write("cobol/payroll.cbl", "000100 IDENTIFICATION DIVISION.\n"
                                      "000200 PROGRAM-ID. PAYROLL.\n"
                                      "000300 DATA DIVISION.\n"
                                      "000400 WORKING-STORAGE SECTION.\n"
                                      "000500 01  EMPLOYEE.\n"
                                      "000600     05  EMP-NAME     PIC X(20) VALUE SPACES.\n"
                                      "000700     05  EMP-HOURS    PIC 9(3) BINARY.\n"
                                      "000800     05  EMP-PAY      PIC 9(5)V99.\n"
                                      "000900 PROCEDURE DIVISION.\n"
                                      "001000*    Compute the pay of one employee.\n"
                                      "001100 MAIN-PARA.\n"
                                      "001200     PERFORM CALC-PAY UNTIL EMP-HOURS > 40\n"
                                      "001300     DISPLAY \"PAY \" EMP-PAY\n"
                                      "001400     GOBACK.\n"
                                      "001500 CALC-PAY.\n"
                                      "001600     IF EMP-HOURS IS NOT GREATER THAN 40\n"
                                      "001700         COMPUTE EMP-PAY = EMP-HOURS * 12\n"
                                      "001800     ELSE\n"
                                      "001900         ADD 1 TO EMP-HOURS\n"
                                      "002000     END-IF.\n");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const std::string folder = root + " > cobol";
    // The file is selected once and the second stop only changes the tab. From the last node,
    // Right opens the paragraph, Down goes to its IF, and the last Right opens that.
    const Session session =
        run("select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + folder +
                " > payroll.cbl; tab View; pause; tab Objects; key End; key Right; key Down; "
                "key Right; pause; 57665",
            {"cobol-view-tab.png", "cobol-objects-tab.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    // Two pauses, so three chunks: the "View" tab, the "Objects" tab, and the end of the session.
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    EXPECT_THAT(session.linesWith("Error : Action"), ::testing::IsEmpty());
    EXPECT_EQ(session.chunks[0].last("tab"), "View") << session.transcript();
    EXPECT_EQ(session.chunks[1].last("tab"), "Objects") << session.transcript();
    // The last paragraph as a method, opened to its IF with the condition as COBOL means it.
    EXPECT_THAT(session.chunks[1].values("item"), Contains("CALC-PAY()")) << session.transcript();
    // IS NOT GREATER THAN 40 is expected as <= 40 and not as a negated >. At 40 hours the
    // condition holds and the pay is computed; at 41 the ELSE branch is taken.
    EXPECT_EQ(session.chunks[1].last("item"), "if ( EMP-HOURS <= 40 )") << session.transcript();
    for (const char* screen : {"cobol-view-tab.png", "cobol-objects-tab.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

// "View As Class" on an element of an XML document opens the record its attributes and child
// elements make, and on a DTD's element declaration that element's record: each in a window
// titled with the element's name.
TEST_F(OlvaniSession, ViewsAnXmlAndADtdElementAsItsRecord)
{
    // book has two attributes, a single title and a repeated author, so its record is built from
    // both kinds of content and from a child that occurs more than once.
    m_data.write("data.xml", "<?xml version=\"1.0\"?>\n<catalog xmlns:x=\"urn:x\">\n"
                             "  <book id=\"b1\" lang=\"en\"><title>Tokens</title><author>A</author>"
                             "<author>B</author></book>\n</catalog>\n");
    // Here the record comes from declarations alone: the attribute from the ATTLIST and the
    // children to and body from the content model, with no document that uses them.
    m_data.write("note.dtd", "<!ELEMENT note (to, body)>\n<!ATTLIST note id ID #REQUIRED>\n"
                             "<!ELEMENT to (#PCDATA)>\n<!ELEMENT body (#PCDATA)>\n");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    // Each popup has its own selection and its own pause, so the first chunk belongs to the XML
    // element and the second to the DTD element.
    const Session session = run("select $/; folder " + data + "; 1410; " + root + "; 1412; 1013; " + root +
                                    " > data.xml > catalog > book; popup View As Class; pause; 2206; " +
                                    root + " > note.dtd > note; popup View As Class; pause; 2206; 57665",
                                {"xml-element-as-class.png", "dtd-element-as-class.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    EXPECT_THAT(session.linesWith("Error : Action"), ::testing::IsEmpty());
    EXPECT_EQ(session.chunks[0].last("selected"), "XmlElement book") << session.transcript();
    // The chunk may list other windows too, so the element's name needs to be just one of the
    // titles.
    EXPECT_THAT(session.chunks[0].values("window"), Contains("book")) << session.transcript();
    EXPECT_EQ(session.chunks[1].last("selected"), "ElementDef note") << session.transcript();
    EXPECT_THAT(session.chunks[1].values("window"), Contains("note")) << session.transcript();
    // A title must not fall back on a type name such as the "ObjectVector" seen elsewhere in these
    // sessions. Each also passes on an empty list, so it is the two Contains checks above that
    // prove titles were recorded.
    for (const Chunk& chunk : session.chunks)
        EXPECT_THAT(chunk.values("window"), ::testing::Each(::testing::Not(StartsWith("Object"))));
    for (const char* screen : {"xml-element-as-class.png", "dtd-element-as-class.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

// A web log's "Hits" shows its records under the titles a user reads, no row an internal
// object; a log in the "combined" layout most servers write shows its lines as unparsed, and
// the log says how many and why.
TEST_F(OlvaniSession, ShowsAWebLogsHitsByTitleAndACombinedLogsLinesAsUnparsed)
{
    // Seven names in #Fields and seven values in each row. There is no cs-uri-query among them,
    // though the table below is still expected to have a "Query" column.
    m_data.write("access.log", "#Software: Microsoft Internet Information Services 10.0\n"
                               "#Fields: date time c-ip cs-method cs-uri-stem sc-status sc-bytes\n"
                               "2024-01-01 10:00:00 10.0.0.1 GET /index.htm 200 5120\n"
                               "2024-01-01 10:00:01 10.0.0.2 GET /logo.gif 200 900\n");
    // Three lines with no # directive at all, so nothing says what their columns mean. One address
    // comes twice, yet each line has to count: the message checked at the end speaks of 3 lines,
    // so adding a client here changes that number.
    std::string combined;
    for (const char* client : {"203.0.113.7", "203.0.113.8", "203.0.113.7"})
        combined += std::string(client) +
                    " - - [10/Oct/2023:13:55:36 +0000] \"GET /index.html HTTP/1.1\" 200 2326 "
                    "\"http://example.org/\" \"Mozilla/5.0 (X11; Linux x86_64)\"\n";
    m_data.write("combined.log", combined);
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; 1013; " + root +
                " > access.log > Hits; pause; " + root + " > combined.log > Unparsed Lines; pause; 57665",
            {"weblog-hits-columns.png", "weblog-combined-unparsed.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    EXPECT_THAT(session.linesWith("Error : Action"), ::testing::IsEmpty());
    // Together with the column check below, this keeps the table to readable values: a row must
    // not appear as the text of the dictionary object behind it.
    EXPECT_THAT(session.linesWith("Dictionary ("), ::testing::IsEmpty());
    EXPECT_EQ(session.chunks[0].last("selected"), "ObjectVector Hits") << session.transcript();
    // The titles replace the log's own field names: c-ip is shown as "Client" and sc-bytes as
    // "Bytes Sent". StartsWith allows further columns after these seven.
    EXPECT_THAT(session.chunks[0].values("columns"),
                Contains(StartsWith("Date | Client | Method | URI | Query | Status | Bytes Sent")))
        << session.transcript();
    // Column titles must not be raw member names with the m_ prefix. The loop covers the table of
    // unparsed lines as well as the hits.
    for (const Chunk& chunk : session.chunks)
        EXPECT_THAT(chunk.values("columns"), ::testing::Each(::testing::Not(HasSubstr("m_"))))
            << session.transcript();
    EXPECT_EQ(session.chunks[1].last("selected"), "ObjectVector Unparsed Lines") << session.transcript();
    // An unparsed line has no fields to split into, so its table has the single column "Text".
    EXPECT_THAT(session.chunks[1].values("columns"), Contains("Text | ")) << session.transcript();
    // Gathered from all the chunks, because the message is logged when the file is read, which
    // need not be in the chunk where its node is selected.
    std::vector<std::string> told;
    for (const Chunk& chunk : session.chunks)
        for (const std::string& line : chunk.values("log"))
            if (line.find("combined.log: ") != std::string::npos)
                told.push_back(line);
    // ElementsAre with one matcher demands exactly one message: a single summary with the count
    // and the reason, neither one for each of the three lines nor a repeat when the file is shown
    // again.
    EXPECT_THAT(told, ::testing::ElementsAre(HasSubstr(
                          "combined.log: 3 lines not read: not a W3C extended log: no #Fields line")))
        << session.transcript();
    for (const char* screen : {"weblog-hits-columns.png", "weblog-combined-unparsed.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

} // namespace
} // namespace olv::app::sessiontest
