/*
 * Shows and edits plain text with a margin for row markers and line numbers. The text lives in a
 * TextData, which owns a QTextDocument that several editors can show at once; the viewer passes
 * most calls on to it or to its editor widget. TextData keeps marks and tokenizer origins by row
 * number and moves both whenever the document reports an edit. Colouring is lazy: rows are
 * coloured shortly before they are painted, and each block's user state records the colouring
 * round it was done in. Replacing the whole text, or calling recolour, starts a new round.
 */
#include "platform/ui/TextFileViewer.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/Throwable.h"
#include "platform/runtime/Utf8.h"
#include "platform/ui/DlgFind.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RowTokenizerAdapter.h"

#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

namespace olv::ui {

namespace {

// Rows coloured around the rows on screen: a screen before and one after, so scrolling meets
// coloured rows; a pane not laid out yet counts this many rows a screen.
constexpr int kMinScreenRows = 40;
// Rows of one edit coloured at once; the rest of a large paste is coloured when shown.
constexpr int kEditColourRows = 200;

// A class without a case here gets an empty format, which spanFormats leaves out.
QTextCharFormat makeFormat(TokenClass c)
{
    QTextCharFormat f;
    switch (c) {
    case TokenClass::Keyword:
        f.setForeground(QColor(0, 0, 255));
        f.setFontWeight(QFont::Bold);
        break;
    case TokenClass::Operator:
        f.setForeground(QColor(128, 0, 0));
        break;
    case TokenClass::String:
        f.setForeground(QColor(163, 21, 21));
        break;
    case TokenClass::Number:
        f.setForeground(QColor(9, 134, 88));
        break;
    case TokenClass::Comment:
        f.setForeground(QColor(0, 128, 0));
        f.setFontItalic(true);
        break;
    case TokenClass::Preprocessor:
        f.setForeground(QColor(128, 0, 128));
        break;
    case TokenClass::Error:
        f.setForeground(QColor(255, 0, 0));
        f.setFontUnderline(true);
        break;
    default:
        break;
    }
    return f;
}

const QTextCharFormat& formatFor(TokenClass c)
{
    // The table is built once, at the first call, and indexed by the class's number, so token
    // classes must lie between 0 and kTokenClassCount - 1.
    static const std::array<QTextCharFormat, kTokenClassCount> formats = [] {
        std::array<QTextCharFormat, kTokenClassCount> all;
        for (int i = 0; i < kTokenClassCount; ++i)
            all[static_cast<std::size_t>(i)] = makeFormat(static_cast<TokenClass>(i));
        return all;
    }();
    return formats[static_cast<std::size_t>(c)];
}

// Characters of a row up to a byte offset of its UTF-8 text.
int charsBefore(const String& row, int bytes)
{
    // The result counts UTF-16 units, as text layouts do: in "é=1" byte offset 2 gives 1, since é
    // takes two bytes but one unit.
    bytes = std::clamp(bytes, 0, row.length());
    return static_cast<int>(QString::fromUtf8(row.data(), bytes).size());
}

// The formats of a row's token spans; in a row of ASCII alone bytes and characters agree.
QList<QTextLayout::FormatRange> spanFormats(const String& row, bool ascii,
                                            const std::vector<TokenSpan>& spans)
{
    QList<QTextLayout::FormatRange> ranges;
    ranges.reserve(static_cast<qsizetype>(spans.size()));
    for (const TokenSpan& span : spans) {
        const QTextCharFormat& format = formatFor(span.tokenClass);
        if (format.isEmpty() || span.length <= 0 || span.column < 0 || span.column >= row.length())
            continue;
        // The length is cut to what the row has left before it is added, so an oversized length
        // cannot overflow: column 4 and length 100 in a row of 10 bytes end at 10.
        const int end = span.column + std::min(span.length, row.length() - span.column);
        const int from = ascii ? span.column : charsBefore(row, span.column);
        const int to = ascii ? end : charsBefore(row, end);
        if (to > from)
            ranges.push_back({from, to - from, format});
    }
    return ranges;
}

} // namespace

// The plain-text editor with a margin for row markers (and line numbers when the options
// ask for them); rows marked read-only refuse changes.
class EditorWidget : public QPlainTextEdit {
public:
    // Lies beside the viewport, in the strip that setViewportMargins leaves free. Width and
    // painting are left to the editor, which knows the row geometry and the marks.
    class Margin : public QWidget {
    public:
        explicit Margin(EditorWidget* editor) : QWidget(editor), m_editor(editor) {}
        QSize sizeHint() const override { return QSize(m_editor->marginWidth(), 0); }

    protected:
        void paintEvent(QPaintEvent* event) override { m_editor->paintMargin(event); }

    private:
        EditorWidget* m_editor;
    };

    EditorWidget() : m_margin(new Margin(this))
    {
        // Without wrapping a row is one line, so the vertical scroll bar's value, counted in
        // lines, is also the top row's number; getTopRow and setTopRow rely on it.
        setLineWrapMode(QPlainTextEdit::NoWrap);
        connect(this, &QPlainTextEdit::blockCountChanged, [this] { updateMarginWidth(); });
        connect(this, &QPlainTextEdit::updateRequest, [this](const QRect& rect, int dy) {
            // A nonzero dy means that the text was scrolled by that many pixels, so the margin's
            // picture is moved along; otherwise only the strip beside the changed area is painted
            // again.
            if (dy)
                m_margin->scroll(0, dy);
            else
                m_margin->update(0, rect.y(), m_margin->width(), rect.height());
            if (rect.contains(viewport()->rect()))
                updateMarginWidth();
            // Backgrounds are worked out for rows on screen only, so they have to be looked at
            // again whenever the view moves or changes.
            updateRowBackgrounds();
        });
        // Rows about to come on screen are coloured before the paint that shows them.
        connect(verticalScrollBar(), &QScrollBar::valueChanged, [this] { colourShownRows(); });
        updateMarginWidth();
    }

    // The document's text and marks when it is a TextData's; none for a document of its own.
    void setTextData(TextData* data) { m_data = data; }

