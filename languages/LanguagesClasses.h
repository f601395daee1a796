// Registration of the language front ends with the runtime's class registry: the tokenizers
// each front end reads with, the code model, and every parser and document class of vb/,
// cobol/, olv/, xml/, text/ and mail/, so that the tokenize and parse actions create them by
// class name and saved trees load back. Called at start-up and by tests; a second call changes
// nothing.
#pragma once

namespace olv::languages {

void registerLanguagesClasses();

} // namespace olv::languages
