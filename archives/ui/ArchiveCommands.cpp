#include "archives/ui/ArchiveCommands.h"

#include "archives/GzipWriter.h"
#include "archives/TarWriter.h"

#include "workspace/FileSet.h"

#include "platform/ui/FileDialog.h"

namespace olv::archives {

namespace {

// The name chosen in the save dialog, which proposes `proposed`; empty when cancelled.
String chooseSaveName(const String& proposed)
{
    Ref<ui::FileDialog> dialog = queryInterface<ui::FileDialog>(globalRuntime().createObject("JFileDialog"));
    if (!dialog)
        throw IllegalStateException("no file dialog (class JFileDialog)");
    dialog->setMode(ui::FileDialog::SAVE);
    dialog->setFile(proposed);
    return dialog->show() ? dialog->getFile() : String();
}

} // namespace

bool compressFile(workspace::DataFile* file)
{
    if (!file)
        return false;
    const String name = chooseSaveName(file->getPath() + ".gz");
    if (name.isEmpty())
        return false;
    writeGzipFile(file, name);
    return true;
}

bool compressFileSet(workspace::FileSet* folder)
{
    if (!folder)
        return false;
    const String name = chooseSaveName(folder->getPath() + ".tar");
    if (name.isEmpty())
        return false;
    writeTarFile(folder, name);
    return true;
}

} // namespace olv::archives
