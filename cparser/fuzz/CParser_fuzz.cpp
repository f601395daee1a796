// libFuzzer entry: tokenizes the input as C++, Java and C#, reads it through the C-family
// parser's grouping, parses it with the main parser, and reads it as one expression of each
// language. The groups, and the tree, written back
// must be the input's significant tokens; a reading or a parse may end with the runtime's
// exception at the nesting bound, never with a crash, a hang or a read outside the input.
#include "cparser/tests/GroupedTokens.h"

#include "cparser/CParserClasses.h"
#include "cparser/ParserHelperC.h"

#include "platform/runtime/RuntimeClasses.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace olv;
using namespace olv::cparser::testing;

std::vector<Token> withoutSemicolons(std::vector<Token> tokens)
{
    std::erase_if(tokens, [](const Token& t) { return t.isOperator(parsing::kOpSemicolon); });
    return tokens;
}

void check(std::string_view text, Lang lang)
{
    const Ref<TokenizeObject> doc = tokenize(text, lang);
    if (!doc)
        return;
    const TokenDictionary& d = *doc->getDictionary();
    std::vector<Token> written;
    try {
        for (const Token t : readAll(*probe(doc.get())))
            expand(t, d, written);
    } catch (const Exception&) {
        return;
    }
    const std::vector<Token> source = significantTokens(*doc->getTokens());
    if (!sameTokensWrittenBack(written, source))
        std::abort();
    Ref<codemodel::ObjectFileBlock> file;
    try {
        file = parseFile(doc.get());
    } catch (const Exception&) {
        return;
    }
    // An empty statement is read and left out of the tree, so semicolons are not compared.
    if (!file ||
        (holdsRunsOnly(file.get()) &&
         !sameTokensWrittenBack(withoutSemicolons(treeTokens(file.get(), d)), withoutSemicolons(source))))
        std::abort();
}

// The input as one expression: a tree, or the runtime's exception at the nesting bound.
void checkExpression(std::string_view text, Lang lang)
{
    const Ref<TokenizeObject> doc = tokenize(text, lang);
    if (!doc)
        return;
    auto file = make<codemodel::ObjectFileC>();
    file->setDictionary(doc->getDictionary());
    auto parser = make<cparser::ParserExpressionC>();
    parser->setInput(doc.get());
    parser->setObjectPool(file->getObjectPool());
    parser->pushContainer(file.get());
    try {
        const Ref<codemodel::ExpressionC> expression = parser->parseCommaList();
        if (expression)
            (void)expression->toString();
    } catch (const Exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = [] {
        registerRuntimeClasses();
        cparser::registerParserClasses();
        return true;
    }();
    (void)registered;
    // A copy of exactly `size` bytes, so that AddressSanitizer sees a read one byte past it.
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const Lang lang : {Lang::C, Lang::Cpp, Lang::Java, Lang::CSharp})
        check(text, lang);
    for (const Lang lang : {Lang::C, Lang::Cpp, Lang::Java, Lang::CSharp})
        checkExpression(text, lang);
    return 0;
}
