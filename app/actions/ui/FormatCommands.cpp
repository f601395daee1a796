#include "app/actions/ui/FormatCommands.h"

#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Throwable.h"
#include "platform/ui/FileDialog.h"

namespace olv::app {

namespace {

Ref<codemodel::Formater> formatterNamed(const char* className)
{
    return ref_cast<codemodel::Formater>(globalRuntime().createObject(className));
}

void deleteQuietly(const String& path)
{
    try {
        globalFileSystem().deleteFile(path);
    } catch (const ESystem&) {
    }
}

// Writes the formatted object to the temporary file and answers whether the formatter succeeded.
bool writeFormatted(const String& path, Object* object, codemodel::Formater& formatter)
{
    Ref<OutputStream> out = globalFileSystem().openOutputStream(path);
    try {
        const bool written = formatter.format(object, out.get());
        out->close();
        return written;
    } catch (...) {
        out->close();
        throw;
    }
}

} // namespace

void viewFormattedCpp(ActionContext& context)
{
    if (const Ref<codemodel::Formater> formatter = formatterNamed("FormaterCpp"))
        viewFormatted(context, formatter.get());
}

void viewFormattedJava(ActionContext& context)
{
    if (const Ref<codemodel::Formater> formatter = formatterNamed("FormaterJava"))
        viewFormatted(context, formatter.get());
}

Ref<Object> viewFormatted(ActionContext& context, codemodel::Formater* formatter)
{
    const Ref<ByteArrayStream> text = newByteArrayStream();
    if (!codemodel::formatObjects(text.get(), context.object, formatter))
        return nullptr;
    const Ref<InputStream> in = text->getInputStream();
    return context.openViewer(in.get(), true);
}

void saveFormattedCpp(ActionContext& context)
{
    if (const Ref<codemodel::Formater> formatter = formatterNamed("FormaterCpp"))
        saveFormatted(context, formatter.get());
}

void saveFormattedJava(ActionContext& context)
{
    if (const Ref<codemodel::Formater> formatter = formatterNamed("FormaterJava"))
        saveFormatted(context, formatter.get());
}

bool saveFormatted(ActionContext& context, codemodel::Formater* formatter)
{
    if (!formatter)
        return false;
    const Ref<ui::FileDialog> dialog =
        queryInterface<ui::FileDialog>(globalRuntime().createObject("JFileDialog"));
    if (!dialog)
        return false;
    dialog->setMode(ui::FileDialog::SAVE);
    dialog->show();
    const String path = dialog->getFile();
    if (path.isEmpty())
        return false;
    const String temporary = path + ".part";
    bool written = false;
    try {
        written = writeFormatted(temporary, context.object, *formatter);
        if (written)
            globalFileSystem().renameReplacing(temporary, path);
    } catch (...) {
        deleteQuietly(temporary);
        throw;
    }
    if (!written)
        deleteQuietly(temporary);
    return written;
}

} // namespace olv::app
