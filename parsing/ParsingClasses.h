// Registration of the text-parsing framework's classes with the runtime's class registry, so
// that tokenizers, dictionaries and token readers can be created by class name. Called once at
// start-up (and by tests); a second call changes nothing.
#pragma once

namespace olv::parsing {

void registerParsingClasses();
// The subsystem at start-up: the classes above and the tokenizers of HTML, mail and web logs.
void registerParsing();

} // namespace olv::parsing
