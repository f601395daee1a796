// What the user sees of and does to the folders and files of the workspace tree: the
// per-class handlers of folders, files, named folders and files, file collections and the
// disk list (captions, icons, properties, table rows, children, popup menus, command states,
// commands and keys), and the menu builders that revision control's project views share.
#pragma once

#include "app/actions/CommandMap.h"
#include "app/actions/ui/ObjectUI.h"

#include "workspace/FileSet.h"

#include <unordered_map>

namespace olv::app {
class ObjectActions;
}

namespace olv::workspace {

// Command ids of the file and folder menus; the decimal text of an id is its command.
inline constexpr int kCmdFormat = 1000, kCmdSaveParseFile = 1001, kCmdBuild = 1002, kCmdRun = 1005,
                     kCmdClean = 1006, kCmdNotepad = 1007, kCmdViewDecompressed = 1008, kCmdCompress = 1009,
                     kCmdConvert = 1010, kCmdGzip = 1011, kCmdTar = 1012, kCmdParse = 1013, kCmdBackup = 1014,
                     kCmdConvertToStgArchive = 1015, kCmdConvertToRcsArchive = 1016, kCmdFormatJava = 1017,
                     kCmdGo = 1050;
inline constexpr int kCmdFileProperties = 1100, kCmdFileViewDetached = 1102;
inline constexpr int kCmdRemoveFile = 1300, kCmdDeleteFile = 1301, kCmdMakeWritable = 1302,
                     kCmdMakeReadOnly = 1303;
inline constexpr int kCmdRemoveFolder = 1400, kCmdNewFile = 1407, kCmdNewFolder = 1408,
                     kCmdDeleteFolder = 1409, kCmdAddFolder = 1410, kCmdAddFiles = 1411,
                     kCmdScanFolder = 1412;
inline constexpr int kCmdSaveAll = 57613, kCmdFind = 57636;

// Icon positions in the shared image list.
inline constexpr int kIconFolderClosed = 0, kIconFolderOpen = 1, kIconFile = 3, kIconReadOnlyFile = 4,
                     kIconDiskVolumes = 10, kIconDrive = 11, kIconRecentFiles = 17, kIconModifiedFiles = 128;
// The flag of getIconIndex that asks for the open form of a folder.
inline constexpr int kIconOpenForm = 0x01;

// The file dialogs' list of source-file filters: eight pairs of a description and patterns.
const String& sourceFileFilter();

// The "Tools" items of a file and of a folder.
void addDataFileMenuItems(ui::Menu* menu, app::ActionContext& context);
void addFileSetMenuItems(ui::Menu* menu, app::ActionContext& context);
// "Make Writable" and "Make Read Only"; "Make Files Writable" and "Make Files Read Only".
void addWritableMenuItems(ui::Menu* menu);
void addFilesWritableMenuItems(ui::Menu* menu);
// The object items with "Properties...", then a separator.
void addPropertiesMenuItems(ui::Menu* menu);

// Runs the command on every file (child folder) of the context's folder, each on a copy of
// the context with clear result flags. Both answer true.
bool doCommandOnFiles(app::ActionContext& context, int command);
bool doCommandOnFileSets(app::ActionContext& context, int command);

// Asks, runs "clean" and deletes the file on disk; true when it is gone. An error is shown.
bool confirmAndDeleteDataFile(DataFile* file, app::ObjectActions* actions);
// Asks and deletes the folder's directory; true only when the directory is gone. The second
// form asks its own question.
bool confirmAndDeleteFileSet(FileSet* set);
bool confirmAndDeleteFileSet(FileSet* set, const String& question);

// The captions of the workspace tree: a file's text, with " *" while it is in the modified
// files; a folder's text with its file count in brackets when it has files.
String dataFileCaption(app::ActionContext& context);
String fileSetCaption(FileSet* set);

class FileSetUI : public app::ObjectUI {
public:
    FileSetUI();
    String getCaption(app::ActionContext& context) override;
    bool hasChildren(app::ActionContext& context) override;
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
    Ref<ui::Menu> getPopupMenu(app::ActionContext& context) override;
    int getCommandState(app::ActionContext& context, const String& command) override;
    int getIconIndex(app::ActionContext& context, int flags) override;
    void doCommand(app::ActionContext& context, int id) override;
    void keyPressed(app::ActionContext& context, ui::KeyEvent& event) override;

