/*
 * Gives the tree's folders, files, named nodes, collections and disks their captions, icons,
 * children, menus and commands. One handler object per node class is registered with ObjectActions
 * and keeps no state about a node: what it works on arrives in the ActionContext, and what
 * happened goes back in the context's flags. A command id is first looked up in the handler's
 * table of methods; folders and files then try a second table that maps the id to a named action.
 * Methods that change the tree set CHILDREN_CHANGED or REMOVED, from which the caller learns what
 * to redraw. Creating and deleting follow one pattern: ask the user, change the disk, then change
 * the node tree.
 */
#include "workspace/ui/FileSetObjectUI.h"

#include "app/actions/FileActions.h"
#include "app/actions/ProjectLog.h"
#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectMenus.h"
#include "workspace/DataFileCollection.h"
#include "workspace/FileLists.h"
#include "workspace/FileSetType.h"
#include "workspace/FileType.h"
#include "workspace/NamedNodes.h"
#include "workspace/RootFileSets.h"
#include "workspace/WorkspaceClasses.h"
#include "workspace/ui/FileListsUI.h"
#include "workspace/ui/FileSetDialogs.h"

#include "platform/runtime/CodeModule.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/Path.h"
#include "platform/runtime/Throwable.h"
#include "platform/runtime/Values.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"