    int screenRows() const
    {
        const int line = std::max(fontMetrics().lineSpacing(), 1);
        // The extra row stands for one cut off at the bottom. A viewport 600 pixels high with
        // lines of 15 gives 41; one 300 high gives 21, raised to 40.
        return std::max(viewport()->height() / line + 1, kMinScreenRows);
    }

    // Colours the rows on screen and a screen's worth either side.
    void colourShownRows()
    {
        if (!m_data)
            return;
        const int screen = screenRows();
        QTextBlock first = firstVisibleBlock();
        if (!first.isValid())
            first = document()->firstBlock();
        // Goes back one screen, or to the first row if that is nearer. With row 100 on top and 41
        // rows a screen, rows 59 to 181 are covered; with row 10 on top, rows 0 to 122.
        for (int i = 0; i < screen && first.previous().isValid(); ++i)
            first = first.previous();
        m_data->colourRows(first, 3 * screen);
    }

    // Tab stops every `columns` characters of the editor's font, followed through font and
    // document changes (the stops are an option of the document shown).
    void setTabColumns(int columns)
    {
        m_tabColumns = columns;
        updateTabStops();
    }
    void updateTabStops()
    {
        // The exact advance: a rounded one puts the stops off the character grid, and a tab
        // that starts a hair before its stop then gets no width at all.
        const qreal advance = QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' '));
        // A font that reports no width for a space leaves the former stops in place.
        if (advance > 0)
            setTabStopDistance(advance * m_tabColumns);
    }

    void setShowLineNumbers(bool on)
    {
        m_lineNumbers = on;
        updateMarginWidth();
    }
    void setLeftMargin(int pixels)
    {
        m_leftMargin = std::max(pixels, 0);
        updateMarginWidth();
    }

    int marginWidth() const
    {
        // 16 pixels for the marker symbols, then the left margin and, if wanted, the numbers. With
        // a left margin of 4, 250 rows and digits 8 pixels wide this makes 16 + 4 + 3 * 8 + 6 =
        // 50.
        int width = 16 + m_leftMargin;
        if (m_lineNumbers) {
            const int digits = static_cast<int>(QString::number(std::max(1, blockCount())).size());
            width += fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits + 6;
        }
        return width;
    }

    // Margins set again lay the viewport out again, which can show the scroll bar at once: only
    // when the width changed.
    void updateMarginWidth()
    {
        const int width = marginWidth();
        if (width == m_appliedMargin)
            return;
        // Noted before the margins are set, so that a call coming back here during the new layout
        // finds nothing to do.
        m_appliedMargin = width;
        setViewportMargins(width, 0, 0, 0);
    }

    // A change of the viewport's width lays out every row again. A text that will need the
    // scroll bar gets it before the text arrives, not after, while the old text is still there.
    void prepareForRows(int rows)
    {
        // screenRows is never below kMinScreenRows, so a text of 40 rows or fewer never holds the
        // scroll bar on.
        if (rows > screenRows() && verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded &&
            !verticalScrollBar()->isVisible() && isVisible()) {
            setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            m_scrollBarHeld = true;
        }
    }
    void rowsArrived()
    {
        // Only a policy that prepareForRows changed is put back; a policy set by others stays.
        if (m_scrollBarHeld)
            setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_scrollBarHeld = false;
    }

    void decorationChanged()
    {
        // Nothing the view can hold: the backgrounds are set again, to none when no marker is
        // left (an empty list would read as "unchanged" and keep the old ones).
        m_lastBackgrounds = {{-1, 0}};
        updateRowBackgrounds();
        m_margin->update();
        viewport()->update();
    }

    // Marked rows get their marker's colour, lightened, as background; only rows on screen
    // are looked at.
    void updateRowBackgrounds()
    {
        QList<QTextEdit::ExtraSelection> selections;
        std::vector<std::pair<int, QRgb>> key;
        for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
            if (blockBoundingGeometry(block).translated(contentOffset()).top() > viewport()->height())
                break;
            const TextData::RowMarks* d = m_data ? m_data->marksOf(block.blockNumber()) : nullptr;
            if (!d || d->markers.empty())
                continue;
            // The marker added last gives the row its background.
            const Color c = d->markers.back()->getColor();
            // A quarter of the marker's colour over white keeps the text readable.
            const QColor tint((c.getRed() + 3 * 255) / 4, (c.getGreen() + 3 * 255) / 4,
                              (c.getBlue() + 3 * 255) / 4);
            QTextEdit::ExtraSelection s;
            s.format.setBackground(tint);
            // Carries the colour to the right edge of the viewport, past the end of the row's
            // text.
            s.format.setProperty(QTextFormat::FullWidthSelection, true);
            s.cursor = QTextCursor(block);
            selections.push_back(s);
            key.emplace_back(block.blockNumber(), tint.rgb());
        }
        // setExtraSelections asks for a repaint, which leads back here through updateRequest;
        // without this comparison the two could keep triggering each other.
        if (key == m_lastBackgrounds)
            return;
        m_lastBackgrounds = key;
        setExtraSelections(selections);
    }

    void paintMargin(QPaintEvent* event)
    {
        QPainter painter(m_margin);
        painter.fillRect(event->rect(), palette().window());
        painter.setRenderHint(QPainter::Antialiasing);
        for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
            const QRectF box = blockBoundingGeometry(block).translated(contentOffset());
            // Rows come from top to bottom, so the first one below the area to paint ends the
            // loop.
            if (box.top() > event->rect().bottom())
                break;
            if (!block.isVisible() || box.bottom() < event->rect().top())
                continue;
            const int top = static_cast<int>(box.top());
            const int h = static_cast<int>(box.height());
            if (m_lineNumbers) {
                painter.setPen(palette().color(QPalette::PlaceholderText));
                // Numbers are right-aligned between the marker strip and the left margin, counting
                // from 1 while block numbers count from 0.
                painter.drawText(16, top, m_margin->width() - 16 - m_leftMargin - 2, h, Qt::AlignRight,
                                 QString::number(block.blockNumber() + 1));
            }
            const TextData::RowMarks* d = m_data ? m_data->marksOf(block.blockNumber()) : nullptr;
            if (!d)
                continue;
            // Markers of one row are drawn over each other in the order they were added, so the
            // last one is on top.
            for (RowMarker* marker : d->markers) {
                const Color c = marker->getColor();
                painter.setBrush(QColor(c.getRed(), c.getGreen(), c.getBlue()));
                painter.setPen(Qt::NoPen);
                const int size = std::min(h, 12);
                // Centres the symbol in the row: with a height of 18 the size is 12 and the symbol
                // starts 3 pixels below the row's top.
                const int y = top + (h - size) / 2;
                switch (marker->getStyle()) {
                case RowMarker::STYLE_DOT:
                    painter.drawEllipse(QRect(2, y, size, size));
                    break;
                case RowMarker::STYLE_POINTER: {
                    const QPointF arrow[] = {
                        {2.0, double(y)}, {2.0 + size, y + size / 2.0}, {2.0, double(y + size)}};
                    painter.drawPolygon(arrow, 3);
                    break;
                }
                // Other styles become a bar 4 pixels wide over the full height of the row, so that
                // bars of adjoining rows join up.
                default:
                    painter.drawRect(QRect(2, top, 4, h));
                    break;
                }
            }
        }
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // Rows already done in the current round are skipped, so repeated paints cost little. This
        // has to come before the base class draws the text.
        colourShownRows();
        QPlainTextEdit::paintEvent(event);
    }

    void changeEvent(QEvent* event) override
    {
        QPlainTextEdit::changeEvent(event);
        // The stops are kept in pixels, so a new font needs them computed again from m_tabColumns.
        if (event->type() == QEvent::FontChange)
            updateTabStops();
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QPlainTextEdit::resizeEvent(event);
        const QRect r = contentsRect();
        // The viewport's margin only leaves the space free; the margin widget has to be fitted
        // into it after each resize.
        m_margin->setGeometry(QRect(r.left(), r.top(), marginWidth(), r.height()));
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // Keys that only move the caret, select or copy still work on a read-only row. An editor
        // that is read-only as a whole leaves the decision to the base class.
        if (!isReadOnly() && touchesReadOnlyRow() && changesText(event))
            return;
        QPlainTextEdit::keyPressEvent(event);
    }

    // Pasted and dropped text both arrive here, whichever way the paste was started.
    void insertFromMimeData(const QMimeData* source) override
    {
        if (!touchesReadOnlyRow())
            QPlainTextEdit::insertFromMimeData(source);
    }

