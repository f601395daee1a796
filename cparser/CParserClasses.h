#pragma once

namespace olv::cparser {

// Registers the code model, then every class of the C-family parser, so that the "parse"
// action can make "ParserMainC" by name. Called by start-up and by tests; a second call
// changes nothing.
void registerParserClasses();

} // namespace olv::cparser