namespace olv::workspace {

using app::ActionContext;
using app::ObjectActions;

namespace {

// These names are placeholders that the properties dialog lets the user replace. They are also the
// keys by which newFile and newFolder look for a node left under that name.
const char* const kNewFileName = "New File";
const char* const kNewFolderName = "New Folder";

// An id without an entry gives an empty name, which the doCommand methods read as "no named action
// here".
String actionNameOf(const std::unordered_map<int, String>& names, int id)
{
    const auto it = names.find(id);
    return it == names.end() ? String() : it->second;
}

// No, Cancel and closing the box all count as a refusal.
bool askYes(const String& question)
{
    return ui::messageBox(question, "Olvani Vantrel", ui::MB_YESNOCANCEL) == ui::IDYES;
}

// A file's type has the text flag.
bool isTextFile(DataFile* file)
{
    // A null file or a file of unknown type is not text, so the text commands stay away from it.
    const FileType* type = file ? FileType::forObject(*file) : nullptr;
    return type && type->isText();
}

// A folder that takes changes; one outside every tree with storage takes none.
bool isWritableSet(FileSet* set)
{
    try {
        return set && !set->isReadOnly();
    } catch (const Exception&) {
        return false;
    }
}

// Without an ObjectActions the state is 0, and the menu builders leave out an item whose state is
// 0.
int actionState(ActionContext& context, const String& name)
{
    return context.objectActions ? context.objectActions->getActionState(context, name) : 0;
}

// Runs the command on the context's result byte: the byte becomes the command's answer.
void runCommand(ActionContext& context, int id)
{
    if (!context.objectActions)
        return;
    // Command methods add their result with |=, so bits left from an earlier command would
    // otherwise mix with this one's.
    context.flags = 0;
    context.flags = context.objectActions->doCommand(context, id);
}

} // namespace

// The count comes from getTotalFileCount and is shown when above zero: "src" with 12 files reads
// "src (12)", with none just "src".
String fileSetCaption(FileSet* set)
{
    const int count = set->getTotalFileCount();
    return count > 0 ? set->getText() + " (" + String::valueOf(count) + ")" : set->getText();
}

// A file with text data in the modified-files list gets a trailing " *", so "main.cpp" becomes
// "main.cpp *". An object that is no file falls back to its own text, and a null object to an
// empty caption.
String dataFileCaption(ActionContext& context)
{
    auto* file = dynamic_cast<DataFile*>(context.object);
    if (!file)
        return context.object ? context.object->toString() : String();
    ModifiedFiles* modified = context.objectActions ? context.objectActions->getModifiedFiles() : nullptr;
    return modified && modified->getTextData(file) ? file->toString() + " *" : file->toString();
}

namespace {

// The properties dialogs of the nodes. Each answers whether the user confirmed and the change
// was made; the dialogs refuse a bad name before they close, and a change the storage refuses
// (a rename failing on disk) is shown and answers false.
template <class Dialog, class Node, class Apply>
bool runPropertiesDialog(Node* node, Apply&& apply)
{
    // The dialog only collects values; apply writes them to the node after OK, for which doModal
    // answers 1. Because apply runs inside the try, a storage exception is shown to the user and
    // becomes a plain false, so callers need to test just one result.
    auto dialog = make<Dialog>();
    dialog->setObject(node);
    if (dialog->doModal() != 1)
        return false;
    try {
        return apply(*dialog);
    } catch (const Exception& e) {
        e.showErrorMessage();
        return false;
    }
}

bool editFileProperties(DataFile* file)
{
    // An unchanged name skips the rename and still counts as success, which lets newFile accept
    // the placeholder name as it stands.
    return runPropertiesDialog<DlgDataFile>(file, [&](DlgDataFile& d) {
        if (d.name != file->getText())
            file->rename(d.name);
        // A rename the disk refused leaves the old name, and the storage has said why.
        return file->getText() == d.name;
    });
}

bool editFolderProperties(FileSet* set)
{
    return runPropertiesDialog<DlgFileSet>(set, [&](DlgFileSet& d) {
        if (d.name != set->getText())
            set->rename(d.name);
        // As for a file, the answer comes from the name the node has now, not from the rename
        // call.
        return set->getText() == d.name;
    });
}

bool editNamedFolderProperties(NamedFileSet* set)
{
    // The display name is set every time, since it touches nothing on disk. The path is set only
    // when it differs, so confirming an unchanged dialog does not point the folder anew.
    return runPropertiesDialog<DlgNamedFileSet>(static_cast<FileSet*>(set), [&](DlgNamedFileSet& d) {
        set->setName(d.name);
        if (d.path != set->getPath())
            set->setPath(d.path);
        return true;
    });
}

// A file confirmed by "New File ..." exists on disk too, so that the tree and the disk agree;
// an existing file is never replaced. False when it could not be made.
bool createOnDisk(DataFile* file)
{
    // True here means there is nothing to make: the storage is not the file system, or the file is
    // there already. The caller then keeps the node just as if the file had been created.
    const Ref<IFileSetActions> actions = file->getFileSetActions();
    if (!actions || !actions->isFileSystem() || actions->fileExists(file))
        return true;
    try {
        // The create-new mode makes the open fail on an existing file, which covers one that
        // appears after the check above. Closing at once leaves an empty file, and refreshStatus
        // then lets the node notice it.
        globalFileSystem().openOutputStream(file->getPath(), kOpenCreateNew)->close();
        file->refreshStatus();
        return true;
    } catch (const Exception& e) {
        e.showErrorMessage();
        return false;
    }
}

// The stand-alone object of the file dialog, made by class name as the window library offers it.
Ref<ui::FileDialog> newFileDialog()
{
    // The result can be null when the runtime cannot make the object or it lacks the interface, so
    // addFiles tests it before use.
    return queryInterface<ui::FileDialog>(globalRuntime().createObject("JFileDialog"));
}

// Copies the list with a counted reference to each entry. A command may take nodes out of the list
// while the copy is walked; the loop stays valid and each child stays alive until the copy goes. A
// null list gives an empty copy.
template <class T>
std::vector<Ref<Object>> snapshot(LinkedListObject* list)
{
    std::vector<Ref<Object>> items;
    if (list)
        items.assign(list->begin(), list->end());
    return items;
}

// Each child gets a context of its own derived from the given one, so the command works on the
// child instead of the folder. The children's answers are not gathered: the result is true even
// when one of them did nothing.
bool doCommandOnEach(ActionContext& context, const std::vector<Ref<Object>>& children, int command)
{
    for (const Ref<Object>& child : children) {
        ActionContext copy(child.get(), context);
        if (context.objectActions)
            context.objectActions->doCommand(copy, command);
    }
    return true;
}

} // namespace

// Builds the filter text once, on first use, and hands out the same string afterwards. Each entry
// is a description and its patterns, both closed by a bar, and one more bar ends the list: the
// tail reads "All Files (*.*)|*.*||".
const String& sourceFileFilter()
{
    static const String filter = [] {
        static const char* const pairs[][2] = {
            {"C/C++ Source Files (*.cpp, *.c, *.h)", "*.c;*.cpp;*.h"},
            {"Java Source Files (*.java, *.html, *.htm)", "*.java;*.html;*.htm"},
            {"Visual Basic Source Files (*.bas, *.frm, *.cls, *.ctl)", "*.bas;*.frm;*.cls;*.ctl"},
            {"COBOL Source Files (*.cbl, *.cob, *.cpy, *.sqb)", "*.cbl;*.cob;*.cpy;*.sqb"},
            {"HTML/XML Files (*.html, *.htm, *.xml, *.dtd, *.ent, *.xsl, *.css)",
             "*.html;*.htm;*.xml;*.dtd;*.ent;*.xsl;*.css"},
            {"Visual Studio Files (*.dsw, *.dsp, *.csproj, *.rc, *.rc2, *.resx, *.def, *.mak)",
             "*.dsw;*.dsp;*.csproj;*.rc;*.rc2;*.resx;*.def;*.mak"},
            {"Text Files (*.txt,*.ini)", "*.txt;*.ini"},
            {"All Files (*.*)", "*.*"},
        };
        String text;
        for (const auto& pair : pairs)
            text = text + pair[0] + "|" + pair[1] + "|";
        return text + "|";
    }();
    return filter;
}

void addWritableMenuItems(ui::Menu* menu)
{
    ui::MenuHelper::addItem(menu, kCmdMakeWritable, "Make Writable");
    ui::MenuHelper::addItem(menu, kCmdMakeReadOnly, "Make Read Only");
}

void addFilesWritableMenuItems(ui::Menu* menu)
{
    ui::MenuHelper::addItem(menu, kCmdMakeWritable, "Make Files Writable");
    ui::MenuHelper::addItem(menu, kCmdMakeReadOnly, "Make Files Read Only");
}

void addPropertiesMenuItems(ui::Menu* menu)
{
    // The shared object commands come from the action framework; the separator after them sets off
    // the "Tools" submenu that the popups add next.
    app::addObjectMenuItems(menu, app::kMenuWithProperties);
    ui::MenuHelper::addSeparator(menu);
}

// Items that depend on the file are added after asking for their state, so the menu differs from
// file to file. Formatting, cleaning and the Notepad view require the text flag; building,
// running, decompressing and converting depend on what the action answers for this context.
void addDataFileMenuItems(ui::Menu* menu, ActionContext& context)
{
    const bool text = isTextFile(dynamic_cast<DataFile*>(context.object));
    if (text)
        ui::MenuHelper::addItem(menu, kCmdFormat, "Format...");
    ui::MenuHelper::addItem(menu, kCmdSaveParseFile, "Save Parse File");
    ui::MenuHelper::addSeparator(menu);
    if (actionState(context, "build") != 0)
        ui::MenuHelper::addItem(menu, kCmdBuild, "Build");
    if (actionState(context, "run") != 0)
        ui::MenuHelper::addItem(menu, kCmdRun, "Run");
    // Go is not a named action of the file, so its state comes from ObjectActions by command id,
    // passed as text.
    if (context.objectActions && context.objectActions->getCommandState(String::valueOf(kCmdGo)) != 0)
        ui::MenuHelper::addItem(menu, kCmdGo, "Go\tF5");
    if (text) {
        ui::MenuHelper::addItem(menu, kCmdClean, "Clean");
        ui::MenuHelper::addItem(menu, kCmdNotepad, "View With Notepad");
    }
    ui::MenuHelper::addSeparator(menu);
    if (actionState(context, "decompress") != 0)
        ui::MenuHelper::addItem(menu, kCmdViewDecompressed, "View Decompressed");
    if (actionState(context, "formatJava") != 0)
        ui::MenuHelper::addItem(menu, kCmdFormatJava, "Format as Java");
    ui::MenuHelper::addItem(menu, kCmdGzip, "Create Gzip...");
    // Revision archives convert into the other storage format.
    if (actionState(context, "convertToStgArchive") != 0)
        ui::MenuHelper::addItem(menu, kCmdConvertToStgArchive, "Convert to Compound Archive");
    if (actionState(context, "convertToRcsArchive") != 0)
        ui::MenuHelper::addItem(menu, kCmdConvertToRcsArchive, "Convert to RCS Archive");
}

void addFileSetMenuItems(ui::Menu* menu, ActionContext& context)
{
    ui::MenuHelper::addItem(menu, kCmdFormat, "Format...");
    ui::MenuHelper::addItem(menu, kCmdSaveParseFile, "Save Parse File");
    ui::MenuHelper::addSeparator(menu);
    // For a folder, Build decides over the whole group: without it Run, Clean and Go are left out
    // too, and Run needs its own state as well. A plain file's menu tests these one by one.
    if (actionState(context, "build") != 0) {
        ui::MenuHelper::addItem(menu, kCmdBuild, "Build");
        if (actionState(context, "run") != 0)
            ui::MenuHelper::addItem(menu, kCmdRun, "Run");
        ui::MenuHelper::addItem(menu, kCmdClean, "Clean");
        ui::MenuHelper::addItem(menu, kCmdGo, "Go\tF5");
    }
    ui::MenuHelper::addItem(menu, kCmdFind, "Find...\tCtrl+F");
    ui::MenuHelper::addSeparator(menu);
    ui::MenuHelper::addItem(menu, kCmdCompress, "Compress...");
    ui::MenuHelper::addItem(menu, kCmdBackup, "Backup...");
    ui::MenuHelper::addItem(menu, kCmdTar, "Create Tar...");
}

namespace {

// The fill function receives the popup and the context, so files and folders share this code and
// differ only in the items they add.
void addToolsMenu(ui::Menu* menu, ActionContext& context, void (*fill)(ui::Menu*, ActionContext&))
{
    Ref<ui::Menu> tools = ui::MenuHelper::newPopup();
    fill(tools.get(), context);
    ui::MenuHelper::addMenu(menu, "Tools", tools.get());
}

// Brings the finished popup up to date for the context and marks the request handled.
} // namespace

// Sends the command to the files directly in the folder and not to those in its subfolders;
// doCommandOnFileSets carries it further down. An object that is no folder counts as done.
bool doCommandOnFiles(ActionContext& context, int command)
{
    auto* set = dynamic_cast<FileSet*>(context.object);
    return !set || doCommandOnEach(context, snapshot<DataFile>(set->getFiles()), command);
}

bool doCommandOnFileSets(ActionContext& context, int command)
{
    auto* set = dynamic_cast<FileSet*>(context.object);
    return !set || doCommandOnEach(context, snapshot<FileSet>(set->getFileSets()), command);
}

// Deletes the file on disk but leaves its node, which the caller removes when the answer is true.
// False means the user declined or the storage failed, and then the node has to stay.
bool confirmAndDeleteDataFile(DataFile* file, ObjectActions* actions)
{
    if (!askYes("Are you sure you want to delete the " + file->getPath() + " ?"))
        return false;
    // "clean" runs while the file still exists, since the action is given the file itself.
    if (actions)
        actions->performAction("clean", file, false, nullptr);
    try {
        file->deleteFile();
    } catch (const Exception& e) {
        e.showErrorMessage();
        return false;
    }
    return true;
}

// Asks with the folder's full path in the question; the overload below does the work and takes any
// wording.
bool confirmAndDeleteFileSet(FileSet* set)
{
    return confirmAndDeleteFileSet(set,
                                   "Are you sure you want to delete the " + set->getPath() + " directory?");
}

bool confirmAndDeleteFileSet(FileSet* set, const String& question)
{
    if (!askYes(question))
        return false;
    // A folder without storage actions cannot be deleted from disk, so it is left as it is and the
    // answer is false.
    const Ref<IFileSetActions> actions = set->getFileSetActions();
    if (!actions)
        return false;
    try {
        // A directory that is not empty stays, and so does its node.
        return actions->deleteDirectory(set);
    } catch (const Exception& e) {
        e.showErrorMessage();
        return false;
    }
}

// Folders.

FileSetUI::FileSetUI()
{
    // Two tables split the work: m_commands holds the commands done by methods of this class,
    // m_actionNames those passed on to a named action. doCommand tries them in that order, so an
    // id in both would never reach its action.
    m_commands.setTarget(this);
    m_commands.put(kCmdFileProperties, &FileSetUI::properties);
    m_commands.put(kCmdFileViewDetached, &FileSetUI::viewDetached);
    m_commands.put(kCmdNewFile, &FileSetUI::newFile);
    m_commands.put(kCmdNewFolder, &FileSetUI::newFolder);
    m_commands.put(kCmdDeleteFolder, &FileSetUI::deleteFolder);
    m_actionNames = {{kCmdFormat, "format"}, {kCmdSaveParseFile, "writeCacheObject"},
                     {kCmdBuild, "build"},   {kCmdRun, "run"},
                     {kCmdClean, "clean"},   {kCmdCompress, "compress"},
                     {kCmdTar, "tar"},       {kCmdParse, "parse"},
                     {kCmdBackup, "backup"}};
}

String FileSetUI::getCaption(ActionContext& context)
{
    auto* set = dynamic_cast<FileSet*>(context.object);
    if (!set)
        return {};
    // showFileCount chooses between the caption with the number of files and the bare name.
    return showFileCount ? fileSetCaption(set) : set->getText();
}

bool FileSetUI::hasChildren(ActionContext& context)
{
    auto* set = dynamic_cast<FileSet*>(context.object);
    return set && set->hasChildren();
}

Ref<VectorObject> FileSetUI::getChildren(ActionContext& context)
{
    auto* set = dynamic_cast<FileSet*>(context.object);
    if (!set)
        return nullptr;
    auto children = make<VectorObject>();
    // Folders come before files because the lists are walked in this order. With a filter in the
    // context a child is included only if the filter accepts it; without one, all are.
    for (LinkedListObject* list : {set->getFileSets(), set->getFiles()})
        for (const Ref<Object>& child : snapshot<Object>(list))
            if (!context.filter || context.filter->accept(child.get()))
                children->add(child);
    return children;
}

Ref<ui::Menu> FileSetUI::getPopupMenu(ActionContext& context)
{
    auto* set = dynamic_cast<FileSet*>(context.object);
    if (!set)
        return nullptr;
    Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
    // Commands that change the folder are left out for a read-only one, while properties and tools
    // stay.
    if (isWritableSet(set)) {
        ui::MenuHelper::addItem(menu.get(), kCmdNewFolder, "New Directory...");
        ui::MenuHelper::addItem(menu.get(), kCmdNewFile, "New File ...");
        ui::MenuHelper::addItem(menu.get(), kCmdDeleteFolder, "Delete Directory");
        addFilesWritableMenuItems(menu.get());
        ui::MenuHelper::addSeparator(menu.get());
    }
    addPropertiesMenuItems(menu.get());
    addToolsMenu(menu.get(), context, &addFileSetMenuItems);
    return app::finishPopupMenu(std::move(menu), context);
}

// Commands answered here with 1 need no look at the folder. The others get the state of their
// named action, so a folder that cannot be built, for example, reports that through "build".
int FileSetUI::getCommandState(ActionContext& context, const String& command)
{
    const int id = app::commandIdOf(command);
    if (id == kCmdMakeWritable || id == kCmdMakeReadOnly || id == kCmdFind || m_commands.contains(id))
        return 1;
    return actionState(context, actionNameOf(m_actionNames, id));
}

int FileSetUI::getIconIndex(ActionContext& context, int flags)
{
    // A disk's top folder shows a drive whether it is open or closed, so this test comes before
    // the open flag.
    if (dynamic_cast<RootDisk*>(context.object))
        return kIconDrive;
    return (flags & kIconOpenForm) ? kIconFolderOpen : kIconFolderClosed;
}

// Tries the methods first, then the named actions, then the writable commands, which are neither
// because they fan out over the children. An id found nowhere leaves the context unhandled.
void FileSetUI::doCommand(ActionContext& context, int id)
{
    if (m_commands.invoke(id, context))
        return;
    const String name = actionNameOf(m_actionNames, id);
    if (!name.isEmpty()) {
        if (context.objectActions) {
            const WaitCursor wait;
            // The third argument is true for a build alone, which reports to the project log;
            // other actions on a folder run without it.
            context.objectActions->performAction(name, context.object, id == kCmdBuild, nullptr);
        }
        context.setHandled();
        return;
    }
    if (id == kCmdMakeWritable || id == kCmdMakeReadOnly) {
        // Take a folder with 3 files and 2 subfolders. The command goes to the 3 files; with the
        // context flag set it then goes to the 2 subfolders, and each of them repeats the same
        // steps for its own children.
        doCommandOnFiles(context, id);
        // "Recursive": every child folder does the same, and so the whole subtree.
        if (context.objectActions && context.objectActions->getContextFlag())
            doCommandOnFileSets(context, id);
        context.setHandled();
    }
}

// Keys go through runCommand, and so through ObjectActions, as a menu choice would; the result
// flags end up in the context for the tree to follow.
void FileSetUI::keyPressed(ActionContext& context, ui::KeyEvent& event)
{
    switch (event.getKeyCode()) {
    case ui::KeyEvent::VK_ENTER:
        runCommand(context, kCmdFileProperties);
        break;
    case ui::KeyEvent::VK_DELETE:
        runCommand(context, kCmdDeleteFolder);
        break;
    case ui::KeyEvent::VK_INSERT:
        runCommand(context, kCmdNewFolder);
        break;
    default:
        break;
    }
}

void FileSetUI::properties(ActionContext& context)
{
    // A named folder is a FileSet too, so the narrower type is tested first; the other way round
    // it would get the plain dialog, where the path cannot be changed.
    if (auto* named = dynamic_cast<NamedFileSet*>(context.object))
        editNamedFolderProperties(named);
    else if (auto* set = dynamic_cast<FileSet*>(context.object))
        editFolderProperties(set);
}

void FileSetUI::viewDetached(ActionContext& context)
{
    auto* set = dynamic_cast<FileSet*>(context.object);
    if (set && context.objectActions)
        context.objectActions->openViewer(set, set->getPath());
}

// Makes the node under the placeholder name first, lets the dialog rename it, and creates the file
// on disk last, under its final name. Cancelling, a refused rename or a failed creation takes the
// node out again, provided this call made it.
void FileSetUI::newFile(ActionContext& context)
{
    auto* set = dynamic_cast<FileSet*>(context.object);
    if (!set)
        return;
    // An existing "New File" opens as it is and stays whatever the answer.
    const bool existed = set->findDataFile(kNewFileName) != nullptr;
    const Ref<DataFile> file = set->getOrCreateDataFile(kNewFileName);
    if (!file)
        return;
    if (editFileProperties(file.get()) && createOnDisk(file.get())) {
        context.flags |= ActionContext::CHILDREN_CHANGED;
        return;
    }
    if (!existed)
        set->removeDataFile(file.get());
}

void FileSetUI::newFolder(ActionContext& context)
{
    auto* set = dynamic_cast<FileSet*>(context.object);
    if (!set)
        return;
    const bool existed = set->findFileSet(kNewFolderName) != nullptr;
    const String diskPath = joinPath(set->getPath(), kNewFolderName);
    // Also asked before the node is made, since making it can create the directory. If the node
    // existed already the answer is not needed, because cancelling then changes nothing.
    const bool onDiskBefore = !existed && globalFileSystem().exists(diskPath);
    const Ref<FileSet> child = set->getOrCreateFileSet(kNewFolderName);
    if (!child)
        return;
    // There are three ways back from a cancelled dialog. A node that was there before stays; a
    // node made over a directory already on disk is removed alone; a node whose directory is new
    // is undone by cancelNewFileSet.
    if (editFolderProperties(child.get())) {
        context.flags |= ActionContext::CHILDREN_CHANGED;
        return;
    }
    if (existed)
        return;
    // A directory made just now goes again; one the user had already is left alone.
    if (onDiskBefore)
        set->removeFileSet(child.get());
    else
        cancelNewFileSet(child.get());
}

// The node goes only after the disk has given up the directory. If the user declines or the
// directory stays, neither the tree nor the flags change.
void FileSetUI::deleteFolder(ActionContext& context)
{
    auto* set = dynamic_cast<FileSet*>(context.object);
    if (!set || !confirmAndDeleteFileSet(set))
        return;
    if (FileSet* parent = set->getParent())
        parent->removeFileSet(set);
    context.flags |= ActionContext::REMOVED;
}

// Files.

DataFileUI::DataFileUI()
{
    // The same two tables as for folders. Making a file writable or read only is a method here,
    // and it is where the commands that a folder hands to its files arrive.
    m_commands.setTarget(this);
    m_commands.put(kCmdFileProperties, &DataFileUI::properties);
    m_commands.put(kCmdFileViewDetached, &DataFileUI::viewDetached);
    m_commands.put(kCmdViewDecompressed, &DataFileUI::viewDecompressed);
    m_commands.put(kCmdFormatJava, &DataFileUI::formatJava);
    m_commands.put(kCmdDeleteFile, &DataFileUI::deleteFile);
    m_commands.put(kCmdMakeWritable, &DataFileUI::makeWritable);
    m_commands.put(kCmdMakeReadOnly, &DataFileUI::makeReadOnly);
    m_actionNames = {{kCmdFormat, "format"},     {kCmdSaveParseFile, "writeCacheObject"},
                     {kCmdBuild, "build"},       {kCmdRun, "run"},
                     {kCmdClean, "clean"},       {kCmdNotepad, "notepad"},
                     {kCmdCompress, "compress"}, {kCmdConvert, "convert"},
                     {kCmdGzip, "gzip"}};
    m_actionNames.emplace(kCmdConvertToStgArchive, "convertToStgArchive");
    m_actionNames.emplace(kCmdConvertToRcsArchive, "convertToRcsArchive");
}

// The order is a contract: getProperties picks names by index and getColumnValues adds its cells
// in the same sequence. A column inserted in the middle has to be followed in both.
Ref<VectorString> DataFileUI::columnNames()
{
    static const Ref<VectorString> names = [] {
        auto list = make<VectorString>();
        for (const char* name : {"Name", "Diff", "Size", "Type", "Modified", "Created"})
            list->add(name);
        return list;
    }();
    return names;
}

String DataFileUI::getCaption(ActionContext& context)
{
    return dataFileCaption(context);
}

Ref<VectorObject> DataFileUI::getProperties(ActionContext& context)
{
    auto* file = dynamic_cast<DataFile*>(context.object);
    if (!file)
        return nullptr;
    const Ref<VectorString> names = columnNames();
    auto properties = make<VectorObject>();
    properties->add(make<ObjectPropString>(names->get(0), file->toString()));
    if (const Ref<IFileInfo> info = file->getFileInfo()) {
        // Indexes 2, 4 and 5 are "Size", "Modified" and "Created"; "Diff" and "Type" have no
        // property. A file without storage information lists its name alone.
        properties->add(make<ObjectPropLong>(names->get(2), info->getSize()));
        properties->add(make<ObjectPropDate>(names->get(4), info->getLastModified()));
        properties->add(make<ObjectPropDate>(names->get(5), info->getCreated()));
    }
    return properties;
}

Ref<VectorString> DataFileUI::getColumnNames(ActionContext&)
{
    return columnNames();
}

Ref<VectorObject> DataFileUI::getColumnValues(ActionContext& context)
{
    auto* file = dynamic_cast<DataFile*>(context.object);
    if (!file)
        return nullptr;
    // One shared empty text stands in for the type and for an unknown date, so that the cells
    // after it keep their columns. A file whose "Created" is unknown still has six cells.
    static const Ref<ObjectString> empty = make<ObjectString>(String());
    auto row = make<VectorObject>();
    row->add(make<ObjectString>(file->toString()));
    // The status number fills the "Diff" column.
    row->add(make<Integer>(file->getStatus()));
    if (const Ref<IFileInfo> info = file->getFileInfo()) {
        row->add(make<Long>(info->getSize()));
        row->add(empty);
        const Ref<Date> modified = info->getLastModified();
        const Ref<Date> created = info->getCreated();
        row->add(modified ? Ref<Object>(modified) : Ref<Object>(empty));
        row->add(created ? Ref<Object>(created) : Ref<Object>(empty));
    }
    return row;
}

bool DataFileUI::hasChildren(ActionContext& context)
{
    // Only a file parsed before can be opened in the tree.
    ObjectActions* actions = context.objectActions;
    return actions && dynamic_cast<DataFile*>(context.object) &&
           actions->getRegistry()->getCachedResult("parse", context);
}

Ref<VectorObject> DataFileUI::getChildren(ActionContext& context)
{
    ObjectActions* actions = context.objectActions;
    if (!actions)
        return nullptr;
    // Opening the node parses the file if need be; its children are then those of the parse
    // result, found by whatever handler serves that object.
    const Ref<Object> parsed = actions->getRegistry()->performAction("parse", context);
    // Marked before the result is tested, so a file that does not parse counts as dealt with too.
    context.setHandled();
    if (!parsed)
        return nullptr;
    ActionContext copy(parsed.get(), context);
    return actions->getChildren(copy);
}

// Does the work of getChildren straight into the tree: the parse result's nodes are added below
// the file's node, through the context's filter. The flags become addChildNodes' answer, or stay
// as they were when parsing gives nothing.
void DataFileUI::addTreeNodes(ActionContext& context, ui::ITree* tree, ui::TreeItem node)
{
    ObjectActions* actions = context.objectActions;
    if (!actions || !dynamic_cast<DataFile*>(context.object))
        return;
    const Ref<Object> parsed = actions->getRegistry()->performAction("parse", context);
    if (parsed)
        context.flags = actions->addChildNodes(parsed.get(), tree, node, context.filter);
}

Ref<ui::Menu> DataFileUI::getPopupMenu(ActionContext& context)
{
    auto* file = dynamic_cast<DataFile*>(context.object);
    if (!file)
        return nullptr;
    Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
    // Deleting takes the file out of its folder, so it is the folder that must be writable. A file
    // without a parent gets none of these items.
    if (isWritableSet(file->getParent())) {
        ui::MenuHelper::addItem(menu.get(), kCmdDeleteFile, "Delete");
        addWritableMenuItems(menu.get());
        ui::MenuHelper::addSeparator(menu.get());
    }
    addPropertiesMenuItems(menu.get());
    addToolsMenu(menu.get(), context, &addDataFileMenuItems);
    return app::finishPopupMenu(std::move(menu), context);
}

int DataFileUI::getCommandState(ActionContext& context, const String& command)
{
    const int id = app::commandIdOf(command);
    // Format is also in the action table, but the text flag decides here first: 1 for a text file,
    // 3 for any other object.
    if (id == kCmdFormat)
        return isTextFile(dynamic_cast<DataFile*>(context.object)) ? 1 : 3;
    if (m_commands.contains(id))
        return 1;
    return actionState(context, actionNameOf(m_actionNames, id));
}

int DataFileUI::getIconIndex(ActionContext& context, int)
{
    auto* file = dynamic_cast<DataFile*>(context.object);
    if (!file)
        return -1;
    try {
        // The order matters. A file not on disk gets the read-only icon whatever its type, then
        // the type's own icon wins, and the read-only state shows only when the type has none. A
        // storage error ends at the read-only icon as well, so drawing the tree never fails on it.
        if (!file->exists())
            return kIconReadOnlyFile;
        const int typeIcon = FileType::getIconIndex(FileType::forObject(*file));
        if (typeIcon != -1)
            return typeIcon;
        return file->isReadOnly() ? kIconReadOnlyFile : kIconFile;
    } catch (const Exception&) {
        return kIconReadOnlyFile;
    }
}

void DataFileUI::doCommand(ActionContext& context, int id)
{
    if (m_commands.invoke(id, context))
        return;
    const String name = actionNameOf(m_actionNames, id);
    if (name.isEmpty() || !context.objectActions)
        return;
    // A build and an archive conversion report into the project log: what they made, or why not.
    const bool logged = id == kCmdBuild || id == kCmdConvertToStgArchive || id == kCmdConvertToRcsArchive;
    {
        // The block ends the wait cursor's life as soon as the action has returned.
        const WaitCursor wait;
        context.objectActions->performAction(name, context.object, logged, nullptr);
    }
    context.setHandled();
}

void DataFileUI::keyPressed(ActionContext& context, ui::KeyEvent& event)
{
    if (event.getKeyCode() == ui::KeyEvent::VK_ENTER)
        runCommand(context, kCmdFileProperties);
    else if (event.getKeyCode() == ui::KeyEvent::VK_DELETE)
        runCommand(context, kCmdDeleteFile);
}

void DataFileUI::properties(ActionContext& context)
{
    if (auto* file = dynamic_cast<DataFile*>(context.object))
        editFileProperties(file);
}

void DataFileUI::viewDetached(ActionContext& context)
{
    auto* file = dynamic_cast<DataFile*>(context.object);
    if (file && context.objectActions)
        context.objectActions->openViewer(file, file->getPath());
}

// The decompressed object gets a context of its own and the detached-view command, so its own
// handler decides how to show it. When the action gives no object, nothing opens.
void DataFileUI::viewDecompressed(ActionContext& context)
{
    if (!context.objectActions)
        return;
    const Ref<Object> decompressed =
        context.objectActions->performAction("decompress", context.object, false, nullptr);
    if (!decompressed)
        return;
    ActionContext copy(decompressed.get(), context);
    context.objectActions->doCommand(copy, kCmdFileViewDetached);
}

// Runs in two steps: the action writes the formatted text and answers with a number, then the
// output is found and opened. The action object is looked up again because it alone knows the
// output path.
void DataFileUI::formatJava(ActionContext& context)
{
    auto* file = dynamic_cast<DataFile*>(context.object);
    if (!file || !context.objectActions)
        return;
    Ref<Object> result;
    {
        const WaitCursor wait;
        result = context.objectActions->performAction("formatJava", file, true, nullptr);
    }
    context.setHandled();
    const auto* written = dynamic_cast<Integer*>(result.get());
    // An Integer 0 means the text was written. Another number, or a result that is no Integer,
    // ends here, before a file that may not exist is opened.
    if (!written || written->intValue() != 0)
        return; // the action logged why
    ActionContext copy(file, context);
    const Ref<app::IObjectAction> action =
        context.objectActions->getRegistry()->findAction("formatJava", copy);
    const auto* format = dynamic_cast<app::FormatAction*>(action.get());
    if (!format)
        return;
    if (const Ref<InputStream> text = globalFileSystem().openInputStream(format->getOutputPath(*file)))
        context.openViewer(text.get(), true);
}

void DataFileUI::deleteFile(ActionContext& context)
{
    auto* file = dynamic_cast<DataFile*>(context.object);
    if (!file || !confirmAndDeleteDataFile(file, context.objectActions))
        return;
    if (FileSet* parent = file->getParent()) {
        // The folder's list may hold the last reference, so this one keeps the file alive until
        // the removal has finished.
        const Ref<DataFile> hold(file);
        parent->removeDataFile(file);
        context.flags |= ActionContext::REMOVED;
    }
}

void DataFileUI::makeWritable(ActionContext& context)
{
    if (auto* file = dynamic_cast<DataFile*>(context.object))
        file->makeWritable();
}

void DataFileUI::makeReadOnly(ActionContext& context)
{
    if (auto* file = dynamic_cast<DataFile*>(context.object))
        file->makeReadOnly();
}

// Named folders and files.

NamedFileSetUI::NamedFileSetUI()
{
    // Just one table here: what a named folder does differently from a folder on disk. There are
    // no named actions to fall back on.
    m_commands.setTarget(this);
    m_commands.put(kCmdFileProperties, &NamedFileSetUI::properties);
    m_commands.put(kCmdRemoveFolder, &NamedFileSetUI::remove);
    m_commands.put(kCmdNewFolder, &NamedFileSetUI::newFolder);
    m_commands.put(kCmdAddFolder, &NamedFileSetUI::addFolder);
    m_commands.put(kCmdAddFiles, &NamedFileSetUI::addFiles);
    m_commands.put(kCmdScanFolder, &NamedFileSetUI::scanFolder);
}

String NamedFileSetUI::getCaption(ActionContext& context)
{
    auto* set = dynamic_cast<FileSet*>(context.object);
    return set ? fileSetCaption(set) : String();
}

Ref<ui::Menu> NamedFileSetUI::getPopupMenu(ActionContext& context)
{
    if (!dynamic_cast<NamedFileSet*>(context.object))
        return nullptr;
    Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
    ui::Menu* m = menu.get();
    ui::MenuHelper::addItem(m, kCmdNewFolder, "New Folder...");
    ui::MenuHelper::addItem(m, kCmdAddFolder, "Add Folder...");
    ui::MenuHelper::addItem(m, kCmdAddFiles, "Add Files...");
    ui::MenuHelper::addItem(m, kCmdScanFolder, "Scan Folder Directory");
    ui::MenuHelper::addSeparator(m);
    ui::MenuHelper::addItem(m, kCmdNewFile, "New File ...");
    ui::MenuHelper::addItem(m, kCmdDeleteFolder, "Delete Folder Directory");
    addFilesWritableMenuItems(m);
    ui::MenuHelper::addSeparator(m);
    addPropertiesMenuItems(m);
    addToolsMenu(m, context, &addFileSetMenuItems);
    return app::finishPopupMenu(std::move(menu), context);
}

int NamedFileSetUI::getCommandState(ActionContext&, const String& command)
{
    // Menu entries without a method in this table, such as "New File ...", get 0 from this class.
    return m_commands.contains(app::commandIdOf(command)) ? 1 : 0;
}

void NamedFileSetUI::doCommand(ActionContext& context, int id)
{
    m_commands.invoke(id, context);
}

void NamedFileSetUI::keyPressed(ActionContext& context, ui::KeyEvent& event)
{
    // Delete only takes the folder out of the tree; the folder handler would delete it on disk.
    if (event.getKeyCode() == ui::KeyEvent::VK_DELETE) {
        context.flags = 0;
        // Calls this class's own doCommand instead of runCommand, so the key cannot reach another
        // handler's deletion. The flags were cleared just before and hold what remove reports.
        doCommand(context, kCmdRemoveFolder);
    }
}

void NamedFileSetUI::properties(ActionContext& context)
{
    if (auto* set = dynamic_cast<NamedFileSet*>(context.object))
        editNamedFolderProperties(set);
}

// Asks with the display name, then takes the node out of its parent. Without a parent nothing is
// removed, and REMOVED is not set.
void NamedFileSetUI::remove(ActionContext& context)
{
    auto* set = dynamic_cast<FileSet*>(context.object);
    if (!set || !askYes("Are you sure you want to remove " + set->getText() + " ?"))
        return;
    if (FileSet* parent = set->getParent()) {
        parent->removeFileSet(set);
        context.flags |= ActionContext::REMOVED;
    }
}

void NamedFileSetUI::newFolder(ActionContext& context)
{
    auto* set = dynamic_cast<FileSet*>(context.object);
    if (!set)
        return;
    // A named folder only points at a place: nothing is made on disk, nothing removed.
    const bool existed = set->findFileSet(kNewFolderName) != nullptr;
    const Ref<FileSet> child = set->getOrCreateFileSet(kNewFolderName);
    if (!child)
        return;
    auto* named = dynamic_cast<NamedFileSet*>(child.get());
    // The child can be a named or a plain folder, and the dialog follows its real type; a plain
    // one is renamed where a named one gets a name and a path.
    if (named ? editNamedFolderProperties(named) : editFolderProperties(child.get())) {
        context.flags |= ActionContext::CHILDREN_CHANGED;
        return;
    }
    if (!existed)
        set->removeFileSet(child.get());
}

void NamedFileSetUI::addFolder(ActionContext& context)
{
    auto* set = dynamic_cast<FileSet*>(context.object);
    if (!set)
        return;
    ui::DirDialog dialog(set->getPath());
    if (dialog.doModal() != 1)
        return;
    // The full path serves as the key here. A folder already in the list is found again, not added
    // twice, and the children are reported as changed in either case.
    set->getOrCreateFileSet(dialog.getDirectory());
    context.flags |= ActionContext::CHILDREN_CHANGED;
}

void NamedFileSetUI::addFiles(ActionContext& context)
{
    auto* set = dynamic_cast<FileSet*>(context.object);
    const Ref<ui::FileDialog> dialog = newFileDialog();
    if (!set || !dialog)
        return;
    // Filter and directory have to be set before show, which returns once the user has chosen or
    // given up.
    dialog->setFilter(sourceFileFilter());
    dialog->setDirectory(set->getPath());
    dialog->show();
    const String chosen = dialog->getFile();
    if (chosen.isEmpty())
        return;
    // Only a file of the folder's own directory belongs in it.
    if (!dialog->getDirectory().equals(set->getPath()))
        return;
    const String name = Path::getFileName(chosen);
    // Tested first because getOrCreateDataFile would quietly return the existing node, and the
    // user would not learn that nothing was added.
    if (set->findDataFile(name)) {
        ui::messageBox(chosen + " already in the " + set->getText());
        return;
    }
    set->getOrCreateDataFile(name);
    context.flags |= ActionContext::CHILDREN_CHANGED;
}

void NamedFileSetUI::scanFolder(ActionContext& context)
{
    auto* set = dynamic_cast<FileSet*>(context.object);
    if (!set || !context.objectActions)
        return;
    // The context's "Recursive" flag fills both arguments of scanDisk. The tree is told to read
    // the children anew only if the scan answers true.
    const bool recursive = context.objectActions->getContextFlag() != 0;
    const WaitCursor wait;
    if (set->scanDisk(recursive, recursive))
        context.flags |= ActionContext::CHILDREN_CHANGED;
}

NamedDataFileUI::NamedDataFileUI()
{
    m_commands.setTarget(this);
    m_commands.put(kCmdRemoveFile, &NamedDataFileUI::removeFromParent);
}

String NamedDataFileUI::getCaption(ActionContext& context)
{
    return dataFileCaption(context);
}

int NamedDataFileUI::getCommandState(ActionContext&, const String& command)
{
    return m_commands.contains(app::commandIdOf(command)) ? 1 : 0;
}

void NamedDataFileUI::doCommand(ActionContext& context, int id)
{
    m_commands.invoke(id, context);
}

void NamedDataFileUI::removeFromParent(ActionContext& context)
{
    auto* file = dynamic_cast<DataFile*>(context.object);
    FileSet* parent = file ? file->getParent() : nullptr;
    // A file can also be shown below something other than its folder. Removing is done only where
    // the item's parent in the tree is the file's own folder.
    if (!parent || context.parent != parent)
        return;
    const Ref<DataFile> hold(file);
    parent->removeDataFile(file);
    context.flags |= ActionContext::REMOVED;
}

// Collections and disks.

bool DataFileCollectionUI::hasChildren(ActionContext& context)
{
    auto* collection = dynamic_cast<DataFileCollection*>(context.object);
    return collection && collection->hasChildren();
}

Ref<VectorObject> DataFileCollectionUI::getChildren(ActionContext& context)
{
    auto* collection = dynamic_cast<DataFileCollection*>(context.object);
    return collection ? collection->getChildren() : nullptr;
}

Ref<ui::Menu> DataFileCollectionUI::getPopupMenu(ActionContext& context)
{
    auto* collection = dynamic_cast<DataFileCollection*>(context.object);
    if (!collection)
        return nullptr;
    const Ref<VectorObject> files = collection->getChildren();
    if (!files || files->size() == 0)
        return nullptr;
    // The menu of the first file stands for them all.
    ActionContext first(files->get(0), context);
    Ref<ui::Menu> menu = first.getPopupMenu();
    if (menu)
        context.setHandled();
    return menu;
}

bool DiskVolumesUI::hasChildren(ActionContext& context)
{
    auto* volumes = dynamic_cast<DiskVolumes*>(context.object);
    // The list of disks may be missing as well as empty; both mean that the node cannot be opened.
    return volumes && volumes->getDisks() && volumes->getDisks()->size() > 0;
}

Ref<VectorObject> DiskVolumesUI::getChildren(ActionContext& context)
{
    auto* volumes = dynamic_cast<DiskVolumes*>(context.object);
    return volumes ? Ref<VectorObject>(volumes->getDisks()) : nullptr;
}

int DiskVolumesUI::getIconIndex(ActionContext& context, int)
{
    return dynamic_cast<DiskVolumes*>(context.object) ? kIconDiskVolumes : -1;
}

// Puts the handlers, classes and dialogs in place, and can be called once for each ObjectActions.
// With null the classes and dialogs are still registered and only the entries for the six handlers
// are left out.
void registerFileSetObjectUI(ObjectActions* actions)
{
    // Made once for the process, in this order, and entered in every ObjectActions asked.
    static FileSetUI fileSetUI;
    static DataFileUI dataFileUI;
    static DataFileCollectionUI collectionUI;
    static NamedFileSetUI namedFileSetUI;
    static NamedDataFileUI namedDataFileUI;
    static DiskVolumesUI diskVolumesUI;
    registerWorkspaceClasses();
    registerFileSetDialogs();
    if (actions) {
        // The handlers are passed by address, which is why they are static: they have to outlive
        // each ObjectActions that keeps the pointer. Named folders and files have entries of their
        // own beside those of FileSet and DataFile.
        actions->registerObjectUI(&FileSet::staticClass(), &fileSetUI);
        actions->registerObjectUI(&DataFile::staticClass(), &dataFileUI);
        actions->registerObjectUI(&DataFileCollection::staticClass(), &collectionUI);
        actions->registerObjectUI(&NamedFileSet::staticClass(), &namedFileSetUI);
        actions->registerObjectUI(&NamedDataFile::staticClass(), &namedDataFileUI);
        actions->registerObjectUI(&DiskVolumes::staticClass(), &diskVolumesUI);
    }
    registerFileListsUI(actions);
}

} // namespace olv::workspace
