// The commands of an open compound file and the named actions of compound files:
// - "Save As ..." (command 1) writes a copy of the file as it stands, changes included, to the
//   path the save dialog gives (proposing the file's own path); the chosen file is replaced
//   only once the copy is complete, and the file's own path saves it in place.
// - "Enable Compression" (command 2) marks the file compressed on disk: streams written from
//   then on are deflated.
// - "initNew" on a file of the compound-file kinds makes it a new, empty compound file; a
//   file that holds something is replaced only when the user says yes.
// - "backup" on a folder writes the folder's tree into a new compressed compound file that
//   the save dialog names (proposing the folder's path with ".stg"): sub-folders become
//   storages, files streams. A name the format cannot hold is left out and named in the log,
//   and the run ends with an error line counting them. On a file "backup" does nothing and
//   answers -1.
// Failures are logged as "Error : <path> not written: <reason>".
#pragma once

#include "app/actions/FileAction.h"

namespace olv::workspace {
class FileSet;
}

namespace olv::archives {

class ObjectStg;

inline constexpr int kStgSaveAsCommand = 1;
inline constexpr int kStgEnableCompressionCommand = 2;

// Answers whether the copy was written (false when cancelled or when it failed).
bool saveStgAs(ObjectStg* stg);
// Writes the file's bytes, changes included, to the path; the path's old file stays whole
// until the copy is complete, and the file's own path is saved in place. Throws on failure.
void writeStgCopy(ObjectStg* stg, const String& path);
// Answers whether the file on disk is now marked compressed.
bool enableStgCompression(ObjectStg* stg);
// Asks for the backup's path and writes it; answers whether a file was written.
bool backupFolder(workspace::FileSet* folder);
// Writes the folder's tree into a new compressed compound file at the path and answers how
// many files and folders were left out. Throws IOException when the file cannot be made.
int writeStgBackup(workspace::FileSet* folder, const String& path);

class InitNewStgAction : public Extends<InitNewStgAction, app::StaticAction> {
public:
    static constexpr const char* s_className = "InitNewStgAction";
    explicit InitNewStgAction(app::IActionRegistry* registry) : Extends(registry, "initNew") {}
    // 1 for a file of the compound-file kinds (Doc to Ssh).
    int canHandle(app::ActionContext& context) override;
    // The new ObjectStg; none when the user kept the file or it could not be made.
    Ref<Object> perform(app::ActionContext& context) override;
};

// "backup" on a folder.
class BackupStgAction : public app::FolderAction<BackupStgAction> {
public:
    static constexpr const char* s_className = "BackupStgAction";
    BackupStgAction() : FolderAction("backup") {}

    // 1 when a backup was written, 0 otherwise.
    int perform(app::ActionContext& context) override;
};

// "backup" on a file: nothing to do; answers an Integer of -1.
class BackupStgFileAction : public app::FolderOnlyFileAction<BackupStgFileAction> {
public:
    static constexpr const char* s_className = "BackupStgFileAction";
    explicit BackupStgFileAction(app::IActionRegistry* registry) : FolderOnlyFileAction(registry, "backup") {}
};

// Registers "initNew", the file form of "backup" and its folder form, in that order; a second
// call with the same registry changes nothing.
void registerStgViewer(app::IActionRegistry* registry);

} // namespace olv::archives

extern template class olv::ClassRecord<olv::archives::InitNewStgAction>;
extern template class olv::ClassRecord<olv::archives::BackupStgAction>;
extern template class olv::ClassRecord<olv::archives::BackupStgFileAction>;
