#include "languages/LanguagesClasses.h"

#include "languages/ParserEmail.h"
#include "languages/StructureLanguageClasses.h"
#include "languages/TextLanguageClasses.h"
#include "languages/WebLog.h"
#include "languages/XmlClasses.h"
#include "languages/cobol/CobolClasses.h"
#include "languages/vb/VBClasses.h"

namespace olv::languages {

void registerLanguages()
{
    registerVBClasses();
    registerStructureLanguageClasses();
    registerXmlClasses();
    registerEmailClasses();
    registerWebLogClasses();
    registerCobolClasses();
    registerResourceScriptClasses();
    registerLineParserClasses();
}

} // namespace olv::languages
