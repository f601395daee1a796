// Registration of the code model with the runtime's class registry, base classes first, so
// that every class can be created by name and saved trees load back. Called at start-up (and
// by tests); a second call changes nothing.
#pragma once

namespace olv::codemodel {

void registerCodeModel();
// The subsystem at start-up: the code model and its printers (Formater.h).
void registerCodeModelAndPrinters();

} // namespace olv::codemodel