private:
    bool touchesReadOnlyRow() const
    {
        // Without a selection both ends are the caret. Both end rows count, so a selection that
        // stops at column 0 of a read-only row touches it as well.
        const QTextCursor c = textCursor();
        return m_data && m_data->hasReadOnlyRowIn(document()->findBlock(c.selectionStart()).blockNumber(),
                                                  document()->findBlock(c.selectionEnd()).blockNumber());
    }
    static bool changesText(QKeyEvent* event)
    {
        // Shortcuts are tested before the key's text, so that Copy and Select All are let through
        // whatever text the key event carries.
        if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll))
            return false;
        if (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste) ||
            event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))
            return true;
        switch (event->key()) {
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            return true;
        default:
            // Arrow keys and the like carry no printable text and so count as changing nothing.
            return !event->text().isEmpty() && event->text().at(0).isPrint();
        }
    }

    Margin* m_margin;
    // Not owned; detachView sets it back to null before the editor gets another document.
    TextData* m_data = nullptr;
    // No real width is -1, so the first updateMarginWidth always sets the margins.
    int m_appliedMargin = -1;
    bool m_scrollBarHeld = false;
    bool m_lineNumbers = false;
    int m_tabColumns = 4;
    int m_leftMargin = 4;
    // Row number and tint of the backgrounds set last, compared to avoid setting the same ones
    // again.
    std::vector<std::pair<int, QRgb>> m_lastBackgrounds;
};

void TextViewerOptions::declareFields(ObjectFields& fields)
{
    fields.addInteger("m_nTabSize", &TextViewerOptions::m_nTabSize);
    fields.addInteger("m_nLeftMargin", &TextViewerOptions::m_nLeftMargin);
    fields.addBoolean("m_bLineNumbers", &TextViewerOptions::m_bLineNumbers);
    fields.addBoolean("m_bAutoIndent", &TextViewerOptions::m_bAutoIndent);
}

TextData::TextData() : m_document(new QTextDocument)
{
    // QPlainTextEdit accepts only documents with this kind of layout, so it is in place before a
    // view can be attached.
    m_document->setDocumentLayout(new QPlainTextDocumentLayout(m_document));
    // Every change of the text, typed, undone or made by the methods below, passes through
    // rowsEdited, which keeps m_marks and m_origins in step with the rows.
    QObject::connect(m_document, &QTextDocument::contentsChange,
                     [this](int position, int, int added) { rowsEdited(position, added); });
}

TextData::~TextData()
{
    delete m_document;
}

void TextData::decorationChanged()
{
    // Views are held as QPointers, which turn null when Qt destroys an editor, hence the check.
    for (const QPointer<EditorWidget>& view : m_views)
        if (view)
            view->decorationChanged();
}

void TextData::attachView(EditorWidget* view)
{
    // Whether the editor may change the text is the editor's own setting, so it is carried over
    // the change of document.
    const bool readOnly = view->isReadOnly();
    view->setDocument(m_document);
    view->setReadOnly(readOnly);
    // Has to come before the colouring below, which does nothing in an editor without data.
    view->setTextData(this);
    view->updateTabStops();
    std::erase_if(m_views, [](const QPointer<EditorWidget>& v) { return v.isNull(); });
    m_views.emplace_back(view);
    view->colourShownRows();
    view->decorationChanged();
}

