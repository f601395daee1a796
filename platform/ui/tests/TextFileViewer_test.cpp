/*
 * Drives a real, shown text editor and checks what it displays, edits, searches, marks, loads and
 * writes. Colours start as token spans from a row tokenizer, either a fixed table or the runtime's
 * token engine, and are read back from the text layout of a row by colourAt. Edits mostly go
 * straight into the Qt widget, so the viewer has to follow changes it did not make itself. Where a
 * check depends on colouring or scrolling that may be put off, the tests let pending events run
 * first.
 */
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/TokenizeObject.h"
#include "platform/runtime/tests/SampleTokenizer.h"
#include "platform/ui/TextFileViewer.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

namespace olv::ui {
namespace {

// A row tokenizer over a fixed Java sample: keywords, a string, a number and a comment.
class SampleTokenizer : public Extends<SampleTokenizer, Object, IRowTokenizer> {
public:
    static constexpr const char* s_className = "TestSampleTokenizer";
    int getRowCount() override { return static_cast<int>(m_rows.size()); }
    String getRowString(int row) override { return m_rows.at(static_cast<std::size_t>(row)); }
    // A span is a start column, a length and a class. Columns that no span covers, such as the "n"
    // at column 8 of row 2, are expected to stay plain.
    std::vector<TokenSpan> getRowSpans(int row) override
    {
        switch (row) {
        case 0: // public class Hello {
            return {
                {0, 6, TokenClass::Keyword}, {7, 5, TokenClass::Keyword}, {13, 5, TokenClass::Identifier}};
        case 1: // // greets
            return {{4, 9, TokenClass::Comment}};
        case 2: //     int n = 42;
            return {{4, 3, TokenClass::Keyword}, {10, 1, TokenClass::Operator}, {12, 2, TokenClass::Number}};
        case 3:                                                                 //     String s = "hi";
            // The row has 20 characters, so the span from 19 with length 100 covers one real
            // character and 99 that do not exist; the view has to cope with it.
            return {{15, 4, TokenClass::String}, {19, 100, TokenClass::Error}}; // the last runs past the end
        default:
            return {};
        }
    }

private:
    std::vector<String> m_rows = {"public class Hello {", "    // greets", "    int n = 42;",
                                  "    String s = \"hi\";", "}"};
};

// The rows of a text tokenized by the runtime's C-like sample language.
Ref<RowTokenizer> sampleRows(const std::string& text)
{
    auto doc = make<TokenizeObject>();
    auto in = make<MemoryInputStream>(std::vector<std::uint8_t>(text.begin(), text.end()));
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
    // function that returns one. A failed tokenizing is recorded and the helper goes on.
    EXPECT_GE(doc->tokenizeFile(in.get(), make<sample::SampleTokenizer>().get()), 0);
    auto rows = make<RowTokenizer>();
    rows->setTokens(doc.get());
    return rows;
}

// The colour the view gives a character of a row.
QColor colourAt(TextFileViewer& view, int row, int column)
{
    // The row must exist: findBlockByNumber gives an invalid block for any other, and that has no
    // layout to ask.
    const QTextBlock block = view.getTextData()->document()->findBlockByNumber(row);
    // The colours are looked up among the layout's extra formats, not in the document's own
    // character formats. A range includes its start and excludes its end, so {4, 3} covers columns
    // 4 to 6.
    for (const QTextLayout::FormatRange& r : block.layout()->formats())
        if (column >= r.start && column < r.start + r.length)
            return r.format.foreground().color();
    // An invalid QColor means that no range covers the character; the tests read it as "plain" or
    // "not coloured yet".
    return {};
}

class TextView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt allows no widget before the application object exists, so this comes ahead of
        // createComponent.
        testing::app();
        editor = ref_cast<TextFileEditor>(createComponent("TextFileEditor"));
        ASSERT_TRUE(editor);
        // Kept small so that only a few rows fit on the screen; the large file test relies on most
        // rows being out of sight.
        editor->getWidget()->resize(420, 200);
        editor->getWidget()->show();
        // A fatal failure in SetUp keeps the test body from running, so the tests can count on an
        // exposed window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor->getWidget()));
    }
    void TearDown() override { editor->getWidget()->hide(); }
    Ref<TextFileEditor> editor;
};

