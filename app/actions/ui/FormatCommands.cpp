#include "app/actions/ui/FormatCommands.h"

#include "app/actions/ui/ObjectMenus.h"

#include "codemodel/ParsedDocumentTree.h"
#include "native/ImageFormatStep.h"
#include "parsing/CodeKeywordTables.h"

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
bool writeFormatted(const String& path, Object* object, codemodel::Formater& formatter,
                    codemodel::FormatStep& step)
{
    Ref<OutputStream> out = globalFileSystem().openOutputStream(path);
    try {
        const bool written = codemodel::formatObjects(step, &formatter, object, out.get());
        out->close();
        return written;
    } catch (...) {
        out->close();
        throw;
    }
}

} // namespace

void viewFormattedCpp(ActionContext& context, codemodel::FormatStep* step)
{
    if (const Ref<codemodel::Formater> formatter = formatterNamed("FormaterCpp"))
        viewFormatted(context, formatter.get(), step);
}

void viewFormattedJava(ActionContext& context, codemodel::FormatStep* step)
{
    if (const Ref<codemodel::Formater> formatter = formatterNamed("FormaterJava"))
        viewFormatted(context, formatter.get(), step);
}

Ref<Object> viewFormatted(ActionContext& context, codemodel::Formater* formatter, codemodel::FormatStep* step)
{
    codemodel::FormatStep plain;
    const Ref<ByteArrayStream> text = newByteArrayStream();
    if (!codemodel::formatObjects(step ? *step : plain, formatter, context.object, text.get()))
        return nullptr;
    const Ref<InputStream> in = text->getInputStream();
    return context.openViewer(in.get(), true);
}

void saveFormattedCpp(ActionContext& context, codemodel::FormatStep* step)
{
    if (const Ref<codemodel::Formater> formatter = formatterNamed("FormaterCpp"))
        saveFormatted(context, formatter.get(), step);
}

void saveFormattedJava(ActionContext& context, codemodel::FormatStep* step)
{
    if (const Ref<codemodel::Formater> formatter = formatterNamed("FormaterJava"))
        saveFormatted(context, formatter.get(), step);
}

bool saveFormatted(ActionContext& context, codemodel::Formater* formatter, codemodel::FormatStep* step)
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
        codemodel::FormatStep plain;
        written = writeFormatted(temporary, context.object, *formatter, step ? *step : plain);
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

bool isFormattedAsJava(const Object* object)
{
    const auto* tokenized = asKindOf<codemodel::ObjectTokenized>(object);
    if (!tokenized)
        return false;
    const TokenDictionary* dictionary = tokenized->getDictionary();
    const KeywordDictionary* keywords = dictionary ? dictionary->getKeywords() : nullptr;
    return !keywords || !keywords->getKeyword(parsing::kKwVolatile);
}

void viewFormattedChosen(codemodel::FormatStep& step, ActionContext& context)
{
    if (isFormattedAsJava(context.object))
        viewFormattedJava(context, &step);
    else
        viewFormattedCpp(context, &step);
}

void saveFormattedChosen(codemodel::FormatStep& step, ActionContext& context)
{
    if (isFormattedAsJava(context.object))
        saveFormattedJava(context, &step);
    else
        saveFormattedCpp(context, &step);
}

void doFormatCommand(ActionContext& context, int command)
{
    native::ImageFormatStep step;
    switch (command) {
    case kCmdViewFormatted:
        viewFormattedChosen(step, context);
        break;
    case kCmdViewFormattedJava:
        viewFormattedJava(context, &step);
        break;
    case kCmdViewFormattedCpp:
        viewFormattedCpp(context, &step);
        break;
    case kCmdSaveFormatted:
        saveFormattedChosen(step, context);
        break;
    default:
        return;
    }
    context.setHandled();
}

} // namespace olv::app
