// Rewrites the structurer's raw output into the shapes source code has, each step keeping the
// meaning: jumps to where control goes anyway are dropped, labelled blocks nobody leaves are
// opened, `while (true)` loops that test first or last become while and do/while loops, a
// counter's update at the end of a while loop with its initialiser before it becomes a for
// loop, labels that name the innermost loop or switch go, and assignments that read their own
// target become compound assignments and increments.
#pragma once

#include "javaclass/DecompilerIR.h"

namespace olv::javaclass {

// `isVoid`: the method returns nothing, so a return at the end of its body says nothing.
void cleanUpBody(jir::Block& body, bool isVoid);

// A static initialiser's code without the returns Java does not allow there: the code after an
// if whose branch returns moves into its other branch. Returns inside loops and tries stay.
void dropInitialiserReturns(jir::Block& block);

// Whether control can leave the statement list at its end (Java's "can complete normally",
// without the rules on constant conditions that only matter for while (true)).
bool canCompleteNormally(const jir::Block& block);

} // namespace olv::javaclass
