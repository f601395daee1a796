// "FileSetTableViewer": the grid of files of the workspace, one row per file of a folder (its
// own files, not its sub-folders) or per element of an object vector such as the recent
// files, with the data-file handler's columns and the file's icon in the first value column.
// A vector of other records (the fields of a resource) shows under the records' own titles.
#pragma once

#include "app/actions/ui/ObjectTableViewer.h"

namespace olv::workspace {

class FileSetTableViewer : public Extends<FileSetTableViewer, app::ObjectTableViewer> {
public:
    static constexpr const char* s_className = "FileSetTableViewer";
    FileSetTableViewer();

    // The titles of the DataFile handler, unless records that are not files are shown.
    void configureColumns() override;
    // A folder's file list, a vector itself; none for anything else.
    Ref<Object> getTableObject() override;
    // A vector whose elements are not files shows them under the titles their handlers give.
    void showObject() override;

private:
    void useFileColumns();

    bool m_recordColumns = false;
};

// Registers the class; with a config, also enters the viewer for FileSet.
void registerFileSetTableViewer(ui::IDocViewerRegistryConfig* config);

} // namespace olv::workspace

extern template class olv::ClassRecord<olv::workspace::FileSetTableViewer>;