TEST_F(TextView, ColoursASampleThroughARowTokenizer)
{
    auto tokenizer = make<SampleTokenizer>();
    editor->setRowTokenizer(tokenizer.get());
    EXPECT_EQ(editor->getRowCount(), 5);
    EXPECT_EQ(editor->getRowString(2), "    int n = 42;");
    // Filling the view from a tokenizer is not an edit.
    EXPECT_FALSE(editor->isModified());

    const QColor keyword = colourAt(*editor, 0, 0);
    EXPECT_EQ(keyword, QColor(0, 0, 255));
    EXPECT_EQ(colourAt(*editor, 0, 8), keyword);
    EXPECT_EQ(colourAt(*editor, 1, 6), QColor(0, 128, 0));    // comment
    EXPECT_EQ(colourAt(*editor, 2, 13), QColor(9, 134, 88));  // number
    EXPECT_EQ(colourAt(*editor, 3, 16), QColor(163, 21, 21)); // string
    EXPECT_FALSE(colourAt(*editor, 2, 8).isValid());          // plain

    // A changed row loses its colours; the rows around keep theirs.
    editor->setSelection(2, 4);
    // Goes through the widget as an edit at the cursor, leaving "    final int n = 42;". Column 4,
    // blue before as the start of "int", now holds the "f" and has to be plain.
    editor->editor()->insertPlainText("final ");
    testing::processEvents();
    EXPECT_FALSE(colourAt(*editor, 2, 4).isValid());
    EXPECT_EQ(colourAt(*editor, 0, 0), keyword);
    EXPECT_TRUE(editor->isModified());
}

// The runtime's token engine plugged in: a C-like sample tokenized for real.
TEST_F(TextView, ColoursTheRowsOfATokenizedDocument)
{
    editor->setRowTokenizer(sampleRows("int a = 42; /* note */\nreturn \"s\";\n").get());
    EXPECT_EQ(editor->getRowString(0), "int a = 42; /* note */");
    EXPECT_EQ(colourAt(*editor, 0, 0), QColor(0, 0, 255));   // keyword
    EXPECT_EQ(colourAt(*editor, 0, 9), QColor(9, 134, 88));  // number
    EXPECT_EQ(colourAt(*editor, 0, 14), QColor(0, 128, 0));  // comment
    EXPECT_EQ(colourAt(*editor, 1, 8), QColor(163, 21, 21)); // string
    EXPECT_FALSE(colourAt(*editor, 0, 4).isValid());         // identifier: plain
}

