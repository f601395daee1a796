// The named action of tar archives: "tar" on a folder ("Create Tar..."), which writes the
// folder and what it holds as a new ".tar" file.
#pragma once

#include "app/actions/FileAction.h"

namespace olv::archives {

// "tar" on a folder: asks for the ".tar" file to write and writes it. A failure to write
// passes on to the registry's log; the chosen file keeps its old bytes.
class CreateTarFolderAction : public app::FolderAction<CreateTarFolderAction> {
public:
    static constexpr const char* s_className = "CreateTarFolderAction";
    CreateTarFolderAction() : FolderAction("tar") {}
    // 0 when an archive was written, 1 when the choice was cancelled.
    int perform(app::ActionContext& context) override;
};

// "tar" on a file: offered on every object, does nothing and answers Integer -1.
class CreateTarAction : public app::FolderOnlyFileAction<CreateTarAction> {
public:
    static constexpr const char* s_className = "CreateTarAction";
    explicit CreateTarAction(app::IActionRegistry* registry)
        : FolderOnlyFileAction(registry, "tar"), m_folderAction(make<CreateTarFolderAction>())
    {}

    // The folder side of the name.
    CreateTarFolderAction* getFolderAction() const { return m_folderAction.get(); }

private:
    Ref<CreateTarFolderAction> m_folderAction;
};

// Registers the tar classes and, once per registry, "tar" (object and folder action) with
// it; a second call changes nothing.
void registerTar(app::IActionRegistry* registry);
// Takes out of the registry the actions registerTar entered.
void unregisterTar(app::IActionRegistry* registry);

} // namespace olv::archives

extern template class olv::ClassRecord<olv::archives::CreateTarFolderAction>;
extern template class olv::ClassRecord<olv::archives::CreateTarAction>;
