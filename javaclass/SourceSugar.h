// javac's translations of source constructs taken back: a switch on a String (a switch on its
// hash code that picks a number, then a switch on that number), the enhanced for over an array
// (a copy of it, its length and a counter) or an Iterable (an iterator's hasNext and next), and
// finally blocks (a handler for any exception that runs them and throws again, and a copy of
// them on every other way out of the try). Each rewrite happens only where every piece is
// there and nothing else uses the variables javac made.
#pragma once

#include "javaclass/DecompilerIR.h"

namespace olv::javaclass {

void recoverStringSwitches(jir::Block& body);
void recoverEnhancedFor(jir::Block& body);
void recoverFinally(jir::Block& body);

} // namespace olv::javaclass
