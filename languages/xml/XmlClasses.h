// Registration of the XML, DTD and HTML front end's classes with the runtime's registry: the
// document model in its order, then ParserDtd and ParserXml. Called at start-up and by tests;
// a second call changes nothing.
#pragma once

namespace olv::languages {

void registerXmlClasses();

} // namespace olv::languages
