#include "cparser/CParserClasses.h"

#include "cparser/ParserC.h"

#include "codemodel/CodeModelClasses.h"
#include "parsing/ParsingClasses.h"

namespace olv::cparser {

void registerParserClasses()
{
    // The parser bases first, then every class a parser creates by name.
    parsing::registerParsingClasses();
    codemodel::registerCodeModel();

    registerClass<ParserC>();
    registerClass<ParserPre>();
    registerClass<ParserAsmC>();
}

} // namespace olv::cparser
