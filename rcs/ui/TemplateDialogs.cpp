/*
 * Moves data between source-control objects, dialog fields and template controls. setProject and
 * setSourceFile copy an object's values into the dialog's public fields, updateData(false) puts
 * the fields into the controls and updateData(true) reads them back. The code here writes nothing
 * to the project or file, so a caller takes the result from the fields. Browse handlers save the
 * controls, change a field and show the fields again, in that order. Get and check-out share their
 * options through GetOptionFields and the free functions that work on it.
 */
#include "rcs/ui/TemplateDialogs.h"

#include "rcs/SourceControlSwitch.h"

#include "workspace/ui/DlgBrowseFileSet.h"
#include "workspace/ui/FileSetObjectUI.h"

#include "platform/runtime/CodeModule.h"
#include "platform/runtime/Path.h"
#include "platform/ui/FileDialog.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>

#include <unistd.h>

namespace olv::rcs {

namespace {

constexpr int kBrowseOffsetX = 64, kBrowseOffsetY = 48, kBrowseMargin = 4;

void refuse(const char* message)
{
    globalCodeModule().messageBox(message);
}

// The work file's attributes as Linux has them: read-only when the user may not write it,
// hidden when its name starts with a dot; the archive bit has no counterpart.
bool userMayWrite(const String& path)
{
    // access() also fails for a path that does not exist, so a missing file would count as not
    // writable; setSourceFile asks only once it has file info.
    return ::access(path.c_str(), W_OK) == 0;
}

String dateText(const Ref<Date>& date)
{
    // A missing date gives an empty text, which leaves the date field blank.
    return date ? date->toString() : String();
}

} // namespace

Ref<Object> browseArchiveTree(RootArchiveSet* root, bool showFiles, Object* selected,
                              app::ObjectActions* actions)
{
    // Without a root the result is the same null as for Cancel, so callers need one check for
    // both.
    if (!root)
        return nullptr;
    auto dialog = make<workspace::DlgBrowseFileSet>();
    if (actions)
        dialog->setObjectActions(actions);
    dialog->setRoot(root, showFiles);
    dialog->setSelection(selected);
    dialog->setOffset(kBrowseOffsetX, kBrowseOffsetY, kBrowseMargin);
    if (dialog->doModal() != 1)
        return nullptr;
    return dialog->getSelection();
}

String statusName(int status)
{
    static const char* const names[] = {"unknown",  "no workfile", "diff locked", "diff unlocked",
                                        "diff old", "diff merge",  "up to date",  "no archive"};
    // The bound 8 is the length of the table and has to grow with it. Status 6 gives "up to date";
    // 8 or -1 gives an empty text instead of reading outside the array.
    return status >= 0 && status < 8 ? String(names[status]) : String();
}

// ---- DlgProject ----

DlgProject::DlgProject() : Extends(kTemplateId) {}

void DlgProject::setProject(Project* project)
{
    m_project = project;
    // A null project leaves the fields as they were; validateData then has no parent to search and
    // checks the name for emptiness alone.
    if (!project)
        return;
    // The default name goes into the field, not into the project.
    m_name = project->getName().isEmpty() ? String("New Folder") : project->getName();
    m_path = project->getPath();
    m_description = project->getDescription();
    m_archivePath = project->getArchivePath();
}

bool DlgProject::updateData(bool save)
{
    if (save) {
        m_name = getText(ITEM_NAME);
        m_path = getText(ITEM_PATH);
        m_description = getText(ITEM_DESCRIPTION);
        m_archivePath = getText(ITEM_ARCHIVE);
    } else {
        setText(ITEM_NAME, m_name);
        setText(ITEM_PATH, m_path);
        setText(ITEM_DESCRIPTION, m_description);
        setText(ITEM_ARCHIVE, m_archivePath);
    }
    return true;
}

bool DlgProject::validateData()
{
    // The controls are read first, so the checks below judge what the user typed and not the
    // values last shown.
    updateData(true);
    if (m_name.isEmpty()) {
        refuse("You must specify a unique name");
        return false;
    }
    FileSet* parent = m_project ? m_project->getParent() : nullptr;
    // Without a parent there are no siblings to clash with, so a non-empty name is enough.
    if (!parent)
        return true;
    FileSet* other = parent->findFileSet(m_name);
    // Finding the project itself means its name is unchanged, which is allowed. Renaming "src" to
    // "docs" beside an existing "docs" finds another folder and is refused.
    if (other && other != m_project) {
        refuse("Folder with the same name already exists");
        return false;
    }
    return true;
}

void DlgProject::processAction(int id)
{
    // These are the buttons' template ids, a different numbering from the ITEM_ positions: 3 is
    // "Path..." here, while position 3 is the name field.
    if (id == ID_PATH)
        browsePath();
    else if (id == ID_BROWSE)
        browseArchive();
}

void DlgProject::layout()
{
    // Shortening the dialog changes no data: updateData still exchanges the description and the
    // archive path when source control is off.
    if (sourceControlEnabled())
        return;
    setVisible(ITEM_DESCRIPTION_LABEL, false);
    setDialogHeightUpTo(ITEM_PATH_BUTTON);
}

void DlgProject::browsePath()
{
    // updateData(false) below rewrites the four text controls from the fields. Without saving
    // first, a name or description just typed would be lost; it also makes the directory dialog
    // start at the typed path.
    updateData(true);
    ui::DirDialog dialog(m_path);
    if (dialog.doModal() != 1)
        return;
    m_path = dialog.getDirectory();
    updateData(false);
}

void DlgProject::browseArchive()
{
    if (!m_project)
        return;
    RootProject* root = m_project->getRootProject();
    RootArchiveSet* archives = root ? root->getRootArchive() : nullptr;
    // Without a root project or its archive tree there is nothing to browse, and the button does
    // nothing.
    if (!archives)
        return;
    updateData(true);
    const Ref<Object> chosen = browseArchiveTree(archives, false, m_project->getArchiveSet(false));
    // The cast yields null both for Cancel and for a node that is not a file set, so the archive
    // path stays as it was in either case.
    if (auto* set = dynamic_cast<FileSet*>(chosen.get())) {
        m_archivePath = set->getRelativePath();
        updateData(false);
    }
}

// ---- DlgSourceFile ----

DlgSourceFile::DlgSourceFile() : Extends(kTemplateId) {}

void DlgSourceFile::setSourceFile(SourceFile* file)
{
    m_sourceFile = file;
    if (!file)
        return;
    m_displayName = file->getName().isEmpty() ? String("New File") : file->getName();
    m_fileName = file->getFileName();
    m_directory = file->getDirectory();
    m_description = String();
    m_status = statusName(file->getStatus());
    m_archivePath = file->getArchivePath();
    // File details are reset before the file is examined, so a dialog reused for a link without a
    // work file does not show the previous link's dates, size or attributes.
    m_size = -1;
    m_modified = m_created = nullptr;
    m_readOnly = m_hidden = m_archiveAttribute = false;
    // The name is tested before exists(), so the file system is not asked about a link that names
    // no file.
    const Ref<IFileInfo> info =
        file->getFileName().isEmpty() || !file->exists() ? nullptr : file->getFileInfo();
    // Remembered for updateData, which enables the read-only and hidden boxes by it.
    m_hasFileInfo = info != nullptr;
    if (!info)
        return;
    m_modified = info->getLastModified();
    m_created = info->getCreated();
    // A size above INT32_MAX is capped because the field is an int and a negative value means
    // "unknown". A file of 3221225472 bytes shows 2147483647; a plain cast could turn it negative
    // and leave the field blank.
    m_size = info->getSize() > INT32_MAX ? INT32_MAX : static_cast<int>(info->getSize());
    m_readOnly = !userMayWrite(file->getPath());
    m_hidden = m_fileName.startsWith(".");
}

bool DlgSourceFile::updateData(bool save)
{
    // Dates, size and status are display values and are not read back. m_fileName has no control
    // of its own; after setSourceFile it changes in browseFile.
    if (save) {
        m_displayName = getText(ITEM_NAME);
        m_directory = getText(ITEM_DIRECTORY);
        m_readOnly = getBoolean(ITEM_READ_ONLY);
        m_hidden = getBoolean(ITEM_HIDDEN);
        m_archiveAttribute = getBoolean(ITEM_ARCHIVE_ATTRIBUTE);
        m_description = getText(ITEM_DESCRIPTION);
        m_archivePath = getText(ITEM_ARCHIVE);
        return true;
    }
    setText(ITEM_NAME, m_displayName);
    setText(ITEM_DIRECTORY, m_directory);
    setText(ITEM_MODIFIED, dateText(m_modified));
    setText(ITEM_CREATED, dateText(m_created));
    // A size of -1 shows as blank, while an empty file shows "0".
    setText(ITEM_SIZE, m_size < 0 ? String() : String::valueOf(m_size));
    setText(ITEM_STATUS, m_status);
    setBoolean(ITEM_READ_ONLY, m_readOnly);
    setBoolean(ITEM_HIDDEN, m_hidden);
    setBoolean(ITEM_ARCHIVE_ATTRIBUTE, m_archiveAttribute);
    setText(ITEM_DESCRIPTION, m_description);
    setText(ITEM_ARCHIVE, m_archivePath);
    setEnabled(ITEM_READ_ONLY, m_hasFileInfo);
    setEnabled(ITEM_HIDDEN, m_hasFileInfo);
    // Linux keeps no archive bit.
    setEnabled(ITEM_ARCHIVE_ATTRIBUTE, false);
    return true;
}

bool DlgSourceFile::validateData()
{
    updateData(true);
    if (m_displayName.isEmpty()) {
        refuse("You must specify a unique name");
        return false;
    }
    FileSet* parent = m_sourceFile ? m_sourceFile->getParent() : nullptr;
    if (!parent)
        return true;
    DataFile* other = parent->findDataFile(m_displayName);
    // As with folders, a match that is the link itself passes, so the dialog can be accepted with
    // the name unchanged.
    if (other && other != m_sourceFile) {
        refuse("File with the same name already exists");
        return false;
    }
    return true;
}

void DlgSourceFile::processAction(int id)
{
    if (id == ID_BROWSE_FILE)
        browseFile();
    else if (id == ID_BROWSE_ARCHIVE)
        browseArchive();
}

void DlgSourceFile::layout()
{
    if (!sourceControlEnabled())
        setDialogHeightUpTo(ITEM_ARCHIVE_ATTRIBUTE);
}

void DlgSourceFile::browseFile()
{
    const Ref<ui::FileDialog> dialog =
        queryInterface<ui::FileDialog>(globalRuntime().createObject("JFileDialog"));
    // The file dialog is created by class name at run time; if none comes back, the button does
    // nothing.
    if (!dialog)
        return;
    updateData(true);
    dialog->setFilter(workspace::sourceFileFilter());
    dialog->setFile(m_fileName);
    dialog->setDirectory(m_directory);
    // Cancel and an empty choice both leave the controls as they are.
    if (!dialog->show() || dialog->getFile().isEmpty())
        return;
    m_fileName = Path::getFileName(dialog->getFile());
    // The display name follows the chosen file, replacing one typed before.
    m_displayName = m_fileName;
    m_directory = dialog->getDirectory();
    updateData(false);
}

void DlgSourceFile::browseArchive()
{
    auto* folder = m_sourceFile ? dynamic_cast<Project*>(m_sourceFile->getParent()) : nullptr;
    RootProject* root = folder ? folder->getRootProject() : nullptr;
    RootArchiveSet* archives = root ? root->getRootArchive() : nullptr;
    // A non-null archive tree implies that m_sourceFile is set, which the call below relies on. A
    // link whose parent is not a Project ends here.
    if (!archives)
        return;
    updateData(true);
    const Ref<Object> chosen = browseArchiveTree(archives, true, m_sourceFile->getArchive());
    if (auto* archive = dynamic_cast<workspace::DataFile*>(chosen.get())) {
        m_archivePath = archive->getRelativePath();
        updateData(false);
    }
}

// ---- DlgMultiYesNo ----

DlgMultiYesNo::DlgMultiYesNo() : Extends(kTemplateId)
{
    auto* picture = qobject_cast<QLabel*>(getContainer()->getItemWidget(ITEM_PICTURE));
    // The icon is set only when the template left the label without a pixmap, and a control that
    // is not a QLabel is passed over.
    if (picture && picture->pixmap().isNull()) {
        const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxQuestion);
        // A label that has no size yet would ask for an empty pixmap, hence the 32 by 32 fallback.
        const QSize size = picture->size().isEmpty() ? QSize(32, 32) : picture->size();
        picture->setPixmap(icon.pixmap(size));
        picture->setScaledContents(true);
    }
}