// A generated C file of 200,000 rows: rows far from the screen wait for their colours; "go to
// line" to the last row shows it coloured, and a marker far down shows its background there.
TEST_F(TextView, ALargeFileIsColouredWhereItIsShown)
{
    constexpr int kRows = 200000;
    std::string text;
    text.reserve(static_cast<std::size_t>(kRows) * 28);
    // Stops one row short, since the tail added below has no line end; a line end there would make
    // one row more than kRows.
    for (int r = 0; r + 1 < kRows; ++r)
        text += r % 3 == 0   ? "static int v" + std::to_string(r) + " = 1; // c\n"
                : r % 3 == 1 ? std::string("char* s = \"x\";\n")
                             : std::string("/* note */ if (v) v++;\n");
    // "return" starts at column 4, the string at 11 and the comment at 19, which is where the
    // columns 4, 12 and 22 checked below come from.
    text += "    return \"tail\"; /* last row */";
    editor->setRowTokenizer(sampleRows(text).get());
    ASSERT_EQ(editor->getRowCount(), kRows);
    EXPECT_EQ(colourAt(*editor, 0, 0), QColor(0, 0, 255)) << "the first screen is coloured at once";
    EXPECT_FALSE(colourAt(*editor, 100000, 0).isValid()) << "a row far off waits";

    // Moves the caret to the last row, which also has to bring that row into view and so get it
    // coloured.
    editor->setSelection(kRows - 1, 0);
    testing::processEvents();
    EXPECT_EQ(editor->getCaretPos().y, kRows - 1);
    EXPECT_EQ(colourAt(*editor, kRows - 1, 4), QColor(0, 0, 255));    // return
    EXPECT_EQ(colourAt(*editor, kRows - 1, 12), QColor(163, 21, 21)); // "tail"
    EXPECT_EQ(colourAt(*editor, kRows - 1, 22), QColor(0, 128, 0));   // the comment
    EXPECT_FALSE(colourAt(*editor, kRows - 1, 0).isValid());

    auto marker = make<RowMarker>(RowMarker::STYLE_DOT, 0x80);
    // 150000 divides by 3, so this is one of the "static int" rows and column 0 starts a keyword.
    // The same holds for row 120000 further down.
    editor->addRowMarker(150000, marker.get());
    editor->scrollToRow(150000);
    testing::processEvents();
    EXPECT_EQ(colourAt(*editor, 150000, 0), QColor(0, 0, 255)); // static
    const QImage shown = editor->editor()->viewport()->grab().toImage();
    const QTextBlock marked = editor->getTextData()->document()->findBlockByNumber(150000);
    const int y = editor->editor()->cursorRect(QTextCursor(marked)).center().y();
    // Three pixels in from the right edge, to read the background of the row rather than a letter,
    // and to show that the tint reaches across the view.
    const QPoint end(shown.width() - 3, y);
    // The marker's colour is (128, 0, 0). A quarter of it over white gives 255 * 3/4 + 128/4 = 223
    // for red and 255 * 3/4 = 191 for green and blue.
    EXPECT_EQ(QColor(shown.pixel(end)), QColor(223, 191, 191)) << "a quarter of the marker's red over white";
    const int line = editor->editor()->fontMetrics().lineSpacing();
    // One line spacing further down is the next row at the same x, which proves that the tint
    // stops at the marked row.
    EXPECT_EQ(QColor(shown.pixel(end.x(), y + line)), QColor(Qt::white)) << "the row below is unmarked";
    testing::screenshot(editor->getWidget(), "text-editor-large-marker");

    // Find (F3) lands on a row not coloured yet and shows it coloured.
    EXPECT_FALSE(colourAt(*editor, 120000, 0).isValid());
    ASSERT_TRUE(editor->findNext("v120000 ", true, false));
    testing::processEvents();
    EXPECT_EQ(editor->getCaretPos().y, 120000);
    EXPECT_EQ(colourAt(*editor, 120000, 0), QColor(0, 0, 255));
}

// Rows an edit moves keep their colours; rows typed are plain; undo gives the rows back.
TEST_F(TextView, RowsMovedByAnEditKeepTheirColours)
{
    editor->setRowTokenizer(sampleRows("int a;\nreturn \"s\";\n/* c */ int b;\n").get());
    // Column 6 is the end of "int a;", so the line end typed there leaves row 0 whole and opens a
    // new row 1. The old rows 1 and 2 become 2 and 3.
    editor->setSelection(0, 6);
    editor->editor()->insertPlainText("\nint typed;");
    testing::processEvents();
    EXPECT_EQ(editor->getRowString(2), "return \"s\";");
    EXPECT_EQ(colourAt(*editor, 2, 0), QColor(0, 0, 255));
    EXPECT_EQ(colourAt(*editor, 3, 0), QColor(0, 128, 0));
    // The typed text begins with "int", yet it gets no keyword colour: colours come from the
    // tokenized rows, and this row has no source among them.
    EXPECT_FALSE(colourAt(*editor, 1, 0).isValid()) << "a typed row is plain";
    editor->editor()->undo();
    testing::processEvents();
    EXPECT_EQ(editor->getRowString(1), "return \"s\";");
    EXPECT_EQ(colourAt(*editor, 1, 8), QColor(163, 21, 21));
    EXPECT_EQ(colourAt(*editor, 2, 8), QColor(0, 0, 255)); // int
}

