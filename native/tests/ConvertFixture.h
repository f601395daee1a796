// Runs the decompiler's converting pass over a fragment that nasm assembled and the decoding
// pass decoded, and renders the C block one line per statement: a declaration as "decl name",
// an if as its head and its body in braces, an else likewise, anything else as its text.
#pragma once

#include "native/IntelVMConverter.h"
#include "native/tests/DecompileFixture.h"

namespace olv::native::testing {

inline std::string renderC(Object* statement);

inline std::string renderBody(const codemodel::ObjectBlock* block)
{
    std::string text = " {";
    for (int i = 0; block && i < block->getChildCount(); ++i)
        text += (i ? "; " : "") + renderC(block->getChild(i));
    return text + "}";
}

inline std::string renderC(Object* statement)
{
    if (!statement)
        return "<none>";
    if (auto* variable = dynamic_cast<codemodel::VariableC*>(statement))
        return "decl " + variable->getName().str();
    if (auto* conditional = dynamic_cast<codemodel::ConditionalC*>(statement)) {
        const codemodel::ObjectBlock* body = conditional->getCode() ? conditional->getCode() : conditional;
        return collapse(conditional->toString().str()) + renderBody(body);
    }
    return statement->toString().str();
}

// The fragment decoded, then `reshape` may rearrange the decoded statements (to stand for flow
// the decoding pass makes), then converted into a "C++" block.
struct ConvertedFragment {
    DecodedFragment decoded;
    std::unique_ptr<IntelVMConverter> converter;
    Ref<codemodel::BlockC> block;
    std::vector<std::string> lines;

    ConvertedFragment(const std::string& fragment,
                      const std::function<void(DecodedFragment&)>& setup = nullptr,
                      const std::function<void(DecodedFragment&, VectorObject&)>& reshape = nullptr)
        : decoded(fragment, setup)
    {
        VectorObject& statements = *decoded.parser->getStatements();
        if (reshape)
            reshape(decoded, statements);
        converter = std::make_unique<IntelVMConverter>(decoded.method.get());
        block = make<codemodel::BlockC>();
        block->setDictionary(decoded.method->getDictionary());
        converter->convertMethod(statements, *block, &decoded.parser->state());
        for (int i = 0; i < block->getChildCount(); ++i)
            lines.push_back(renderC(block->getChild(i)));
    }
};

} // namespace olv::native::testing
