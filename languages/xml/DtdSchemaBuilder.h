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

// The record an element of a document makes, named after its tag: a string field per attribute
// (namespace declarations aside), then a field per tag of its child elements in the order they
// first come, a string for an element of text alone, an object of the tag's class for one
// with attributes or elements of its own, and a vector of them for a tag that comes again.
// None for a node that is no element (a declaration, a processing instruction ...).
Ref<ObjectFields> buildElementRecord(Object* object);

// What "View As Class" shows for a node: its one record alone, or its records in a vector
// named `title`; the element declarations in it, else the record of the element itself. None
// when it gives no record.
Ref<Object> buildClassView(Object* object, const String& title);

} // namespace olv::languages
