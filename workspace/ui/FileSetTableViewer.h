// "FileSetTableViewer": the grid of files of the workspace, one row per file of a folder (its
// own files, not its sub-folders) or per element of an object vector such as the recent
// files, with the data-file handler's columns and the file's icon in the first value column.
#pragma once

#include "app/actions/ui/ObjectTableViewer.h"

namespace olv::workspace {

class FileSetTableViewer : public Extends<FileSetTableViewer, app::ObjectTableViewer> {
public:
    static constexpr const char* s_className = "FileSetTableViewer";
    FileSetTableViewer();

    // The titles of the DataFile handler, whatever is shown.
    void configureColumns() override;
    // A folder's file list, a vector itself; none for anything else.
    Ref<Object> getTableObject() override;
};

// Registers the class; with a config, also enters the viewer for FileSet.
void registerFileSetTableViewer(ui::IDocViewerRegistryConfig* config);

} // namespace olv::workspace

extern template class olv::ClassRecord<olv::workspace::FileSetTableViewer>;
