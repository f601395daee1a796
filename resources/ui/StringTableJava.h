// A string table or message table as a Java class of string fields: "class MyStringTable",
// one field str_<id> per string, the message blocks one after the other. Each value is the
// string the resource holds, escaped once for its literal.
#pragma once

#include "platform/runtime/Streams.h"

namespace olv {
class Object;
}

namespace olv::resources {

// The most strings one class takes: their initialisers share one constructor, whose code
// Java limits to 64 KB.
inline constexpr int kMaxJavaStrings = 8000;

// Throws EFormat when the table holds more than kMaxJavaStrings strings.
void writeStringTableJava(Object* table, OutputStream* out);

} // namespace olv::resources
