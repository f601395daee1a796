// Registration of the Visual Basic front end: the tokenizer's classes, the VB kinds of the code
// model and the parser, so that the file actions find "TokenizerVB" and "ParserVB" by name and
// saved VB trees load back. Called at start-up and by tests; a second call changes nothing.
#pragma once

namespace olv::languages {

void registerVBClasses();

} // namespace olv::languages
