// The schema builder: element declarations of a DTD as records of the runtime's field
// descriptors, one ObjectFields per element type with a ClassFieldInfo per attribute.
// CDATA, NMTOKEN, NOTATION, enumerations and the rest give string fields, ID a string field
// that is the primary key (0x20), IDREF and ENTITY object references, IDREFS and ENTITIES
// vectors; REQUIRED makes a field not null (0x01); an attribute declared twice is the first
// declaration's. A parameter entity standing for an attribute
// list gives its fields to every element that names it: its record is built once per run, and
// lists of lists are followed 64 deep at most.
#pragma once

#include "codemodel/ParsedDocumentTree.h"

#include "platform/runtime/ObjectFields.h"

namespace olv::languages {

// The records of the element declarations in the object (a document, a block of it, a vector
// or one ElementDef), in the order of the declarations; one definition naming several element
// types gives a record for each, with the same fields. None when there is no declaration.
Ref<codemodel::ObjectBlock> buildRecordDeclaration(Object* object);

} // namespace olv::languages
