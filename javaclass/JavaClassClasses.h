// Registers the classes of the class-file subsystem with the runtime. Called by start-up and
// by tests; a second call changes nothing.
#pragma once

namespace olv::javaclass {

// The class-file parser and viewer, created by class name for class files.
void registerClassFileParserClasses();
// Everything: the parser and viewer, the bytecode families and the pool index nodes.
void registerJavaClassClasses();

} // namespace olv::javaclass