TEST_F(TextView, ARowMarkerStaysWithItsRow)
{
    editor->setRowTokenizer(make<SampleTokenizer>().get());
    auto breakpoint = make<RowMarker>(RowMarker::STYLE_DOT, 0x80);
    // The low byte of the marker's number is the red part: 0x80 becomes (128, 0, 0).
    EXPECT_EQ(breakpoint->getColor(), Color(128, 0, 0));
    editor->addRowMarker(2, breakpoint.get());
    EXPECT_EQ(editor->getTextData()->getMarkedRows(), std::vector<int>{2});

    // A row typed above moves the marked row down, and the marker with it.
    editor->setSelection(1, 0);
    editor->editor()->insertPlainText("    // added\n");
    // Checked without running events first, so the marks have to move within the edit itself and
    // not at a later repaint.
    EXPECT_EQ(editor->getTextData()->getMarkedRows(), std::vector<int>{3});
    EXPECT_EQ(editor->getRowString(3), "    int n = 42;");
    EXPECT_EQ(QFileInfo(testing::screenshot(editor->getWidget(), "text-editor")).size() > 1000, true);

    // The row is the one the marker stands on now, 3, not the 2 it was added with.
    editor->removeRowMarker(3, breakpoint.get());
    EXPECT_TRUE(editor->getTextData()->getMarkedRows().empty());
    editor->addRowMarker(0, breakpoint.get());
    // One marker may stand on several rows. removeRowMarker takes it off a single row, while
    // removeMarker below clears it from both.
    editor->addRowMarker(4, breakpoint.get());
    // Brings the extra selections up to date before they are counted; the tint is kept there,
    // apart from the marks in the text data.
    editor->repaintMarkers();
    EXPECT_EQ(editor->editor()->extraSelections().size(), 2) << "marked rows are tinted";
    editor->removeMarker(breakpoint.get());
    EXPECT_TRUE(editor->getTextData()->getMarkedRows().empty());
    editor->repaintMarkers();
    EXPECT_TRUE(editor->editor()->extraSelections().isEmpty()) << "and lose the tint with the marker";
    editor->addRowMarker(99, breakpoint.get()); // no such row: nothing
    EXPECT_TRUE(editor->getTextData()->getMarkedRows().empty());
}

TEST_F(TextView, InsertedRowsAreReadOnlyAndNeverWritten)
{
    olv::testing::TempDir dir;
    editor->setText("one\r\ntwo\r\nthree\r\n");
    // Starts from an unmodified text, so that the check below shows that inserting read-only rows
    // does not count as a change.
    editor->setModified(false);
    // The comparison script "a0 2" then "d3 1": two rows shown at 0 and 1, row 4 marked.
    editor->insertReadOnlyRow(0, "old one");
    editor->insertReadOnlyRow(1, "old two");
    auto diff = make<RowMarker>(RowMarker::STYLE_BAR, 0x8000);
    // Row 3 of the script counts from 1, so it is row 2 of the text, and the two rows shown above
    // it push it down to 4, the row of "three".
    editor->addRowMarker(3 - 1 + 2, diff.get());
    EXPECT_TRUE(editor->hasInsertedRows());
    EXPECT_FALSE(editor->isModified());
    EXPECT_EQ(editor->getRowString(0), "old one");
    EXPECT_EQ(editor->getRowString(2), "one");
    EXPECT_EQ(editor->getTextData()->getMarkedRows(), std::vector<int>{4});
    EXPECT_EQ(editor->getRowString(4), "three");

    // Typing into a shown row changes nothing.
    editor->setSelection(1, 0);
    editor->getWidget()->setFocus();
    // Sends key events, the way a user types. insertPlainText, used in other tests, edits through
    // the cursor and would not test the same path.
    QTest::keyClicks(editor->editor(), "x");
    EXPECT_EQ(editor->getRowString(1), "old two");

    // The file has to hold the text alone, without the two shown rows, and with its CR LF line
    // ends as they were set.
    ASSERT_TRUE(editor->Write(dir.path("out.txt")));
    EXPECT_EQ(dir.read("out.txt"), "one\r\ntwo\r\nthree\r\n");

    editor->deleteInsertedRows();
    editor->removeAllMarkers();
    EXPECT_FALSE(editor->hasInsertedRows());
    EXPECT_EQ(editor->getText(), "one\r\ntwo\r\nthree\r\n");
    // Three lines and the empty row after the last line end.
    EXPECT_EQ(editor->getRowCount(), 4);
}

TEST_F(TextView, BytesThatAreNotUtf8GoBackAsTheyCame)
{
    olv::testing::TempDir dir;
    // 0xE9 with a line end after it, and 0xFF anywhere, cannot be UTF-8. The first is shown as
    // U+00E9, yet saving has to give back the single byte, not the two bytes of its UTF-8 form.
    const std::vector<std::uint8_t> latin1 = {'c', 'a', 'f', 0xE9, '\n', 0xFF, '\n'};
    dir.writeBytes("in.txt", latin1);
    ASSERT_TRUE(editor->load(dir.path("in.txt")));
    EXPECT_EQ(editor->getRowString(0), "caf\xc3\xa9");
    ASSERT_TRUE(editor->save(dir.path("out.txt")));
    EXPECT_EQ(readFileBytes(dir.path("out.txt")), latin1);
    EXPECT_FALSE(editor->load(dir.path("missing.txt")));
}

