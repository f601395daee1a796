/*
 * Enters the parsers and what they depend on in the class registry. Both functions enter the
 * shared parsing and code-model classes first, so either can be called alone or in any order.
 */
#include "languages/text/TextLanguageClasses.h"

#include "languages/text/LineParsers.h"
#include "languages/text/ParserRC.h"

#include "parsing/ParsingClasses.h"
#include "parsing/ResourceScriptTokenizer.h"
#include "parsing/TextTokenizers.h"

#include "codemodel/CodeModelClasses.h"

namespace olv::languages {

void registerResourceScriptClasses()
{
    parsing::registerParsingClasses();
    codemodel::registerCodeModel();
    parsing::registerResourceScriptTokenizers();
    registerClass<ParserRC>();
}

void registerLineParserClasses()
{
    parsing::registerParsingClasses();
    codemodel::registerCodeModel();
    parsing::registerTextTokenizers();
    registerClass<ParserIni>();
    registerClass<ParserVbp>();
    registerClass<ParserText>();
}

} // namespace olv::languages
