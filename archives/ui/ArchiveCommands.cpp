#include "archives/ui/ArchiveCommands.h"

#include "archives/GzipWriter.h"
#include "archives/TarWriter.h"
#include "archives/ZipWriter.h"

#include "workspace/FileSet.h"

#include "platform/ui/FileDialog.h"

namespace olv::archives {

namespace {

// Asks for the name to write the node to, proposing its path with the extension, and writes
// it there; false when nothing was chosen.
template <class Node, class Write>
bool writeChosen(Node* node, const char* extension, Write write)
{
    if (!node)
        return false;
    Ref<ui::FileDialog> dialog = queryInterface<ui::FileDialog>(globalRuntime().createObject("JFileDialog"));
    if (!dialog)
        throw IllegalStateException("no file dialog (class JFileDialog)");
    dialog->setMode(ui::FileDialog::SAVE);
    dialog->setFile(node->getPath() + extension);
    if (!dialog->show())
        return false;
    write(node, dialog->getFile());
    return true;
}

} // namespace

bool compressFile(workspace::DataFile* file)
{
    return writeChosen(file, ".gz", writeGzipFile);
}

bool compressFileSet(workspace::FileSet* folder)
{
    return writeChosen(folder, ".tar", writeTarFile);
}

bool compressZipFileSet(workspace::FileSet* folder)
{
    return writeChosen(folder, ".zip", writeZipFile);
}

} // namespace olv::archives