TEST_F(TextView, SelectionCaretAndModifiedState)
{
    struct Modified : Extends<Modified, Object, StateListener> {
        void stateChanged(Object*) override { ++changes; }
        int changes = 0;
    };
    auto listener = make<Modified>();
    editor->addStateListener(listener.get());
    editor->setText("alpha\nbeta\ngamma\n");
    // Taken after setText, so that whatever it reported stays out of the count below.
    const int changesBefore = listener->changes;
    // The arguments go row before column, while the Point of the caret holds the column as x and
    // the row as y: the end at row 2, column 3 is (3, 2).
    editor->setSelection(1, 1, 2, 3);
    EXPECT_EQ(editor->getSelectedText(), "eta\ngam");
    EXPECT_EQ(editor->getCaretPos(), (Point{3, 2}));
    editor->setSelection(50, 50); // clamped to the last row
    EXPECT_EQ(editor->getCaretPos().y, 3);

    editor->editor()->insertPlainText("z");
    EXPECT_TRUE(editor->isModified());
    editor->setModified(false);
    EXPECT_FALSE(editor->isModified());
    EXPECT_EQ(listener->changes - changesBefore, 2); // modified, then not
    // Clearing the modified state leaves the undo history alone, so the typed "z" can still be
    // undone. Cut is off because nothing is selected.
    EXPECT_EQ(editor->getCommandState(TextFileViewer::CMD_UNDO), STATE_ENABLED);
    EXPECT_EQ(editor->getCommandState(TextFileViewer::CMD_CUT), STATE_DISABLED);
    EXPECT_TRUE(editor->findNext("BETA", false, false));
    // The match lies above the caret, which was on row 3, and the caret ends up behind it: "beta"
    // fills columns 0 to 3 of row 1. The second argument asks for matching case, so "BETA" is not
    // found on the next call.
    EXPECT_EQ(editor->getCaretPos(), (Point{4, 1}));
    EXPECT_FALSE(editor->findNext("BETA", true, false));
}

TEST_F(TextView, PanesOnOneTextDataShowOneDocument)
{
    auto second = make<TextFileEditor>();
    editor->setText("shared\n");
    second->setTextData(editor->getTextData());
    second->editor()->moveCursor(QTextCursor::End);
    // Typed through the second pane only; the first has to see both the text and the modified
    // state, as they belong to the shared TextData.
    second->editor()->insertPlainText("more");
    EXPECT_EQ(editor->getText(), "shared\nmore");
    EXPECT_TRUE(editor->isModified());
}

// A tab advances to the next tab stop, one that starts on a stop included: "head\t1.2;" puts
// the "1" where the ninth character of a row stands, in every font and size the view is given.
TEST_F(TextView, ATabAdvancesToTheNextTabStop)
{
    // The x of the caret before a character. Both sides of each check come from the same view and
    // font, so no pixel width is written down and margins cancel out.
    const auto xOf = [&](int row, int column) {
        QTextCursor at(editor->getTextData()->document()->findBlockByNumber(row));
        at.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column);
        return editor->editor()->cursorRect(at).left();
    };
    editor->setText("head\t1.2;\n12345678x\n\tx\nabcd\tef\tg\n1234567812345678x\n");
    for (const char* family : {"Courier New", "Monospace", "DejaVu Sans Mono"})
        for (int size = 7; size <= 14; ++size) {
            SCOPED_TRACE(std::string(family) + " " + std::to_string(size));
            editor->editor()->setFont(Font(family, Font::PLAIN, size).toQFont());
            testing::processEvents();
            // "head" ends exactly on the stop at 4, so its tab must go on to 8 and not have zero
            // width. Next, a tab at the row's start reaches 4; last, "ef" ends at 10 and its tab
            // leads to 12.
            EXPECT_EQ(xOf(0, 5), xOf(1, 8));
            EXPECT_EQ(xOf(2, 1), xOf(1, 4));
            EXPECT_EQ(xOf(3, 8), xOf(4, 12));
        }
}

} // namespace
} // namespace olv::ui
