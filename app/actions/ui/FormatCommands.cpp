/*
 * Prints the context's object as C++ or Java text in memory, compares the print with the source it
 * came from, and then opens it in a viewer or writes it to a chosen file. The command routine
 * picks the language, the language functions create the formatter by class name, and viewFormatted
 * or saveFormatted does the work with it. Both go through formatObjects and then checkPrinted, but
 * they part on a difference: viewing shows the text under a notice, while saving stops before the
 * file is touched.
 */
#include "app/actions/ui/FormatCommands.h"

#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectMenus.h"

#include "codemodel/FormatGuard.h"
#include "codemodel/ParsedDocumentTree.h"
#include "parsing/CodeKeywordTables.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/Throwable.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"

#include <cstdint>
#include <vector>

namespace olv::app {

namespace {

// The result can be null, and the four language functions test it: without a formatter the command
// ends there, with no message.
Ref<codemodel::Formater> formatterNamed(const char* className)
{
    return ref_cast<codemodel::Formater>(globalRuntime().createObject(className));
}

// The tokenizer that reads the printed text when the source's own is not known.
const char* tokenizerFor(const codemodel::Formater& formatter)
{
    return formatter.getClass()->isKindOf("FormaterJava") ? "LineTokenizerJava" : "LineTokenizerCpp";
}

// The printed text against the source the object was parsed from.
std::optional<codemodel::FormatDifference>
checkPrinted(const ActionContext& context, codemodel::Formater& formatter, const ByteArrayStream& text)
{
    // A formatter with its own check replaces the guard altogether, so a tokenizer is chosen only
    // for the others. An empty result means that no difference was found.
    if (formatter.checksOwnPrints())
        return formatter.checkPrint(context.object, text.bytes());
    return codemodel::FormatGuard::check(context.object, text.bytes(), tokenizerFor(formatter));
}

// The context's own writer comes before the shared log, so a line is written once. With neither at
// hand the line is dropped.
void logLine(const ActionContext& context, const String& line)
{
    if (context.logWriter)
        context.logWriter->addText(line);
    else if (context.objectActions && context.objectActions->getLog())
        context.objectActions->getLog()->addText(line);
}

// The printed text, after a byte-order mark when the source had one.
std::vector<std::uint8_t> fileBytes(const ByteArrayStream& text, bool byteOrderMark)
{
    std::vector<std::uint8_t> bytes;
    // Room for the mark is reserved even when it is not written, so neither insert has to grow the
    // vector.
    bytes.reserve(text.bytes().size() + codemodel::FormatGuard::kByteOrderMark.size());
    if (byteOrderMark)
        bytes.insert(bytes.end(), codemodel::FormatGuard::kByteOrderMark.begin(),
                     codemodel::FormatGuard::kByteOrderMark.end());
    bytes.insert(bytes.end(), text.bytes().begin(), text.bytes().end());
    return bytes;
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

// The formatter must not be null, since it is dereferenced for the check. Null is returned, and no
// viewer opened, when formatting fails.
Ref<Object> viewFormatted(ActionContext& context, codemodel::Formater* formatter, codemodel::FormatStep* step)
{
    // Stands in for a step the caller did not pass, so that formatObjects gets one by reference
    // either way.
    codemodel::FormatStep plain;
    const Ref<ByteArrayStream> text = newByteArrayStream();
    if (!codemodel::formatObjects(step ? *step : plain, formatter, context.object, text.get()))
        return nullptr;
    // A print that is not the same program is still shown, under the notice that says where.
    if (const auto difference = checkPrinted(context, *formatter, *text)) {
        // The text already fills the first stream, so the notice needs a second one to come before
        // it. Its two line breaks leave one blank line above the program.
        const Ref<ByteArrayStream> noticed = newByteArrayStream();
        const String notice = difference->message() + "\r\n\r\n";
        noticed->write(notice.data(), static_cast<int>(notice.length()));
        noticed->write(text->bytes().data(), static_cast<int>(text->bytes().size()));
        logLine(context, difference->message());
        const Ref<InputStream> in = noticed->getInputStream();
        return context.openViewer(in.get(), true);
    }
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

// Answers false on each way out before the write: no formatter, no dialog, no file chosen, failed
// formatting or a print that differs.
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
    // The file is asked for before any formatting, so a dialog closed without a choice costs no
    // work.
    if (path.isEmpty())
        return false;
    codemodel::FormatStep plain;
    const Ref<ByteArrayStream> text = newByteArrayStream();
    if (!codemodel::formatObjects(step ? *step : plain, formatter, context.object, text.get()))
        return false;
    // Nothing is written unless the print is the program it was printed from.
    if (const auto difference = checkPrinted(context, *formatter, *text)) {
        logLine(context, difference->message());
        ui::messageBox(difference->message(), "Save Formatted", ui::MB_OK | ui::MB_ICONWARNING);
        return false;
    }
    // Through a temporary file beside it that keeps the replaced file's permissions.
    writeFileAtomically(path,
                        fileBytes(*text, codemodel::FormatGuard::sourceHasByteOrderMark(context.object)));
    return true;
}

// An object that is not ObjectTokenized gives false and so C++. A tokenized one without a
// dictionary, or whose dictionary has no keywords, gives true and so Java; one whose keywords
// include kKwVolatile gives false.
bool isFormattedAsJava(const Object* object)
{
    const auto* tokenized = asKindOf<codemodel::ObjectTokenized>(object);
    if (!tokenized)
        return false;
    const TokenDictionary* dictionary = tokenized->getDictionary();
    const KeywordDictionary* keywords = dictionary ? dictionary->getKeywords() : nullptr;
    return !keywords || !keywords->getKeyword(parsing::kKwVolatile);
}

// Viewing and saving ask the same question of the same object, so what is saved is in the language
// that was shown.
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

// The handled bit says that the command id was known here, not that it succeeded: a save cancelled
// in the dialog sets it too.
void doFormatCommand(ActionContext& context, int command, codemodel::FormatStep& step)
{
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
        // Returns instead of breaking, because falling out of the switch would mark a foreign
        // command as handled.
        return;
    }
    context.setHandled();
}

} // namespace olv::app