bool DlgMultiYesNo::updateData(bool save)
{
    if (save)
        m_message = getText(ITEM_MESSAGE);
    else
        setText(ITEM_MESSAGE, m_message);
    return true;
}

int DlgMultiYesNo::doModal()
{
    // Cleared on each run so that an earlier answer is not returned again when the dialog closes
    // without one of its buttons.
    m_answer = 0;
    const int closed = Extends::doModal();
    // Closing without a button leaves m_answer at 0, and the base class's result is passed on.
    return m_answer != 0 ? m_answer : closed;
}

void DlgMultiYesNo::processAction(int id)
{
    if (id < kYes || id > kCancel)
        return;
    // The full answer is kept in m_answer, because endDialog gets just 1 or 2. "Yes All" stores 3
    // and ends the dialog with 2, and doModal returns 3; Cancel (5) is stored as 2.
    m_answer = id == kCancel ? kNo : id;
    updateData(true);
    endDialog(m_answer == kYes ? 1 : 2);
}

// ---- DlgCheckIn ----

DlgCheckIn::DlgCheckIn() : Extends(kTemplateId) {}

bool DlgCheckIn::updateData(bool save)
{
    // The numbers are control positions in the template; a field must use the same one in both
    // branches.
    if (save) {
        m_recursive = getBoolean(2);
        m_keepCheckedOut = getBoolean(3);
        m_removeLocalCopy = getBoolean(4);
        m_version = getText(6);
        m_label = getText(8);
        m_comment = getText(10);
        m_skipDialog = getBoolean(11);
    } else {
        setBoolean(2, m_recursive);
        setBoolean(3, m_keepCheckedOut);
        setBoolean(4, m_removeLocalCopy);
        setText(6, m_version);
        setText(8, m_label);
        setText(10, m_comment);
        setBoolean(11, m_skipDialog);
    }
    return true;
}

