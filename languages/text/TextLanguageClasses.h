// Registration of the resource-script, INI, project-file and plain-text front ends with the
// runtime's class registry, so that the tokenize and parse actions create them by class name.
// Called once at start-up (and by tests); a second call changes nothing.
#pragma once

namespace olv::languages {

// The resource-script tokenizers and dictionaries, and ParserRC.
void registerResourceScriptClasses();
// The SQL, plain-text and project-file tokenizers, ParserIni, ParserVbp and ParserText.
void registerLineParserClasses();

} // namespace olv::languages