void TextData::detachView(EditorWidget* view)
{
    // Entries of destroyed editors go as well, so the last entry used below is not null.
    std::erase_if(m_views, [&](const QPointer<EditorWidget>& v) { return v.isNull() || v == view; });
    if (view) {
        const bool readOnly = view->isReadOnly();
        // Cleared first, so that nothing run by the change of document looks up marks here for
        // rows of another text.
        view->setTextData(nullptr);
        view->setDocument(nullptr); // back to a document of its own
        view->setReadOnly(readOnly);
        view->updateTabStops();
    }
    // The document's layout answers to one view: hand it to a pane that stays.
    if (!m_views.empty()) {
        EditorWidget* other = m_views.back();
        // Setting the document, even the same one, resets caret and scroll position, so both are
        // noted and put back.
        const int position = other->textCursor().position();
        const int top = other->verticalScrollBar()->value();
        const bool readOnly = other->isReadOnly();
        other->setDocument(m_document);
        other->setReadOnly(readOnly);
        QTextCursor c(m_document);
        // characterCount includes the separator that ends the last row, so the last valid caret
        // position is one less.
        c.setPosition(std::min(position, m_document->characterCount() - 1));
        other->setTextCursor(c);
        other->verticalScrollBar()->setValue(top);
    }
}

// Common end of setRowTokenizer and setBytes. Both set their source of colours first, because the
// recolouring here already reads it. `rows` only helps to foresee the scroll bar.
void TextData::replaceText(const QString& text, int rows)
{
    for (const QPointer<EditorWidget>& view : m_views)
        if (view)
            view->prepareForRows(rows);
    // One step for the whole text: the rows' marks and origins start afresh, not row by row.
    m_replacing = true;
    m_document->setPlainText(text);
    m_replacing = false;
    for (const QPointer<EditorWidget>& view : m_views)
        if (view)
            view->rowsArrived();
    // rowsEdited did not follow this change, so the count it compares the next edit with is set
    // here.
    m_blockCount = m_document->blockCount();
    // Cleared before recolour, since a leftover read-only mark would turn a row of the new text
    // grey.
    m_marks.clear();
    m_origins.reset();
    m_document->setModified(false);
    recolour();
    decorationChanged();
}

void TextData::setRowTokenizer(IRowTokenizer* tokenizer)
{
    m_tokenizer = tokenizer;
    std::string bytes;
    // No tokenizer means no rows, which leaves the document with its one empty row.
    const int rows = tokenizer ? tokenizer->getRowCount() : 0;
    bytes.reserve(tokenizer ? tokenizer->getTextSizeHint() : 0);
    for (int r = 0; r < rows; ++r) {
        // Line feeds go between rows only, so rows "a" and "b" become "a\nb", two blocks numbered
        // like the tokenizer's rows. A row holding a line feed itself would become two blocks and
        // shift the numbers after it.
        if (r)
            bytes += '\n';
        bytes += tokenizer->getRowString(r).str();
    }
    replaceText(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())), rows);
}

void TextData::setBytes(std::span<const std::uint8_t> bytes)
{
    // Plain bytes come without token spans, so the text is shown uncoloured.
    m_tokenizer.reset();
    // Bytes that are not valid UTF-8 are read as Latin-1, where each byte is one character.
    // getBytes uses the same flag to encode the text again.
    m_latin1 = !isValidUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    const auto* chars = reinterpret_cast<const char*>(bytes.data());
    const auto size = static_cast<qsizetype>(bytes.size());
    QString text = m_latin1 ? QString::fromLatin1(chars, size) : QString::fromUtf8(chars, size);
    // One CRLF anywhere decides the line end for all rows that getBytes writes. The document
    // itself holds plain line feeds.
    m_crlf = text.contains(QLatin1String("\r\n"));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    replaceText(text, static_cast<int>(text.count(QLatin1Char('\n'))) + 1);
}

// Turns a change in characters into one in rows: the row it starts in, how many rows follow it in
// the new text, and how many went away. Marks and origins are then moved by the same edit, so they
// stay aligned with each other.
void TextData::rowsEdited(int position, int added)
{
    if (m_replacing)
        return;
    const int count = m_document->blockCount();
    // Qt can report a range that reaches past the last valid position, so both ends are clamped
    // before blocks are looked up.
    const int last = std::max(m_document->characterCount() - 1, 0);
    const QTextBlock start = m_document->findBlock(std::clamp(position, 0, last));
    const QTextBlock end = m_document->findBlock(std::clamp(position + added, 0, last));
    RowEdit edit;
    edit.row = start.blockNumber();
    edit.added = std::max(end.blockNumber() - edit.row, 0);
    // Enter pressed inside row 5 gives added 1 and one block more, so removed is 0. Deleting from
    // row 3 into row 5 gives added 0 and two blocks fewer, so removed is 2.
    edit.removed = edit.added - (count - m_blockCount);
    if (edit.removed < 0) { // more rows than the added text holds: count them as added
        edit.added -= edit.removed;
        edit.removed = 0;
    }
    // True when the change begins at the start of a row and ends at the start of one, as when
    // "x\n" is inserted at column 0: the row that was there is moved, not altered.
    edit.wholeRows = start.position() == position && end.position() == position + added;
    m_blockCount = count;
    m_origins.apply(edit);
    applyRowEdit(m_marks, edit);
    // The rows the edit wrote: the first ones coloured now (they are where the caret is), the
    // rest of a large paste when shown.
    QTextBlock block = start;
    // Includes the starting row itself, so added + 1 rows are visited.
    for (int i = 0; i <= edit.added && block.isValid(); ++i, block = block.next()) {
        if (i < kEditColourRows)
            colourRow(block);
        else
            block.setUserState(-1);
    }
}

void TextData::colourRows(QTextBlock block, int count)
{
    // The layout's repaint requests are left out: the rows are coloured just before a paint.
    const QSignalBlocker quiet(m_document->documentLayout());
    // A block whose user state equals m_colouring was done in this round and is left alone.
    for (int i = 0; i < count && block.isValid(); ++i, block = block.next())
        if (block.userState() != m_colouring)
            colourRow(block);
}

