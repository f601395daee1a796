/*
 * Gives file links and project folders their popup menus, item states, icons, keys and command
 * handlers. A command id goes to the table m_commands first, which the constructor fills, and
 * doCommand then deals with the few ids kept outside it. Commands that go down a folder tree are
 * sent back through ObjectActions with a context for the child, so the child's own handlers take
 * them. Handlers report a change through context.flags, as HANDLED or CHILDREN_CHANGED. The
 * archive commands depend on a flag given at construction, and registration picks the objects that
 * match the source control switch.
 */
#include "rcs/ui/ProjectObjectUI.h"

#include "rcs/RcsClasses.h"
#include "rcs/SourceControlSwitch.h"
#include "rcs/ui/CommandSupport.h"
#include "rcs/ui/TemplateDialogs.h"

#include "app/actions/ProjectLog.h"
#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectMenus.h"
#include "workspace/FileSetType.h"
#include "workspace/IFileSetActions.h"
#include "workspace/ui/FileSetObjectUI.h"

#include "platform/runtime/CodeModule.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Path.h"
#include "platform/runtime/Throwable.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"

namespace olv::rcs {

using app::ActionContext;
using ui::MenuHelper;

namespace {

// A non-zero context flag means the command also goes down into sub-folders. Without objectActions
// the answer is false and the command stays on the one folder.
bool recursiveMode(const ActionContext& context)
{
    return context.objectActions && context.objectActions->getContextFlag() != 0;
}

void runOn(ActionContext& context, Object* object, int id)
{
    if (!context.objectActions)
        return;
    ActionContext copy(object, context);
    context.objectActions->doCommand(copy, id);
}

// The folder's files (or sub-folders) as they are now; a command may change the lists.
std::vector<Ref<Object>> childrenOf(LinkedListObject* list)
{
    // The Refs in the copy keep the children alive even when a command takes them out of the list
    // being walked. A null list gives an empty vector, so callers need no test.
    std::vector<Ref<Object>> children;
    if (list)
        children.assign(list->begin(), list->end());
    return children;
}

void runOnEach(ActionContext& context, LinkedListObject* list, int id)
{
    for (const Ref<Object>& child : childrenOf(list))
        runOn(context, child.get(), id);
}

// Yes is the one answer that counts as consent; No and Cancel both give false.
bool askYes(const String& question)
{
    return ui::messageBox(question, "Olvani Vantrel", ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION) == ui::IDYES;
}

// Null passes through each step: no folder, a folder without a root project and a root without an
// archive tree all give null.
RootArchiveSet* archiveRootOf(Project* folder)
{
    RootProject* root = folder ? folder->getRootProject() : nullptr;
    return root ? root->getRootArchive() : nullptr;
}

Ref<Object> browseArchives(ActionContext& context, Project* folder, bool showFiles, Object* selected)
{
    return browseArchiveTree(archiveRootOf(folder), showFiles, selected, context.objectActions);
}

// Walks the revision tree depth first: a delta counts one, then the branches starting at it are
// counted the same way. A trunk of three deltas with a side branch of two on one of them gives 3 +
// 2 = 5. The loop condition tests the pointer, so a null branch counts 0.
int countDeltas(const Branch* branch)
{
    int count = 0;
    for (int i = 0; branch && i < branch->getDeltaCount(); ++i) {
        const Delta* delta = branch->getDelta(i);
        ++count;
        for (int b = 0; b < delta->getBranchCount(); ++b)
            count += countDeltas(delta->getBranch(b));
    }
    return count;
}

// The number of revisions of the archive, -1 when it cannot be read.
int revisionCount(FileArchive* archive)
{
    // A load that throws ends in the same -1 as one that fails quietly, so deleteArchive can still
    // put its question for an archive that cannot be read. 0 stays free for an archive whose tree
    // is empty.
    try {
        if (!archive->load() || !archive->getDeltaArchive())
            return -1;
        return countDeltas(archive->getDeltaArchive()->getTree());
    } catch (const Throwable&) {
        return -1;
    }
}

void showError(const Throwable& t)
{
    t.showErrorMessage();
}

// Null both for a null object and for one of another class, which is why the handlers test the
// result before they use it.
SourceFile* sourceFileOf(ActionContext& context)
{
    return dynamic_cast<SourceFile*>(context.object);
}

Project* projectOf(ActionContext& context)
{
    return dynamic_cast<Project*>(context.object);
}

bool workFileExists(SourceFile* file)
{
    // An empty file name is answered without asking the disk, and a query that throws counts as no
    // file. Menu building and state queries can therefore call this without a try of their own.
    try {
        return !file->getFileName().isEmpty() && file->exists();
    } catch (const Throwable&) {
        return false;
    }
}

// The check-in and check-out entries of links and folders.
bool isLinkArchiveCommand(int id)
{
    // The range test relies on the ids from kCmdGet to kCmdUndoCheckOut forming one block. A new
    // id placed between them would be treated as a link archive command too.
    return (id >= kCmdGet && id <= kCmdUndoCheckOut) || id == kCmdAddLabel || id == kCmdViewRevision;
}

// Shared by the link menu and the folder's "Archives" sub-menu. Both put their own "Get" and
// "Check Out" items in front, as the captions differ in their dots.
void addArchiveItems(ui::Menu* menu)
{
    MenuHelper::addItem(menu, kCmdCheckIn, "Check In...");
    MenuHelper::addItem(menu, kCmdUndoCheckOut, "Undo Check Out...");
    MenuHelper::addItem(menu, kCmdAddLabel, "Add Label...");
    MenuHelper::addSeparator(menu);
    MenuHelper::addItem(menu, kCmdSynchronize, "Synchronize");
}

// The first items of the folder menu and of its "Archives" sub-menu: the object items with
// the properties item and without the delete item.
void addFolderObjectItems(ui::Menu* menu)
{
    app::addObjectMenuItems(menu, app::kMenuWithProperties);
}

// The popup is attached to its parent while still empty; callers fill it afterwards through the
// returned Ref.
Ref<ui::Menu> subMenu(ui::Menu* menu, const String& caption)
{
    Ref<ui::Menu> popup = MenuHelper::newPopup();
    MenuHelper::addMenu(menu, caption, popup.get());
    return popup;
}

// Writes the dialog's values back into the link. File name and archive path are set only when they
// are filled in and differ, so a cleared field keeps the old value; directory and display name are
// written in each case. The setters run one after the other, so when one throws, the values before
// it are already in the link.
void applyLinkDialog(SourceFile* file, DlgSourceFile& dialog)
{
    if (!dialog.m_fileName.isEmpty() && !dialog.m_fileName.equals(file->getFileName()))
        file->setFileName(dialog.m_fileName);
    file->setDirectory(dialog.m_directory);
    file->setName(dialog.m_displayName);
    if (!dialog.m_archivePath.isEmpty() && !dialog.m_archivePath.equals(file->getArchivePath()))
        file->setArchivePath(dialog.m_archivePath);
}

} // namespace

// ---- File links ----

SourceFileObjectUI::SourceFileObjectUI(bool archives) : m_archives(archives)
{
    // The table has two uses: doCommand runs the handler found for an id, and getCommandState
    // enables an id because the table contains it. An entry added here is thus runnable and
    // enabled at once, unless getCommandState treats the id before it reaches the table.
    m_commands.setTarget(this);
    m_commands.put(workspace::kCmdFileProperties, &SourceFileObjectUI::properties);
    // Without archives the table holds the properties command alone. The archive ids then answer
    // state 0 and doCommand passes over them.
    if (!archives)
        return;
    m_commands.put(kCmdViewDiff, &SourceFileObjectUI::viewDiff);
    m_commands.put(kCmdMoveWorkFile, &SourceFileObjectUI::moveWorkFile);
    m_commands.put(kCmdMoveArchive, &SourceFileObjectUI::moveArchive);
    m_commands.put(kCmdSetFileArchive, &SourceFileObjectUI::setFileArchive);
    m_commands.put(kCmdViewArchive, &SourceFileObjectUI::viewArchive);
    m_commands.put(kCmdDeleteArchive, &SourceFileObjectUI::deleteArchive);
    m_commands.put(kCmdTestArchive, &SourceFileObjectUI::testArchive);
    m_commands.put(kCmdGet, &SourceFileObjectUI::getCommand);
    m_commands.put(kCmdCheckOut, &SourceFileObjectUI::checkOutCommand);
    m_commands.put(kCmdCheckIn, &SourceFileObjectUI::checkInCommand);
    m_commands.put(kCmdSynchronize, &SourceFileObjectUI::synchronizeCommand);
    m_commands.put(kCmdUndoCheckOut, &SourceFileObjectUI::undoCheckOutCommand);
    m_commands.put(kCmdAddLabel, &SourceFileObjectUI::addLabelCommand);
    m_commands.put(kCmdViewRevision, &SourceFileObjectUI::viewRevision);
}

String SourceFileObjectUI::getCaption(ActionContext& context)
{
    return workspace::dataFileCaption(context);
}

Ref<ui::Menu> SourceFileObjectUI::getPopupMenu(ActionContext& context)
{
    if (!sourceFileOf(context))
        return nullptr;
    Ref<ui::Menu> menu = MenuHelper::newPopup();
    ui::Menu* m = menu.get();
    if (m_archives) {
        MenuHelper::addItem(m, kCmdGet, "Get..");
        MenuHelper::addItem(m, kCmdCheckOut, "Check Out..");
        addArchiveItems(m);
        MenuHelper::addSeparator(m);
        MenuHelper::addSeparator(m);
    }
    // This id is neither in the table nor in doCommand. getCommandState answers 0 for it, which
    // leaves the item to handlers further up the chain.
    MenuHelper::addItem(m, workspace::kCmdRemoveFile, "Remove");
    MenuHelper::addSeparator(m);
    workspace::addPropertiesMenuItems(m);
    MenuHelper::addSeparator(m);
    workspace::addDataFileMenuItems(subMenu(m, "Tools").get(), context);
    MenuHelper::addSeparator(m);

    const Ref<ui::Menu> files = subMenu(m, "File Administration");
    MenuHelper::addItem(files.get(), kCmdNewWorkFile, "New");
    MenuHelper::addItem(files.get(), kCmdDeleteWorkFile, "Delete");
    workspace::addWritableMenuItems(files.get());
    if (m_archives) {
        MenuHelper::addSeparator(files.get());
        MenuHelper::addItem(files.get(), kCmdMoveWorkFile, "Move Workfile to Project");
        const Ref<ui::Menu> archive = subMenu(files.get(), "Archive Administration");
        ui::Menu* a = archive.get();
        MenuHelper::addItem(a, kCmdViewRevision, "View Revision");
        MenuHelper::addItem(a, kCmdViewDiff, "View Diff");
        MenuHelper::addItem(a, kCmdViewArchive, "View Archive");
        MenuHelper::addItem(a, kCmdSetFileArchive, "Set File Archive...");
        MenuHelper::addSeparator(a);
        MenuHelper::addItem(a, kCmdTestArchive, "Test Archive");
        MenuHelper::addItem(a, kCmdDeleteArchive, "Delete Archive");
        MenuHelper::addItem(a, kCmdMoveArchive, "Move Archive to Project");
    }
    // "New" and "Delete" ask the disk once for the whole menu.
    m_menuFile = sourceFileOf(context);
    // m_menuFile cannot be null here, as the method has already returned for an object that is no
    // link; workFileExists would dereference it.
    m_menuFileExists = workFileExists(m_menuFile);
    Ref<ui::Menu> finished = app::finishPopupMenu(std::move(menu), context);
    // The stored answer holds for this one menu. With the pointer cleared, later state queries ask
    // the disk again instead of repeating an old result.
    m_menuFile = nullptr;
    return finished;
}

int SourceFileObjectUI::getCommandState(ActionContext& context, const String& command)
{
    const int id = app::commandIdOf(command);
    SourceFile* file = sourceFileOf(context);
    if (file && (id == kCmdDeleteWorkFile || id == kCmdNewWorkFile)) {
        // Disabled answers other than 0 keep the handlers further up the chain out of it.
        const bool exists = file == m_menuFile ? m_menuFileExists : workFileExists(file);
        // One comparison serves both commands. With a file on disk, "Delete" gives true == true
        // and so 1, while "New" gives false == true and so 3. Without a file the two results
        // change places.
        return (id == kCmdDeleteWorkFile) == exists ? 1 : 3;
    }
    // Disabled answers 3, so that no handler further up the chain enables them.
    if (file && m_archives && isLinkArchiveCommand(id))
        return linkCommandState(file, id);
    return m_commands.contains(id) ? 1 : 0;
}

// The lock decides first: a locked link shows kIconLockedLink, or the icon right after it when the
// work file is read-only too, so those two icons must stay side by side. A read-only link without
// a lock shows kIconReadOnlyLink. A plain writable link, an object that is no link and a failing
// query give -1.
int SourceFileObjectUI::getIconIndex(ActionContext& context, int)
{
    SourceFile* file = sourceFileOf(context);
    if (!file)
        return -1;
    bool readOnly = false;
    bool locked = false;
    try {
        // The order of the tests matters: isReadOnly is asked only for a link that has a file name
        // and whose file exists. A link without a work file counts as writable and can still show
        // as locked.
        readOnly = !file->getFileName().isEmpty() && file->exists() && file->isReadOnly();
        locked = file->isLocked();
    } catch (const Throwable&) {
        return -1;
    }
    if (locked)
        return readOnly ? kIconLockedLink + 1 : kIconLockedLink;
    return readOnly ? kIconReadOnlyLink : -1;
}

void SourceFileObjectUI::doCommand(ActionContext& context, int id)
{
    if (m_commands.invoke(id, context))
        return;
    // Creating and deleting the work file are kept out of the table and reached when invoke finds
    // no handler. They work with and without archives.
    if (id == kCmdDeleteWorkFile)
        deleteWorkFile(context);
    else if (id == kCmdNewWorkFile)
        newWorkFile(context);
}

void SourceFileObjectUI::keyPressed(ActionContext& context, ui::KeyEvent& event)
{
    if (event.getKeyCode() != ui::KeyEvent::VK_DELETE || !context.objectActions)
        return;
    // The flags are cleared so that nothing left from before reaches the command, and are then
    // replaced by what the command returns.
    context.flags = 0;
    context.flags = context.objectActions->doCommand(context, workspace::kCmdRemoveFile);
}

void SourceFileObjectUI::properties(ActionContext& context)
{
    SourceFile* file = sourceFileOf(context);
    if (!file)
        return;
    const Ref<DlgSourceFile> dialog = buildDialog<DlgSourceFile>(context);
    if (!dialog)
        return;
    dialog->setSourceFile(file);
    // A result of 1 stands for OK; with another result the link stays as it was.
    if (dialog->doModal() != 1)
        return;
    try {
        applyLinkDialog(file, *dialog);
    } catch (const Throwable& t) {
        showError(t);
    }
    // Reached after an error too, because values written ahead of the failing setter may already
    // have changed the link.
    context.flags |= ActionContext::HANDLED;
}

// The viewer is reached by its action name and gets the archive itself, not the link. A link
// without an archive does nothing here.
void SourceFileObjectUI::viewArchive(ActionContext& context)
{
    SourceFile* file = sourceFileOf(context);
    FileArchive* archive = file ? file->getArchive() : nullptr;
    if (archive && context.objectActions)
        context.objectActions->performAction("notepad", archive, false, nullptr);
}

void SourceFileObjectUI::setFileArchive(ActionContext& context)
{
    SourceFile* file = sourceFileOf(context);
    if (!file)
        return;
    const Ref<Object> chosen =
        browseArchives(context, dynamic_cast<Project*>(file->getParent()), true, file->getArchive());
    // A null result and a chosen folder both fail this cast, so the link's archive path changes
    // only when a file was picked. The path stored is the relative one.
    if (auto* archive = dynamic_cast<workspace::DataFile*>(chosen.get())) {
        file->setArchivePath(archive->getRelativePath());
        context.flags |= ActionContext::HANDLED;
    }
}

void SourceFileObjectUI::deleteArchive(ActionContext& context)
{
    SourceFile* file = sourceFileOf(context);
    // Held by a Ref because the archive is taken out of its folder and unlinked from the file
    // further down, while this method still uses it.
    const Ref<FileArchive> archive(file ? file->getArchive() : nullptr);
    if (!archive)
        return;
    // The archive holds the file's whole history: the question says so before anything goes.
    const int revisions = revisionCount(archive.get());
    // The -1 of revisionCount turns into words, so the question does not show a made-up number. A
    // readable archive with five revisions reads "with its 5 revisions".
    const String count = revisions < 0 ? String("an unknown number of") : String::valueOf(revisions);
    if (!askYes("Delete the archive " + archive->getPath() + " with its " + count +
                " revisions? The whole history of " + file->getName() + " goes with it."))
        return;
    try {
        // The disk comes first. If deleting throws, the method returns with the archive still in
        // its folder and still bound to the link, so the tree goes on matching the disk.
        archive->deleteFile();
    } catch (const Throwable& t) {
        showError(t);
        return;
    }
    if (FileSet* folder = archive->getParent())
        folder->removeDataFile(archive.get());
    file->setArchive(nullptr);
    context.flags |= ActionContext::HANDLED;
}

void SourceFileObjectUI::viewDiff(ActionContext& context)
{
    SourceFile* file = sourceFileOf(context);
    if (!file)
        return;
    const Ref<InputStream> difference = file->openDiff();
    // A null stream is how openDiff says that work file and archive agree, so there is nothing to
    // show.
    if (!difference) {
        globalCodeModule().messageBox("File has not changed");
        return;
    }
    app::ObjectActions* actions = context.objectActions;
    const Ref<app::IDocViewerRegistry> viewers = actions ? actions->getViewerRegistry() : nullptr;
    if (!viewers)
        return;
    const Ref<Object> viewer = viewers->createTextViewer(difference.get());
    actions->showViewer(ui::componentOf(viewer.get()).get(), file->getPath());
}

void SourceFileObjectUI::moveWorkFile(ActionContext& context)
{
    SourceFile* file = sourceFileOf(context);
    if (!file)
        return;
    try {
        // HANDLED is set only after the rename went through; an error is shown and leaves the
        // flags as they were.
        file->renameToName();
    } catch (const Throwable& t) {
        showError(t);
        return;
    }
    context.flags |= ActionContext::HANDLED;
}

// Besides the link's own menu item, the folder command moveArchives runs this id on the files of a
// folder.
void SourceFileObjectUI::moveArchive(ActionContext& context)
{
    if (SourceFile* file = sourceFileOf(context)) {
        file->moveArchiveToProject();
        context.flags |= ActionContext::HANDLED;
    }
}

void SourceFileObjectUI::testArchive(ActionContext& context)
{
    SourceFile* file = sourceFileOf(context);
    FileArchive* archive = file ? file->getArchive() : nullptr;
    if (!archive)
        return;
    if (const Ref<IArchiveStore> store = archive->getStore())
        store->getArchiveStatus(archive);
}

void SourceFileObjectUI::newWorkFile(ActionContext& context)
{
    SourceFile* file = sourceFileOf(context);
    // An existing work file ends the command without a message. getCommandState already shows
    // "New" as disabled in that case, but the file may have appeared since.
    if (!file || workFileExists(file))
        return;
    // The name becomes a path on disk: only a plain file name is taken.
    const String name = file->getFileName().isEmpty() ? file->getName() : file->getFileName();
    if (!workspace::isPlainName(name)) {
        globalCodeModule().messageBox("\"" + name + "\" is not a file name: no work file was made.");
        return;
    }
    try {
        // A link without a file name takes its display name. This has to come before getPath is
        // asked for the path to create.
        if (file->getFileName().isEmpty())
            file->setFileName(name);
        // Made exclusively: a file that appeared meanwhile is never emptied.
        globalFileSystem().openOutputStream(file->getPath(), kOpenCreateNew)->close();
        file->refreshStatus();
    } catch (const Throwable& t) {
        showError(t);
        return;
    }
    context.flags |= ActionContext::HANDLED;
}

void SourceFileObjectUI::deleteWorkFile(ActionContext& context)
{
    SourceFile* file = sourceFileOf(context);
    // confirmAndDeleteDataFile puts the question and deletes in one call. When it answers false,
    // the status is not refreshed and the flags stay as they were.
    if (!file || !workspace::confirmAndDeleteDataFile(file, context.objectActions))
        return;
    file->refreshStatus();
    context.flags |= ActionContext::HANDLED;
}

// ---- Folders ----

ProjectObjectUI::ProjectObjectUI(bool archives) : m_archives(archives)
{
    m_commands.setTarget(this);
    m_commands.put(workspace::kCmdFileProperties, &ProjectObjectUI::properties);
    m_commands.put(kCmdAddProjectFolder, &ProjectObjectUI::addFolder);
    m_commands.put(kCmdNewProjectFolder, &ProjectObjectUI::newFolder);
    m_commands.put(kCmdNewFileLink, &ProjectObjectUI::newFileLink);
    m_commands.put(kCmdAddFileLink, &ProjectObjectUI::addFileLink);
    m_commands.put(kCmdScanFolderDirectory, &ProjectObjectUI::scanFolder);
    // A folder keeps more commands without archives than a link does: properties, adding and
    // making folders and links, and scanning the disk stay available.
    if (!archives)
        return;
    m_commands.put(kCmdAddArchives, &ProjectObjectUI::addArchivesCommand);
    m_commands.put(kCmdSetArchiveSet, &ProjectObjectUI::setArchiveSetCommand);
    m_commands.put(kCmdCreateArchiveDirectories, &ProjectObjectUI::createArchiveDirectories);
    m_commands.put(kCmdSetWorkingDirectory, &ProjectObjectUI::setWorkingDirectory);
    m_commands.put(kCmdMoveArchives, &ProjectObjectUI::moveArchives);
    m_commands.put(kCmdGet, &ProjectObjectUI::getCommand);
    m_commands.put(kCmdCheckOut, &ProjectObjectUI::checkOutCommand);
    m_commands.put(kCmdCheckIn, &ProjectObjectUI::checkInCommand);
    m_commands.put(kCmdSynchronize, &ProjectObjectUI::synchronizeCommand);
    m_commands.put(kCmdUndoCheckOut, &ProjectObjectUI::undoCheckOutCommand);
    m_commands.put(kCmdAddLabel, &ProjectObjectUI::addLabelCommand);
    m_commands.put(kCmdShowStatusView, &ProjectObjectUI::showStatusView);
    m_commands.put(kCmdShowLabelView, &ProjectObjectUI::showLabelView);
}

// Takes any FileSet, not just a Project, so it is wider than the test in the other methods. Other
// objects get an empty caption.
String ProjectObjectUI::getCaption(ActionContext& context)
{
    auto* set = dynamic_cast<FileSet*>(context.object);
    return set ? workspace::fileSetCaption(set) : String();
}

Ref<ui::Menu> ProjectObjectUI::getPopupMenu(ActionContext& context)
{
    if (!projectOf(context))
        return nullptr;
    Ref<ui::Menu> menu = MenuHelper::newPopup();
    ui::Menu* m = menu.get();
    MenuHelper::addItem(m, kCmdNewProjectFolder, "New Folder...");
    MenuHelper::addItem(m, kCmdAddProjectFolder, "Add Folder...");
    MenuHelper::addItem(m, workspace::kCmdRemoveFolder, "Remove Folder");
    MenuHelper::addItem(m, kCmdScanFolderDirectory, "Scan Folder Directory");
    MenuHelper::addSeparator(m);
    MenuHelper::addItem(m, kCmdNewFileLink, "New File Link...");
    MenuHelper::addItem(m, kCmdAddFileLink, "Add File Link...");
    MenuHelper::addSeparator(m);
    addFolderObjectItems(m);
    MenuHelper::addSeparator(m);
    workspace::addFileSetMenuItems(subMenu(m, "Tools").get(), context);

    if (m_archives) {
        const Ref<ui::Menu> archives = subMenu(m, "Archives");
        ui::Menu* a = archives.get();
        // These are the same ids the link menu uses. The folder's table maps them to handlers of
        // ProjectObjectUI, so the object's class decides which code runs.
        MenuHelper::addItem(a, kCmdGet, "Get...");
        MenuHelper::addItem(a, kCmdCheckOut, "Check Out...");
        addArchiveItems(a);
        MenuHelper::addItem(a, kCmdShowStatusView, "Show Status View...");
        MenuHelper::addItem(a, kCmdShowLabelView, "Show Label View...");
        MenuHelper::addSeparator(a);
        addFolderObjectItems(a);
    }

    const Ref<ui::Menu> directory = subMenu(m, "Directory Administration");
    ui::Menu* d = directory.get();
    MenuHelper::addItem(d, kCmdDeleteDirectory, "Delete Directory");
    MenuHelper::addItem(d, kCmdDeleteWorkFile, "Delete Files");
    workspace::addFilesWritableMenuItems(d);
    if (m_archives) {
        MenuHelper::addSeparator(d);
        MenuHelper::addItem(d, kCmdMoveWorkFile, "Move Workfiles to Folder");
        MenuHelper::addItem(d, kCmdSetWorkingDirectory, "Set Working Directory...");

        const Ref<ui::Menu> archives = subMenu(m, "Archives Administration");
        ui::Menu* a = archives.get();
        MenuHelper::addItem(a, kCmdAddArchives, "Add Archives...");
        MenuHelper::addItem(a, kCmdSetArchiveSet, "Set Archive Set...");
        MenuHelper::addSeparator(a);
        MenuHelper::addItem(a, kCmdTestArchive, "Test Archives");
        MenuHelper::addItem(a, kCmdMoveArchives, "Move Archives to Folder");
        MenuHelper::addItem(a, kCmdCreateArchiveDirectories, "Create Archive Directories");
    }
    return app::finishPopupMenu(std::move(menu), context);
}

int ProjectObjectUI::getCommandState(ActionContext& context, const String& command)
{
    const int id = app::commandIdOf(command);
    if (!projectOf(context))
        return 0;
    // A folder without links has nothing to run on, which each command then finds out.
    if (m_archives && id == kCmdViewRevision)
        return 3;
    // doCommand handles these four outside the table, so contains would answer 0 for them. An id
    // added to that part of doCommand has to be named here as well.
    if (id == kCmdDeleteWorkFile || id == kCmdMoveWorkFile || id == kCmdDeleteDirectory ||
        id == kCmdTestArchive)
        return 1;
    return m_commands.contains(id) ? 1 : 0;
}

void ProjectObjectUI::doCommand(ActionContext& context, int id)
{
    if (m_commands.invoke(id, context))
        return;
    Project* folder = projectOf(context);
    if (!folder)
        return;
    // Made only after the table had its turn: handlers that open a dialog make their own wait
    // cursor once the dialog is closed. This one lasts until the method returns.
    const WaitCursor wait;
    // The folder itself has no work to do for these three ids. The same id is passed on to its
    // files and then, in recursive mode, to its sub-folders.
    if (id == kCmdDeleteWorkFile || id == kCmdMoveWorkFile || id == kCmdTestArchive) {
        workspace::doCommandOnFiles(context, id);
        if (recursiveMode(context))
            workspace::doCommandOnFileSets(context, id);
        context.flags |= ActionContext::HANDLED;
    } else if (id == kCmdDeleteDirectory) {
        deleteDirectory(context);
        context.flags |= ActionContext::HANDLED;
    }
}

// Insert stands for "New Folder...", as Delete stands for "Remove" on a link, with the flags reset
// and replaced in the same way.
void ProjectObjectUI::keyPressed(ActionContext& context, ui::KeyEvent& event)
{
    if (event.getKeyCode() != ui::KeyEvent::VK_INSERT || !context.objectActions)
        return;
    context.flags = 0;
    context.flags = context.objectActions->doCommand(context, kCmdNewProjectFolder);
}

namespace {

// The folder takes what the dialog holds; the archive folder is bound only when its path changed.
void applyFolderDialog(Project* folder, DlgProject& dialog)
{
    folder->setName(dialog.m_name);
    // A path changed in the dialog wins. Otherwise a folder without a directory name gets one from
    // its new name: below a parent at "/work", the name "src" gives "/work/src". A folder that
    // already has a directory keeps it when just its name changes, so renaming in the dialog moves
    // nothing.
    if (!dialog.m_path.equals(folder->getPath()))
        folder->setPath(dialog.m_path);
    else if (folder->getDirName().isEmpty() && workspace::isPlainName(dialog.m_name))
        // A new folder lies in a directory named like it below its parent's.
        folder->setPath(workspace::joinPath(folder->getParent() ? folder->getParent()->getPath() : String(),
                                            dialog.m_name));
    folder->setDescription(dialog.m_description);
    // A changed text that isArchiveTreePath turns down is passed over, and the folder keeps the
    // archive set it had.
    if (!dialog.m_archivePath.equals(folder->getArchivePath()) && isArchiveTreePath(dialog.m_archivePath))
        folder->findArchiveSet(dialog.m_archivePath, false);
}

// The folder dialog on a folder; whether OK was pressed and the folder changed.
bool editFolder(ActionContext& context, Project* folder)
{
    const Ref<DlgProject> dialog = buildDialog<DlgProject>(context);
    if (!dialog)
        return false;
    dialog->setProject(folder);
    if (dialog->doModal() != 1)
        return false;
    try {
        applyFolderDialog(folder, *dialog);
    } catch (const Throwable& t) {
        showError(t);
    }
    // True after an error as well, since part of the dialog's values may already be in the folder
    // and the caller has to report a change.
    return true;
}

} // namespace

void ProjectObjectUI::properties(ActionContext& context)
{
    if (Project* folder = projectOf(context); folder && editFolder(context, folder))
        context.flags |= ActionContext::HANDLED;
}

void ProjectObjectUI::addFolder(ActionContext& context)
{
    Project* folder = projectOf(context);
    if (!folder)
        return;
    ui::DirDialog dialog(folder->getPath());
    // An OK without a directory counts as a cancel.
    if (dialog.doModal() != 1 || dialog.getDirectory().isEmpty())
        return;
    folder->getOrCreateFileSet(dialog.getDirectory());
    context.flags |= ActionContext::CHILDREN_CHANGED;
}

void ProjectObjectUI::newFolder(ActionContext& context)
{
    Project* folder = projectOf(context);
    if (!folder)
        return;
    // The dialog is built first, so that a template that cannot be built leaves the tree alone.
    const Ref<DlgProject> dialog = buildDialog<DlgProject>(context);
    // An entry with an empty name is a folder still being made. If there is one,
    // getOrCreateFileSet below would return it instead of a new one, and a cancel would then
    // remove an entry this call did not make.
    if (!dialog || folder->findFileSetExactly(String()))
        return;
    // The child enters the tree before the dialog opens, because the dialog works on a real
    // Project and applyFolderDialog needs its parent's path. Each way out without success
    // therefore has to take it out again.
    const Ref<FileSet> made = folder->getOrCreateFileSet(String());
    auto* child = dynamic_cast<Project*>(made.get());
    if (!child) {
        if (made)
            folder->removeFileSet(made.get());
        return;
    }
    dialog->setProject(child);
    if (dialog->doModal() == 1) {
        try {
            applyFolderDialog(child, *dialog);
            context.flags |= ActionContext::CHILDREN_CHANGED;
            return;
        } catch (const Throwable& t) {
            showError(t);
        }
    }
    // Reached by a cancelled dialog and by an error while applying the values, so no half-made
    // folder stays in the tree.
    folder->removeFileSet(child);
}

// Takes the same steps as newFolder, for a link: the dialog is built first, a second unnamed entry
// is refused, and the new entry goes into the folder before the dialog and comes out again unless
// its values were applied.
void ProjectObjectUI::newFileLink(ActionContext& context)
{
    Project* folder = projectOf(context);
    if (!folder)
        return;
    const Ref<DlgSourceFile> dialog = buildDialog<DlgSourceFile>(context);
    if (!dialog || folder->findDataFileExactly(String()))
        return;
    const Ref<workspace::DataFile> made = folder->getOrCreateDataFile(String());
    auto* link = dynamic_cast<SourceFile*>(made.get());
    if (!link) {
        if (made)
            folder->removeDataFile(made.get());
        return;
    }
    dialog->setSourceFile(link);
    if (dialog->doModal() == 1) {
        try {
            applyLinkDialog(link, *dialog);
            context.flags |= ActionContext::CHILDREN_CHANGED;
            return;
        } catch (const Throwable& t) {
            showError(t);
        }
    }
    folder->removeDataFile(link);
}

void ProjectObjectUI::addFileLink(ActionContext& context)
{
    Project* folder = projectOf(context);
    const Ref<ui::FileDialog> dialog =
        queryInterface<ui::FileDialog>(globalRuntime().createObject("JFileDialog"));
    if (!folder || !dialog)
        return;
    dialog->setFilter(workspace::sourceFileFilter());
    dialog->setDirectory(folder->getPath());
    if (!dialog->show())
        return;
    const String chosen = dialog->getFile();
    const String name = Path::getFileName(chosen);
    // The name alone becomes the entry in the folder, so it has to be a plain file name. An empty
    // choice ends here too.
    if (chosen.isEmpty() || !workspace::isPlainName(name))
        return;
    // The search goes by name without the directory. With a link "x.c" in the folder, choosing
    // another "x.c" from a different directory is refused as well.
    if (folder->findDataFile(name)) {
        globalCodeModule().messageBox(chosen + " already in the " + folder->getDirName());
        return;
    }
    const Ref<workspace::DataFile> made = folder->getOrCreateDataFile(name);
    auto* link = dynamic_cast<workspace::NamedDataFile*>(made.get());
    if (!link)
        return;
    const int last = Path::getLastSeparatorIndex(chosen);
    // The directory is what stands before the last separator. In "/src/lib/a.c" that separator is
    // at index 8, which gives "/src/lib". For "/a.c" the index is 0 and the cut would leave an
    // empty string, so "/" is set instead.
    link->setDirectory(last <= 0 ? String("/") : chosen.substring(0, last));
    context.flags |= ActionContext::CHILDREN_CHANGED;
}

void ProjectObjectUI::scanFolder(ActionContext& context)
{
    Project* folder = projectOf(context);
    if (!folder)
        return;
    const bool recursive = recursiveMode(context);
    const WaitCursor wait;
    // Both arguments follow the recursive mode, and the children are marked as changed only when
    // scanDisk answers true.
    if (folder->scanDisk(recursive, recursive))
        context.flags |= ActionContext::CHILDREN_CHANGED;
}

void ProjectObjectUI::setWorkingDirectory(ActionContext& context)
{
    Project* folder = projectOf(context);
    if (!folder)
        return;
    ui::DirDialog dialog(folder->getPath());
    if (dialog.doModal() != 1 || dialog.getDirectory().isEmpty())
        return;
    folder->setPath(dialog.getDirectory());
    context.flags |= ActionContext::HANDLED;
}

void ProjectObjectUI::moveArchives(ActionContext& context)
{
    Project* folder = projectOf(context);
    if (!folder)
        return;
    const WaitCursor wait;
    folder->moveArchivesToFolder();
    // Links get the singular id, which ends in SourceFileObjectUI::moveArchive. Sub-folders get
    // the plural one, which comes back to this method, so a folder's own archives are moved before
    // those below it.
    runOnEach(context, folder->getFiles(), kCmdMoveArchive);
    if (recursiveMode(context))
        runOnEach(context, folder->getFileSets(), kCmdMoveArchives);
    context.flags |= ActionContext::HANDLED;
}

void ProjectObjectUI::addArchivesCommand(ActionContext& context)
{
    Project* folder = projectOf(context);
    if (!folder)
        return;
    // Files are left out of the tree because only a set can be taken here; the set the folder has
    // now is passed as the selected entry.
    const Ref<Object> chosen = browseArchives(context, folder, false, folder->getArchiveSet(false));
    auto* set = dynamic_cast<ArchiveSet*>(chosen.get());
    if (!set)
        return;
    const WaitCursor wait;
    addArchives(folder, set);
    context.flags |= ActionContext::CHILDREN_CHANGED;
}

void ProjectObjectUI::createArchiveDirectories(ActionContext& context)
{
    Project* folder = projectOf(context);
    if (!folder)
        return;
    const WaitCursor wait;
    // Called for its effect, as the returned set is not used. The folder has its turn before its
    // sub-folders, so a parent's set is dealt with before those below it.
    folder->getArchiveSet(true);
    if (recursiveMode(context))
        runOnEach(context, folder->getFileSets(), kCmdCreateArchiveDirectories);
    context.flags |= ActionContext::CHILDREN_CHANGED;
}

// Binds the chosen set to this folder and stops there. Unlike addArchivesCommand it makes no
// sub-folders and no links, hence HANDLED and not CHILDREN_CHANGED.
void ProjectObjectUI::setArchiveSetCommand(ActionContext& context)
{
    Project* folder = projectOf(context);
    if (!folder)
        return;
    const Ref<Object> chosen = browseArchives(context, folder, false, folder->getArchiveSet(false));
    if (auto* set = dynamic_cast<ArchiveSet*>(chosen.get())) {
        folder->setArchiveSet(set);
        context.flags |= ActionContext::HANDLED;
    }
}

void ProjectObjectUI::deleteDirectory(ActionContext& context)
{
    Project* folder = projectOf(context);
    if (!folder)
        return;
    const String path = folder->getPath();
    // The listing is asked for only when the directory exists. A folder whose directory was not
    // made yet gets the question with 0 files.
    const std::size_t entries = globalFileSystem().exists(path)
                                    ? globalFileSystem().list(workspace::joinPath(path, "*.*")).size()
                                    : 0;
    workspace::confirmAndDeleteFileSet(folder, "Delete the directory " + path + " of the folder " +
                                                   folder->getName() + "? It holds " +
                                                   String::valueOf(static_cast<int>(entries)) + " files.");
}

// Rebuilds an archive tree as project folders: binds the set, makes the folder's directory, calls
// itself for the sub-sets and then enters the archives as files. A set with a sub-set "lib" gives
// a sub-folder "lib" bound to that sub-set.
void addArchives(Project* folder, ArchiveSet* archives)
{
    if (!folder || !archives)
        return;
    folder->setArchiveSet(archives);
    const Ref<workspace::IFileSetActions> actions = folder->getFileSetActions();
    // A directory that cannot be made ends this folder and what lies below it. The caller's loop
    // goes on with the next sub-set, so one failure does not stop the rest.
    if (!actions || !actions->createDirectory(folder)) {
        globalCodeModule().messageBox("Could not create " + folder->getPath());
        return;
    }
    for (const Ref<Object>& entry : childrenOf(archives->getFileSets())) {
        auto* sub = dynamic_cast<ArchiveSet*>(entry.get());
        // The name of the sub-set becomes a directory name below the folder, so one that is no
        // plain name, such as "../x", is passed over with everything under it.
        if (!sub || !workspace::isPlainName(sub->getDirName()))
            continue;
        if (auto* child = dynamic_cast<Project*>(folder->getOrCreateFileSet(sub->getDirName()).get()))
            addArchives(child, sub);
    }
    for (const Ref<Object>& entry : childrenOf(archives->getFiles())) {
        auto* archive = dynamic_cast<FileArchive*>(entry.get());
        // Get-or-create leaves files already in the folder alone, so running the command again on
        // the same set adds no duplicates.
        if (archive && workspace::isPlainName(archive->getFileName()))
            folder->getOrCreateDataFile(archive->getFileName());
    }
}

void registerRcsProjectObjectUI(app::ObjectActions* actions)
{
    // One pair for each state of the switch: the one in force when asked is entered.
    static SourceFileObjectUI fileOff(false), fileOn(true);
    // The registry is handed plain pointers. Static objects outlive this call, and calling again
    // hands over the same four objects.
    static ProjectObjectUI folderOff(false), folderOn(true);
    // Both registrations come before the null test, so a caller without actions still gets the
    // classes and template dialogs registered.
    registerRcsClasses();
    registerTemplateDialogs();
    if (!actions)
        return;
    // The switch is read on each call. Changing it later does not alter what was entered here; the
    // function has to be called again.
    const bool on = sourceControlEnabled();
    actions->registerObjectUI(&Project::staticClass(), on ? &folderOn : &folderOff);
    actions->registerObjectUI(&SourceFile::staticClass(), on ? &fileOn : &fileOff);
    if (on)
        registerLabelViewUI(actions);
}

} // namespace olv::rcs
