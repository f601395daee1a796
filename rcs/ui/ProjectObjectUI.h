// What the user sees of and does to source-control projects in the workspace tree: the popup
// menus of file links (SourceFileObjectUI) and folders (ProjectObjectUI), their command
// states, icons, keys and commands. With source control off only the workspace side is there:
// properties, new and added folders and links, directory scans, deletion and writability;
// with it on the archive entries and their commands join: get, check-out, check-in,
// synchronize, undo check-out, add label and view revision on links and on folders' links,
// and the status and label views of folders.
#pragma once

#include "rcs/Project.h"

#include "app/actions/CommandMap.h"
#include "app/actions/ui/ObjectUI.h"

namespace olv::app {
class ObjectActions;
}

namespace olv::rcs {

// Command ids of the project menus; the decimal text of an id is its command.
inline constexpr int kCmdGet = 1500, kCmdCheckOut = 1501, kCmdCheckIn = 1502, kCmdSynchronize = 1503,
                     kCmdUndoCheckOut = 1504, kCmdViewArchive = 1505, kCmdAddLabel = 1516,
                     kCmdSetFileArchive = 1517, kCmdDeleteArchive = 1518, kCmdViewDiff = 1519,
                     kCmdNewWorkFile = 1520, kCmdDeleteWorkFile = 1521, kCmdMoveWorkFile = 1522,
                     kCmdMoveArchive = 1523;
inline constexpr int kCmdSetWorkingDirectory = 1600, kCmdAddProjectFolder = 1602, kCmdMoveArchives = 1603,
                     kCmdNewProjectFolder = 1604, kCmdNewFileLink = 1605, kCmdAddFileLink = 1606,
                     kCmdAddArchives = 1607, kCmdScanFolderDirectory = 1608,
                     kCmdCreateArchiveDirectories = 1610, kCmdShowStatusView = 1611, kCmdShowLabelView = 1612,
                     kCmdDeleteDirectory = 1613, kCmdSetArchiveSet = 1614;
inline constexpr int kCmdTestArchive = 1802, kCmdViewRevision = 1806;

// Icons of links: read-only work file; the lock drawn over the file icon (its overlay in the
// upper half), plus one when the work file is read-only too.
inline constexpr int kIconReadOnlyLink = 4, kIconLockedLink = 2162691;

class SourceFileObjectUI : public app::ObjectUI {
public:
    // With archives, the archive commands are entered too.
    explicit SourceFileObjectUI(bool archives);

    String getCaption(app::ActionContext& context) override;
    Ref<ui::Menu> getPopupMenu(app::ActionContext& context) override;
    int getCommandState(app::ActionContext& context, const String& command) override;
    int getIconIndex(app::ActionContext& context, int flags) override;
    void doCommand(app::ActionContext& context, int id) override;
    void keyPressed(app::ActionContext& context, ui::KeyEvent& event) override;

    bool hasArchives() const { return m_archives; }

private:
    void properties(app::ActionContext& context);
    void viewArchive(app::ActionContext& context);
    void setFileArchive(app::ActionContext& context);
    void deleteArchive(app::ActionContext& context);
    void viewDiff(app::ActionContext& context);
    void moveWorkFile(app::ActionContext& context);
    void moveArchive(app::ActionContext& context);
    void testArchive(app::ActionContext& context);
    void newWorkFile(app::ActionContext& context);
    void deleteWorkFile(app::ActionContext& context);
    void getCommand(app::ActionContext& context);
    void checkOutCommand(app::ActionContext& context);
    void checkInCommand(app::ActionContext& context);
    void synchronizeCommand(app::ActionContext& context);
    void undoCheckOutCommand(app::ActionContext& context);
    void addLabelCommand(app::ActionContext& context);
    void viewRevision(app::ActionContext& context);

    bool m_archives;
    app::CommandMap<SourceFileObjectUI> m_commands;
    // The link whose menu is being brought up to date, and whether its work file exists.
    SourceFile* m_menuFile = nullptr;
    bool m_menuFileExists = false;
};

class ProjectObjectUI : public app::ObjectUI {
public:
    explicit ProjectObjectUI(bool archives);

    String getCaption(app::ActionContext& context) override;
    Ref<ui::Menu> getPopupMenu(app::ActionContext& context) override;
    int getCommandState(app::ActionContext& context, const String& command) override;
    void doCommand(app::ActionContext& context, int id) override;
    void keyPressed(app::ActionContext& context, ui::KeyEvent& event) override;

    bool hasArchives() const { return m_archives; }

private:
    void properties(app::ActionContext& context);
    void addFolder(app::ActionContext& context);
    void newFolder(app::ActionContext& context);
    void newFileLink(app::ActionContext& context);
    void addFileLink(app::ActionContext& context);
    void scanFolder(app::ActionContext& context);
    void setWorkingDirectory(app::ActionContext& context);
    void moveArchives(app::ActionContext& context);
    void addArchivesCommand(app::ActionContext& context);
    void createArchiveDirectories(app::ActionContext& context);
    void setArchiveSetCommand(app::ActionContext& context);
    void deleteDirectory(app::ActionContext& context);
    void getCommand(app::ActionContext& context);
    void checkOutCommand(app::ActionContext& context);
    void checkInCommand(app::ActionContext& context);
    void synchronizeCommand(app::ActionContext& context);
    void undoCheckOutCommand(app::ActionContext& context);
    void addLabelCommand(app::ActionContext& context);
    void showStatusView(app::ActionContext& context);
    void showLabelView(app::ActionContext& context);

    bool m_archives;
    app::CommandMap<ProjectObjectUI> m_commands;
};

// Binds the folder to the archive folder and mirrors it: the folder's directory is made when
// missing, each archive sub-folder gets the folder's child of its name (made when missing) and
// each archive a link of its name. A directory that cannot be made stops that branch with
// "Could not create " and its path; the rest goes on.
void addArchives(Project* folder, ArchiveSet* archives);

// The state of an archive command (get 1500 ... undo check-out 1504, add label 1516, view
// revision 1806) on a link: 1 enabled, 3 disabled. Check-in wants the user's lock or no
// archive yet, undo check-out the user's lock, check-out no lock of anybody else, the
// others an archive.
int linkCommandState(SourceFile* file, int id);
// Runs an archive command on the links: a file link's own, or a folder's (with its
// sub-folders' when the dialog's "Recursive" or the recursive mode says so), after its
// options dialog unless "Skip this dialog" was ticked in this session. A failure on one link
// goes to the project log and the others go on.
void runLinkCommand(app::ActionContext& context, int id, SourceFile* file, Project* folder);
// Enters the handlers that open the label view's labels and their revisions.
void registerLabelViewUI(app::ObjectActions* actions);
// Forgets the options remembered with "Skip this dialog".
void forgetSkippedDialogs();

// Makes the two handlers for the source-control switch as it stands (once for each state),
// registers the field lists of the project classes and enters the handlers for Project and
// SourceFile, in that order.
void registerRcsProjectObjectUI(app::ObjectActions* actions);

} // namespace olv::rcs
