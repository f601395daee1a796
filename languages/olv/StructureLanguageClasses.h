// Registration of the structure-definition language's parser with the runtime's class
// registry.
#pragma once

namespace olv::languages {

// Registers the code parser base and ParserOlvani, with the parsing classes and the code model
// they build on, and the runtime's "Decimal" and "Numeric" basic types that the language's type
// words name, so that the "parse" action can make "ParserOlvani" by name. Called by start-up
// and by tests; a second call changes nothing.
void registerStructureLanguageClasses();

} // namespace olv::languages