// Gives one row its formats: grey italics for a read-only row, token colours for a row still equal
// to its tokenizer row, and none otherwise. Formats go into the block's layout rather than the
// text, so colouring is neither an undo step nor a modification.
void TextData::colourRow(QTextBlock block)
{
    const int row = block.blockNumber();
    QList<QTextLayout::FormatRange> ranges;
    const RowMarks* marks = marksOf(row);
    IRowTokenizer* tokenizer = m_tokenizer.get();
    // Edits shift rows, so the row number here may differ from the tokenizer's; m_origins
    // translates it, and a negative result means the row has no source.
    const int source = m_origins.sourceOf(row);
    if (marks && marks->readOnly) {
        QTextCharFormat grey;
        grey.setForeground(QColor(110, 110, 110));
        grey.setFontItalic(true);
        // A block's length counts its closing separator, which takes no format.
        ranges.push_back({0, static_cast<int>(block.length()) - 1, grey});
    } else if (tokenizer && source >= 0 && source < tokenizer->getRowCount()) {
        // Rows typed or changed since keep no colours: their text is no longer the tokenizer's.
        const String text = tokenizer->getRowString(source);
        const QString shown = block.text();
        // UTF-8 needs as many bytes as UTF-16 needs units only when all characters are ASCII, so
        // equal sizes tell spanFormats that byte columns can be used directly.
        if (toQString(text) == shown)
            ranges = spanFormats(text, shown.size() == text.length(), tokenizer->getRowSpans(source));
    }
    QTextLayout* layout = block.layout();
    // Rows that had no formats and get none are not marked dirty, which saves laying them out
    // again.
    if (!ranges.isEmpty() || !layout->formats().isEmpty()) {
        layout->setFormats(ranges);
        m_document->markContentsDirty(block.position(), block.length());
    }
    // Set for uncoloured rows too, or they would be looked at again at each paint.
    block.setUserState(m_colouring);
}

void TextData::recolour()
{
    // Makes every row out of date at once without visiting any of them.
    ++m_colouring;
    bool shown = false;
    for (const QPointer<EditorWidget>& view : m_views)
        if (view) {
            view->colourShownRows();
            shown = true;
        }
    // With no view attached the first 80 rows are coloured, ready for one that comes later.
    if (!shown)
        colourRows(m_document->firstBlock(), 2 * kMinScreenRows);
}

// Only rows with something to show have an entry, so null is the usual answer.
const TextData::RowMarks* TextData::marksOf(int row) const
{
    const auto it = m_marks.find(row);
    return it == m_marks.end() ? nullptr : &it->second;
}

bool TextData::hasReadOnlyRowIn(int firstRow, int lastRow) const
{
    // Jumps to the first marked row at or after firstRow; both ends count. With marks on rows 3
    // and 9, asking for 4 to 8 lands on 9 and ends at once.
    for (auto it = m_marks.lower_bound(firstRow); it != m_marks.end() && it->first <= lastRow; ++it)
        if (it->second.readOnly)
            return true;
    return false;
}

std::vector<std::uint8_t> TextData::getBytes() const
{
    // Inserted read-only rows are on show only: they never reach the file.
    QString text;
    bool first = true;
    const QString lineEnd = m_crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    int row = 0;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next(), ++row) {
        if (isRowReadOnly(row))
            continue;
        // The line end is written before each row but the first one kept, so a skipped row leaves
        // no blank line: "a", a read-only row and "b" give "a\nb".
        if (!first)
            text += lineEnd;
        text += block.text();
        first = false;
    }
    const QByteArray b = m_latin1 ? text.toLatin1() : text.toUtf8();
    return {b.begin(), b.end()};
}

