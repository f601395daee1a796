#include "languages/olv/StructureLanguageClasses.h"

#include "languages/olv/ParserOlvani.h"

#include "codemodel/CodeModelClasses.h"
#include "parsing/ParsingClasses.h"

namespace olv::languages {

void registerStructureLanguageClasses()
{
    parsing::registerParsingClasses();
    codemodel::registerCodeModel();
    registerClass<parsing::ParserCode>();
    registerClass<ParserOlvani>();
    // Decimal numbers of a fixed scale, held as their text: no fixed size in a record.
    for (const char* name : {"Decimal", "Numeric"})
        if (!TypeBase::getBasicType(name))
            TypeBase::registerBasicType(make<TypeBase>(name, BasicType::Other, -1));
}

} // namespace olv::languages
