#pragma once

namespace olv::languages {

// Registers the COBOL tokenizer's classes, the code model and ParserCobol. A second call changes
// nothing.
void registerCobolClasses();

} // namespace olv::languages