void TextData::setText(const String& text)
{
    // Takes the same way as a file's bytes, so the encoding and line end used by getBytes are
    // decided anew.
    setBytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

String TextData::getText() const
{
    const auto bytes = getBytes();
    return String(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

int TextData::getRowCount() const
{
    // Counts inserted read-only rows too, unlike getText, so row numbers here are those on screen.
    return m_document->blockCount();
}

String TextData::getRowString(int row) const
{
    const QTextBlock block = m_document->findBlockByNumber(row);
    return block.isValid() ? fromQString(block.text()) : String();
}

void TextData::addRowMarker(int row, RowMarker* marker)
{
    if (!marker || row < 0 || row >= m_document->blockCount())
        return;
    std::vector<RowMarker*>& markers = m_marks[row].markers;
    // Adding the same marker to a row twice has no further effect, and its place in the drawing
    // order stays.
    if (std::find(markers.begin(), markers.end(), marker) == markers.end())
        markers.push_back(marker);
    m_markers.emplace(marker);
    decorationChanged();
}

void TextData::removeRowMarker(int row, RowMarker* marker)
{
    if (const auto it = m_marks.find(row); it != m_marks.end()) {
        std::erase(it->second.markers, marker);
        // An entry goes once it holds neither markers nor the read-only flag.
        if (it->second.markers.empty() && !it->second.readOnly)
            m_marks.erase(it);
    }
    decorationChanged();
}

void TextData::removeMarker(RowMarker* marker)
{
    for (auto it = m_marks.begin(); it != m_marks.end();) {
        std::erase(it->second.markers, marker);
        // erase answers the entry after the removed one, so the walk goes on without touching a
        // dead iterator.
        it = it->second.markers.empty() && !it->second.readOnly ? m_marks.erase(it) : std::next(it);
    }
    decorationChanged();
}

void TextData::removeAllMarkers()
{
    for (auto it = m_marks.begin(); it != m_marks.end();) {
        it->second.markers.clear();
        // Read-only rows lose their markers but keep their entry, which is all that tells them
        // from the file's own rows.
        it = it->second.readOnly ? std::next(it) : m_marks.erase(it);
    }
    decorationChanged();
}

std::vector<RowMarker*> TextData::getRowMarkers(int row) const
{
    const RowMarks* d = marksOf(row);
    return d ? d->markers : std::vector<RowMarker*>{};
}

std::vector<int> TextData::getMarkedRows() const
{
    std::vector<int> rows;
    for (const auto& [row, marks] : m_marks)
        if (!marks.markers.empty())
            rows.push_back(row);
    return rows;
}

// Puts a row on show that is not part of the text: getBytes leaves it out, and the modified flag
// and undo setting are the same afterwards as before.
void TextData::insertReadOnlyRow(int row, const String& text)
{
    const bool modified = m_document->isModified();
    const bool undo = m_document->isUndoRedoEnabled();
    m_document->setUndoRedoEnabled(false); // shown rows are no edit to undo
    int target = std::max(row, 0);
    if (target < m_document->blockCount()) {
        // The row goes in above the one there, which moves down with its marks.
        QTextCursor c(m_document->findBlockByNumber(target));
        c.insertText(toQString(text) + QLatin1Char('\n'));
    } else {
        QTextCursor c(m_document);
        c.movePosition(QTextCursor::End);
        c.insertText(QLatin1Char('\n') + toQString(text));
        // A row beyond the end becomes the new last one: in a text of 3 rows, row 10 ends up as
        // row 3.
        target = m_document->blockCount() - 1;
    }
    // Set only after the insertion, during which rowsEdited moved the existing marks; set earlier,
    // this one would have been moved too.
    m_marks[target] = RowMarks{true, {}};
    m_document->setUndoRedoEnabled(undo);
    m_document->setModified(modified);
    // The insertion already coloured the row, but before it was marked read-only.
    colourRow(m_document->findBlockByNumber(target));
    decorationChanged();
}

bool TextData::hasInsertedRows() const
{
    return std::any_of(m_marks.begin(), m_marks.end(),
                       [](const auto& entry) { return entry.second.readOnly; });
}

void TextData::deleteInsertedRows()
{
    const bool modified = m_document->isModified();
    const bool undo = m_document->isUndoRedoEnabled();
    m_document->setUndoRedoEnabled(false);
    std::vector<int> rows;
    for (const auto& [row, marks] : m_marks)
        if (marks.readOnly)
            rows.push_back(row);
    // From the last up, so that the rows still to remove keep their numbers; each removal
    // takes the row's marks with it.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const QTextBlock block = m_document->findBlockByNumber(*it);
        if (!block.isValid())
            continue;
        QTextCursor c(m_document);
        if (const QTextBlock previous = block.previous(); previous.isValid()) {
            // Selects from the previous row's separator to the end of this row. In rows "ab", "X",
            // "cd" that is positions 2 to 4, and "ab", "cd" remain.
            c.setPosition(previous.position() + previous.length() - 1);
            c.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        } else if (block.next().isValid()) {
            // The first row has no separator before it, so the one after it is taken instead.
            c.setPosition(block.position());
            c.setPosition(block.next().position(), QTextCursor::KeepAnchor);
        } else {
            c.setPosition(block.position());
            c.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
            m_marks.erase(*it); // the one row left stays, emptied
        }
        c.removeSelectedText();
    }
    m_document->setUndoRedoEnabled(undo);
    m_document->setModified(modified);
    recolour();
    decorationChanged();
}

bool TextData::isRowReadOnly(int row) const
{
    const RowMarks* d = marksOf(row);
    return d && d->readOnly;
}

TextFileViewer::TextFileViewer() : m_editor(new EditorWidget)
{
    m_editor->setReadOnly(true);
    // Reports each switch of the modified flag, also one caused by another viewer of the same
    // data. The viewer is kept alive because a listener may let go of it.
    QObject::connect(m_editor, &QPlainTextEdit::modificationChanged, [this](bool) {
        const Ref<Object> keep = keepAlive(this);
        m_stateListeners.forEach([&](StateListener& l) { l.stateChanged(eventSource()); });
    });
    setWidget(m_editor);
    for (QScrollBar* bar : {m_editor->verticalScrollBar(), m_editor->horizontalScrollBar()})
        QObject::connect(bar, &QScrollBar::valueChanged, [this](int) { scrolled(); });
    attach(make<TextData>().get());
    applyOptions();
}

int TextFileViewer::getScrollLeftColumn()
{
    const int charWidth = std::max(FontMetrics(m_editor->font()).getAverageCharWidth(), 1);
    // The horizontal scroll bar counts pixels: a value of 70 with characters 7 wide is column 10.
    // scrollTo multiplies by the same width.
    return m_editor->horizontalScrollBar()->value() / charWidth;
}

void TextFileViewer::scrollTo(int topRow, int leftColumn)
{
    const int charWidth = std::max(FontMetrics(m_editor->font()).getAverageCharWidth(), 1);
    // Setting a scroll bar calls scrolled() at once; the flag stops it from telling the container,
    // which would otherwise get its own request back as news.
    m_scrollingTo = true;
    setTopRow(topRow);
    m_editor->horizontalScrollBar()->setValue(std::max(leftColumn, 0) * charWidth);
    m_scrollingTo = false;
}

void TextFileViewer::scrolled()
{
    if (m_scrollingTo)
        return;
    if (IScrollContainer* container = m_scrollContainer.get()) {
        const Ref<Object> keep = keepAlive(this);
        container->paneScrolled(this, getTopRow(), getScrollLeftColumn());
    }
}

TextFileViewer::~TextFileViewer()
{
    // Lets the data hand its document to another view, if one is left.
    if (m_data)
        m_data->detachView(m_editor);
}

QPlainTextEdit* TextFileViewer::editor() const
{
    return m_editor;
}

TextViewerOptions* TextFileViewer::getGlobalOptions()
{
    // One set of options for all viewers, made at the first call. A change in it reaches a viewer
    // only when that viewer's applyOptions runs.
    static const Ref<TextViewerOptions> options = make<TextViewerOptions>();
    return options.get();
}

void TextFileViewer::applyOptions()
{
    const TextViewerOptions* o = getGlobalOptions();
    m_editor->setFont(Font("Courier New", Font::PLAIN, 10).toQFont());
    m_editor->setTabColumns(std::clamp(o->m_nTabSize, 1, 16));
    m_editor->setShowLineNumbers(o->m_bLineNumbers);
    m_editor->setLeftMargin(o->m_nLeftMargin);
}

void TextFileViewer::attach(TextData* data)
{
    // The old data (and its document) stays until the editor has let go of it.
    const Ref<TextData> previous = m_data;
    // `data` must not be null; setTextData puts an empty one in place of null before it gets here.
    m_data = data;
    if (previous)
        previous->detachView(m_editor);
    data->attachView(m_editor);
}

void TextFileViewer::setTextData(TextData* data)
{
    // m_data is thus always set, which the methods below count on. A new TextData lives until the
    // end of this statement, when attach has already stored it.
    attach(data ? data : make<TextData>().get());
}

void TextFileViewer::setRowTokenizer(IRowTokenizer* tokenizer)
{
    m_data->setRowTokenizer(tokenizer);
}

void TextFileViewer::setRowTokenizer(RowTokenizer* rows)
{
    // Null is passed on and empties the text.
    setRowTokenizer(rows ? make<RowTokenizerAdapter>(rows).get() : nullptr);
}

void TextFileViewer::setText(const String& text)
{
    m_data->setText(text);
}

String TextFileViewer::getText() const
{
    return m_data->getText();
}

int TextFileViewer::getRowCount() const
{
    return m_data->getRowCount();
}

String TextFileViewer::getRowString(int row) const
{
    return m_data->getRowString(row);
}

void TextFileViewer::setSelection(int row, int column)
{
    setSelection(row, column, row, column);
}

// Positions outside the text are moved to the nearest valid one: row 99 of 10 becomes row 9, and
// column 50 in "abc" becomes 3. The first position is the anchor and the second the caret, so the
// pair may run backwards.
void TextFileViewer::setSelection(int row1, int column1, int row2, int column2)
{
    QTextDocument* doc = m_data->document();
    auto position = [&](int row, int column) {
        const QTextBlock block = doc->findBlockByNumber(std::clamp(row, 0, doc->blockCount() - 1));
        return block.position() + std::clamp(column, 0, static_cast<int>(block.length()) - 1);
    };
    QTextCursor c(doc);
    c.setPosition(position(row1, column1));
    c.setPosition(position(row2, column2), QTextCursor::KeepAnchor);
    m_editor->setTextCursor(c);
    m_editor->ensureCursorVisible();
}

String TextFileViewer::getSelectedText() const
{
    // Qt separates the rows of a selection with U+2029 instead of a line feed.
    return fromQString(m_editor->textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n'));
}

Point TextFileViewer::getCaretPos() const
{
    const QTextCursor c = m_editor->textCursor();
    // x is the column and y the row, both from 0.
    return Point{c.positionInBlock(), c.blockNumber()};
}

int TextFileViewer::getRowsPerPage() const
{
    const int line = std::max(m_editor->fontMetrics().lineSpacing(), 1);
    // Counts whole rows only, unlike the editor's screenRows, and at least one, so that paging
    // always moves.
    return std::max(m_editor->viewport()->height() / line, 1);
}

int TextFileViewer::getTopRow() const
{
    return m_editor->verticalScrollBar()->value();
}

void TextFileViewer::setTopRow(int row)
{
    m_editor->verticalScrollBar()->setValue(std::max(row, 0));
}

void TextFileViewer::scrollToRow(int row)
{
    // A row already on screen causes no scrolling. Otherwise it goes to the middle: row 100 with
    // 20 rows a page puts row 90 on top, and setTopRow raises a negative result to 0.
    if (row < getTopRow() || row >= getTopRow() + getRowsPerPage())
        setTopRow(row - getRowsPerPage() / 2);
}

bool TextFileViewer::isModified() const
{
    return m_data->document()->isModified();
}

void TextFileViewer::setModified(bool modified)
{
    m_data->document()->setModified(modified);
}

void TextFileViewer::setReadOnly(bool readOnly)
{
    m_editor->setReadOnly(readOnly);
}

bool TextFileViewer::isReadOnly() const
{
    return m_editor->isReadOnly();
}

bool TextFileViewer::Write(const String& fileName)
{
    try {
        // The modified flag is left as it is; setModified changes it.
        writeFileAtomically(fileName, m_data->getBytes());
        m_lastError.clear();
        return true;
    } catch (const Throwable& e) {
        return m_lastError.keep(e, fileName);
    }
}

bool TextFileViewer::load(const String& fileName)
{
    try {
        // The file is read completely before the text is replaced, so a failed read leaves the old
        // text in place.
        m_data->setBytes(readFileBytes(fileName));
        m_lastError.clear();
        return true;
    } catch (const Throwable& e) {
        return m_lastError.keep(e, fileName);
    }
}

bool TextFileViewer::save(OutputStream* out)
{
    // A null stream is refused without recording an error, so m_lastError keeps its former
    // content.
    if (!out)
        return false;
    const auto bytes = m_data->getBytes();
    try {
        out->write(bytes.data(), static_cast<int>(bytes.size()));
        out->flush();
        m_lastError.clear();
        return true;
    } catch (const Throwable& e) {
        return m_lastError.keep(e);
    }
}

bool TextFileViewer::load(InputStream* in)
{
    if (!in)
        return false;
    try {
        m_data->setBytes(readAll(*in));
        m_lastError.clear();
        return true;
    } catch (const Throwable& e) {
        return m_lastError.keep(e);
    }
}

void TextFileViewer::addRowMarker(int row, RowMarker* marker)
{
    m_data->addRowMarker(row, marker);
}

void TextFileViewer::removeRowMarker(int row, RowMarker* marker)
{
    m_data->removeRowMarker(row, marker);
}

void TextFileViewer::removeMarker(RowMarker* marker)
{
    m_data->removeMarker(marker);
}

void TextFileViewer::removeAllMarkers()
{
    m_data->removeAllMarkers();
}

void TextFileViewer::repaintMarkers()
{
    // For a marker whose own colour or style changed: the row marks are the same then, so nothing
    // else asks for a repaint. Only this viewer's editor is refreshed, not others showing the same
    // data.
    m_editor->decorationChanged();
}

void TextFileViewer::insertReadOnlyRow(int row, const String& text)
{
    m_data->insertReadOnlyRow(row, text);
}

bool TextFileViewer::hasInsertedRows() const
{
    return m_data->hasInsertedRows();
}

void TextFileViewer::deleteInsertedRows()
{
    m_data->deleteInsertedRows();
}

Ref<Menu> TextFileViewer::createPopupMenu()
{
    Ref<Menu> menu = MenuHelper::newPopup();
    MenuHelper::addItem(menu.get(), CMD_UNDO, "&Undo\tCtrl+Z");
    MenuHelper::addItem(menu.get(), CMD_REDO, "&Redo\tCtrl+Y");
    MenuHelper::addSeparator(menu.get());
    MenuHelper::addItem(menu.get(), CMD_CUT, "Cu&t\tCtrl+X");
    MenuHelper::addItem(menu.get(), CMD_COPY, "&Copy\tCtrl+C");
    MenuHelper::addItem(menu.get(), CMD_PASTE, "&Paste\tCtrl+V");
    MenuHelper::addSeparator(menu.get());
    MenuHelper::addItem(menu.get(), CMD_SELECT_ALL, "Select &All");
    MenuHelper::addSeparator(menu.get());
    MenuHelper::addItem(menu.get(), CMD_FIND, "&Find...");
    MenuHelper::addItem(menu.get(), CMD_FIND_NEXT, "Find &Next\tF3");
    // Comes last, when all items are in the menu.
    MenuHelper::updateState(menu.get(), this);
    return menu;
}

void TextFileViewer::popupMenu(bool atCaret, ActionListener* listener)
{
    Ref<Menu> menu = createPopupMenu();
    // Stays negative when the menu is not wanted at the caret.
    Point at{-1, -1};
    if (atCaret) {
        const QRect r = m_editor->cursorRect();
        // cursorRect is relative to the viewport, which starts to the right of the margin: a caret
        // at 30 with the viewport at 50 is at 80 in the editor.
        at = Point{r.left() + m_editor->viewport()->x(), r.bottom() + m_editor->viewport()->y()};
    }
    MenuHelper::show(menu.get(), this, at.x, at.y, listener ? listener : static_cast<ActionListener*>(this));
}

void TextFileViewer::actionPerformed(ActionEvent& event)
{
    try {
        // Commands travel as decimal numbers; stoi throws on other text, which is then ignored.
        doCommand(std::stoi(event.getActionCommand().str()));
    } catch (const std::exception&) {
    }
}

int TextFileViewer::getActionState(const String& command)
{
    try {
        return getCommandState(std::stoi(command.str()));
    } catch (const std::exception&) {
        return STATE_NONE;
    }
}

// Tells which commands make sense now: those that change the text need an editable editor, and Cut
// and Copy need a selection. An id not handled here gets STATE_NONE.
int TextFileViewer::getCommandState(int id)
{
    const bool editable = !m_editor->isReadOnly();
    const bool selection = m_editor->textCursor().hasSelection();
    auto state = [](bool enabled) {
        return enabled ? STATE_ENABLED : STATE_DISABLED;
    };
    switch (id) {
    case CMD_COPY:
        return state(selection);
    case CMD_CUT:
        return state(selection && editable);
    case CMD_PASTE:
        return state(editable && QApplication::clipboard() && !QApplication::clipboard()->text().isEmpty());
    case CMD_UNDO:
        return state(editable && m_data->document()->isUndoAvailable());
    case CMD_REDO:
        return state(editable && m_data->document()->isRedoAvailable());
    case CMD_SELECT_ALL:
    case CMD_FIND:
        return STATE_ENABLED;
    case CMD_FIND_NEXT:
        return state(!m_findText.isEmpty());
    default:
        return STATE_NONE;
    }
}

// True means that the id is known, not that the command had an effect: a search without a match
// beeps and still answers true.
bool TextFileViewer::doCommand(int id)
{
    switch (id) {
    case CMD_COPY:
        m_editor->copy();
        return true;
    case CMD_CUT:
        m_editor->cut();
        return true;
    case CMD_PASTE:
        m_editor->paste();
        return true;
    case CMD_UNDO:
        m_editor->undo();
        return true;
    case CMD_REDO:
        m_editor->redo();
        return true;
    case CMD_SELECT_ALL:
        m_editor->selectAll();
        return true;
    case CMD_FIND: {
        DlgFind dialog(0);
        // Offers the last search text, or the selection if there was no search yet.
        dialog.setFindText(m_findText.isEmpty() ? getSelectedText() : m_findText);
        if (dialog.doModal() == 1) {
            // Text and options are kept for CMD_FIND_NEXT, which repeats the search without
            // asking.
            m_findText = dialog.getFindText();
            m_findCase = dialog.getMatchCase();
            m_findWord = dialog.getWholeWord();
            if (!findNext(m_findText, m_findCase, m_findWord))
                beep();
        }
        return true;
    }
    case CMD_FIND_NEXT:
        if (m_findText.isEmpty() || !findNext(m_findText, m_findCase, m_findWord))
            beep();
        return true;
    default:
        return false;
    }
}

bool TextFileViewer::findNext(const String& text, bool matchCase, bool wholeWord)
{
    if (text.isEmpty())
        return false;
    QTextDocument::FindFlags flags;
    if (matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (wholeWord)
        flags |= QTextDocument::FindWholeWords;
    QTextDocument* doc = m_data->document();
    // Qt searches on from the end of the cursor's selection, and a match is left selected, so
    // repeated calls go from match to match.
    QTextCursor found = doc->find(toQString(text), m_editor->textCursor(), flags);
    // Nothing up to the end of the text: start again at the top. A sole match is therefore found
    // again each time.
    if (found.isNull())
        found = doc->find(toQString(text), 0, flags);
    if (found.isNull())
        return false;
    m_editor->setTextCursor(found);
    return true;
}

// Offers the key to the list listener; the result is true only if the listener consumed it.
bool TextFileViewer::onKeyPressed(KeyEvent& event)
{
    IListListener* l = m_listListener.get();
    if (!l)
        return false;
    const Ref<Object> keep = keepAlive(this);
    l->keyEvent(event);
    return event.isConsumed();
}

void TextFileViewer::onPopupRequest(Point point)
{
    const Ref<Object> keep = keepAlive(this);
    // A listener replaces the built-in menu altogether. Without one, a point with negative x opens
    // the menu at the caret.
    if (IListListener* l = m_listListener.get())
        l->popupRequest(eventSource(), point);
    else
        popupMenu(point.x < 0, nullptr);
}

} // namespace olv::ui

// Explicit instantiations, which place the ClassRecord code for these classes in this translation
// unit.
template class olv::ClassRecord<olv::ui::RowMarker>;
template class olv::ClassRecord<olv::ui::TextViewerOptions>;
template class olv::ClassRecord<olv::ui::TextData>;
template class olv::ClassRecord<olv::ui::TextFileViewer>;
template class olv::ClassRecord<olv::ui::TextFileEditor>;
