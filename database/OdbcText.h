// Texts the database layer builds from outside input or must keep secrets out of: connect
// strings and SQL. Identifiers go between the driver's quote characters with embedded quote
// characters doubled; connect-string values that could end their attribute go in braces;
// passwords and string literals are hidden before anything is kept or traced.
#pragma once

#include "platform/runtime/String.h"

namespace olv::database {

// The connect string with the values of PWD and PASSWORD (any case) removed: "PWD=;".
String removePasswordValues(const String& connect);

// The value as an attribute value of a connect string: unchanged when it is plain, else in
// braces with each "}" doubled, so that it cannot end its attribute or start another.
String connectStringValue(const String& value);

// The statement with each string literal ('...', '' inside doubled) replaced by '?', for
// traces: values typed into a statement (passwords among them) stay out of the trace.
String maskStringLiterals(const String& sql);

// Bracket quoting to the driver's quote character q: "[[" and "]]" stand for "[" and "]";
// a bracketed name goes between two q with each q inside doubled. String literals and names
// already in q are copied unchanged. Throws OdbcException naming the identifier when the
// driver has no quote character (q is a blank) or a bracket is left unmatched.
String convertBracketQuoting(const String& text, char quote);

// The name between two quote characters with each quote inside doubled; throws
// OdbcException when the driver has no quote character or the name is empty or holds NUL.
String quoteIdentifier(const String& name, char quote);

} // namespace olv::database
