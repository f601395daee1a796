// The named actions of cabinet files:
// - "decompress" on a file of a parsed cabinet: its entry as an in-memory file named with the
//   file's full path, in the global "Memory" set (offered as "View Decompressed"). Only the
//   cabinet's bytes are read: no file is ever opened by a path an entry's name spells.
// - "compress": cabinets are not written. On a folder it writes nothing and says so in the
//   log (ZIP's "compress", registered first, keeps the folder's "Compress..."); on a file it
//   is never enabled and answers -1.
#pragma once

#include "app/actions/FileAction.h"

namespace olv::archives {

class CabDecompressAction : public Extends<CabDecompressAction, app::StaticAction> {
public:
    static constexpr const char* s_className = "CabDecompressAction";
    explicit CabDecompressAction(app::IActionRegistry* registry) : Extends(registry, "decompress") {}
    // 1 for a CabDataFile whose root folder is a RootCabFileSet.
    int canHandle(app::ActionContext& context) override;
    // The new MemDataFile; none for another object or a file without an entry. A damaged
    // entry raises EFormat, which the registry turns into a log line.
    Ref<Object> perform(app::ActionContext& context) override;
};

// "compress" on a folder: logs that cabinets are not written; answers 0.
class CompressCabFolderAction : public app::FolderAction<CompressCabFolderAction> {
public:
    static constexpr const char* s_className = "CompressCabFolderAction";
    CompressCabFolderAction() : FolderAction("compress") {}
    int perform(app::ActionContext& context) override;
};

// "compress" on a file: never enabled; answers an Integer of -1.
class CompressCabAction : public app::FolderOnlyFileAction<CompressCabAction> {
public:
    static constexpr const char* s_className = "CompressCabAction";
    explicit CompressCabAction(app::IActionRegistry* registry)
        : FolderOnlyFileAction(registry, "compress"), m_folderAction(make<CompressCabFolderAction>())
    {}
    int canHandle(app::ActionContext&) override { return 0; }
    // The folder side of the name (the two interfaces' perform differ only in their answer's
    // type, so it is an object of its own).
    CompressCabFolderAction* getFolderAction() const { return m_folderAction.get(); }

private:
    Ref<CompressCabFolderAction> m_folderAction;
};

// Registers the cabinet classes and, once per registry, "decompress" and "compress" (file and
// folder action) with it; a second call changes nothing.
void registerCabActions(app::IActionRegistry* registry);

} // namespace olv::archives

extern template class olv::ClassRecord<olv::archives::CabDecompressAction>;
extern template class olv::ClassRecord<olv::archives::CompressCabFolderAction>;
extern template class olv::ClassRecord<olv::archives::CompressCabAction>;
