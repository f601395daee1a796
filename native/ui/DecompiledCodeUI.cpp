#include "native/ui/DecompiledCodeUI.h"

#include "app/actions/ui/FormatCommands.h"
#include "app/actions/ui/ObjectMenus.h"

#include "native/DecompiledCWriter.h"
#include "native/ImageFormatStep.h"
#include "native/PEModelObjects.h"

#include "codemodel/Statements.h"

#include "parsing/CodeTokenizers.h"

#include "platform/runtime/RowTokenizer.h"
#include "platform/ui/TextFileViewer.h"

namespace olv::native {

Ref<Object> DecompiledCodeUI::createCodeView(const String& text)
{
    auto view = make<ui::TextFileEditor>();
    view->setReadOnly(true);
    auto tokenizer = make<parsing::LineTokenizerC>();
    auto tokens = make<TokenArray>();
    // Colouring is optional: if the text cannot be split into tokens, the view gets it as plain
    // text and still shows it.
    try {
        tokenizer->setInput(text.view());
        tokenizer->tokenize(*tokens);
        tokenizer->clearInput();
    } catch (const Exception&) {
        view->setText(text);
        return view;
    }
    // The rows take their tokens together with the dictionary of the tokenizer that produced them.
    auto rows = make<RowTokenizer>();
    rows->setTokens(Ref<TokenDictionary>(tokenizer->getDictionary()), tokens);
    view->setRowTokenizer(rows.get());
    return view;
}

namespace {

// A block counts only when it is named "C++" and its parent is a function;
// ImageMemberUI::getChildren sets that parent when it is missing. A function passed directly
// counts unless it is an import.
bool isDecompiledFunction(const Object* object)
{
    if (const auto* block = asKindOf<codemodel::BlockC>(object))
        return block->getName() == "C++" && asKindOf<MethodPE>(block->getParent());
    const auto* function = asKindOf<MethodPE>(object);
    return function && !asKindOf<MethodPEImport>(function);
}

} // namespace

int DecompiledCodeUI::formatCommandState(const Object* object, const String& command)
{
    // Commands arrive as text, so each id is turned into its decimal form for the comparison.
    for (int id : {app::kCmdViewFormatted, app::kCmdSaveFormatted, app::kCmdViewFormattedJava,
                   app::kCmdViewFormattedCpp})
        if (command == String::valueOf(id))
            return isDecompiledFunction(object) ? 1 : 0;
    return 0;
}

void DecompiledCodeUI::doFormatCommand(app::ActionContext& context, int id)
{
    if (isDecompiledFunction(context.object)) {
        ImageFormatStep step;
        app::doFormatCommand(context, id, step);
    }
}

int DecompiledCodeUI::getCommandState(app::ActionContext& context, const String& command)
{
    return formatCommandState(context.object, command);
}

void DecompiledCodeUI::doCommand(app::ActionContext& context, int id)
{
    doFormatCommand(context, id);
}

Ref<Object> DecompiledCodeUI::createViewer(app::ActionContext& context)
{
    if (!asKindOf<codemodel::BlockC>(context.object))
        return nullptr;
    const String text = DecompiledCWriter::functionText(context.object);
    // Without any C text there is no viewer, instead of an empty one.
    return text.isEmpty() ? nullptr : createCodeView(text);
}

} // namespace olv::native
