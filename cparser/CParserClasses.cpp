/*
 * Gathers in one call the class registrations that C parsing relies on, its own and those of the
 * parsing and code model modules, so a caller need not make the other two calls itself.
 */
#include "cparser/CParserClasses.h"

#include "cparser/ParserC.h"
#include "cparser/ParserHelperC.h"
#include "cparser/ParserMainC.h"

#include "codemodel/CodeModelClasses.h"
#include "parsing/ParsingClasses.h"

namespace olv::cparser {

void registerParserClasses()
{
    // The parser bases first, then every class a parser creates by name.
    parsing::registerParsingClasses();
    codemodel::registerCodeModel();

    // A further parser class that is created by name needs its own line here.
    registerClass<ParserC>();
    registerClass<ParserHelperC>();
    registerClass<ParserExpressionC>();
    registerClass<ParserDataTypeC>();
    registerClass<ParserPre>();
    registerClass<ParserConditionalC>();
    registerClass<ParserVariableC>();
    registerClass<ParserMethodC>();
    registerClass<ParserClassC>();
    registerClass<ParserAsmC>();
    registerClass<ParserMainC>();
}

} // namespace olv::cparser
