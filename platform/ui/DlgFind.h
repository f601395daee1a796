// The find dialog (the text to find, match case, whole words, and for searches over files
// a recursive switch) and the editor options dialog.
#pragma once

#include "platform/ui/DialogLayout.h"

namespace olv::ui {

class TextViewerOptions;

class DlgFind : public Extends<DlgFind, DialogLayout> {
public:
    static constexpr const char* s_className = "DlgFind";
    // Items: 0 OK ("Find"), 1 Cancel, 2 label, 3 the text, 4 match case, 5 whole words,
    // 6 recursive, 7 and 8 what a whole word is (6 to 8 shown only for mode 1, a search over
    // files).
    static constexpr int ITEM_TEXT = 3, ITEM_CASE = 4, ITEM_WORD = 5, ITEM_RECURSIVE = 6, ITEM_WORD_RULE = 7;
    DlgFind() : DlgFind(0) {}
    explicit DlgFind(int mode);

    void setFindText(const String& text) { m_text = text; }
    const String& getFindText() const { return m_text; }
    void setMatchCase(bool on) { m_matchCase = on; }
    bool getMatchCase() const { return m_matchCase; }
    void setWholeWord(bool on) { m_wholeWord = on; }
    bool getWholeWord() const { return m_wholeWord; }
    void setRecursive(bool on) { m_recursive = on; }
    bool getRecursive() const { return m_recursive; }

    bool updateData(bool save) override;
    // An empty text is refused with "Enter the text to find.".
    bool validateData() override;
    void layout() override;

private:
    int m_mode;
    String m_text;
    bool m_matchCase = false;
    bool m_wholeWord = false;
    bool m_recursive = true;
};

// The text editor's options: tab size, left margin, line numbers, auto indent.
class DlgEditorTabs : public Extends<DlgEditorTabs, DialogLayout> {
public:
    static constexpr const char* s_className = "DlgEditorTabs";
    static constexpr int ITEM_TAB_SIZE = 3, ITEM_LEFT_MARGIN = 5, ITEM_LINE_NUMBERS = 6, ITEM_AUTO_INDENT = 7;
    DlgEditorTabs();
    explicit DlgEditorTabs(TextViewerOptions* options);

    int tabSize = 4;
    int leftMargin = 4;
    bool lineNumbers = false;
    bool autoIndent = true;

    bool updateData(bool save) override;
    void layout() override;
    // Hands the four values back to the options object (after OK).
    virtual void applyValues();
    TextViewerOptions* getOptions() const { return m_options.get(); }

private:
    Ref<TextViewerOptions> m_options;
};

} // namespace olv::ui

extern template class olv::ClassRecord<olv::ui::DlgFind>;
extern template class olv::ClassRecord<olv::ui::DlgEditorTabs>;
