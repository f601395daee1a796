/*
 * Builds the property dialogs and moves values between a node, the dialog's public fields and its
 * form items. A command calls setObject, which fills the fields; updateData(false) writes them
 * into the form and updateData(true) reads them back. The validateData overrides that check
 * anything read the form first, then ask checkNodeName and, on a refusal, show the reason and
 * answer false. The node itself is never changed here: the caller applies the fields once the
 * dialog has been confirmed.
 */
#include "workspace/ui/FileSetDialogs.h"

#include "workspace/ui/DlgBrowseFileSet.h"

#include "workspace/NamedNodes.h"
#include "workspace/NodeNames.h"

#include "resources/ui/DialogBuilder.h"

#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Throwable.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"

namespace olv::workspace {

namespace {

void showRefusal(const String& message, const String& title)
{
    ui::messageBox(message, title, ui::MB_OK | ui::MB_ICONWARNING);
}

// The -1 for a missing path must be ruled out before the bit test: -1 has every bit set, so it
// would pass as a directory.
bool isFolder(const String& path)
{
    if (path.isEmpty())
        return false;
    const int attributes = globalFileSystem().getAttributes(path);
    return attributes != -1 && (attributes & kAttrDirectory) != 0;
}

// A storage error counts as "not on disk", so a check on OK never throws out of the dialog.
bool existsOnDisk(DataFile* file)
{
    try {
        return file && file->exists();
    } catch (const Exception&) {
        return false;
    }
}

} // namespace

// ---- DlgFileSet ----

DlgFileSet::DlgFileSet()
{
    // Items are numbered in the order they are added: the two buttons take 0 and 1, then label,
    // field, label, field take 2 to 5. The ITEM_ constants rely on this order.
    setTitle("Directory Properties");
    ui::JFormContainer* form = getContainer();
    form->addOkCancelButtons();
    form->addLabel("Name");
    form->addTextField(kColumns);
    form->addLabel("Path");
    form->addTextField(kColumns);
    form->setEnabled(ITEM_PATH, false);
    form->setFocusItem(ITEM_NAME);
}

// Fills the fields alone; the form shows them after updateData(false). A null set gives empty
// texts.
void DlgFileSet::setObject(FileSet* set)
{
    m_set = set;
    name = set ? set->getText() : String();
    path = set ? set->getPath() : String();
}

bool DlgFileSet::updateData(bool save)
{
    if (save) {
        name = getText(ITEM_NAME);
        path = getText(ITEM_PATH);
    } else {
        setText(ITEM_NAME, name);
        setText(ITEM_PATH, path);
    }
    return true;
}

void DlgFileSet::refuse(const String& message)
{
    showRefusal(message, getTitle());
}

String DlgFileSet::checkName()
{
    return checkNodeName(name, m_set ? m_set->getParent() : nullptr, m_set, true);
}

// The form is read first so that the check sees what was typed. checkName is virtual, so a named
// folder gets its own rule through this same code.
bool DlgFileSet::validateData()
{
    updateData(true);
    const String message = checkName();
    if (message.isEmpty())
        return true;
    refuse(message);
    return false;
}

void DlgFileSet::layout()
{
    ui::JFormContainer* form = getContainer();
    // Each item is placed against one placed earlier, so the calls have to stay in this order.
    form->setDefaultBounds(ITEM_NAME_LABEL);
    form->alignRight(ITEM_NAME, ITEM_NAME_LABEL, 1);
    form->alignBelow(ITEM_PATH_LABEL, ITEM_NAME_LABEL, 8);
    form->alignBelow(ITEM_PATH, ITEM_NAME, 8);
    form->setDefaultBounds(IDOK_ITEM);
    ui::Rectangle ok = form->getItemBounds(IDOK_ITEM);
    ok.x = -4;
    form->setItemBounds(IDOK_ITEM, ok);
    form->alignBelow(IDCANCEL_ITEM, IDOK_ITEM, 4);
}

// ---- DlgNamedFileSet ----

DlgNamedFileSet::DlgNamedFileSet()
{
    // Added after the six items of the base constructor, the button becomes item 6, which
    // ITEM_BROWSE expects.
    getContainer()->addButton("Browse...", false, ID_BROWSE);
}

String DlgNamedFileSet::checkName()
{
    // A named folder's name is what the tree shows; it names nothing on disk.
    return checkNodeName(name, m_set ? m_set->getParent() : nullptr, m_set, true, false);
}

bool DlgNamedFileSet::validateData()
{
    // The base check also reads the form, so path is current when it is tested below.
    if (!DlgFileSet::validateData())
        return false;
    if (isFolder(path))
        return true;
    refuse(path + " is not a folder.");
    return false;
}

void DlgNamedFileSet::processAction(int actionId)
{
    if (actionId != ID_BROWSE)
        return;
    ui::DirDialog dialog(path);
    if (dialog.doModal() != 1)
        return;
    path = dialog.getDirectory();
    updateData(false);
}

void DlgNamedFileSet::layout()
{
    DlgFileSet::layout();
    getContainer()->alignBelow(ITEM_BROWSE, IDCANCEL_ITEM, 4);
}

// ---- DlgDataFile ----

DlgDataFile::DlgDataFile() : Extends(kTemplateId) {}

void DlgDataFile::setObject(DataFile* file)
{
    m_file = file;
    name = file ? file->getText() : String();
    path = file ? file->getDirectory() : String();
    // Everything is reset before the storage is asked, because the early return below leaves these
    // values standing. A size of -1 means unknown: updateData skips it, while an empty file still
    // shows 0.
    modified = created = nullptr;
    size = -1;
    readOnly = hidden = archive = false;
    Ref<IFileInfo> info;
    try {
        info = file ? file->getFileInfo() : nullptr;
    } catch (const Exception&) {
        info = nullptr;
    }
    if (!info)
        return;
    modified = info->getLastModified();
    created = info->getCreated();
    size = info->getSize();
    const int attributes = info->getAttributes();
    readOnly = (attributes & kAttrReadOnly) != 0;
    hidden = (attributes & kAttrHidden) != 0;
    // Linux keeps no archive bit.
    archive = false;
}

bool DlgDataFile::updateData(bool save)
{
    if (save) {
        name = getText(ITEM_NAME);
        path = getText(ITEM_PATH);
        readOnly = getBoolean(ITEM_READ_ONLY);
        hidden = getBoolean(ITEM_HIDDEN);
        archive = getBoolean(ITEM_ARCHIVE);
        return true;
    }
    setText(ITEM_NAME, name);
    setText(ITEM_PATH, path);
    setBoolean(ITEM_READ_ONLY, readOnly);
    setBoolean(ITEM_HIDDEN, hidden);
    setBoolean(ITEM_ARCHIVE, archive);
    if (modified)
        setText(ITEM_MODIFIED, modified->toString());
    if (created)
        setText(ITEM_CREATED, created->toString());
    if (size >= 0)
        setText(ITEM_SIZE, String::valueOf(static_cast<long long>(size)));
    // The boxes show the attributes; changing them here would change nothing, so they are
    // not offered for change.
    setEnabled(ITEM_READ_ONLY, false);
    setEnabled(ITEM_HIDDEN, false);
    setEnabled(ITEM_ARCHIVE, false);
    return true;
}

bool DlgDataFile::validateData()
{
    updateData(true);
    // Renaming a file that is on disk onto an entry the tree does not show would replace that
    // entry; a file not made yet takes an existing one as it is.
    const String message = checkNodeName(name, m_file ? m_file->getParent() : nullptr, m_file, false,
                                         !dynamic_cast<NamedDataFile*>(m_file) && existsOnDisk(m_file));
    if (message.isEmpty())
        return true;
    showRefusal(message, getTitle());
    return false;
}

// ---- DlgNamedDataFile ----

DlgNamedDataFile::DlgNamedDataFile()
{
    // The base constructor has already built the folder form; this one replaces it. A missing
    // template throws instead of leaving the wrong form in place.
    Ref<ui::JFormContainer> form = resources::buildFormFromModule(DlgDataFile::kTemplateId);
    if (!form)
        throw IllegalArgumentException(
            String::format("dialog template %d is not in the program's resources", DlgDataFile::kTemplateId));
    setContainer(std::move(form));
}

void registerFileSetDialogs()
{
    registerClass<DlgFileSet>();
    registerClass<DlgNamedFileSet>();
    registerClass<DlgDataFile>();
    registerClass<DlgNamedDataFile>();
    registerClass<DlgBrowseFileSet>();
}

} // namespace olv::workspace

// The header declares these instantiations extern, so they have to be defined once, here, or the
// program does not link.
template class olv::ClassRecord<olv::workspace::DlgFileSet>;
template class olv::ClassRecord<olv::workspace::DlgNamedFileSet>;
template class olv::ClassRecord<olv::workspace::DlgDataFile>;
template class olv::ClassRecord<olv::workspace::DlgNamedDataFile>;
