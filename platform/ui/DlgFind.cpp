/*
 * Builds the find form and the editor options form on top of DialogLayout and carries their values
 * between widgets and members. Items are addressed by index in the order they were added, so the
 * constructors, the ITEM_ constants, the layout methods and updateData must all agree on that
 * order. updateData(false) fills the items from the members and updateData(true) reads them back.
 * The find dialog keeps the result for its getters, while the editor dialog also writes it into
 * the options object it was given.
 */
#include "platform/ui/DlgFind.h"

#include "platform/runtime/Values.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TextFileViewer.h"

namespace olv::ui {

DlgFind::DlgFind(int mode) : m_mode(mode)
{
    JFormContainer* form = getContainer();
    setTitle(mode == 1 ? "Find In Files" : "Find");
    // The two buttons must be added first: items 0 and 1 are the ones DialogLayout treats as OK
    // and Cancel, so "Find" acts as OK.
    form->addButton("Find", true);
    form->addButton("Cancel");
    form->addLabel("Find what:");
    form->addTextField(30);
    form->addCheckbox("Match &case");
    form->addCheckbox("Match &whole word only");
    form->addCheckbox("&Recursive");
    // A search over files matches whole words by the files' own tokens: the dialog says so.
    form->addLabel("Whole words: names, numbers and operators,");
    form->addLabel("and the words of comments and strings.");
    // Hidden items keep their indexes, so the numbering is the same in both modes. The second rule
    // label has no constant of its own and is reached as ITEM_WORD_RULE + 1, item 8.
    for (int item : {ITEM_RECURSIVE, ITEM_WORD_RULE, ITEM_WORD_RULE + 1})
        form->setItemVisible(item, mode == 1);
    form->setFocusItem(ITEM_TEXT);
}

void DlgFind::layout()
{
    JFormContainer* form = getContainer();
    form->setDefaultBounds(2);
    form->moveItem(2, 0, 2);
    form->setItemBounds(ITEM_TEXT, {50, 7, 128, 12});
    form->setItemBounds(ITEM_CASE, {7, 26, 120, 10});
    form->alignBelow(ITEM_WORD, ITEM_CASE, 3);
    form->alignBelow(ITEM_RECURSIVE, ITEM_WORD, 3);
    // The y of 0 is only a placeholder: this call fixes x, width and height, and alignBelow then
    // sets the height on the form.
    form->setItemBounds(ITEM_WORD_RULE, {7, 0, 172, 9});
    form->alignBelow(ITEM_WORD_RULE, ITEM_RECURSIVE, 6);
    form->setItemBounds(ITEM_WORD_RULE + 1, {7, 0, 172, 9});
    form->alignBelow(ITEM_WORD_RULE + 1, ITEM_WORD_RULE, 0);
    form->setItemBounds(0, {-7, 7, 50, 14});
    form->alignBelow(1, 0, 4);
}

bool DlgFind::updateData(bool save)
{
    if (save) {
        m_text = getText(ITEM_TEXT);
        m_matchCase = getBoolean(ITEM_CASE);
        m_wholeWord = getBoolean(ITEM_WORD);
        m_recursive = getBoolean(ITEM_RECURSIVE);
    } else {
        setText(ITEM_TEXT, m_text);
        setBoolean(ITEM_CASE, m_matchCase);
        setBoolean(ITEM_WORD, m_wholeWord);
        setBoolean(ITEM_RECURSIVE, m_recursive);
    }
    return true;
}

// Tests m_text, not the field itself, so updateData(true) has to run first for the typed text to
// be seen.
bool DlgFind::validateData()
{
    if (!m_text.isEmpty())
        return true;
    messageBox("Enter the text to find.", getTitle(), MB_OK | MB_ICONWARNING);
    return false;
}

DlgEditorTabs::DlgEditorTabs() : DlgEditorTabs(TextFileViewer::getGlobalOptions()) {}

// With null options the members keep their header defaults (4, 4, false, true) and applyValues
// later does nothing.
DlgEditorTabs::DlgEditorTabs(TextViewerOptions* options) : m_options(options)
{
    if (options) {
        tabSize = options->m_nTabSize;
        leftMargin = options->m_nLeftMargin;
        lineNumbers = options->m_bLineNumbers;
        autoIndent = options->m_bAutoIndent;
    }
    JFormContainer* form = getContainer();
    setTitle("Editor");
    form->addOkCancelButtons();
    form->addLabel("Tab size:");
    form->addTextField(4);
    form->addLabel("Left margin:");
    form->addTextField(4);
    form->addCheckbox("Show line numbers");
    form->addCheckbox("Auto indent");
}

void DlgEditorTabs::layout()
{
    JFormContainer* form = getContainer();
    form->setItemBounds(2, {7, 9, 50, 9});
    form->alignRight(ITEM_TAB_SIZE, 2, 2);
    form->moveItem(ITEM_TAB_SIZE, 0, -2);
    form->alignBelow(4, 2, 8);
    form->alignRight(ITEM_LEFT_MARGIN, 4, 2);
    // The label starts at y 9 and its field is raised by 2, as in the row above, to line up the
    // field's text with the label.
    form->moveItem(ITEM_LEFT_MARGIN, 0, -2);
    form->setItemBounds(ITEM_LINE_NUMBERS, {7, 48, 100, 10});
    form->alignBelow(ITEM_AUTO_INDENT, ITEM_LINE_NUMBERS, 3);
    form->setItemBounds(0, {-7, 7, 50, 14});
    form->alignBelow(1, 0, 4);
}

bool DlgEditorTabs::updateData(bool save)
{
    if (!save) {
        setText(ITEM_TAB_SIZE, String::valueOf(tabSize));
        setText(ITEM_LEFT_MARGIN, String::valueOf(leftMargin));
        setBoolean(ITEM_LINE_NUMBERS, lineNumbers);
        setBoolean(ITEM_AUTO_INDENT, autoIndent);
        return true;
    }
    try {
        tabSize = Integer::parseInt(getText(ITEM_TAB_SIZE).trim());
        leftMargin = Integer::parseInt(getText(ITEM_LEFT_MARGIN).trim());
    } catch (const NumberFormatException&) {
        return false;
    }
    // Both ranges include their ends: a tab size of 16 passes and 17 is refused, and a margin of 0
    // is allowed. The options object is written only after this check.
    if (tabSize < 1 || tabSize > 16 || leftMargin < 0 || leftMargin > 100)
        return false;
    lineNumbers = getBoolean(ITEM_LINE_NUMBERS);
    autoIndent = getBoolean(ITEM_AUTO_INDENT);
    applyValues();
    return true;
}

void DlgEditorTabs::applyValues()
{
    if (!m_options)
        return;
    m_options->m_nTabSize = tabSize;
    m_options->m_nLeftMargin = leftMargin;
    m_options->m_bLineNumbers = lineNumbers;
    m_options->m_bAutoIndent = autoIndent;
}

} // namespace olv::ui

template class olv::ClassRecord<olv::ui::DlgFind>;
template class olv::ClassRecord<olv::ui::DlgEditorTabs>;
