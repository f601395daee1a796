// The file actions that convert a revision archive into the other storage format, offered in
// the "Tools" menu of files: "convertToStgArchive" ("Convert to Compound Archive") on RCS text
// archives and "convertToRcsArchive" ("Convert to RCS Archive") on compound-file archives.
// Each asks for the new file's name in a save dialog ("JFileDialog", made by class name) and
// logs "Converted ", the archive's path, " to " and the new file's path. A cancelled dialog
// converts nothing; a failure passes on to the registry, which logs it.
#pragma once

#include "app/actions/FileAction.h"
#include "rcs/ArchiveConversion.h"

namespace olv::rcs {

class ConvertArchiveAction : public Extends<ConvertArchiveAction, app::StaticAction> {
public:
    static constexpr const char* s_className = "ConvertArchiveAction";
    static constexpr const char* kToStgName = "convertToStgArchive";
    static constexpr const char* kToRcsName = "convertToRcsArchive";

    ConvertArchiveAction(app::IActionRegistry* registry, ArchiveFormat target);

    // 1 for a file that is an archive of the other format, else 0.
    int canHandle(app::ActionContext& context) override;
    // Integer 0 when converted, 1 when the dialog was cancelled.
    Ref<Object> perform(app::ActionContext& context) override;

    ArchiveFormat getTargetFormat() const { return m_target; }
    // The name the save dialog proposes for the new archive of a file.
    String proposedPath(const String& path) const;

private:
    ArchiveFormat m_target;
};

// Enters both actions once per registry; a second call changes nothing.
void registerArchiveConversionActions(app::IActionRegistry* registry);
void unregisterArchiveConversionActions(app::IActionRegistry* registry);

} // namespace olv::rcs

extern template class olv::ClassRecord<olv::rcs::ConvertArchiveAction>;
