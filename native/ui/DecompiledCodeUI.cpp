#include "native/ui/DecompiledCodeUI.h"

#include "native/DecompiledCWriter.h"
#include "native/PEModelObjects.h"

#include "codemodel/Statements.h"

#include "parsing/CodeTokenizers.h"

#include "platform/runtime/RowTokenizer.h"
#include "platform/ui/TextFileViewer.h"

namespace olv::native {

namespace {

const String kCBlockName{"C++"};

} // namespace

MethodPE* DecompiledCodeUI::functionOf(const codemodel::ObjectBlock* block)
{
    const auto* named = asKindOf<codemodel::BlockC>(block);
    if (!named || named->getName() != kCBlockName)
        return nullptr;
    return asKindOf<MethodPE>(named->getParent());
}

Ref<Object> DecompiledCodeUI::createCodeView(const String& text)
{
    auto view = make<ui::TextFileEditor>();
    view->setReadOnly(true);
    auto tokenizer = make<parsing::LineTokenizerC>();
    auto tokens = make<TokenArray>();
    try {
        tokenizer->setInput(text.view());
        tokenizer->tokenize(*tokens);
        tokenizer->clearInput();
    } catch (const Exception&) {
        view->setText(text);
        return view;
    }
    auto rows = make<RowTokenizer>();
    rows->setTokens(Ref<TokenDictionary>(tokenizer->getDictionary()), tokens);
    view->setRowTokenizer(rows.get());
    return view;
}

Ref<Object> DecompiledCodeUI::createViewer(app::ActionContext& context)
{
    auto* block = asKindOf<codemodel::ObjectBlock>(context.object);
    const MethodPE* function = functionOf(block);
    if (!function)
        return nullptr;
    return createCodeView(DecompiledCWriter::write(*function, *block));
}

} // namespace olv::native
