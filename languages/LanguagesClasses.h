// The language front ends' registration at start-up: the classes of every front end (Visual
// Basic, the structure-definition language, XML and HTML, mail, web logs, COBOL, resource
// scripts and the line-oriented kinds), so that the file actions find their parsers by name.
// A second call changes nothing.
#pragma once

namespace olv::languages {

void registerLanguages();

} // namespace olv::languages