    bool showFileCount = true;

private:
    void properties(app::ActionContext& context);
    void viewDetached(app::ActionContext& context);
    void newFile(app::ActionContext& context);
    void newFolder(app::ActionContext& context);
    void deleteFolder(app::ActionContext& context);
    void find(app::ActionContext& context);

    app::CommandMap<FileSetUI> m_commands;
    std::unordered_map<int, String> m_actionNames;
};

class DataFileUI : public app::ObjectUI {
public:
    DataFileUI();
    String getCaption(app::ActionContext& context) override;
    bool hasProperties(app::ActionContext&) override { return true; }
    Ref<VectorObject> getProperties(app::ActionContext& context) override;
    Ref<VectorString> getColumnNames(app::ActionContext& context) override;
    Ref<VectorObject> getColumnValues(app::ActionContext& context) override;
    bool hasChildren(app::ActionContext& context) override;
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
    void addTreeNodes(app::ActionContext& context, ui::ITree* tree, ui::TreeItem node) override;
    Ref<ui::Menu> getPopupMenu(app::ActionContext& context) override;
    int getCommandState(app::ActionContext& context, const String& command) override;
    int getIconIndex(app::ActionContext& context, int flags) override;
    void doCommand(app::ActionContext& context, int id) override;
    void keyPressed(app::ActionContext& context, ui::KeyEvent& event) override;

    // The six columns of file tables, one shared list.
    static Ref<VectorString> columnNames();

private:
    void properties(app::ActionContext& context);
    void viewDetached(app::ActionContext& context);
    void viewDecompressed(app::ActionContext& context);
    // "formatJava", then its output shown as text.
    void formatJava(app::ActionContext& context);
    void deleteFile(app::ActionContext& context);
    void makeWritable(app::ActionContext& context);
    void makeReadOnly(app::ActionContext& context);

    app::CommandMap<DataFileUI> m_commands;
    std::unordered_map<int, String> m_actionNames;
};

class NamedFileSetUI : public app::ObjectUI {
public:
    NamedFileSetUI();
    String getCaption(app::ActionContext& context) override;
    Ref<ui::Menu> getPopupMenu(app::ActionContext& context) override;
    int getCommandState(app::ActionContext& context, const String& command) override;
    void doCommand(app::ActionContext& context, int id) override;
    void keyPressed(app::ActionContext& context, ui::KeyEvent& event) override;

private:
    void properties(app::ActionContext& context);
    void remove(app::ActionContext& context);
    void newFolder(app::ActionContext& context);
    void addFolder(app::ActionContext& context);
    void addFiles(app::ActionContext& context);
    void scanFolder(app::ActionContext& context);

    app::CommandMap<NamedFileSetUI> m_commands;
};

class NamedDataFileUI : public app::ObjectUI {
public:
    NamedDataFileUI();
    String getCaption(app::ActionContext& context) override;
    int getCommandState(app::ActionContext& context, const String& command) override;
    void doCommand(app::ActionContext& context, int id) override;

private:
    void removeFromParent(app::ActionContext& context);

    app::CommandMap<NamedDataFileUI> m_commands;
};

// The collection's own children, as no handler of the runtime's collections answers them yet.
class DataFileCollectionUI : public app::ObjectUI {
public:
    bool hasChildren(app::ActionContext& context) override;
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
    Ref<ui::Menu> getPopupMenu(app::ActionContext& context) override;
};

class DiskVolumesUI : public app::ObjectUI {
public:
    bool hasChildren(app::ActionContext& context) override;
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
    int getIconIndex(app::ActionContext& context, int flags) override;
};

// Makes the handlers once, registers the file-set classes, enters the handlers with the
// ObjectActions and then registers the file lists' handlers.
void registerFileSetObjectUI(app::ObjectActions* actions);

} // namespace olv::workspace
