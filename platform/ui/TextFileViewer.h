// The text views: TextFileViewer shows a text, coloured through a row tokenizer, with row
// markers in a margin and read-only inserted rows; "TextFileEditor" lets the user edit it.
// Panes that share one TextData show one document.
#pragma once

#include "platform/runtime/DataObject.h"
#include "platform/runtime/RowTokenizer.h"
#include "platform/ui/Component.h"
#include "platform/ui/Menu.h"
#include "platform/ui/SaveFile.h"
#include "platform/ui/Splitter.h"
#include "platform/ui/model/IRowTokenizer.h"
#include "platform/ui/model/RowEdit.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include <map>

#include <unordered_set>

namespace olv::ui {

// A way of marking rows: a style and a colour. Style 1 draws a dot in the margin, style 4
// a pointer; every style tints the row's background with its colour.
class RowMarker : public Extends<RowMarker, CodeObject> {
public:
    static constexpr const char* s_className = "RowMarker";
    static constexpr int STYLE_DOT = 1, STYLE_POINTER = 4, STYLE_BAR = 7;
    RowMarker() = default;
    // The colour value is a Windows colour (0x00BBGGRR).
    RowMarker(int style, std::uint32_t colorValue) : m_style(style), m_color(Color::fromColorRef(colorValue))
    {}
    int getStyle() const { return m_style; }
    Color getColor() const { return m_color; }

private:
    int m_style = STYLE_DOT;
    Color m_color = Color::red;
};

struct RowsMarkable : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000180");
    static constexpr const char* s_interfaceName = "RowsMarkable";
    virtual void addRowMarker(int row, RowMarker* marker) = 0;
    virtual void removeRowMarker(int row, RowMarker* marker) = 0;
    // Takes the marker off every row.
    virtual void removeMarker(RowMarker* marker) = 0;
    virtual void scrollToRow(int row) = 0;
};

// The options every text view shares.
class TextViewerOptions : public Extends<TextViewerOptions, DataObject> {
public:
    static constexpr const char* s_className = "TextViewerOptions";
    static void declareFields(ObjectFields& fields);

    int m_nTabSize = 4;
    int m_nLeftMargin = 4;
    bool m_bLineNumbers = false;
    bool m_bAutoIndent = true;
};

class EditorWidget;

// The text of one document with its colouring, markers and inserted rows; shared by the
// panes that show it. Rows are coloured when a pane is about to show them, so a text of any
// length opens at the cost of its first screen.
class TextData : public Extends<TextData, CodeObject> {
public:
    static constexpr const char* s_className = "TextData";
    TextData();
    ~TextData() override;