// ---- DlgGet, DlgCheckOut ----

namespace {

void addChoices(ui::DialogLayout& dialog, int item, std::initializer_list<const char*> texts)
{
    // The order of the texts matters: getSel and setSel work by position, and the command code
    // casts that position to an enum.
    for (const char* text : texts)
        dialog.add(item, text);
}

void initGetOptions(ui::DialogLayout& dialog, GetOptionFields& fields)
{
    addChoices(dialog, GetOptionFields::ITEM_REPLACE, {"Ask", "Replace", "Skip", "Merge"});
    // Taken while the dialog is being constructed, before toggleAdvanced can shorten it; later the
    // shortened height would be recorded as the full one.
    const std::optional<ui::Dimension> size = dialog.getContainer()->getFixedSize();
    fields.m_fullHeight = size ? size->height : -1;
}

void exchangeGetOptions(ui::DialogLayout& dialog, GetOptionFields& fields, bool save)
{
    using F = GetOptionFields;
    // Both templates keep these controls at the same positions, so one exchange serves get and
    // check-out; the meaning of the second option is left to the caller.
    if (save) {
        fields.m_recursive = dialog.getBoolean(F::ITEM_RECURSIVE);
        fields.m_secondOption = dialog.getBoolean(F::ITEM_SECOND);
        fields.m_version = dialog.getText(F::ITEM_VERSION);
        fields.m_replaceWritable = dialog.getSel(F::ITEM_REPLACE);
        fields.m_skipDialog = dialog.getBoolean(F::ITEM_SKIP);
    } else {
        dialog.setBoolean(F::ITEM_RECURSIVE, fields.m_recursive);
        dialog.setBoolean(F::ITEM_SECOND, fields.m_secondOption);
        dialog.setText(F::ITEM_VERSION, fields.m_version);
        dialog.setSel(F::ITEM_REPLACE, fields.m_replaceWritable);
        dialog.setBoolean(F::ITEM_SKIP, fields.m_skipDialog);
    }
}

// "Advanced": shortened, the dialog ends below the button and the rows under it go.
void toggleAdvanced(ui::DialogLayout& dialog, GetOptionFields& fields, int id)
{
    if (id != GetOptionFields::ID_ADVANCED)
        return;
    // m_expanded starts true, so the first click shortens the dialog and the second restores
    // m_fullHeight.
    if (fields.m_expanded) {
        dialog.setDialogHeightUpTo(GetOptionFields::ITEM_ADVANCED);
        dialog.setText(GetOptionFields::ITEM_ADVANCED, "Advanced>>");
    } else {
        dialog.setDialogHeight(fields.m_fullHeight);
        dialog.setText(GetOptionFields::ITEM_ADVANCED, "Advanced<<");
    }
    fields.m_expanded = !fields.m_expanded;
}

} // namespace

