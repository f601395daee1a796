/*
 * Shows and edits the toolchain settings, their compiler presets and their target configurations
 * in three forms, and ties those forms to the object actions. Each constructor adds its items in a
 * fixed order, and layout(), updateData() and processAction() address them by the numbers that
 * result, so an item added in between shifts every later number in all of them. updateData(false)
 * copies the object into the items and updateData(true) copies them back, both under a settings
 * lock. The handlers near the end open the forms for the object in the action context, once
 * registerToolchainDialogs() has registered them.
 */
#include "build/ui/ToolchainDialogs.h"

#include "build/ui/BuildDialogs.h"
#include "build/ui/CppOptionPages.h"

#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectMenus.h"

#include "platform/ui/FileDialog.h"

#include <QComboBox>
#include <QListWidget>

namespace olv::build {

using app::ActionContext;
using ui::JFormContainer;

namespace {

// The chosen index is stored directly as m_nCompilerType, so the order of kToolchainKindNames must
// stay the order of the type values.
void addKindChoice(JFormContainer* form)
{
    const int item = form->addChoice();
    for (const char* kind : kToolchainKindNames)
        form->add(item, kind);
}

// A label, a field and a "..." button whose action id is its item; answers the button.
int addFolderRow(JFormContainer* form, const char* label)
{
    form->addLabel(label);
    addLongTextField(form, 32);
    // The count before the button is added is the number the button will get. In Dlg_CppTarget the
    // first row has label 6 and field 7, so the count is 8 and the button is item 8 with action id
    // 8.
    const int button = form->getItemCount();
    return form->addButton("...", false, button);
}

// A field below its label and its button right of it, 16 by 13.
void placeFolderRow(JFormContainer* form, int label)
{
    // Relies on addFolderRow() adding label, field and button in a row: only the label's number is
    // passed, and the other two follow from it.
    form->alignBelow(label + 1, label, 1);
    form->alignRight(label + 2, label + 1, 4);
    form->setItemSize(label + 2, 16, 13);
}

// Tells `changed` when the user picks an entry of the choice.
template <class F>
void onChoice(JFormContainer* form, int item, F changed)
{
    // QComboBox::activated is sent for a pick by the user, even of the entry already shown, and
    // not when code changes the index. A handler can therefore set another choice without being
    // called back. With the box as context object, the connection ends when the box is destroyed.
    // An item that is no combo box is left unconnected.
    if (auto* box = qobject_cast<QComboBox*>(form->getItemWidget(item)))
        QObject::connect(box, &QComboBox::activated, box, [changed](int) { changed(); });
}

// Whether a record's choice may hold the index.
int clamp(int index, int count)
{
    // An index out of range becomes 0, not the nearest bound: with a count of 2, both -1 (nothing
    // chosen) and 5 give 0, while 1 stays 1.
    return index >= 0 && index < count ? index : 0;
}

} // namespace

// --- Dlg_CppTarget ------------------------------------------------------------------------

Dlg_CppTarget::Dlg_CppTarget(CppTarget* target) : m_target(target)
{
    // A form made without a target gets a plain title, and its updateData() then does nothing and
    // succeeds.
    setTitle(target ? target->m_strName : String("Target"));
    JFormContainer* form = getContainer();
    form->addOkCancelButtons();
    form->addLabel("Name");
    addLongTextField(form, 32);
    form->addLabel("Compiler Type");
    addKindChoice(form);
    addFolderRow(form, "Output Bin Directory");
    addFolderRow(form, "Output Lib Directory");
    addFolderRow(form, "Intermediate Directory");
    addFolderRow(form, "Include Path");
    form->setFocusItem(ITEM_NAME);
}

void Dlg_CppTarget::layout()
{
    JFormContainer* form = getContainer();
    form->setDefaultBounds(2);
    form->alignBelow(3, 2, 1);
    form->alignBelow(4, 3, 8);
    form->alignBelow(5, 4, 1);
    form->setItemSize(5, 128, -1);
    form->alignBelow(6, 5, 8);
    // The rows start at labels 6, 9, 12 and 15. Each pass also places the next row's label under
    // the current field, so the last row must skip that step: item 18 does not exist.
    for (int label = 6; label <= 15; label += 3) {
        placeFolderRow(form, label);
        if (label < 15)
            form->alignBelow(label + 3, label + 1, 4);
    }
    placeOkCancel(form);
}

bool Dlg_CppTarget::updateData(bool save)
{
    if (!m_target)
        return true;
    SettingsCppCompiler* settings = SettingsCppCompiler::getGlobal();
    // One lock spans the whole copy in either direction, so other code that takes the global
    // settings' lock never meets a half-written target.
    const std::lock_guard guard(settings->lock());
    // The order here must match the order in which the constructor adds the folder rows, because
    // the loops below pair them by index.
    String* const folders[] = {&m_target->m_strOutputBinDir, &m_target->m_strOutputLibDir,
                               &m_target->m_strIntermediateDir, &m_target->m_strIncludePath};
    if (!save) {
        setText(ITEM_NAME, m_target->m_strName);
        setSel(ITEM_KIND, clamp(m_target->m_nCompilerType, 2));
        // A row takes three items, so the text fields lie three apart: i = 0 to 3 gives items 7,
        // 10, 13 and 16.
        for (int i = 0; i < 4; ++i)
            setText(ITEM_OUTPUT_BIN + 3 * i, *folders[i]);
        return true;
    }
    m_target->m_strName = getText(ITEM_NAME);
    // With no entry chosen the type falls back to 0.
    m_target->m_nCompilerType = clamp(getSel(ITEM_KIND), 2);
    for (int i = 0; i < 4; ++i)
        *folders[i] = getText(ITEM_OUTPUT_BIN + 3 * i);
    return true;
}

void Dlg_CppTarget::processAction(int actionId)
{
    // These are the four "..." buttons. The field to fill is the item just before the button, so
    // button 11 fills field 10.
    if (actionId == 8 || actionId == 11 || actionId == 14 || actionId == 17)
        browseFolderInto(*this, actionId - 1);
}

// --- Dlg_SettingsCppCompiler --------------------------------------------------------------

Dlg_SettingsCppCompiler::Dlg_SettingsCppCompiler(SettingsCppCompiler* settings)
    : m_settings(settings ? settings : SettingsCppCompiler::getGlobal())
{
    setTitle("C/C++ Toolchains");
    JFormContainer* form = getContainer();
    form->addOkCancelButtons();
    // The lists are read under the lock and copied into the choices as text. Entries added to the
    // settings later do not appear in a form already made.
    const std::lock_guard guard(m_settings->lock());
    const std::pair<const char*, ObjectGroup*> lists[] = {
        {"Current Compiler", m_settings->m_compilers.get()},
        {"Current Target", m_settings->m_cppTargets.get()},
        {"Current Project", m_settings->m_projectTemplates.get()}};
    for (const auto& [label, list] : lists) {
        form->addLabel(label);
        const int choice = form->addChoice();
        // An empty list entry still gets a line, with empty text. Skipping it would shift the
        // later lines, and the choice's index is used as the index into the settings' list.
        for (const Ref<Object>& entry : list->items())
            form->add(choice, entry ? entry->toString() : String());
    }
    addFolderRow(form, "Path");
    addFolderRow(form, "Library Path");
    addFolderRow(form, "Include Path");
    onChoice(form, ITEM_COMPILER, [this] { choiceChanged(ITEM_COMPILER); });
    onChoice(form, ITEM_TARGET, [this] { choiceChanged(ITEM_TARGET); });
}

void Dlg_SettingsCppCompiler::layout()
{
    JFormContainer* form = getContainer();
    form->setDefaultBounds(2);
    // The last pass, for choice 7, also places item 8, the first folder label, from which the next
    // loop goes on.
    for (int choice = 3; choice <= 7; choice += 2) {
        form->alignBelow(choice, choice - 1, 1);
        form->setItemSize(choice, 228, -1);
        form->alignBelow(choice + 1, choice, 8);
    }
    for (int label = 8; label <= 14; label += 3) {
        placeFolderRow(form, label);
        if (label < 14)
            form->alignBelow(label + 3, label + 1, 4);
    }
    placeOkCancel(form);
}

bool Dlg_SettingsCppCompiler::updateData(bool save)
{
    const std::lock_guard guard(m_settings->lock());
    if (!save) {
        setSel(ITEM_COMPILER, m_settings->m_nCurrentCompiler);
        setSel(ITEM_TARGET, m_settings->m_nCurrentTarget);
        setSel(ITEM_PROJECT, m_settings->m_nCurrentProject);
        setText(ITEM_PATH, m_settings->m_strPath);
        setText(ITEM_LIBRARY_PATH, m_settings->m_strLibraryPath);
        setText(ITEM_INCLUDE_PATH, m_settings->m_strIncludePath);
        return true;
    }
    // A choice without entry chosen keeps the current one.
    for (const auto& [item, current] : {std::pair{ITEM_COMPILER, &m_settings->m_nCurrentCompiler},
                                        std::pair{ITEM_TARGET, &m_settings->m_nCurrentTarget},
                                        std::pair{ITEM_PROJECT, &m_settings->m_nCurrentProject}})
        if (getSel(item) >= 0)
            *current = getSel(item);
    m_settings->m_strPath = getText(ITEM_PATH);
    m_settings->m_strLibraryPath = getText(ITEM_LIBRARY_PATH);
    m_settings->m_strIncludePath = getText(ITEM_INCLUDE_PATH);
    // The preset is looked up by the index just stored, and selectCompiler() runs last, when the
    // chosen indexes and the three path fields are already in the settings. An index without a
    // preset skips the call.
    if (CppCompilerObject* preset = m_settings->getCompilerAt(m_settings->m_nCurrentCompiler))
        m_settings->selectCompiler(preset);
    return true;
}

void Dlg_SettingsCppCompiler::processAction(int actionId)
{
    // A chosen folder replaces the whole list in the field.
    if (actionId == 10 || actionId == 13 || actionId == 16)
        browseFolderInto(*this, actionId - 1);
}

// Keeps compiler and target of the same type. The choice the user just changed wins and the other
// one moves to its first entry of that type: if a type 1 compiler is picked while a type 0 target
// is shown, the target becomes the first of type 1. Only the form changes here; the settings
// follow in updateData(true).
void Dlg_SettingsCppCompiler::choiceChanged(int item)
{
    const std::lock_guard guard(m_settings->lock());
    const CppCompilerObject* preset = m_settings->getCompilerAt(getSel(ITEM_COMPILER));
    const CppTarget* configuration = m_settings->getTargetAt(getSel(ITEM_TARGET));
    // A missing entry on either side leaves nothing to compare, and equal types need no move,
    // which keeps the user's own pick among several entries of one type.
    if (!preset || !configuration || preset->m_nCompilerType == configuration->m_nCompilerType)
        return;
    if (item == ITEM_COMPILER) {
        const int first = m_settings->findTargetOfType(preset->m_nCompilerType);
        // A negative index means that no entry has this type; the other choice then stays as it
        // is, and the types may differ.
        if (first >= 0)
            setSel(ITEM_TARGET, first);
    } else {
        const int first = m_settings->findCompilerOfType(configuration->m_nCompilerType);
        if (first >= 0)
            setSel(ITEM_COMPILER, first);
    }
}

// --- Dlg_CppCompilerObject ----------------------------------------------------------------

Dlg_CppCompilerObject::Dlg_CppCompilerObject(CppCompilerObject* preset) : m_preset(preset)
{
    setTitle(preset ? preset->m_strName : String("Compiler"));
    JFormContainer* form = getContainer();
    form->addOkCancelButtons();
    form->addLabel("Name");
    addLongTextField(form, 32);
    form->addLabel("Compiler Type");
    addKindChoice(form);
    form->addStatic("Tools");
    // Each tool adds a label and a field, so the fields are items 8, 10, 12, 14 and 16.
    // updateData() relies on this order and on the step of 2.
    for (const char* tool : {"CPP", "LINK", "LIB", "RC", "IDL"}) {
        form->addLabel(tool);
        addLongTextField(form, 20);
    }
    form->addLabel("Folders of");
    const int kinds = form->addChoice();
    // The positions of these entries are the list kinds that listOf() maps to strings: 0 path, 1
    // include, 2 library, 3 source. A change of order must be made in both places.
    for (const char* kind : {"Path", "Include Path", "Library Path", "Source Path"})
        form->add(kinds, kind);
    form->addLabel("Folders:");
    form->addListBox(6);
    // These buttons carry their own action ids, unlike the "..." buttons, whose id is their item
    // number. They are items 21 to 25.
    form->addButton("Add...", false, ACTION_ADD);
    form->addButton("Edit...", false, ACTION_EDIT);
    form->addButton("Remove", false, ACTION_REMOVE);
    form->addButton("Down", false, ACTION_DOWN);
    form->addButton("Up", false, ACTION_UP);
    onChoice(form, ITEM_LIST_KIND, [this] { listKindChanged(); });
    form->setFocusItem(ITEM_NAME);
}

void Dlg_CppCompilerObject::layout()
{
    JFormContainer* form = getContainer();
    form->setDefaultBounds(2);
    form->alignBelow(3, 2, 1);
    form->alignBelow(4, 3, 8);
    form->alignBelow(5, 4, 4);
    form->setItemSize(5, 128, -1);
    form->alignBelow(6, 5, 8);
    // Two columns of tools in the frame.
    form->alignBelow(7, 6, 16);
    form->moveItem(7, 12, 0);
    form->alignRight(8, 7, 16);
    form->moveItem(8, 0, -2);
    form->alignBelow(9, 7, 8);
    form->alignBelow(10, 8, 6);
    form->alignBelow(11, 9, 8);
    form->alignBelow(12, 10, 6);
    form->alignRight(13, 8, 8);
    form->moveItem(13, 0, 2);
    form->alignRight(14, 13, 16);
    form->moveItem(14, 0, -2);
    form->alignBelow(15, 13, 8);
    form->alignBelow(16, 14, 6);
    // The frame is sized only now, because its extent comes from the placed fields: the right edge
    // of the IDL field, item 16, and the lower edge of the LIB field, item 12, each plus a margin
    // of 12. With the frame at x 4 and item 16 ending at 200, the width is 200 + 12 - 4 = 208.
    // Item 17 hangs from the frame, so it has to be placed after this.
    const ui::Rectangle frame = form->getItemBounds(6);
    const ui::Rectangle right = form->getItemBounds(16);
    const ui::Rectangle bottom = form->getItemBounds(12);
    form->setItemBounds(
        6, {frame.x, frame.y, right.x + right.width + 12 - frame.x, bottom.y + bottom.height + 12 - frame.y});
    form->alignBelow(17, 6, 8);
    form->alignBelow(18, 17, 1);
    form->setItemSize(18, 128, -1);
    form->alignBelow(19, 18, 8);
    form->alignBelow(20, 19, 1);
    form->setItemSize(20, 244, 80);
    // The list's buttons beside it, one below the other.
    form->alignRight(21, 20, 6);
    for (int button = 22; button <= 25; ++button)
        form->alignBelow(button, button - 1, 3);
    placeOkCancel(form);
}

// Answers the form's working copy, not the preset's string. Any kind other than 1, 2 or 3 gives
// the path list, so a reference is always available.
String& Dlg_CppCompilerObject::listOf(int kind)
{
    switch (kind) {
    case 1:
        return m_includePath;
    case 2:
        return m_libraryPath;
    case 3:
        return m_sourcePath;
    default:
        return m_path;
    }
}

std::vector<String> Dlg_CppCompilerObject::splitList(const String& list)
{
    std::vector<String> entries;
    int start = 0;
    // Empty parts are dropped: "a;;b;" gives "a" and "b", and an empty string gives no entries.
    // The last part may lack a semicolon, in which case it runs to the end of the text.
    while (start < list.length()) {
        int end = list.indexOf(';', start);
        if (end < 0)
            end = list.length();
        if (end > start)
            entries.push_back(list.substring(start, end));
        start = end + 1;
    }
    return entries;
}

String Dlg_CppCompilerObject::joinList(const std::vector<String>& entries)
{
    StringBuffer out(128);
    for (const String& entry : entries) {
        // The separator goes in front of an entry once there is text, so none is left at the end:
        // "a" and "b" give "a;b", and no entries give an empty string.
        if (out.length() > 0)
            out.append(';');
        out.append(entry);
    }
    return out.toString();
}

// m_entries holds just one list at a time, the one m_listKind names. storeList() has to run before
// m_listKind changes, or the entries would end up in another list.
void Dlg_CppCompilerObject::loadList()
{
    m_entries = splitList(listOf(m_listKind));
}

void Dlg_CppCompilerObject::storeList()
{
    listOf(m_listKind) = joinList(m_entries);
}

// Answers -1 when no row is chosen or the row lies outside m_entries, so callers can index with
// any result that is not negative.
int Dlg_CppCompilerObject::selectedEntry() const
{
    const int row = getSel(ITEM_LIST);
    return row >= 0 && row < static_cast<int>(m_entries.size()) ? row : -1;
}

void Dlg_CppCompilerObject::showEntries(int selected)
{
    auto* list = qobject_cast<QListWidget*>(getContainer()->getItemWidget(ITEM_LIST));
    if (!list)
        return;
    // The widget is refilled from m_entries after each change, which keeps row numbers and entry
    // indexes equal. Clearing drops the selection, so the caller passes the row to select, or a
    // negative one for none.
    list->clear();
    for (const String& entry : m_entries)
        add(ITEM_LIST, entry);
    if (selected >= 0)
        setSel(ITEM_LIST, selected);
}

bool Dlg_CppCompilerObject::updateData(bool save)
{
    if (!m_preset)
        return true;
    SettingsCppCompiler* settings = SettingsCppCompiler::getGlobal();
    const std::lock_guard guard(settings->lock());
    String* const tools[] = {&m_preset->m_strCppTool, &m_preset->m_strLinkTool, &m_preset->m_strLibTool,
                             &m_preset->m_strRcTool, &m_preset->m_strIdlTool};
    // Loading copies the four folder lists into the form's own strings before loadList() splits
    // the current one. Edits then touch only these copies, and a form that is cancelled leaves the
    // preset's lists unchanged.
    if (!save) {
        m_path = m_preset->m_strPath;
        m_libraryPath = m_preset->m_strLibraryPath;
        m_includePath = m_preset->m_strIncludePath;
        m_sourcePath = m_preset->m_strSourcePath;
        loadList();
        setText(ITEM_NAME, m_preset->m_strName);
        setSel(ITEM_KIND, clamp(m_preset->m_nCompilerType, 2));
        for (int i = 0; i < 5; ++i)
            setText(ITEM_CPP + 2 * i, *tools[i]);
        setSel(ITEM_LIST_KIND, m_listKind);
        showEntries();
        return true;
    }
    m_preset->m_strName = getText(ITEM_NAME);
    m_preset->m_nCompilerType = clamp(getSel(ITEM_KIND), 2);
    for (int i = 0; i < 5; ++i)
        *tools[i] = getText(ITEM_CPP + 2 * i);
    // The shown list exists only as m_entries until it is joined here, so this must come before
    // the four strings are copied to the preset and before m_listKind is set again.
    storeList();
    m_listKind = clamp(getSel(ITEM_LIST_KIND), 4);
    m_preset->m_strPath = m_path;
    m_preset->m_strLibraryPath = m_libraryPath;
    m_preset->m_strIncludePath = m_includePath;
    m_preset->m_strSourcePath = m_sourcePath;
    return true;
}

void Dlg_CppCompilerObject::listKindChanged()
{
    const int kind = clamp(getSel(ITEM_LIST_KIND), 4);
    // Picking the kind already shown sends the signal too; returning here keeps the list's
    // selection.
    if (kind == m_listKind)
        return;
    // The edited entries go back to the old kind's string first; loadList() below overwrites
    // m_entries.
    storeList();
    m_listKind = kind;
    loadList();
    showEntries();
}

// Works on m_entries and the list widget alone. The preset takes the result in updateData(true).
void Dlg_CppCompilerObject::processAction(int actionId)
{
    const int selected = selectedEntry();
    switch (actionId) {
    case ACTION_ADD: {
        ui::DirDialog folders;
        // A result other than 1 means the folder dialog was not confirmed, so the list stays
        // unchanged.
        if (folders.doModal() != 1)
            return;
        m_entries.push_back(folders.getDirectory());
        showEntries(static_cast<int>(m_entries.size()) - 1);
        return;
    }
    case ACTION_EDIT: {
        if (selected < 0)
            return;
        ui::DirDialog folders(m_entries[static_cast<std::size_t>(selected)]);
        if (folders.doModal() != 1)
            return;
        m_entries[static_cast<std::size_t>(selected)] = folders.getDirectory();
        showEntries(selected);
        return;
    }
    case ACTION_REMOVE:
        if (selected < 0)
            return;
        m_entries.erase(m_entries.begin() + selected);
        // The selection stays on the same row, which now holds the following entry, or moves to
        // the new last one. Removing row 2 of three selects min(2, 1) = 1; removing the only entry
        // gives min(0, -1) = -1, which selects nothing.
        showEntries(std::min(selected, static_cast<int>(m_entries.size()) - 1));
        return;
    case ACTION_DOWN:
    case ACTION_UP: {
        const int other = actionId == ACTION_DOWN ? selected + 1 : selected - 1;
        // The test of selected is needed besides those of other: with no selection, -1, Down would
        // give 0, a valid row. The remaining tests stop Up on the first row and Down on the last.
        if (selected < 0 || other < 0 || other >= static_cast<int>(m_entries.size()))
            return;
        std::swap(m_entries[static_cast<std::size_t>(selected)], m_entries[static_cast<std::size_t>(other)]);
        // The selection follows the moved entry, so repeated presses carry it further.
        showEntries(other);
        return;
    }
    default:
        return;
    }
}

// --- The settings panel and the handlers --------------------------------------------------

ToolchainSettingsPanel::ToolchainSettingsPanel(SettingsCppCompiler* settings)
    : m_dialog(make<Dlg_SettingsCppCompiler>(settings))
{
    Dlg_SettingsCppCompiler* dialog = m_dialog.get();
    JFormContainer* form = dialog->getContainer();
    // Shown in place, OK applies and Cancel shows the settings as they are.
    form->onButton = [dialog](int item) {
        if (item == ui::DialogLayout::IDOK_ITEM)
            dialog->updateData(true);
        else if (item == ui::DialogLayout::IDCANCEL_ITEM)
            dialog->updateData(false);
        else
            dialog->pressButton(item);
    };
    // No doModal() runs for this dialog, so the panel itself arranges the items and then fills
    // them from the settings.
    dialog->layout();
    form->doLayout();
    dialog->updateData(false);
}

ToolchainSettingsPanel::~ToolchainSettingsPanel()
{
    m_dialog->getContainer()->onButton = nullptr;
}

String SettingsCppCompilerUI::getCaption(ActionContext&)
{
    return "C/C++ Toolchains";
}

bool SettingsCppCompilerUI::hasChildren(ActionContext& context)
{
    return asKindOf<SettingsCppCompiler>(context.object) != nullptr;
}

Ref<VectorObject> SettingsCppCompilerUI::getChildren(ActionContext& context)
{
    auto* settings = asKindOf<SettingsCppCompiler>(context.object);
    if (!settings)
        return nullptr;
    context.setHandled();
    const std::lock_guard guard(settings->lock());
    // The entries are copied into new vectors under the lock, so the caller can walk them after it
    // is released. The entries themselves are shared, not cloned. Later additions to the settings'
    // groups do not show up in these vectors.
    Ref<ObjectVector> lists[] = {make<Vector_CppCompilerObject>(), make<Vector_CppTarget>(),
                                 make<Vector_BuildProject>()};
    const ObjectGroup* sources[] = {settings->m_compilers.get(), settings->m_cppTargets.get(),
                                    settings->m_projectTemplates.get()};
    auto children = make<VectorObject>();
    for (int i = 0; i < 3; ++i) {
        // A missing group still yields its empty vector, so the result has three children in a
        // fixed order.
        if (sources[i])
            for (const Ref<Object>& entry : sources[i]->items())
                lists[i]->add(entry);
        children->add(lists[i]);
    }
    return children;
}

Ref<Object> SettingsCppCompilerUI::createViewer(ActionContext& context)
{
    auto* settings = asKindOf<SettingsCppCompiler>(context.object);
    return settings ? make<ToolchainSettingsPanel>(settings) : nullptr;
}

Ref<Object> SettingsCppCompilerUI::createOptionsPage(ActionContext& context)
{
    auto* settings = asKindOf<SettingsCppCompiler>(context.object);
    if (!settings)
        return nullptr;
    // A page of the settings dialog answers to the dialog's own OK and Cancel.
    auto page = make<Dlg_SettingsCppCompiler>(settings);
    page->setVisible(ui::DialogLayout::IDOK_ITEM, false);
    page->setVisible(ui::DialogLayout::IDCANCEL_ITEM, false);
    return page;
}

void SettingsCppCompilerUI::doCommand(ActionContext& context, int id)
{
    auto* settings = asKindOf<SettingsCppCompiler>(context.object);
    if (id != app::kCmdProperties || !settings)
        return;
    make<Dlg_SettingsCppCompiler>(settings)->doModal();
    // The command counts as handled whether the dialog ended with OK or Cancel.
    context.setHandled();
}

Ref<ui::Menu> ToolchainEntryUI::getPopupMenu(ActionContext& context)
{
    Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
    app::addObjectMenuItems(menu.get(), app::kMenuWithProperties);
    app::updateMenuState(menu.get(), context);
    context.setHandled();
    return menu;
}

int ToolchainEntryUI::getCommandState(ActionContext&, const String& command)
{
    // The command arrives as the decimal text of its id, so the id is turned into text for the
    // comparison. Only Properties gets state 1.
    return command == String::valueOf(app::kCmdProperties) ? 1 : 0;
}

void ToolchainEntryUI::doCommand(ActionContext& context, int id)
{
    if (id != app::kCmdProperties)
        return;
    Ref<ui::DialogLayout> dialog;
    // One handler serves both entry types and picks the form by the object's class. Another object
    // leaves the dialog null, and the command stays unhandled.
    if (auto* preset = asKindOf<CppCompilerObject>(context.object))
        dialog = make<Dlg_CppCompilerObject>(preset);
    else if (auto* configuration = asKindOf<CppTarget>(context.object))
        dialog = make<Dlg_CppTarget>(configuration);
    if (!dialog)
        return;
    // Only OK can have changed the entry, its name included, so only then is the caller told that
    // the children changed.
    if (dialog->doModal() == 1)
        context.flags |= ActionContext::CHILDREN_CHANGED;
    context.setHandled();
}

void registerToolchainDialogs(app::ObjectActions* actions)
{
    // The registry receives the handlers' addresses, so they are static and outlive this call.
    static SettingsCppCompilerUI settingsUI;
    static ToolchainEntryUI entryUI;
    registerClass<Dlg_CppTarget>();
    registerClass<Dlg_SettingsCppCompiler>();
    registerClass<Dlg_CppCompilerObject>();
    registerClass<Vector_CppCompilerObject>();
    registerClass<Vector_CppTarget>();
    registerClass<Vector_BuildProject>();
    registerOptionPageClasses();
    // The classes are registered even without an action registry, so the forms can be made by
    // name; only the handlers need the registry.
    if (!actions)
        return;
    actions->registerObjectUI(&SettingsCppCompiler::staticClass(), &settingsUI);
    actions->registerObjectUI(&CppCompilerObject::staticClass(), &entryUI);
    actions->registerObjectUI(&CppTarget::staticClass(), &entryUI);
}

} // namespace olv::build

template class olv::ClassRecord<olv::build::Dlg_CppTarget>;
template class olv::ClassRecord<olv::build::Dlg_SettingsCppCompiler>;
template class olv::ClassRecord<olv::build::Dlg_CppCompilerObject>;
template class olv::ClassRecord<olv::build::Vector_CppCompilerObject>;
template class olv::ClassRecord<olv::build::Vector_CppTarget>;
template class olv::ClassRecord<olv::build::Vector_BuildProject>;
template class olv::ClassRecord<olv::build::ToolchainSettingsPanel>;
