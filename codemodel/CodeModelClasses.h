// Registration of the code model with the runtime's class registry, base classes first, so
// that every class can be created by name and saved trees load back. Called at start-up (and
// by tests); a second call changes nothing.
#pragma once

namespace olv::codemodel {

void registerCodeModel();

} // namespace olv::codemodel
