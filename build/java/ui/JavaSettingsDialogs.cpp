/*
 * Builds the two Java settings dialogs as forms whose items are known by number, counted from 0 in
 * the order they are added. The constructors add the items, layout places them by those numbers,
 * updateData copies between fields and record, and processAction answers the "..." buttons. Adding
 * or moving an item therefore shifts every later number, in the ITEM_ constants as well as in the
 * literal indexes here.
 */
#include "build/java/ui/JavaSettingsDialogs.h"

#include "platform/ui/FileDialog.h"

namespace olv::build {

namespace {

constexpr int kFieldColumns = 24;

// Items 2 to 7 of both dialogs: the tool folder and the class path, each with its "..." button
// (whose action id is its item index).
void addFolderItems(ui::JFormContainer* form)
{
    // OK and Cancel take items 0 and 1, so the first label is 2, its field 3 and its button 4; the
    // class path row follows as 5, 6 and 7.
    form->addOkCancelButtons();
    form->addLabel("Root Directory");
    form->addTextField(kFieldColumns);
    form->addButton("...", false, 4);
    form->addLabel("Class Path");
    form->addTextField(kFieldColumns);
    form->addButton("...", false, 7);
}

void startForm(ui::DialogLayout& dialog, const String& title)
{
    // The form's own font is the dialogs' "MS Sans Serif" 9.
    dialog.setTitle(title);
    // Has to run before a constructor adds its own items, which then start at 8.
    addFolderItems(dialog.getContainer());
}

// Items 2 to 9 placed as both dialogs place them, and the OK and Cancel buttons.
void layoutCommonItems(ui::JFormContainer* form)
{
    // Item 2 is the anchor: each later item is placed against one that already has its position,
    // so these calls cannot be reordered freely.
    form->setDefaultBounds(2);
    form->alignRight(3, 2, 20);
    form->alignRight(4, 3, 4);
    form->setItemSize(4, 16, 13);
    form->alignBelow(5, 2, 9);
    form->alignBelow(6, 3, 6);
    form->alignBelow(7, 4, 4);
    form->setItemSize(7, 16, 13);
    // Items 8 and 9 are the first label and field the constructors add themselves, so both dialogs
    // need such a row.
    form->alignBelow(8, 5, 9);
    form->alignBelow(9, 6, 6);
}

void layoutButtons(ui::JFormContainer* form)
{
    form->setDefaultBounds(0);
    // Only x is replaced; the rest of the default bounds stays. Cancel is then placed from OK, so
    // OK must be set first.
    ui::Rectangle ok = form->getItemBounds(0);
    ok.x = -8;
    form->setItemBounds(0, ok);
    form->alignBelow(1, 0, 4);
}

// The "..." button before `field`: a folder dialog that starts at the field's text; OK puts
// the chosen folder in the field.
void browseFolder(ui::DialogLayout& dialog, int field)
{
    ui::DirDialog chooser(dialog.getText(field));
    // Any result other than 1 leaves the field as it was.
    if (chooser.doModal() == 1)
        dialog.setText(field, chooser.getDirectory());
}

} // namespace

// Without an argument the dialog edits the record that getJavaCompileSettings returns.
Dlg_SettingsJavaCompile::Dlg_SettingsJavaCompile() : Dlg_SettingsJavaCompile(getJavaCompileSettings().get())
{}

// After the shared items come the compiler label 8 and field 9, the check boxes 10 to 13, the
// label 14 and the choice 15.
Dlg_SettingsJavaCompile::Dlg_SettingsJavaCompile(SettingsJavaCompile* settings) : m_settings(settings)
{
    startForm(*this, "Java Compiler");
    ui::JFormContainer* form = getContainer();
    form->addLabel("Compiler");
    form->addTextField(kFieldColumns);
    form->addCheckbox("Show Depricated APIs");
    form->addCheckbox("No Warnings");
    form->addCheckbox("Verbose");
    form->addCheckbox("Optimize");
    form->addLabel("Debug Info");
    form->addChoice();
    // The order of these entries is the meaning of the stored debug level, so they must not be
    // rearranged.
    for (const char* level : {"All", "Lines", "Vars", "Source"})
        form->add(ITEM_DEBUG_INFO, level);
}

void Dlg_SettingsJavaCompile::layout()
{
    ui::JFormContainer* form = getContainer();
    layoutCommonItems(form);
    // The check boxes form two columns: deprecation above verbose on the left, no warnings above
    // optimize on the right.
    form->alignBelow(ITEM_DEPRECATION, 8, 10);
    form->alignRight(ITEM_NO_WARNINGS, ITEM_DEPRECATION, 20);
    form->alignBelow(ITEM_VERBOSE, ITEM_DEPRECATION, 6);
    form->alignBelow(ITEM_OPTIMIZE, ITEM_NO_WARNINGS, 6);
    form->alignBelow(14, ITEM_VERBOSE, 8);
    form->alignRight(ITEM_DEBUG_INFO, 14, 16);
    // The "Debug Info" label is shifted only after the choice has been aligned to it, so the
    // choice keeps its place.
    form->moveItem(14, 0, 2);
    layoutButtons(form);
}

// With save the fields go into the record, without it the record goes into the fields. Nothing is
// checked, so the result is always true, even without a record, when nothing is copied.
bool Dlg_SettingsJavaCompile::updateData(bool save)
{
    if (!m_settings)
        return true;
    // One table serves both directions, so a box cannot be loaded from one flag and saved to
    // another.
    static constexpr std::pair<int, std::uint8_t> kBits[] = {
        {ITEM_DEPRECATION, SettingsJavaCompile::kDeprecation},
        {ITEM_NO_WARNINGS, SettingsJavaCompile::kNoWarnings},
        {ITEM_VERBOSE, SettingsJavaCompile::kVerbose},
        {ITEM_OPTIMIZE, SettingsJavaCompile::kOptimize}};
    SettingsJavaCompile& s = *m_settings;
    if (save) {
        s.m_strRootDir = getText(ITEM_ROOT);
        s.m_strClassPath = getText(ITEM_CLASS_PATH);
        s.m_strCompiler = getText(ITEM_COMPILER);
        for (const auto& [item, bit] : kBits)
            s.setFlag(bit, getBoolean(item));
        // A choice with nothing selected gives a negative index, which is stored as 0, "All"; a
        // selection of 2 stays 2, "Vars".
        s.setDebugLevel(std::max(0, getSel(ITEM_DEBUG_INFO)));
    } else {
        setText(ITEM_ROOT, s.m_strRootDir);
        setText(ITEM_CLASS_PATH, s.m_strClassPath);
        setText(ITEM_COMPILER, s.m_strCompiler);
        for (const auto& [item, bit] : kBits)
            setBoolean(item, (s.m_flags & bit) != 0);
        setSel(ITEM_DEBUG_INFO, s.getDebugLevel());
    }
    return true;
}

void Dlg_SettingsJavaCompile::processAction(int actionId)
{
    // Each button comes right after its field, so subtracting 1 finds it: button 4 fills field 3
    // and button 7 fills field 6. Other actions are ignored.
    if (actionId == ITEM_ROOT_BROWSE || actionId == ITEM_CLASS_PATH_BROWSE)
        browseFolder(*this, actionId - 1);
}

// Adds the Java label 8 and field 9, then the applet viewer label 10 and field 11.
Dlg_SettingsJavaRun::Dlg_SettingsJavaRun(SettingsJavaRun* settings) : m_settings(settings)
{
    startForm(*this, "Java Run");
    ui::JFormContainer* form = getContainer();
    form->addLabel("Run Java");
    form->addTextField(kFieldColumns);
    form->addLabel("Applet Viewer");
    form->addTextField(kFieldColumns);
}

void Dlg_SettingsJavaRun::layout()
{
    ui::JFormContainer* form = getContainer();
    layoutCommonItems(form);
    // Continues the row spacing of layoutCommonItems: 9 between labels, 6 between fields.
    form->alignBelow(10, 8, 9);
    form->alignBelow(ITEM_APPLET_VIEWER, ITEM_JAVA, 6);
    layoutButtons(form);
}

// Copies the four texts exactly as typed, so an emptied field is stored as an empty string.
bool Dlg_SettingsJavaRun::updateData(bool save)
{
    if (!m_settings)
        return true;
    SettingsJavaRun& s = *m_settings;
    if (save) {
        s.m_strRootDir = getText(ITEM_ROOT);
        s.m_strClassPath = getText(ITEM_CLASS_PATH);
        s.m_strJava = getText(ITEM_JAVA);
        s.m_strAppletViewer = getText(ITEM_APPLET_VIEWER);
    } else {
        setText(ITEM_ROOT, s.m_strRootDir);
        setText(ITEM_CLASS_PATH, s.m_strClassPath);
        setText(ITEM_JAVA, s.m_strJava);
        setText(ITEM_APPLET_VIEWER, s.m_strAppletViewer);
    }
    return true;
}

void Dlg_SettingsJavaRun::processAction(int actionId)
{
    if (actionId == ITEM_ROOT_BROWSE || actionId == ITEM_CLASS_PATH_BROWSE)
        browseFolder(*this, actionId - 1);
}

} // namespace olv::build

template class olv::ClassRecord<olv::build::Dlg_SettingsJavaCompile>;
template class olv::ClassRecord<olv::build::Dlg_SettingsJavaRun>;
