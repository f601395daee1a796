/*
 * Registers what COBOL parsing needs: the shared parsing classes, the COBOL tokenizer and the code
 * model, then ParserCobol itself.
 */
#include "languages/cobol/CobolClasses.h"

#include "languages/cobol/ParserCobol.h"

#include "codemodel/CodeModelClasses.h"
#include "parsing/ParsingClasses.h"
#include "parsing/TokenizerCobol.h"

namespace olv::languages {

void registerCobolClasses()
{
    parsing::registerParsingClasses();
    parsing::registerTokenizerCobol();
    codemodel::registerCodeModel();
    registerClass<ParserCobol>();
}

} // namespace olv::languages
