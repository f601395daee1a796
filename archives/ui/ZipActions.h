// The named actions of ZIP archives on the action registry:
// - "decompress" on a file of a parsed archive: its entry as an in-memory file of the
//   archive's "Zip Decompressed" set (offered as "View Decompressed"). Only the archive's
//   bytes are read: no file is ever opened by a path an entry's name spells.
// - "compress" on a folder: the save dialog, then the folder written as a ZIP archive
//   (offered as "Compress..."); on a file it does nothing and answers -1.
#pragma once

#include "app/actions/FileAction.h"

namespace olv::archives {

class ZipDecompressAction : public Extends<ZipDecompressAction, app::StaticAction> {
public:
    static constexpr const char* s_className = "ZipDecompressAction";
    explicit ZipDecompressAction(app::IActionRegistry* registry) : Extends(registry, "decompress") {}
    // 1 for a ZipDataFile whose root folder is a RootZipFileSet.
    int canHandle(app::ActionContext& context) override;
    // The new MemDataFile; none for another object or a file without an entry.
    Ref<Object> perform(app::ActionContext& context) override;
};

// "compress" on a folder.
class CompressZipAction : public app::FolderAction<CompressZipAction> {
public:
    static constexpr const char* s_className = "CompressZipAction";
    explicit CompressZipAction(app::IActionRegistry* registry)
        : FolderAction("compress"), m_registry(registry)
    {}

    // CompressZipAction::compressFileSet on the context's folder: 1 when an archive was
    // written, 0 when the dialog was cancelled.
    int perform(app::ActionContext& context) override;
    app::IActionRegistry* getRegistry() const { return m_registry; }

private:
    app::IActionRegistry* m_registry;
};

// "compress" on a file: nothing to do; answers an Integer of -1.
class CompressZipFileAction : public app::FolderOnlyFileAction<CompressZipFileAction> {
public:
    static constexpr const char* s_className = "CompressZipFileAction";
    explicit CompressZipFileAction(app::IActionRegistry* registry)
        : FolderOnlyFileAction(registry, "compress")
    {}
};

// Registers "decompress" and both sides of "compress" with the registry; a second call with
// the same registry changes nothing. The registry holds the actions.
void registerZipActions(app::IActionRegistry* registry);

} // namespace olv::archives

extern template class olv::ClassRecord<olv::archives::ZipDecompressAction>;
extern template class olv::ClassRecord<olv::archives::CompressZipAction>;
extern template class olv::ClassRecord<olv::archives::CompressZipFileAction>;