DlgGet::DlgGet() : Extends(kTemplateId)
{
    // The dialog is passed twice, once as the layout that owns the controls and once as its
    // GetOptionFields base.
    initGetOptions(*this, *this);
}

bool DlgGet::updateData(bool save)
{
    exchangeGetOptions(*this, *this, save);
    return true;
}

void DlgGet::processAction(int id)
{
    toggleAdvanced(*this, *this, id);
}

DlgCheckOut::DlgCheckOut() : Extends(kTemplateId)
{
    initGetOptions(*this, *this);
}

bool DlgCheckOut::updateData(bool save)
{
    exchangeGetOptions(*this, *this, save);
    return true;
}

void DlgCheckOut::processAction(int id)
{
    toggleAdvanced(*this, *this, id);
}

// ---- DlgUndoCheckOut ----

DlgUndoCheckOut::DlgUndoCheckOut() : Extends(kTemplateId)
{
    // runUndoDialog casts the chosen position to UndoLocalCopy, so this order must match that
    // enum.
    addChoices(*this, ITEM_LOCAL_COPY, {"Default", "Replace", "Delete", "Leave"});
}

bool DlgUndoCheckOut::updateData(bool save)
{
    if (save) {
        m_recursive = getBoolean(ITEM_RECURSIVE);
        m_localCopy = getSel(ITEM_LOCAL_COPY);
        m_skipDialog = getBoolean(ITEM_SKIP);
    } else {
        setBoolean(ITEM_RECURSIVE, m_recursive);
        setSel(ITEM_LOCAL_COPY, m_localCopy);
        setBoolean(ITEM_SKIP, m_skipDialog);
    }
    return true;
}

void registerTemplateDialogs()
{
    // A new dialog class needs a line here, its ClassRecord instantiation below and the matching
    // extern declaration in the header.
    registerClass<DlgProject>();
    registerClass<DlgSourceFile>();
    registerClass<DlgMultiYesNo>();
    registerClass<DlgCheckIn>();
    registerClass<DlgGet>();
    registerClass<DlgCheckOut>();
    registerClass<DlgUndoCheckOut>();
}

} // namespace olv::rcs

// The header declares these instantiations extern, so other units do not generate them; dropping
// one here can leave its symbols undefined at link time.
template class olv::ClassRecord<olv::rcs::DlgProject>;
template class olv::ClassRecord<olv::rcs::DlgSourceFile>;
template class olv::ClassRecord<olv::rcs::DlgMultiYesNo>;
template class olv::ClassRecord<olv::rcs::DlgCheckIn>;
template class olv::ClassRecord<olv::rcs::DlgGet>;
template class olv::ClassRecord<olv::rcs::DlgCheckOut>;
template class olv::ClassRecord<olv::rcs::DlgUndoCheckOut>;