    QTextDocument* document() const { return m_document; }
    // Replaces the text with the tokenizer's rows, coloured by its spans.
    void setRowTokenizer(IRowTokenizer* tokenizer);
    IRowTokenizer* getRowTokenizer() const { return m_tokenizer.get(); }
    // Replaces the text; bytes that are not UTF-8 are read as Latin-1 and written back so.
    void setBytes(std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> getBytes() const;
    void setText(const String& text);
    String getText() const;
    int getRowCount() const;
    String getRowString(int row) const;

    void addRowMarker(int row, RowMarker* marker);
    void removeRowMarker(int row, RowMarker* marker);
    void removeMarker(RowMarker* marker);
    void removeAllMarkers();
    std::vector<RowMarker*> getRowMarkers(int row) const;
    // Rows that carry a marker, in order.
    std::vector<int> getMarkedRows() const;

    // A row the user cannot change (lines of another revision shown for comparison).
    void insertReadOnlyRow(int row, const String& text);
    bool hasInsertedRows() const;
    void deleteInsertedRows();
    bool isRowReadOnly(int row) const;

    // The panes that show the document; each repaints when markers or inserted rows change.
    void attachView(EditorWidget* view);
    void detachView(EditorWidget* view);

private:
    friend class EditorWidget;
    // What a few rows carry besides their text: markers, or being an inserted row.
    struct RowMarks {
        bool readOnly = false;
        std::vector<RowMarker*> markers;
    };
    void decorationChanged();
    void replaceText(const QString& text, int rows);
    // Keeps the row-keyed marks and row origins in step with an edit of the document: the
    // rows it changed are told from the rows the added text spans and the change in rows.
    void rowsEdited(int position, int added);
    // Colours the rows from `first` on that are not coloured yet.
    void colourRows(QTextBlock first, int count);
    void colourRow(QTextBlock block);
    // Forgets every row's colours and colours again the rows the panes show.
    void recolour();
    const RowMarks* marksOf(int row) const;
    bool hasReadOnlyRowIn(int firstRow, int lastRow) const;

    std::vector<QPointer<EditorWidget>> m_views;
    QTextDocument* m_document;
    Ref<IRowTokenizer> m_tokenizer;
    std::unordered_set<Ref<RowMarker>> m_markers;
    std::map<int, RowMarks> m_marks;
    RowOrigins m_origins;
    int m_blockCount = 1;
    // A block is coloured when its user state is this; a change of tokens moves it on.
    int m_colouring = 0;
    bool m_replacing = false;
    bool m_latin1 = false;
    bool m_crlf = false;
};

class TextFileViewer : public Extends<TextFileViewer, JComponent, ISaveFile, ISaveIOStream, RowsMarkable,
                                      ActionListenerEx, IScrollPane> {
public:
    static constexpr const char* s_className = "TextFileViewer";
    // Commands of the view's own: the edit commands, find and find next.
    static constexpr int CMD_COPY = 57634, CMD_CUT = 57635, CMD_PASTE = 57637, CMD_SELECT_ALL = 57642,
                         CMD_UNDO = 57643, CMD_REDO = 57644, CMD_FIND = 57858, CMD_FIND_NEXT = 57860;

    TextFileViewer();
    ~TextFileViewer() override;

    void setRowTokenizer(IRowTokenizer* tokenizer);
    // The rows of a tokenized document, coloured by token type.
    void setRowTokenizer(RowTokenizer* rows);
    void setTextData(TextData* data);
    TextData* getTextData() const { return m_data.get(); }
    void setText(const String& text);
    String getText() const;
    int getRowCount() const;
    String getRowString(int row) const;

    // Selects from (row1, column1) to (row2, column2); columns count characters.
    void setSelection(int row, int column);
    void setSelection(int row1, int column1, int row2, int column2);
    String getSelectedText() const;
    // The caret: x the column, y the row.
    Point getCaretPos() const;
    int getRowsPerPage() const;
    int getTopRow() const;
    void setTopRow(int row);

    bool isModified() const;
    void setModified(bool modified);
    void setReadOnly(bool readOnly);
    bool isReadOnly() const;
    // Writes the text to a file; false when it cannot be written.
    bool Write(const String& fileName);

    // ISaveFile and ISaveIOStream.
    bool save(const String& fileName) override { return Write(fileName); }
    bool load(const String& fileName) override;
    bool save(OutputStream* out) override;
    bool load(InputStream* in) override;

    // RowsMarkable.
    void addRowMarker(int row, RowMarker* marker) override;
    void removeRowMarker(int row, RowMarker* marker) override;
    void removeMarker(RowMarker* marker) override;
    void scrollToRow(int row) override;
    void removeAllMarkers();

    // IScrollPane: columns count average character widths of the view's font.
    int getScrollTopRow() override { return getTopRow(); }
    int getScrollLeftColumn() override;
    void scrollTo(int topRow, int leftColumn) override;
    void setScrollContainer(IScrollContainer* container) override { m_scrollContainer = container; }
    void repaintMarkers();

    void insertReadOnlyRow(int row, const String& text);
    bool hasInsertedRows() const;
    void deleteInsertedRows();

    void setListListener(IListListener* listener) { m_listListener = listener; }
    void addStateListener(StateListener* listener) { m_stateListeners.add(listener); }
    // Kept unused: listeners stay for the viewer's life.
    void removeStateListener(StateListener* listener) { m_stateListeners.remove(listener); }

    // The view's context menu; its choice goes to the listener (the view when none).
    void popupMenu(bool atCaret, ActionListener* listener);
    Ref<Menu> createPopupMenu();
    // The view's own commands.
    void actionPerformed(ActionEvent& event) override;
    int getActionState(const String& command) override;
    bool doCommand(int id);
    int getCommandState(int id);
    // Finds the text after the caret (wrapping round); answers whether it was found.
    bool findNext(const String& text, bool matchCase, bool wholeWord);

    static TextViewerOptions* getGlobalOptions();
    void applyOptions();
    QPlainTextEdit* editor() const;

protected:
    bool onKeyPressed(KeyEvent& event) override;
    void onPopupRequest(Point point) override;

private:
    void attach(TextData* data);
    QPointer<EditorWidget> m_editor;
    Ref<TextData> m_data;
    void scrolled();
    WeakInterface<IListListener> m_listListener;
    WeakInterface<IScrollContainer> m_scrollContainer;
    bool m_scrollingTo = false;
    ListenerList<StateListener> m_stateListeners;
    String m_findText;
    bool m_findCase = false;
    bool m_findWord = false;
};

class TextFileEditor : public Extends<TextFileEditor, TextFileViewer> {
public:
    static constexpr const char* s_className = "TextFileEditor";
    TextFileEditor() { setReadOnly(false); }
};

} // namespace olv::ui

extern template class olv::ClassRecord<olv::ui::RowMarker>;
extern template class olv::ClassRecord<olv::ui::TextViewerOptions>;
extern template class olv::ClassRecord<olv::ui::TextData>;
extern template class olv::ClassRecord<olv::ui::TextFileViewer>;
extern template class olv::ClassRecord<olv::ui::TextFileEditor>;
